// The operator's rights from the user server's ini texts: exact, case-sensitive section names, and texts
// that arrive encrypted with the site key set.
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/rights/user_profile.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core_client::iniHasSection;
using vms_common::kova_core_client::OperatorRights;

// Every flag by the section name that grants it, read from an object.
std::vector<std::pair<std::string, bool>> rightsFlags(const OperatorRights& r)
{
    // The order of this table is the order of the names granted() returns, so the expected lists
    // in the tests follow it. A new flag needs an entry here, or no test will notice that it was
    // granted.
    return {{"Live", r.live},
            {"setup", r.setup},
            {"Close", r.close},
            {"TreeviewMultiLayouts", r.treeviewMultiLayouts},
            {"TreeviewLayouts", r.treeviewLayouts},
            {"TreeviewCameras", r.treeviewCameras},
            {"TreeviewCameraSequence", r.treeviewCameraSequence},
            {"ServerManagement", r.serverManagement},
            {"ViewerManagement", r.viewerManagement},
            {"PTZControl", r.ptzControl},
            {"PTZStorePresetControl", r.ptzStorePresetControl},
            {"PTZToursControl", r.ptzToursControl},
            {"PTZTraceControl", r.ptzTraceControl},
            {"EventListControl", r.eventListControl},
            {"ExportControl", r.exportControl},
            {"ExportImageControl", r.exportImageControl},
            {"AudioControl", r.audioControl},
            {"KeepLayoutState", r.keepLayoutState},
            {"CounterPanelControl", r.counterPanelControl},
            {"PlaybackControl", r.playbackControl},
            {"ExportPathSelection", r.exportPathSelection},
            {"LiftPrivacyMask", r.liftPrivacyMask},
            {"RestoreVideoWallLayout", r.restoreVideoWallLayout},
            {"AllowEmptyVideoExportComment", r.allowEmptyVideoExportComment},
            {"DeleteVideoTag", r.deleteVideoTag},
            {"UpdateVideoTag", r.updateVideoTag}};
}

// Returns names in table order, whatever their order in the text: AudioControl followed by Live in
// the ini comes back as Live, AudioControl.
std::vector<std::string> granted(const OperatorRights& rights)
{
    std::vector<std::string> names;
    for (const auto& flag : rightsFlags(rights)) {
        if (flag.second) {
            names.push_back(flag.first);
        }
    }
    return names;
}

// The key line makes the section count for the ini reader and gives the readString check a value
// to find.
std::string section(const std::string& name)
{
    return "[" + name + "]\r\nEnabled=1\r\n";
}

// Holds no state; the section name is the parameter, so each name runs and is reported as a test
// of its own.
class OperatorRightsEachName_parser : public ::testing::TestWithParam<std::string> {};

TEST_P(OperatorRightsEachName_parser, GrantsExactlyItsRight)
{
    const std::string name = GetParam();
    const OperatorRights rights(section(name), "", 0);
    std::vector<std::string> expected{name};
    // The two management rights also grant setup. It goes in front because the table lists it
    // before both, and the vectors are compared in order: ServerManagement expects setup,
    // ServerManagement.
    if (name == "ServerManagement" || name == "ViewerManagement") {
        expected.insert(expected.begin(), "setup");
    }
    EXPECT_EQ(granted(rights), expected);
}

// These are the names of the table except setup, which is checked through the two management
// rights. The lambda uses the section name as the test's suffix, so a name added here must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Names, OperatorRightsEachName_parser,
                         ::testing::Values("Live", "Close", "TreeviewMultiLayouts", "TreeviewLayouts",
                                           "TreeviewCameras", "TreeviewCameraSequence", "ServerManagement",
                                           "ViewerManagement", "PTZControl", "PTZStorePresetControl", "PTZToursControl",
                                           "PTZTraceControl", "EventListControl", "ExportControl", "ExportImageControl",
                                           "AudioControl", "KeepLayoutState", "CounterPanelControl", "PlaybackControl",
                                           "ExportPathSelection", "LiftPrivacyMask", "RestoreVideoWallLayout",
                                           "AllowEmptyVideoExportComment", "DeleteVideoTag", "UpdateVideoTag"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(OperatorRights_parser, EmptyRightsTextGrantsNothing)
{
    // The third argument comes back unchanged as givenFlag; it grants nothing by itself.
    const OperatorRights without(std::string(), std::string(), 1);
    EXPECT_TRUE(granted(without).empty());
    EXPECT_FALSE(without.hasOwnSections);
    EXPECT_EQ(without.givenFlag, 1);

    // A section in the second text sets hasOwnSections but must not turn into a right.
    const OperatorRights withOwn(std::string(), section("Layouts"), 0);
    EXPECT_TRUE(granted(withOwn).empty());
    EXPECT_TRUE(withOwn.hasOwnSections) << "depends on the second text only";
    EXPECT_EQ(withOwn.readString("Layouts", "Enabled", ""), "1") << "the object is the operator's settings ini";
}

TEST(OperatorRights_parser, NamesAreCaseSensitive)
{
    EXPECT_TRUE(granted(OperatorRights(section("serverManagement"), "", 0)).empty());
    EXPECT_TRUE(granted(OperatorRights(section("SERVERMANAGEMENT") + section("audiocontrol"), "", 0)).empty());
    EXPECT_EQ(granted(OperatorRights(section("ViewerManagement"), "", 0)),
              (std::vector<std::string>{"setup", "ViewerManagement"}));
    // A section line alone, without a key line, makes no section of the ini.
    EXPECT_TRUE(granted(OperatorRights("[AudioControl]\r\n", "", 0)).empty());
    // Several sections add up, and none hides another.
    EXPECT_EQ(granted(OperatorRights(section("Live") + section("AudioControl") + section("LiftPrivacyMask"), "", 0)),
              (std::vector<std::string>{"Live", "AudioControl", "LiftPrivacyMask"}));
}

TEST(OperatorRights_parser, IniHasSectionMatchesExactly)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(section("Monitors"));
    EXPECT_TRUE(iniHasSection(ini, "Monitors"));
    EXPECT_FALSE(iniHasSection(ini, "monitors"));
    // A name that is only the beginning of a section's name does not match.
    EXPECT_FALSE(iniHasSection(ini, "Monitor"));
    EXPECT_FALSE(iniHasSection(ini, ""));
}

