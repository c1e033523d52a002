// The POS and pump settings record: the server's texts (goldens in tests/data/pos/, enciphered by the
// independent ryxenc_check.py with the test's site set) read into pumps and links, the odd section names
// and values a server may send, change tracking, lookups, the ini written back, and the local file.
#include "common/model/pos/pos_settings.h"

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::pos::TPOSSettings;
using vms_common::pos::TPumpDeviceSettings;
using vms_common::pos::TPumpSettings;

// Checks how the POS record is read, changed, searched, saved and shared between threads. The
// parameterised tests encipher a golden, load it under the write lock and let a per-case function
// check the result; the others fill the record by hand or from a plain in-memory ini. The fixture
// starts from a known connection block, so a test can tell values that were kept from values that
// were reset. Link values are compared as flat lists of six numbers, in the order device, preset
// 1, preset 2, grab time, time to preset 2, time to home.
struct LinkValues {
    int deviceId, preset1, preset2, grabImageTime, timeToPreset2, timeToHomePreset;
};

// Flattening lets one comparison cover the whole link and print both lists on failure. The order
// must stay the same as in values(), or fields would be compared with the wrong partners.
std::vector<int> linkValues(const TPumpDeviceSettings& link)
{
    return {link.deviceId, link.preset1, link.preset2, link.grabImageTime, link.timeToPreset2, link.timeToHomePreset};
}

std::vector<int> values(const LinkValues& v)
{
    return {v.deviceId, v.preset1, v.preset2, v.grabImageTime, v.timeToPreset2, v.timeToHomePreset};
}

class PosSettingsText : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(folder);
        // Values a server text must leave alone when it has no connection section.
        settings.active = true;
        // Written straight to the fields, because the setters would raise the modified flag, which
        // the tests expect to be down at the start.
        settings.host = "before.lan";
        settings.port = 1234;
        settings.username = "old-user";
        settings.password = "old-pass";
    }

    // The golden enciphered with the site set by the independent script.
    std::string enciphered(const std::string& golden)
    {
        // The script writes its result to a file, which is read back as the server's text. It
        // needs python to be set by the test body first. The exit code is checked with EXPECT
        // because gtest's fatal assertions cannot be used in a function that returns a value.
        const std::string out = folder.file(golden + ".enc");
        EXPECT_EQ(
            kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py", "encrypt",
                                                 keys->path(), "site", vexor::test::dataDir() + "/pos/" + golden, out}),
            0);
        return vexor::test::readFile(out);
    }

    bool load(const std::string& text)
    {
        // Reading replaces pumps and connection values in place, so it runs under the write lock,
        // as the threaded test at the end also does.
        settings.lockWrite();
        const bool read = vms_common::pos::readPosSettingsText(settings, text);
        settings.unlockWrite();
        return read;
    }

    vexor::test::TempDir folder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
    std::string python;
    vexor::test::ScopedLogCapture log;
    TPOSSettings settings;
};

struct GoldenCase {
    const char* golden;
    std::function<void(const TPOSSettings&, const vexor::test::RecordingLogSink&)> check;
};

// gtest finds this overload by the argument's type and names a failing case by its golden; without
// it the parameter would be printed as raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << c.golden;
}

class PosSettingsText_parser : public PosSettingsText, public ::testing::WithParamInterface<GoldenCase> {};

// Expects the values from SetUp, which shows that the text just read did not touch the connection
// block.
void expectConnectionUntouched(const TPOSSettings& s)
{
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.host, "before.lan");
    EXPECT_EQ(s.port, 1234);
    EXPECT_EQ(s.username, "old-user");
    EXPECT_EQ(s.password, "old-pass");
}

