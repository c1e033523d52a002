// DemoKeyboard: the site's serial CCTV keyboard, a Ryx keyboard on a pseudo-terminal. The client opens its
// line as COM1 (VEXOR_COM1 names the link in the site's folder); the keyboard sends its heartbeat once a
// second, as a keyboard on a line does, and the keys the site's control channel presses.
//
//   DemoKeyboard keyboard(folder + "/keyboard-com1");
//   if (!keyboard.ok()) { ... keyboard.why() ... }
//   keyboard.ptz(20, 0, 0);   // the stick right at speed 20; ptz(0, 0, 0) lets it go
//   keyboard.preset(1);       // "go to preset 1"
//
// The site keeps the line's own end open too, so a client that closes its port and opens it again finds the
// line as it was. Bytes the client does not read wait in the line up to its size; beyond it heartbeats go.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexor::demo {

class DemoKeyboard {
public:
    // Opens the pseudo-terminal and links its line at linkPath (a link there already is replaced).
    explicit DemoKeyboard(std::string linkPath);
    // Stops the heartbeat, removes the link and closes the line.
    ~DemoKeyboard();
    DemoKeyboard(const DemoKeyboard&) = delete;
    DemoKeyboard& operator=(const DemoKeyboard&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }
    const std::string& linkPath() const { return linkPath_; }

    // The stick: pan right and tilt up positive (-127 to 127), zoom -1 out, 1 in, 0 none.
    bool ptz(int pan, int tilt, int zoom);
    // The preset key: the dome goes to that preset (1 to 360).
    bool preset(int number);
    // One frame of the keyboard's protocol (type, payload) as it goes on the line.
    static std::vector<uint8_t> frame(uint16_t type, const std::vector<uint8_t>& payload);

private:
    bool send(const std::vector<uint8_t>& bytes);
    void heartbeats();

    std::string linkPath_;
    std::string why_;
    int master_ = -1;
    int line_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_.
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vexor::demo
