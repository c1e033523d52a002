// The alarm sounds that macros play on this client: WAVE files in the client's sounds folder, each named by
// its file name without ".wav" (any case), with the first letter made upper case.
//
//   SoundFileList sounds;
//   sounds.load();                          // "Alarm", "Beep", "Door" ... in byte order
//   playSound("Beep");                      // plays beep.wav; false when no such sound is listed
//
// playSound plays only a name that the folder's list holds, so a macro's text cannot reach a file outside
// the folder: names with "/", "\" or ".." are refused. A listed name finds its file by its exact name
// first, then without regard to case ("Beep" plays beep.wav, as on the client's Windows file systems).
// Playback starts and returns at once; with no sound device it still answers true once started.
// UI thread only (Qt Multimedia plays from the application's thread).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace kova {
class StringList;
}

class SoundFileList {
public:
    SoundFileList();
    ~SoundFileList();
    SoundFileList(const SoundFileList&) = delete;
    SoundFileList& operator=(const SoundFileList&) = delete;

    // The names of the sound files in the client's sounds folder now; nothing is kept from an earlier load.
    void load();
    // The same for a folder given with its trailing "/".
    void load(const std::string& folder);
    const kova::StringList& names() const { return *names_; }

private:
    std::unique_ptr<kova::StringList> names_;
};

// Starts playing a file; true when playback was started.
using SoundPlayer = std::function<bool(const QString& path)>;

// Plays through Qt Multimedia (QSound) on the session's sound server.
SoundPlayer qtSoundPlayer();

// The file a listed sound name plays in the folder (with its trailing "/"); empty when the name is refused,
// not listed, or has no file.
std::string soundFilePath(const std::string& folder, const std::string& name);

// Plays the sound from the client's sounds folder through Qt Multimedia; false (and a debug line
// "playSound Invalid SoundFile: <path>") when there is no such sound.
bool playSound(const std::string& name);
// The same for a folder and a player of the caller's.
bool playSound(const std::string& name, const std::string& folder, const SoundPlayer& player);
