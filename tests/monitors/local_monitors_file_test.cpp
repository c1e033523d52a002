// The local monitors file through the real settings encryption: a new file, the current form read back
// key by key, the two older tag forms and their migration, the servers that took note of it, and a write
// that fails half way (file size limit) or whose writer is killed mid-rewrite, each leaving a whole file, and
// a failed rewrite written when the controller goes.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/model/screentags/screen_tags.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class LocalMonitorsFileTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    std::string path() const { return dir.file("localmonitors.ini"); }

    // Writes the file as an older or current client would have: the same whole-file encryption.
    void writeStored(const std::vector<std::vector<std::string>>& entries)
    {
        kova::TIniFile ini(path(), crypto::settingsIniCipher(), false);
        for (const auto& entry : entries) {
            ini.writeString(entry[0], entry[1], entry[2]);
        }
        ASSERT_TRUE(ini.writeFile());
    }

    kova::TIniFile stored() const { return kova::TIniFile(path(), crypto::settingsIniCipher(), false); }

    // A screen's monitor in the model, as the start-up makes one.
    TKovaMonitor* addLocal(MonitorsCtrl& ctrl, int index)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setNotify(false);
        monitor->setType(ILayoutMonitorView::kLocalScreen);
        monitor->setScreenIndex(index);
        monitor->setTag(std::to_string(index));
        monitor->setName("Monitor " + std::to_string(index + 1));
        monitor->setId(std::string(32, static_cast<char>('a' + index)));
        monitor->setNotify(true);
        ctrl.model().monitors.Add(monitor);
        return monitor;
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedLogCapture log;
};

TEST_F(LocalMonitorsFileTest, ANewFileIsFlaggedAndWrittenInTheCurrentForm)
{
    MonitorsCtrl ctrl(path());
    ctrl.locals().file().loadFromIni();
    EXPECT_TRUE(log.sink().contains("Migrate Monitors] - empty localmonitors.ini"));
    EXPECT_TRUE(ctrl.locals().file().emptyLocalFile());
    EXPECT_TRUE(ctrl.locals().file().saveRequired());
    EXPECT_TRUE(ctrl.locals().file().storedLocalMonitors().empty());

    addLocal(ctrl, 0)->setPrimary(true);
    addLocal(ctrl, 1);
    ctrl.saveLocalMonitors();
    // Encrypted on disk, never plain.
    const std::string raw = vexor::test::readFile(path());
    EXPECT_EQ(raw.rfind("RYXENC_", 0), 0U);
    EXPECT_EQ(raw.find("Monitor 1"), std::string::npos);
    // The settings bar gets the stored form, which reads back through the same cipher.
    const std::string text = ctrl.locals().file().localMonitorsText();
    EXPECT_EQ(text.rfind("RYXENC_", 0), 0U);
    kova::TIniFile fromText(crypto::settingsIniCipher(), false);
    fromText.setText(text);
    EXPECT_EQ(fromText.readString("1", "name", ""), "Monitor 2");

    const kova::TIniFile ini = stored();
    EXPECT_EQ(ini.readString("Version", "Value", ""), "3");
    EXPECT_TRUE(ini.sectionExists("0"));
    EXPECT_TRUE(ini.sectionExists("1"));
    EXPECT_EQ(ini.getSections().size(), 3U);
    const std::vector<std::vector<std::string>> keys = {
        {"startup", "0"},      {"active", "0"},     {"primary", "1"},     {"type", "0"},
        {"screenindex", "0"},  {"pixelwidth", "0"}, {"pixelheight", "0"}, {"id", std::string(32, 'a')},
        {"name", "Monitor 1"}, {"address", ""},     {"tag", "0"},         {"plugname", ""},
    };
    for (const auto& key : keys) {
        EXPECT_EQ(ini.readString("0", key[0], "<absent>"), key[1]) << key[0];
    }
    for (const char* absent : {"oldtag", "screenserial", "migratedservers"}) {
        EXPECT_FALSE(ini.valueExists("0", absent)) << absent;
    }
}

// A local monitor renamed and not saved: reloading (the settings bar's Revert and "No") gives it its stored
// name back, and a second reload changes nothing more.
TEST_F(LocalMonitorsFileTest, AReloadGivesARenamedLocalMonitorItsStoredNameBack)
{
    MonitorsCtrl ctrl(path());
    addLocal(ctrl, 0)->setPrimary(true);
    TKovaMonitor* second = addLocal(ctrl, 1);
    ctrl.saveLocalMonitors();
    second->setName("Walk monitor");
    ctrl.reload();
    ASSERT_EQ(ctrl.model().getMonitorCount(), 2);
    EXPECT_EQ(second->name(), "Monitor 2");
    EXPECT_TRUE(ctrl.locals().file().storedLocalMonitors().empty()) << "each record taken by its screen's monitor";
    ctrl.reload();
    EXPECT_EQ(second->name(), "Monitor 2");
    EXPECT_FALSE(ctrl.isModified());
}

