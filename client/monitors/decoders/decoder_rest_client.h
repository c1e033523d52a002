// The REST client of a Pelmar hardware decoder: plain HTTP to port 80 of the decoder's address. It logs in
// with the decoder's user name and password (a cookie), reads the decoder's monitors with their layout kind
// and the connection address of every viewport, and writes a monitor's layout kind and a viewport's address.
//
//   decoder::RestClient client;
//   client.setHost("10.0.0.40");          // the next request logs in first
//   client.refreshMonitors();
//   client.setLayoutKind(0, 22);          // 2 x 2
//   client.refreshViewPorts();
//   client.viewPorts(0)[2].connectionUri;
//
// A refused (401, 403) or unanswered request clears the cookie and is sent once more after a new login; a
// login counts only with a 2xx status. The password is held enciphered with the local key set and is never
// logged. Every call blocks its caller for at most the socket time-out of 3000 ms per socket operation, so
// the control makes its calls on a thread of its own (decoder_worker.h), never on the UI thread. One thread
// at a time, but interrupt() may come from any.
#pragma once

#include "common/network/http/http_plain_client.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {
class TRyxTcpClient;
}

namespace decoder {

struct RestArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct RestMonitor {
    int32_t key = 0;
    bool hasViewportInFullScreen = false;
    int32_t fullScreenViewportIndex = 0;
    int32_t numberOfConnectedViewports = 0;
    std::string audioRendererName;
    int32_t layoutKind = 0;
    std::vector<RestArea> areas;
};

struct RestViewPort {
    std::string connectionUri;
};

struct RestRequest {
    enum Method { Get = 1, Post = 2, Put = 3 };
    int method = Get;
    std::string headerText = "Content-Type: application/json; charset=utf-8\r\n";
    std::string path;
    std::string body;
};

struct RestResponse {
    // 0 when no reply was read.
    int status = 0;
    std::string path;
    std::string body;
    // The status line and header lines, each ending in CR LF; empty when no reply was read.
    std::string headerBlock;
};

// The replies as the decoder sends them; anything that does not parse, or is not an array, gives none.
// Members of another JSON type read as empty, 0, false or 0.0.
std::vector<RestMonitor> parseRestMonitors(const std::string& body);
std::vector<RestViewPort> parseRestViewPorts(const std::string& body);
// The value of the last "Set-Cookie: " line (exact case, at the start of a line) up to its first ';';
// empty when there is none.
std::string restCookieOf(const std::string& headerBlock);
// The request bodies, written by Jansson's dump without flags.
std::string restLoginBody(const std::string& userName, const std::string& password);
std::string restLayoutKindBody(int32_t kind);
std::string restViewPortBody(const std::string& connectionUri);

namespace details {
// The REST client's own socket, made before the HTTP client that uses it (a base before the other), so that
// another thread can interrupt a receive on it.
struct RestSocketHolder {
    RestSocketHolder();
    ~RestSocketHolder();
    std::unique_ptr<vms_common::network::TRyxTcpClient> restSocket;
};
}  // namespace details

class RestClient : private details::RestSocketHolder, public vms_common::network::THttpClient {
public:
    static constexpr int kSocketTimeoutMs = 3000;

    // Plain TCP to port 80, Accept "application/json", the default credentials.
    RestClient();

    // The decoder from now on; not logged in to it.
    void setHost(const std::string& host);
    // The login of the decoders; the password is kept enciphered.
    void setCredentials(const std::string& userName, const std::string& password);
    const std::string& loginUserName() const { return loginUser_; }
    bool isLoggedIn() const { return !cookie_.empty(); }

    // One call as it is, without a login. Without a reply in time the connection is closed: the next call
    // opens a new one, so a late reply is never read as another call's.
    void send(const RestRequest& request, RestResponse& response);
    // POST "/rest/login"; takes the cookie of a 2xx reply.
    void login();
    // Logs in when needed (nothing is sent when that fails), then the request with the cookie; a 401, a 403
    // or no reply: one new login and the request once more.
    void sendLoggedIn(RestRequest request, RestResponse& response);

    void refreshMonitors();
    // The viewports of every monitor of the last monitors reply, by its position there.
    void refreshViewPorts();
    // The monitor at the index of the last reply; past the end a monitor of key -1 and nothing else.
    const RestMonitor& monitor(size_t index) const;
    size_t monitorCount() const { return monitors_.size(); }
    bool monitorsAnswered() const { return monitorsAnswered_; }
    // The viewports last read for the monitor number (an empty list is stored when none were). The reply is
    // parsed here, on the first call after the refresh that read it.
    std::vector<RestViewPort>& viewPorts(int monitorNumber);

    void setLayoutKind(int monitorNumber, int32_t kind);
    void setViewPortUri(int monitorNumber, int viewPortNumber, const std::string& connectionUri);

    // Any thread: closes the connection, and a receive waiting for the decoder gives up at once (the call
    // then fails as unanswered). For the end of the client's use.
    void interrupt();

private:
    void put(const std::string& path, const std::string& body);

    std::string cookie_;
    std::string loginUser_ = "Admin";
    // The local key set's enciphered form.
    std::string loginPassword_;
    // One monitor's viewports: the reply of the last refresh, kept as it came until they are asked for. A
    // layout read asks for monitor 0's alone, so the other monitors' replies are not parsed at every read.
    struct MonitorViewPorts {
        std::vector<RestViewPort> ports;
        std::string unreadReply;
        bool unread = false;
    };

    std::vector<RestMonitor> monitors_;
    std::map<int, MonitorViewPorts> viewPorts_;
    RestMonitor defaultMonitor_;
    bool monitorsAnswered_ = false;
};

}  // namespace decoder
