#include "common/base/process/random_generator.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Starts from the system's random device once per process; every seeding moves it on by 0xC0FFEE.
uint32_t nextSeedCounter()
{
    static std::atomic<uint32_t> counter{std::random_device()()};
    constexpr uint32_t kStep = 0xC0FFEE;
    return counter.fetch_add(kStep, std::memory_order_relaxed) + kStep;
}

}  // namespace

uint32_t RandomGenerator::crush(uint64_t value)
{
    const uint64_t p = value * 0xBC2AD017D719504DULL;
    return static_cast<uint32_t>(p >> 32) ^ static_cast<uint32_t>(p);
}

RandomGenerator::RandomGenerator()
{
    const uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const uint64_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    const uint64_t address = reinterpret_cast<uintptr_t>(this);
    std::seed_seq seeds{nextSeedCounter(), crush(now), crush(thread), crush(address)};
    engine_ = std::make_unique<std::mt19937>(seeds);
}

RandomGenerator::~RandomGenerator() = default;

uint32_t RandomGenerator::range(uint32_t low, uint32_t high)
{
    if (high < low) {
        return low;
    }
    std::uniform_int_distribution<uint32_t> distribution(low, high);
    return distribution(*engine_);
}
