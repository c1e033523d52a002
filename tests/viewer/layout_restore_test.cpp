// Video-wall restore files on disk: which monitors get one, the file named by the monitor's tag, the
// encrypted content (the layout's section and four keys per live and playback panel), the layout's ini
// afterwards, and a writer killed or stopped by a file-size limit in the middle of the write leaving the
// previous file whole.
#include "client/viewer/layouts/layout_restore.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_monitor.h"
#include "common/base/ini/ini_file.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace layout_restore_test {

using namespace layouts_test;
namespace engine = vms_common::kova_core_client;

// A monitor as the monitors controller holds it; nothing is sent in these tests.
class FakeMonitor : public ILayoutMonitor {
public:
    FakeMonitor(int32_t kind, bool active, std::string tag, TLayout* layout)
        : kind_(kind), active_(active), tag_(std::move(tag)), layout_(layout)
    {
    }
    int32_t kind() const override { return kind_; }
    bool isActive() const override { return active_; }
    std::string tag() const override { return tag_; }
    std::string name() const override { return "Screen " + tag_; }
    TLayout* layout() const override { return layout_; }
    bool send(vms_common::network::TNVPacket&) override { return false; }

private:
    int32_t kind_;
    bool active_;
    std::string tag_;
    TLayout* layout_;
};

class ScopedStatusOption {
public:
    explicit ScopedStatusOption(bool on)
        : old_(engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::LoadViewerPanelFromStatus))
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::LoadViewerPanelFromStatus, on);
    }
    ~ScopedStatusOption()
    {
        engine::ClientEnvironment::instance().options.setBool(engine::ClientOption::LoadViewerPanelFromStatus, old_);
    }
    ScopedStatusOption(const ScopedStatusOption&) = delete;
    ScopedStatusOption& operator=(const ScopedStatusOption&) = delete;

private:
    bool old_;
};

// A live panel showing camera 7 of server 5 (selected), a clock and a playback panel of server
// 18446744073709551615 camera 9, in a layouts ini of its own; the panels are not loaded yet.
std::string lobbyText(int extraClocks = 0)
{
    std::string text = "[Lobby]\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\n"
                       "Panel.1.Type=1\r\nPanel.1.Width=400\r\nPanel.1.Height=300\r\nPanel.1.ServerId=5\r\n"
                       "Panel.1.DeviceId=7\r\n"
                       "Panel.2.Type=19\r\nPanel.2.Left=400\r\nPanel.2.Width=200\r\nPanel.2.Height=150\r\n"
                       "Panel.3.Type=2\r\nPanel.3.Top=300\r\nPanel.3.Width=400\r\nPanel.3.Height=300\r\n"
                       "Panel.3.ServerId=18446744073709551615\r\nPanel.3.DeviceId=9\r\n";
    for (int i = 4; i < 4 + extraClocks; ++i) {
        const std::string prefix = "Panel." + std::to_string(i) + ".";
        text += prefix + "Type=19\r\n" + prefix + "Left=600\r\n" + prefix + "Width=200\r\n" + prefix +
                "Height=150\r\n" + prefix + "Name=Clock number " + std::to_string(i) + "\r\n";
    }
    text += "PanelCount=" + std::to_string(3 + extraClocks) + "\r\n";
    return text;
}

class RestoreFileTest : public ::testing::Test, public WithApp {
protected:
    RestoreFileTest() : keys(dir), settings(dir.path() + "/")
    {
        layout.sectionName = "Lobby";
        layoutsIni->setText(lobbyText());
        layout.loadFromIni(layoutsIni);
    }

    void load(int extraClocks)
    {
        layoutsIni->setText(lobbyText(extraClocks));
        layout.loadFromIni(layoutsIni);
    }

    std::string path(const std::string& tag) const { return restoreLayoutPath(settings, tag); }

    // The file read back with the local key set.
    std::unique_ptr<kova::TIniFile> readBack(const std::string& tag) const
    {
        return std::make_unique<kova::TIniFile>(path(tag), crypto::settingsIniCipher(), false);
    }

