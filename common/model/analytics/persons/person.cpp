#include "common/model/analytics/persons/person.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

namespace {

constexpr uint32_t kPersonImageField = 0x00090001;
constexpr uint32_t kPersonImageAngleField = 0x40010037;
constexpr uint32_t kPersonImageIndexField = 0x40010038;

const char* const kPersonFieldNames[TPerson::FieldCount] = {
    "id",
    "firstname",
    "lastname",
    "address",
    "postalcode",
    "city",
    "phone",
    "fax",
    "mobile",
    "licenseplate",
    "lastnameprefix",
    "notes",
    "reference",
    "expirationdate",
    "enableexpirationdate",
    "accessexpirationdate",
    "enableaccessexpirationdate",
};

// Built on first use, so a person made by another unit's static constructor still finds them.
const kova::StringList& personFieldNames()
{
    static const kova::StringList names = TPerson::allFieldNames();
    return names;
}

const kova::StringList& personEmptyValues()
{
    static const kova::StringList values = [] {
        kova::StringList list;
        for (int32_t i = 0; i < TPerson::FieldCount; ++i) {
            list.add(std::string());
        }
        return list;
    }();
    return values;
}

// A value must not break the ";"-joined text form or the line it travels in.
bool personValueAcceptable(const std::string& text)
{
    return text.find_first_of(std::string_view(";\r\n\0", 4)) == std::string::npos;
}

}  // namespace

const kova::StringList& TPerson::FieldNames = personFieldNames();
const kova::StringList& TPerson::EmptyValues = personEmptyValues();

TPerson::TPerson() : values_(personEmptyValues())
{
}

std::string TPerson::toText() const
{
    return kova::joinStrings(values_, ";");
}

void TPerson::fromText(const std::string& text)
{
    // The split of kova::splitToStringList, written into the values in place: pieces between separators
    // are trimmed and kept even when empty; the rest after the last separator only when not empty.
    const std::string_view whole(text);
    int32_t pieces = 0;
    auto take = [&](std::string_view piece) {
        if (pieces < FieldCount) {
            const std::string_view trimmed = kova::trim(piece);
            values_.lines[static_cast<size_t>(pieces)].assign(trimmed.data(), trimmed.size());
        }
        ++pieces;
    };
    size_t start = 0;
    for (size_t hit = whole.find(';'); hit != std::string_view::npos; hit = whole.find(';', start)) {
        take(whole.substr(start, hit - start));
        start = hit + 1;
    }
    if (!kova::trim(whole.substr(start)).empty()) {
        take(whole.substr(start));
    }
    if (pieces > 0) {
        setIdFromText(values_.lines[FieldId]);
    }
    if (pieces > FieldCount) {
        logger::Logger::instance().warningf("TPerson::fromText: %d pieces beyond the %d fields ignored",
                                            pieces - FieldCount, FieldCount);
    }
}

const std::string& TPerson::field(int32_t index) const
{
    if (index < 0 || index >= FieldCount) {
        static const std::string none;
        return none;
    }
    return values_.lines[static_cast<size_t>(index)];
}

bool TPerson::setField(int32_t index, const std::string& text)
{
    if (index < 0 || index >= FieldCount || !personValueAcceptable(text)) {
        return false;
    }
    values_.lines[static_cast<size_t>(index)] = text;
    if (index == FieldId) {
        setIdFromText(text);
    }
    return true;
}

std::string TPerson::fieldName(int32_t index)
{
    if (index < 0 || index >= FieldCount) {
        return std::string();
    }
    return kPersonFieldNames[index];
}

kova::StringList TPerson::allFieldNames()
{
    kova::StringList names;
    for (int32_t i = 0; i < FieldCount; ++i) {
        names.add(fieldName(i));
    }
    return names;
}

int32_t TPerson::fieldIndex(const std::string& name)
{
    return personFieldNames().indexOf(name);
}

std::string TPerson::fieldByName(const std::string& name) const
{
    return field(fieldIndex(name));
}

void TPerson::setIdFromText(const std::string& text)
{
    // An unsigned decimal number; anything that is no number or beyond the signed range gives 0, so an
    // id (and the folder named after it) is never negative.
    const unsigned value = kova::strToUIntDef(text, 0);
    id_ = value <= static_cast<unsigned>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(value) : 0;
}

void TPerson::setId(int32_t id)
{
    id_ = id;
    values_.lines[FieldId] = kova::intToStr(id);
    setIdFromText(values_.lines[FieldId]);
}

