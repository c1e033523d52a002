// The poster the client installs: each post becomes a Qt event queued on the application object, which
// the UI thread's event loop delivers in the order the posts were made.
//
//   QtMessagePoster poster;
//   setMessagePoster(&poster);      // before the threads that post exist
//   ...
//   setMessagePoster(nullptr);      // after they have stopped; then the poster may go
#pragma once

#include "common/system/messages/message_poster.h"

class QtMessagePoster : public MessagePoster {
public:
    ~QtMessagePoster() override;

    // Queues a KovaEvent of type 1000 + code on the application object. False, and nothing queued, when
    // there is no application object. The flag is not used.
    bool postMessage(int code, uint64_t value1, uint64_t value2, bool flag) override;
    // Queues an ObjectPostEvent of type 1000 + code holding its own share of the object, as above.
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;
};
