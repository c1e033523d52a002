#pragma once

// Qt hands queued calls and posted events between threads under locks inside libQt5Core, which is not built
// with the thread sanitizer, so the sanitizer cannot see those hand-overs and reports what one thread wrote
// before the hand-over and the other read after it as a race. Code that relies on such a hand-over announces
// it here: the sending side releases on a token (any address both sides know), the receiving side acquires
// on it before it touches what was handed over. Outside a thread-sanitizer build both compile to nothing.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEXOR_SANITIZER_HAND_OVER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(VEXOR_SANITIZER_HAND_OVER)
#define VEXOR_SANITIZER_HAND_OVER 1
#endif

#ifdef VEXOR_SANITIZER_HAND_OVER
#include <sanitizer/tsan_interface.h>
#endif

namespace vms_common::threads {

inline void handOverReleased(const void* token)
{
#ifdef VEXOR_SANITIZER_HAND_OVER
    __tsan_release(const_cast<void*>(token));
#else
    (void)token;
#endif
}

inline void handOverAcquired(const void* token)
{
#ifdef VEXOR_SANITIZER_HAND_OVER
    __tsan_acquire(const_cast<void*>(token));
#else
    (void)token;
#endif
}

}  // namespace vms_common::threads
