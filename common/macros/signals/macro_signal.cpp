/*
 * Keeps a signal as named text parameters, with its kind in name and its own name in text, next to
 * typed fields for time, record id and two flags. Changes to those fields reach the parameters
 * only through writeState, which runs before sending and at the end of an assignment; readState
 * takes them back once XML has been parsed. Matching is called on the expected signal: matches
 * compares the names, then hands its parameters one by one to parameterPasses, which looks up the
 * incoming value and picks a comparison by the expected parameter's type.
 */
#include "common/macros/signals/macro_signal.h"

#include <charconv>
#include <cstring>
#include <map>
#include <utility>

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* kSignalRecordName = "signal";
constexpr const char* kSignalTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

// Built once, copied into every new signal.
const std::map<std::string, kova::NamedParameters::Parameter>& signalDefaultParameters()
{
    // Expected signals start from these entries too, so their values must set no condition: "0"
    // passes as an integer and the empty text passes as a string. Incoming signals need the
    // entries because a parameter that the lookup cannot find fails the match.
    static const std::map<std::string, kova::NamedParameters::Parameter> defaults = {
        {"deviceid", {"0", "integer"}}, {"devicelocation", {"", "string"}}, {"devicetype", {"", "string"}},
        {"extravalue", {"", "string"}}, {"parametervalue", {"", "string"}}, {"serverid", {"", "string"}},
        {"value", {"", "string"}},
    };
    return defaults;
}

// Text that is not a number counts as 0, in a value as well as in a pattern.
int32_t signalInt(const std::string& text)
{
    return kova::strToIntDef(text, 0);
}

// The reading of a temperature value: the number after "Max=" up to the next ',' (or the end); nothing
// when the text has no "Max=", which then matches nothing.
bool signalTemperatureReading(const std::string& value, double& reading)
{
    const size_t start = value.find("Max=");
    if (start == std::string::npos) {
        return false;
    }
    // Skips the four characters of "Max=". In "Max=71.5,Min=40" the number runs from index 4 up to
    // the comma at index 8 and reads as 71.5.
    const size_t from = start + 4;
    const size_t comma = value.find(',', from);
    reading = kova::strToDouble(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    return true;
}

// The first character of the pattern picks the test, and read turns both sides into numbers:
// pattern ">5" with value "7" compares 7 > 5 and passes, while a plain "5" asks for equality. An
// empty pattern passes before anything is read.
template <typename Number, typename Read>
bool signalComparePasses(const std::string& expected, const std::string& value, bool zeroPasses, Read read)
{
    if (expected.empty()) {
        return true;
    }
    const Number incoming = read(value);
    switch (expected[0]) {
    case '0':
        // Pattern "0" stands for no condition when zeroPasses is set. Otherwise it goes on to the
        // equality at the end, where value "0" passes and "3" fails.
        if (zeroPasses) {
            return true;
        }
        break;
    case '<':
        return incoming < read(expected.substr(1));
    case '=':
        return incoming == read(expected.substr(1));
    case '>':
        return incoming > read(expected.substr(1));
    default:
        break;
    }
    return incoming == read(expected);
}

bool signalStringPasses(const std::string& expected, const std::string& value)
{
    if (expected.empty() || expected == "0") {
        return true;
    }
    const bool leading = expected.front() == '%';
    const bool trailing = expected.back() == '%';
    // The length check keeps a lone "%" out of this branch. It falls to the next one with an empty
    // prefix, which matches any value.
    if (leading && trailing && expected.size() >= 2) {
        return value.find(expected.substr(1, expected.size() - 2)) != std::string::npos;
    }
    if (leading) {
        const std::string prefix = expected.substr(1);
        return value.compare(0, prefix.size(), prefix) == 0;
    }
    if (trailing) {
        const std::string suffix = expected.substr(0, expected.size() - 1);
        return value == expected || (value.size() >= suffix.size() &&
                                     value.compare(value.size() - suffix.size(), suffix.size(), suffix) == 0);
    }
    return value == expected;
}

}  // namespace

TSignal::TSignal()
{
    name = kSignalRecordName;
    parameters = signalDefaultParameters();
}

TSignal::TSignal(const std::string& signalName) : TSignal()
{
    text = signalName;
}

TSignal::TSignal(const std::string& signalName, std::map<std::string, Parameter> signalParameters)
{
    // The map has to be in place before renew, which fills the gaps in whatever parameters holds.
    parameters = std::move(signalParameters);
    renew(signalName);
}

void TSignal::renew(const std::string& signalName)
{
    name = kSignalRecordName;
    text = signalName;
    timestamp = 0;
    recordId = 0;
    handled = false;
    triggered = false;
    macroChain.clear();
    // Both in name order: one walk adds the defaults that are missing, each at its place. Most signals
    // hold every default, each the next entry.
    auto mine = parameters.begin();
    // With "deviceid", "kovaid" and "value" present, "deviceid" matches at once, the defaults up
    // to "extravalue" go in before "kovaid", the inner loop then steps over "kovaid", and
    // "parametervalue" and "serverid" go in before "value".
    for (const auto& [parameterName, parameter] : signalDefaultParameters()) {
        if (mine != parameters.end() && mine->first == parameterName) {
            ++mine;
            continue;
        }
        while (mine != parameters.end() && mine->first < parameterName) {
            ++mine;
        }
        if (mine == parameters.end() || mine->first != parameterName) {
            // The iterator returned is the new entry, so the step after it leads back to the entry
            // that was waiting.
            mine = parameters.emplace_hint(mine, parameterName, parameter);
        }
        ++mine;
    }
}

