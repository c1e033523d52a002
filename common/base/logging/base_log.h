// Logging for the lower half of the foundation (common/base), which sits below the process logger of
// common/system and so cannot include it. The logger installs itself as the sink the first time it is
// used; until then nothing is logged, as the logger itself logs nothing before a sink is registered.
//
//   kova::base_log::warningf("%s: cannot open '%s'", "loadFromFile", path.c_str());
#pragma once

#include <cstdarg>

#if defined(__GNUC__)
#define VEXOR_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define VEXOR_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

namespace kova::base_log {

enum class Level { debug, warning, error, critical };

// Formats the message and hands it on at its level.
using Sink = void (*)(Level level, const char* fmt, va_list args);

// Any thread; null drops the messages from then on.
void setSink(Sink sink);

void debugf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(1, 2);
void warningf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(1, 2);
void errorf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(1, 2);
void criticalf(const char* fmt, ...) VEXOR_PRINTF_FORMAT(1, 2);

}  // namespace kova::base_log
