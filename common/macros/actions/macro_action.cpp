/*
 * Keeps a macro action's members and its named parameters in step and moves both through network
 * packets. For sending, writeTo copies the time and two flags into parameters, turns the record
 * into XML and adds the raw time as a second field; readFrom goes the opposite way through
 * fromText. The time, endOfSequence and isServerAction therefore exist twice, as members and as
 * text, and a change to one side reaches the other only through writeSpecialParameters or
 * readSpecialParameters.
 */
#include "common/macros/actions/macro_action.h"

#include <cstring>

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* kActionRecordName = "action";
// Here mm is the month and nn, between hours and seconds, the minutes. readSpecialParameters hands
// this text back to kova::TDateTime, so a changed format must still be one it can read.
constexpr const char* kActionTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

const char* actionBoolText(bool value)
{
    return value ? "true" : "false";
}

// The decimal text of an id, "0" for ids of 0 or less.
std::string actionPositiveIdText(int32_t id)
{
    return id > 0 ? kova::intToStr(id) : std::string("0");
}

}  // namespace

TAction::TAction()
{
    name = kActionRecordName;
}

TAction::TAction(const std::string& kind, bool serverAction) : isServerAction(serverAction)
{
    name = kActionRecordName;
    text = kind;
}

TAction::TAction(const TAction& other)
    : kova::NamedParameters(other), timestamp(other.timestamp), available(other.available), proceed(other.proceed),
      endOfSequence(other.endOfSequence), isServerAction(other.isServerAction), report(other.report),
      executor(other.executor), macroChain(other.macroChain)
{
    name = kActionRecordName;
}

TAction::~TAction() = default;

void TAction::copyFrom(const TAction& other)
{
    kova::NamedParameters::operator=(other);
    timestamp = other.timestamp;
    available = other.available;
    proceed = other.proceed;
    endOfSequence = other.endOfSequence;
    isServerAction = other.isServerAction;
    report = other.report;
    macroChain = other.macroChain;
    // Runs last because the parameters just copied may hold older texts than the members, for
    // instance when the other action's flag was changed after its parameters were written.
    writeSpecialParameters();
}

void TAction::renew(const std::string& kind)
{
    name = kActionRecordName;
    text = kind;
    timestamp = 0;
    available = false;
    proceed = false;
    endOfSequence = false;
    isServerAction = true;
    report = false;
    executor = nullptr;
    macroChain.clear();
}

void TAction::clear()
{
    kova::NamedParameters::clear();
    timestamp = 0;
    available = false;
    proceed = false;
}

void TAction::resetAt(const kova::TDateTime& time)
{
    reset();
    timestamp = time.value();
}

void TAction::reset()
{
    proceed = false;
    timestamp = 0;
}

void TAction::setTime(const kova::TDateTime& time)
{
    timestamp = time.value();
}

void TAction::run()
{
    // Cleared before the call, so a true seen afterwards was set during this run; without an
    // executor it stays false.
    proceed = false;
    if (executor) {
        executor(this);
    }
}

uint64_t TAction::getServerId() const
{
    std::string value;
    // The second spelling is looked up only when the first is absent, so "serverid" wins when a
    // record holds both.
    if (getValue("serverid", value) || getValue("ServerId", value)) {
        return kova::strToUInt64(value);
    }
    return 0;
}

void TAction::setServerId(uint64_t serverId)
{
    setParameter("serverid", "string", std::to_string(serverId));
}

int32_t TAction::getDeviceId() const
{
    std::string value;
    if (getValue("deviceid", value) || getValue("DeviceId", value)) {
        return kova::strToIntDef(value, 0);
    }
    return 0;
}

void TAction::setDeviceId(int32_t deviceId)
{
    // An id of 7 is stored as "7", while -1 is stored as "0", which getDeviceId reads back as 0.
    setParameter("deviceid", "integer", actionPositiveIdText(deviceId));
}

int32_t TAction::getSequenceId() const
{
    std::string value;
    return getValue("sequenceid", value) ? kova::strToIntDef(value, 0) : 0;
}

void TAction::setSequenceId(int32_t sequenceId)
{
    setParameter("sequenceid", "integer", actionPositiveIdText(sequenceId));
}

void TAction::setSignalId(int32_t signalId)
{
    setParameter("signalid", "integer", actionPositiveIdText(signalId));
}

void TAction::writeSpecialParameters()
{
    // A time of 0 means there is none, so no date text is made from it.
    if (timestamp > 0) {
        setParameter("timestamp", "string", kova::TDateTime(timestamp).format(kActionTimeFormat));
    }
    setParameter("endofsequence", "string", actionBoolText(endOfSequence));
    setParameter("isServerAction", "string", actionBoolText(isServerAction));
}

void TAction::readSpecialParameters()
{
    // A parameter that is absent leaves its member as it was, so flags set before the call survive
    // a record without them.
    for (const auto& [parameterName, parameter] : parameters) {
        if (parameterName == "timestamp") {
            timestamp = kova::TDateTime(parameter.value).value();
        } else if (parameterName == "endofsequence") {
            endOfSequence = kova::strToBool(parameter.value);
        } else if (kova::sameText(parameterName, "isServerAction")) {
            isServerAction = kova::strToBool(parameter.value);
        }
    }
}

std::string TAction::toText() const
{
    return toXml();
}

bool TAction::fromText(const std::string& xmlText, std::string* rejection)
{
    parameters.clear();
    // Up to the first zero byte, as the text travels with its terminator.
    const std::string untilZero(xmlText.c_str(), ::strnlen(xmlText.data(), xmlText.size()));
    bool read = true;
    // An empty text is not handed to the parser and counts as read, leaving the action without
    // parameters.
    if (!untilZero.empty()) {
        read = loadFromXmlText(untilZero, rejection);
    }
    readSpecialParameters();
    return read;
}

void TAction::writeTo(network::TNVPacket& packet)
{
    // Must come before toText, since the XML is built from the parameters and would otherwise
    // carry old flags and an old time.
    writeSpecialParameters();
    packet.clear();
    packet.setCommand(kCmdAction);
    const std::string xmlText = toText();
    // The extra byte is the terminator that c_str guarantees: 120 bytes of XML make a field of
    // 121.
    packet.addField(kFieldActionText, xmlText.c_str(), static_cast<int32_t>(xmlText.size() + 1),
                    network::NVKind::Field);
    const double time = timestamp;
    packet.addField(kFieldActionTime, &time, static_cast<int32_t>(sizeof(time)), network::NVKind::Field);
}

bool TAction::readFrom(const network::TNVPacket& packet, std::string* rejection)
{
    std::string xmlText;
    packet.getString(kFieldActionText, xmlText);
    const bool read = fromText(xmlText, rejection);
    const network::NVItem* timeItem = packet.findItem(kFieldActionTime);
    // Comes after fromText, which may set the time from its text form. That form stops at
    // milliseconds, while these bytes restore the double exactly; the size test keeps memcpy
    // within the field.
    if (timeItem != nullptr && timeItem->size == static_cast<int32_t>(sizeof(double))) {
        std::memcpy(&timestamp, timeItem->data, sizeof(double));
    }
    return read;
}

}  // namespace vms_common::kova_core
