// A layout in its layouts ini section: the keys it writes and their order, defaults, the tag every client
// derives alike, panels made from a section that comes from outside (bounded, stopping at the first
// missing index), panels saved without their device, map panels handed to the map writer, and the JPEG
// layout text of the live panels.
#include "client/viewer/layouts/layout.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/map_records.h"
#include "client/viewer/layouts/layout_map_writer.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace layout_ini_test {

using namespace layouts_test;
namespace kct = vms_common::kova_core_types;
using Code = TLayout::DisplayType;

// Bytes 0, 1, ... 15.
constexpr const char* kCountingTag = "AAECAwQFBgcICQoLDA0ODw==";

// Builds an ini from text alone. Without text setText() is not called, so the layout's save is the
// only source of what getText() gives later.
std::shared_ptr<kova::TIniFile> textIni(const std::string& text = std::string())
{
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    if (!text.empty()) {
        ini->setText(text);
    }
    return ini;
}

class LayoutIniTest : public ::testing::Test, public WithApp {
protected:
    // A fixed tag takes the place of the random one the layout is made with, so that the expected
    // texts below can spell it out. kCountingTag is its base64 form.
    LayoutIniTest()
    {
        layout.sectionName = "Lobby";
        TLayout::Tag tag{};
        for (size_t i = 0; i < tag.size(); ++i) {
            tag[i] = static_cast<uint8_t>(i);
        }
        layout.tag = tag;
    }

    // The geometry is set before the panel is offered to the layout, since a panel without a
    // usable size can be rejected, as one of width 0 is when a section is loaded. A refusal fails
    // the test but does not end it.
    TfoViewerPanel* add(Code code, QRect geometry)
    {
        TfoViewerPanel* panel = layout.createPanel(code);
        panel->setGeometry(geometry);
        EXPECT_TRUE(layout.addPanel(panel));
        return panel;
    }

    TLayout layout;
};

TEST_F(LayoutIniTest, AnEmptyLayoutKeepsItsSectionWithItsNameAndSavesTheSameTextTwice)
{
    layout.sizing().setResolution(QSize(1280, 1024));
    layout.sizing().setFixedResolution(true);
    layout.setGridSize(10);
    layout.id = "L-7";
    auto first = textIni();
    layout.saveToIni(first);
    // The keys stand in alphabetical order regardless of case, which puts id and name among the
    // capitalised ones. Lines end in CRLF and a blank line closes the section. The name is written
    // because the layout has no panels.
    const std::string golden = "[Lobby]\r\n"
                               "FixedResolution=1\r\n"
                               "GridSize=10\r\n"
                               "HasTargetMode=1\r\n"
                               "Height=1024\r\n"
                               "id=L-7\r\n"
                               "name=Lobby\r\n"
                               "PanelCount=0\r\n"
                               "SnapToGrid=0\r\n"
                               "tag=AAECAwQFBgcICQoLDA0ODw==\r\n"
                               "Version=2\r\n"
                               "Width=1280\r\n"
                               "\r\n";
    EXPECT_EQ(first->getText(), golden);
    // After a save the layout holds on to the ini it wrote to, the same object and not a copy.
    EXPECT_EQ(layout.iniFile, first);

    // The second layout starts with a random tag of its own, so the same text can only come out if
    // the tag was taken from the ini. The section name is set before loading because it says which
    // section to read.
    TLayout reread;
    reread.sectionName = "Lobby";
    reread.loadFromIni(first);
    auto second = textIni();
    reread.saveToIni(second);
    EXPECT_EQ(second->getText(), golden);
}

