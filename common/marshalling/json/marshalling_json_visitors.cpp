#include "common/marshalling/json/marshalling_json_visitors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "common/base/text/text_conversions.h"
#include "common/marshalling/visitors/marshalling_number_visitor_impl.h"

namespace vms_common::marshalling::json {

namespace {

// Six decimals, whatever the locale ("%f" would follow LC_NUMERIC).
std::string fixedText(double value)
{
    return kova::fixedToStr(value, 6);
}

template <typename T>
std::string integerText(T value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string outOfBounds(const std::string& min, const std::string& max, const std::string& name)
{
    return "value out of bounds (" + min + " - " + max + ") : " + name;
}

std::string wrongType(const std::string& name, const char* typeText)
{
    return "key '" + name + "' must be of type " + typeText;
}

// A JSON integer as the parser holds it: non-negative numbers of a text arrive unsigned.
struct JsonInteger {
    bool isUnsigned;
    int64_t s;
    uint64_t u;
};

JsonInteger integerOf(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) {
        uint64_t u = value.get<uint64_t>();
        return JsonInteger{true, static_cast<int64_t>(u), u};
    }
    int64_t s = value.get<int64_t>();
    return JsonInteger{false, s, static_cast<uint64_t>(s)};
}

// value < bound, compared as numbers; where signed and unsigned meet, both as signed 64-bit.
template <typename B>
bool below(const JsonInteger& value, B bound)
{
    if constexpr (std::is_signed_v<B>) {
        return value.s < static_cast<int64_t>(bound);
    } else {
        if (value.isUnsigned) {
            return value.u < static_cast<uint64_t>(bound);
        }
        return value.s < static_cast<int64_t>(bound);
    }
}

template <typename B>
bool above(const JsonInteger& value, B bound)
{
    if constexpr (std::is_signed_v<B>) {
        return value.s > static_cast<int64_t>(bound);
    } else {
        if (value.isUnsigned) {
            return value.u > static_cast<uint64_t>(bound);
        }
        return value.s > static_cast<int64_t>(bound);
    }
}

// Whether the number fits the field's own type, so storing it keeps its value.
template <typename T>
bool representable(const JsonInteger& value)
{
    if constexpr (std::is_signed_v<T>) {
        if (value.isUnsigned) {
            return value.u <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        }
        return value.s >= std::numeric_limits<T>::min() && value.s <= std::numeric_limits<T>::max();
    } else {
        if (value.isUnsigned) {
            return value.u <= std::numeric_limits<T>::max();
        }
        return value.s >= 0 && static_cast<uint64_t>(value.s) <= std::numeric_limits<T>::max();
    }
}

// Integer bounds are printed in the signedness of the field; 8-bit values as numbers, not characters.
template <typename T>
std::string boundText(T bound)
{
    if constexpr (std::is_signed_v<T>) {
        return integerText(static_cast<int64_t>(bound));
    } else {
        return integerText(static_cast<uint64_t>(bound));
    }
}

}  // namespace

// ---- Serializer

Serializer::Serializer(nlohmann::json& target) : target_(target)
{
}

Serializer::Serializer(nlohmann::json& target, std::shared_ptr<IDto> dto) : target_(target), dto_(std::move(dto))
{
}

bool Serializer::selected(uint32_t contexts, uint32_t checks) const
{
    if (omitSecrets_ && (checks & kSecret) != 0) {
        return false;
    }
    // Elements of an array take the acceptance of the array field: a selected array carries all of them.
    if (dto_ && !target_.is_array() && !dto_->check(contexts)) {
        return false;
    }
    return true;
}

void Serializer::place(const std::string& name, nlohmann::json&& value)
{
    if (target_.is_array()) {
        target_.push_back(std::move(value));
    } else {
        target_[name] = std::move(value);
    }
}

template <typename V>
void Serializer::write(const std::string& name, V value, uint32_t contexts, uint32_t checks)
{
    if (!selected(contexts, checks)) {
        return;
    }
    place(name, nlohmann::json(value));
}

void Serializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    // One copy of the text, straight into the value.
    if (selected(a.contexts, a.checks)) {
        place(name, nlohmann::json(value));
    }
}
void Serializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    write(name, value, a.contexts, a.checks);
}
void Serializer::visitObject(const std::string& name, IObject& object, const Attributes<std::string>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    nlohmann::json value = nlohmann::json::object();
    Serializer child(value, dto_);
    child.omitSecrets_ = omitSecrets_;
    object.accept(child);
    place(name, std::move(value));
}

