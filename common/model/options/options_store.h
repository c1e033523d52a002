// The options store: a program's tunable settings as typed options addressed by a small integer id, each
// with a key, a description, a default, a value and, for numbers, a range; kept in an ini file with one
// section per option, so the file always documents every option with its description and value.
//
//   class MyOptions : public IniOptions {
//   public:
//       MyOptions() { addOption(7, "Retries", "How often to retry", 3, 1, 10); fileName_ = "/x/My.ini"; }
//   };
//   MyOptions options;
//   options.loadAndSave();                 // values from the file, then the file rewritten complete
//   int retries = options.getInt(7);       // 1..10 whatever the file held
//
// Ini form of an option: the section named by the key holds "Description" and "Value" (bool "1"/"0",
// double "%.14f", int "%d", text as stored), written locale-free. Sections that name no declared option
// are dropped by the next save; descriptions always come from the declarations.
//
// A file stored encrypted as a whole (as an older version's migration could leave it) is decrypted with
// the local key set when read and written plain again by save. The text may start with a UTF-8 or UTF-16
// byte-order mark (ini_file.h). A file that exists but cannot be used is reported at error level by load
// and never replaced by defaults: the next save first renames it aside to "<file>.<yyyymmdd-hhnnss>.<why>",
// "why" being "unreadable" (this user may not read it), "undecryptable" (stored encrypted, other keys) or
// "unrecognised" (no ini text), and refuses to write while it cannot be put aside. An option set whose
// save never writes (another program's file) so never touches it.
//
// No lock: options are declared and loaded before worker threads start and afterwards set on one thread
// only; a reader on another thread of an option that can change must bring its own guard.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

namespace vms_common::kova_core {

class OptionsInterface {
public:
    // load, then save; true when the save worked.
    virtual bool loadAndSave() = 0;
    // Reads the file; a missing or empty file gives every option its default, and so does one that
    // cannot be read or parsed, which is first kept aside (see above).
    virtual void load() = 0;
    // Writes every declared option to the file (atomically), creating its folder; false when nothing
    // was written (logged).
    virtual bool save() = 0;
    // As load, from ini text instead of the file.
    virtual void loadFromText(const std::string& text) = 0;
    // The text save would write.
    virtual std::string toText() const = 0;
    // Undeclared ids give false, 0.0, 0 and "".
    virtual bool getBool(int id) const = 0;
    virtual double getDouble(int id) const = 0;
    virtual int getInt(int id) const = 0;
    // The value, or the option's default when the value is empty.
    virtual std::string getString(int id) const = 0;
    // Setters change memory only and ignore undeclared ids; numbers are clamped into their range.
    virtual void setBool(int id, bool value) = 0;
    virtual void setDouble(int id, double value) = 0;
    virtual void setInt(int id, int value) = 0;
    virtual void setString(int id, const std::string& value) = 0;
    virtual ~OptionsInterface() = default;
};

class IniOptions : public OptionsInterface {
public:
    template <typename T>
    struct Option {
        std::string key;  // the ini section
        std::string description;
        T defaultValue;
        T value;
        T minimum;  // numbers only
        T maximum;
    };

    IniOptions();
    ~IniOptions() override;

    bool loadAndSave() override;
    void load() override;
    bool save() override;
    void loadFromText(const std::string& text) override;
    std::string toText() const override;
    bool getBool(int id) const override;
    double getDouble(int id) const override;
    int getInt(int id) const override;
    std::string getString(int id) const override;
    // Replaces the default of a text option (an unknown id changes nothing); a value read or set stays.
    void setTextDefault(int id, const std::string& value);
    void setBool(int id, bool value) override;
    // NaN is ignored.
    void setDouble(int id, double value) override;
    void setInt(int id, int value) override;
    // A text holding CR, LF or NUL is refused (logged): it could not be written as one ini value.
    void setString(int id, const std::string& value) override;

