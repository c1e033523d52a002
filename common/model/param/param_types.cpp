#include "common/model/param/param_types.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_set>

#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"

namespace vms_common::param {

namespace {

// Bool texts: the shared bool words after trimming blanks.
std::optional<bool> boolFromText(const std::string& text)
{
    return kova::boolFromWord(kova::trim(std::string_view(text)));
}

// The one stored copy of the text, kept until the process ends; its address never changes.
const std::string& processWideText(const std::string& text)
{
    // Never destroyed: parameters of static records may read their names while the process ends.
    static auto* const texts = new std::unordered_set<std::string>();
    static auto* const mutex = new std::mutex();
    std::lock_guard<std::mutex> lock(*mutex);
    return *texts->insert(text).first;
}

int32_t integerFromText(const std::string& text, int32_t defaultValue)
{
    return static_cast<int32_t>(kova::strToUIntDef(text, static_cast<unsigned>(defaultValue)));
}

template <typename T>
T clampToRange(T value, T minValue, T maxValue)
{
    if (minValue == 0 && maxValue == 0) {
        return value;
    }
    if (value < minValue) {
        return minValue;
    }
    if (value > maxValue) {
        return maxValue;
    }
    return value;
}

}  // namespace

static_assert(alignof(TKVParamBoolean) <= kvParamAlignment && alignof(TKVParamInteger) <= kvParamAlignment &&
                  alignof(TKVParamFloat) <= kvParamAlignment && alignof(TKVParamDouble) <= kvParamAlignment &&
                  alignof(TKVParamColor) <= kvParamAlignment && alignof(TKVParamText) <= kvParamAlignment &&
                  alignof(TKVParamArray) <= kvParamAlignment && alignof(TKVParamDateTime) <= kvParamAlignment &&
                  alignof(TKVParamMask) <= kvParamAlignment && alignof(TKVParamNull) <= kvParamAlignment,
              "copies in place are packed at kvParamAlignment");

// ---------------------------------------------------------------------------------------------------------
// TKVParam

namespace {

// The one empty text, the name of a parameter without one and the default of a text without one: never
// destroyed, as the process-wide texts.
const std::string& paramEmptyName()
{
    static const auto* const empty = new std::string();
    return *empty;
}

}  // namespace

TKVParam::TKVParam(int32_t type) : name_(&paramEmptyName()), alias_(name_), type_(type)
{
}

TKVParam::TKVParam(int32_t type, const std::string& name) : TKVParam(type)
{
    const std::string_view trimmed = kova::trim(std::string_view(name));
    if (!trimmed.empty()) {
        own_ = std::make_unique<OwnNames>();
        own_->name = trimmed;
        name_ = &own_->name;
        alias_ = name_;
    }
}

TKVParam::TKVParam(int32_t type, const std::string& name, const std::string& alias) : TKVParam(type, name)
{
    const std::string_view trimmedAlias = kova::trim(std::string_view(alias));
    if (trimmedAlias != *name_) {
        if (own_ == nullptr) {
            own_ = std::make_unique<OwnNames>();
        }
        own_->alias = trimmedAlias;
        alias_ = &own_->alias;
    }
}

TKVParam::TKVParam(const TKVParam& other)
    : modified_(other.modified_), extraFlag_(other.extraFlag_), attribute_(other.attribute_), name_(other.name_),
      alias_(other.alias_), id_(other.id_), type_(other.type_), flags_(other.flags_)
{
    // A catalogue's member has shared names only: its copies take the pointers alone.
    if (other.own_ != nullptr) {
        copyNames(other);
    }
}

TKVParam& TKVParam::operator=(const TKVParam& other)
{
    if (this != &other) {
        modified_ = other.modified_;
        extraFlag_ = other.extraFlag_;
        attribute_ = other.attribute_;
        copyNames(other);
        id_ = other.id_;
        type_ = other.type_;
        flags_ = other.flags_;
    }
    return *this;
}

TKVParam::~TKVParam() = default;

void TKVParam::reset()
{
}

std::size_t TKVParam::objectSize() const
{
    return 0;
}

TKVParam* TKVParam::copyAt(void*) const
{
    return nullptr;
}

void TKVParam::fromText(const std::string& line)
{
    const kova::StringList fields = splitLine(line);
    setName(fieldValue(fields, "name"));
    setText(fieldValue(fields, "value"));
}

std::string TKVParam::toText(const std::string& prefix, bool onlyModified) const
{
    if (onlyModified && !modified_) {
        return std::string();
    }
    return kova::format("name=%s;type=%d;id=%d;flags=%d;value=%s\n", writtenName(prefix).c_str(), type_,
                        static_cast<int>(id_), static_cast<int>(flags_), getText().c_str());
}

bool TKVParam::getBool() const
{
    return false;
}
void TKVParam::setBool(bool)
{
}
std::string TKVParam::getText() const
{
    return std::string();
}
void TKVParam::setText(const std::string&)
{
}
kova::TDateTime TKVParam::getDateTime() const
{
    return kova::TDateTime();
}
void TKVParam::setDateTime(const kova::TDateTime&)
{
}
int32_t TKVParam::getInteger() const
{
    return 0;
}
void TKVParam::setInteger(int32_t)
{
}
float TKVParam::getFloat() const
{
    return 0;
}
void TKVParam::setFloat(float)
{
}
double TKVParam::getDouble() const
{
    return 0;
}
void TKVParam::setDouble(double)
{
}
TKVSettings* TKVParam::asSettings()
{
    return nullptr;
}
void TKVParam::assign(const TKVSettings&)
{
}
TRyxMemoryStream* TKVParam::getMask() const
{
    return nullptr;
}
void TKVParam::setMask(TRyxMemoryStream*)
{
}
const kova::StringList* TKVParam::getList() const
{
    return nullptr;
}
void TKVParam::setList(const kova::StringList*)
{
}
uint32_t TKVParam::getColor() const
{
    return 0;
}
void TKVParam::setColor(uint32_t)
{
}

TKVParam* TKVParam::findByName(const std::string& name)
{
    return kova::sameText(*name_, kova::trim(name)) ? this : nullptr;
}

TKVParam* TKVParam::findById(uint32_t id)
{
    return id_ == id ? this : nullptr;
}

void TKVParam::copyBase(const TKVParam& other)
{
    modified_ = other.modified_;
    copyNames(other);
    id_ = other.id_;
    attribute_ = other.attribute_;
    flags_ = other.flags_;
}

bool TKVParam::isOwnText(const std::string* text) const
{
    return own_ != nullptr && (text == &own_->name || text == &own_->alias);
}

void TKVParam::setName(const std::string& name)
{
    const std::string_view trimmed = kova::trim(std::string_view(name));
    if (trimmed == *name_ && (isOwnText(name_) || name_ == &paramEmptyName())) {
        return;
    }
    if (own_ == nullptr) {
        own_ = std::make_unique<OwnNames>();
    }
    // The alias keeps the text it had, also where it was the name's.
    if (alias_ == &own_->name) {
        own_->alias = own_->name;
        alias_ = &own_->alias;
    }
    own_->name = trimmed;
    name_ = &own_->name;
}

void TKVParam::shareNames()
{
    const bool oneText = alias_ == name_;
    name_ = &processWideText(*name_);
    alias_ = oneText ? name_ : &processWideText(*alias_);
    own_.reset();
}

void TKVParam::copyNames(const TKVParam& other)
{
    if (&other == this) {
        return;
    }
    if (other.own_ == nullptr) {
        name_ = other.name_;
        alias_ = other.alias_;
        own_.reset();
        return;
    }
    if (own_ == nullptr) {
        own_ = std::make_unique<OwnNames>();
    }
    if (other.isOwnText(other.name_)) {
        own_->name = *other.name_;
        name_ = &own_->name;
    } else {
        name_ = other.name_;
    }
    if (other.alias_ == other.name_) {
        alias_ = name_;
    } else if (other.isOwnText(other.alias_)) {
        own_->alias = *other.alias_;
        alias_ = &own_->alias;
    } else {
        alias_ = other.alias_;
    }
}

kova::StringList TKVParam::splitLine(const std::string& line)
{
    return kova::StringList(line, ";");
}

std::string TKVParam::fieldValue(const kova::StringList& fields, const std::string& key)
{
    for (const std::string& field : fields.lines) {
        const std::size_t eq = field.find('=');
        if (eq != std::string::npos && kova::trim(std::string_view(field).substr(0, eq)) == key) {
            // The field is already trimmed at both ends; blanks right after "=" go as well.
            return std::string(kova::trim(std::string_view(field).substr(eq + 1)));
        }
    }
    return std::string();
}

std::string TKVParam::writtenName(const std::string& prefix) const
{
    return prefix.empty() ? *name_ : prefix + "." + *name_;
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamBoolean

TKVParamBoolean::TKVParamBoolean() : TKVParam(kvpBoolean)
{
}

TKVParamBoolean::TKVParamBoolean(const std::string& name, bool defaultValue)
    : TKVParam(kvpBoolean, name), value_(defaultValue), default_(defaultValue)
{
}

TKVParamBoolean::TKVParamBoolean(const std::string& name, const std::string& alias, bool defaultValue)
    : TKVParam(kvpBoolean, name, alias), value_(defaultValue), default_(defaultValue)
{
}

TKVParamBoolean::TKVParamBoolean(const TKVParamBoolean& other) = default;

TKVParam* TKVParamBoolean::clone() const
{
    return new TKVParamBoolean(*this);
}

std::size_t TKVParamBoolean::objectSize() const
{
    return sizeof(TKVParamBoolean);
}

TKVParam* TKVParamBoolean::copyAt(void* place) const
{
    return new (place) TKVParamBoolean(*this);
}

void TKVParamBoolean::reset()
{
    setBool(default_);
}

void TKVParamBoolean::setBool(bool value)
{
    if (value != value_) {
        value_ = value;
        markModified();
    }
}

std::string TKVParamBoolean::getText() const
{
    return value_ ? "-1" : "0";
}

void TKVParamBoolean::setText(const std::string& text)
{
    if (text.empty()) {
        setBool(false);
        return;
    }
    setBool(boolFromText(text).value_or(default_));
}

// ---------------------------------------------------------------------------------------------------------
// TKVRangedParam

template <typename Derived, typename T, int32_t Kind>
TKVRangedParam<Derived, T, Kind>::TKVRangedParam() : TKVParam(Kind)
{
}

template <typename Derived, typename T, int32_t Kind>
TKVRangedParam<Derived, T, Kind>::TKVRangedParam(const std::string& name, T defaultValue, T minValue, T maxValue)
    : TKVParam(Kind, name), value_(defaultValue), default_(defaultValue), min_(minValue), max_(maxValue)
{
}

template <typename Derived, typename T, int32_t Kind>
TKVRangedParam<Derived, T, Kind>::TKVRangedParam(const std::string& name, const std::string& alias, T defaultValue,
                                                 T minValue, T maxValue)
    : TKVParam(Kind, name, alias), value_(defaultValue), default_(defaultValue), min_(minValue), max_(maxValue)
{
}

template <typename Derived, typename T, int32_t Kind>
TKVParam* TKVRangedParam<Derived, T, Kind>::clone() const
{
    return new Derived(static_cast<const Derived&>(*this));
}

template <typename Derived, typename T, int32_t Kind>
std::size_t TKVRangedParam<Derived, T, Kind>::objectSize() const
{
    return sizeof(Derived);
}

template <typename Derived, typename T, int32_t Kind>
TKVParam* TKVRangedParam<Derived, T, Kind>::copyAt(void* place) const
{
    return new (place) Derived(static_cast<const Derived&>(*this));
}

template <typename Derived, typename T, int32_t Kind>
void TKVRangedParam<Derived, T, Kind>::setValue(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value)) {
            return;  // a NaN is inside no range and is never stored
        }
    }
    if (value == value_) {
        return;
    }
    value_ = clampToRange(value, min_, max_);
    markModified();
}

