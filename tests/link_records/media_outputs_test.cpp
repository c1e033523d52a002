// The outputs a stream request carries to the media engine, and the receive-time stamps of frames that
// come without a time.
#include <gtest/gtest.h>

#include <vector>

#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/system/datetime/date_time_receive.h"

namespace {

using vms_common::kova_core_types::IBitmapOutput;
using vms_common::kova_core_types::IBitmapOutputHandle;
using vms_common::kova_core_types::IStatusOutput;
using vms_common::kova_core_types::sameOutputHandle;

class WindowHandle : public IBitmapOutputHandle {
public:
    explicit WindowHandle(uint64_t window) : window(window) {}
    // Deliberately loose: any handle with the same number counts, whatever its type.
    bool equals(const IBitmapOutputHandle* other) const override
    {
        auto* handle = dynamic_cast<const WindowHandle*>(other);
        return handle ? handle->window == window : true;
    }
    uint64_t window;
};

class OtherHandle : public IBitmapOutputHandle {
public:
    bool equals(const IBitmapOutputHandle*) const override { return true; }
};

class CountedOutput : public IBitmapOutput, public IStatusOutput {
public:
    explicit CountedOutput(int& destroyed) : destroyed_(destroyed) {}
    ~CountedOutput() override { ++destroyed_; }
    void draw(const vms_common::graphics::RyxBitmap&) override {}
    const IBitmapOutputHandle* handle() const override { return &handle_; }
    void setStatusText(const char*, int32_t) override {}
    bool isSame(const IStatusOutput& other) const override { return &other == this; }

private:
    int& destroyed_;
    WindowHandle handle_{1};
};

TEST(MediaOutputs, HandlesMatchOnlyWithinTheirOwnType)
{
    WindowHandle one(1);
    WindowHandle alsoOne(1);
    WindowHandle two(2);
    OtherHandle other;
    EXPECT_TRUE(sameOutputHandle(&one, &alsoOne));
    EXPECT_FALSE(sameOutputHandle(&one, &two));
    // Both comparisons would say "equal"; the types differ.
    EXPECT_FALSE(sameOutputHandle(&one, &other));
    EXPECT_FALSE(sameOutputHandle(&other, &one));
    EXPECT_FALSE(sameOutputHandle(nullptr, &one));
    EXPECT_FALSE(sameOutputHandle(&one, nullptr));
}

TEST(MediaOutputs, ARequestDeletesTheOutputsStillAttached)
{
    int destroyed = 0;
    std::unique_ptr<IBitmapOutput> taken;
    {
        vms_common::kova_core::StreamRequest request;
        request.bitmapOutput = std::make_unique<CountedOutput>(destroyed);
        request.statusOutput = std::make_unique<CountedOutput>(destroyed);
        taken = std::move(request.bitmapOutput);  // a consumer takes one
    }
    EXPECT_EQ(destroyed, 1);
    taken.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(ReceiveTime, StampsNeverGoBackwardsOrRepeat)
{
    using vms_common::kova_core::latestDateTime;
    const double ms = 1.0 / 86400000.0;
    const double now = 45000.5;
    struct Case {
        const char* name;
        std::vector<double> stamps;
        double expected;
    };
    const Case cases[] = {
        {"no stamp yet", {}, now},
        {"last 1 ms ahead", {now - 10 * ms, now + 1 * ms}, now + 3 * ms},
        {"last 0.5 ms before", {now - 0.5 * ms}, now + 2 * ms},
        {"last 0.5 ms ahead", {now + 0.5 * ms}, now + 2 * ms},
        {"last 5 ms before", {now - 5 * ms}, now},
        {"last far ahead", {now + 1000 * ms}, now + 1002 * ms},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(latestDateTime(kova::TDateTime(now), c.stamps).value(), c.expected, 1e-11) << c.name;
    }
    // A run of frames within one millisecond gets strictly rising stamps.
    std::vector<double> stamps;
    for (int i = 0; i < 5; ++i) {
        stamps.push_back(latestDateTime(kova::TDateTime(now), stamps).value());
    }
    for (size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_NEAR(stamps[i] - stamps[i - 1], 2 * ms, 1e-11) << i;
    }
}

}  // namespace