TEST_F(LayoutIniTest, ASectionWithOnlyAWidthGetsTheDefaultsAndTheLayoutsTag)
{
    const QSize before = layout.background->size();
    auto ini = textIni("[Lobby]\r\nWidth=1280\r\n");
    layout.loadFromIni(ini);
    EXPECT_EQ(layout.width, 1280);
    // The section has no such keys, so these are the defaults: a height of 600, a spacing of 10,
    // target mode on, snapping and fixed resolution off.
    EXPECT_EQ(layout.height, 600);
    EXPECT_EQ(layout.gridSize, 10);
    EXPECT_TRUE(layout.hasTargetMode);
    EXPECT_FALSE(layout.snapToGrid);
    EXPECT_FALSE(layout.fixedResolution);
    EXPECT_EQ(layout.version, 0);
    EXPECT_EQ(layout.getTagText().toStdString(), kCountingTag) << "no tag stored: the layout keeps its own";
    // Loading changes the ini it reads: a section without a tag key gets the layout's own tag
    // written in, so the next load finds the same tag.
    EXPECT_EQ(ini->getText(), "[Lobby]\r\ntag=AAECAwQFBgcICQoLDA0ODw==\r\nWidth=1280\r\n\r\n");
    EXPECT_EQ(layout.background->size(), before) << "version 0 does not size the background";
}

TEST_F(LayoutIniTest, VersionTwoSizesTheBackgroundLessTheTaskBar)
{
    // The height loses 42 pixels, 1024 - 42 = 982, and the width none. The 1080 of the layout
    // further down becomes 1038 in the same way.
    layout.loadFromIni(textIni("[Lobby]\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\n"));
    EXPECT_EQ(layout.background->geometry(), QRect(0, 0, 1280, 982));
}

// Sizes at the ends of the int range (a text from outside) size the background within what a widget takes;
// the layout keeps the values it read and saves them back as they came.
TEST_F(LayoutIniTest, SizesAtTheEndsOfTheRangeKeepTheBackgroundWithinAWidgetsSize)
{
    for (const char* fixed : {"0", "1"}) {
        auto ini = textIni(std::string("[Lobby]\r\nVersion=2\r\nWidth=2147483647\r\nHeight=-2147483648\r\n") +
                           "FixedResolution=" + fixed + "\r\n");
        layout.loadFromIni(ini);
        // A width above the limit becomes QWIDGETSIZE_MAX and a negative height becomes 0.
        EXPECT_EQ(layout.sizing().designSize(), QSize(QWIDGETSIZE_MAX, 0)) << fixed;
        // The 42 pixels of the task bar must not take the height below 0, and subtracting them
        // from -2147483648 would overflow an int.
        EXPECT_EQ(layout.background->geometry(), QRect(0, 0, QWIDGETSIZE_MAX, 0)) << fixed;
        auto saved = textIni();
        layout.saveToIni(saved);
        // Read back as text to show that the limits were applied to the widget's size and not to
        // the stored values. Saving the limited sizes would change a file just by opening and
        // saving it.
        EXPECT_EQ(saved->readString("Lobby", "Width", ""), "2147483647");
        EXPECT_EQ(saved->readString("Lobby", "Height", ""), "-2147483648");
    }
    layout.loadFromIni(textIni("[Lobby]\r\nVersion=2\r\nWidth=-2147483648\r\nHeight=2147483647\r\n"));
    EXPECT_EQ(layout.sizing().designSize(), QSize(0, QWIDGETSIZE_MAX));
}

// A layout made without a stored tag keeps the one it was made with: every new layout's differs, and each is
// a version-4 uuid.
TEST_F(LayoutIniTest, NewLayoutsEachGetTheirOwnRandomTag)
{
    std::set<TLayout::Tag> seen;
    for (int i = 0; i < 512; ++i) {
        const TLayout made{TLayout::DeferWidgets{}};
        const TLayout::Tag& tag = made.tag;
        // The upper four bits of byte 6 hold the version, 4, and the top two bits of byte 8 hold
        // the variant, binary 10, which shifted down is 2.
        EXPECT_EQ(tag[6] >> 4, 4) << i;
        EXPECT_EQ(tag[8] >> 6, 2) << i;
        seen.insert(tag);
    }
    EXPECT_EQ(seen.size(), 512u);
}

struct TagCase {
    std::string section;
    std::string stored;
    std::string expected;
};

