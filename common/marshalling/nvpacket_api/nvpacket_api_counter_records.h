// The counter records: the data source of a counter panel (CounterConfig with a database, sensit or
// norvo source) and the counter states a recording server reports (CounterStatus), exchanged as XML
// through the converters of nvpacket_api_reflection.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/marshalling/nvpacket_api/nvpacket_api_reflection.h"

namespace vms_common::nvpacket_api::vexor {

class Data {
public:
    Data(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {}
    virtual ~Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    // enter(name); when it succeeds every member in order, then acceptChildren, then leave(name).
    // Returns leave's answer, or false when enter failed.
    bool accept(reflection::IConverter& converter);
    virtual void acceptChildren(reflection::IConverter& converter) {}

    const std::string name;
    const std::string path;
    std::vector<reflection::Base*> members;  // Point at the record's own member objects.
};

class Counter : public Data {
public:
    Counter();
    Counter(const Counter& other);
    Counter& operator=(const Counter& other);

    reflection::Typed<int> type{"type", 0};
    reflection::String eventName{"eventname"};
    reflection::String eventValue{"eventvalue"};
};

class DatabaseCounterConfig : public Data {
public:
    DatabaseCounterConfig();
    void acceptChildren(reflection::IConverter& converter) override;

    reflection::Typed<int> refreshRate{"refreshrate", 0};
    reflection::Typed<int> offset{"offset", 0};
    reflection::Typed<int> dynamicOffset{"dynamicoffset", 0};
    reflection::Typed<bool> dynamicOffsetEnabled{"dynamicoffsetenabled", false};
    reflection::Typed<bool> continuous{"continuous", false};
    reflection::Typed<double> startTime{"starttime", 0.0};
    reflection::Typed<double> endTime{"endtime", 0.0};
    // Made with two counters, of type 1 and 2.
    std::vector<Counter> counters;
};

class SensitCounterConfig : public Data {
public:
    SensitCounterConfig();
    reflection::String parkingLot{"parkinglot"};
};

class NorvoCounterConfig : public Data {
public:
    NorvoCounterConfig() : Data("norvo", "") {}
};

// A new source of the kind: "database", "norvo" or "sensit" exactly; null for any other text.
std::shared_ptr<Data> makeCounterSource(const std::string& kind);

class CounterConfig : public Data {
public:
    CounterConfig();
    // Makes the source of the kind held in "name" when there is none or it is of another kind, then
    // converts it as a child element.
    void acceptChildren(reflection::IConverter& converter) override;

    reflection::String kind{"name"};
    reflection::String uid{"uid"};
    std::shared_ptr<Data> source;
};

class CounterStatus : public Data {
public:
    CounterStatus();
    // Inside "uids": reads every "uid" element when uids is empty, else converts the existing ones.
    void acceptChildren(reflection::IConverter& converter) override;

    reflection::String type{"type"};
    reflection::Typed<int> value{"value", 0};
    std::vector<reflection::String> uids;
};

}  // namespace vms_common::nvpacket_api::vexor
