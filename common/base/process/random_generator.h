// A seeded random number source (MT19937). Each generator is seeded from a process-wide counter, the
// clock, the thread and its own address, so two generators differ even within one clock tick. Not for
// secrets: keys and salts come from the cryptographic random source.
//
//   RandomGenerator random;
//   uint32_t id = random.range(1, 2147483647);
//
// Not thread-safe: each user owns its generator.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

class RandomGenerator {
public:
    RandomGenerator();
    ~RandomGenerator();
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Uniformly distributed in [low, high], both included; low when high < low.
    uint32_t range(uint32_t low, uint32_t high);

    // 64 bits to 32: the product with 0xBC2AD017D719504D (mod 2^64), high half XOR low half.
    static uint32_t crush(uint64_t value);

private:
    std::unique_ptr<std::mt19937> engine_;
};