class LayoutTagRuleTest : public LayoutIniTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(LayoutTagRuleTest, TakesOnlyAWholeTagAndDerivesTheZeroOneFromTheName)
{
    const TagCase& c = GetParam();
    // The name that a tag can be derived from is the section name, so it is set before loading;
    // Lobby and Lobby2 give different tags for the same stored text.
    layout.sectionName = c.section;
    auto ini = textIni();
    ini->writeString(c.section, "tag", c.stored);
    layout.loadFromIni(ini);
    EXPECT_EQ(layout.getTagText().toStdString(), c.expected);
    // Unlike a section with no tag key, one with a tag text is left as it came, even when the
    // layout does not use that text.
    EXPECT_EQ(ini->readString(c.section, "tag", "absent"), c.stored) << "a stored tag is not rewritten";
}

// The name-based tags are uuid.uuid5(uuid.UUID(int=0), name).bytes in base64, computed with python3.
INSTANTIATE_TEST_SUITE_P(
    Tags, LayoutTagRuleTest,
    ::testing::Values(TagCase{"Lobby", "AAAAAAAAAAAAAAAAAAAAAA==", "P0T0CYAyVQ2/wtnfA/lvIg=="},
                      TagCase{"Lobby2", "AAAAAAAAAAAAAAAAAAAAAA==", "+A/I6ZRRVE6PY6kPXtfVNQ=="},
                      TagCase{"Lobby", "", "AAAAAAAAAAAAAAAAAAAAAA=="},
                      TagCase{"Lobby", "ERERERERERERERERERERIg==", "ERERERERERERERERERERIg=="},
                      // 15 bytes, text that is not base64, a whole tag followed by more text: kept.
                      TagCase{"Lobby", "////////////////////", kCountingTag},
                      TagCase{"Lobby", "not a tag!", kCountingTag},
                      TagCase{"Lobby", "ERERERERERERERERERERIg==ERER", kCountingTag}));

TEST_F(LayoutIniTest, PanelsComeFromTheirOwnIndexAndARejectedOneIsDropped)
{
    layout.loadFromIni(textIni("[Lobby]\r\nPanelCount=3\r\n"
                               "Panel.1.Type=19\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=200\r\n"
                               "Panel.1.Height=150\r\n"
                               "Panel.2.Type=12\r\nPanel.2.Left=200\r\nPanel.2.Top=0\r\nPanel.2.Width=0\r\n"
                               "Panel.2.Height=150\r\n"
                               "Panel.3.Type=12\r\nPanel.3.Name=Third\r\nPanel.3.Left=400\r\nPanel.3.Top=10\r\n"
                               "Panel.3.Width=300\r\nPanel.3.Height=200\r\nPanel.3.Selected=1\r\n"));
    // The layout's keys come first and the panels are made in a second step, which reads the ini
    // that loadFromIni() was given.
    layout.loadPanelsFromIni(false);
    ASSERT_EQ(layout.panels.Count(), 2);
    EXPECT_EQ(layout.getPanel(0)->getPanelType(), kct::Clock);
    // The list closes up over the dropped panel, so the section's third panel sits at index 1. Its
    // name and place show that its values came from the keys of index 3 and not from those of
    // index 2.
    TfoViewerPanel* third = layout.getPanel(1);
    EXPECT_NE(qobject_cast<TfoViewerPanelLive*>(third), nullptr) << "code 12 makes a live panel";
    EXPECT_EQ(third->name, "Third");
    EXPECT_EQ(third->geometry(), QRect(400, 10, 300, 200));
    EXPECT_TRUE(third->storedSelected);
    EXPECT_FALSE(layout.getPanel(0)->storedSelected);
    EXPECT_TRUE(layout.panelsLoaded);
}

// The count is text, so that a value that is not a number can be tried. typedPanels says how many
// panels, from 1 on, have a type in the section.
struct CountCase {
    std::string count;
    int typedPanels;
    int expected;
};

class LayoutPanelCountTest : public LayoutIniTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(LayoutPanelCountTest, StopsAtTheFirstMissingTypeAndAt1024)
{
    const CountCase& c = GetParam();
    std::string text = "[Lobby]\r\nPanelCount=" + c.count + "\r\n";
    for (int i = 1; i <= c.typedPanels; ++i) {
        const std::string prefix = "Panel." + std::to_string(i) + ".";
        // A width and height of 10 are enough for a panel to be accepted, so the number of panels
        // loaded depends on the count and the types alone.
        text += prefix + "Type=0\r\n" + prefix + "Width=10\r\n" + prefix + "Height=10\r\n";
    }
    // A panel after a gap is not reached.
    text += "Panel." + std::to_string(c.typedPanels + 2) + ".Type=0\r\n";
    // For a count of 5 with two typed panels the section has types for 1, 2 and 4. Loading ends at
    // 3, where the type is missing, and gives 2 panels although panel 4 lies within the count.
    layout.loadFromIni(textIni(text));
    layout.loadPanelsFromIni(false);
    EXPECT_EQ(layout.panels.Count(), c.expected);
}