TEST_F(LocalMonitorsFileTest, TheCurrentFormReadsBackEveryKey)
{
    MonitorsCtrl writer(path());
    TKovaMonitor* monitor = addLocal(writer, 1);
    monitor->setStartup(true);
    monitor->screenIdentity().pixelWidth = 2560;
    monitor->screenIdentity().pixelHeight = 1440;
    monitor->screenIdentity().plugName = "HDMI-1";
    monitor->screenIdentity().oldTag = "old-one";
    monitor->screenIdentity().screenSerial = "SN42";
    monitor->screenIdentity().migratedServers = {5, 12, 7};
    writer.saveLocalMonitors();
    EXPECT_EQ(stored().readString("1", "migratedservers", ""), "5,7,12");

    int changes = 0;
    MonitorsCtrl reader(path());
    reader.locals().file().loadFromIni();
    EXPECT_FALSE(reader.locals().file().emptyLocalFile());
    // The old tag still waits for the servers.
    EXPECT_TRUE(reader.locals().file().tagMigrationRequired());
    ASSERT_EQ(reader.locals().file().storedLocalMonitors().size(), 1U);
    TKovaMonitor& read = *reader.locals().file().storedLocalMonitors()[0];
    read.onChanged = [&] { ++changes; };
    EXPECT_EQ(read.kind(), ILayoutMonitorView::kLocalScreen);
    EXPECT_NE(read.window(), nullptr);
    EXPECT_EQ(read.screenIndex(), 1);
    EXPECT_EQ(read.tag(), "1");
    EXPECT_EQ(read.name(), "Monitor 2");
    EXPECT_EQ(read.id(), std::string(32, 'b'));
    EXPECT_TRUE(read.isStartup());
    EXPECT_EQ(read.screenIdentity().pixelWidth, 2560);
    EXPECT_EQ(read.screenIdentity().pixelHeight, 1440);
    EXPECT_EQ(read.screenIdentity().plugName, "HDMI-1");
    EXPECT_EQ(read.screenIdentity().oldTag, "old-one");
    EXPECT_EQ(read.screenIdentity().screenSerial, "SN42");
    EXPECT_EQ(read.screenIdentity().migratedServers, (std::set<uint64_t>{5, 7, 12}));
    EXPECT_TRUE(read.notifyEnabled());
    EXPECT_EQ(changes, 0);

    // Emptied, the three keys go.
    monitor->screenIdentity().oldTag = "";
    monitor->screenIdentity().screenSerial = "";
    monitor->screenIdentity().migratedServers.clear();
    writer.saveLocalMonitors();
    for (const char* absent : {"oldtag", "screenserial", "migratedservers"}) {
        EXPECT_FALSE(stored().valueExists("1", absent)) << absent;
    }
}

TEST_F(LocalMonitorsFileTest, SectionsReadByTheirRules)
{
    writeStored({
        {"Version", "Value", "3"},
        // Primary reads active whatever "active" says.
        {"0", "screenindex", "0"},
        {"0", "primary", "1"},
        {"0", "active", "0"},
        {"0", "migratedservers", "7,3,12"},
        // One bad piece is skipped; the rest of the value, the monitor and the sections after it stay.
        {"1", "screenindex", "1"},
        {"1", "active", "1"},
        {"1", "migratedservers", "7,x,,-1,18446744073709551616,12"},
        // Another client's monitor never comes from this file.
        {"5", "type", "2"},
        {"5", "screenindex", "5"},
        // A second version section in another case is no monitor.
        {"version", "Value", "3"},
        {"2", "screenindex", "2"},
    });
    MonitorsCtrl ctrl(path());
    ctrl.locals().file().loadFromIni();
    std::map<int, TKovaMonitor*> byIndex;
    for (const auto& monitor : ctrl.locals().file().storedLocalMonitors()) {
        byIndex[monitor->screenIndex()] = monitor.get();
    }
    ASSERT_EQ(ctrl.locals().file().storedLocalMonitors().size(), 3U);
    ASSERT_EQ(byIndex.size(), 3U);
    ASSERT_EQ(byIndex.count(5), 0U);
    EXPECT_TRUE(byIndex[0]->isPrimary());
    EXPECT_TRUE(byIndex[0]->isActive());
    EXPECT_EQ(byIndex[0]->screenIdentity().migratedServers, (std::set<uint64_t>{3, 7, 12}));
    EXPECT_FALSE(byIndex[1]->isPrimary());
    EXPECT_TRUE(byIndex[1]->isActive());
    EXPECT_EQ(byIndex[1]->screenIdentity().migratedServers, (std::set<uint64_t>{7, 12}));
    EXPECT_FALSE(byIndex[2]->isActive());
    EXPECT_TRUE(log.sink().contains("migratedservers piece 'x' is no server id"));
    EXPECT_FALSE(ctrl.locals().file().tagMigrationRequired());
}