void Serializer::visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                            const Attributes<std::string>& a)
{
    if (!array || !selected(a.contexts, a.checks)) {
        return;
    }
    nlohmann::json value = nlohmann::json::array();
    Serializer child(value, dto_);
    child.omitSecrets_ = omitSecrets_;
    array->acceptItems(child);
    place(name, std::move(value));
}

void Serializer::visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    if (value.subtype != 0) {
        place(name, nlohmann::json::binary(value.bytes, value.subtype));
    } else {
        place(name, nlohmann::json::binary(value.bytes));
    }
}

// ---- TextSerializer

namespace {

// A text as the library dumps it: quoted, escaped, invalid UTF-8 replaced. Plain printable ASCII, the
// usual case, is copied as it is; anything else is left to the library, so both always agree.
void appendJsonString(std::string& out, const std::string& text)
{
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendJsonNumber(std::string& out, double value)
{
    // As the library's dump: no number for NaN and infinity, else the shortest text that reads back.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(end - buffer));
}

template <typename T>
void appendJsonNumber(std::string& out, T value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

TextSerializer::TextSerializer(std::shared_ptr<IDto> dto) : dto_(std::move(dto))
{
}

TextSerializer::~TextSerializer() = default;

TextSerializer::Level& TextSerializer::openLevel(bool isArray)
{
    if (levels_.size() <= depth_) {
        levels_.emplace_back();
    }
    Level& level = levels_[depth_++];
    level.isArray = isArray;
    level.text.clear();
    level.count = 0;
    return level;
}

void TextSerializer::closeLevelInto(std::string& out)
{
    Level& level = levels_[--depth_];
    if (level.isArray) {
        out += '[';
        out += level.text;
        out += ']';
        return;
    }
    // Name order as the library's object keeps it; insertion sort is stable and needs no buffer, and
    // records have few fields.
    std::vector<Member>& members = level.members;
    const size_t count = level.count;
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0 && members[j].name.compare(members[j - 1].name) < 0; --j) {
            std::swap(members[j], members[j - 1]);
        }
    }
    out += '{';
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
        // A name given twice keeps its last value, as assigning it twice would.
        if (i + 1 < count && members[i + 1].name == members[i].name) {
            continue;
        }
        if (!first) {
            out += ',';
        }
        first = false;
        appendJsonString(out, members[i].name);
        out += ':';
        out.append(level.text, members[i].begin, members[i].end - members[i].begin);
    }
    out += '}';
}

void TextSerializer::write(IObject& record, std::string& out)
{
    depth_ = 0;
    openLevel(false);
    visit(record);
    if (levels_[0].count == 0) {
        // Nothing selected: the value was never made an object.
        depth_ = 0;
        out += "null";
        return;
    }
    closeLevelInto(out);
}

bool TextSerializer::selected(uint32_t contexts, uint32_t checks) const
{
    if (omitSecrets_ && (checks & kSecret) != 0) {
        return false;
    }
    // Elements of an array take the acceptance of the array field.
    if (dto_ && !levels_[depth_ - 1].isArray && !dto_->check(contexts)) {
        return false;
    }
    return true;
}

std::string& TextSerializer::beginValue(const std::string& name)
{
    Level& level = levels_[depth_ - 1];
    if (level.isArray) {
        if (level.count++ > 0) {
            level.text += ',';
        }
        return level.text;
    }
    // Member slots are kept with their name buffers, so long names cost no allocation per record.
    if (level.count == level.members.size()) {
        level.members.emplace_back();
    }
    Member& member = level.members[level.count++];
    member.name.assign(name);
    member.begin = level.text.size();
    member.end = member.begin;
    return level.text;
}

void TextSerializer::endValue()
{
    Level& level = levels_[depth_ - 1];
    if (!level.isArray) {
        level.members[level.count - 1].end = level.text.size();
    }
}

template <typename V>
void TextSerializer::writeNumber(const std::string& name, V value, uint32_t contexts, uint32_t checks)
{
    if (!selected(contexts, checks)) {
        return;
    }
    appendJsonNumber(beginValue(name), value);
    endValue();
}

void TextSerializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    appendJsonString(beginValue(name), value);
    endValue();
}
void TextSerializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    beginValue(name) += value ? "true" : "false";
    endValue();
}

void TextSerializer::visitObject(const std::string& name, IObject& object, const Attributes<std::string>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    openLevel(false);
    object.accept(*this);
    // The child's text goes straight into the parent's buffer, which the child's visit left alone.
    --depth_;
    std::string& out = beginValue(name);
    ++depth_;
    closeLevelInto(out);
    endValue();
}

void TextSerializer::visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                                const Attributes<std::string>& a)
{
    if (!array || !selected(a.contexts, a.checks)) {
        return;
    }
    openLevel(true);
    array->acceptItems(*this);
    --depth_;
    std::string& out = beginValue(name);
    ++depth_;
    closeLevelInto(out);
    endValue();
}