TEST_P(PosSettingsText_parser, TheServersTextReadsAsExpected)
{
    VEXOR_REQUIRE_PROGRAM(script, "python3");
    python = script;
    const GoldenCase& c = GetParam();
    const std::string text = enciphered(c.golden);
    // A starts-with test. It makes sure the load goes through deciphering and not through a plain
    // text.
    ASSERT_EQ(text.rfind("RYXENC_", 0), 0u);
    ASSERT_TRUE(load(text));
    c.check(settings, log.sink());
    // Reading a server's text is not an edit.
    EXPECT_FALSE(settings.modified);
}

INSTANTIATE_TEST_SUITE_P(
    Goldens, PosSettingsText_parser,
    ::testing::Values(GoldenCase{"pump3_only.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     expectConnectionUntouched(s);
                                     ASSERT_EQ(s.pumps.Count(), 1);
                                     EXPECT_EQ(s.pumps[0]->number, 3);
                                     ASSERT_EQ(s.pumps[0]->devices.Count(), 1);
                                     // Device 7 with presets 4 and 5, grab time 6, then 8 seconds
                                     // or other units to preset 2 and 9 to home, each number
                                     // different so that swapped keys show up.
                                     EXPECT_EQ(linkValues(*s.pumps[0]->devices[0]), values({7, 4, 5, 6, 8, 9}));
                                 }},
                      GoldenCase{"empty_connection.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     // None of the five keys (the ini keeps no section without keys at all): the
                                     // defaults, active among them, unlike a new record.
                                     EXPECT_TRUE(s.active);
                                     // SetUp had put before.lan here, so a section that is present
                                     // resets its missing keys to defaults, whereas an absent
                                     // section leaves the record as it was.
                                     EXPECT_EQ(s.host, "");
                                     EXPECT_EQ(s.port, 7500);
                                     EXPECT_EQ(s.username, "");
                                     EXPECT_EQ(s.password, "");
                                     EXPECT_EQ(s.pumps.Count(), 0);
                                 }},
                      GoldenCase{"port_out_of_range.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink& sink) {
                                     // Never the low 16 bits (4464): a port nobody configured.
                                     EXPECT_EQ(s.port, 7500);
                                     // Only the port falls back to its default, with a warning;
                                     // the other four values of the section are still taken, as
                                     // the next lines show.
                                     EXPECT_TRUE(sink.contains("warning", "port 70000 is out of range"));
                                     EXPECT_FALSE(s.active);
                                     EXPECT_EQ(s.host, "pos.station.lan");
                                     EXPECT_EQ(s.username, "till");
                                     EXPECT_EQ(s.password, "s3cret");
                                 }},
                      GoldenCase{"eleven_keys.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     ASSERT_EQ(s.pumps.Count(), 1);
                                     ASSERT_EQ(s.pumps[0]->devices.Count(), 1);
                                     // One link comes out here and two from the twelve-key golden
                                     // below, so a remainder of keys does not start a second link.
                                     EXPECT_EQ(linkValues(*s.pumps[0]->devices[0]), values({11, 3, 4, 5, 6, 7}));
                                 }},
                      GoldenCase{"twelve_keys.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     // Two links, read by index whatever the other keys are called.
                                     ASSERT_EQ(s.pumps.Count(), 1);
                                     ASSERT_EQ(s.pumps[0]->devices.Count(), 2);
                                     EXPECT_EQ(linkValues(*s.pumps[0]->devices[0]), values({21, 13, 14, 15, 16, 17}));
                                     // These are the fallbacks used when a link's keys are not
                                     // found under its index: device 0, presets 1 and 2, times 3,
                                     // 2 and 3. The link is still added to the pump.
                                     EXPECT_EQ(linkValues(*s.pumps[0]->devices[1]), values({0, 1, 2, 3, 2, 3}));
                                 }},
                      GoldenCase{"missing_grab_time.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     ASSERT_EQ(s.pumps.Count(), 1);
                                     EXPECT_EQ(s.pumps[0]->number, 2);
                                     ASSERT_EQ(s.pumps[0]->devices.Count(), 1);
                                     // The second 3 is the fallback for the missing grab time. A
                                     // link created in code starts with 2 instead, as the lookup
                                     // test shows, so the two defaults must not be mixed up.
                                     EXPECT_EQ(linkValues(*s.pumps[0]->devices[0]), values({31, 3, 4, 3, 6, 7}));
                                 }},
                      GoldenCase{"skipped_names.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink&) {
                                     expectConnectionUntouched(s);
                                     EXPECT_EQ(s.pumps.Count(), 0);
                                 }},
                      GoldenCase{"duplicate_numbers.ini",
                                 [](const TPOSSettings& s, const vexor::test::RecordingLogSink& sink) {
                                     // The three sections all name pump 12: one is kept, the others are logged, so that
                                     // the next save does not merge them into one section.
                                     ASSERT_EQ(s.pumps.Count(), 1);
                                     EXPECT_EQ(s.pumps[0]->number, 12);
                                     ASSERT_EQ(s.pumps[0]->devices.Count(), 1);
                                     // Which of the three sections is kept is left open; their
                                     // links have the devices 41 to 43, and one of these is
                                     // accepted.
                                     EXPECT_GE(s.pumps[0]->devices[0]->deviceId, 41);
                                     EXPECT_LE(s.pumps[0]->devices[0]->deviceId, 43);
                                     int skipped = 0;
                                     for (const auto& line : sink.lines()) {
                                         // The comparison adds 1 for a matching line and 0
                                         // otherwise. Three sections with one kept must give two
                                         // such lines.
                                         skipped += line.text.find("repeats pump 12") != std::string::npos;
                                     }
                                     EXPECT_EQ(skipped, 2);
                                 }}));

