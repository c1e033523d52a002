// The searches of the recording-server stand-in: the stored events of a recording (time, device, event type,
// value, parameters), kept beside a RecordingScript on the same server, and the answers to the client's
// search requests. Each request is read field by field as a recording server reads it (the "getevents" XML
// of 0x400300D4, the 56-byte POS filter of 0x400300F6, the two times of the intercom search 0x4003010C);
// the matching events go back as signals (0x40010040), then the search status 0x400100C9 with 0
// (running) and with 1 (finished). Packets are built field by field, never through the client's records.
//
//   NvRecordingServer server(options);
//   RecordingSearch search(server, 101);             // the server id the signals carry
//   search.setEvents({{t, 7, "Motion", "zone 1"}});
//   search.setHoldingFinish(true);                   // status 1 waits for finishHeld()
//   ... the client searches ...
//   ASSERT_TRUE(search.waitForQueries(1, 5s));
//   EXPECT_EQ(search.eventQueries()[0].values, ...);
//   search.finishHeld();
//
// Matching: a getevents query takes events inside its time span (both times zero: any time), of its event
// types (none named: any), of its devices (with a "devices" element that names some: only those) and whose
// value holds one of its texts (none: any). A POS query takes "POS.<type>" events inside its span (zero:
// any) with its pump, type, filling token and ticket ("pump", "fillingtoken" and "ticket" parameters;
// the any-values of the filter take any). An intercom query takes the conversation events of its span.
//
// Every public function may be called from any thread; the server must outlive the search.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingSearch {
public:
    struct Event {
        double time = 0;  // UTC day count
        int32_t deviceId = 0;
        std::string type;
        std::string value;
        std::vector<std::pair<std::string, std::string>> parameters;
    };

    struct EventQuery {
        std::string xml;
        std::string start;
        std::string end;
        std::vector<std::string> values;
        std::vector<std::string> names;
        bool hasDevices = false;
        std::vector<std::pair<int32_t, uint64_t>> devices;  // device id, server id
    };

    struct PosQuery {
        std::vector<uint8_t> bytes;  // the field's 56 bytes
        double start = 0;
        double end = 0;
        int32_t pump = 0;
        int32_t kind = 0;
        int32_t reserved1 = 0;
        int32_t code = 0;
        int32_t reserved2 = 0;
        int32_t reserved3 = 0;
        int32_t fillingToken = 0;
        uint64_t ticket = 0;
        int32_t reserved4 = 0;
    };

    struct IntercomQuery {
        double start = 0;
        double end = 0;
    };

    struct Intercom {
        int32_t id = 0;
        std::string name;
        std::vector<std::string> callNumbers;
    };

    // Answers the three searches on the server from now on, with signals naming the server id.
    RecordingSearch(NvRecordingServer& server, uint64_t serverId);
    ~RecordingSearch();
    RecordingSearch(const RecordingSearch&) = delete;
    RecordingSearch& operator=(const RecordingSearch&) = delete;

    void setEvents(std::vector<Event> events);
    // The recording's events as set, with those added since.
    std::vector<Event> events() const;
    // One more event in the recording (a later search finds it).
    void addEvent(Event event);
    // While holding, the finished status (1) of each search waits for finishHeld.
    void setHoldingFinish(bool holding);
    // Sends the held finished statuses; how many there were.
    int finishHeld();

    std::vector<EventQuery> eventQueries() const;
    std::vector<PosQuery> posQueries() const;
    std::vector<IntercomQuery> intercomQueries() const;
    // Waits until `count` searches of any kind arrived.
    bool waitForQueries(size_t count, std::chrono::milliseconds timeout) const;

    // ---- reading requests (empty when the packet is not such a request or is malformed)
    static std::optional<EventQuery> readEventQuery(const vms_common::network::TNVPacket& packet);
    static std::optional<PosQuery> readPosQuery(const vms_common::network::TNVPacket& packet);
    static std::optional<IntercomQuery> readIntercomQuery(const vms_common::network::TNVPacket& packet);

    // ---- packets
    // 0x40010040: field 0x4011000D the signal's XML with its zero, field 0x40110004 the time.
    static std::vector<uint8_t> signalMessage(uint64_t serverId, const Event& event);
    // The same message as a server writes a signal it raises (an alarm input going high, a motion starting):
    // every parameter a signal starts with ("deviceid", "devicelocation", "devicetype", "extravalue",
    // "parametervalue", "serverid", "value"; the event's own parameters replace or add to them), then its state
    // "timestamp" and "triggered", all in name order. A viewer macro matches only a triggered signal that has
    // every parameter the macro names.
    static std::vector<uint8_t> raisedSignalMessage(uint64_t serverId, const Event& event,
                                                    const std::string& deviceLocation, const std::string& deviceType);
    // 0x400100C9 with field 0x40110005.
    static std::vector<uint8_t> statusMessage(int32_t status);
    // 0x400102C4: one counted intercom ini text per intercom, with its stations' call numbers.
    static std::vector<uint8_t> intercomListReply(const std::vector<Intercom>& intercoms);

    // A "yyyy-mm-dd hh:nn:ss.zzz" text as a day count since 1899-12-30; empty when it is none.
    static std::optional<double> dayCountOf(const std::string& text);
    // The day count of a calendar date and time (UTC).
    static double dayCount(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

private:
    struct State;
    std::shared_ptr<State> state_;
    NvRecordingServer& server_;
};

}  // namespace vexor::test
