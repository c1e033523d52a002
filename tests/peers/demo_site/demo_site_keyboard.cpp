#include "tests/peers/demo_site/demo_site_keyboard.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace vexor::demo {

namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint16_t kHeartbeat = 0x4001;
constexpr uint16_t kPanTiltZoom = 0x4002;
constexpr uint16_t kPreset = 0x4004;

uint8_t signedByte(int value)
{
    const int bounded = value < -127 ? -127 : value > 127 ? 127 : value;
    return static_cast<uint8_t>(static_cast<int8_t>(bounded));
}

}  // namespace

std::vector<uint8_t> DemoKeyboard::frame(uint16_t type, const std::vector<uint8_t>& payload)
{
    // Header 41 20 and a spare byte, the type, the payload and a checksum that makes the 8-bit sum of the
    // bytes plus their count 0; every 1B inside goes as 1B 03, and 1B 00 ends the frame.
    std::vector<uint8_t> body = {0x41, 0x20, 0x00, static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type & 0xFF)};
    body.insert(body.end(), payload.begin(), payload.end());
    uint32_t sum = static_cast<uint32_t>(body.size() + 1);
    for (const uint8_t byte : body) {
        sum += byte;
    }
    body.push_back(static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF));
    std::vector<uint8_t> wire;
    for (const uint8_t byte : body) {
        wire.push_back(byte);
        if (byte == kEscape) {
            wire.push_back(0x03);
        }
    }
    wire.push_back(kEscape);
    wire.push_back(0x00);
    return wire;
}

DemoKeyboard::DemoKeyboard(std::string linkPath) : linkPath_(std::move(linkPath))
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        why_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        why_ = std::string("no name of the pseudo-terminal's line: ") + std::strerror(errno);
        return;
    }
    line_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (line_ < 0 || tcgetattr(line_, &settings) != 0) {
        why_ = std::string("the pseudo-terminal's line does not open: ") + std::strerror(errno);
        return;
    }
    // Raw: a frame's bytes (1B, 03) are data, not a line editor's keys.
    cfmakeraw(&settings);
    tcsetattr(line_, TCSANOW, &settings);
    std::error_code ignored;
    std::filesystem::remove(linkPath_, ignored);
    std::error_code linked;
    std::filesystem::create_symlink(name, linkPath_, linked);
    if (linked) {
        why_ = "the keyboard's link " + linkPath_ + " cannot be made: " + linked.message();
        return;
    }
    thread_ = std::thread([this] { heartbeats(); });
}

DemoKeyboard::~DemoKeyboard()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    std::error_code ignored;
    if (!linkPath_.empty() && std::filesystem::is_symlink(std::filesystem::symlink_status(linkPath_, ignored))) {
        std::filesystem::remove(linkPath_, ignored);
    }
    if (line_ >= 0) {
        ::close(line_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

bool DemoKeyboard::send(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (master_ < 0 || !why_.empty()) {
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(master_, bytes.data() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // The line is full (nobody reads it): this message is lost, as on a real line.
            return false;
        }
        written += static_cast<size_t>(got);
    }
    return true;
}

bool DemoKeyboard::ptz(int pan, int tilt, int zoom)
{
    const uint8_t zoomByte = zoom < 0 ? 0xC0 : zoom > 0 ? 0x40 : 0x00;
    return send(frame(kPanTiltZoom, {signedByte(pan), signedByte(tilt), zoomByte}));
}

bool DemoKeyboard::preset(int number)
{
    if (number < 1 || number > 360) {
        return false;
    }
    return send(frame(kPreset, {0x02, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number & 0xFF)}));
}

void DemoKeyboard::heartbeats()
{
    const std::vector<uint8_t> heartbeat = frame(kHeartbeat, {});
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        send(heartbeat);
        lock.lock();
        // A keyboard's heartbeat is once a second; the end of the site cuts the pause short.
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
    }
}

}  // namespace vexor::demo
