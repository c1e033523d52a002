// What a page's status line says about a report of its REST collection client (the connection handler's
// onError, a handler's requestFinished): what happened in the user's words, or nothing where the user need
// not be told. The report itself is a developer's text ("load model 'user'", a request's address, a
// websocket's "call open first") and goes to the log only.
//
//   logEntry->setText(restStatusText(level, source, text));   // "" leaves nothing to show
//
// Any thread; the texts are in the context "RestStatus".
#pragma once

#include <QString>

#include <string>

namespace vms_common::rest_collection {
class VexorError;
}

// level 0 information, 1 error, 2 debug; source 1 HTTP, 2 websocket.
QString restStatusText(int level, int source, const std::string& text);

// What a list says when its collection could not be loaded: that the server did not answer, that its answer
// was no list, or the server's own text of its refusal; and that showing the page again asks once more.
QString restLoadFailureText(const vms_common::rest_collection::VexorError& error);