void TextSerializer::visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& a)
{
    if (!selected(a.contexts, a.checks)) {
        return;
    }
    const nlohmann::json binary =
        value.subtype != 0 ? nlohmann::json::binary(value.bytes, value.subtype) : nlohmann::json::binary(value.bytes);
    beginValue(name) += binary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    endValue();
}

// ---- Deserializer

Deserializer::Deserializer(const nlohmann::json& current, int mode, ErrorCallback errorCallback, int mask)
    : current_(current), mode_(mode), errorCallback_(std::move(errorCallback)), dto_(mask)
{
}

Deserializer::~Deserializer() = default;

void Deserializer::report(const std::string& text) const
{
    if (errorCallback_) {
        errorCallback_(text);
    }
}

void Deserializer::reportMissing(const std::string& name, uint32_t checks) const
{
    if ((mode_ & kModeStrict) != 0 && (checks & kCheckRequired) != 0) {
        report("missing required field: " + name);
    }
}

const nlohmann::json* Deserializer::lookup(const std::string& name, uint32_t contexts, uint32_t checks) const
{
    if (!current_.is_object()) {
        reportMissing(name, checks);
        return nullptr;
    }
    auto it = current_.find(name);
    if (it == current_.end()) {
        reportMissing(name, checks);
        return nullptr;
    }
    if (dto_.mask != 0 && contexts != 0 && !dto_.check(contexts)) {
        report("key '" + name + "' is not allowed");
        return nullptr;
    }
    return &*it;
}

void Deserializer::visitString(const std::string& name, std::string& value, const Attributes<std::string>& a)
{
    if (current_.is_string()) {
        value = current_.get_ref<const std::string&>();
        return;
    }
    const nlohmann::json* member = lookup(name, a.contexts, a.checks);
    if (!member) {
        return;
    }
    if (!member->is_string()) {
        report(wrongType(name, "string"));
        return;
    }
    const std::string& text = member->get_ref<const std::string&>();
    if (text.empty() && (mode_ & kModeStrict) != 0 && (a.checks & kCheckNonEmpty) != 0) {
        report("key '" + name + "' empty field not allowed");
        return;
    }
    value = text;
}

void Deserializer::visitBool(const std::string& name, bool& value, const Attributes<bool>& a)
{
    if (current_.is_boolean()) {
        value = current_.get<bool>();
        return;
    }
    const nlohmann::json* member = lookup(name, a.contexts, a.checks);
    if (!member) {
        return;
    }
    if (!member->is_boolean()) {
        report(wrongType(name, "boolean"));
        return;
    }
    value = member->get<bool>();
}

template <typename T>
void Deserializer::readFloating(const std::string& name, T& field, const Attributes<T>& a, const char* typeText)
{
    // Only a floating-point JSON number is accepted: 5 is refused, 5.0 taken.
    if (current_.is_number_float()) {
        field = static_cast<T>(current_.get<double>());
        return;
    }
    const nlohmann::json* member = lookup(name, a.contexts, a.checks);
    if (!member) {
        return;
    }
    if (!member->is_number_float()) {
        report(wrongType(name, typeText));
        return;
    }
    T value = static_cast<T>(member->get<double>());
    if ((mode_ & kModeStrict) != 0 && (a.checks & kCheckRange) != 0) {
        checkRange(name, value, a.min, a.max, field);
    } else {
        field = value;
    }
}

void Deserializer::checkRange(const std::string& name, double value, double min, double max, double& field)
{
    if (min > value || std::isnan(min) || value > max || std::isnan(max)) {
        report(outOfBounds(fixedText(min), fixedText(max), name));
        return;
    }
    field = value;
}

void Deserializer::checkRange(const std::string& name, float value, float min, float max, float& field)
{
    if (min > value || std::isnan(min) || value > max || std::isnan(max)) {
        report(outOfBounds(fixedText(static_cast<double>(min)), fixedText(static_cast<double>(max)), name));
        return;
    }
    field = value;
}

