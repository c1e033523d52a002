#include "common/server_link/userserver/counter_status.h"

#include <algorithm>

#include <pugixml.hpp>

#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_reflection.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

constexpr int counterRunFunction = 112;
constexpr const char* counterContentType = "application/xml";

}  // namespace

ICounterPanel::~ICounterPanel()
{
    for (const std::weak_ptr<CounterPanelSet>& weak : memberOf_) {
        if (const std::shared_ptr<CounterPanelSet> set = weak.lock()) {
            set->panels.erase(this);
        }
    }
}

CounterStatusHandler::CounterStatusHandler(Sender sender)
    : sender_(std::move(sender)), panels_(std::make_shared<CounterPanelSet>())
{
}

CounterStatusHandler::~CounterStatusHandler() = default;

void CounterStatusHandler::configureCounter(nvpacket_api::vexor::Data& record)
{
    send(network::HttpMessage::Put, record);
}

void CounterStatusHandler::removeCounter(nvpacket_api::vexor::Data& record)
{
    send(network::HttpMessage::Delete, record);
}

void CounterStatusHandler::send(int32_t method, nvpacket_api::vexor::Data& record)
{
    if (!sender_) {
        return;
    }
    nvpacket_api::reflection::ToXml out;
    record.accept(out);
    const std::string xml = out.document().toString(pugi::format_raw);
    network::HttpRequestPayload payload(method, record.path);
    payload.setBody(xml, counterContentType);
    network::TNVPacket packet(0);
    payload.writeTo(packet);
    sender_(&packet);
}

void CounterStatusHandler::addCounterPanel(ICounterPanel* panel)
{
    if (panel == nullptr || !panels_->panels.insert(panel).second) {
        return;
    }
    // Expired sets of handlers gone before are dropped on the way.
    auto& memberOf = panel->memberOf_;
    memberOf.erase(std::remove_if(memberOf.begin(), memberOf.end(),
                                  [](const std::weak_ptr<CounterPanelSet>& weak) { return weak.expired(); }),
                   memberOf.end());
    memberOf.push_back(panels_);
}

void CounterStatusHandler::removeCounterPanel(ICounterPanel* panel)
{
    if (panels_->panels.erase(panel) == 0) {
        return;
    }
    auto& memberOf = panel->memberOf_;
    memberOf.erase(std::remove_if(memberOf.begin(), memberOf.end(),
                                  [this](const std::weak_ptr<CounterPanelSet>& weak) {
                                      const std::shared_ptr<CounterPanelSet> set = weak.lock();
                                      return !set || set == panels_;
                                  }),
                   memberOf.end());
}

std::vector<ICounterPanel*> CounterStatusHandler::panels() const
{
    return std::vector<ICounterPanel*>(panels_->panels.begin(), panels_->panels.end());
}

void CounterStatusHandler::onCounterStatus(const kova_core::rest::RestData& request)
{
    const std::string body = request.getBody();
    nvpacket_api::vexor::CounterStatus status;
    // The reader takes what it can of a document cut short; a status must be a whole document.
    pugi::xml_document check;
    const pugi::xml_parse_result parsed = check.load_string(body.c_str(), pugi::parse_default);
    nvpacket_api::reflection::FromXml in(body);
    if (!parsed || !status.accept(in)) {
        logger::Logger::instance().warningf("CounterStatusHandler: a counter status that is not a '%s' record "
                                            "was ignored (%zu bytes)",
                                            status.name.c_str(), body.size());
        return;
    }
    const std::string valueText = std::to_string(status.value.value);
    for (const nvpacket_api::reflection::String& uid : status.uids) {
        for (ICounterPanel* panel : panels_->panels) {
            if (panel->counterTagText() == uid.value) {
                panel->setCounterValueText(valueText);
                break;
            }
        }
    }
}

CounterStatusFilter::CounterStatusFilter(std::weak_ptr<CounterStatusHandler> handler) : handler_(std::move(handler))
{
}

bool CounterStatusFilter::handle(kova_core::rest::RestData& message)
{
    if (message.pathText() != kStatusPath) {
        return false;
    }
    auto call =
        std::make_shared<std::function<void()>>([handler = handler_, copy = kova_core::rest::RestData(message)] {
            logger::guardedCall("Counter status", [&] {
                if (const std::shared_ptr<CounterStatusHandler> alive = handler.lock()) {
                    alive->onCounterStatus(copy);
                }
            });
        });
    postObject(counterRunFunction, call);
    return true;
}

}  // namespace vms_common::kova_core_client