// The largest int ends at the gap after 3 panels instead of trying every index. A negative count
// and one that is no number give no panels. 1025 has enough typed panels to fill it, 1030, so the
// result of 1024 can only come from the upper bound.
INSTANTIATE_TEST_SUITE_P(Counts, LayoutPanelCountTest,
                         ::testing::Values(CountCase{"5", 2, 2}, CountCase{"2147483647", 3, 3}, CountCase{"-4", 3, 0},
                                           CountCase{"x", 3, 0}, CountCase{"1025", 1030, 1024}));

TEST_F(LayoutIniTest, TargetAndEventPanelsAreSavedWithoutTheirDeviceAndKeepShowingIt)
{
    auto* target = qobject_cast<TfoViewerPanelVideo*>(add(kct::Target, QRect(0, 0, 200, 150)));
    auto* eventLive = qobject_cast<TfoViewerPanelVideo*>(add(kct::EventLive, QRect(200, 0, 200, 150)));
    auto* live = qobject_cast<TfoViewerPanelVideo*>(add(kct::Live, QRect(400, 0, 200, 150)));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(eventLive, nullptr);
    ASSERT_NE(live, nullptr);
    for (TfoViewerPanelVideo* panel : {target, eventLive, live}) {
        panel->serverId = 5;
        panel->deviceId = 7;
    }
    auto ini = textIni();
    layout.saveToIni(ini);
    // These panels were made in code and never read a camera of their own from an ini, so they
    // write 0 in place of what they show.
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.DeviceId", "absent"), "0");
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.ServerId", "absent"), "0");
    EXPECT_EQ(ini->readString("Lobby", "Panel.2.DeviceId", "absent"), "0");
    EXPECT_EQ(ini->readString("Lobby", "Panel.3.DeviceId", "absent"), "7") << "a live panel stores its camera";
    EXPECT_FALSE(ini->valueExists("Lobby", "name")) << "only a layout without panels writes its name";
    for (TfoViewerPanelVideo* panel : {target, eventLive, live}) {
        // Saving must not touch the running panels: leaving the camera out concerns only the text.
        EXPECT_EQ(panel->serverId, 5U);
        EXPECT_EQ(panel->deviceId, 7);
    }
}

// A layout read and written again keeps every panel's binding: the panels that show a camera of their own at
// run time (an event's, the target of a choice) write the one the file gave them, whatever they show now.
TEST_F(LayoutIniTest, APanelsBindingFromTheFileSurvivesWhatItShowsAtRunTime)
{
    struct Shown {
        const char* what;
        uint64_t serverId;
        int32_t deviceId;
    };
    for (const Shown& shown : {Shown{"as read", 7300, 1}, Shown{"released", 0, 0}, Shown{"an event's camera", 5, 7}}) {
        std::string text = "[Lobby]\r\nPanelCount=3\r\nVersion=2\r\ntag=" + std::string(kCountingTag) + "\r\n";
        // The first two kinds take cameras at run time; the live panel is the third and stores
        // what it shows, so the loop below leaves it alone.
        const int types[] = {kct::EventPlayback, kct::Target, kct::Live};
        for (int i = 1; i <= 3; ++i) {
            const std::string prefix = "Panel." + std::to_string(i) + ".";
            text += prefix + "Type=" + std::to_string(types[i - 1]) + "\r\n" + prefix + "Width=100\r\n" + prefix +
                    "Height=100\r\n" + prefix + "ServerId=7300\r\n" + prefix + "DeviceId=" + std::to_string(i) + "\r\n";
        }
        TLayout read;
        read.sectionName = "Lobby";
        read.loadFromIni(textIni(text));
        read.loadPanelsFromIni(false);
        ASSERT_EQ(read.panels.Count(), 3);
        for (int i = 0; i < 2; ++i) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(read.panels[static_cast<size_t>(i)]);
            ASSERT_NE(video, nullptr);
            EXPECT_EQ(video->serverId, 7300U);
            // Changing the ids after the load separates the two values: the panel has to remember
            // the file's binding apart from the camera it shows.
            video->serverId = shown.serverId;
            video->deviceId = shown.deviceId;
        }
        // A fresh ini, so every key has to be written by the layout and none can be left over from
        // the one it was read from.
        auto written = textIni();
        read.saveToIni(written);
        for (int i = 1; i <= 3; ++i) {
            const std::string prefix = "Panel." + std::to_string(i) + ".";
            // The released case is the telling one: the members are 0, yet 7300 and the panel's
            // own number are written. A panel that never had a binding writes 0, as the test above
            // shows.
            EXPECT_EQ(written->readString("Lobby", prefix + "ServerId", "absent"), "7300") << shown.what << " " << i;
            EXPECT_EQ(written->readString("Lobby", prefix + "DeviceId", "absent"), std::to_string(i))
                << shown.what << " " << i;
        }
    }
}

