/*
 * Turns printf-style calls into a va_list and passes it to one process-wide sink kept in an atomic
 * pointer. The macro-made entry points differ only in level and all go through baseLogForward,
 * which drops the message while no sink is set.
 */
#include "common/base/logging/base_log.h"

#include <atomic>

namespace kova::base_log {
namespace {

std::atomic<Sink> baseLogSink{nullptr};

void baseLogForward(Level level, const char* fmt, va_list args)
{
    // Loaded once into a local, so a concurrent setSink(nullptr) cannot turn the call into one
    // through null; the old sink may still run shortly after being replaced.
    if (const Sink sink = baseLogSink.load(std::memory_order_acquire)) {
        sink(level, fmt, args);
    }
}

}  // namespace

void setSink(Sink sink)
{
    // Release pairs with the acquire load: what the installing thread wrote beforehand is visible
    // to the sink.
    baseLogSink.store(sink, std::memory_order_release);
}

#define VEXOR_BASE_LOG_ENTRY(name, level)                                                                              \
    void name(const char* fmt, ...)                                                                                    \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, fmt);                                                                                           \
        baseLogForward(level, fmt, args);                                                                              \
        va_end(args);                                                                                                  \
    }

VEXOR_BASE_LOG_ENTRY(debugf, Level::debug)
VEXOR_BASE_LOG_ENTRY(warningf, Level::warning)
VEXOR_BASE_LOG_ENTRY(errorf, Level::error)
VEXOR_BASE_LOG_ENTRY(criticalf, Level::critical)

#undef VEXOR_BASE_LOG_ENTRY

}  // namespace kova::base_log
