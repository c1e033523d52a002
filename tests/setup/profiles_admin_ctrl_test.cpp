// The "Profiles" page's list: reload and filter by translated name, selection, the name rules, and the
// four commands compared with bytes typed from the wire format; the questions through real message boxes
// answered by posted clicks.
#include "common/server_link/server/kova_server_lists.h"
#include "tests/common/box_return_press.h"
#include "tests/setup/profiles_admin_fakes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace profiles_test;

// A packet as written on the wire: little-endian words; the command item holds the fields, so its descriptor
// counts every word after it.
class ProfilesWire {
public:
    ProfilesWire& word(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    // Bytes padded with zeros to whole words.
    ProfilesWire& text(const std::string& raw)
    {
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        while (bytes_.size() % 4 != 0) {
            bytes_.push_back(0);
        }
        return *this;
    }
    std::vector<uint8_t> packet() const
    {
        std::vector<uint8_t> all = bytes_;
        const auto length = static_cast<uint32_t>(all.size() - 4);
        const auto commandWords = static_cast<uint32_t>((all.size() - 24) / 4);
        for (int i = 0; i < 4; ++i) {
            all[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
            all[20 + static_cast<size_t>(i)] = static_cast<uint8_t>((0x20000000U | commandWords) >> (8 * i));
        }
        return all;
    }
    // The length word and the command item's count (both filled by packet), four reserved words and the
    // command id.
    static ProfilesWire command(uint32_t id)
    {
        ProfilesWire wire;
        wire.word(0).word(0).word(0).word(0).word(0).word(0x20000001).word(id);
        return wire;
    }

private:
    std::vector<uint8_t> bytes_;
};

using ProfilesList = ProfilesCtrlFixture;

TEST_F(ProfilesList, TheFourOperationsSendTheirCommandsByteForByte)
{
    start({{1, "Default Profile"}, {5, "Day"}});
    dialog.names = {"Night"};
    ctrl->list().addProfile();
    form->pick(1);
    dialog.names = {"Dusk"};
    ctrl->list().renameProfile();
    form->pick(1);
    ctrl->list().copyProfile();
    form->pick(1);
    boxes.answerNext(QMessageBox::Yes);
    ctrl->list().deleteProfile();

    ASSERT_EQ(packets.size(), 4u);
    // Add: the name with its zero byte in 0x110006.
    EXPECT_EQ(
        packets[0].bytes,
        ProfilesWire::command(0x401100D0).word(0x20000003).word(0x110006).text(std::string("Night\0", 6)).packet());
    // Rename: the id in 0x40010009, then the new name with its zero byte in 0x110006.
    EXPECT_EQ(packets[1].bytes, ProfilesWire::command(0x401100D1)
                                    .word(0x20000002)
                                    .word(0x40010009)
                                    .word(5)
                                    .word(0x20000003)
                                    .word(0x110006)
                                    .text(std::string("Dusk\0", 5))
                                    .packet());
    // Copy and delete: the id, 4 bytes, in 0x110006.
    EXPECT_EQ(packets[2].bytes, ProfilesWire::command(0x401100D3).word(0x20000002).word(0x110006).word(5).packet());
    EXPECT_EQ(packets[3].bytes, ProfilesWire::command(0x401100D2).word(0x20000002).word(0x110006).word(5).packet());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Are you sure you want to delete this profile?"});
    EXPECT_EQ(dialog.objectName, "addProfileView");
}

TEST_F(ProfilesList, NamesAreCheckedAgainstTheServersWholeListAlsoUnderAFilter)
{
    const ProfilesTestTranslator german({{"Settings", "Default Profile", "Standardprofil"}});
    start({{1, "Default Profile"}, {5, "Day"}, {6, "Weekend"}});
    struct Case {
        std::string name;
        bool accepted;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", false, "Profile name can't be empty: type a name"},
        {"   ", false, "Profile name can't be empty: type a name"},
        {"default profile", false, "Profile name is reserved"},
        {"STANDARDPROFIL", false, "Profile name is reserved"},
        {"dAY", false, "Profile name \"dAY\" already exists: choose another"},
        {" weekend ", false, "Profile name \"weekend\" already exists: choose another"},
        {std::string(256, 'p'), true, ""},
        {std::string(257, 'p'), false, "Profile name is too long: at most 256 characters"},
        {std::string(10000, 'p'), false, "Profile name is too long: at most 256 characters"},
        {"Evening", true, ""},
    };
    for (const std::string& search : {std::string(), std::string("wee")}) {
        form->type(search);
        EXPECT_EQ(form->rows.size(), search.empty() ? 3u : 1u) << search;
        for (const Case& c : cases) {
            std::string message = "stale";
            EXPECT_EQ(ctrl->list().validateProfileName(c.name, message), c.accepted)
                << c.name.substr(0, 20) << " / " << search;
            EXPECT_EQ(message, c.message) << c.name.substr(0, 20) << " / " << search;
        }
    }
}

TEST_F(ProfilesList, InvalidNamesKeepTheDialogOpenUntilAValidOneIsTyped)
{
    start({{1, "Default Profile"}, {5, "Day"}});
    dialog.names = {"", "DAY", "Night"};
    ctrl->list().addProfile();
    EXPECT_EQ(dialog.messages, (std::vector<std::string>{"Profile name can't be empty: type a name",
                                                         "Profile name \"DAY\" already exists: choose another"}));
    EXPECT_EQ(dialog.label, "Add profile");
    EXPECT_EQ(dialog.initialName, "");
    EXPECT_EQ(form->rows, (std::vector<std::string>{"Default Profile", "Day", "Night"}));
    EXPECT_EQ(ctrl->profiles().profiles.back().id, 6);
    EXPECT_EQ(form->row, 2);
    ASSERT_EQ(packets.size(), 1u);

    // A cancelled dialog changes and sends nothing.
    dialog.names = {"Day"};
    ctrl->list().addProfile();
    EXPECT_EQ(packets.size(), 1u);
    EXPECT_EQ(form->rows.size(), 3u);
}

TEST_F(ProfilesList, TheFilterMatchesTheTranslatedLowerCasedNameAndSelectsTheActiveOnlyWhenListed)
{
    const ProfilesTestTranslator german({{"Settings", "Default Profile", "Standardprofil"}});
    start({{1, "Default Profile"}, {5, "Day"}, {6, "Daylight"}}, 5);
    EXPECT_EQ(form->row, 1);
    form->type("STANDARD");
    EXPECT_EQ(form->rows, std::vector<std::string>{"Default Profile"});
    EXPECT_EQ(form->row, -1);
    EXPECT_EQ(ctrl->filter(), "standard");
    form->type("Day");
    EXPECT_EQ(form->rows, (std::vector<std::string>{"Day", "Daylight"}));
    EXPECT_EQ(form->row, 0);
    // The untranslated name alone does not match once a translation is shown.
    form->type("default");
    EXPECT_TRUE(form->rows.empty());
}

TEST_F(ProfilesList, SixtyFourProfilesRefuseAnotherWithoutOpeningTheDialog)
{
    std::vector<std::pair<int, std::string>> list;
    for (int i = 1; i <= 64; ++i) {
        list.emplace_back(i, i == 1 ? "Default Profile" : "P" + std::to_string(i));
    }
    // A translation carrying a printf directive is not used to format the limit.
    const ProfilesTestTranslator broken({{"QObject", "Max profiles reached", "Maximum %s erreicht"}});
    start(list);
    boxes.answerNext(QMessageBox::Ok);
    dialog.names = {"More"};
    ctrl->list().addProfile();
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Max profiles reached"});
    EXPECT_EQ(boxes.titles, std::vector<std::string>{"Max profiles reached"});
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(form->rows.size(), 64u);
}

TEST_F(ProfilesList, ALinkedProfileIsTakenOutOfItsMacrosBeforeTheDeleteIsSent)
{
    start({{1, "Default Profile"}, {5, "Day"}});
    ctrl->list().countLinkedMacros = [this](const std::string& name, int& serverMacros, int& viewerMacros) {
        events.push_back("count " + name);
        serverMacros = 1;
        viewerMacros = 2;
    };
    ctrl->list().removeProfileFromMacros = [this](const std::string& name, int serverMacros, int viewerMacros) {
        events.push_back("remove " + name + " " + std::to_string(serverMacros) + " " + std::to_string(viewerMacros));
    };
    form->pick(1);
    {
        // Return, pressed by habit, keeps the profile and its macros.
        BoxReturnPress press;
        ctrl->list().deleteProfile();
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
        EXPECT_TRUE(packets.empty());
        EXPECT_EQ(events, std::vector<std::string>{"count Day"});
        events.clear();
    }
    boxes.answerNext(QMessageBox::No);
    ctrl->list().deleteProfile();
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(events, std::vector<std::string>{"count Day"});

    boxes.answerNext(QMessageBox::Yes);
    ctrl->list().deleteProfile();
    const std::string question = "This profile is linked to macro(s)! \n\n1 server macro(s)\n2 viewer macro(s)\n"
                                 "\nRemoving this profile will invalidate these macro(s).\nAre you sure you want to "
                                 "remove this profile?";
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{question, question}));
    EXPECT_EQ(events, (std::vector<std::string>{"count Day", "count Day", "remove Day 1 2",
                                                "send " + std::to_string(0x401100D2)}));
    EXPECT_EQ(form->rows, std::vector<std::string>{"Default Profile"});
    EXPECT_EQ(form->row, 0);
}

