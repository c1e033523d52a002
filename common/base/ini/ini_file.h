// The ini file of the whole system (options, layouts, panel and device settings, server lists, macros):
// the whole file held in memory as sections of key/value pairs, typed reads and writes, the text form,
// and a write of the file only when something changed. An encrypted ini encrypts its whole text on the
// way out and decrypts it on the way in with the cipher it was opened with (the settings encryption's,
// crypto::settingsIniCipher(), local key set); a plain file is still read and is written encrypted at the
// next save. The cipher is passed by whoever opens the ini, never installed afterwards, so an encrypted ini
// can never be read or written without it.
//
//   kova::TIniFile ini(settingsPath, crypto::settingsIniCipher(), false);   // loads the file when it exists
//   int port = ini.readInteger("Server", "Port", 554);
//   ini.writeString("Server", "Host", host);              // refused (false) for line breaks and NUL
//   if (!ini.updateFile()) ...                            // the write failed; still modified
//
// Text form: "[A]\r\nx=1\r\nY=2\r\n\r\n[B]\r\nz=3\r\n\r\n"; an empty ini is "\r\n". Sections follow
// the hash map's order, keys their case-insensitive order. Nothing is trimmed, escaped or quoted; there
// are no comments. Section names are case-sensitive; keys are not ("Name" and "NAME" are one key, kept
// as first written).
//
// Outside text cannot add sections or keys: section names, keys and values holding CR, LF or NUL (and
// keys holding "=") are refused and logged, as is a key/value pair that would print as a section line.
//
// An ini has no lock: one thread at a time, or the owner's mutex. Saving writes a temporary file under
// the file's exclusive lock and renames it over the file, so a crash never leaves a truncated file.
#pragma once

#include <locale>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace kova {

class StringList;

// How an encrypted ini turns its text into its stored form and back.
class IIniCipher {
public:
    virtual ~IIniCipher() = default;
    // The stored form of the text; nothing when it cannot be encrypted (the ini then stores nothing).
    virtual std::optional<std::string> encrypt(const std::string& text) const = 0;
    // The text of a stored form, a text not in the stored form unchanged; nothing when a stored form does
    // not decrypt.
    virtual std::optional<std::string> decrypt(const std::string& stored) const = 0;
};

// The interface some owners hold an ini through.
class IInifile {
public:
    virtual ~IInifile() = default;
    virtual bool valueExists(const std::string& section, const std::string& key) const = 0;
    virtual std::string readString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const = 0;
    // False when the text was refused (see above); an empty key changes nothing and is not refused.
    virtual bool writeString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual std::string getText() const = 0;
    virtual void setText(const std::string& text) = 0;
};

class TIniFile : public IInifile {
public:
    // Byte-wise compare with ASCII upper-case letters taken as lower case.
    struct KeyLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using KeyMap = std::map<std::string, std::string, KeyLess>;

    // Binds the ini to the file and loads it when it exists; a missing file is created by the first write.
    // cipher: null for a plain ini; not owned, it outlives the ini (the settings cipher lives as long as
    // the program).
    TIniFile(std::string fileName, const IIniCipher* cipher, bool convertLatin1);
    // Not bound to a file (an ini used as text, or bound later by loadFromFile/saveToFile).
    TIniFile(const IIniCipher* cipher, bool convertLatin1);
    // Copies take file name, sections, the modified flag and the cipher; convertLatin1 is off in a copy
    // and kept by an assignment.
    TIniFile(const TIniFile& other);
    TIniFile& operator=(const TIniFile& other);
    // Exchanges file names, sections, the modified flags and the ciphers; each keeps its convertLatin1.
    TIniFile& operator=(TIniFile&& other) noexcept;
    // Never writes the file.
    ~TIniFile() override;

