/*
 * Checks the button panel of a viewer layout together with the process-wide cache that keeps panel
 * state under each panel's tag. The cases drive a panel through its setters, its ini load and save
 * and synthetic mouse events, then compare its fields, child widgets, written keys and cache
 * entries. Setting a caption leaves a record in the cache, and loadFromIni followed by loadTag
 * lays that record over the saved values. Because the cache outlives a single case, the fixtures
 * clear it before and after, and the weight cases clear it at their end.
 */
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_button.h"

#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

using namespace layouts_test;
using namespace panels_test;

namespace {

// Records the keys in the order they are written.
class KeyOrderIni : public kova::TIniFile {
public:
    KeyOrderIni() : kova::TIniFile(nullptr, false) {}
    // Records the call, then lets the base store the value, so the same object can be loaded from
    // after a save. The section is not recorded, so a comparison with the list covers keys and
    // values only. Numbers such as a panel's left edge arrive here already as text.
    bool writeString(const std::string& section, const std::string& key, const std::string& value) override
    {
        written.emplace_back(key, value);
        return kova::TIniFile::writeString(section, key, value);
    }
    // A key written twice appears twice instead of being replaced, so a repeated write shows up in
    // a comparison.
    std::vector<std::pair<std::string, std::string>> written;
};

class PanelStateCacheTest : public ::testing::Test {
protected:
    // The cache is the process's: the panels of earlier cases may have left records in it.
    PanelStateCacheTest() { PanelStateCache::instance().clear(); }
    ~PanelStateCacheTest() override { PanelStateCache::instance().clear(); }
};

TEST_F(PanelStateCacheTest, TagsAreOrderedByUnsignedBytes)
{
    auto& buttons = PanelStateCache::instance().buttons;
    PanelStateCache::Tag low{};
    PanelStateCache::Tag high{};
    low[0] = 0x7f;
    high[0] = 0x80;  // negative as a signed char
    // The higher tag goes in first, so the expected result cannot come from insertion order.
    buttons[high].caption = "high";
    buttons[low].caption = "low";
    // As unsigned bytes 0x7f is 127 and sorts before 0x80, which is 128. Compared as signed chars,
    // 0x80 would be -128 and "high" would come first.
    EXPECT_EQ(buttons.begin()->second.caption, "low");
}

TEST_F(PanelStateCacheTest, NewRecordsHoldTheirDefaultsAndClearEmptiesAll)
{
    PanelStateCache& cache = PanelStateCache::instance();
    const PanelStateCache::Tag tag{};
    // Indexing a missing tag creates its record, so the values read here and in the next check are
    // the defaults of a new record. Both records also serve as content for the clear below.
    EXPECT_EQ(cache.eventLists[tag].autoSelectTimeoutSeconds, 60);
    EXPECT_EQ(cache.videoPanels[tag].zoom, (std::array<double, 3>{0.0, 30.0, 0.0}));
    // The bare index is enough to insert an entry. With these lines each of the five maps holds
    // something before clear(), so the emptiness check afterwards proves something for each.
    cache.timelines[tag];
    cache.buttons[tag];
    cache.mapPanels["view"] = "-";
    cache.clear();
    EXPECT_TRUE(cache.eventLists.empty() && cache.videoPanels.empty() && cache.timelines.empty() &&
                cache.buttons.empty() && cache.mapPanels.empty());
}

class ButtonPanelTest : public ::testing::Test, public WithApp {
protected:
    // The cache is the process's: a case of another fixture run before in the same process may have left
    // buttons in it.
    ButtonPanelTest()
    {
        PanelStateCache::instance().clear();
        container.resize(800, 600);
    }
    ~ButtonPanelTest() override
    {
        PanelStateCache::instance().clear();
        // Override cursors belong to the application and not to a widget, so one left behind by a
        // case would last into the next.
        popAllOverrideCursors();
    }

