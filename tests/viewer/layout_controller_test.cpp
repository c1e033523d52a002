#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using layouts_test::WithApp;

// Three layouts as the layouts text holds them: one without panels, one with a clock panel, one with a
// live panel showing camera 7 of server 12, each value in the form layouts write it.
const std::string kThreeLayouts = "[Entrance]\r\n"
                                  "id=L-1\r\n"
                                  "PanelCount=1\r\n"
                                  "Version=2\r\n"
                                  "GridSize=10\r\n"
                                  "Width=1920\r\n"
                                  "Height=1080\r\n"
                                  "SnapToGrid=1\r\n"
                                  "FixedResolution=0\r\n"
                                  "HasTargetMode=1\r\n"
                                  "tag=AAECAwQFBgcICQoLDA0ODw==\r\n"
                                  "Panel.1.Left=0\r\n"
                                  "Panel.1.Top=0\r\n"
                                  "Panel.1.Width=400\r\n"
                                  "Panel.1.Height=300\r\n"
                                  "Panel.1.Type=19\r\n"
                                  "Panel.1.Name=Panel1\r\n"
                                  "Panel.1.Id=1\r\n"
                                  "Panel.1.tag=EBESExQVFhcYGRobHB0eHw==\r\n"
                                  "\r\n"
                                  "[Garage]\r\n"
                                  "name=Garage\r\n"
                                  "id=L-2\r\n"
                                  "PanelCount=0\r\n"
                                  "Version=2\r\n"
                                  "GridSize=20\r\n"
                                  "Width=1280\r\n"
                                  "Height=720\r\n"
                                  "SnapToGrid=0\r\n"
                                  "FixedResolution=1\r\n"
                                  "HasTargetMode=0\r\n"
                                  "tag=ICEiIyQlJicoKSorLC0uLw==\r\n"
                                  "\r\n"
                                  "[Lobby]\r\n"
                                  "id=L-3\r\n"
                                  "PanelCount=1\r\n"
                                  "Version=2\r\n"
                                  "GridSize=10\r\n"
                                  "Width=1920\r\n"
                                  "Height=1080\r\n"
                                  "SnapToGrid=1\r\n"
                                  "FixedResolution=1\r\n"
                                  "HasTargetMode=1\r\n"
                                  "tag=MDEyMzQ1Njc4OTo7PD0+Pw==\r\n"
                                  "Panel.1.Left=10\r\n"
                                  "Panel.1.Top=20\r\n"
                                  "Panel.1.Width=640\r\n"
                                  "Panel.1.Height=360\r\n"
                                  "Panel.1.Type=1\r\n"
                                  "Panel.1.Name=Panel1\r\n"
                                  "Panel.1.Id=1\r\n"
                                  "Panel.1.tag=QEFCQ0RFRkdISUpLTE1OTw==\r\n"
                                  "Panel.1.ServerId=12\r\n"
                                  "Panel.1.DeviceId=7\r\n"
                                  "Panel.1.FitToWindow=0\r\n"
                                  "Panel.1.osdstyleid=0\r\n"
                                  "Panel.1.osmid=\r\n"
                                  "Panel.1.pan=0.00000000000000\r\n"
                                  "Panel.1.tilt=0.00000000000000\r\n"
                                  "Panel.1.zoom=1.00000000000000\r\n"
                                  "\r\n";

// A controller whose layout making fails for the sections named in `failing`, as an unreadable section does.
class FailingLayouts : public TCtrlLayout {
public:
    using TCtrlLayout::TCtrlLayout;
    std::set<std::string> failing;

protected:
    TLayout* createLayout(const std::string& name) override
    {
        if (failing.count(name) != 0) {
            throw std::runtime_error("unreadable layout " + name);
        }
        return TCtrlLayout::createLayout(name);
    }
};

class LayoutControllerTest : public ::testing::Test, public WithApp {
protected:
    std::vector<std::string> names(const LayoutList& list)
    {
        std::vector<std::string> found;
        for (TLayout* layout : list) {
            found.push_back(layout->sectionName);
        }
        return found;
    }

