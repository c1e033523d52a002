#include "common/system/messages/message_poster.h"

#include <atomic>

namespace {

std::atomic<MessagePoster*> g_poster{nullptr};

}  // namespace

MessagePoster::~MessagePoster() = default;

bool MessagePoster::postMessage(int, uint64_t, uint64_t, bool)
{
    return false;
}

bool MessagePoster::postObject(int, const std::shared_ptr<void>&, bool)
{
    return false;
}

bool postMessage(int code, uint64_t first, uint64_t second, bool flag)
{
    MessagePoster* poster = g_poster.load(std::memory_order_acquire);
    return poster ? poster->postMessage(code, first, second, flag) : false;
}

bool postObject(int code, const std::shared_ptr<void>& object, bool flag)
{
    MessagePoster* poster = g_poster.load(std::memory_order_acquire);
    return poster ? poster->postObject(code, object, flag) : false;
}

void setMessagePoster(MessagePoster* poster)
{
    g_poster.store(poster, std::memory_order_release);
}

MessagePoster* messagePoster()
{
    return g_poster.load(std::memory_order_acquire);
}
