// The device ini form of the device record: section "Device" with one key per parameter and a format
// version, as stored in "Device.ini" and sent by the recording servers in their device lists.
#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

using namespace vms_common::param;

namespace {

const char* const deviceSection = "Device";
const char* const versionKey = "Version";
const char* const deviceIniName = "Device.ini";

// Keys left out of a file that must not carry the device's credentials, address, control ports and the
// multicast targets of streams 1 and 2.
const char* const connectionKeys[] = {
    "CameraAdminName",
    "CameraAdminPassword",
    "CameraAddress",
    "CameraPort",
    "CameraStreamPort",
    "CameraRtspPort",
    "StatusStream1MulticastAddress",
    "StatusStream1MulticastPort",
    "StatusStream2MulticastAddress",
    "StatusStream2MulticastPort",
    "Stream1MulticastAddress",
    "Stream1MulticastPort",
    "Stream2MulticastAddress",
    "Stream2MulticastPort",
    "StreamUri",
};

unsigned char foldAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The text with ASCII upper case taken as lower case, as the ini compares its keys, written into `folded`.
void foldInto(std::string_view text, std::string& folded)
{
    folded.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        folded[i] = static_cast<char>(foldAscii(text[i]));
    }
}

// The catalogue's positions by folded name, each name's in catalogue order: a key of the ini is the name
// of every parameter whose name it equals without regard to ASCII case. Built at the first read.
const std::unordered_map<std::string, std::vector<std::size_t>>& catalogueIndex(const param::TKVSettings& catalogue)
{
    static const std::unordered_map<std::string, std::vector<std::size_t>> index = [&catalogue] {
        std::unordered_map<std::string, std::vector<std::size_t>> map;
        const kova::TypedList<TKVParam*>& members = catalogue.params();
        map.reserve(members.size());
        std::string folded;
        for (std::size_t i = 0; i < members.size(); ++i) {
            foldInto(members[i]->getName(), folded);
            map[folded].push_back(i);
        }
        return map;
    }();
    return index;
}

bool fileReadable(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

}  // namespace

void TDeviceSettings::writeToIni(kova::TIniFile& ini)
{
    ini.writeString(deviceSection, versionKey, deviceIniVersion);
    for (int32_t i = 0; i < size(); ++i) {
        const TKVParam& param = memberToRead(i);
        ini.writeString(deviceSection, param.getName(), param.getText());
    }
}

// A device text names a few of the record's few hundred parameters: the keys it holds are looked up among
// the catalogue's names, instead of every parameter's name among its keys, and only the parameters they
// name are copied from the catalogue. That holds while the record's members are the catalogue's under
// their shared names (a member not yet copied is); a record whose members were renamed or grew reads the
// old way for what the catalogue does not vouch for.
void TDeviceSettings::readFromIni(kova::TIniFile& ini)
{
    const kova::TIniFile::KeyMap* keys = ini.findSection(deviceSection);
    if (keys != nullptr) {
        const TDeviceSettings& prototype = catalogue();
        const kova::TypedList<TKVParam*>& known = prototype.params();
        const auto knownCount = static_cast<int32_t>(known.size());
        bool asCatalogue = size() >= knownCount;
        // A member not yet made has the catalogue's names; a record of a list reads its text first.
        const bool anyMade = madeMemberCount() > 0;
        for (int32_t i = 0; asCatalogue && anyMade && i < knownCount; ++i) {
            const TKVParam* made = memberIfMade(i);
            asCatalogue = made == nullptr || &made->getName() == &known[static_cast<std::size_t>(i)]->getName();
        }
        if (asCatalogue) {
            // A hash of each key's folded text finds its parameters: a search of the sorted names took
            // about a thousand instructions a key.
            const auto& index = catalogueIndex(prototype);
            // The parameters a text names are made together, under one take of the record's lock; a text
            // that names more than a batch holds sets the rest as it finds them.
            std::array<int32_t, madeOnFirstUseCapacity> batch{};
            std::array<const std::string*, madeOnFirstUseCapacity> batchValues{};
            std::size_t batched = 0;
            std::string folded;
            for (const auto& [key, value] : *keys) {
                foldInto(key, folded);
                const auto found = index.find(folded);
                if (found == index.end()) {
                    continue;
                }
                for (const std::size_t position : found->second) {
                    if (batched < batch.size()) {
                        batch[batched] = static_cast<int32_t>(position);
                        batchValues[batched] = &value;
                        ++batched;
                    } else {
                        member(static_cast<int32_t>(position))->setText(value);
                    }
                }
            }
            makeMembers(batch.data(), static_cast<int32_t>(batched));
            for (std::size_t k = 0; k < batched; ++k) {
                member(batch[k])->setText(*batchValues[k]);
            }
            std::string value;
            for (int32_t i = knownCount; i < size(); ++i) {
                if (ini.getValue(deviceSection, memberToRead(i).getName(), value)) {
                    member(i)->setText(value);
                }
            }
        } else {
            std::string value;
            for (TKVParam* param : params()) {
                if (ini.getValue(deviceSection, param->getName(), value)) {
                    param->setText(value);
                }
            }
        }
    }
    setAllModified(false);
    updateStreamInfo();
}

