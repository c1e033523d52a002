// The way worker threads report to the UI thread: a numbered message posted through the process-wide
// poster, which the application shell installs. This library knows only the abstract poster.
//
//   postMessage(42, reinterpret_cast<uint64_t>(this), percent);          // code and two numbers
//   postObject(112, std::make_shared<std::function<void()>>(work));     // code and a shared object
//
// Both return false and drop the post while no poster is installed (before start-up has installed it and
// after shutdown has removed it). Any thread may post at any time; posting never blocks.
#pragma once

#include <cstdint>
#include <memory>

class MessagePoster {
public:
    virtual ~MessagePoster();
    // The do-nothing defaults return false.
    virtual bool postMessage(int code, uint64_t first, uint64_t second, bool flag);
    // The object is type-erased; the receiver knows its type from the code. A poster that keeps the
    // object takes its own share of it.
    virtual bool postObject(int code, const std::shared_ptr<void>& object, bool flag);
};

// Hands the post to the installed poster and returns its result; false when none is installed. The flag
// is passed through unchanged.
bool postMessage(int code, uint64_t first, uint64_t second, bool flag = false);
bool postObject(int code, const std::shared_ptr<void>& object, bool flag = false);

// Installs the process-wide poster (null removes it). The poster stays owned by the caller and must
// outlive its installation. Install it before the threads that post exist and remove it after they
// have stopped.
void setMessagePoster(MessagePoster* poster);
MessagePoster* messagePoster();
