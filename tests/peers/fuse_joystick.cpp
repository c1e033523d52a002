#define FUSE_USE_VERSION 35
#include "tests/peers/fuse_joystick.h"

#include <fuse_lowlevel.h>
#include <linux/input.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace vexor::test {

namespace {

constexpr fuse_ino_t kFileInode = 2;
constexpr const char* kFileName = "event0";

std::vector<unsigned> buttonCodes()
{
    std::vector<unsigned> codes;
    for (unsigned code = BTN_JOYSTICK; code < BTN_JOYSTICK + 16; ++code) {
        codes.push_back(code);
    }
    for (unsigned code = BTN_TRIGGER_HAPPY1; code < BTN_TRIGGER_HAPPY1 + 40; ++code) {
        codes.push_back(code);
    }
    return codes;
}

void setBit(std::vector<uint8_t>& bits, unsigned bit)
{
    if (bit / 8 < bits.size()) {
        bits[bit / 8] |= static_cast<uint8_t>(1U << (bit % 8));
    }
}

}  // namespace

struct FuseJoystick::State {
    std::mutex mutex;
    std::deque<input_event> events;
    int32_t axes[ABS_CNT] = {};
    bool keys[KEY_CNT] = {};
    fuse_session* session = nullptr;
    std::thread loop;
    std::atomic<bool> stop{false};
    std::atomic<int> openError{0};
    std::atomic<int> readError{0};

    void queue(uint16_t type, uint16_t code, int32_t value)
    {
        input_event event{};
        ::gettimeofday(&event.time, nullptr);
        event.type = type;
        event.code = code;
        event.value = value;
        events.push_back(event);
    }
};

namespace {

FuseJoystick::State& stateOf(fuse_req_t request)
{
    return *static_cast<FuseJoystick::State*>(fuse_req_userdata(request));
}

void fillAttributes(fuse_ino_t inode, struct stat& attributes)
{
    std::memset(&attributes, 0, sizeof attributes);
    attributes.st_ino = inode;
    if (inode == FUSE_ROOT_ID) {
        attributes.st_mode = S_IFDIR | 0755;
        attributes.st_nlink = 2;
    } else {
        attributes.st_mode = S_IFREG | 0444;
        attributes.st_nlink = 1;
    }
}

void onLookup(fuse_req_t request, fuse_ino_t parent, const char* name)
{
    if (parent != FUSE_ROOT_ID || std::strcmp(name, kFileName) != 0) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_entry_param entry{};
    entry.ino = kFileInode;
    fillAttributes(kFileInode, entry.attr);
    fuse_reply_entry(request, &entry);
}

void onGetattr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*)
{
    if (inode != FUSE_ROOT_ID && inode != kFileInode) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    struct stat attributes;
    fillAttributes(inode, attributes);
    fuse_reply_attr(request, &attributes, 0);
}

