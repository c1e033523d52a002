#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"

namespace vms_common::nvpacket_api::vexor {

bool Data::accept(reflection::IConverter& converter)
{
    if (!converter.enter(name)) {
        return false;
    }
    for (reflection::Base* member : members) {
        converter.convert(*member);
    }
    acceptChildren(converter);
    return converter.leave(name);
}

Counter::Counter() : Data("counter", "")
{
    members = {&type, &eventName, &eventValue};
}

Counter::Counter(const Counter& other) : Counter()
{
    type.value = other.type.value;
    eventName.value = other.eventName.value;
    eventValue.value = other.eventValue.value;
}

Counter& Counter::operator=(const Counter& other)
{
    type.value = other.type.value;
    eventName.value = other.eventName.value;
    eventValue.value = other.eventValue.value;
    return *this;
}

DatabaseCounterConfig::DatabaseCounterConfig() : Data("database", "")
{
    members = {&refreshRate, &offset, &dynamicOffset, &dynamicOffsetEnabled, &continuous, &startTime, &endTime};
    counters.resize(2);
    counters[0].type.value = 1;
    counters[1].type.value = 2;
}

void DatabaseCounterConfig::acceptChildren(reflection::IConverter& converter)
{
    for (Counter& counter : counters) {
        counter.accept(converter);
    }
}

SensitCounterConfig::SensitCounterConfig() : Data("sensit", "")
{
    members = {&parkingLot};
}

std::shared_ptr<Data> makeCounterSource(const std::string& kind)
{
    if (kind == "database") {
        return std::make_shared<DatabaseCounterConfig>();
    }
    if (kind == "norvo") {
        return std::make_shared<NorvoCounterConfig>();
    }
    if (kind == "sensit") {
        return std::make_shared<SensitCounterConfig>();
    }
    return nullptr;
}

CounterConfig::CounterConfig() : Data("datasourceconfig", "server/counter")
{
    members = {&kind, &uid};
}

void CounterConfig::acceptChildren(reflection::IConverter& converter)
{
    if (!source || source->name != kind.value) {
        source = makeCounterSource(kind.value);
    }
    if (!source) {
        return;
    }
    source->accept(converter);
}

CounterStatus::CounterStatus() : Data("counterstatus", "server/status/counter")
{
    members = {&type, &value};
}

void CounterStatus::acceptChildren(reflection::IConverter& converter)
{
    if (!converter.enter("uids")) {
        return;
    }
    if (uids.empty()) {
        reflection::String scratch("uid");
        do {
            if (converter.enter("uid")) {
                converter.convert(scratch);
                converter.leave("uid");
                uids.push_back(scratch);
            }
        } while (converter.hasMore());
    } else {
        for (reflection::String& uid : uids) {
            converter.convert(uid);
        }
    }
    converter.leave("uids");
}

}  // namespace vms_common::nvpacket_api::vexor
