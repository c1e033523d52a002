/*
 * Finds a game controller among the evdev devices of a folder and turns its events into states on
 * a fixed scale. open() tries the entries in order, keeps the first that passes the controller
 * check and seeds events_ with its keys, axis ranges and current values. After that each read()
 * drains the queued events into events_ and copies the result out. The axis scaling at the end is
 * what events_ calls when a state is asked for.
 */
#include "common/platform/platform_game_controller.h"

#include "common/platform/platform_game_controller_events.h"

#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vexor::platform {

namespace {

constexpr int32_t kRange = 10000;
constexpr int32_t kDeadZone = 1000;
constexpr int32_t kSaturation = 9500;

bool isGameController(libevdev* device)
{
    // Touchpads and tablets also report X and Y, so the axes alone do not decide: a button from
    // one of the two 16-code blocks below is needed too.
    if (!libevdev_has_event_code(device, EV_ABS, ABS_X) || !libevdev_has_event_code(device, EV_ABS, ABS_Y)) {
        return false;
    }
    for (unsigned code = BTN_JOYSTICK; code < BTN_JOYSTICK + 16; ++code) {
        if (libevdev_has_event_code(device, EV_KEY, code)) {
            return true;
        }
    }
    for (unsigned code = BTN_GAMEPAD; code < BTN_GAMEPAD + 16; ++code) {
        if (libevdev_has_event_code(device, EV_KEY, code)) {
            return true;
        }
    }
    return false;
}

// Names sorted so that event2 comes before event10.
std::vector<std::string> deviceNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

bool isLoss(int error)
{
    return error == ENODEV || error == ENOTCONN || error == EIO || error == EBADF;
}

class EvdevGameController : public IGameController {
public:
    explicit EvdevGameController(std::string folder) : folder_(std::move(folder)) {}
    ~EvdevGameController() override { close(); }

    int open() override
    {
        close();
        bool denied = false;
        for (const std::string& name : deviceNames(folder_)) {
            const std::string path = folder_ + "/" + name;
            const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                // A refusal is only remembered, since a later entry may still be a usable
                // controller.
                denied = denied || errno == EACCES || errno == EPERM;
                continue;
            }
            libevdev* device = nullptr;
            // An entry that opens but is no evdev device, such as a subfolder, fails here and is
            // skipped.
            if (libevdev_new_from_fd(fd, &device) != 0) {
                ::close(fd);
                continue;
            }
            if (!isGameController(device)) {
                libevdev_free(device);
                ::close(fd);
                continue;
            }
            // From here close() releases the descriptor and the device; rejected candidates are
            // released on the spot above.
            fd_ = fd;
            device_ = device;
            path_ = path;
            seedEvents();
            return gameControllerOk;
        }
        return denied ? gameControllerAccessDenied : gameControllerNone;
    }

    void close() override
    {
        // libevdev_free leaves the descriptor open, so it is closed separately, after the device
        // that uses it is gone.
        if (device_ != nullptr) {
            libevdev_free(device_);
            device_ = nullptr;
        }
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        path_.clear();
        events_.clear();
    }

    bool isOpen() const override { return device_ != nullptr; }

    int read(GameControllerState& state) override
    {
        if (device_ == nullptr) {
            return gameControllerClosed;
        }
        unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            input_event event{};
            const int rc = libevdev_next_event(device_, flags, &event);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were dropped: libevdev replays the changes of the device's state before going on
                // (the first of them is the SYN_DROPPED itself, which the state step ignores).
                events_.apply(event);
                flags = LIBEVDEV_READ_FLAG_SYNC;
                continue;
            }
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                events_.apply(event);
                continue;
            }
            // In sync mode this means the replay is complete, and reading goes on normally for
            // events queued since; in normal mode the queue is empty and the loop ends. O_NONBLOCK
            // on the descriptor gives this result instead of a wait.
            if (rc == -EAGAIN) {
                if (flags == LIBEVDEV_READ_FLAG_SYNC) {
                    flags = LIBEVDEV_READ_FLAG_NORMAL;
                    continue;
                }
                break;
            }
            if (rc == -EACCES || rc == -EPERM) {
                return gameControllerAccessDenied;
            }
            if (rc < 0 && isLoss(-rc)) {
                return gameControllerLost;
            }
            return gameControllerLost;
        }
        // The caller's state is written only here, so it keeps its old content on every other
        // result.
        state = events_.state();
        return gameControllerOk;
    }

    std::string name() const override
    {
        const char* text = device_ != nullptr ? libevdev_get_name(device_) : nullptr;
        return text != nullptr ? text : "";
    }
    std::string path() const override { return path_; }

private:
    // The state step starts from what libevdev read from the device when it opened it; from then on it
    // follows the events libevdev hands out.
    void seedEvents()
    {
        std::vector<unsigned> keys;
        for (unsigned code = 0; code <= KEY_MAX && keys.size() < GameControllerEvents::kButtons; ++code) {
            if (libevdev_has_event_code(device_, EV_KEY, code)) {
                keys.push_back(code);
            }
        }
        events_.clear();
        // The keys must come first: setKeys releases all buttons, and setKey ignores codes that
        // are not in the list.
        events_.setKeys(keys);
        for (unsigned code : keys) {
            events_.setKey(code, libevdev_get_event_value(device_, EV_KEY, code) != 0);
        }
        static constexpr unsigned kAxes[] = {ABS_X, ABS_Y, ABS_Z};
        for (const unsigned code : kAxes) {
            if (const input_absinfo* info = libevdev_get_abs_info(device_, code)) {
                events_.setAxis(code, {info->value, info->minimum, info->maximum});
            }
        }
    }

    std::string folder_;
    std::string path_;
    int fd_ = -1;
    libevdev* device_ = nullptr;
    GameControllerEvents events_;
};

}  // namespace

int32_t scaleGameControllerAxis(int32_t value, int32_t minimum, int32_t maximum)
{
    // An empty or reversed range has no usable centre, and a zero span would break the division
    // below.
    if (maximum <= minimum) {
        return 0;
    }
    const int64_t span = static_cast<int64_t>(maximum) - minimum;
    // Doubling keeps the centre exact when the span is odd. For 200 in 0..255 this gives 400 - 255
    // = 145, then 1450000 / 255 = 5686, and after the dead zone 4686 * 10000 / 8500 = 5512.
    const int64_t doubled = 2 * (static_cast<int64_t>(value) - minimum) - span;  // -span..span
    int64_t scaled = doubled * kRange / span;
    // Catches values outside the stated range: 300 in 0..255 would give 13529.
    scaled = std::clamp<int64_t>(scaled, -kRange, kRange);
    const int64_t magnitude = scaled < 0 ? -scaled : scaled;
    int64_t result = 0;
    if (magnitude >= kSaturation) {
        result = kRange;
    } else if (magnitude > kDeadZone) {
        // Measuring from the edge of the dead zone avoids a jump there: 1001 gives 1, and 9499
        // gives 9998.
        result = (magnitude - kDeadZone) * kRange / (kSaturation - kDeadZone);
    }
    return static_cast<int32_t>(scaled < 0 ? -result : result);
}

std::unique_ptr<IGameController> createGameController(const std::string& inputFolder)
{
    return std::make_unique<EvdevGameController>(inputFolder);
}

}  // namespace vexor::platform