    // Being a member, it outlives the panels a case creates as locals; those leave its child list
    // before it is destroyed.
    QWidget container;
};

TEST_F(ButtonPanelTest, TwoButtonsWithOneTagShareAnEntryAndTheLaterWriterWins)
{
    TfoViewerPanelButton first(&container);
    TfoViewerPanelButton second(&container);
    // The tag is shared before either caption is set. The single entry expected below shows that a
    // setter writes under the tag the panel has at that moment.
    second.tag = first.tag;
    first.setCaption("first");
    second.setCaption("second");
    ASSERT_EQ(PanelStateCache::instance().buttons.size(), 1u);
    EXPECT_EQ(PanelStateCache::instance().buttons.at(first.tag).caption, "second");
}

// The button keys exactly as a saved layout holds them, in the order they are written.
TEST_F(ButtonPanelTest, SavesTheButtonSectionInItsKeyOrder)
{
    TfoViewerPanelButton button(&container);
    button.setGeometry(10, 20, 160, 80);
    button.setName("Gate");
    button.id = 3;
    button.setCaption("Open");
    button.setSubCaption(QStringLiteral("Gate \u00e4"));
    button.setAlignment(1);
    button.setFontColor(QColor(0x11, 0x22, 0x33));
    QFont font;
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    font.setWeight(63);
    font.setItalic(true);
    button.setButtonFont(font);
    button.setMacroUid(QStringLiteral("{m-1}"));

    KeyOrderIni ini;
    button.saveToIni(ini, "L", 2);
    // The whole list is compared, so a missing, extra or reordered key fails as well as a wrong
    // value. The colour is one decimal number with red in the lowest byte: 17 + 34 * 256 + 51 *
    // 65536 = 3351057. The umlaut is stored as its two UTF-8 bytes, and the font flags as "1" or
    // "0".
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Panel.2.Left", "10"},
        {"Panel.2.Top", "20"},
        {"Panel.2.Width", "160"},
        {"Panel.2.Height", "80"},
        {"Panel.2.Type", "20"},
        {"Panel.2.Name", "Gate"},
        {"Panel.2.Id", "3"},
        {"Panel.2.tag", button.getTagText().toStdString()},
        {"Panel.2.UserButtonType", "1"},
        {"Panel.2.UserButtonCaption", "Open"},
        {"Panel.2.UserButtonSubCaption", "Gate \xc3\xa4"},
        {"Panel.2.UserButtonAlignment", "1"},
        {"Panel.2.UserButtonFontColor", std::to_string(0x11 + 0x22 * 256 + 0x33 * 65536)},
        {"Panel.2.UserButtonFontSize", "14"},
        {"Panel.2.UserButtonFontName", "DejaVu Sans"},
        {"Panel.2.UserButtonMacroUid", "{m-1}"},
        {"Panel.2.UserButtonFontBold", "1"},
        {"Panel.2.UserButtonFontItalic", "1"},
        {"Panel.2.UserButtonFontUnderline", "0"},
        {"Panel.2.UserButtonFontStrikeOut", "0"},
    };
    EXPECT_EQ(ini.written, expected);