void onReaddir(fuse_req_t request, fuse_ino_t inode, size_t size, off_t offset, fuse_file_info*)
{
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    std::vector<char> buffer(size);
    size_t used = 0;
    const char* names[] = {".", "..", kFileName};
    const fuse_ino_t inodes[] = {FUSE_ROOT_ID, FUSE_ROOT_ID, kFileInode};
    for (off_t i = offset; i < 3; ++i) {
        struct stat attributes;
        fillAttributes(inodes[i], attributes);
        const size_t needed =
            fuse_add_direntry(request, buffer.data() + used, size - used, names[i], &attributes, i + 1);
        if (needed > size - used) {
            break;
        }
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void onOpen(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info)
{
    if (inode != kFileInode) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if (const int error = stateOf(request).openError.load(); error != 0) {
        fuse_reply_err(request, error);
        return;
    }
    info->direct_io = 1;
    info->nonseekable = 1;
    fuse_reply_open(request, info);
}

void onRead(fuse_req_t request, fuse_ino_t, size_t size, off_t, fuse_file_info*)
{
    FuseJoystick::State& state = stateOf(request);
    if (const int error = state.readError.load(); error != 0) {
        fuse_reply_err(request, error);
        return;
    }
    std::vector<input_event> out;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        while (!state.events.empty() && (out.size() + 1) * sizeof(input_event) <= size) {
            out.push_back(state.events.front());
            state.events.pop_front();
        }
    }
    if (out.empty()) {
        fuse_reply_err(request, EAGAIN);  // the reader opened the device non-blocking
        return;
    }
    fuse_reply_buf(request, reinterpret_cast<const char*>(out.data()), out.size() * sizeof(input_event));
}

void onIoctl(fuse_req_t request, fuse_ino_t, unsigned int command, void*, fuse_file_info*, unsigned, const void*,
             size_t, size_t outSize)
{
    FuseJoystick::State& state = stateOf(request);
    if (_IOC_TYPE(command) != 'E' || _IOC_DIR(command) != _IOC_READ) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    const unsigned number = _IOC_NR(command);
    const size_t length = std::min<size_t>(_IOC_SIZE(command), outSize);
    std::vector<uint8_t> out(length, 0);
    int result = static_cast<int>(length);
    std::lock_guard<std::mutex> lock(state.mutex);
    if (command == EVIOCGVERSION) {
        const int version = EV_VERSION;
        std::memcpy(out.data(), &version, std::min(length, sizeof version));
        result = 0;
    } else if (command == EVIOCGID) {
        input_id id{BUS_USB, 0x1234, 0x5678, 0x0100};
        std::memcpy(out.data(), &id, std::min(length, sizeof id));
        result = 0;
    } else if (number == _IOC_NR(EVIOCGNAME(0))) {
        const size_t n = std::min(length, std::strlen(FuseJoystick::kName) + 1);
        std::memcpy(out.data(), FuseJoystick::kName, n);
        result = static_cast<int>(n);
    } else if (number == _IOC_NR(EVIOCGPHYS(0)) || number == _IOC_NR(EVIOCGUNIQ(0))) {
        fuse_reply_err(request, ENOENT);
        return;
    } else if (number == _IOC_NR(EVIOCGBIT(0, 0))) {
        setBit(out, EV_SYN);
        setBit(out, EV_KEY);
        setBit(out, EV_ABS);
    } else if (number == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
        for (unsigned code : buttonCodes()) {
            setBit(out, code);
        }
    } else if (number == _IOC_NR(EVIOCGBIT(EV_ABS, 0))) {
        setBit(out, ABS_X);
        setBit(out, ABS_Y);
        setBit(out, ABS_Z);
    } else if (number == _IOC_NR(EVIOCGKEY(0))) {
        for (unsigned code : buttonCodes()) {
            if (state.keys[code]) {
                setBit(out, code);
            }
        }
    } else if (number >= _IOC_NR(EVIOCGABS(0)) && number < _IOC_NR(EVIOCGABS(0)) + ABS_CNT) {
        const unsigned axis = number - _IOC_NR(EVIOCGABS(0));
        input_absinfo info{};
        info.value = state.axes[axis];
        info.minimum = FuseJoystick::kAxisMinimum;
        info.maximum = FuseJoystick::kAxisMaximum;
        std::memcpy(out.data(), &info, std::min(length, sizeof info));
        result = 0;
    }
    // Every other read ioctl (properties, other event bits, LEDs, switches) answers with zeros.
    fuse_reply_ioctl(request, result, out.data(), out.size());
}

const fuse_lowlevel_ops* operations()
{
    static fuse_lowlevel_ops ops = [] {
        fuse_lowlevel_ops o{};
        o.lookup = onLookup;
        o.getattr = onGetattr;
        o.readdir = onReaddir;
        o.open = onOpen;
        o.read = onRead;
        o.ioctl = onIoctl;
        return o;
    }();
    return &ops;
}

}  // namespace

std::string enterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("private mounts: ") + std::strerror(errno);
    }
    return {};
}

FuseJoystick::FuseJoystick() : state_(std::make_unique<State>())
{
}

FuseJoystick::~FuseJoystick()
{
    unmount();
}

unsigned FuseJoystick::buttonCode(int index)
{
    return buttonCodes().at(static_cast<size_t>(index));
}

std::string FuseJoystick::mount(const std::string& folder)
{
    unmount();
    char program[] = "fuse_joystick";
    char* argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    state_->session = fuse_session_new(&args, operations(), sizeof(fuse_lowlevel_ops), state_.get());
    if (state_->session == nullptr) {
        return "fuse_session_new failed";
    }
    if (fuse_session_mount(state_->session, folder.c_str()) != 0) {
        fuse_session_destroy(state_->session);
        state_->session = nullptr;
        return "fuse_session_mount failed on " + folder;
    }
    state_->stop = false;
    State* state = state_.get();
    state_->loop = std::thread([state] {
        fuse_buf buffer{};
        const int fd = fuse_session_fd(state->session);
        while (!state->stop && !fuse_session_exited(state->session)) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int got = fuse_session_receive_buf(state->session, &buffer);
            if (got == -EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            fuse_session_process_buf(state->session, &buffer);
        }
        std::free(buffer.mem);
    });
    return {};
}

void FuseJoystick::unmount()
{
    if (state_->session == nullptr) {
        return;
    }
    state_->stop = true;
    state_->loop.join();
    // Closes the connection (open files fail with ENOTCONN from now on) and detaches the mount.
    fuse_session_unmount(state_->session);
    fuse_session_destroy(state_->session);
    state_->session = nullptr;
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->events.clear();
}

void FuseJoystick::refuseOpens(int error)
{
    state_->openError = error;
}

void FuseJoystick::refuseReads(int error)
{
    state_->readError = error;
}

void FuseJoystick::setAxis(unsigned code, int32_t value)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->axes[code] = value;
    state_->queue(EV_ABS, static_cast<uint16_t>(code), value);
    state_->queue(EV_SYN, SYN_REPORT, 0);
}

void FuseJoystick::setButton(unsigned code, bool pressed)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->keys[code] = pressed;
    state_->queue(EV_KEY, static_cast<uint16_t>(code), pressed ? 1 : 0);
    state_->queue(EV_SYN, SYN_REPORT, 0);
}

}  // namespace vexor::test
