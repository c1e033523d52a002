// The demonstration site's control channel and its log of what it received.
//
// DemoControl listens on a local socket in the site's private folder (control.sock, mode 0600, peers of
// another user refused by their credentials). A client writes one command a line and reads one reply a
// line: "OK" with what it tells, or "ERROR <why>". The site's commands (DemoSite::control):
//   pause hang      the recording server stops answering and streaming; its connections stay open
//   pause drop      the recording server drops its connections and refuses new ones (its ports close)
//   resume          it answers, streams and listens again
//   silence <n>     camera n sends no live pictures (its clients stay connected); "unsilence <n>" ends it
//   refuse-admin-once <reason>   the next authorization of "demo-admin" is refused with that reason
//   refuse-password-once <user> <reason>   the user management refuses the user's next new password with
//                   that reason (the site's users and those the user management added)
//   flood <recorder|user> <ranges|signals|unknown> <seconds>   the server repeats the packet on its command
//                   connections as fast as the client reads, for that long; "OK packets=<n> bytes=<n>" when it
//                   ended; "flood <recorder|user> big" sends one packet of 60 MiB (demo_site_flood.h)
//   status          "OK paused=<none|hang|drop> silent=<cameras> dropped=<n>" (n: the live pictures the
//                   recording server left out for clients that read too slowly, since it started)
//   sent <n>        "OK <count>": the live pictures of camera n the recording server sent since it started
//   password-logins "OK <n>": how many password logins the authentication service was asked for
//   keyboard ptz <pan> <tilt> [<zoom>]   the site's serial keyboard sends its stick (-127 to 127 each, tilt
//                   upwards positive; zoom -1 out, 0 none, 1 in); "keyboard ptz 0 0" lets it go
//   keyboard preset <n>   the keyboard's preset key (1 to 360)
//
// DemoReceivedLog appends one JSON object a line to received.log in the folder, one write each, so that
// other writers of the file (the user management's stand-in) keep their lines whole and in arrival order:
//   {"server": "user", "command": "0x401100FA", "kind": "layouts", "text": "[Demo 2x2]..."}
//
//   DemoControl control(folder + "/control.sock", [&](const std::string& line) { return site.control(line); });
//   log.append("recording", 0x401100CA, "device", plainText);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vexor::demo {

class DemoControl {
public:
    using Handler = std::function<std::string(const std::string&)>;

    // Listens at once; ok() tells whether it could. The handler runs on the control thread.
    DemoControl(std::string path, Handler handler);
    ~DemoControl();
    DemoControl(const DemoControl&) = delete;
    DemoControl& operator=(const DemoControl&) = delete;

    bool ok() const { return listener_ >= 0; }
    const std::string& path() const { return path_; }

private:
    void run();

    const std::string path_;
    const Handler handler_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

class DemoReceivedLog {
public:
    explicit DemoReceivedLog(std::string path);
    // One line; a failed write is dropped (the log is for looking at, the site goes on).
    void append(const std::string& server, uint32_t command, const std::string& kind, const std::string& text);
    const std::string& path() const { return path_; }

private:
    const std::string path_;
    std::mutex mutex_;
};

}  // namespace vexor::demo