    TfoViewerPanelButton loaded(&container);
    loaded.loadFromIni(ini, "L", 2);
    EXPECT_EQ(loaded.caption, "Open");
    EXPECT_EQ(loaded.subCaption, QStringLiteral("Gate \u00e4"));
    EXPECT_EQ(loaded.alignment, 1);
    EXPECT_EQ(loaded.fontColor, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(loaded.font.pointSize(), 14);
    // The ini holds a bold flag and not the weight 63, so the reload is checked through bold() and
    // not through the number.
    EXPECT_TRUE(loaded.font.bold());
    EXPECT_TRUE(loaded.font.italic());
    EXPECT_EQ(loaded.macroUid, QStringLiteral("{m-1}"));
    // The tag comes back from the ini, so the reloaded panel refers to the same cache entry as the
    // saved one.
    EXPECT_EQ(loaded.tag, button.tag);
}

// A font weight and the text expected for it under UserButtonFontBold.
struct WeightCase {
    int weight;
    const char* saved;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WeightCase. Without it a parameter would be printed as raw bytes, among them a pointer that can
// differ from run to run.
void PrintTo(const WeightCase& p, std::ostream* out)
{
    *out << p.weight;
}

class ButtonWeightTest : public ::testing::TestWithParam<WeightCase>, public WithApp {};

TEST_P(ButtonWeightTest, BoldMeansAWeightAbove57)
{
    TfoViewerPanelButton button;
    QFont font;
    font.setWeight(GetParam().weight);
    button.setButtonFont(font);
    kova::TIniFile ini(nullptr, false);
    button.saveToIni(ini, "L", 1);
    EXPECT_EQ(ini.readString("L", "Panel.1.UserButtonFontBold", ""), GetParam().saved);
    // This fixture does not derive from ButtonPanelTest and has no clearing destructor. A failed
    // EXPECT does not leave the function, so this line is reached either way.
    PanelStateCache::instance().clear();
}

// 57 and 58 enclose the limit: 57 still saves "0", and 58 is the first weight to save "1".
INSTANTIATE_TEST_SUITE_P(Weights, ButtonWeightTest,
                         ::testing::Values(WeightCase{50, "0"}, WeightCase{57, "0"}, WeightCase{58, "1"},
                                           WeightCase{63, "1"}, WeightCase{75, "1"}),
                         [](const ::testing::TestParamInfo<WeightCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so a weight may be listed
                             // only once.
                             return "weight_" + std::to_string(info.param.weight);
                         });

TEST_F(ButtonPanelTest, AMissingMacroUidIsLookedUpByNameAndWrittenAtOnce)
{
    kova::TIniFile ini(nullptr, false);
    ini.writeString("L", "Panel.1.Name", "Gate");
    std::vector<std::string> asked;
    TfoViewerPanelButton button(&container);
    button.macroUidForName = [&](const std::string& name) {
        asked.push_back(name);
        return QStringLiteral("{uid-of-gate}");
    };
    // The ini has a name but no macro uid, so the load asks the hook for "Gate" and stores the
    // answer in the ini it is reading. A load can therefore change the ini passed to it.
    button.loadFromIni(ini, "L", 1);
    EXPECT_EQ(asked, std::vector<std::string>{"Gate"});
    EXPECT_EQ(button.macroUid, QStringLiteral("{uid-of-gate}"));
    EXPECT_EQ(ini.readString("L", "Panel.1.UserButtonMacroUid", ""), "{uid-of-gate}");

    // Present now: not asked again.
    TfoViewerPanelButton again(&container);
    // The copied function still refers to the same list, so a second lookup by this panel would
    // raise the count to 2.
    again.macroUidForName = button.macroUidForName;
    again.loadFromIni(ini, "L", 1);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ButtonPanelTest, ALoadWithoutButtonKeysGivesABlackLeftAlignedLabel)
{
    kova::TIniFile ini(nullptr, false);
    ini.writeString("L", "Panel.1.Name", "Gate");
    TfoViewerPanelButton button(&container);
    // A new panel and a load without keys have different defaults: type 1 and #cccccc here, type 0
    // and black after the load. The load must therefore overwrite the fields even where the ini
    // has no key.
    EXPECT_EQ(button.buttonType, 1);
    EXPECT_EQ(button.fontColor, QColor("#cccccc"));
    button.loadFromIni(ini, "L", 1);
    EXPECT_EQ(button.buttonType, 0);
    EXPECT_EQ(button.alignment, 0);
    EXPECT_EQ(button.fontColor, QColor(Qt::black));
    // The container is never shown, so isVisible() would be false for both children. isVisibleTo()
    // tells which one would appear if the panel were shown.
    EXPECT_TRUE(button.findChild<QLabel*>("laLabel")->isVisibleTo(&button));
    EXPECT_FALSE(button.findChild<QPushButton*>("pbPushButton")->isVisibleTo(&button));
    // Loading writes nothing into the cache.
    EXPECT_TRUE(PanelStateCache::instance().buttons.empty());
}

TEST_F(ButtonPanelTest, ACachedCaptionSurvivesARebuild)
{
    kova::TIniFile ini(nullptr, false);
    TfoViewerPanelButton original(&container);
    original.setCaption("Saved");
    original.saveToIni(ini, "L", 1);
    // A macro action changes the caption while the layout is shown.
    original.setCaption("Changed");
    original.setSubCaption(QStringLiteral("by macro"));
    // The text is RRGGBB without a leading hash, so "ff0000" is the red expected below.
    original.setFontColorText("ff0000");

    TfoViewerPanelButton rebuilt(&container);
    // This has to precede loadTag: it gives the new panel the saved tag, under which the cache
    // holds "Changed". As loading does not write to the cache, the "Saved" read here cannot
    // replace that record.
    rebuilt.loadFromIni(ini, "L", 1);
    rebuilt.loadTag(ini, "L", 1);
    EXPECT_EQ(rebuilt.caption, "Changed");
    EXPECT_EQ(rebuilt.subCaption, QStringLiteral("by macro"));
    EXPECT_EQ(rebuilt.fontColor, QColor(Qt::red));
    // Not in the ini until the layout is saved.
    EXPECT_EQ(ini.readString("L", "Panel.1.UserButtonCaption", ""), "Saved");
}

TEST_F(ButtonPanelTest, AnUnnamedCaptionShowsTheNameAndACopyTakesAllButTheMacro)
{
    TfoViewerPanelButton source(&container);
    source.setName("Gate");
    // Until a caption is set, it follows the name. After setCaption("Open gate") the later name
    // "Other" leaves it alone.
    EXPECT_EQ(source.caption, "Gate");
    source.setCaption("Open gate");
    source.setName("Other");
    EXPECT_EQ(source.caption, "Open gate");
    source.setSubCaption(QStringLiteral("north"));
    source.setAlignment(0);
    source.setButtonType(2);
    source.setFontColor(QColor(Qt::green));
    source.setMacroUid(QStringLiteral("{m}"));

    // Type 2 and green differ from a new panel's type 1 and #cccccc, so only the copy can have
    // brought them here.
    TfoViewerPanelButton copy(&container);
    copy.assignFrom(source);
    EXPECT_EQ(copy.caption, "Open gate");
    EXPECT_EQ(copy.subCaption, QStringLiteral("north"));
    EXPECT_EQ(copy.alignment, 0);
    EXPECT_EQ(copy.buttonType, 2);
    EXPECT_EQ(copy.fontColor, QColor(Qt::green));
    EXPECT_EQ(copy.name, "Other");
    EXPECT_TRUE(copy.macroUid.isEmpty());
}

TEST_F(ButtonPanelTest, CaptionsShowAsTypedNotAsMarkup)
{
    TfoViewerPanelButton button(&container);
    button.setButtonType(2);
    button.setCaption("<img src=x>");
    button.setSubCaption(QStringLiteral("a & b"));
    // The two-line caption is built as rich text, so typed characters have to be escaped before
    // they go between the tags. Otherwise "<img src=x>" would be taken as an image element and not
    // shown as text.
    EXPECT_EQ(button.findChild<QLabel*>("laScaledLabel")->text(),
              QStringLiteral("<strong>&lt;img src=x&gt;</strong><br/><font color=#C2CD23>a &amp; b</font>"));
    // QLabel by default guesses whether its text is rich text; the plain format turns that guess
    // off, so this label needs no escaping.
    EXPECT_EQ(button.findChild<QLabel*>("laLabel")->textFormat(), Qt::PlainText);
}

// A button at (100, 100) with its hooks replaced by recorders, so a case can tell whether a click
// chose a macro, ran one or did neither.
class ButtonClickTest : public ButtonPanelTest {
protected:
    ButtonClickTest()
    {
        button = new TfoViewerPanelButton(&container);
        button->setGeometry(100, 100, 160, 80);
        // The panel's own positioning is set from the widget's geometry, so both start out with
        // the same place and size.
        button->positioning.setPosition(button->pos());
        button->positioning.setSize(button->size());
        button->setName("Gate");
        button->canSelect = [] { return true; };
        // Logs the name and the current uid joined by a colon. The returned uid is what the panel
        // is expected to take as its macro.
        button->chooseMacro = [this](const std::string& name, const QString& current) {
            choices.push_back(name + ":" + current.toStdString());
            return QStringLiteral("{chosen}");
        };
        button->runMacro = [this](const std::string& name) { runs.push_back(name); };
        // Showing the parent also shows the children it already has; a button created after this
        // line would stay hidden until shown itself.
        container.show();
    }

