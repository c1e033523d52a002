// Where and as whom the REST screens connect: the server the operator is logged in to, with the logged-in
// user's credentials, once for the REST service and once for its websocket notifications. Every connection
// handler of the REST collection client answers connectionInfo with this.
//
//   rest_collection::ConnectionInfo connectionInfo() const override { return currentConnectionSettings(); }
//
// REST: "https" on port 443, websocket: "wss" on port 443. VEXOR_DISABLE_TLS = "true" gives "http" and
// "ws"; VEXOR_BYPASS_HTTP_PROXY = "true" gives ports 10000 and 10001. Before a login and after logout the
// texts are empty.
//
// Any thread: the only shared data is the login record, read under its own lock one value at a time, so a
// login replaced meanwhile can mix old and new values between fields. The plain password exists only in
// the returned record, which wipes it when released.
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

vms_common::rest_collection::ConnectionInfo currentConnectionSettings();
