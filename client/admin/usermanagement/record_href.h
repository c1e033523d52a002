// Where a record's own REST path ("href", sent by the user-management service) may lead a request of this
// client: the login's credentials go with every request, so a path is only ever taken on the login's REST
// endpoint. A path ("/usermanagement/v1/providers/p1") is taken as it is; an absolute URL only when it names
// that endpoint (scheme, host and port, the scheme's own port when it names none), reduced to its path and
// query; anything else (another host, another port, user information, "//host/..."), nothing:
//
//   const std::optional<std::string> path = recordRequestPath(provider.href, currentConnectionSettings().rest);
//   if (!path) { log the refusal; return; }
//   client.patch(*path, body, self, requestId);
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

#include <optional>
#include <string>

std::optional<std::string> recordRequestPath(const std::string& href,
                                             const vms_common::rest_collection::Endpoint& endpoint);

// A segment of a REST path or a query value from outside text: every byte but ASCII letters, digits and
// "-", ".", "_", "~" percent-encoded, so it never adds a segment, a query or a fragment.
std::string encodedPathPart(const std::string& text);
