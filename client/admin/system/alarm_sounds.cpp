/*
 * Lists the WAVE files of a folder as display names and turns such a name back into a path to
 * play. playSound hands name and folder to soundFilePath, which reads the folder afresh through
 * SoundFileList and answers an empty path for a name it won't play. Only a path that is not empty
 * reaches the player. Folder strings are joined to file names as they are, so they must end in a
 * separator.
 */
#include "client/admin/system/alarm_sounds.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_search.h"
#include "common/base/strings/string_list.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"

#include <QSound>

#include <algorithm>

namespace {

bool soundsNameRefused(const std::string& name)
{
    // The ".." test matches anywhere, so a harmless-looking "a..b" is refused too.
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
           name.find("..") != std::string::npos;
}

bool soundsEqualFolded(const std::string& a, const std::string& b)
{
    // Comparing sizes first keeps std::equal from reading past the end of b. Only A to Z are
    // folded; bytes of other letters must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

std::string soundsFolder()
{
    return vms_common::kova_core_client::ClientEnvironment::instance().directories.soundsDirectory;
}

}  // namespace

SoundPlayer qtSoundPlayer()
{
    return [](const QString& path) {
        QSound::play(path);
        return true;
    };
}

SoundFileList::SoundFileList() : names_(std::make_unique<kova::StringList>())
{
}

// Defined here because the header only forward-declares StringList, and unique_ptr needs the
// complete type to delete it.
SoundFileList::~SoundFileList() = default;

void SoundFileList::load()
{
    load(soundsFolder());
}

void SoundFileList::load(const std::string& folder)
{
    names_->lines.clear();
    kova::TSearchRec rec;
    // Attribute 32: every entry, not folders only.
    for (int rc = kova::FindFirst(folder + "*.wav", 32, rec); rc == 0; rc = kova::FindNext(rec)) {
        if (rec.name == "." || rec.name == "..") {
            continue;
        }
        // "beep.wav" has 8 characters, so the first 4 remain, and the step below makes "Beep" of
        // them.
        std::string name = rec.name.size() >= 4 ? rec.name.substr(0, rec.name.size() - 4) : rec.name;
        if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
        }
        names_->add(name);
    }
    kova::FindClose(rec);
    names_->sort();
}

std::string soundFilePath(const std::string& folder, const std::string& name)
{
    if (soundsNameRefused(name)) {
        return std::string();
    }
    SoundFileList list;
    list.load(folder);
    if (!list.names().contains(name)) {
        return std::string();
    }
    const std::string exact = folder + name + ".wav";
    if (kova::FileExists(exact)) {
        return exact;
    }
    // Reached when the listed spelling differs from the file's: "Beep" is listed for beep.wav, and
    // where case matters Beep.wav does not exist, so the folder is searched for a folded match.
    const std::string wanted = name + ".wav";
    std::string found;
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(folder + "*.wav", 32, rec); rc == 0 && found.empty(); rc = kova::FindNext(rec)) {
        if (soundsEqualFolded(rec.name, wanted) && kova::FileExists(folder + rec.name)) {
            found = folder + rec.name;
        }
    }
    kova::FindClose(rec);
    return found;
}

bool playSound(const std::string& name)
{
    return playSound(name, soundsFolder(), qtSoundPlayer());
}

bool playSound(const std::string& name, const std::string& folder, const SoundPlayer& player)
{
    const std::string path = soundFilePath(folder, name);
    if (path.empty() || !player) {
        vms_common::logger::Logger::instance().debugf("%s Invalid SoundFile: %s", "playSound",
                                                      (folder + name + ".wav").c_str());
        return false;
    }
    return player(QString::fromUtf8(path.c_str()));
}
