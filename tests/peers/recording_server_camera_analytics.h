// A camera with video analytics behind the recording-server stand-in: it answers the HTTP-style requests in
// command 0x401C0001 on "server/devices/<id>/<vca|dorsk>/object/<settings|rulesets>" as a camera does
// through its server. A PUT stores its body; a GET is answered with the body last stored for that path
// (empty before any PUT); a request on demand gets an "exception" answer instead. Its privacy masks, on
// ".../privacymask/object/<settings|enable|select>": settings are stored by a PUT and answered (PUT or GET)
// with the stored document, as is a PUT "enable" (its text kept under "enable"); a GET "select" is only
// kept under "select". Requests and answers are
// read and built field by field here (the head text 0x401C0002 with its zero, the counted body
// 0x40110014), never through the client's own payload record, so that a fault cannot hide on both sides.
//
//   NvRecordingServer server(options);
//   CameraAnalytics camera(server, 12);
//   ...the client sends PUT server/devices/12/vca/object/rulesets...
//   ASSERT_TRUE(camera.waitForRequests(1, 5s));
//   camera.stored("vca", "rulesets");                         // the body as it came
//   camera.failNext("no licence");                            // the next request gets an exception
//   server.push(Channel::Command, CameraAnalytics::answer("GET", "server/devices/13/vca/object/settings", ""));
//
// The stand-in owns the server's responder for 0x401C0001 while it lives. Every function may be called from
// any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class CameraAnalytics {
public:
    // One request as the camera read it.
    struct Request {
        std::string head;  // the text of 0x401C0002 up to its zero
        bool headTerminated = false;  // the text ended with its zero byte
        std::string method;
        std::string path;  // without the leading "/"
        std::string contentType;
        int64_t contentLength = -1;  // -1 when the head has none
        std::string body;  // the counted body as it came, zeros included
    };

    CameraAnalytics(NvRecordingServer& server, int32_t deviceId);
    ~CameraAnalytics();
    CameraAnalytics(const CameraAnalytics&) = delete;
    CameraAnalytics& operator=(const CameraAnalytics&) = delete;

    // The body last stored by a PUT on kind/resource, up to Content-Length ("" when none came).
    std::string stored(const std::string& kind, const std::string& resource) const;
    void store(const std::string& kind, const std::string& resource, const std::string& body);
    // The next request of this camera is answered with an "exception" whose "what" holds the text.
    void failNext(const std::string& what);

    std::vector<Request> requests() const;
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // An answer as the server sends it: the head "<method> /<path> KOVA/1.0", "Content-Type: text/xml" and
    // "Content-Length: <n>" joined by CR LF, with its zero, then the body and a zero, counted.
    static std::vector<uint8_t> answer(const std::string& method, const std::string& path, const std::string& body);
    // The body of an "exception" answer: <exception><what>text</what></exception>, escaped as XML.
    static std::string exceptionBody(const std::string& what);
    // A request read from its packet (head fields parsed; nothing else interpreted).
    static Request readRequest(const vms_common::network::TNVPacket& packet);

private:
    struct State;
    static std::vector<NvRecordingServer::Answer> handle(State& state, int32_t deviceId,
                                                         const NvRecordingServer::ReceivedPacket& packet);

    NvRecordingServer& server_;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