    // Declares an option (value = default), replacing one of the same id and type.
    void addOption(int id, const std::string& key, const std::string& description, bool defaultValue);
    void addOption(int id, const std::string& key, const std::string& description, double defaultValue, double minimum,
                   double maximum);
    void addOption(int id, const std::string& key, const std::string& description, int defaultValue, int minimum,
                   int maximum);
    void addOption(int id, const std::string& key, const std::string& description, const std::string& defaultValue);
    // So that a text literal declares a text option, not a bool one.
    void addOption(int id, const std::string& key, const std::string& description, const char* defaultValue)
    {
        addOption(id, key, description, std::string(defaultValue));
    }

    // Sets every option from the ini: the "Value" of its section, the declared default when absent
    // (bool and number also when empty), numbers clamped into their range.
    void readOptions(const kova::TIniFile& ini);
    // Writes "Value" and "Description" of every option: bools, doubles, ints, then texts, each by id.
    void writeOptions(kova::TIniFile& ini) const;

    const std::string& fileName() const { return fileName_; }
    const std::map<int, Option<bool>>& boolOptions() const { return boolOptions_.all(); }
    const std::map<int, Option<double>>& doubleOptions() const { return doubleOptions_.all(); }
    const std::map<int, Option<int>>& intOptions() const { return intOptions_.all(); }
    const std::map<int, Option<std::string>>& textOptions() const { return textOptions_.all(); }

protected:
    std::string fileName_;  // full path of the ini file; set by the option set

private:
    // The options of one type by id, with a direct index for the small ids option sets use, so that a
    // getter called on every use costs an array access instead of a tree walk.
    template <typename T>
    class OptionMap {
    public:
        OptionMap() = default;
        OptionMap(const OptionMap& other) : options_(other.options_) { reindex(); }
        OptionMap& operator=(const OptionMap& other)
        {
            options_ = other.options_;
            reindex();
            return *this;
        }

        const Option<T>* find(int id) const
        {
            if (id >= 0 && id < indexLimit) {
                return static_cast<size_t>(id) < index_.size() ? index_[static_cast<size_t>(id)] : nullptr;
            }
            auto it = options_.find(id);
            return it == options_.end() ? nullptr : &it->second;
        }
        Option<T>* find(int id) { return const_cast<Option<T>*>(static_cast<const OptionMap&>(*this).find(id)); }
        void declare(int id, Option<T> option)
        {
            options_[id] = std::move(option);
            reindex();
        }
        std::map<int, Option<T>>& all() { return options_; }
        const std::map<int, Option<T>>& all() const { return options_; }

    private:
        static constexpr int indexLimit = 1024;

        void reindex()
        {
            index_.clear();
            for (auto& [id, option] : options_) {
                if (id >= 0 && id < indexLimit) {
                    index_.resize(std::max(index_.size(), static_cast<size_t>(id) + 1), nullptr);
                    index_[static_cast<size_t>(id)] = &option;
                }
            }
        }

        std::map<int, Option<T>> options_;
        std::vector<Option<T>*> index_;  // points into options_, whose nodes never move
    };

    // Notes (and logs) that the file on disk cannot be used.
    void markUnusable(const char* suffix, const std::string& why);
    // Renames the unusable file aside; false when it is still in place.
    bool keepAside();

    OptionMap<bool> boolOptions_;
    OptionMap<double> doubleOptions_;
    OptionMap<int> intOptions_;
    OptionMap<std::string> textOptions_;
    // Set by load when the file on disk could not be used: save must put it aside before writing.
    struct Unusable {
        std::string suffix;  // empty: the file (if any) was read
        std::string why;
    };
    Unusable unusable_;
};

// Port options keep 65536 as their declared maximum (that is what their files hold), but a port is 16
// bits: this is the port an option gives, clamped to 0..65535. Every user of a port option goes through
// it.
uint16_t toPort(int value);
uint16_t getPortOption(const OptionsInterface& options, int id);

}  // namespace vms_common::kova_core