// Takes the place of the layout's map writer and notes each call as section/index/uid/type. The
// type is read from the ini during the call, so it would be none if the panel's keys were written
// after its maps.
class RecordingMapWriter : public LayoutConfigSet {
public:
    void writePanelMaps(const std::shared_ptr<kova::TIniFile>& ini, const std::string& section, int index,
                        const std::string& panelUid) override
    {
        // The panel's own keys are already there.
        calls.push_back(section + "/" + std::to_string(index) + "/" + panelUid + "/" +
                        ini->readString(section, "Panel." + std::to_string(index) + ".Type", "none"));
    }
    std::vector<std::string> calls;
};

TEST_F(LayoutIniTest, MapPanelsHaveTheirMapsWrittenAfterTheirOwnKeys)
{
    add(kct::Clock, QRect(0, 0, 200, 150));
    TfoViewerPanel* map = add(kct::Map, QRect(200, 0, 200, 150));
    auto ini = textIni();
    // A layout starts out with a map writer, as the next test relies on, so it has to be taken
    // away here.
    layout.mapConfig = nullptr;
    layout.saveToIni(ini);  // without a writer the map panel is saved without maps
    EXPECT_EQ(ini->readString("Lobby", "Panel.2.Type", "none"), "11");
    // Version is a key the maps bring along, not one of the panel's own, so its absence shows that
    // no maps were written.
    EXPECT_FALSE(ini->valueExists("Lobby", "Panel.2.Version"));
    auto writer = std::make_shared<RecordingMapWriter>();
    layout.mapConfig = writer;
    layout.saveToIni(ini);
    // A single call, for the map panel at index 2: the clock at index 1 is passed over. The uid
    // handed over is the panel's tag text.
    EXPECT_EQ(writer->calls, (std::vector<std::string>{"Lobby/2/" + map->getTagText().toStdString() + "/11"}));
}

// A layout writes the maps of its map panels as the map image and map item controllers hold them.
TEST_F(LayoutIniTest, ALayoutWritesTheMapsOfItsMapPanelsFromTheStart)
{
    TfoViewerPanel* map = add(kct::Map, QRect(0, 0, 200, 150));
    auto image = std::make_shared<vms_common::config::MapImageConfig>();
    image->uid.value = "floor-map";
    // Parents link the records: the image names the panel's tag text as its parent, and the icon
    // below names the image's uid. Without either link the icon could not be found from the panel.
    image->parentUid.value = map->getTagText().toStdString();
    image->name.value = "Floor";
    auto icon = std::make_shared<vms_common::config::MapItemConfig>();
    icon->uid.value = "desk-cam";
    icon->parentUid.value = "floor-map";
    icon->subType.value = 1;
    icon->name.value = "Desk cam";
    QBaseConfigCtrl* images = ConfigCtrlRegistry::instance().controller(10);
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(11);
    ASSERT_NE(images, nullptr);
    ASSERT_NE(items, nullptr);
    images->setConfigs({image});
    items->setConfigs({icon});

    auto ini = textIni();
    layout.saveToIni(ini);
    // Emptied again because other tests see the same controllers. The checks below need only the
    // ini, which is already written.
    images->setConfigs({});
    items->setConfigs({});
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.Version", "absent"), "2");
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.MapCount", "absent"), "1");
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.Map.1.Name", "absent"), "Floor");
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.Map.1.IconCount", "absent"), "1");
    EXPECT_EQ(ini->readString("Lobby", "Panel.1.Map.1.Icon.1.Name", "absent"), "Desk cam");
}