TEST_F(LocalMonitorsFileTest, OlderTagsBecomeScreenIndexesAndUnknownOnesStayAsOldTags)
{
    const std::string uuid1 = vms_common::kova_core::screenTagUuid(1);
    const std::string base64Of1 =
        QByteArray::fromHex(QString::fromStdString(uuid1).remove('-').toLatin1()).toBase64().toStdString();
    struct Case {
        int version;
        std::string tag;
        int screenIndex;
        std::string wantTag;
        std::string wantOldTag;
    };
    const std::vector<Case> cases = {
        {1, base64Of1, 4, "1", ""},
        {1, "bm90IGEgc2NyZWVu", 4, "4", "bm90IGEgc2NyZWVu"},
        {2, uuid1, 4, "1", ""},
        {2, "12345678-1234-1234-1234-123456789abc", 3, "3", "12345678-1234-1234-1234-123456789abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        writeStored({{"Version", "Value", std::to_string(c.version)},
                     {"s", "tag", c.tag},
                     {"s", "screenindex", std::to_string(c.screenIndex)}});
        MonitorsCtrl ctrl(path());
        ctrl.locals().file().loadFromIni();
        EXPECT_FALSE(ctrl.locals().file().emptyLocalFile());
        // Flagged even when every tag was known.
        EXPECT_TRUE(ctrl.locals().file().tagMigrationRequired());
        ASSERT_EQ(ctrl.locals().file().storedLocalMonitors().size(), 1U);
        EXPECT_EQ(ctrl.locals().file().storedLocalMonitors()[0]->tag(), c.wantTag);
        EXPECT_EQ(ctrl.locals().file().storedLocalMonitors()[0]->screenIdentity().oldTag, c.wantOldTag);
    }
}

TEST_F(LocalMonitorsFileTest, AnUnknownVersionReadsNothingAndSetsNoFlag)
{
    writeStored({{"Version", "Value", "9"}, {"0", "name", "Kept"}});
    MonitorsCtrl ctrl(path());
    ctrl.locals().file().loadFromIni();
    EXPECT_TRUE(ctrl.locals().file().storedLocalMonitors().empty());
    EXPECT_FALSE(ctrl.locals().file().saveRequired());
    EXPECT_FALSE(ctrl.locals().file().tagMigrationRequired());
}

TEST_F(LocalMonitorsFileTest, AServerMarkedForAnOldTagIsRecordedAndSaved)
{
    MonitorsCtrl ctrl(path());
    TKovaMonitor* monitor = addLocal(ctrl, 0);
    monitor->screenIdentity().oldTag = "OLD";
    ctrl.markTagsMigrated({"NONE"}, 4);
    // Nothing changed: no save.
    EXPECT_FALSE(log.sink().contains("Updating "));
    EXPECT_TRUE(vexor::test::readFile(path()).empty());

    ctrl.markTagsMigrated({"NONE", "OLD"}, 9);
    ctrl.markTagsMigrated({"OLD"}, 9);
    EXPECT_EQ(monitor->screenIdentity().migratedServers, (std::set<uint64_t>{9}));
    EXPECT_EQ(stored().readString("0", "migratedservers", ""), "9");
    EXPECT_TRUE(log.sink().contains("[Migrate Monitors] --- Marking server as updated"));
}

TEST_F(LocalMonitorsFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole)
{
    MonitorsCtrl ctrl(path());
    addLocal(ctrl, 0);
    ctrl.saveLocalMonitors();
    const std::string before = vexor::test::readFile(path());
    ASSERT_FALSE(before.empty());

    addLocal(ctrl, 1)->screenIdentity().plugName = std::string(8000, 'p');
    {
        vexor::test::ScopedFileSizeLimit limit(before.size() + 64);
        ctrl.saveLocalMonitors();
    }
    EXPECT_EQ(vexor::test::readFile(path()), before);
    EXPECT_EQ(stored().getSections().size(), 2U);
}