TEST_F(PosSettingsText, AnEncipheredTextThatDoesNotDecipherChangesNothing)
{
    // A pump is put in beforehand, so that a reader which cleared the list before deciphering
    // would be caught.
    settings.pumps.Add(new TPumpSettings);
    settings.pumps[0]->number = 9;
    // The text has the enciphered prefix but a body of filler. The load must report failure, and
    // the record must stay as it was, pump 9 and connection included.
    EXPECT_FALSE(load(std::string("RYXENC_") + '\x02' + std::string(64, 'x')));
    ASSERT_EQ(settings.pumps.Count(), 1);
    EXPECT_EQ(settings.pumps[0]->number, 9);
    expectConnectionUntouched(settings);
}

TEST_F(PosSettingsText, ALinkSetterMarksTheRecordOnlyWhenTheValueChanges)
{
    kova::TIniFile ini(nullptr, false);
    // The golden goes in as plain text, so this test needs neither the script nor a key.
    ini.setText(vexor::test::readFile(vexor::test::dataDir() + "/pos/pump3_only.ini"));
    settings.loadFromIni(ini);
    ASSERT_FALSE(settings.modified);
    TPumpDeviceSettings* link = settings.findPumpDevice(3, 7);
    ASSERT_NE(link, nullptr);
    // Preset 1 is already 4 in the golden, so this is no change. Moving the time to home from 9 to
    // 10 below is one, and it raises the flag on the record that holds the link.
    link->setPreset1(4);
    EXPECT_FALSE(settings.modified);
    link->setTimeToHomePreset(10);
    EXPECT_TRUE(settings.modified);
}

