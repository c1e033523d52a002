// What the tests that take pictures through a real engine chain to a panel share: a panel output that
// keeps a tight BGR24 copy of every frame it is given, and the client options at their defaults with the
// status icons of resources/icons.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/link_records/outputs/media_outputs.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/environment/client_environment.h"
#include "tests/common/test_support.h"

namespace vexor::test {

// Names only its own output.
class CapturingOutputHandle : public vms_common::kova_core_types::IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle* other) const override { return other == this; }
};

class CapturingOutput : public vms_common::kova_core_types::IBitmapOutput {
public:
    // Each frame kept as blue, green, red rows: a 24-bit frame as it is, a 32-bit one (blue, green, red, 255)
    // without its fourth bytes.
    void draw(const vms_common::graphics::RyxBitmap& frame) override
    {
        std::string pixels;
        const bool word = frame.format() == vms_common::graphics::RGB32;
        for (int32_t y = 0; y < frame.height(); ++y) {
            const char* row =
                reinterpret_cast<const char*>(frame.plane(0)) + static_cast<ptrdiff_t>(y) * frame.stride(0);
            if (!word) {
                pixels.append(row, static_cast<size_t>(frame.width()) * 3);
                continue;
            }
            for (int32_t x = 0; x < frame.width(); ++x) {
                pixels.append(row + static_cast<ptrdiff_t>(x) * 4, 3);
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(std::move(pixels));
        }
        arrived.notify_all();
    }
    const vms_common::kova_core_types::IBitmapOutputHandle* handle() const override { return &handle_; }

    // Waits up to a minute until count frames arrived in all.
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60), [&] { return frames.size() >= count; });
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> frames;  // Guarded by mutex.

private:
    CapturingOutputHandle handle_;
};

// Options at their defaults; the images folder holds the status icons of resources/icons.
inline vms_common::kova_core_client::ClientEnvironment& capturingEnvironment()
{
    static vms_common::kova_core_client::ClientEnvironment environment;
    environment.directories.imagesDirectory = vexor::test::dataDir() + "/../../resources/";
    return environment;
}

}  // namespace vexor::test