// The 2x2 live layout of the first window as the user server serves it, every key written out: read,
// loaded and saved again it gives the same bytes, and so does the layout read back from that save.
const char* const kDemoTwoByTwo = "[Demo 2x2]\r\n"
                                  "FixedResolution=0\r\n"
                                  "GridSize=10\r\n"
                                  "HasTargetMode=1\r\n"
                                  "Height=1080\r\n"
                                  "Panel.1.DeviceId=1\r\n"
                                  "Panel.1.FitToWindow=0\r\n"
                                  "Panel.1.Height=519\r\n"
                                  "Panel.1.Id=1\r\n"
                                  "Panel.1.Left=0\r\n"
                                  "Panel.1.Name=Panel1\r\n"
                                  "Panel.1.osdstyleid=0\r\n"
                                  "Panel.1.osmid=\r\n"
                                  "Panel.1.pan=0.00000000000000\r\n"
                                  "Panel.1.ServerId=4242\r\n"
                                  "Panel.1.tag=P7yb2ZlJQe2oCS3W0Rqk3A==\r\n"
                                  "Panel.1.tilt=0.00000000000000\r\n"
                                  "Panel.1.Top=0\r\n"
                                  "Panel.1.Type=1\r\n"
                                  "Panel.1.Width=960\r\n"
                                  "Panel.1.zoom=0.00000000000000\r\n"
                                  "Panel.2.DeviceId=2\r\n"
                                  "Panel.2.FitToWindow=0\r\n"
                                  "Panel.2.Height=519\r\n"
                                  "Panel.2.Id=2\r\n"
                                  "Panel.2.Left=960\r\n"
                                  "Panel.2.Name=Panel2\r\n"
                                  "Panel.2.osdstyleid=0\r\n"
                                  "Panel.2.osmid=\r\n"
                                  "Panel.2.pan=0.00000000000000\r\n"
                                  "Panel.2.ServerId=4242\r\n"
                                  "Panel.2.tag=ZzDb6M3bT4GnVf1bA0tFLw==\r\n"
                                  "Panel.2.tilt=0.00000000000000\r\n"
                                  "Panel.2.Top=0\r\n"
                                  "Panel.2.Type=1\r\n"
                                  "Panel.2.Width=960\r\n"
                                  "Panel.2.zoom=0.00000000000000\r\n"
                                  "Panel.3.DeviceId=3\r\n"
                                  "Panel.3.FitToWindow=0\r\n"
                                  "Panel.3.Height=519\r\n"
                                  "Panel.3.Id=3\r\n"
                                  "Panel.3.Left=0\r\n"
                                  "Panel.3.Name=Panel3\r\n"
                                  "Panel.3.osdstyleid=0\r\n"
                                  "Panel.3.osmid=\r\n"
                                  "Panel.3.pan=0.00000000000000\r\n"
                                  "Panel.3.ServerId=4242\r\n"
                                  "Panel.3.tag=3sQKpOMuS7m5k3pN8D2m0g==\r\n"
                                  "Panel.3.tilt=0.00000000000000\r\n"
                                  "Panel.3.Top=519\r\n"
                                  "Panel.3.Type=1\r\n"
                                  "Panel.3.Width=960\r\n"
                                  "Panel.3.zoom=0.00000000000000\r\n"
                                  "Panel.4.DeviceId=4\r\n"
                                  "Panel.4.FitToWindow=0\r\n"
                                  "Panel.4.Height=519\r\n"
                                  "Panel.4.Id=4\r\n"
                                  "Panel.4.Left=960\r\n"
                                  "Panel.4.Name=Panel4\r\n"
                                  "Panel.4.osdstyleid=0\r\n"
                                  "Panel.4.osmid=\r\n"
                                  "Panel.4.pan=0.00000000000000\r\n"
                                  "Panel.4.ServerId=4242\r\n"
                                  "Panel.4.tag=cV0vH1aDQbSYw9R3p5dNnQ==\r\n"
                                  "Panel.4.tilt=0.00000000000000\r\n"
                                  "Panel.4.Top=519\r\n"
                                  "Panel.4.Type=1\r\n"
                                  "Panel.4.Width=960\r\n"
                                  "Panel.4.zoom=0.00000000000000\r\n"
                                  "PanelCount=4\r\n"
                                  "SnapToGrid=0\r\n"
                                  "tag=vZi8bIakXVyIEL0o/54xJQ==\r\n"
                                  "Version=2\r\n"
                                  "Width=1920\r\n"
                                  "\r\n";