TEST_F(PosSettingsText, ConnectionSettersMarkTheRecordOnlyWhenTheValueChanges)
{
    const std::vector<std::pair<const char*, std::function<void(TPOSSettings&)>>> same = {
        {"active", [](TPOSSettings& s) { s.setActive(true); }},
        {"host", [](TPOSSettings& s) { s.setHost("before.lan"); }},
        {"port", [](TPOSSettings& s) { s.setPort(1234); }},
        {"username", [](TPOSSettings& s) { s.setUsername("old-user"); }},
        {"password", [](TPOSSettings& s) { s.setPassword("old-pass"); }},
    };
    for (const auto& [name, set] : same) {
        set(settings);
        EXPECT_FALSE(settings.modified) << name;
    }
    // The new host differs from the old one only in its capital letter, so the comparison must be
    // case-sensitive. The last case calls setModified directly, which marks the record without
    // comparing a value.
    const std::vector<std::pair<const char*, std::function<void(TPOSSettings&)>>> changed = {
        {"active", [](TPOSSettings& s) { s.setActive(false); }},
        {"host", [](TPOSSettings& s) { s.setHost("Before.lan"); }},
        {"port", [](TPOSSettings& s) { s.setPort(1235); }},
        {"username", [](TPOSSettings& s) { s.setUsername("new"); }},
        {"password", [](TPOSSettings& s) { s.setPassword("new"); }},
        {"hook", [](TPOSSettings& s) { s.setModified(nullptr); }},
    };
    for (const auto& [name, set] : changed) {
        // Lowered before each case, otherwise the flag raised by the first setter would make the
        // later ones pass.
        settings.modified = false;
        set(settings);
        EXPECT_TRUE(settings.modified) << name;
    }
}

TEST_F(PosSettingsText, LookupsSearchTheFirstPumpOfANumberOnly)
{
    // Two pumps with the same number are added by hand, since the reader would drop the second.
    // The first holds device 1 with preset 11, the second device 2 with preset 12.
    for (int deviceId : {1, 2}) {
        auto* pump = new TPumpSettings;
        pump->number = 5;
        auto* link = new TPumpDeviceSettings;
        link->deviceId = deviceId;
        link->preset1 = 10 + deviceId;
        pump->devices.Add(link);
        settings.pumps.Add(pump);
    }
    EXPECT_EQ(settings.getPreset1(5, 1), 11);
    // Device 2 exists, but under the second pump 5. The lookup stops at the first one and gives
    // -1, not 12.
    EXPECT_EQ(settings.getPreset1(5, 2), -1);
    EXPECT_EQ(settings.getPreset1(6, 1), -1);
    // Preset 2 and the grab time were not set above, so these are the values of a newly created
    // link.
    EXPECT_EQ(settings.getPreset2(5, 1), 2);
    EXPECT_EQ(settings.getGrabImageTime(5, 1), 2);
    EXPECT_EQ(settings.getTimeToPreset2(9, 9), -1);
    EXPECT_EQ(settings.getTimeToHomePreset(5, 3), -1);
    EXPECT_EQ(settings.findPump(5), settings.pumps[0]);
}

TEST_F(PosSettingsText, WhatIsSavedReadsBackTheSame)
{
    settings.host = "pos.lan";
    // The highest valid port number has to survive the trip; the range check must not reject it.
    settings.port = 65535;
    settings.active = false;
    for (int number : {4, 17}) {
        auto* pump = new TPumpSettings;
        pump->number = number;
        for (int d = 0; d < 2; ++d) {
            auto* link = new TPumpDeviceSettings;
            // Gives 40 and 41 for pump 4 and 170 and 171 for pump 17, so a link that lands under
            // the wrong pump or index is noticed.
            link->deviceId = number * 10 + d;
            link->preset1 = 5 + d;
            link->preset2 = 7 + d;
            // This and the next value differ from the fallbacks the reader uses, so a key lost on
            // the way would not go unseen.
            link->grabImageTime = 1;
            link->timeToPreset2 = 4;
            link->timeToHomePreset = 30 + d;
            pump->devices.Add(link);
        }
        settings.pumps.Add(pump);
    }
    kova::TIniFile ini(nullptr, false);
    settings.saveToIni(ini);
    // The link at index 1 was given 30 + 1. Checking the raw key fixes the written format, which a
    // round trip alone would not do.
    EXPECT_EQ(ini.readString("PumpSetting4", "TimeToHomePreset.1", ""), "31");
    EXPECT_EQ(ini.readString("POSConnection", "Active", ""), "0");

    TPOSSettings back;
    back.loadFromIni(ini);
    EXPECT_FALSE(back.active);
    EXPECT_EQ(back.host, "pos.lan");
    EXPECT_EQ(back.port, 65535);
    EXPECT_EQ(back.username, "old-user");
    EXPECT_EQ(back.password, "old-pass");
    ASSERT_EQ(back.pumps.Count(), 2);
    for (int number : {4, 17}) {
        // Looked up by number, so the test does not depend on the order of the sections in the
        // ini.
        const TPumpSettings* pump = back.findPump(number);
        ASSERT_NE(pump, nullptr);
        const TPumpSettings* original = settings.findPump(number);
        ASSERT_EQ(pump->devices.Count(), 2);
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(linkValues(*pump->devices[d]), linkValues(*original->devices[d]));
        }
    }
}

