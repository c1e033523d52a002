// Record to JSON value and back: the common way between a marshalled record and its JSON body.
//
//   nlohmann::json body = json::serialize(server, kContextCreate);  // POST body
//   MonitoredServer copy = json::deserialize<MonitoredServer>(reply);
//   json::deserialize(reply, kModeStrict, [&](const std::string& e) { errors.push_back(e); }, 0, copy);
//
// Includes nlohmann/json.hpp: include it only where JSON values are built or read.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/marshalling/json/marshalling_json_visitors.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"

namespace vms_common::marshalling::json {

// Writes the fields whose contexts share a bit with mask; a mask that selects nothing gives null.
template <typename T>
nlohmann::json serialize(const T& record, int mask)
{
    nlohmann::json result;
    auto dto = std::make_shared<Dto>(mask);
    // accept is not const (readers write through it); the serializer only reads.
    ObjectWrapper<T> wrapper(const_cast<T&>(record));
    Serializer serializer(result, std::move(dto));
    serializer.visit(wrapper);
    return result;
}

// The text of serialize(record, mask) as dumpText gives it, written without building the value.
template <typename T>
std::string serializeText(const T& record, int mask)
{
    std::string text;
    ObjectWrapper<T> wrapper(const_cast<T&>(record));
    TextSerializer(std::make_shared<Dto>(mask)).write(wrapper, text);
    return text;
}

// Writes every field except those marked kSecret: the form of drag data and of log texts.
template <typename T>
nlohmann::json serializeWithoutSecrets(const T& record)
{
    nlohmann::json result;
    ObjectWrapper<T> wrapper(const_cast<T&>(record));
    Serializer serializer(result);
    serializer.setOmitSecrets(true);
    serializer.visit(wrapper);
    return result;
}

// A default record filled from value; faults pass silently and leave the defaults.
template <typename T>
T deserialize(const nlohmann::json& value)
{
    T record;
    ObjectWrapper<T> wrapper(record);
    Deserializer deserializer(value, 0, ErrorCallback(), 0);
    deserializer.visit(wrapper);
    return record;
}

// Fills record in place; absent or refused fields keep their values.
template <typename T>
void deserialize(const nlohmann::json& value, int mode, const ErrorCallback& errorCallback, int mask, T& record)
{
    ErrorCallback callback = errorCallback;
    ObjectWrapper<T> wrapper(record);
    Deserializer deserializer(value, mode, std::move(callback), mask);
    deserializer.visit(wrapper);
}

// JSON text from a peer parsed without exceptions; a text that is no JSON gives a discarded value
// (is_discarded()), which every reader treats as "no member"; so does a text nested deeper than 512, refused
// before it is parsed.
nlohmann::json parseText(const std::string& text);

// Text of a value for sending or logging: invalid UTF-8 replaced, never thrown.
std::string dumpText(const nlohmann::json& value);

// A text for a log line: at most maxBytes bytes, with "..." when cut.
std::string clipForLog(const std::string& text, size_t maxBytes = 128);

}  // namespace vms_common::marshalling::json