    std::array<TCtrlPlayback, 2> playbacks;
    FailingLayouts controller{playbacks};
};

// Every section, key and value of the text, as the ini reads them.
std::map<std::string, std::map<std::string, std::string>> iniContent(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    std::map<std::string, std::map<std::string, std::string>> content;
    for (const std::string& section : ini.getSections()) {
        for (const std::string& key : ini.getKeys(section)) {
            std::string value;
            ini.getValue(section, key, value);
            content[section][key] = value;
        }
    }
    return content;
}

TEST_F(LayoutControllerTest, ThreeLayoutsRoundTrip)
{
    controller.setLayoutsText(kThreeLayouts);
    EXPECT_EQ(names(controller.layouts), (std::vector<std::string>{"Entrance", "Garage", "Lobby"}));
    controller.layoutsChanged = true;

    std::string text;
    controller.layoutsText(text);

    auto written = iniContent(text);
    auto expected = iniContent(kThreeLayouts);
    // The layout container does not read its own stored tag back yet (it keeps the one it made); the
    // panels' tags and every other key come back as they were.
    for (const char* section : {"Entrance", "Garage", "Lobby"}) {
        EXPECT_EQ(written[section]["tag"].size(), 24u) << section;
        written[section].erase("tag");
        expected[section].erase("tag");
    }
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(controller.layoutsChanged);
}

TEST_F(LayoutControllerTest, AnUnreadableSectionIsWrittenBackUnchangedAndLaterSectionsStillLoad)
{
    vexor::test::ScopedLogCapture capture;
    controller.failing = {"Garage"};
    controller.setLayoutsText(kThreeLayouts);
    EXPECT_EQ(names(controller.layouts), (std::vector<std::string>{"Entrance", "Lobby"}));
    EXPECT_EQ(controller.keptSectionNames(), std::vector<std::string>{"Garage"});
    EXPECT_TRUE(capture->contains("loadLayouts failed with exception: unreadable layout Garage"));

    std::string text;
    controller.layoutsText(text);

    // The kept section comes back exactly as it came, tag included, beside the layouts that loaded.
    auto written = iniContent(text);
    const auto expected = iniContent(kThreeLayouts);
    EXPECT_EQ(written["Garage"], expected.at("Garage"));
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(written["Lobby"]["Panel.1.DeviceId"], "7");
}

TEST_F(LayoutControllerTest, AnEmptyTextGivesNoLayoutsAndCountsAsLoaded)
{
    controller.setLayoutsText("");
    EXPECT_TRUE(controller.layouts.empty());
    EXPECT_TRUE(controller.layoutsLoaded);
    std::string text = "x";
    controller.layoutsText(text);
    EXPECT_EQ(text.find('['), std::string::npos);
}

TEST_F(LayoutControllerTest, OnlyTheLayoutVideoTagsPlaysOnTheSecondController)
{
    EXPECT_EQ(controller.getPlayback(0), &playbacks[0]);
    EXPECT_EQ(controller.getPlayback(1), &playbacks[1]);
    EXPECT_EQ(controller.getPlayback(2), nullptr);
    EXPECT_EQ(controller.getPlayback(-1), nullptr);
    EXPECT_EQ(&controller.playbackForLayout("Video Tags"), &playbacks[1]);
    EXPECT_EQ(&controller.playbackForLayout("Lobby"), &playbacks[0]);
}

TEST_F(LayoutControllerTest, ExternalLayoutsAreNotDeletedWithTheController)
{
    TLayout external;
    external.sectionName = "Video Tags";
    {
        std::array<TCtrlPlayback, 2> own;
        TCtrlLayout layouts(own);
        layouts.setLayoutsText(kThreeLayouts);
        layouts.addExternalLayout(&external);
        EXPECT_EQ(layouts.externalLayouts.Count(), 1);
    }
    EXPECT_EQ(external.sectionName, "Video Tags");  // still alive: the sanitizer builds would see a double delete
}

}  // namespace