// Secrets of both key sets in a key file of the test's own.
class SiteKeys {
public:
    // Writes a key file and points the crypto code at it. That path outlives the object, so two of
    // these must not overlap: the destructor of the first would clear the path set by the second.
    SiteKeys(const std::string& path, char fill)
    {
        crypto::Secrets secrets;
        // Each field gets a letter of its own: fill 'a' gives a block of a, a key of b, an iv of c
        // and an aad of d. With 'q' they are q, r, s and t, so two sets made this way share no
        // field.
        secrets.block = std::string(48, fill);
        secrets.key = std::string(32, static_cast<char>(fill + 1));
        secrets.iv = std::string(16, static_cast<char>(fill + 2));
        secrets.aad = std::string(128, static_cast<char>(fill + 3));
        crypto::KeyFileContent content;
        content.local = secrets;
        content.site = secrets;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is put to use.
        std::ofstream(path) << crypto::keyFileText(content);
        crypto::setKeyFilePath(path);
    }
    ~SiteKeys() { crypto::setKeyFilePath(""); }
};

TEST(OperatorRights_parser, TextsEncryptedWithTheSiteSet)
{
    // Declared before the keys objects, so the directory is still there while they are in use.
    vexor::test::TempDir dir;
    // Kept outside the block so that the same encrypted texts can be read again under the other
    // keys.
    std::string rightsText;
    std::string ownText;
    {
        SiteKeys keys(dir.file("site.keys"), 'a');
        // A failed encryption becomes an empty text here; the prefix check below then stops the
        // test, so that it does not go on with nothing to decipher.
        rightsText = crypto::encrypt(section("AudioControl") + section("Live"), crypto::KeySet::site).value_or("");
        ownText = crypto::encrypt(section("Layouts"), crypto::KeySet::site).value_or("");
        ASSERT_TRUE(crypto::hasEncryptedPrefix(rightsText));
        const OperatorRights rights(rightsText, ownText, 0);
        EXPECT_EQ(granted(rights), (std::vector<std::string>{"Live", "AudioControl"}));
        EXPECT_TRUE(rights.hasOwnSections);
    }
    // Another installation's keys: nothing deciphers, so nothing is granted and nothing is read as plain.
    SiteKeys other(dir.file("other.keys"), 'q');
    // Same texts, different keys. Text that cannot be deciphered must behave like empty text, both
    // for the rights and for the operator's own sections.
    const OperatorRights rights(rightsText, ownText, 0);
    EXPECT_TRUE(granted(rights).empty());
    EXPECT_FALSE(rights.hasOwnSections);
}

}  // namespace

// The login's profile made from the rights it read already is the one made from the same texts: the same
// flags, own sections, settings and features, without deciphering the texts again.
TEST(OperatorRights_parser, ProfileFromReadRightsEqualsProfileFromTheTexts)
{
    using vms_common::kova_core_client::grantedFeatures;
    using vms_common::kova_core_client::UserProfile;
    vexor::test::TempDir dir;
    SiteKeys keys(dir.file("site.keys"), 'a');
    // "Vexor Search" has no flag in rightsFlags(); it is there to show up as a feature, next to
    // two names that are flags.
    const std::string rightsText =
        crypto::encrypt(section("AudioControl") + section("Vexor Search") + section("PTZControl"), crypto::KeySet::site)
            .value_or("");
    const std::string ownText = crypto::encrypt(section("Layouts"), crypto::KeySet::site).value_or("");
    const OperatorRights rights(rightsText, ownText, 1);
    // Sorted in a copy, because the order of rightsSections is not part of what is checked.
    std::vector<std::string> sections = rights.rightsSections;
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"AudioControl", "PTZControl", "Vexor Search"}));
    // This path starts from the encrypted texts, for the profile as well as for its features. The
    // next one uses only what rights already holds, so any difference between the two shows in the
    // checks below.
    const UserProfile fromTexts(rightsText, ownText, rights.givenFlag, false, grantedFeatures(rightsText));
    const UserProfile fromRights(rights, false, grantedFeatures(rights.rightsSections));
    EXPECT_EQ(granted(fromRights), granted(fromTexts));
    // Comparing the two profiles alone would also pass if both were empty, so the flags, the
    // features and tools() are checked against fixed values too.
    EXPECT_EQ(granted(fromRights), (std::vector<std::string>{"PTZControl", "AudioControl"}));
    EXPECT_EQ(fromRights.features, fromTexts.features);
    EXPECT_EQ(fromRights.features, (std::vector<std::string>{"Vexor Search"}));
    EXPECT_EQ(fromRights.tools(), fromTexts.tools());
    EXPECT_TRUE(fromRights.tools());
    // The flag reaches this profile through rights, which was built with 1.
    EXPECT_EQ(fromRights.givenFlag, 1);
    EXPECT_EQ(fromRights.getSections(), fromTexts.getSections());
}