TEST_F(PosSettingsText, TheLocalFileIsReplacedWholeAndAMissingFileLeavesNoPumps)
{
    settings.fileName = folder.file("pos.ini");
    {
        // A file with pump 60 already lies there. If save merged into it, pump 60 would come back
        // on loading and the count below would be 2.
        kova::TIniFile stale(settings.fileName, crypto::settingsIniCipher(), false);
        stale.writeString("PumpSetting60", "DeviceId.0", "1");
        ASSERT_TRUE(stale.updateFile());
    }
    auto* pump = new TPumpSettings;
    pump->number = 2;
    pump->devices.Add(new TPumpDeviceSettings);
    settings.pumps.Add(pump);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(vexor::test::readFile(settings.fileName).rfind("RYXENC_", 0), 0u);

    TPOSSettings back;
    back.fileName = settings.fileName;
    back.load();
    ASSERT_EQ(back.pumps.Count(), 1);
    EXPECT_EQ(back.pumps[0]->number, 2);
    EXPECT_EQ(back.host, "before.lan");

    // The same record is loaded again on purpose: the pump from the first load must go, while the
    // connection values stay, as with a text that has no connection section.
    back.fileName = folder.file("absent.ini");
    back.load();
    EXPECT_EQ(back.pumps.Count(), 0);
    EXPECT_EQ(back.host, "before.lan");

    // Without a file name there is nowhere to write, and save reports that by returning false.
    TPOSSettings unnamed;
    EXPECT_FALSE(unnamed.save());
}

// The server link's thread replaces the pumps under the write lock while the UI thread copies them under
// the read lock (run under the thread sanitizer too).
TEST_F(PosSettingsText, LoadingUnderTheWriteLockWhileTheUiCopiesUnderTheReadLock)
{
    // Parsed once before the thread starts and then used by that thread alone, so the record is
    // the only data the two sides share under lock.
    kova::TIniFile ini(nullptr, false);
    ini.setText(vexor::test::readFile(vexor::test::dataDir() + "/pos/twelve_keys.ini"));
    std::atomic<bool> done{false};
    std::thread link([&] {
        for (int i = 0; i < 200; ++i) {
            settings.lockWrite();
            settings.loadFromIni(ini);
            settings.unlockWrite();
        }
        // Set after the last write lock is released; the reading loop checks it between passes and
        // then ends.
        done = true;
    });
    while (!done) {
        settings.lockRead();
        for (const TPumpSettings* pump : settings.pumps) {
            for (const TPumpDeviceSettings* d : pump->devices) {
                // The golden's links have the presets 13 and 1, so a reader sees a positive value
                // in any complete load. Before the first load the list is empty and the check does
                // not run.
                EXPECT_GT(d->preset1, 0);
            }
        }
        settings.unlockRead();
    }
    link.join();
    // After join the other thread is gone, so the record is read without the lock. Two hundred
    // loads leave one pump with two links, which shows that loading replaces pumps and does not
    // append them.
    ASSERT_EQ(settings.pumps.Count(), 1);
    EXPECT_EQ(settings.pumps[0]->devices.Count(), 2);
}

}  // namespace