void TDeviceSettings::saveDeviceIni(bool stripConnection)
{
    kova::ForceDirectories(deviceFolder);
    kova::TIniFile ini(deviceFolder + deviceIniName, crypto::settingsIniCipher(), false);
    try {
        writeToIni(ini);
        if (stripConnection) {
            for (const char* key : connectionKeys) {
                ini.deleteKey(deviceSection, key);
            }
        }
        ini.updateFile();
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("Save", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TDeviceSettings::loadDeviceIni()
{
    const std::string path = deviceFolder + deviceIniName;
    const bool existed = kova::FileExists(path);
    kova::TIniFile ini(path, crypto::settingsIniCipher(), false);

    // A file that exists but gives no device section could not be read or deciphered (damage, other
    // keys, permissions). Upgrading it would replace the stored device by a default one, so it is left
    // as it is and reported.
    if (existed && (!fileReadable(path) || !ini.sectionExists(deviceSection))) {
        vms_common::logger::Logger::instance().errorf("%s: cannot read %s, the file is left unchanged", "loadDeviceIni",
                                                      path.c_str());
        std::string unused;
        loadPrivacyMask(unused);
        return;
    }

    std::string version;
    try {
        readFromIni(ini);
        ini.getValue(deviceSection, versionKey, version);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("Load", vms_common::logger::ExceptionLogLevel::Critical);
    }

    bool changed = false;
    bool write = false;
    if (version.empty() || version == "1.0") {
        if (version.empty() && kova::sameText(CameraType->getText(), "Ryx")) {
            CameraType->setText("Kova");
        }
        switch (getCameraBrandId(CameraType->getText())) {
        case brandActi:
        case brandOpgal:
            CameraPort->setValue(80);
            break;
        case brandRyx:
            CameraPort->setValue(80);
            CameraStreamPort->setValue(8008);
            break;
        case brandKova:
            CameraPort->setValue(51410);
            CameraStreamPort->setValue(51411);
            break;
        default:
            CameraPort->setValue(80);
            CameraStreamPort->setValue(80);
            break;
        }
        changed = true;
    }
    if (version == deviceIniVersion && getCameraBrandId(CameraType->getText()) == brandPelmarMegapixel &&
        EventPort->getText().empty()) {
        EventPort->setText("5656");
        createUidIfEmpty();
        write = true;
    } else {
        const bool created = createUidIfEmpty();
        write = changed || created;
    }
    if (write) {
        writeToIni(ini);
    }
    ini.updateFile();

    std::string unused;
    loadPrivacyMask(unused);
}

// The encrypted text goes to a recording server, so it is enciphered with the site key set the server
// shares; without one nothing is given (never the plain text).
std::string TDeviceSettings::toIniText(bool encrypted)
{
    kova::TIniFile ini(nullptr, false);
    writeToIni(ini);
    return encrypted ? encipherForPeer(ini.getText(), "toIniText") : ini.getText();
}

std::string TDeviceSettings::exportIniText()
{
    kova::TIniFile ini(nullptr, false);
    writeToIni(ini);
    for (const char* key : connectionKeys) {
        ini.deleteKey(deviceSection, key);
    }
    return ini.getText();
}

// Texts come from a recording server (site key set) or from a "Device.ini" this client wrote (local
// set). A text with the encrypted prefix that opens with neither is logged and changes nothing.
void TDeviceSettings::fromIniText(const std::string& text)
{
    // A plain text is read where it is, not copied: a device list reads a thousand of them.
    std::optional<std::string> plain;
    const std::string* source = &text;
    if (crypto::hasEncryptedPrefix(text)) {
        plain = crypto::tryDecrypt(text, crypto::KeySet::site);
        if (!plain) {
            plain = crypto::tryDecrypt(text, crypto::KeySet::local);
        }
        if (!plain) {
            vms_common::logger::Logger::instance().errorf("fromIniText: the text does not decipher; it is ignored");
            return;
        }
        source = &*plain;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*source);
    readFromIni(ini);
}

}  // namespace vms_common::kova_core