std::string TPerson::displayName() const
{
    const std::string& first = values_.lines[FieldFirstName];
    const std::string& last = values_.lines[FieldLastName];
    if (!first.empty() && !last.empty()) {
        return first + " " + last;
    }
    return first.empty() ? last : first;
}

bool TPerson::hasAccessAt(const kova::TDateTime& date) const
{
    if (!kova::strToBool(values_.lines[FieldEnableAccessExpirationDate])) {
        return true;
    }
    const kova::TDateTime expiry(values_.lines[FieldAccessExpirationDate].c_str());
    // Whole days compared as doubles: no conversion of a huge or NaN day count to an integer.
    return std::trunc(date.value()) <= std::trunc(expiry.value());
}

bool TPerson::setFolder(const std::string& baseFolder)
{
    baseFolder_ = kova::ExcludeTrailingPathDelimiter(baseFolder);
    personFolder_ = kova::format("%s/%.8d.person", baseFolder_.c_str(), id_);
    return kova::ForceDirectories(personFolder_);
}

bool TPerson::removeFolder()
{
    if (personFolder_.empty()) {
        return true;
    }
    return kova::RemoveDirRecursive(personFolder_);
}

std::string TPerson::referenceImagePath(int32_t index) const
{
    if (personFolder_.empty()) {
        return std::string();
    }
    return kova::format("%s/RefImage_%d.jpg", personFolder_.c_str(), index);
}

std::string TPerson::settingsPath() const
{
    return personFolder_ + "/settings.ini";
}

void TPerson::moveLegacyImageToFirst()
{
    const std::string legacy = personFolder_ + "/RefImage.jpg";
    if (kova::FileExists(legacy)) {
        // Never replaces an image 0 that exists already.
        kova::RenameFile(legacy, referenceImagePath(0));
    }
}

bool TPerson::SaveReferenceImage(const void* bytes, int64_t length, int32_t index, int32_t angle)
{
    if (personFolder_.empty() || length < 0 || (length > 0 && !bytes)) {
        logger::Logger::instance().errorf("%s: no person folder or no image for person %d", "SaveReferenceImage", id_);
        return false;
    }
    if (index == 0) {
        moveLegacyImageToFirst();
    }
    const std::string path = referenceImagePath(index);
    if (!kova::writeDataToFile(path, std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(length)))) {
        logger::Logger::instance().criticalf("%s: could not write '%s'", "SaveReferenceImage", path.c_str());
        return false;
    }
    return SaveRefImageAngle(index, angle);
}

bool TPerson::deleteReferenceImage(int32_t index)
{
    if (personFolder_.empty()) {
        return true;
    }
    if (index == 0) {
        moveLegacyImageToFirst();
    }
    const std::string path = referenceImagePath(index);
    if (kova::FileExists(path)) {
        kova::DeleteFile(path);
    }
    return !kova::FileExists(path);
}

bool TPerson::SaveRefImageAngle(int32_t index, int32_t angle)
{
    if (personFolder_.empty()) {
        return false;
    }
    try {
        kova::TIniFile ini(settingsPath(), crypto::settingsIniCipher(), false);
        ini.writeInteger(kova::intToStr(index), "angle", angle);
        if (!ini.updateFile()) {
            logger::Logger::instance().criticalf("%s: could not write '%s'", "SaveRefImageAngle",
                                                 settingsPath().c_str());
            return false;
        }
        return true;
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("SaveRefImageAngle", vms_common::logger::ExceptionLogLevel::Critical);
        return false;
    }
}

void TPerson::LoadRefImageAngle(int32_t index, int32_t& angle)
{
    if (personFolder_.empty()) {
        angle = 0;
        return;
    }
    try {
        const kova::TIniFile ini(settingsPath(), crypto::settingsIniCipher(), false);
        angle = ini.readInteger(kova::intToStr(index), "angle", 0);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("LoadRefImageAngle", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TPerson::LoadReferenceImage(network::TNVPacket& packet, int32_t index)
{
    int32_t angle = 0;
    LoadRefImageAngle(index, angle);
    TRyxMemoryStream image;
    if (!personFolder_.empty()) {
        if (index == 0) {
            moveLegacyImageToFirst();
        }
        const std::string path = referenceImagePath(index);
        if (kova::FileExists(path)) {
            image.loadFromFile(path);
        }
    }
    packet.addField(kPersonImageField, image.memory(), static_cast<int32_t>(image.size()), network::NVKind::Field);
    packet.addField(kPersonImageAngleField, &angle, 4, network::NVKind::Field);
    packet.addField(kPersonImageIndexField, &index, 4, network::NVKind::Field);
}

}  // namespace vms_common::kova_core