// A rewrite that failed during the session (here the file size limit) is written when the controller goes:
// the file then holds the change, put in place by a rename (a hard link to the old file keeps the old bytes,
// so nothing was rewritten in place) with no temporary file left. An unmodified ini writes nothing then.
TEST_F(LocalMonitorsFileTest, TheDestructorWritesARewriteThatFailedEarlier)
{
    const std::string kept = dir.file("kept.ini");
    std::string before;
    {
        auto ctrl = std::make_unique<MonitorsCtrl>(path());
        addLocal(*ctrl, 0);
        ctrl->saveLocalMonitors();
        before = vexor::test::readFile(path());
        ASSERT_FALSE(before.empty());
        std::filesystem::create_hard_link(path(), kept);

        addLocal(*ctrl, 1)->screenIdentity().plugName = std::string(8000, 'p');
        {
            vexor::test::ScopedFileSizeLimit limit(before.size() + 64);
            ctrl->saveLocalMonitors();
        }
        ASSERT_EQ(vexor::test::readFile(path()), before) << "the limited write went through";
        ctrl.reset();
    }
    const kova::TIniFile after = stored();
    EXPECT_EQ(after.readInteger("Version", "Value", -1), 3);
    const std::string plug = after.readString("1", "plugname", "");
    EXPECT_TRUE(plug == std::string(8000, 'p')) << plug.size() << " bytes";
    EXPECT_EQ(after.readString("0", "name", ""), "Monitor 1");
    EXPECT_EQ(vexor::test::readFile(kept), before);
    EXPECT_FALSE(std::filesystem::equivalent(path(), kept));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "localmonitors.ini" || name == "kept.ini") << name;
    }

    // Saved and then removed by someone else: an ini with nothing unsaved does not bring it back.
    {
        MonitorsCtrl ctrl(path());
        addLocal(ctrl, 0);
        ctrl.saveLocalMonitors();
        ASSERT_TRUE(std::filesystem::remove(path()));
    }
    EXPECT_FALSE(std::filesystem::exists(path()));
}

// A writer killed with SIGKILL while it rewrites the file: what is left is the old or the new file whole,
// never a torn one. The child tells through a pipe when its rewriting starts; the kill follows the first
// change of its temporary file that inotify reports, so it lands inside a write (at worst just after it).
TEST_F(LocalMonitorsFileTest, AWriterKilledMidRewriteLeavesAWholeFile)
{
    MonitorsCtrl ctrl(path());
    addLocal(ctrl, 0);
    TKovaMonitor* second = addLocal(ctrl, 1);
    const std::string first = std::string(6000, 'a');
    const std::string next = std::string(9000, 'b');
    second->screenIdentity().plugName = first;
    ctrl.saveLocalMonitors();
    ASSERT_EQ(stored().readString("1", "plugname", ""), first);
    const std::string temporaryPrefix = ".localmonitors.ini.";
    const auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(temporaryPrefix, 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    };

    int caughtMidWrite = 0;
    for (int attempt = 0; attempt < 5 && caughtMidWrite == 0; ++attempt) {
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_MODIFY), 0);
        int ready[2];
        ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const char byte = 'r';
            if (write(ready[1], &byte, 1) != 1) {
                _exit(1);
            }
            for (long round = 0;; ++round) {
                second->screenIdentity().plugName = round % 2 == 0 ? next : first;
                ctrl.saveLocalMonitors();
            }
        }
        close(ready[1]);
        // A failed assertion below still ends the writer.
        struct LocalFileReaper {
            pid_t pid;
            bool reaped = false;
            ~LocalFileReaper()
            {
                if (!reaped) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
            }
        } reaper{child};
        pollfd started{ready[0], POLLIN, 0};
        ASSERT_EQ(poll(&started, 1, 30000), 1) << "the writer did not start within 30 s";
        close(ready[0]);
        bool killed = false;
        alignas(inotify_event) char events[4096];
        while (!killed) {
            pollfd changed{watch, POLLIN, 0};
            ASSERT_EQ(poll(&changed, 1, 30000), 1) << "no write seen within 30 s";
            const ssize_t length = read(watch, events, sizeof(events));
            ASSERT_GT(length, 0);
            for (char* at = events; at < events + length && !killed;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string(event->name).rfind(temporaryPrefix, 0) == 0) {
                    kill(child, SIGKILL);
                    killed = true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        reaper.reaped = true;
        close(watch);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Deciphered and read whole: both sections, the plug name one of the two written, never a part.
        const kova::TIniFile left = stored();
        EXPECT_EQ(left.readInteger("Version", "Value", -1), 3) << attempt;
        EXPECT_EQ(left.readString("0", "name", ""), "Monitor 1") << attempt;
        const std::string plug = left.readString("1", "plugname", "");
        EXPECT_TRUE(plug == first || plug == next) << attempt << ": " << plug.size() << " bytes";
        const std::vector<std::string> stale = temporaries();
        caughtMidWrite += stale.empty() ? 0 : 1;
        for (const std::string& name : stale) {
            std::filesystem::remove(dir.path() + "/" + name);
        }
    }
    EXPECT_GT(caughtMidWrite, 0) << "no kill landed before the new file replaced the old one";
}

}  // namespace