// Does not run writeState, unlike assignment: state not yet written to the source's parameters is
// unwritten in the copy as well.
TSignal::TSignal(const TSignal& other) = default;

TSignal& TSignal::operator=(const TSignal& other)
{
    if (this != &other) {
        kova::NamedParameters::operator=(other);
        timestamp = other.timestamp;
        recordId = other.recordId;
        handled = other.handled;
        triggered = other.triggered;
        macroChain = other.macroChain;
    }
    // Comes after the fields are copied, so that the parameters show the new state.
    // Self-assignment reaches it too, and then it is the only step with an effect.
    writeState();
    return *this;
}

TSignal::~TSignal() = default;

void TSignal::clear()
{
    kova::NamedParameters::clear();
    timestamp = 0;
    recordId = 0;
    handled = false;
    triggered = false;
}

void TSignal::resetAt(const kova::TDateTime& time)
{
    reset();
    // Must follow reset, which zeroes the time.
    timestamp = time.value();
}

void TSignal::reset()
{
    triggered = false;
    timestamp = 0;
}

// Leaves the time as it is, where the overloads below replace it. The "triggered" parameter
// follows at the next writeState.
void TSignal::markTriggered()
{
    triggered = true;
}

void TSignal::markTriggered(const kova::TDateTime& time)
{
    markTriggered(time.value());
}

void TSignal::markTriggered(double dayCount)
{
    triggered = true;
    timestamp = dayCount;
}

uint64_t TSignal::getServerId() const
{
    std::string value;
    return NamedParameters::getValue("serverid", value) ? kova::strToUInt64(value) : 0;
}

std::string TSignal::getServerIdText() const
{
    std::string value;
    return NamedParameters::getValue("serverid", value) ? value : std::string("0");
}

void TSignal::setServerIdText(const std::string& value)
{
    setParameter("serverid", "string", value);
}

// The type "string" matters on an expected signal: the id is then compared as text and not as a
// number.
void TSignal::setServerId(uint64_t serverId)
{
    setParameter("serverid", "string", std::to_string(serverId));
}

uint64_t TSignal::getKovaId() const
{
    std::string value;
    return NamedParameters::getValue("kovaid", value) ? kova::strToUInt64(value) : 0;
}

std::string TSignal::getKovaIdText() const
{
    std::string value;
    return NamedParameters::getValue("kovaid", value) ? value : std::string("0");
}

void TSignal::setKovaId(uint64_t kovaId)
{
    setParameter("kovaid", "string", std::to_string(kovaId));
}

int32_t TSignal::getDeviceId() const
{
    std::string value;
    return NamedParameters::getValue("deviceid", value) ? signalInt(value) : 0;
}

void TSignal::setDeviceId(int32_t deviceId)
{
    std::string value;
    // The "0" written here has type "string", replacing the default's "integer"; as a pattern it
    // still passes any device, because the string comparison also takes "0" as no condition.
    if (deviceId <= 0) {
        value = "0";
    } else if (deviceId == kAnyDeviceId) {
        value = "*";
    } else {
        value = kova::intToStr(deviceId);
    }
    setParameter("deviceid", "string", value);
}

std::string TSignal::getValue() const
{
    return getString("value");
}

void TSignal::setValue(const std::string& value)
{
    setParameter("value", "string", value);
}

std::string TSignal::getDeviceLocation() const
{
    return getString("devicelocation");
}

void TSignal::setDeviceLocation(const std::string& location)
{
    setParameter("devicelocation", "string", location);
}

std::string TSignal::getDeviceType() const
{
    return getString("devicetype");
}

void TSignal::setDeviceType(const std::string& type)
{
    setParameter("devicetype", "string", type);
}

void TSignal::writeState()
{
    if (recordId != 0) {
        setParameter("recordid", "integer", std::to_string(recordId));
    }
    if (timestamp > 0) {
        // Written into the parameter's own text: a signal copied over another reuses its buffer.
        Parameter& stamp = parameters["timestamp"];
        kova::TDateTime(timestamp).formatTo(stamp.value, kSignalTimeFormat);
        stamp.type = "string";
    }
    if (handled) {
        setParameter("handled", "integer", "1");
    }
    if (triggered) {
        setParameter("triggered", "integer", "1");
    }
}