template <typename T>
void Deserializer::readInteger(const std::string& name, T& field, const Attributes<T>& a)
{
    // Made only for a report: most reads never need it.
    auto typeLimits = [&name] {
        return outOfBounds(boundText(std::numeric_limits<T>::min()), boundText(std::numeric_limits<T>::max()), name);
    };
    if (current_.is_number_integer()) {
        // An array element: no name, selection or range test; but a number the field cannot hold is
        // refused rather than cut to its low bits.
        JsonInteger value = integerOf(current_);
        if (!representable<T>(value)) {
            report(typeLimits());
            return;
        }
        field = value.isUnsigned ? static_cast<T>(value.u) : static_cast<T>(value.s);
        return;
    }
    const nlohmann::json* member = lookup(name, a.contexts, a.checks);
    if (!member) {
        return;
    }
    if (!member->is_number_integer()) {
        report(wrongType(name, "integer"));
        return;
    }
    JsonInteger value = integerOf(*member);
    if ((a.checks & kCheckRange) != 0) {
        if (below(value, a.min) || above(value, a.max)) {
            report(outOfBounds(boundText(a.min), boundText(a.max), name));
            return;
        }
    } else if (!representable<T>(value)) {
        report(typeLimits());
        return;
    }
    // Within signed and unsigned 64-bit bounds a number of the other signedness is compared as signed
    // 64-bit, so it is stored by its low-order bits.
    field = value.isUnsigned ? static_cast<T>(value.u) : static_cast<T>(value.s);
}

void Deserializer::visitObject(const std::string& name, IObject& object, const Attributes<std::string>& a)
{
    if (current_.is_object()) {
        auto it = current_.find(name);
        if (it != current_.end()) {
            if (!it->is_object()) {
                report(wrongType(name, "object"));
                return;
            }
            Deserializer child(*it, mode_, errorCallback_, dto_.mask);
            object.accept(child);
            return;
        }
    }
    // A record element of an array is read from the current value itself.
    if (name == "item") {
        Deserializer child(current_, mode_, errorCallback_, dto_.mask);
        object.accept(child);
    }
}

void Deserializer::visitArray(const std::string& name, std::unique_ptr<IVectorWrapper>& array,
                              const Attributes<std::string>& a)
{
    if (!array) {
        return;
    }
    const nlohmann::json* elements = nullptr;
    int elementMask = dto_.mask;
    if (current_.is_array()) {
        elements = &current_;
    } else if (current_.is_object()) {
        auto it = current_.find(name);
        if (it == current_.end()) {
            return;
        }
        if (!it->is_array()) {
            report(wrongType(name, "array"));
            return;
        }
        elements = &*it;
        elementMask = 0;
    } else {
        return;
    }
    array->clear();
    // Each element is appended whatever it holds: the room for all of them is taken once.
    array->reserve(elements->size());
    for (const nlohmann::json& element : *elements) {
        Deserializer child(element, mode_, errorCallback_, elementMask);
        array->appendItem(child);
    }
}

void Deserializer::visitBinary(const std::string& name, BinaryValue& value, const Attributes<std::string>& a)
{
    const nlohmann::json* member = &current_;
    if (!current_.is_binary()) {
        member = lookup(name, a.contexts, a.checks);
        if (!member) {
            return;
        }
        if (!member->is_binary()) {
            report(wrongType(name, "binary"));
            return;
        }
    }
    const nlohmann::json::binary_t& binary = member->get_binary();
    value.bytes.assign(binary.begin(), binary.end());
    value.subtype = binary.has_subtype() ? binary.subtype() : ~uint64_t(0);
}

template <typename T>
void Serializer::visitNumber(const std::string& name, T& value, const Attributes<T>& a)
{
    if constexpr (std::is_floating_point_v<T>) {
        write(name, static_cast<double>(value), a.contexts, a.checks);
    } else if constexpr (std::is_signed_v<T>) {
        write(name, static_cast<int64_t>(value), a.contexts, a.checks);
    } else {
        write(name, static_cast<uint64_t>(value), a.contexts, a.checks);
    }
}

template <typename T>
void TextSerializer::visitNumber(const std::string& name, T& value, const Attributes<T>& a)
{
    if constexpr (std::is_floating_point_v<T>) {
        writeNumber(name, static_cast<double>(value), a.contexts, a.checks);
    } else if constexpr (std::is_signed_v<T>) {
        writeNumber(name, static_cast<int64_t>(value), a.contexts, a.checks);
    } else {
        writeNumber(name, static_cast<uint64_t>(value), a.contexts, a.checks);
    }
}

template <typename T>
void Deserializer::visitNumber(const std::string& name, T& value, const Attributes<T>& a)
{
    if constexpr (std::is_same_v<T, float>) {
        readFloating(name, value, a, "float");
    } else if constexpr (std::is_same_v<T, double>) {
        readFloating(name, value, a, "double");
    } else {
        readInteger(name, value, a);
    }
}

}  // namespace vms_common::marshalling::json

namespace vms_common::marshalling {
template class NumberVisitor<json::Serializer>;
template class NumberVisitor<json::TextSerializer>;
template class NumberVisitor<json::Deserializer>;
}  // namespace vms_common::marshalling
