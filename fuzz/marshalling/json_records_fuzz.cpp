// Random bytes as a JSON reply read into every record family: the failover records and lists, the user
// scheme, the data-dictionary resources and collections, and (as a text that may be XML) the counter
// records. Every reader must finish without a crash, an exception or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/marshalling/records/failover_records.h"

namespace mj = vms_common::marshalling::json;
using namespace vms_common::data_dict;

namespace {

// Volatile, so the compiler must keep the writes and with them the sizes they need.
volatile size_t gSink = 0;

// Reads the value into a T and writes it by two routes, which must give identical text under both
// masks, then reads it again through the overload that takes a mask and a report callback.
template <typename T>
void readRecord(const nlohmann::json& value)
{
    T fresh = mj::deserialize<T>(value);
    const std::string viaValue = mj::dumpText(mj::serialize(fresh, 4));
    gSink += viaValue.size();
    // The text writer must write exactly what the value writer's dump gives, whatever the record holds.
    if (mj::serializeText(fresh, 4) != viaValue ||
        mj::serializeText(fresh, 0x7FFFFFFF) != mj::dumpText(mj::serialize(fresh, 0x7FFFFFFF))) {
        // Ends the process at once, so that the fuzzer records the input as a crash.
        __builtin_trap();
    }
    for (int mask : {0, 4, 16}) {
        // Declared inside the loop, so each mask starts from a new record and no member read under
        // the previous mask carries over.
        T record;
        mj::deserialize(
            value, 1, [](const std::string& report) { gSink += report.size(); }, mask, record);
        gSink += mj::dumpText(mj::serialize(record, 16)).size();
    }
}

// Takes the raw text, not the parsed value, as these readers do their own parsing. The text is
// read first as a list, with the lambda making each element, then as a single object.
template <typename T>
void readResource(const std::string& text)
{
    SecureBuffer body(text.begin(), text.end());
    serialization::JsonDeserializer reader;
    auto list = reader.read(body, [] { return std::make_shared<T>(); });
    // The reader may hand back no list; when there is one, each resource is written into its own
    // new buffer.
    if (list) {
        for (const auto& resource : *list) {
            SecureBuffer out;
            serialization::JsonSerializer(serialization::kFilterReadOnly).serialize(*resource, out);
            gSink += out.size();
        }
    }
    T single;
    serialization::JsonDeserializer().fromText(text, single);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Parsed once and shared by the readRecord calls, which take it by const reference, so their
    // order does not matter.
    const nlohmann::json value = mj::parseText(text);

    readRecord<vms_common::failover::MonitoredServer>(value);
    readRecord<vms_common::failover::FailoverClient>(value);
    readRecord<vms_common::failover::FailoverOptions>(value);
    readRecord<vms_common::failover::FailoverTimeouts>(value);
    readRecord<vms_common::failover::Backup>(value);
    readRecord<vms_common::failover::Logger>(value);
    readRecord<vms_common::failover::Status>(value);
    readRecord<vms_common::failover::States>(value);
    readRecord<vms_common::failover::Backups>(value);
    readRecord<vms_common::failover::Error>(value);
    readRecord<vms_common::failover::FailoverRpcRequest>(value);
    readRecord<vms_common::failover::DatabaseConnection>(value);
    readRecord<vms_common::database::config::Options>(value);
    readRecord<resources::UserScheme>(value);

    readResource<resources::EdgeServers>(text);
    readResource<resources::EdgeDevices>(text);
    readResource<resources::EdgeRequest>(text);
    readResource<resources::ErrorResponse>(text);
    readResource<resources::OnvifAudioDevice>(text);
    readResource<resources::TokenResponse>(text);
    readResource<resources::UserResponse>(text);
    readResource<resources::AuthorizationDelegate>(text);
    readResource<resources::ValidateTokenResponse>(text);

    // The counter records are filled by passing a reader to accept(). Config and status each get
    // their own reader over the whole text, so neither depends on how far the other got.
    vms_common::nvpacket_api::vexor::CounterConfig config;
    vms_common::nvpacket_api::reflection::FromXml configXml(text);
    config.accept(configXml);
    vms_common::nvpacket_api::vexor::CounterStatus status;
    vms_common::nvpacket_api::reflection::FromXml statusXml(text);
    status.accept(statusXml);
    gSink += status.uids.size();
    return 0;
}