    bool valueExists(const std::string& section, const std::string& key) const override;
    // The stored value (also an empty one), or the default when the section or key is absent.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const override;
    std::string readString(const std::string& section, const std::string& key, const char* defaultValue) const;
    bool writeString(const std::string& section, const std::string& key, const std::string& value) override;
    // The text form; for an encrypted ini its stored form ("" when it cannot be encrypted, logged).
    std::string getText() const override;
    // Replaces the whole content by the parsed text (decrypted first when encrypted; a stored form that
    // does not decrypt gives an empty ini). A UTF-8 byte-order mark is skipped, and UTF-16 that starts
    // with its byte-order mark is read as the same text in UTF-8.
    void setText(const std::string& text) override;
    // setText, and whether the text read as an ini at all: false when it does not decrypt, is UTF-16 that
    // does not decode, goes on after a NUL byte, or is neither blank nor holds a section line (another
    // encoding, a binary file). An owner must not write defaults over a file that gave false.
    bool setTextChecked(const std::string& text);

    // Loads the bound file; a file that cannot be opened or is empty leaves the content as it was.
    // Clears modified when a non-empty file was opened. True when the file was read.
    bool ReadFile();
    // Saves the text to the bound file (atomically, under the file's lock). On success modified is
    // cleared; on failure it stays set, the failure is logged, and false comes back.
    bool writeFile();
    // writeFile when modified and bound to a file; true when nothing needed writing or the write worked.
    bool updateFile();
    bool loadFromFile(const std::string& fileName);
    bool saveToFile(const std::string& fileName);

    void readSections(StringList& list) const;
    std::vector<std::string> getSections() const;
    // The keys of the section in key order; an absent section gives none.
    void readSection(const std::string& section, StringList& list) const;
    std::vector<std::string> getKeys(const std::string& section) const;
    bool sectionExists(const std::string& section) const;
    // The keys and values of the section, null when it is absent; valid until the ini next changes.
    const KeyMap* findSection(const std::string& section) const;
    void eraseSection(const std::string& section);
    // Appends the section's plain text as getText of an unencrypted ini holding only that section writes
    // it; nothing for an absent section.
    void appendSectionText(const std::string& section, std::string& out) const;
    // Moves every key into the new section (merging, the moved values winning), then erases the old one.
    bool renameSection(const std::string& oldName, const std::string& newName);
    // Replaces the section's keys by the map's (entries that would be refused are left out and logged).
    void setSection(const std::string& section, const KeyMap& keys);
    void deleteKey(const std::string& section, const std::string& key);
    void clear();
    bool getValue(const std::string& section, const std::string& key, std::string& value) const;

    // An empty or absent value gives the default. Integers must be a whole decimal number in int range
    // (otherwise a debug line and the default). Booleans: "0" and "false" (any case, blanks trimmed) are
    // false, every other text true. Floats: the leading number, '.' as decimal point, 0 when none.
    int readInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;
    double readFloat(const std::string& section, const std::string& key, double defaultValue) const;
    // readInteger's and readBool's rules for a value already found (null: absent), for a reader that walks
    // a section's keys itself; section and key name the value in the debug line.
    static int integerValue(const std::string* stored, int defaultValue, const std::string& section,
                            const std::string& key);
    static bool boolValue(const std::string* stored, bool defaultValue);
    // "%d"; "1" or "0"; fourteen decimals ("1.50000000000000").
    bool writeInteger(const std::string& section, const std::string& key, int value);
    bool writeBool(const std::string& section, const std::string& key, bool value);
    bool writeFloat(const std::string& section, const std::string& key, double value);

    const std::string& fileName() const { return fileName_; }
    bool isModified() const { return modified_; }
    bool isEncrypted() const { return cipher_ != nullptr; }

private:
    std::string plainText() const;
    std::optional<std::string> storedText() const;
    bool acceptable(const std::string& section, const std::string& key, const std::string& value,
                    const char* operation) const;

    std::string fileName_;
    std::unordered_map<std::string, KeyMap> sections_;
    bool modified_ = false;
    const IIniCipher* cipher_ = nullptr;  // Not owned.
    bool convertLatin1_ = false;
};

// The value's decimal text as the stream insertion operator writes it (bool as "1"/"0"), independent of
// the locale.
template <typename T>
std::string ToString(const T& value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace kova