TEST_F(LayoutIniTest, TheTwoByTwoLiveLayoutOfTheFirstWindowSavesTheSameBytesItWasReadFrom)
{
    // The name has to match the section header of the text, blank included, or nothing would be
    // found to load.
    layout.sectionName = "Demo 2x2";
    layout.loadFromIni(textIni(kDemoTwoByTwo));
    layout.loadPanelsFromIni(false);
    ASSERT_EQ(layout.panels.Count(), 4);
    // 1080 less 42 is 1038, which is just the two rows of 519 that the panels take up.
    EXPECT_EQ(layout.background->geometry(), QRect(0, 0, 1920, 1038));
    EXPECT_EQ(layout.getTagText().toStdString(), "vZi8bIakXVyIEL0o/54xJQ==");
    for (int i = 0; i < 4; ++i) {
        auto* live = qobject_cast<TfoViewerPanelLive*>(layout.getPanel(i));
        ASSERT_NE(live, nullptr) << i;
        EXPECT_EQ(live->deviceId, i + 1);
        EXPECT_EQ(live->serverId, 4242U);
        EXPECT_EQ(live->name, "Panel" + std::to_string(i + 1));
    }
    EXPECT_EQ(layout.getPanel(3)->geometry(), QRect(960, 519, 960, 519));
    EXPECT_EQ(layout.getPanel(3)->getTagText().toStdString(), "cV0vH1aDQbSYw9R3p5dNnQ==");

    auto first = textIni();
    layout.saveToIni(first);
    EXPECT_EQ(first->getText(), kDemoTwoByTwo);
    TLayout again;
    again.sectionName = "Demo 2x2";
    again.loadFromIni(first);
    again.loadPanelsFromIni(false);
    auto second = textIni();
    again.saveToIni(second);
    EXPECT_EQ(second->getText(), kDemoTwoByTwo);
}

// ---- JPEG layout text

class LayoutJpegTest : public LayoutIniTest {
protected:
    LayoutJpegTest()
    {
        // The callback stands in for the lookup of a server's address: the last number of the
        // address is the server id, so the expected text shows which server was asked for. The
        // contexts are kept in the order of the calls.
        layout.callbacks().serverAddressQuery = [this](uint64_t serverId, const std::string& context) {
            contexts.push_back(context);
            return "10.0.0." + std::to_string(serverId);
        };
    }

    TfoViewerPanelVideo* addCamera(Code code, QRect geometry, uint64_t serverId, int deviceId, int fit)
    {
        auto* panel = qobject_cast<TfoViewerPanelVideo*>(add(code, geometry));
        EXPECT_NE(panel, nullptr);
        panel->serverId = serverId;
        panel->deviceId = deviceId;
        panel->fitToWindow = fit;
        return panel;
    }

    std::vector<std::string> contexts;
};

