/*
 * Turns the sections of an ini file into monitor objects and writes the model's local screens
 * back. One ini object serves both ways: loading reads from it and saving changes it in place, so
 * sections that a save does not touch survive. The version number picks the loading path; the two
 * older versions are read like the current one and then have the tags in storedLocal_ rewritten.
 * The monitors read wait in storedLocal_ for the owner and are not put into the model here, while
 * the flags tell whether tags were migrated or a save is due.
 */
#include "client/monitors/local_monitors_file.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "common/base/ini/ini_file.h"
#include "common/model/screentags/screen_tags.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

#include <cctype>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kLocalFileVersionSection = "Version";
// save writes this number, so a file of version 1 or 2 loads without tag conversion once it has
// been saved.
constexpr int kLocalFileVersion = 3;

bool localFileIsVersionSection(const std::string& name)
{
    const std::string wanted = kLocalFileVersionSection;
    // Equal lengths keep wanted[i] in range below: "Version2" fails here, while "VERSION" goes on
    // and matches.
    if (name.size() != wanted.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(wanted[i]))) {
            return false;
        }
    }
    return true;
}

// Decoders and other clients' monitors belong to the user's settings, never to this file.
bool isLocalMonitorSection(const kova::TIniFile& ini, const std::string& section)
{
    // The name test is needed because a missing "type" counts as a local screen, and save gives
    // the version section just a "Value".
    return !localFileIsVersionSection(section) &&
           ini.readInteger(section, "type", ILayoutMonitorView::kLocalScreen) == ILayoutMonitorView::kLocalScreen;
}

}  // namespace

LocalMonitorsFile::LocalMonitorsFile(const std::string& path, std::function<TKovaMonitor*()> newMonitor)
    : path_(path), newMonitor_(std::move(newMonitor)),
      ini_(std::make_unique<kova::TIniFile>(path_, crypto::settingsIniCipher(), false))
{
}

// Defined here, where TIniFile and TKovaMonitor are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
LocalMonitorsFile::~LocalMonitorsFile() = default;

void LocalMonitorsFile::loadFromIni()
{
    auto& log = vms_common::logger::Logger::instance();
    const kova::TIniFile& ini = *ini_;
    const int version = ini.readInteger(kLocalFileVersionSection, "Value", -1);
    log.normalDebugf("local monitor ini version: %d", version);
    try {
        switch (version) {
        case kLocalFileVersion:
            readLocalMonitors(ini);
            // Cleared after the read has returned: if a section throws, the flag keeps its earlier
            // value and storedLocal_ keeps the monitors read up to then.
            emptyLocalFile_ = false;
            break;
        case 1:
            migrateVersion1(ini);
            emptyLocalFile_ = false;
            tagMigrationRequired_ = true;
            break;
        case 2:
            migrateVersion2(ini);
            emptyLocalFile_ = false;
            tagMigrationRequired_ = true;
            break;
        case -1:
            log.normalDebug("Migrate Monitors] - empty localmonitors.ini");
            saveRequired_ = true;
            emptyLocalFile_ = true;
            break;
        default:
            // A version such as 4 leaves the flags as they were, so it does not ask for a save.
            break;
        }
    } catch (const std::exception& error) {
        log.criticalf("%s failed with exception: %s", "loadFromIni", error.what());
    } catch (...) {
        log.criticalf("%s failed with unknown exception", "loadFromIni");
    }
}

std::vector<MonitorSection> LocalMonitorsFile::parseLocalMonitors(const kova::TIniFile& ini)
{
    std::vector<MonitorSection> found;
    for (const std::string& section : ini.getSections()) {
        if (isLocalMonitorSection(ini, section)) {
            found.push_back(TKovaMonitor::readSection(ini, section));
        }
    }
    return found;
}

std::unique_ptr<TKovaMonitor> LocalMonitorsFile::readLocalMonitor(const kova::TIniFile& ini, const std::string& section)
{
    if (!isLocalMonitorSection(ini, section)) {
        return nullptr;
    }
    // The unique_ptr owns the monitor before the section is applied, so an exception from reading
    // or applying it does not leak the monitor.
    std::unique_ptr<TKovaMonitor> monitor(newMonitor_());
    monitor->applySection(TKovaMonitor::readSection(ini, section));
    return monitor;
}

void LocalMonitorsFile::readLocalMonitors(const kova::TIniFile& ini)
{
    for (const std::string& section : ini.getSections()) {
        std::unique_ptr<TKovaMonitor> monitor = readLocalMonitor(ini, section);
        if (!monitor) {
            continue;
        }
        // A version 3 file can still ask for tag migration, when one of its monitors comes with an
        // old tag.
        if (!monitor->screenIdentity().oldTag.empty()) {
            tagMigrationRequired_ = true;
        }
        storedLocal_.push_back(std::move(monitor));
    }
}

void LocalMonitorsFile::migrateVersion1(const kova::TIniFile& ini)
{
    // Must come before migrateTags, which walks storedLocal_. The read appends without clearing,
    // so a second load on the same object would add the monitors again.
    readLocalMonitors(ini);
    migrateTags(1);
}

void LocalMonitorsFile::migrateVersion2(const kova::TIniFile& ini)
{
    readLocalMonitors(ini);
    migrateTags(2);
}

void LocalMonitorsFile::migrateTags(int version)
{
    auto& log = vms_common::logger::Logger::instance();
    for (const std::unique_ptr<TKovaMonitor>& monitor : storedLocal_) {
        log.normalDebugf("v%d screen index: %d", version, monitor->screenIndex());
        const std::string known = version == 1 ? vms_common::kova_core::convertScreenTagV1(monitor->tag())
                                               : vms_common::kova_core::convertScreenTagV2(monitor->tag());
        std::string tag = vms_common::kova_core::checkTag(known, -1);
        if (tag == "-1") {
            // Not a screen the table knows: the tag is kept as the old tag for the servers' migration and
            // the monitor goes by its own screen index.
            monitor->screenIdentity().oldTag = monitor->tag();
            // With screen index 2 and an unknown tag "X", the old tag becomes "X" and the new tag
            // "2".
            tag = std::to_string(monitor->screenIndex());
        }
        log.normalDebugf("v%d screen old tag: %s", version, monitor->screenIdentity().oldTag.c_str());
        // Comes after the old tag was filled, since this replaces the tag it is copied from.
        monitor->setTag(tag);
        log.normalDebugf("v%d screen tag: %s", version, monitor->tag().c_str());
    }
}

void LocalMonitorsFile::save(const MonitorsModel& model)
{
    vms_common::logger::Logger::instance().normalDebugf("Updating %s", path_.c_str());
    ini_->writeInteger(kLocalFileVersionSection, "Value", kLocalFileVersion);
    for (int i = 0; i < model.getMonitorCount(); ++i) {
        TKovaMonitor* monitor = model.getMonitor(i);
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            // The name is the screen index and not the position i, because the model also holds
            // other kinds: a local screen at position 3 with index 0 goes under "0".
            monitor->saveToIni(*ini_, std::to_string(monitor->screenIndex()));
        }
    }
    // A failed write is logged by the ini and keeps it modified, so the next save tries again.
    ini_->updateFile();
}

void LocalMonitorsFile::clear()
{
    ini_->clear();
}

bool LocalMonitorsFile::writePending()
{
    return ini_->updateFile();
}

std::string LocalMonitorsFile::localMonitorsText() const
{
    return ini_->getText();
}
