#include "common/model/param/param_settings.h"

#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>

namespace vms_common::param {

namespace {

// The "not found" answer of a set: a copy of one whose name is shared, so that a set's own costs no text.
std::unique_ptr<TKVParamNull> makeNullParam()
{
    // Never destroyed: sets made while the process ends still copy it.
    static const TKVParamNull* const named = [] {
        auto* param = new TKVParamNull("NULL");
        param->shareNames();
        return param;
    }();
    return std::make_unique<TKVParamNull>(*named);
}

}  // namespace

TKVSettings::TKVSettings() : TKVParam(kvpSettings), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const std::string& name)
    : TKVParam(kvpSettings, name), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const std::string& name, const std::string& alias)
    : TKVParam(kvpSettings, name, alias), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const TKVSettings& other) : TKVParam(kvpSettings), nullParam_(makeNullParam()), params_(true)
{
    assign(other);
}

TKVSettings& TKVSettings::operator=(const TKVSettings& other)
{
    assign(other);
    return *this;
}

TKVSettings::~TKVSettings()
{
    if (memberBlock_ == nullptr) {
        return;
    }
    for (TKVParam*& param : params_) {
        if (inMemberBlock(param)) {
            param->~TKVParam();
        } else {
            delete param;
        }
        param = nullptr;
    }
    params_.std::vector<TKVParam*>::clear();
}

bool TKVSettings::inMemberBlock(const TKVParam* param) const
{
    const auto* bytes = reinterpret_cast<const std::byte*>(param);
    const std::byte* block = memberBlock_.get();
    return block != nullptr && std::less_equal<const std::byte*>()(block, bytes) &&
           std::less<const std::byte*>()(bytes, block + memberBlockSize_);
}

void TKVSettings::addCopiesOf(const TKVSettings& prototype)
{
    if (!params_.empty() || memberBlock_ != nullptr) {
        vms_common::logger::Logger::instance().errorf(
            "TKVSettings::addCopiesOf: \"%s\" has members already; they are cloned one by one", getName().c_str());
        for (const TKVParam* param : prototype.params_) {
            add(param->clone());
        }
        return;
    }
    params_.reserve(prototype.params_.size());
    if (prototype.memberBlock_ != nullptr) {
        // A prototype that is itself a block of copies gives its layout: a copy of each of its members
        // has the member's size, so it goes at the member's offset, and the block needs no member's size
        // asked (two virtual calls a member, on every member of a record copied a thousand times).
        memberBlock_.reset(new std::byte[prototype.memberBlockSize_]);
        memberBlockSize_ = prototype.memberBlockSize_;
        const std::byte* source = prototype.memberBlock_.get();
        for (const TKVParam* param : prototype.params_) {
            params_.emplace_back(nullptr);
            params_.back() =
                prototype.inMemberBlock(param)
                    ? param->copyAt(memberBlock_.get() + (reinterpret_cast<const std::byte*>(param) - source))
                    : param->clone();
        }
        membersInPlace_ = true;
        return;
    }
    constexpr std::size_t alignment = kvParamAlignment;
    auto aligned = [](std::size_t size) { return (size + alignment - 1) / alignment * alignment; };
    std::size_t total = 0;
    for (const TKVParam* param : prototype.params_) {
        total += aligned(param->objectSize());
    }
    if (total > 0) {
        // Left uninitialised: every byte of it is the object a copy makes there.
        memberBlock_.reset(new std::byte[total]);
        memberBlockSize_ = total;
    }
    std::size_t offset = 0;
    for (const TKVParam* param : prototype.params_) {
        const std::size_t size = param->objectSize();
        // A member that is made counts as the set's at once, so that a failure half way leaves nothing behind.
        params_.emplace_back(nullptr);
        params_.back() = size > 0 ? param->copyAt(memberBlock_.get() + offset) : param->clone();
        offset += aligned(size);
    }
    // The block's members can only end with the set: a clear would delete them one by one.
    membersInPlace_ = memberBlock_ != nullptr;
}

TKVParam* TKVSettings::clone() const
{
    return new TKVSettings(*this);
}

void TKVSettings::reset()
{
    for (TKVParam* param : params_) {
        param->reset();
    }
}

void TKVSettings::fromText(const std::string& text)
{
    const kova::StringList lines(text, "");
    for (const std::string& line : lines.lines) {
        parseLine(line);
    }
}

std::string TKVSettings::toText(const std::string& prefix, bool onlyModified) const
{
    std::string memberPrefix;
    if (prefix.empty()) {
        memberPrefix = getName();
    } else if (getName().empty()) {
        memberPrefix = prefix;
    } else {
        memberPrefix = prefix + "." + getName();
    }
    std::string text;
    for (const TKVParam* param : params_) {
        text += param->toText(memberPrefix, onlyModified);
    }
    return text;
}

