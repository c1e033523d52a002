// The poster the client installs: each post becomes a Qt event queued on the application object, which
// the UI thread's event loop delivers in the order the posts were made.
//
// The events posted and not yet delivered are bounded: a worker thread that posts while kMostPendingPosts
// wait for the UI thread waits until the UI thread has taken some, at most kPendingWait; a wait in which the
// UI thread took none (a UI thread that joins or waits for that worker) lets every post through until the UI
// thread takes events again, so such a UI thread is held up once by kPendingWait, not once a post. So a peer that makes a
// link post faster than the UI thread handles holds that link's thread back, and with it its reading,
// instead of filling the memory with events. The UI thread's own posts never wait.
//
//   QtMessagePoster poster;
//   setMessagePoster(&poster);      // before the threads that post exist
//   ...
//   setMessagePoster(nullptr);      // after they have stopped; then the poster may go
#pragma once

#include "common/system/messages/message_poster.h"

#include <chrono>
#include <cstdint>
#include <memory>

class QtMessagePoster : public MessagePoster {
public:
    static constexpr int64_t kMostPendingPosts = 50000;
    static constexpr std::chrono::milliseconds kPendingWait{1000};

    QtMessagePoster();
    ~QtMessagePoster() override;
    QtMessagePoster(const QtMessagePoster&) = delete;
    QtMessagePoster& operator=(const QtMessagePoster&) = delete;

    // Queues a KovaEvent of type 1000 + code on the application object. False, and nothing queued, when
    // there is no application object. The flag is not used.
    bool postMessage(int code, uint64_t value1, uint64_t value2, bool flag) override;
    // Queues an ObjectPostEvent of type 1000 + code holding its own share of the object, as above.
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;
    // The events posted and not yet delivered (or deleted undelivered).
    int64_t pendingPosts() const;
    // Another bound than kMostPendingPosts (at least 1) and another longest wait (tests).
    void setMostPendingPosts(int64_t most, std::chrono::milliseconds wait = kPendingWait);

    // Shared with the events, which may outlive the poster.
    struct Pending;

private:
    std::shared_ptr<Pending> pending_;
};