    // Presses, optionally moves, and releases, in the push button's own coordinates. A null point
    // means no move, and since QPoint(0, 0) is null, a drag to that corner cannot be requested. As
    // in real Qt events, the move names no button but reports the left one as held, and the
    // release reports none held any more.
    void click(QPoint at, QPoint moveTo = QPoint())
    {
        QPushButton* push = button->findChild<QPushButton*>("pbPushButton");
        sendMouse(*push, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        if (!moveTo.isNull()) {
            sendMouse(*push, QEvent::MouseMove, moveTo, Qt::NoButton, Qt::LeftButton);
        }
        const QPoint end = moveTo.isNull() ? at : moveTo;
        sendMouse(*push, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    }

    TfoViewerPanelButton* button = nullptr;  // Owned by the container.
    std::vector<std::string> choices;
    std::vector<std::string> runs;
};

TEST_F(ButtonClickTest, OutsideEditModeEveryClickRunsTheMacro)
{
    click(QPoint(20, 20));
    click(QPoint(20, 20));
    // The hook receives the panel's name and not the macro uid. Two runs for two clicks show that
    // no click is spent on selecting.
    EXPECT_EQ(runs, (std::vector<std::string>{"Gate", "Gate"}));
    EXPECT_TRUE(choices.empty());
}

TEST_F(ButtonClickTest, InEditModeTheSecondClickChoosesTheMacro)
{
    button->setEditMode(true);
    click(QPoint(20, 20));
    EXPECT_TRUE(button->selected);
    EXPECT_TRUE(choices.empty());
    int settingsChanged = 0;
    // Installed after the selecting click, so the count of 1 belongs to the choice of the macro
    // alone.
    button->onSettingsChanged = [&](TfoViewerPanel*) { ++settingsChanged; };
    click(QPoint(20, 20));
    // Nothing follows the colon because the button had no macro uid yet.
    EXPECT_EQ(choices, std::vector<std::string>{"Gate:"});
    EXPECT_EQ(button->macroUid, QStringLiteral("{chosen}"));
    EXPECT_EQ(settingsChanged, 1);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ButtonClickTest, DraggingASelectedButtonDoesNotChooseTheMacro)
{
    button->setEditMode(true);
    click(QPoint(20, 20));
    // The first click selected the button, so this one would open the macro choice if the pointer
    // did not move 20 right and 10 down before the release.
    click(QPoint(20, 20), QPoint(40, 30));
    EXPECT_TRUE(choices.empty());
    // Checks only that the button left its place, not where it landed.
    EXPECT_NE(button->pos(), QPoint(100, 100));
    EXPECT_FALSE(button->dragged);
}

// The three looks with the client's style sheet: the plain label has the sunken bevel outside edit mode (and
// loses it in edit mode), the push button and the two-line caption have none of their own.
TEST_F(ButtonPanelTest, ThreeLooks)
{
    QWidget window;
    window.setStyleSheet(styleSheetText());
    window.resize(520, 100);
    std::vector<TfoViewerPanelButton*> buttons;
    // The loop index is the button type, so buttons[0] to buttons[2] show the plain label, the
    // push button and the two-line caption in turn. Steps of 170 leave a gap of 10 between them,
    // and the last one ends at 500, inside the window's 520.
    for (int type = 0; type < 3; ++type) {
        auto* button = new TfoViewerPanelButton(&window);
        button->setGeometry(type * 170, 0, 160, 80);
        button->setButtonType(type);
        button->setCaption("Gate");
        button->setSubCaption(QStringLiteral("North"));
        buttons.push_back(button);
    }
    window.show();
    saveScreenshot(window.grab().toImage(), "viewer_panel_button_looks");

    // Each child is grabbed by itself, so pixel coordinates count from its own corner: in a 160 by
    // 80 label, x 0 and 159 and y 0 and 79 are the outermost pixels.
    const QImage label = buttons[0]->findChild<QLabel*>("laLabel")->grab().toImage();
    const QImage push = buttons[1]->findChild<QPushButton*>("pbPushButton")->grab().toImage();
    const QImage scaled = buttons[2]->findChild<QLabel*>("laScaledLabel")->grab().toImage();
    // Dark left and top edges with light right and bottom edges make the bevel look sunken.
    EXPECT_EQ(pixelAt(label, 0, 40), QColor("#262626"));
    EXPECT_EQ(pixelAt(label, 80, 0), QColor("#262626"));
    EXPECT_EQ(pixelAt(label, 159, 40), QColor("#747474"));
    EXPECT_EQ(pixelAt(label, 80, 79), QColor("#747474"));
    for (const QImage* image : {&push, &scaled}) {
        EXPECT_NE(pixelAt(*image, 0, 40), QColor("#262626"));
        EXPECT_NE(pixelAt(*image, 159, 40), QColor("#747474"));
    }

    buttons[0]->setEditMode(true);
    buttons[0]->setAlignment(0);
    // Grabbed anew, because the earlier image is a copy made before edit mode was switched on.
    const QImage editLabel = buttons[0]->findChild<QLabel*>("laLabel")->grab().toImage();
    EXPECT_NE(pixelAt(editLabel, 0, 30), QColor("#262626"));
}

}  // namespace