void TSignal::readState()
{
    for (const auto& [parameterName, parameter] : parameters) {
        const std::string& value = parameter.value;
        if (parameterName == "recordid") {
            uint64_t id = 0;
            const char* end = value.data() + value.size();
            const auto [last, error] = std::from_chars(value.data(), end, id, 10);
            // The whole text must be digits that fit 64 bits. Empty text, "12x" or an overflowing
            // number leaves recordId untouched, which is why parsing goes into a local first.
            if (error == std::errc() && last == end) {
                recordId = id;
            }
        } else if (parameterName == "timestamp") {
            timestamp = kova::TDateTime(value).value();
        } else if (parameterName == "handled") {
            handled = kova::strToUIntDef(value, 0) != 0;
        } else if (parameterName == "triggered") {
            triggered = kova::strToUIntDef(value, 0) != 0;
        }
    }
}

void TSignal::writeTo(network::TNVPacket& packet, uint32_t command)
{
    // Has to come before toXml, or the text would carry an outdated time, record id or flags.
    writeState();
    packet.clear();
    packet.setCommand(command);
    const std::string xmlText = toXml();
    packet.addField(kFieldSignalText, xmlText.c_str(), static_cast<int32_t>(xmlText.size() + 1),
                    network::NVKind::Field);
    // The time is sent in binary as well, since the text holds it only to the millisecond.
    const double time = timestamp;
    packet.addField(kFieldSignalTime, &time, static_cast<int32_t>(sizeof(time)), network::NVKind::Field);
}

void TSignal::readFrom(const std::string& xmlText)
{
    // Emptied first, so that readState below sees just what the text supplies and no state
    // parameters from earlier content.
    parameters.clear();
    // Text from a packet can include its closing zero; cutting at the first zero keeps that byte
    // away from the XML parser.
    const std::string untilZero(xmlText.c_str(), ::strnlen(xmlText.data(), xmlText.size()));
    if (!untilZero.empty()) {
        loadFromXmlText(untilZero);
    }
    readState();
}

void TSignal::readFrom(const network::TNVPacket& packet)
{
    std::string xmlText;
    packet.getString(kFieldSignalText, xmlText);
    readFrom(xmlText);
    // Read after the text, so that the exact binary time replaces the one parsed from it. A field
    // of another size leaves the parsed time in place.
    const network::NVItem* timeItem = packet.findItem(kFieldSignalTime);
    if (timeItem != nullptr && timeItem->size == static_cast<int32_t>(sizeof(double))) {
        std::memcpy(&timestamp, timeItem->data, sizeof(double));
    }
}

// Parameters found only in the incoming signal are ignored. Those on this side all count,
// including any that writeState added, so a time or record id on an expected signal becomes a
// condition too.
bool TSignal::matches(const TSignal& incoming) const
{
    if (text != incoming.text) {
        return false;
    }
    for (const auto& [parameterName, expected] : parameters) {
        if (!parameterPasses(parameterName, expected, incoming)) {
            return false;
        }
    }
    return true;
}

bool TSignal::parameterPasses(const std::string& expectedName, const Parameter& expected, const TSignal& incoming) const
{
    // A pattern stored as "param" is tested against the incoming "value".
    const std::string lookedUp = expectedName == "param" ? std::string("value") : expectedName;
    std::string value;
    // The lookup comes before any pattern test, so even "*" needs the parameter to be present.
    if (!incoming.NamedParameters::getValue(lookedUp, value)) {
        vms_common::logger::Logger::instance().warningf("MACRO: parameter '%s' not found in signal '%s'",
                                                        lookedUp.c_str(), text.c_str());
        return false;
    }
    const std::string& pattern = expected.value;
    // Handled ahead of the type, because the value is a text such as "Max=71.5,Min=40" and not a
    // bare number. Pattern "70" passes that text for TempHigh (71.5 > 70) and fails it for
    // TempLow; a leading '<' or '>' sets the direction whatever the signal's name.
    if ((text == "TempHigh" || text == "TempLow") && lookedUp == "value") {
        double reading = 0;
        if (!signalTemperatureReading(value, reading)) {
            return false;
        }
        if (!pattern.empty() && pattern[0] == '>') {
            return reading > signalInt(pattern.substr(1));
        }
        if (!pattern.empty() && pattern[0] == '<') {
            return reading < signalInt(pattern.substr(1));
        }
        const int32_t limit = signalInt(pattern);
        return text == "TempHigh" ? reading > limit : reading < limit;
    }
    // The second test covers a "deviceid" pattern that spells out the number of kAnyDeviceId
    // instead of "*".
    if (pattern == "*" || (lookedUp == "deviceid" && getDeviceId() == kAnyDeviceId)) {
        return true;
    }
    const std::string& type = expected.type;
    if (type == "boolean") {
        return signalInt(value) != 0;
    }
    // Reaches the two numeric comparisons only: there an "extravalue" pattern of "0" asks for a
    // real zero.
    const bool zeroPasses = lookedUp != "extravalue";
    if (type == "integer") {
        return signalComparePasses<int32_t>(pattern, value, zeroPasses, signalInt);
    }
    if (type == "double") {
        return signalComparePasses<double>(pattern, value, zeroPasses,
                                           [](const std::string& number) { return kova::strToDouble(number); });
    }
    if (type == "string") {
        return signalStringPasses(pattern, value);
    }
    // A type other than the four above sets no condition beyond the parameter being present.
    return true;
}

}  // namespace vms_common::kova_core
