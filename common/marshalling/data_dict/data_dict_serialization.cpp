#include "common/marshalling/data_dict/data_dict_serialization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

namespace vms_common::data_dict {

using nlohmann::json;
using reflect::IArrayMember;
using reflect::IMember;
using reflect::IObjectMember;
using reflect::ITypeMember;
using reflect::MemberMap;

namespace serialization {

namespace {

// The texts the JSON library gives its type errors, made without throwing.
std::string typeError302(const char* expected, const json& value)
{
    return std::string("[json.exception.type_error.302] type must be ") + expected + ", but is " + value.type_name();
}

std::string typeError306(const json& value)
{
    return std::string("[json.exception.type_error.306] cannot use value() with ") + value.type_name();
}

void logTypeMember(int id, const std::string& message)
{
    logger::Logger::instance().normalDebugf(
        "Exception in JsonDeserializer::toObject() reflect::ITypeMember id: %d, message: %s", id, message.c_str());
}

void logReadValue(const std::string& message, const std::string& key)
{
    logger::Logger::instance().normalDebugf("Read json value exception: %s, when reading key: %s", message.c_str(),
                                            key.c_str());
}

std::string decimal(int64_t value)
{
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string decimal(uint64_t value)
{
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Six decimals with "." whatever the locale.
std::string fixedText(double value)
{
    return kova::fixedToStr(value, 6);
}

// A number or truth value as a whole number: floats truncated toward zero (and held to 64 bits), true 1.
bool wholeNumberText(const json& value, bool asUnsigned, std::string& text)
{
    if (value.is_number_unsigned()) {
        text = decimal(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        const int64_t number = value.get<int64_t>();
        text = asUnsigned ? decimal(static_cast<uint64_t>(number)) : decimal(number);
    } else if (value.is_number_float()) {
        double number = std::trunc(value.get<double>());
        if (std::isnan(number)) {
            number = 0;
        }
        number = std::max(number, static_cast<double>(std::numeric_limits<int64_t>::min()));
        number = std::min(number, 9.2233720368547748e18);
        text = decimal(static_cast<int64_t>(number));
    } else if (value.is_boolean()) {
        text = value.get<bool>() ? "1" : "0";
    } else {
        return false;
    }
    return true;
}

// The elements of a collection value: array elements, object values in key order, nothing for null,
// any other value as one element.
std::vector<const json*> elementsOf(const json& value)
{
    std::vector<const json*> result;
    if (value.is_null()) {
        return result;
    }
    if (value.is_array() || value.is_object()) {
        for (const json& element : value) {
            result.push_back(&element);
        }
        return result;
    }
    result.push_back(&value);
    return result;
}

// Whether the brackets and braces of a JSON text (outside its strings) nest deeper than limit. Strings,
// most of a record's text, are skipped with memchr to their closing quote: one that follows an even run
// of backslashes.
bool nestingDepthExceeds(const std::string& text, int limit)
{
    int depth = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const char c = *at++;
        if (c == '"') {
            for (;;) {
                const auto* quote = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)));
                if (quote == nullptr) {
                    return false;
                }
                const char* run = quote;
                while (run > at && run[-1] == '\\') {
                    --run;
                }
                at = quote + 1;
                if ((quote - run) % 2 == 0) {
                    break;
                }
            }
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Builds the parse error's id and message without exceptions.
struct ParseErrorCatcher : nlohmann::json_sax<json> {
    int id = 101;
    std::string message = "parse error";
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        id = error.id;
        message = error.what();
        return false;
    }
};

// ---- The request body's text, written without building a JSON value first. A body is written for every
// record sent, and building the value, a map node and a copied text per member, only to dump it and free it
// again cost as much as the dump. The text is the one the value dumps to (JsonSerializer::toJson, then dump
// without indentation, invalid UTF-8 replaced): members in name order, the same members left out, numbers and
// texts written as the JSON library writes them.

// A text as the library dumps it. Most texts need no escape and are copied between quotes; any other goes
// through the library, so that its escapes and its replacement of invalid UTF-8 stay exactly its own.
void appendJsonText(const std::string& text, std::string& out)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\';
    });
    if (!plain) {
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Number>
void appendWholeNumber(Number value, std::string& out)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Floating-point numbers in the library's own shortest form ("1.0", "0.1", null for NaN).
void appendFloating(double value, std::string& out)
{
    out += json(value).dump();
}

// A member's scalar value, its kind asked in the order of JsonSerializer::writeMember.
void appendMemberScalar(const ITypeMember& scalar, std::string& out)
{
    if (scalar.isString() || scalar.isTextual()) {
        appendJsonText(scalar.toString(), out);
    } else if (scalar.isInt()) {
        appendWholeNumber(static_cast<int64_t>(scalar.intValue()), out);
    } else if (scalar.isUnsigned()) {
        appendWholeNumber(scalar.uint64Value(), out);
    } else if (scalar.isDouble()) {
        appendFloating(scalar.doubleValue(), out);
    } else if (scalar.isBool()) {
        out += scalar.boolValue() ? "true" : "false";
    } else {
        appendJsonText(scalar.toString(), out);
    }
}

// An array element's scalar value, its kind asked in the order of JsonSerializer::writeArray.
void appendElementScalar(const ITypeMember& scalar, std::string& out)
{
    if (scalar.isString() || scalar.isTextual()) {
        appendJsonText(scalar.toString(), out);
    } else if (scalar.isDouble()) {
        appendFloating(scalar.doubleValue(), out);
    } else if (scalar.isInt()) {
        appendWholeNumber(static_cast<int64_t>(scalar.intValue()), out);
    } else if (scalar.isUnsigned()) {
        appendWholeNumber(scalar.uint64Value(), out);
    } else if (scalar.isBool()) {
        out += scalar.boolValue() ? "true" : "false";
    } else {
        appendJsonText(scalar.toString(), out);
    }
}

void appendMapText(int filter, const MemberMap& map, std::string& out);

void appendArrayText(int filter, IArrayMember& array, std::string& out)
{
    out += '[';
    for (uint64_t i = 0; i < array.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        MemberMap& map = array.element(i);
        if (map.size() == 1) {
            // A single value named by its index.
            appendElementScalar(dynamic_cast<ITypeMember&>(map.at(decimal(i))), out);
            continue;
        }
        appendMapText(filter, map, out);
    }
    out += ']';
}

// "name":value after a comma unless it is the first; nothing for a member of no kind the writer knows, or a
// secret one under the secrets filter (at every depth).
void appendMemberText(int filter, const std::string& name, IMember& member, bool& first, std::string& out)
{
    if ((filter & kFilterSecrets) != 0 && (member.flags() & reflect::kFlagSecret) != 0) {
        return;
    }
    auto* nested = member.asObject();
    auto* array = nested != nullptr ? nullptr : member.asArray();
    auto* scalar = nested != nullptr || array != nullptr ? nullptr : member.asType();
    if (nested == nullptr && array == nullptr && scalar == nullptr) {
        return;
    }
    if (!first) {
        out += ',';
    }
    first = false;
    appendJsonText(name, out);
    out += ':';
    if (nested != nullptr) {
        appendMapText(filter, nested->members(), out);
    } else if (array != nullptr) {
        appendArrayText(filter, *array, out);
    } else {
        appendMemberScalar(*scalar, out);
    }
}

void appendMapText(int filter, const MemberMap& map, std::string& out)
{
    out += '{';
    bool first = true;
    for (const auto& [name, member] : map) {
        appendMemberText(filter, name, *member, first, out);
    }
    out += '}';
}

}  // namespace

// ---- writer

void JsonSerializer::serialize(const resources::Object& resource, SecureBuffer& body)
{
    std::string text;
    writeText(resource, text);
    SecureBuffer fresh(text.begin(), text.end());
    body = std::move(fresh);
}

void JsonSerializer::writeText(const resources::Object& resource, std::string& text) const
{
    MemberMap map;
    // members is not const: it binds members to the fields; the writer only reads through them.
    const_cast<resources::Object&>(resource).members(map);
    text += '{';
    bool first = true;
    for (const auto& [name, member] : map) {
        const uint32_t bits = member->flags();
        if ((filter & kFilterReadOnly) != 0 && (bits & reflect::kFlagReadOnly) != 0) {
            continue;
        }
        if ((filter & kFilterSelected) != 0 && (bits & reflect::kFlagSelected) == 0) {
            continue;
        }
        appendMemberText(filter, name, *member, first, text);
    }
    text += '}';
}

void JsonSerializer::toJson(const resources::Object& resource, json& target) const
{
    MemberMap map;
    // members is not const: it binds members to the fields; the writer only reads through them.
    const_cast<resources::Object&>(resource).members(map);
    for (const auto& [name, member] : map) {
        const uint32_t bits = member->flags();
        if ((filter & kFilterSecrets) != 0 && (bits & reflect::kFlagSecret) != 0) {
            continue;
        }
        if ((filter & kFilterReadOnly) != 0 && (bits & reflect::kFlagReadOnly) != 0) {
            continue;
        }
        if ((filter & kFilterSelected) != 0 && (bits & reflect::kFlagSelected) == 0) {
            continue;
        }
        writeMember(name, *member, target);
    }
}

void JsonSerializer::toText(const resources::Object& resource, std::string& text) const
{
    json target = json::object();
    toJson(resource, target);
    text = target.dump(2, ' ', false, json::error_handler_t::replace);
}

void JsonSerializer::writeMemberMap(const MemberMap& map, json& target) const
{
    for (const auto& [name, member] : map) {
        writeMember(name, *member, target);
    }
}

void JsonSerializer::writeMember(const std::string& name, IMember& member, json& target) const
{
    if ((filter & kFilterSecrets) != 0 && (member.flags() & reflect::kFlagSecret) != 0) {
        return;
    }
    if (target.is_null()) {
        // As indexing by name would: a null target becomes an object.
        target = json::object();
    }
    // A target of another type is refused the same way indexing by name refuses it.
    json::object_t& object = target.get_ref<json::object_t&>();
    // A member map lists its members in name order, so a record's members arrive after the ones before
    // them: checked against the last one alone and added at the end, each is one comparison instead of a
    // look-up and an insertion of its own. A name already there keeps its first value.
    const bool last = object.empty() || MemberMap::nameBefore(object.rbegin()->first, name);
    if (!last && object.find(name) != object.end()) {
        return;
    }
    json value;
    if (auto* nested = member.asObject()) {
        value = json::object();
        writeMemberMap(nested->members(), value);
    } else if (auto* array = member.asArray()) {
        value = json::array();
        writeArray(*array, value);
    } else if (auto* scalar = member.asType()) {
        if (scalar->isString() || scalar->isTextual()) {
            value = scalar->toString();
        } else if (scalar->isInt()) {
            value = static_cast<int64_t>(scalar->intValue());
        } else if (scalar->isUnsigned()) {
            value = scalar->uint64Value();
        } else if (scalar->isDouble()) {
            value = scalar->doubleValue();
        } else if (scalar->isBool()) {
            value = scalar->boolValue();
        } else {
            value = scalar->toString();
        }
    } else {
        return;
    }
    object.emplace_hint(last ? object.end() : object.lower_bound(name), name, std::move(value));
}

void JsonSerializer::writeArray(IArrayMember& array, json& target) const
{
    for (uint64_t i = 0; i < array.size(); ++i) {
        MemberMap& map = array.element(i);
        if (map.size() == 1) {
            // A single value named by its index.
            auto& scalar = dynamic_cast<ITypeMember&>(map.at(decimal(i)));
            if (scalar.isString() || scalar.isTextual()) {
                target.push_back(scalar.toString());
            } else if (scalar.isDouble()) {
                target.push_back(scalar.doubleValue());
            } else if (scalar.isInt()) {
                target.push_back(static_cast<int64_t>(scalar.intValue()));
            } else if (scalar.isUnsigned()) {
                target.push_back(scalar.uint64Value());
            } else if (scalar.isBool()) {
                target.push_back(scalar.boolValue());
            } else {
                target.push_back(scalar.toString());
            }
            continue;
        }
        json object = json::object();
        writeMemberMap(map, object);
        target.push_back(std::move(object));
    }
}

// ---- reader

JsonDeserializer::JsonDeserializer() : root_(std::make_unique<json>())
{
}

JsonDeserializer::~JsonDeserializer() = default;

void JsonDeserializer::clear()
{
    *root_ = json();
    items_ = nullptr;
}

bool JsonDeserializer::setData(const std::string& text)
{
    clear();
    if (text.empty()) {
        return false;
    }
    // The parser itself copes with any depth, but copying, writing and reading records recurse: a body
    // nested deeper than any resource could be is refused before it is parsed.
    if (nestingDepthExceeds(text, kMaxDepth)) {
        logger::Logger::instance().errorf(
            "JsonDeserializer::setData() refused a body nested deeper than %d levels, data: <%zu bytes>", kMaxDepth,
            text.size());
        return false;
    }
    *root_ = json::parse(text, nullptr, false);
    if (root_->is_discarded()) {
        ParseErrorCatcher catcher;
        json::sax_parse(text, &catcher);
        // The body is not shown: it may hold credentials or tokens.
        logger::Logger::instance().normalDebugf(
            "Exception in JsonDeserializer::setData() id: %d, message: %s, data: <%zu bytes>", catcher.id,
            catcher.message.c_str(), text.size());
        *root_ = json();
        return false;
    }
    if (!root_->is_object()) {
        return true;
    }
    auto countIt = root_->find("count");
    if (countIt == root_->end()) {
        return true;
    }
    std::string countText;
    if (!wholeNumberText(*countIt, false, countText)) {
        logger::Logger::instance().normalDebugf(
            "Exception in JsonDeserializer::setData() id: %d, message: %s, data: <%zu bytes>", 302,
            typeError302("number", *countIt).c_str(), text.size());
        *root_ = json();
        return false;
    }
    int64_t count = 0;
    std::from_chars(countText.data(), countText.data() + countText.size(), count);
    count =
        std::max<int64_t>(std::min<int64_t>(count, std::numeric_limits<int>::max()), std::numeric_limits<int>::min());
    count_ = static_cast<int>(count);
    auto itemsIt = root_->find("items");
    if (itemsIt != root_->end()) {
        items_ = &*itemsIt;
    }
    return true;
}

void JsonDeserializer::deserialize(const SecureBuffer& body, resources::Object& resource)
{
    fromText(std::string(body.begin(), body.end()), resource);
}

void JsonDeserializer::fromText(const std::string& text, resources::Object& resource)
{
    if (!setData(text)) {
        return;
    }
    MemberMap map;
    resource.members(map);
    toObject(*root_, map);
}

std::optional<ResourceList> JsonDeserializer::read(const SecureBuffer& body, const ResourceFactory& factory)
{
    count_ = -1;
    if (body.empty() || !factory) {
        return std::nullopt;
    }
    if (!setData(std::string(body.begin(), body.end()))) {
        return std::nullopt;
    }
    ResourceList result;
    auto fill = [&](const json& value) {
        std::shared_ptr<resources::Object> resource = factory();
        if (!resource) {
            return;
        }
        MemberMap map;
        resource->members(map);
        toObject(value, map);
        result.push_back(std::move(resource));
    };
    if (count_ != -1) {
        static const json kNoItems;
        const json& items = items_ != nullptr ? *items_ : kNoItems;
        for (const json* element : elementsOf(items)) {
            fill(*element);
        }
    } else {
        fill(*root_);
    }
    return result;
}

void JsonDeserializer::toObject(const json& value, const MemberMap& map)
{
    // The members and the object's keys are both in byte-wise name order: one walk along both finds
    // each member's value without a search per member.
    const json::object_t* keys = value.is_object() ? &value.get_ref<const json::object_t&>() : nullptr;
    json::object_t::const_iterator cursor;
    if (keys != nullptr) {
        cursor = keys->begin();
    }
    auto memberValue = [&](const std::string& name) -> const json* {
        if (keys == nullptr) {
            return nullptr;
        }
        while (cursor != keys->end() && cursor->first < name) {
            ++cursor;
        }
        return cursor != keys->end() && cursor->first == name ? &cursor->second : nullptr;
    };
    for (const auto& [name, member] : map) {
        // Most members are single values: asked first, so they cost one type test.
        auto* scalar = member->asType();
        if (!scalar) {
            if (auto* object = member->asObject()) {
                if (const json* found = memberValue(name)) {
                    toObject(*found, object->members());
                }
            } else if (auto* array = member->asArray()) {
                if (const json* found = memberValue(name)) {
                    for (const json* element : elementsOf(*found)) {
                        toObject(*element, array->element(array->size()));
                    }
                }
            }
            continue;
        }
        const bool text = scalar->isString() || scalar->isTextual();
        const bool single = value.is_string() || value.is_number() || value.is_boolean();
        // The JSON value to convert: the value itself when it is a single value, else its member.
        const json* source = nullptr;
        if (single) {
            source = &value;
        } else if (text) {
            if (!value.is_object()) {
                logTypeMember(306, typeError306(value));
                continue;
            }
            const json* found = memberValue(name);
            if (found == nullptr || found->is_null()) {
                // Nothing to read: a text member keeps its value (it is given its own text again).
                if (!scalar->isString()) {
                    scalar->fromString(scalar->toString());
                }
                continue;
            }
            if (!found->is_string()) {
                logReadValue(typeError302("string", *found), name);
                scalar->fromString(scalar->toString());
                continue;
            }
            scalar->fromString(found->get_ref<const std::string&>());
            continue;
        } else if (value.is_object()) {
            const json* found = memberValue(name);
            if (found == nullptr || found->is_null()) {
                continue;
            }
            source = found;
        } else {
            continue;
        }
        if (text) {
            if (!source->is_string()) {
                logTypeMember(302, typeError302("string", *source));
                continue;
            }
            scalar->fromString(source->get_ref<const std::string&>());
        } else if (scalar->isBool()) {
            if (!source->is_boolean()) {
                if (single) {
                    logTypeMember(302, typeError302("boolean", *source));
                } else {
                    logReadValue(typeError302("boolean", *source), name);
                }
                continue;
            }
            scalar->fromString(source->get<bool>() ? "true" : "false");
        } else if (scalar->isDouble()) {
            if (!source->is_number() && !source->is_boolean()) {
                logReadValue(typeError302("number", *source), name);
                continue;
            }
            scalar->fromString(
                fixedText(source->is_boolean() ? (source->get<bool>() ? 1.0 : 0.0) : source->get<double>()));
        } else {
            std::string number;
            if (!wholeNumberText(*source, scalar->isUnsigned(), number)) {
                if (single) {
                    logTypeMember(302, typeError302("number", *source));
                } else {
                    logReadValue(typeError302("number", *source), name);
                }
                continue;
            }
            scalar->fromString(number);
        }
    }
}

std::string readTextValue(const json& value, const std::string& key, const std::string& fallback)
{
    if (!value.is_object()) {
        return fallback;
    }
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_string()) {
        logReadValue(typeError302("string", *it), key);
        return fallback;
    }
    return it->get<std::string>();
}

// ---- contexts

namespace {
void takeStream(std::istream& stream, SecureBuffer& body)
{
    SecureBuffer bytes{std::istreambuf_iterator<char>(stream.rdbuf()), std::istreambuf_iterator<char>()};
    body = std::move(bytes);
}
}  // namespace

void JsonRequestContext::setData(std::istream& stream)
{
    takeStream(stream, body);
}

void JsonRequestContext::serialize(const resources::Object& resource)
{
    JsonSerializer(kFilterReadOnly).serialize(resource, body);
}

void JpegRequestContext::serialize(const resources::Object& resource)
{
    SecureBuffer empty;
    JpegSerializer().serialize(resource, empty);
    body = std::move(empty);
}

const char kMultipartBoundary[] = "KovaHttpFormBoundaryA1b2C3d4E5f6G7h8";

MultiPartRequestContext::MultiPartRequestContext()
    : RequestDataContext(std::string("multipart/form-data; boundary=") + kMultipartBoundary)
{
}

void MultiPartRequestContext::setData(std::istream& stream)
{
    takeStream(stream, body);
}

std::optional<ResourceList> JsonResponseContext::deserialize(const ResourceFactory& factory)
{
    return JsonDeserializer().read(body, factory);
}

std::shared_ptr<RequestDataContext> createRequestContext(const std::string& contentType)
{
    if (contentType == "application/json") {
        return std::make_shared<JsonRequestContext>();
    }
    if (contentType == "image/jpeg") {
        return std::make_shared<JpegRequestContext>();
    }
    if (contentType == "multipart/form-data") {
        return std::make_shared<MultiPartRequestContext>();
    }
    return nullptr;
}

std::shared_ptr<ResponseDataContext> createResponseContext(const std::string& contentType)
{
    if (contentType == "application/json") {
        return std::make_shared<JsonResponseContext>();
    }
    if (contentType == "image/jpeg") {
        return std::make_shared<JpegResponseContext>();
    }
    if (contentType == "multipart/form-data") {
        return std::make_shared<MultiPartResponseContext>();
    }
    return nullptr;
}

namespace multipart {

const std::string kLineBreak = "\r\n";
const std::string kPartOpener = std::string("--") + kMultipartBoundary + "\r\n";
const std::string kClosing = std::string("--") + kMultipartBoundary + "--\r\n";

namespace {
// A quoted parameter value: '"', CR and LF percent-encoded (RFC 7578), so a name cannot end the header.
std::string quoted(const std::string& text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '"') {
            result += "%22";
        } else if (c == '\r') {
            result += "%0D";
        } else if (c == '\n') {
            result += "%0A";
        } else {
            result += c;
        }
    }
    return result + "\"";
}
}  // namespace

std::string dispositionLine(const std::string& fieldName)
{
    return "Content-Disposition: form-data; name=" + quoted(fieldName) + "\r\n";
}

std::string dispositionLine(const std::string& fieldName, const std::string& fileName)
{
    return "Content-Disposition: form-data; name=" + quoted(fieldName) + "; filename=" + quoted(fileName) + "\r\n";
}

std::string contentTypeLine(const std::string& type)
{
    std::string clean;
    for (char c : type) {
        if (c != '\r' && c != '\n') {
            clean += c;
        }
    }
    return "Content-Type: " + clean + "\r\n";
}

}  // namespace multipart

}  // namespace serialization
}  // namespace vms_common::data_dict