template class TKVRangedParam<TKVParamInteger, int32_t, kvpInteger>;
template class TKVRangedParam<TKVParamFloat, float, kvpFloat>;
template class TKVRangedParam<TKVParamDouble, double, kvpDouble>;

// ---------------------------------------------------------------------------------------------------------
// TKVParamInteger

TKVParamInteger::TKVParamInteger(const std::string& name, int32_t defaultValue, int32_t minValue, int32_t maxValue)
    : TKVRangedParam(name, defaultValue, minValue, maxValue)
{
}

TKVParamInteger::TKVParamInteger(const std::string& name, const std::string& alias, int32_t defaultValue,
                                 int32_t minValue, int32_t maxValue)
    : TKVRangedParam(name, alias, defaultValue, minValue, maxValue)
{
}

void TKVParamInteger::reset()
{
    if (value_ != default_) {
        value_ = clampToRange(default_, min_, max_);
        markModified();
    }
}

std::string TKVParamInteger::getText() const
{
    return kova::intToStr(value_);
}

void TKVParamInteger::setText(const std::string& text)
{
    setValue(integerFromText(text, default_));
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamFloat

TKVParamFloat::TKVParamFloat(const std::string& name, float defaultValue, float minValue, float maxValue)
    : TKVRangedParam(name, defaultValue, minValue, maxValue)
{
}

TKVParamFloat::TKVParamFloat(const std::string& name, const std::string& alias, float defaultValue, float minValue,
                             float maxValue)
    : TKVRangedParam(name, alias, defaultValue, minValue, maxValue)
{
}

void TKVParamFloat::reset()
{
    value_ = default_;
    markModified();
}

std::string TKVParamFloat::getText() const
{
    return kova::floatToStr(value_);
}

void TKVParamFloat::setText(const std::string& text)
{
    // Only a decimal number: "nan", "inf" and hexadecimal texts from a peer read as no number.
    setValue(text.empty() ? default_ : kova::decimalPrefixToFloat(text).value_or(0.0f));
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamDouble

TKVParamDouble::TKVParamDouble(const std::string& name, double defaultValue, double minValue, double maxValue)
    : TKVRangedParam(name, defaultValue, minValue, maxValue)
{
}

TKVParamDouble::TKVParamDouble(const std::string& name, const std::string& alias, double defaultValue, double minValue,
                               double maxValue)
    : TKVRangedParam(name, alias, defaultValue, minValue, maxValue)
{
}

void TKVParamDouble::reset()
{
    value_ = default_;
    markModified();
}

std::string TKVParamDouble::getText() const
{
    return kova::doubleToStr(value_);
}

void TKVParamDouble::setText(const std::string& text)
{
    setValue(kova::decimalPrefixToDouble(text).value_or(0.0));
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamColor

TKVParamColor::TKVParamColor() : TKVParam(kvpColor)
{
}

TKVParamColor::TKVParamColor(const std::string& name, uint32_t defaultValue)
    : TKVParam(kvpColor, name), value_(defaultValue), default_(defaultValue)
{
}

TKVParamColor::TKVParamColor(const std::string& name, const std::string& alias, uint32_t defaultValue)
    : TKVParam(kvpColor, name, alias), value_(defaultValue), default_(defaultValue)
{
}

TKVParamColor::TKVParamColor(const TKVParamColor& other) = default;

TKVParam* TKVParamColor::clone() const
{
    return new TKVParamColor(*this);
}

std::size_t TKVParamColor::objectSize() const
{
    return sizeof(TKVParamColor);
}

TKVParam* TKVParamColor::copyAt(void* place) const
{
    return new (place) TKVParamColor(*this);
}

void TKVParamColor::reset()
{
    setColor(default_);
}

std::string TKVParamColor::getText() const
{
    return kova::intToStr(static_cast<int32_t>(value_));
}

void TKVParamColor::setText(const std::string& text)
{
    setColor(static_cast<uint32_t>(integerFromText(text, static_cast<int32_t>(default_))));
}

void TKVParamColor::setColor(uint32_t value)
{
    if (value != value_) {
        value_ = value;
        markModified();
    }
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamText

TKVParamText::TKVParamText() : TKVParam(kvpText), default_(&paramEmptyName())
{
    setAttribute(-1);
}

TKVParamText::TKVParamText(const std::string& name, const std::string& defaultValue)
    : TKVParamText(name, name, defaultValue, -1)
{
}

TKVParamText::TKVParamText(const std::string& name, const std::string& alias, const std::string& defaultValue)
    : TKVParamText(name, alias, defaultValue, -1)
{
}

TKVParamText::TKVParamText(const std::string& name, const std::string& defaultValue, int32_t attribute)
    : TKVParamText(name, name, defaultValue, attribute)
{
}

TKVParamText::TKVParamText(const std::string& name, const std::string& alias, const std::string& defaultValue,
                           int32_t attribute)
    : TKVParam(kvpText, name, alias), value_(defaultValue), default_(&paramEmptyName())
{
    setAttribute(attribute);
    setDefault(defaultValue);
}

TKVParamText::TKVParamText(const TKVParamText& other) : TKVParam(other), value_(other.value_), default_(other.default_)
{
    if (other.ownDefault_ != nullptr) {
        ownDefault_ = std::make_unique<std::string>(*other.ownDefault_);
        default_ = ownDefault_.get();
    }
}

TKVParamText& TKVParamText::operator=(const TKVParamText& other)
{
    if (this != &other) {
        TKVParam::operator=(other);
        value_ = other.value_;
        if (other.ownDefault_ != nullptr) {
            setDefault(*other.ownDefault_);
        } else {
            default_ = other.default_;
            ownDefault_.reset();
        }
    }
    return *this;
}

TKVParamText::~TKVParamText() = default;

void TKVParamText::setDefault(const std::string& value)
{
    if (value.empty()) {
        default_ = &paramEmptyName();
        ownDefault_.reset();
        return;
    }
    if (ownDefault_ == nullptr) {
        ownDefault_ = std::make_unique<std::string>(value);
    } else {
        *ownDefault_ = value;
    }
    default_ = ownDefault_.get();
}

void TKVParamText::shareDefault()
{
    if (ownDefault_ != nullptr) {
        default_ = &processWideText(*ownDefault_);
        ownDefault_.reset();
    }
}

TKVParam* TKVParamText::clone() const
{
    return new TKVParamText(*this);
}

std::size_t TKVParamText::objectSize() const
{
    return sizeof(TKVParamText);
}

TKVParam* TKVParamText::copyAt(void* place) const
{
    return new (place) TKVParamText(*this);
}

void TKVParamText::reset()
{
    setText(*default_);
}

bool TKVParamText::getBool() const
{
    return boolFromText(value_).value_or(false);
}

void TKVParamText::setBool(bool value)
{
    setText(value ? "-1" : "0");
}

void TKVParamText::setText(const std::string& text)
{
    if (text != value_) {
        value_ = text;
        markModified();
    }
}

int32_t TKVParamText::getInteger() const
{
    return integerFromText(value_, 0);
}

void TKVParamText::setInteger(int32_t value)
{
    value_ = kova::intToStr(value);
}

void TKVParamText::setValueAndDefault(const std::string& text)
{
    value_ = text;
    setDefault(text);
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamArray

TKVParamArray::TKVParamArray()
    : TKVParam(kvpArray), ownChoices_(std::make_unique<kova::StringList>()), choices_(ownChoices_.get())
{
}

TKVParamArray::TKVParamArray(const std::string& name)
    : TKVParam(kvpArray, name), ownChoices_(std::make_unique<kova::StringList>()), choices_(ownChoices_.get())
{
}

TKVParamArray::TKVParamArray(const std::string& name, const std::string& alias)
    : TKVParam(kvpArray, name, alias), ownChoices_(std::make_unique<kova::StringList>()), choices_(ownChoices_.get())
{
}

TKVParamArray::TKVParamArray(const TKVParamArray& other)
    : TKVParam(other), index_(other.index_), defaultText_(other.defaultText_), choices_(other.choices_)
{
    if (other.ownChoices_ != nullptr) {
        ownChoices_ = std::make_unique<kova::StringList>(*other.ownChoices_);
        choices_ = ownChoices_.get();
    }
}

TKVParamArray& TKVParamArray::operator=(const TKVParamArray& other)
{
    if (this != &other) {
        copyBase(other);
        index_ = other.index_;
        defaultText_ = other.defaultText_;
        if (other.ownChoices_ == nullptr && ownChoices_ == nullptr) {
            choices_ = other.choices_;
        } else {
            *editList() = kova::StringList(*other.choices_);
        }
    }
    return *this;
}

TKVParamArray::~TKVParamArray() = default;

TKVParam* TKVParamArray::clone() const
{
    return new TKVParamArray(*this);
}

std::size_t TKVParamArray::objectSize() const
{
    return sizeof(TKVParamArray);
}

TKVParam* TKVParamArray::copyAt(void* place) const
{
    return new (place) TKVParamArray(*this);
}

void TKVParamArray::reset()
{
    setText(defaultText_);
}

void TKVParamArray::fromText(const std::string& line)
{
    if (line.empty()) {
        return;
    }
    const kova::StringList fields = splitLine(line);
    setName(fieldValue(fields, "name"));
    kova::splitToStringList(fieldValue(fields, "list"), *editList(), ",");
    setText(fieldValue(fields, "value"));
}

std::string TKVParamArray::toText(const std::string& prefix, bool onlyModified) const
{
    if (onlyModified && !isModified()) {
        return std::string();
    }
    return kova::format("name=%s;type=%d;id=%d;flags=%d;list=%s;value=%s\n", writtenName(prefix).c_str(), getType(),
                        static_cast<int>(getId()), static_cast<int>(getFlags()), choices_->join(",").c_str(),
                        getText().c_str());
}

std::string TKVParamArray::getText() const
{
    if (index_ < 0 || index_ >= choiceCount()) {
        return std::string();
    }
    return choices_->lines[static_cast<std::size_t>(index_)];
}

void TKVParamArray::setText(const std::string& text)
{
    const std::vector<std::string>& lines = choices_->lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (kova::sameText(lines[i], text)) {
            setInteger(static_cast<int32_t>(i));
            return;
        }
    }
}

void TKVParamArray::setInteger(int32_t value)
{
    if (value != index_) {
        index_ = value;
        markModified();
    }
}

void TKVParamArray::setList(const kova::StringList* list)
{
    if (list != nullptr && list != choices_) {
        if (ownChoices_ != nullptr) {
            *ownChoices_ = kova::StringList(*list);
        } else {
            ownChoices_ = std::make_unique<kova::StringList>(*list);
            choices_ = ownChoices_.get();
        }
    }
}

kova::StringList* TKVParamArray::editList()
{
    if (ownChoices_ == nullptr) {
        ownChoices_ = std::make_unique<kova::StringList>(*choices_);
        choices_ = ownChoices_.get();
    }
    return ownChoices_.get();
}

void TKVParamArray::shareChoices()
{
    if (ownChoices_ != nullptr) {
        // Never destroyed: parameters of static records may read their choices while the process ends.
        choices_ = new kova::StringList(std::move(*ownChoices_));
        ownChoices_.reset();
    }
}

void TKVParamArray::addChoice(const std::string& text)
{
    editList()->lines.push_back(text);
}

void TKVParamArray::clearChoices()
{
    editList()->lines.clear();
}

int32_t TKVParamArray::choiceCount() const
{
    return static_cast<int32_t>(choices_->lines.size());
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamDateTime

TKVParamDateTime::TKVParamDateTime() : TKVParam(kvpDateTime)
{
}

TKVParamDateTime::TKVParamDateTime(const std::string& name, const kova::TDateTime& defaultValue)
    : TKVParam(kvpDateTime, name), value_(defaultValue), default_(defaultValue)
{
}

TKVParamDateTime::TKVParamDateTime(const std::string& name, const std::string& alias,
                                   const kova::TDateTime& defaultValue)
    : TKVParam(kvpDateTime, name, alias), value_(defaultValue), default_(defaultValue)
{
}

TKVParamDateTime::TKVParamDateTime(const TKVParamDateTime& other) = default;

TKVParam* TKVParamDateTime::clone() const
{
    return new TKVParamDateTime(*this);
}

std::size_t TKVParamDateTime::objectSize() const
{
    return sizeof(TKVParamDateTime);
}

TKVParam* TKVParamDateTime::copyAt(void* place) const
{
    return new (place) TKVParamDateTime(*this);
}

void TKVParamDateTime::reset()
{
    value_ = default_;
}

std::string TKVParamDateTime::getText() const
{
    return kova::format("%.15f", value_.value());
}

void TKVParamDateTime::setText(const std::string& text)
{
    value_.setValue(text.empty() ? default_.value() : kova::decimalPrefixToDouble(text).value_or(0.0));
}

void TKVParamDateTime::setDateTime(const kova::TDateTime& value)
{
    if (value.value() != value_.value()) {
        value_ = value;
        markModified();
    }
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamMask

TKVParamMask::TKVParamMask() : TKVParam(kvpMask), stream_(std::make_unique<TRyxMemoryStream>())
{
}

TKVParamMask::TKVParamMask(const std::string& name, int32_t length)
    : TKVParam(kvpMask, name), stream_(std::make_unique<TRyxMemoryStream>()), length_(length)
{
    if (length > 0) {
        stream_->setMemoryDelta(length);
    }
    clearMask();
}

TKVParamMask::TKVParamMask(const TKVParamMask& other)
    : TKVParam(other), stream_(std::make_unique<TRyxMemoryStream>()), length_(other.length_)
{
    stream_->setMemoryDelta(other.stream_->getMemoryDelta());
    assignMask(other.stream_.get());
}

TKVParamMask& TKVParamMask::operator=(const TKVParamMask& other)
{
    if (this != &other) {
        copyBase(other);
        stream_->setMemoryDelta(other.stream_->getMemoryDelta());
        length_ = other.length_;
        assignMask(other.stream_.get());
    }
    return *this;
}

TKVParamMask::~TKVParamMask() = default;

TKVParam* TKVParamMask::clone() const
{
    return new TKVParamMask(*this);
}

std::size_t TKVParamMask::objectSize() const
{
    return sizeof(TKVParamMask);
}

TKVParam* TKVParamMask::copyAt(void* place) const
{
    return new (place) TKVParamMask(*this);
}

std::string TKVParamMask::getText() const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(stream_->memory());
    const std::size_t count = static_cast<std::size_t>(stream_->size());
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += bytes[i] != 0 ? "01" : "00";
    }
    return text;
}

void TKVParamMask::setText(const std::string& text)
{
    clearMask();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // At most two hexadecimal digits from character i on, white space before them skipped. A pair that
        // does not begin with a digit writes a zero byte.
        std::size_t pos = i;
        while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
            ++pos;
        }
        unsigned value = 0;
        for (int digits = 0; digits < 2 && pos < text.size(); ++digits, ++pos) {
            const int digit = kova::digitValue(text[pos], 16);
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        const unsigned char byte = static_cast<unsigned char>(value & 0xFF);
        stream_->write(&byte, 1);
    }
}

void TKVParamMask::setMask(TRyxMemoryStream* stream)
{
    if (stream != nullptr && stream != stream_.get()) {
        stream_.reset(stream);
    }
}

void TKVParamMask::clearMask()
{
    stream_->setSize(0, true);
    const int32_t length = length_ > 0 ? length_ : 0;
    stream_->setSize(static_cast<uint64_t>(length), true);
    if (length > 0) {
        std::memset(stream_->memory(), 0, static_cast<std::size_t>(length));
    }
    stream_->seek(0);
}

void TKVParamMask::assignMask(const TRyxMemoryStream* stream)
{
    if (stream == stream_.get()) {
        markModified();
        return;
    }
    clearMask();
    if (stream != nullptr && stream->size() > 0) {
        stream_->write(stream->memory(), static_cast<int>(stream->size()));
    }
    markModified();
}

// ---------------------------------------------------------------------------------------------------------
// TKVParamNull

TKVParamNull::TKVParamNull() : TKVParam(kvpNull)
{
}

TKVParamNull::TKVParamNull(const std::string& name) : TKVParam(kvpNull, name)
{
}

TKVParamNull::TKVParamNull(const std::string& name, const std::string& alias) : TKVParam(kvpNull, name, alias)
{
}

TKVParamNull::TKVParamNull(const TKVParamNull& other) = default;

TKVParam* TKVParamNull::clone() const
{
    return new TKVParamNull(*this);
}

std::size_t TKVParamNull::objectSize() const
{
    return sizeof(TKVParamNull);
}

TKVParam* TKVParamNull::copyAt(void* place) const
{
    return new (place) TKVParamNull(*this);
}

void copyParamValue(TKVParam& target, const TKVParam& source)
{
    switch (source.getType()) {
    case kvpBoolean:
        target.setBool(source.getBool());
        break;
    case kvpInteger:
    case kvpArray:
        target.setInteger(source.getInteger());
        break;
    case kvpFloat:
        target.setFloat(source.getFloat());
        break;
    case kvpDouble:
        target.setDouble(source.getDouble());
        break;
    case kvpColor:
        target.setColor(source.getColor());
        break;
    case kvpDateTime:
        target.setDateTime(source.getDateTime());
        break;
    case kvpMask:
        if (auto* mask = dynamic_cast<TKVParamMask*>(&target)) {
            mask->assignMask(source.getMask());
            break;
        }
        target.setText(source.getText());
        break;
    default:
        target.setText(source.getText());
        break;
    }
}

}  // namespace vms_common::param