    QStringList files() const
    {
        return QDir(QString::fromStdString(settings + "restoreLayouts")).entryList(QDir::Files);
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys;
    std::string settings;
    std::shared_ptr<kova::TIniFile> layoutsIni = std::make_shared<kova::TIniFile>(nullptr, false);
    TLayout layout;
};

TEST_F(RestoreFileTest, AnEncryptedFileHoldsTheSectionAndFourKeysPerVideoPanel)
{
    ScopedStatusOption option(false);
    FakeMonitor monitor(0, true, "P0T0CYAyVQ2/wtnfA/lvIg==", &layout);
    saveRestoreLayouts({&monitor}, settings);
    EXPECT_TRUE(layout.panelsLoaded) << "panels never loaded are loaded first";
    EXPECT_EQ(layout.iniFile, layoutsIni) << "without the option the layout keeps its ini";
    EXPECT_EQ(files(), QStringList{QStringLiteral("P0T0CYAyVQ2_wtnfA_lvIg.ini")});
    const std::string raw = vexor::test::readFile(path(monitor.tag()));
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.find("PanelCount"), std::string::npos) << "the file is stored encrypted";

    const auto file = readBack(monitor.tag());
    EXPECT_EQ(file->getSections(), std::vector<std::string>{"Lobby"});
    EXPECT_EQ(file->readString("Lobby", "PanelCount", ""), "3");
    EXPECT_EQ(file->readString("Lobby", "Width", ""), "1280");
    EXPECT_EQ(file->readString("Lobby", "Panel.1.deviceuid", "absent"), "") << "no viewer: an empty uid";
    EXPECT_EQ(file->readString("Lobby", "Panel.1.ServerId", ""), "5");
    EXPECT_EQ(file->readString("Lobby", "Panel.1.DeviceId", ""), "7");
    EXPECT_EQ(file->readString("Lobby", "Panel.1.Selected", ""), "0");
    EXPECT_FALSE(file->valueExists("Lobby", "Panel.2.deviceuid")) << "a clock shows no camera";
    EXPECT_FALSE(file->valueExists("Lobby", "Panel.2.Selected"));
    EXPECT_EQ(file->readString("Lobby", "Panel.3.ServerId", ""), "18446744073709551615");
    EXPECT_EQ(file->readString("Lobby", "Panel.3.DeviceId", ""), "9");
}

TEST_F(RestoreFileTest, TheSelectedFlagIsTheOneShownNow)
{
    ScopedStatusOption option(false);
    FakeMonitor monitor(0, true, "A", &layout);
    layout.showPanels();
    layout.getPanel(2)->setSelected(true);
    saveRestoreLayouts({&monitor}, settings);
    EXPECT_EQ(readBack("A")->readString("Lobby", "Panel.3.Selected", ""), "1");
}

TEST_F(RestoreFileTest, WithTheStatusOptionTheLayoutKeepsTheRestoreFileAsItsIni)
{
    ScopedStatusOption option(true);
    FakeMonitor monitor(0, true, "B", &layout);
    saveRestoreLayouts({&monitor}, settings);
    ASSERT_NE(layout.iniFile, layoutsIni);
    EXPECT_EQ(layout.iniFile->fileName(), path("B"));
    EXPECT_TRUE(layout.iniFile->isEncrypted());
}

TEST_F(RestoreFileTest, OnlyActiveLocalMonitorsWithAnOrdinaryLayoutGetAFile)
{
    ScopedStatusOption option(false);
    TFullScreenLayout fullScreen;
    TLayout empty;
    empty.sectionName = "Empty";
    FakeMonitor remote(2, true, "remote", &layout);
    FakeMonitor decoder(1, true, "decoder", &layout);
    FakeMonitor inactive(0, false, "inactive", &layout);
    FakeMonitor full(0, true, "full", &fullScreen);
    FakeMonitor none(0, true, "none", nullptr);
    FakeMonitor untagged(0, true, "..==", &layout);
    FakeMonitor local(0, true, "local", &empty);
    saveRestoreLayouts({&remote, &decoder, nullptr, &inactive, &full, &none, &untagged, &local}, settings);
    EXPECT_EQ(files(), QStringList{QStringLiteral("local.ini")});
    EXPECT_EQ(readBack("local")->readString("Empty", "name", ""), "Empty") << "an empty layout keeps its section";
}

struct NameCase {
    std::string tag;
    std::string fileName;
};

class RestoreFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RestoreFileNameTest, KeepsOnlyCharactersSafeInAFileName)
{
    EXPECT_EQ(restoreLayoutFileName(GetParam().tag), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(Tags, RestoreFileNameTest,
                         ::testing::Values(NameCase{"+A/I6ZRRVE6PY6kPXtfVNQ==", "-A_I6ZRRVE6PY6kPXtfVNQ"},
                                           NameCase{"0123456789abcdef0123456789ABCDEF",
                                                    "0123456789abcdef0123456789ABCDEF"},
                                           NameCase{"../../etc/passwd", "_.._etc_passwd"}, NameCase{"..", ""},
                                           NameCase{"a\\b\nc\x01 d", "abcd"}, NameCase{"", ""}));

// ---- The previous file survives a writer that dies or hits the file-size limit

class RestoreFileCrashTest : public RestoreFileTest {
protected:
    // Writes the first file and keeps its bytes.
    void writeFirst(FakeMonitor& monitor)
    {
        saveRestoreLayouts({&monitor}, settings);
        first = vexor::test::readFile(path(monitor.tag()));
        ASSERT_FALSE(first.empty());
        // A bigger layout from now on, so that a write takes a while and needs room.
        load(400);
        layout.showPanels();
    }

    // The file decrypts to a whole layout section: the first one or a completely written second one.
    void expectWhole(const std::string& tag)
    {
        const auto file = readBack(tag);
        const std::string count = file->readString("Lobby", "PanelCount", "missing");
        EXPECT_TRUE(count == "3" || count == "403") << count;
        if (count == "403") {
            EXPECT_EQ(file->readString("Lobby", "Panel.403.Name", ""), "Clock number 403");
        } else {
            EXPECT_EQ(vexor::test::readFile(path(tag)), first);
        }
    }

    std::string first;
};

// The writer is killed the moment its temporary file beside the restore file takes data (the kernel reports
// the write through inotify), before the new file replaces the old one. Every kill leaves a whole file; at
// least one of a few attempts must be caught in the middle of the write, shown by the temporary it leaves.
TEST_F(RestoreFileCrashTest, AWriterKilledDuringTheWriteLeavesAWholeFile)
{
    ScopedStatusOption option(false);
    FakeMonitor monitor(0, true, "killed", &layout);
    writeFirst(monitor);
    const std::string folder = settings + "restoreLayouts";
    const QString temporaryPrefix = QStringLiteral(".killed.ini.");
    const auto temporaries = [&] {
        return QDir(QString::fromStdString(folder))
            .entryList({temporaryPrefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    };
    int caughtMidWrite = 0;
    for (int attempt = 0; attempt < 5 && caughtMidWrite == 0; ++attempt) {
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_MODIFY), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                saveRestoreLayouts({&monitor}, settings);
            }
        }
        // A failed assertion below still ends the writer.
        struct Reaper {
            pid_t pid;
            bool reaped = false;
            ~Reaper()
            {
                if (!reaped) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                }
            }
        } reaper{child};
        bool killed = false;
        alignas(inotify_event) char events[4096];
        while (!killed) {
            pollfd ready{watch, POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 30000), 1) << "no write seen within 30 s";
            const ssize_t length = read(watch, events, sizeof(events));
            ASSERT_GT(length, 0);
            for (char* at = events; at < events + length && !killed;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && QString::fromLatin1(event->name).startsWith(temporaryPrefix)) {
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
        expectWhole(monitor.tag());
        const QStringList left = temporaries();
        caughtMidWrite += left.isEmpty() ? 0 : 1;
        for (const QString& name : left) {
            QFile::remove(QString::fromStdString(folder) + QStringLiteral("/") + name);
        }
    }
    EXPECT_GT(caughtMidWrite, 0) << "no kill landed before the new file replaced the old one";
}

TEST_F(RestoreFileCrashTest, AWriteBeyondTheFileSizeLimitKeepsThePreviousFile)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    ScopedStatusOption option(false);
    FakeMonitor monitor(0, true, "limited", &layout);
    writeFirst(monitor);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(go[1]);
        // The write fails with EFBIG instead of the signal ending the child.
        signal(SIGXFSZ, SIG_IGN);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) {
            _exit(2);
        }
        saveRestoreLayouts({&monitor}, settings);
        _exit(0);
    }
    close(go[0]);
    // Room for less than the new file, set on the running child by the real program.
    const std::string limit = "--fsize=" + std::to_string(first.size() + 512);
    vexor::test::ChildProgram setLimit(prlimit, {prlimit, "--pid", std::to_string(child), limit}, {});
    const vexor::test::ChildEnd end = setLimit.wait(std::chrono::seconds(10));
    const int rc = end.ended ? end.exitCode : -1;
    const char byte = 'g';
    EXPECT_EQ(write(go[1], &byte, 1), 1);
    close(go[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(rc, 0) << "prlimit failed: " << setLimit.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(vexor::test::readFile(path(monitor.tag())), first) << "the previous file stays as it was";
    expectWhole(monitor.tag());
}

}  // namespace layout_restore_test
