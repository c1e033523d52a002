// Contracts that must hold in release builds too. When the condition is false, the failure is logged as
// an error with the expression, the file and the line, and the enclosing function returns (with the
// given value). For programming errors only: operational failures (a peer, a file, a codec) are result
// values handed to the caller.
//
//   void FramePool::release(Frame* frame)
//   {
//       VEXOR_CHECK(frame != nullptr);
//       ...
//   }
//   bool Parser::feed(const uint8_t* data, size_t size)
//   {
//       VEXOR_CHECK_OR_RETURN(data != nullptr || size == 0, false);
//       ...
//   }
#pragma once

namespace vms_common::logger {

// Logs "Check failed: <expression> at <file>:<line>" as an error through the process logger.
void logCheckFailure(const char* expression, const char* file, int line);

}  // namespace vms_common::logger

#define VEXOR_CHECK(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::vms_common::logger::logCheckFailure(#condition, __FILE__, __LINE__);                                     \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

#define VEXOR_CHECK_OR_RETURN(condition, value)                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::vms_common::logger::logCheckFailure(#condition, __FILE__, __LINE__);                                     \
            return value;                                                                                              \
        }                                                                                                              \
    } while (false)