TEST_F(ProfilesList, TheDefaultProfileIsNeitherRenamedNorDeleted)
{
    start({{1, "default PROFILE"}, {5, "Day"}});
    form->pick(0);
    boxes.answerNext(QMessageBox::Ok);
    ctrl->list().renameProfile();
    boxes.answerNext(QMessageBox::Ok);
    ctrl->list().deleteProfile();
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"The default profile cannot be changed",
                                                     "The default profile cannot be deleted"}));
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_TRUE(packets.empty());
}

TEST_F(ProfilesList, CopyWithoutARowSendsNothingAndACopyPointsPastTheLastRow)
{
    start({{1, "Default Profile"}, {5, "Day"}}, 99);
    ASSERT_EQ(form->row, -1);
    ASSERT_FALSE(rowStates.empty());
    EXPECT_FALSE(rowStates.back());
    ctrl->list().copyProfile();
    ctrl->list().renameProfile();
    ctrl->list().deleteProfile();
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(dialog.runs, 0);

    form->pick(1);
    EXPECT_TRUE(rowStates.back());
    ctrl->list().copyProfile();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(ctrl->profiles().current, 2);
    // The server's next list selects the copy, which it appended.
    {
        kova::TWriteLocker writer(*server.Lists().profiles->lock);
        auto* copy = new vms_common::kova_core::TProfile(std::string());
        copy->setId(7);
        copy->setName("Day (copy)");
        server.Lists().profiles->Add(copy);
        server.Lists().profiles->setActiveProfileId(7);
    }
    ctrl->setProfileList(server.Lists().profiles);
    EXPECT_EQ(form->row, 2);
}