void TKVSettings::assign(const TKVSettings& other)
{
    if (&other == this) {
        return;
    }
    copyBase(other);
    if (membersInPlace_) {
        const int32_t count = std::min(size(), other.size());
        for (int32_t i = 0; i < count; ++i) {
            TKVParam& target = *params_[static_cast<std::size_t>(i)];
            const TKVParam& source = *other.params_[static_cast<std::size_t>(i)];
            if (target.getType() != source.getType()) {
                continue;
            }
            TKVSettings* nested = target.asSettings();
            if (const auto* sourceSet = dynamic_cast<const TKVSettings*>(&source); nested && sourceSet) {
                nested->assign(*sourceSet);
            } else if (nested == nullptr) {
                copyParamValue(target, source);
            }
        }
        return;
    }
    params_.Clear();
    params_.reserve(other.params_.size());
    for (const TKVParam* param : other.params_) {
        params_.Add(param->clone());
    }
}

TKVParam* TKVSettings::findMember(const std::string& trimmedName)
{
    if (kova::sameText(getName(), trimmedName)) {
        return this;
    }
    for (TKVParam* param : params_) {
        TKVParam* found = param->findByName(trimmedName);
        if (found == nullptr) {
            continue;
        }
        TKVSettings* nested = param->asSettings();
        if (nested != nullptr && found == nested->nullParam()) {
            continue;
        }
        return found;
    }
    return nullptr;
}

TKVParam* TKVSettings::findByName(const std::string& name)
{
    TKVParam* found = findMember(kova::trim(name));
    return found != nullptr ? found : nullParam_.get();
}

TKVParam* TKVSettings::findById(uint32_t id)
{
    if (getId() == id) {
        return this;
    }
    for (TKVParam* param : params_) {
        if (TKVParam* found = param->findById(id)) {
            return found;
        }
    }
    return nullptr;
}

TKVParam* TKVSettings::item(int32_t index) const
{
    if (index < 0 || index >= size()) {
        return nullParam_.get();
    }
    return params_[static_cast<std::size_t>(index)];
}

int32_t TKVSettings::size() const
{
    return static_cast<int32_t>(params_.size());
}

TKVParam* TKVSettings::add(TKVParam* param)
{
    params_.Add(param);
    return param;
}

bool TKVSettings::membersMayGo(const char* operation) const
{
    if (!membersInPlace_) {
        return true;
    }
    vms_common::logger::Logger::instance().errorf(
        "TKVSettings::%s: the members of \"%s\" stay, the record refers to them", operation, getName().c_str());
    return false;
}

void TKVSettings::removeAt(int32_t index)
{
    if (index >= 0 && index < size() && membersMayGo("removeAt")) {
        params_.Delete(index);
    }
}

void TKVSettings::clear()
{
    if (membersMayGo("clear")) {
        params_.Clear();
    }
}

void TKVSettings::parseLine(const std::string& line)
{
    const kova::StringList fields = splitLine(line);
    const std::string fullName = fieldValue(fields, "name");

    std::string rest = line;
    int32_t index = 0;
    const std::string component = takeFirstComponent(rest, index);
    if (component.empty()) {
        return;
    }

    int32_t count = 0;
    for (TKVParam* param : params_) {
        if (kova::sameText(param->getName(), component)) {
            if (count == index) {
                param->fromText(rest);
                return;
            }
            ++count;
        }
    }

    TKVParam* created = nullptr;
    if (fullName != component) {
        created = new TKVSettings(component);
    } else {
        const auto type = static_cast<int32_t>(kova::strToUIntDef(fieldValue(fields, "type"), 0xFFFFFFFFu));
        created = createParam(type);
        if (created == nullptr) {
            return;
        }
    }
    if (fullName == component && created->asSettings() != nullptr) {
        // A line that names a set itself only names it: handing it the same line again would make the new
        // set create a set of that name once more, without end.
        created->setName(component);
    } else {
        created->fromText(rest);
    }
    add(created);
}

std::string TKVSettings::takeFirstComponent(std::string& line, int32_t& index)
{
    index = 0;
    const std::size_t key = line.find("name=");
    if (key == std::string::npos) {
        return std::string();
    }
    const std::size_t start = key + 5;
    const std::size_t end = line.find(';', start);
    const std::string nameText = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t dot = nameText.find('.');
    if (dot == std::string::npos) {
        return kova::trim(nameText);
    }

    std::string component = nameText.substr(0, dot);
    line.erase(start, dot + 1);

    const std::size_t open = component.find('[');
    if (open != std::string::npos) {
        const std::size_t close = component.find(']', open + 1);
        const std::size_t digitsEnd = close == std::string::npos ? component.size() : close;
        if (digitsEnd > open + 1) {
            index = static_cast<int32_t>(kova::strToUIntDef(component.substr(open + 1, digitsEnd - open - 1), 0));
            component.erase(open);
        }
    }
    return kova::trim(component);
}

TKVParam* TKVSettings::createParam(int32_t type)
{
    switch (type) {
    case kvpBoolean:
        return new TKVParamBoolean();
    case kvpMask:
        return new TKVParamMask();
    case kvpInteger:
        return new TKVParamInteger();
    case kvpDateTime:
        return new TKVParamDateTime();
    case kvpNull:
    case -1:
        return new TKVParamNull();
    case kvpText:
        return new TKVParamText();
    case kvpArray:
        return new TKVParamArray();
    case kvpColor:
        return new TKVParamColor();
    case kvpFloat:
        return new TKVParamFloat();
    case kvpSettings:
        return new TKVSettings();
    case kvpDouble:
        return new TKVParamDouble();
    default:
        return nullptr;
    }
}

}  // namespace vms_common::param