TEST_F(LayoutJpegTest, ThreeLivePanelsGetThreeSlotsAndThirteenInactiveOnes)
{
    addCamera(kct::Live, QRect(10, 20, 300, 200), 5, 7, 1);
    addCamera(kct::Playback, QRect(320, 20, 300, 200), 5, 8, 0);  // no slot
    // This panel gets slot 1, since slots are numbered over the panels that are written and the
    // playback panel does not use one up.
    TfoViewerPanelVideo* cached = addCamera(kct::Live, QRect(640, 20, 300, 200), 5, 9, 0);
    // The fit value is not copied as it stands: the 2 given here comes out as fittopanel=1.
    addCamera(kct::Vca, QRect(10, 300, 320, 240), 6, 11, 2);  // an analytics panel reports itself as live
    // The panel state holds another camera for the second live panel.
    PanelStateCache::instance().videoPanels[cached->tag].serverId = 6;
    // When the cache holds a record under the panel's tag, its server 6 and camera 42 win over the
    // panel's own 5 and 9.
    PanelStateCache::instance().videoPanels[cached->tag].deviceId = 42;
    const std::string text = layout.jpegLayoutText("ctx");
    PanelStateCache::instance().videoPanels.erase(cached->tag);
    // The right and bottom are left plus width and top plus height: 10 + 300 = 310 and 20 + 200 =
    // 220. QRect::right() and bottom() would give 309 and 219.
    std::string expected = "jpeglayout.panel[0].active=1\n"
                           "jpeglayout.panel[0].left=10\n"
                           "jpeglayout.panel[0].top=20\n"
                           "jpeglayout.panel[0].right=310\n"
                           "jpeglayout.panel[0].bottom=220\n"
                           "jpeglayout.panel[0].transfer=set\n"
                           "jpeglayout.panel[0].device_id=7\n"
                           "jpeglayout.panel[0].server_ip=\"10.0.0.5\"\n"
                           "jpeglayout.panel[0].fittopanel=1\n"
                           "jpeglayout.panel[1].active=1\n"
                           "jpeglayout.panel[1].left=640\n"
                           "jpeglayout.panel[1].top=20\n"
                           "jpeglayout.panel[1].right=940\n"
                           "jpeglayout.panel[1].bottom=220\n"
                           "jpeglayout.panel[1].transfer=set\n"
                           "jpeglayout.panel[1].device_id=42\n"
                           "jpeglayout.panel[1].server_ip=\"10.0.0.6\"\n"
                           "jpeglayout.panel[1].fittopanel=0\n"
                           "jpeglayout.panel[2].active=1\n"
                           "jpeglayout.panel[2].left=10\n"
                           "jpeglayout.panel[2].top=300\n"
                           "jpeglayout.panel[2].right=330\n"
                           "jpeglayout.panel[2].bottom=540\n"
                           "jpeglayout.panel[2].transfer=set\n"
                           "jpeglayout.panel[2].device_id=11\n"
                           "jpeglayout.panel[2].server_ip=\"10.0.0.6\"\n"
                           "jpeglayout.panel[2].fittopanel=1\n";
    // The text is filled up to 16 slots, 0 to 15. An inactive slot has only these two keys.
    for (int slot = 3; slot <= 15; ++slot) {
        const std::string prefix = "jpeglayout.panel[" + std::to_string(slot) + "].";
        expected += prefix + "active=0\n" + prefix + "server_ip=\"0.0.0.0\"\n";
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(contexts, (std::vector<std::string>{"ctx", "ctx", "ctx"}));
}

TEST_F(LayoutJpegTest, SeventeenLivePanelsAreAllWrittenWithoutInactiveSlots)
{
    // One panel more than the 16 slots. Each is moved 10 pixels from the one before, so they
    // overlap, which does not keep them out of the layout.
    for (int i = 0; i < 17; ++i) {
        addCamera(kct::Live, QRect(i * 10, 0, 120, 120), 1, i + 1, 0);
    }
    // The lookup is optional: without it the layout must not make the call, and still writes the
    // server_ip line.
    layout.callbacks().serverAddressQuery = nullptr;
    const std::string text = layout.jpegLayoutText("");
    int active = 0;
    for (size_t at = text.find("active=1\n"); at != std::string::npos; at = text.find("active=1\n", at + 1)) {
        ++active;
    }
    EXPECT_EQ(active, 17);
    EXPECT_EQ(text.find("active=0"), std::string::npos);
    EXPECT_NE(text.find("jpeglayout.panel[16].device_id=17\njpeglayout.panel[16].server_ip=\"\"\n"), std::string::npos)
        << "an empty address query gives an empty address";
}

}  // namespace layout_ini_test
