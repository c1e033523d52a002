// Random bytes as texts on the collection client's websocket: the input up to its first NUL is the
// message, the first byte after it picks the status of the item request a notification makes and the
// rest is that reply's body. Notifications for the registered "users", "roles" and "logger" handlers
// reach them; anything else is dropped.
#include "fuzz/http/rest_collection_fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static rest_collection_fuzz::Fixture fixture;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t textSize = nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
    int status = 200;
    std::string reply;
    if (textSize + 1 < size) {
        status = rest_collection_fuzz::statusOf(data[textSize + 1]);
        reply.assign(text + textSize + 2, size - textSize - 2);
    }
    fixture.scripted->setReply(status, reply);
    fixture.impl->receiveTextMessage(std::string(text, textSize));
    fixture.drain();
    return 0;
}
