// The local monitors file ("localmonitors.ini", whole-file encrypted with the local key set): the monitors of
// this machine's screens as they were last stored, read with the migration of the two older tag forms and
// written from the monitors model.
//
//   LocalMonitorsFile file(path, [&] { return new TKovaMonitor(media, thumbnails); });
//   file.loadFromIni();                              // storedLocalMonitors() for the matching with the screens
//   file.save(model);                                // version 3 and every local monitor of the model
//
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MonitorsModel;
class TKovaMonitor;
struct MonitorSection;

namespace kova {
class TIniFile;
}  // namespace kova

class LocalMonitorsFile {
public:
    // newMonitor makes the monitors a read section becomes (the caller owns them).
    LocalMonitorsFile(const std::string& path, std::function<TKovaMonitor*()> newMonitor);
    ~LocalMonitorsFile();
    LocalMonitorsFile(const LocalMonitorsFile&) = delete;
    LocalMonitorsFile& operator=(const LocalMonitorsFile&) = delete;

    // Reads the version and the monitor sections into the stored local monitors (not into the model):
    // version 3 as it is, versions 1 and 2 with their tags migrated; no version (a new or empty file) sets
    // the save-required and empty-file flags; any other version reads nothing.
    void loadFromIni();
    // readLocalMonitor of every section, in file order; the monitors it gives are stored.
    void readLocalMonitors(const kova::TIniFile& ini);
    // A new monitor read from the section; null for the "Version" section and for a "type" other than 0.
    std::unique_ptr<TKovaMonitor> readLocalMonitor(const kova::TIniFile& ini, const std::string& section);
    // The monitor sections (all but "Version", in any case) of the current form whose "type" is 0, in file
    // order; nothing is built.
    static std::vector<MonitorSection> parseLocalMonitors(const kova::TIniFile& ini);
    // readLocalMonitors, then the tags of that version become screen indexes; an old tag that the
    // version's table does not know stays as the monitor's old tag.
    void migrateVersion1(const kova::TIniFile& ini);
    void migrateVersion2(const kova::TIniFile& ini);
    // Version 3 and every local monitor of the model in model order; the file is written when the ini
    // changed. Sections of monitors that are gone stay. A failed write is logged and keeps the ini modified.
    void save(const MonitorsModel& model);
    // Empties the ini before a save that writes the file anew.
    void clear();
    // Writes the file when the ini holds what a failed save left unwritten; false when that write failed.
    bool writePending();
    // The ini's whole text in its stored (encrypted) form.
    std::string localMonitorsText() const;
    bool emptyLocalFile() const { return emptyLocalFile_; }
    bool tagMigrationRequired() const { return tagMigrationRequired_; }
    // The screens' monitors differ from the file (or it has no version): the next init writes it.
    bool saveRequired() const { return saveRequired_; }
    void setSaveRequired(bool required) { saveRequired_ = required; }
    const std::string& localMonitorsPath() const { return path_; }
    // What loadFromIni read, in file order, for the matching with the screens (which take monitors out).
    std::vector<std::unique_ptr<TKovaMonitor>>& storedLocalMonitors() { return storedLocal_; }

private:
    void migrateTags(int version);

    std::string path_;
    std::function<TKovaMonitor*()> newMonitor_;
    std::unique_ptr<kova::TIniFile> ini_;
    std::vector<std::unique_ptr<TKovaMonitor>> storedLocal_;
    bool emptyLocalFile_ = true;
    bool tagMigrationRequired_ = false;
    bool saveRequired_ = false;
};
