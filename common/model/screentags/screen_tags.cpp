#include "common/model/screentags/screen_tags.h"

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <array>
#include <map>
#include <stdexcept>

namespace vms_common::kova_core {

namespace {

// Screen identifiers by screen number. The version-1 keys are the base64 form of the same 16 bytes,
// so they are derived from these texts rather than kept as a second table.
constexpr std::array<const char*, kScreenTagCount> kScreenUuids = {
    "b6c54489-38a0-5f50-a60a-fd8d76219cae", "11116e73-1c03-5de6-9130-5f9925ae8ab4",
    "1087ebe8-1ef8-5d97-8873-735b4949004d", "7e57d004-2b97-5e7a-b45f-5387367791cd",
    "1dd80df1-492c-5dc5-aec2-6bf0e104f923", "f797f61e-a392-5acf-af25-b46057f1c8e8",
    "e02c9780-2fc5-5d57-b92f-4cc3a64bff16", "94167980-f909-527e-a4af-bc3155f586d3",
    "9e3eefda-b56e-56bd-8a3a-0b8009d4a536", "9b75648e-d38c-54e8-adee-1fb295a079c9",
    "dd56b598-9e74-58c3-b3e8-2c623780b8ed", "5666449a-fb7e-55b7-ae9f-0552e6513a10",
    "10b38db9-82fc-528e-9ddb-1f09b7dbf907", "85492596-9468-5845-9c7f-d4ae999cb751",
    "22b1c0dd-aa5d-54a4-8768-5adfd0d112bd", "9cc429f8-200e-52a3-9e3b-ef134afa1e29",
    "3949f95c-5d76-5ee2-af60-8e2d8fcf649d", "0e994a02-069b-58fb-b3a4-d7dc94e90fca",
    "17db3a41-de9b-5c6b-904d-833943209b3c", "1bd906f2-05f9-5ab5-a39a-4c17a188f886",
    "ce6550fd-95b7-57e4-9aa7-461522666be4", "04aa09ee-b420-57ac-8a23-5d99907fb0a1",
    "8ece2c62-0c31-5c55-b7c6-155381e3780e", "5762a9f9-9a21-59ab-b0d2-2cb90027ef7f",
    "23c8409d-4b5f-5b6a-b946-41e49bad6c78", "e8e396be-95d5-5569-8edc-e0b64c2b7613",
    "bc8b3cbc-ad5b-5808-a1b0-e0f7a1ad68a3", "62c5ed3f-9afa-59ad-874f-a9dd8afc69d4",
    "66877a72-7243-59ed-b9e3-b5023b6da9c2", "49a49eee-7e86-5d66-837a-8a8810cb5562",
    "e4a2a7ed-3bf3-53cf-a2bb-154dbb39a38c", "50cacfc9-f5d2-52dd-897c-a25a0927b816",
    "ca629991-3f2b-5e86-9bb7-37a335f7d809", "c1adf8a7-f72a-58ae-82d5-d18807f12e2e",
    "6120c3cd-24e1-5ce4-987b-f8bfee2e4633", "433d6a26-c319-5fcf-9a30-5ec6ad59d109",
    "77d228d9-1b96-59e2-a07e-a8fdd4f62884", "698259bf-a32b-5e00-9ec6-88b12278c4ad",
    "60dbca63-704f-5666-9f64-f4e1a630c4aa", "79d63ec0-a39d-557d-8299-f4c97acfadc3",
    "7df7f75e-a146-5a76-828b-bac052db312b", "2bcca2e9-2879-53e3-b09d-cbbfd58771b2",
    "cb7bdca3-e9f7-50cd-b72e-73cb9ff24f62", "8e428e2b-5da3-5368-b760-5ca07ccbd819",
    "f340ef4d-139c-567a-b0fc-7c495336674e", "7e3f5fd2-3c93-58d6-9f35-6e0192445b11",
    "bc112b6b-c5de-5ee9-b816-808792743a20", "47f8f82d-9fcd-553c-90c5-3f3cb3ad00ad",
    "bee5c091-5f01-51fa-86bb-e9488fd3b4da", "8ea92cea-d741-566f-a44a-d51e65b4c5e4",
    "93845ff4-2227-5e68-843d-0b53013e48d0",
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;  // the table holds lower-case hexadecimal only
}

// The 16 bytes of a UUID text, in the order they are written.
std::string uuidBytes(const char* uuid)
{
    std::string bytes;
    for (const char* p = uuid; p[0] != '\0' && p[1] != '\0'; ++p) {
        if (*p == '-') {
            continue;
        }
        bytes.push_back(static_cast<char>(hexDigit(p[0]) << 4 | hexDigit(p[1])));
        ++p;
    }
    return bytes;
}

using TagMap = std::map<std::string, std::string>;

template <typename KeyOf>
TagMap buildTagMap(KeyOf keyOf)
{
    TagMap map;
    for (int number = 0; number < kScreenTagCount; ++number) {
        map.emplace(keyOf(kScreenUuids[static_cast<size_t>(number)]), std::to_string(number));
    }
    return map;
}

const TagMap& version1Tags()
{
    static const TagMap map =
        buildTagMap([](const char* uuid) { return vms_common::core::base64Encode(uuidBytes(uuid)); });
    return map;
}

const TagMap& version2Tags()
{
    static const TagMap map = buildTagMap([](const char* uuid) { return std::string(uuid); });
    return map;
}

bool allDigits(const std::string& text)
{
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string screenTagUuid(int screenNumber)
{
    if (screenNumber < 0 || screenNumber >= kScreenTagCount) {
        return {};
    }
    return kScreenUuids[static_cast<size_t>(screenNumber)];
}

std::string checkTag(const std::string& tag, int32_t fallback)
{
    auto& log = vms_common::logger::Logger::instance();
    if (allDigits(tag)) {
        log.normalDebugf("Converting value: %s", tag.c_str());
        try {
            const int value = std::stoi(tag, nullptr, 10);
            log.normalDebugf("Success: %d", value);
            return std::to_string(value);
        } catch (const std::out_of_range& e) {
            log.normalDebugf("checkTag - convert str:\"%s\" to int exception: std::out_of_range: %s", tag.c_str(),
                             e.what());
        } catch (const std::invalid_argument& e) {
            log.normalDebugf("checkTag - convert str:\"%s\" to int exception: std::invalid_argument: %s", tag.c_str(),
                             e.what());
        }
    }
    return std::to_string(fallback);
}

std::string convertScreenTagV1(const std::string& tag)
{
    const TagMap& known = version1Tags();
    if (auto it = known.find(tag); it != known.end()) {
        return it->second;
    }
    std::string decoded = vms_common::core::base64Decode(tag);
    if (checkTag(decoded, -1) == "-1") {
        return {};
    }
    return decoded;
}

std::string convertScreenTagV2(const std::string& tag)
{
    const TagMap& known = version2Tags();
    if (auto it = known.find(tag); it != known.end()) {
        return it->second;
    }
    return {};
}

}  // namespace vms_common::kova_core
