// The user's monitors text through the real crypto: only the monitors that are not local, one section
// each named "<name> @ <address>", enciphered with the site key set (never the local one); without a site
// set nothing is handed out. Read back: the site set deciphers it, an older client's plain text is read as
// it is, an enciphered text that does not decipher gives nothing, and local or kind-less sections are left
// out.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_user_text.h"
#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TKovaMonitor> userTextMonitor(int kind, const std::string& name, const std::string& address)
{
    auto monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    monitor->setName(name);
    monitor->setAddress(address);
    monitor->setType(kind);
    monitor->setId(std::string(32, 'c'));
    return monitor;
}

class UserMonitorsText_parser : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    vexor::test::TempDir dir;
    vexor::test::ScopedLogCapture log;
};

TEST_F(UserMonitorsText_parser, OnlyTheMonitorsThatAreNotLocalTravelEncipheredWithTheSiteSet)
{
    vexor::test::ScopedTestKeyFile keys{dir};
    // Kinds without a link of their own here: a decoder station and a hardware decoder, beside a screen.
    auto screen = userTextMonitor(ILayoutMonitorView::kLocalScreen, "Monitor 1", "");
    auto decoder = userTextMonitor(ILayoutMonitorView::kDecoder, "Wall left", "10.0.0.5");
    auto hardware = userTextMonitor(ILayoutMonitorView::kUnsupportedDecoder, "Pelmar 2", "10.0.0.9");
    decoder->screenIdentity().migratedServers = {12, 5};
    const std::optional<std::string> stored = writeUserMonitorsText({screen.get(), decoder.get(), hardware.get()});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("Wall left"), std::string::npos) << "the text is stored enciphered";
    EXPECT_TRUE(crypto::tryDecrypt(*stored, crypto::KeySet::site).has_value());
    EXPECT_FALSE(crypto::tryDecrypt(*stored, crypto::KeySet::local).has_value());

    const std::optional<kova::TIniFile> ini = readUserMonitorsText(*stored);
    ASSERT_TRUE(ini);
    std::vector<std::string> sections = userMonitorSections(*ini);
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"Pelmar 2 @ 10.0.0.9", "Wall left @ 10.0.0.5"}));
    EXPECT_FALSE(ini->sectionExists("Monitor 1 @ "));

    TKovaMonitor back{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    back.loadFromIni(*ini, "Wall left @ 10.0.0.5");
    EXPECT_EQ(back.kind(), ILayoutMonitorView::kDecoder);
    EXPECT_EQ(back.name(), "Wall left");
    EXPECT_EQ(back.address(), "10.0.0.5");
    EXPECT_EQ(back.id(), std::string(32, 'c'));
    EXPECT_EQ(ini->readString("Wall left @ 10.0.0.5", "migratedservers", ""), "5,12");

    // No monitor to keep: a text without sections, which is no failure.
    const std::optional<std::string> none = writeUserMonitorsText({screen.get()});
    ASSERT_TRUE(none);
    const std::optional<kova::TIniFile> empty = readUserMonitorsText(*none);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(userMonitorSections(*empty).empty());
}

TEST_F(UserMonitorsText_parser, WithoutASiteSetNothingIsHandedOut)
{
    vexor::test::ScopedTestKeyFile keys{dir, true, false};
    auto decoder = userTextMonitor(ILayoutMonitorView::kDecoder, "Wall left", "10.0.0.5");
    EXPECT_EQ(writeUserMonitorsText({decoder.get()}), std::nullopt);
    EXPECT_TRUE(log.sink().contains("no site key"));
}

TEST_F(UserMonitorsText_parser, StoredTextsAreReadByTheirForm)
{
    vexor::test::ScopedTestKeyFile keys{dir};
    const std::string plain = "[Version]\r\nValue=3\r\n"
                              "[0]\r\ntype=0\r\nname=Monitor 1\r\n"
                              "[Hall @ 10.0.0.7]\r\ntype=2\r\nname=Hall\r\naddress=10.0.0.7\r\n"
                              "[Odd]\r\nname=no type\r\n"
                              "[Nine @ x]\r\ntype=9\r\n";
    struct StoredCase {
        const char* label;
        std::string stored;
        bool reads;
    };
    const std::string enciphered = crypto::encrypt(plain, crypto::KeySet::site).value_or("");
    const std::string local = crypto::encrypt(plain, crypto::KeySet::local).value_or("");
    ASSERT_FALSE(enciphered.empty());
    const StoredCase cases[] = {
        {"site set", enciphered, true},
        {"an older client's plain text", plain, true},
        {"the local set", local, false},
        {"a cut enciphered text", enciphered.substr(0, enciphered.size() / 2), false},
    };
    for (const StoredCase& c : cases) {
        const std::optional<kova::TIniFile> ini = readUserMonitorsText(c.stored);
        ASSERT_EQ(ini.has_value(), c.reads) << c.label;
        if (ini) {
            // Only the other client's monitor: no version, no local screen, no section without a kind.
            EXPECT_EQ(userMonitorSections(*ini), std::vector<std::string>{"Hall @ 10.0.0.7"}) << c.label;
        }
    }
}

}  // namespace
