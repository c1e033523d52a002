// Any bytes as the body of a counter status the user server pushes, taken by the counter filter and
// handed (through a poster that runs the posted function at once) to the handler with three registered
// panels, two of one tag: nothing may read past the body or touch a panel wrongly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/network/http/http_message.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/system/messages/message_poster.h"

namespace {

using vms_common::kova_core_client::CounterStatusFilter;
using vms_common::kova_core_client::CounterStatusHandler;
using vms_common::kova_core_client::ICounterPanel;

class CounterFuzzPanel : public ICounterPanel {
public:
    explicit CounterFuzzPanel(std::string tag) : tag_(std::move(tag)) {}
    std::string counterTagText() const override { return tag_; }
    void setCounterValueText(const std::string& text) override { value = text; }
    std::string value;

private:
    std::string tag_;
};

class CounterFuzzPoster : public MessagePoster {
public:
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == 112 && object) {
            (*std::static_pointer_cast<std::function<void()>>(object))();
        }
        return true;
    }
};

struct CounterFuzz {
    CounterFuzz()
    {
        setMessagePoster(&poster);
        for (CounterFuzzPanel* panel : {&first, &second, &third}) {
            handler->addCounterPanel(panel);
        }
    }
    CounterFuzzPoster poster;
    std::shared_ptr<CounterStatusHandler> handler = std::make_shared<CounterStatusHandler>(nullptr);
    CounterStatusFilter filter{handler};
    CounterFuzzPanel first{"AAECAwQFBgcICQoLDA0ODw=="};
    CounterFuzzPanel second{"AAECAwQFBgcICQoLDA0ODw=="};
    CounterFuzzPanel third{"EBESExQVFhcYGRobHB0eHw=="};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CounterFuzz* fuzz = new CounterFuzz();
    if (size > (1u << 20)) {
        return 0;
    }
    vms_common::kova_core::rest::RestData message(vms_common::network::HttpMessage::Put, "");
    message.setPathSegments("server", "status", "counter");
    message.setBodyBytes(data, static_cast<int32_t>(size));
    fuzz->filter.handle(message);
    return 0;
}