TEST_F(ProfilesList, ChangesOfTheListWriteAuditLinesWithTheirNames)
{
    start({{1, "Default Profile"}, {5, "Day"}});
    dialog.names = {"Night;shift"};
    ctrl->list().addProfile();
    form->pick(1);
    dialog.names = {"Dusk"};
    ctrl->list().renameProfile();
    form->pick(1);
    ctrl->list().copyProfile();
    form->pick(1);
    boxes.answerNext(QMessageBox::Yes);
    ctrl->list().deleteProfile();
    const std::vector<std::string> lines = userLines();
    ASSERT_EQ(lines.size(), 3u);
    // The name's ";" would start another field of the audit line.
    EXPECT_NE(lines[0].find(";CreatedProfile;Operator;Setup;Name=Night shift;"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(";ChangedProfile;Operator;Setup;newName=Dusk;"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(";DeletedProfile;Operator;Setup;Name=Dusk;"), std::string::npos) << lines[2];
}

// The list widget tells of a selection also when a new list from the server selects the active profile. That
// profile is not activated again: the server would send every client its list once more, and each page would
// select it and activate it again, without end.
TEST_F(ProfilesList, TheServersActiveProfileSelectedIsNotActivatedAgain)
{
    start({{1, "Default Profile"}, {5, "Day"}, {6, "Night"}}, 5);
    activated.clear();
    // The server's next list, with "Day" still active: the form selects it again.
    ctrl->setProfileList(server.Lists().profiles);
    form->pick(1);
    EXPECT_TRUE(activated.empty());
    // Another row chosen is activated, by its server index.
    form->pick(2);
    EXPECT_EQ(activated, std::vector<int>{2});
    // The server's list after that activation has "Night" active: nothing more is sent.
    {
        kova::TWriteLocker writer(*server.Lists().profiles->lock);
        server.Lists().profiles->setActiveProfileId(6);
    }
    ctrl->setProfileList(server.Lists().profiles);
    form->pick(2);
    EXPECT_EQ(activated, std::vector<int>{2});
}

// Only a row the user chooses activates its profile: the lists the server sends (devices, profiles) and a
// search that hides the active profile change what the page shows, never the server's active profile.
TEST_F(ProfilesList, ListsArrivingActivateNoProfile)
{
    serverDevices.add(profilesDevice(3));
    form->deviceUids = {"uid-3"};
    start({{1, "Default Profile"}, {5, "Day"}, {6, "Night"}}, 5);
    activated.clear();
    for (const char* search : {"", "n"}) {
        form->type(search);
        ctrl->setDeviceList(&serverDevices);
        ctrl->setServer(&server);
        ctrl->setProfileList(server.Lists().profiles);
        ctrl->setDeviceList(&serverDevices);
        EXPECT_TRUE(activated.empty()) << "search \"" << search << "\": " << activated.size();
    }
    form->pick(0);
    EXPECT_EQ(activated, std::vector<int>{2}) << "the user's choice of \"Night\"";
    // Device lists that come before the server's answer (which makes "Night" active) choose nothing again.
    ctrl->setDeviceList(&serverDevices);
    ctrl->setDeviceList(&serverDevices);
    EXPECT_EQ(activated, std::vector<int>{2});
}

TEST_F(ProfilesList, SelectingARowActivatesItByItsServerIndexAndReportsProfileAndDevice)
{
    serverDevices.add(profilesDevice(3));
    serverDevices.add(profilesDevice(4));
    form->deviceUids = {"uid-3", "uid-4"};
    start({{1, "Default Profile"}, {5, "Day"}, {6, "Night"}}, 1);
    ctrl->setDeviceList(&serverDevices);
    ctrl->setServer(&server);
    EXPECT_EQ(form->serverFilter, "42");
    EXPECT_EQ(ctrl->selectedDeviceId(), 3);
    selections.clear();
    activated.clear();
    // The filter hides "Day": row 1 is "Night", the server's third profile.
    form->type("n");
    EXPECT_EQ(form->rows, (std::vector<std::string>{"Night"}));
    form->pick(0);
    EXPECT_EQ(activated, std::vector<int>{2});
    EXPECT_EQ(selections, (std::vector<std::pair<int, int>>{{6, 3}}));
    ctrl->deviceChosen("uid-4");
    EXPECT_EQ(selections.back(), std::make_pair(6, 4));
    // Without a selected row nothing is reported.
    selections.clear();
    form->pick(-1);
    EXPECT_EQ(activated, std::vector<int>{2}) << "no row names no profile to activate";
    EXPECT_TRUE(selections.empty());
}

TEST_F(ProfilesList, WithoutAServerNothingIsSentAndOnlyTheNameRulesHold)
{
    ctrl->init();
    std::string message;
    EXPECT_TRUE(ctrl->list().validateProfileName("Day", message));
    EXPECT_FALSE(ctrl->list().validateProfileName("Default profile", message));
    dialog.names = {"Day"};
    ctrl->list().addProfile();
    EXPECT_EQ(form->rows, std::vector<std::string>{"Day"});
    EXPECT_TRUE(packets.empty());
}

}  // namespace
