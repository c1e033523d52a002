// A joystick served from a FUSE file system of our own: one file, "event0", that answers evdev's ioctls
// (as restricted ioctls: name, id, version, event bits, key state, axis ranges) and whose reads give
// `struct input_event` records queued by the test. The real libevdev opens it as it opens a device of
// /dev/input. Mounting needs a mount namespace of the test's own (runInNetworkNamespace plus
// enterMountNamespace), where the test is root.
//
//   FuseJoystick stick;
//   ASSERT_EQ(stick.mount(folder), "");           // folder/event0 is the joystick
//   stick.setAxis(ABS_X, 5250);                    // queued: EV_ABS, then SYN_REPORT
//   stick.setButton(FuseJoystick::buttonCode(7), true);
//   stick.unmount();                               // open files now fail as an unplugged device does
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexor::test {

// Makes the calling process's mounts private in a new mount namespace; "" when done, else why not. Call
// it in a child that is root of its own user namespace (runInNetworkNamespace's body).
std::string enterMountNamespace();

class FuseJoystick {
public:
    static constexpr int32_t kAxisMinimum = -10000;
    static constexpr int32_t kAxisMaximum = 10000;
    static constexpr const char* kName = "Vexor Test Stick";

    FuseJoystick();
    ~FuseJoystick();

    FuseJoystick(const FuseJoystick&) = delete;
    FuseJoystick& operator=(const FuseJoystick&) = delete;

    // Mounts the file system on folder (which must exist) and serves it on a thread; "" or why not.
    std::string mount(const std::string& folder);
    // Stops serving and detaches the mount: open files fail from then on.
    void unmount();

    // The key code of button index (0 to 55): the device's keys in key-code order.
    static unsigned buttonCode(int index);

    // From now on opens, or reads, of the file fail with that errno (EACCES: another program holds the
    // device; ENODEV: it went away); 0 serves them again.
    void refuseOpens(int error);
    void refuseReads(int error);

    // Changes the device's state and queues the events with a SYN_REPORT.
    void setAxis(unsigned code, int32_t value);
    void setButton(unsigned code, bool pressed);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vexor::test
