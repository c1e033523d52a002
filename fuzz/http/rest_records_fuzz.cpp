// Random bytes as JSON read into every REST collection and user-management record, leniently and with
// the strict checks, under the read, create and update masks; each record is then written back. Nothing
// may throw or crash, and a written record must be valid JSON text again.
#include "common/http/oidc/oidc_provider.h"
#include "common/http/rest_collection/rest_collection_records.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

namespace json = vms_common::marshalling::json;

template <typename Record>
void restRecordsFuzzOne(const nlohmann::json& value)
{
    for (int mask : {0, 4, 16}) {
        for (int mode : {0, json::kModeStrict}) {
            Record record;
            std::size_t errors = 0;
            json::deserialize(
                value, mode, [&errors](const std::string&) { ++errors; }, mask, record);
            for (int writeMask : {2, 4, 16}) {
                const std::string text = json::dumpText(json::serialize(record, writeMask));
                if (json::parseText(text).is_discarded()) {
                    std::abort();
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const nlohmann::json value = json::parseText(std::string(reinterpret_cast<const char*>(data), size));
    if (value.is_discarded()) {
        return 0;
    }
    namespace rc = vms_common::rest_collection;
    namespace um = vms_common::user_management_client;
    restRecordsFuzzOne<rc::VexorResource>(value);
    restRecordsFuzzOne<rc::VexorNotification>(value);
    restRecordsFuzzOne<rc::VexorError>(value);
    restRecordsFuzzOne<rc::VexorSubscription>(value);
    restRecordsFuzzOne<um::VexorUser>(value);
    restRecordsFuzzOne<um::VexorPassword>(value);
    restRecordsFuzzOne<um::VexorRole>(value);
    restRecordsFuzzOne<um::VexorRoleItem>(value);
    restRecordsFuzzOne<um::VexorDeviceGroup>(value);
    restRecordsFuzzOne<um::DeviceGroupItem>(value);
    restRecordsFuzzOne<um::VexorServer>(value);
    restRecordsFuzzOne<um::ForeignUser>(value);
    restRecordsFuzzOne<um::PasswordHistory>(value);
    restRecordsFuzzOne<um::EnabledProvider>(value);
    restRecordsFuzzOne<um::IdentityProvider>(value);
    restRecordsFuzzOne<um::IdentityProviderTypes>(value);
    restRecordsFuzzOne<vms_common::oidc::Provider>(value);
    return 0;
}
