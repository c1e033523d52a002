// The OSD style controller: the list after init, new ids, deleting, loading an "osdstyles" text, lookups,
// the setters of the current style with their ranges, "Apply to Layout", the sort of an accepted edit; and the
// editor driven by the operator, its preview's caption read back from the window in the chosen font colour.
#include "client/viewer/styles/osd_style_ctrl.h"

#include "ui_osd_style_view.h"

#include "client/views/osd/osd_style_xml.h"
#include "common/base/xml/xml_document.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_client::osd::Style;

// The fields not given keep Style's own defaults. The tests rely on this when they build an
// expected style afresh and compare it as a whole.
Style osdCtrlStyle(int32_t id, const std::string& name)
{
    Style style;
    style.id = id;
    style.name = name;
    return style;
}

// Builds the text with the real StyleXml writer, so the load tests follow the format when it
// changes. The malformed texts are written out by hand where they are needed.
std::string osdCtrlText(const std::vector<Style>& styles)
{
    ryx::osd::StyleList list;
    list.items = styles;
    PugiXmlDocument document;
    ryx::osd::StyleXml().write(list, document);
    return document.toString();
}

// Keeps the order of the list, which is what the sorting tests compare.
std::vector<std::string> osdCtrlNames(const ryx::osd::StyleCtrl& ctrl)
{
    std::vector<std::string> names;
    for (const Style& style : ctrl.styles.items) {
        names.push_back(style.name);
    }
    return names;
}

// Counts the list's notifications.
struct OsdCtrlNotifications : GenericView {
    // The model is not looked at, so a notification without one counts as well. Declaring this
    // override hides GenericView's other update overloads; the using line below brings them back.
    void update(const GenericModel*) override { ++count; }
    using GenericView::update;
    int count = 0;
};

class OsdStyleCtrlTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    // The counter is added after init(), so it starts at 0 whatever init() reports. Tests that
    // want other styles replace the list through setStyles.
    OsdStyleCtrlTest()
    {
        ctrl.init();
        ctrl.styles.addView(&notifications);
    }
    // Members are destroyed in reverse order, notifications before ctrl. Without this removal the
    // style list would still hold a pointer to the dead counter while it is destroyed itself.
    ~OsdStyleCtrlTest() override { ctrl.styles.removeView(&notifications); }

    // Replaces the list; no style changed yet.
    void setStyles(const std::vector<Style>& styles, int current)
    {
        // Writes the fields directly, past the controller: nothing is notified and no index is
        // checked, so a test may start from -1.
        ctrl.styles.items = styles;
        ctrl.styles.current = current;
        // init() leaves the flag set, so it must be cleared before a test can tell whether its own
        // call set it.
        ctrl.modified = false;
        notifications.count = 0;
    }
    // Needs a current row inside the list. With -1 the cast gives a huge index and the access is
    // out of bounds.
    const Style& current() const { return ctrl.styles.items[static_cast<size_t>(ctrl.styles.current)]; }

    ryx::osd::StyleCtrl ctrl;
    OsdCtrlNotifications notifications;
};

TEST_F(OsdStyleCtrlTest, AfterInitTheListHoldsDefaultWithId1AndIsModified)
{
    // Without init() there is no style at all, not even "Default", and nothing counts as changed.
    ryx::osd::StyleCtrl fresh;
    EXPECT_TRUE(fresh.styles.items.empty());
    EXPECT_EQ(fresh.styles.current, -1);
    EXPECT_FALSE(fresh.modified);
    EXPECT_EQ(fresh.appliedStyleId, 0);

    ASSERT_EQ(ctrl.styles.items.size(), 1u);
    EXPECT_EQ(current().name, "Default");
    EXPECT_EQ(current().id, 1);
    EXPECT_EQ(ctrl.styles.current, 0);
    // The "Default" that init() adds counts as a change like any other.
    EXPECT_TRUE(ctrl.modified);
    // The editor is made at its first use, once, showing the list without a notification of the list.
    EXPECT_FALSE(ctrl.hasView());
    EXPECT_EQ(ctrl.styles.registeredViews(), std::vector<GenericView*>{&notifications});
    // The first call makes the editor and registers it with the list; the second must return the
    // same object, so a reference to it stays good between calls.
    OsdStyleView& editor = ctrl.view();
    EXPECT_EQ(&ctrl.view(), &editor);
    EXPECT_EQ(notifications.count, 0);
    EXPECT_EQ(ctrl.styles.registeredViews(),
              (std::vector<GenericView*>{&notifications, static_cast<GenericView*>(&editor)}));
    // The row is there although the list sent no notification, so the editor fills itself when it
    // is made.
    ASSERT_EQ(editor.form()->styles->count(), 1);
    EXPECT_EQ(editor.form()->styles->item(0)->text(), QStringLiteral("Default"));
    // Takes the editor out of the list's views and leaves the other view registered.
    ctrl.detachView();
    EXPECT_EQ(ctrl.styles.registeredViews(), std::vector<GenericView*>{&notifications});
}

TEST_F(OsdStyleCtrlTest, ANewStylesIdIsOneAboveTheLargest)
{
    // The ids leave a gap on purpose: the largest is 7, so the new one is 8 and the free 4 is not
    // used. The style is appended as row 2 and becomes current.
    setStyles({osdCtrlStyle(3, "a"), osdCtrlStyle(7, "b")}, 0);
    ctrl.addStyle("New Style");
    EXPECT_EQ(current().id, 8);
    EXPECT_EQ(current().name, "New Style");
    EXPECT_EQ(ctrl.styles.current, 2);
    EXPECT_TRUE(ctrl.modified);
    EXPECT_EQ(notifications.count, 1);
    setStyles({osdCtrlStyle(0, "a")}, 0);
    ctrl.addStyle("x");
    EXPECT_EQ(current().id, 1);
    // One above the largest would be -3 here. The count starts from 0 at the lowest, so the first
    // id given is 1.
    setStyles({osdCtrlStyle(-4, "a")}, -1);
    ctrl.addStyle("x");
    EXPECT_EQ(current().id, 1);
    // The new style has the defaults.
    const Style defaults;
    EXPECT_EQ(current().position, 2);
    EXPECT_EQ(current().indicators, defaults.indicators);
    EXPECT_EQ(current().fontColor, 0xBBBBBB);
}

// The fields are the number of styles, the current row, the row to delete, and then the size of
// the list and the current row expected afterwards.
struct OsdDeleteCase {
    const char* name;
    int styles;
    int current;
    int index;
    int remaining;
    int currentAfter;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class OsdStyleDeleteTest : public OsdStyleCtrlTest, public ::testing::WithParamInterface<OsdDeleteCase> {};

TEST_P(OsdStyleDeleteTest, TheCurrentIndexAfterDeleting)
{
    std::vector<Style> styles;
    for (int i = 0; i < GetParam().styles; ++i) {
        // Ids count from 1 and names from "a", so three styles are 1 a, 2 b and 3 c.
        styles.push_back(osdCtrlStyle(i + 1, std::string(1, static_cast<char>('a' + i))));
    }
    setStyles(styles, GetParam().current);
    ctrl.deleteStyle(GetParam().index);
    EXPECT_EQ(static_cast<int>(ctrl.styles.items.size()), GetParam().remaining);
    EXPECT_EQ(ctrl.styles.current, GetParam().currentAfter);
    // Holds for the rows where nothing was deleted too: a call with a row outside the list still
    // sets the flag and notifies once.
    EXPECT_TRUE(ctrl.modified);
    EXPECT_EQ(notifications.count, 1);
}

// In these rows the current index afterwards is the smaller of the deleted row and the new last
// row. Deleting 2 of three gives min(2, 1) = 1, row 5 of three gives min(5, 2) = 2, and an empty
// result gives min(0, -1) = -1. The row that was current before plays no part: in the fifth case
// it was 0 and ends as 2.
INSTANTIATE_TEST_SUITE_P(Osd, OsdStyleDeleteTest,
                         ::testing::Values(OsdDeleteCase{"TheLastOfThreeWhileCurrent", 3, 2, 2, 2, 1},
                                           OsdDeleteCase{"AMiddleOneMakesTheNextCurrent", 3, 1, 1, 2, 1},
                                           OsdDeleteCase{"TheOnlyStyle", 1, 0, 0, 0, -1},
                                           OsdDeleteCase{"RowMinus1DeletesNothing", 3, 1, -1, 3, -1},
                                           OsdDeleteCase{"ARowPastTheEndSelectsTheLast", 3, 0, 5, 3, 2},
                                           OsdDeleteCase{"ARowPastTheEndOfNone", 0, -1, 0, 0, -1}),
                         [](const ::testing::TestParamInfo<OsdDeleteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OsdStyleCtrlTest, LoadReadsAnOsdStylesTextOrLeavesDefault)
{
    Style lobby = osdCtrlStyle(4, "Lobby");
    // Values away from the defaults, so a field lost in writing or reading shows up in the
    // comparison of whole styles.
    lobby.fontColor = 0x102030;
    lobby.borderWidth = 7;
    lobby.indicators[13] = true;
    const Style night = osdCtrlStyle(9, "Night");
    ctrl.load(osdCtrlText({lobby, night}));
    ASSERT_EQ(ctrl.styles.items.size(), 2u);
    EXPECT_EQ(ctrl.styles.items[0], lobby);
    EXPECT_EQ(ctrl.styles.items[1], night);
    // Loading picks no style. Until a row is selected, the setters have nothing to work on.
    EXPECT_EQ(ctrl.styles.current, -1);
    EXPECT_EQ(notifications.count, 1);
    EXPECT_EQ(ctrl.view().form()->styles->count(), 2);
    // The text the layout controller stores reads back as the same list.
    ryx::osd::StyleCtrl readBack;
    // This controller had no init(): load() fills the list by itself.
    readBack.load(ctrl.text());
    EXPECT_EQ(readBack.styles.items, ctrl.styles.items);

    // A text cut off in the middle, a root without styles, no text and a foreign root. The first
    // one meets the two styles loaded above, so "Default" has to replace what was there, not join
    // it.
    for (const std::string text : {"<osdstyles><osdstyle><name>cut", "<osdstyles/>", "", "<other/>"}) {
        SCOPED_TRACE(text);
        ctrl.load(text);
        ASSERT_EQ(ctrl.styles.items.size(), 1u);
        EXPECT_EQ(ctrl.styles.items[0].name, "Default");
        EXPECT_EQ(ctrl.styles.items[0].id, 1);
    }
}

TEST_F(OsdStyleCtrlTest, LookupsByIdAndName)
{
    Style night = osdCtrlStyle(3, "Night");
    night.fontSize = 20;
    // Two styles share id 3, and the font size sets "Night" apart from the other even in the
    // fields beyond the name.
    setStyles({osdCtrlStyle(1, "Default"), night, osdCtrlStyle(3, "Late")}, 0);
    // With a shared id the lookups return the first match; selectStyleById below ends on the last
    // one.
    EXPECT_EQ(ctrl.styleById(3), night);
    EXPECT_EQ(ctrl.findById(3)->name, "Night");
    EXPECT_FALSE(ctrl.findById(5).has_value());
    // The case of the letters is ignored, but the whole name has to match: "Nights" finds nothing.
    EXPECT_EQ(ctrl.findByName("NIGHT")->id, 3);
    EXPECT_FALSE(ctrl.findByName("Nights").has_value());

    // An unknown id: the defaults with id 0 and no name.
    const Style unknown = ctrl.styleById(42);
    // findById tells a missing id by an empty optional. styleById always gives a style, so its
    // caller recognises the miss by id 0.
    EXPECT_EQ(unknown.id, 0);
    EXPECT_TRUE(unknown.name.empty());
    EXPECT_TRUE(unknown.enabled);
    EXPECT_EQ(unknown.position, 2);
    EXPECT_EQ(unknown.backgroundColor, 0);
    EXPECT_EQ(unknown.backgroundOpacity, 50);
    EXPECT_EQ(unknown.borderColor, 0);
    EXPECT_EQ(unknown.borderWidth, 3);
    EXPECT_EQ(unknown.fontColor, 0xBBBBBB);
    EXPECT_EQ(unknown.fontSize, 9);
    EXPECT_EQ(unknown.indicators, Style::defaultIndicators());

    // A shared id: each match becomes current in turn, the later one wins; then a last notification.
    ctrl.selectStyleById(3);
    EXPECT_EQ(ctrl.styles.current, 2);
    // Rows 1 and 2 match and notify once each, and the closing notification makes three.
    EXPECT_EQ(notifications.count, 3);
    ctrl.selectStyleById(42);
    EXPECT_EQ(ctrl.styles.current, 2);
    // Without a match just the closing notification is sent, 3 + 1 = 4, and the selection stays
    // where it was.
    EXPECT_EQ(notifications.count, 4);
    EXPECT_FALSE(ctrl.modified);
}

// One call of a setter, what must hold for the current style afterwards, and whether the call
// counts as a change. A refused value is described by the default that stays in place.
struct OsdSetterCase {
    const char* name;
    std::function<void(ryx::osd::StyleCtrl&)> call;
    std::function<bool(const Style&)> holds;
    bool changes;
};

class OsdStyleSetterTest : public OsdStyleCtrlTest, public ::testing::WithParamInterface<OsdSetterCase> {};

TEST_P(OsdStyleSetterTest, TheCurrentStyleTakesAValueInItsRange)
{
    // Row 1 is current, so a setter that wrote to the first row by mistake would be caught by the
    // comparison of row 0 below.
    setStyles({osdCtrlStyle(1, "Default"), osdCtrlStyle(2, "Night")}, 1);
    const Style before = current();
    GetParam().call(ctrl);
    EXPECT_TRUE(GetParam().holds(current()));
    EXPECT_EQ(ctrl.modified, GetParam().changes);
    // An accepted value notifies once, a refused one not at all.
    EXPECT_EQ(notifications.count, GetParam().changes ? 1 : 0);
    EXPECT_EQ(ctrl.styles.items[0], osdCtrlStyle(1, "Default"));
    if (!GetParam().changes) {
        EXPECT_EQ(current(), before);
    }
    // Without a current style every setter is ignored.
    setStyles({osdCtrlStyle(1, "Default"), osdCtrlStyle(2, "Night")}, 1);
    ctrl.selectStyle(-1);
    // Selecting a row notifies by itself; the count is cleared so that it shows the setter alone.
    notifications.count = 0;
    GetParam().call(ctrl);
    EXPECT_FALSE(ctrl.modified);
    EXPECT_EQ(notifications.count, 0);
    EXPECT_EQ(ctrl.styles.items[1], osdCtrlStyle(2, "Night"));
}

// The edges are font size 6 to 36, opacity 0 to 100 and border width up to 10. A value outside is
// dropped, not clamped: size 37 leaves 9, not 36. Setting the value already there counts as a
// change. Colour types are 1 background, 2 border and 3 font; 0 and 4 are ignored. Colours are
// stored as 0xRRGGBB without alpha, so red is 255 * 65536 = 16711680. An indicator not in the map
// is added to it.
INSTANTIATE_TEST_SUITE_P(
    Osd, OsdStyleSetterTest,
    ::testing::Values(OsdSetterCase{"FontSize5", [](auto& c) { c.setFontSize(5); },
                                    [](const Style& s) { return s.fontSize == 9; }, false},
                      OsdSetterCase{"FontSize37", [](auto& c) { c.setFontSize(37); },
                                    [](const Style& s) { return s.fontSize == 9; }, false},
                      OsdSetterCase{"FontSize6", [](auto& c) { c.setFontSize(6); },
                                    [](const Style& s) { return s.fontSize == 6; }, true},
                      OsdSetterCase{"FontSize36", [](auto& c) { c.setFontSize(36); },
                                    [](const Style& s) { return s.fontSize == 36; }, true},
                      OsdSetterCase{"SameFontSizeStillCounts", [](auto& c) { c.setFontSize(9); },
                                    [](const Style& s) { return s.fontSize == 9; }, true},
                      OsdSetterCase{"OpacityMinus1", [](auto& c) { c.setBackgroundOpacity(-1); },
                                    [](const Style& s) { return s.backgroundOpacity == 50; }, false},
                      OsdSetterCase{"Opacity101", [](auto& c) { c.setBackgroundOpacity(101); },
                                    [](const Style& s) { return s.backgroundOpacity == 50; }, false},
                      OsdSetterCase{"Opacity0", [](auto& c) { c.setBackgroundOpacity(0); },
                                    [](const Style& s) { return s.backgroundOpacity == 0; }, true},
                      OsdSetterCase{"Opacity100", [](auto& c) { c.setBackgroundOpacity(100); },
                                    [](const Style& s) { return s.backgroundOpacity == 100; }, true},
                      OsdSetterCase{"BorderWidth11", [](auto& c) { c.setBorderWidth(11); },
                                    [](const Style& s) { return s.borderWidth == 3; }, false},
                      OsdSetterCase{"BorderWidth0", [](auto& c) { c.setBorderWidth(0); },
                                    [](const Style& s) { return s.borderWidth == 0; }, true},
                      OsdSetterCase{"BorderWidth10", [](auto& c) { c.setBorderWidth(10); },
                                    [](const Style& s) { return s.borderWidth == 10; }, true},
                      OsdSetterCase{"ColourType0", [](auto& c) { c.setColor(0, QColor(255, 0, 0)); },
                                    [](const Style& s) { return s.backgroundColor == 0 && s.borderColor == 0; }, false},
                      OsdSetterCase{"ColourType4", [](auto& c) { c.setColor(4, QColor(255, 0, 0)); },
                                    [](const Style& s) { return s.fontColor == 0xBBBBBB; }, false},
                      OsdSetterCase{"BorderRed", [](auto& c) { c.setColor(2, QColor(255, 0, 0)); },
                                    [](const Style& s) { return s.borderColor == 16711680; }, true},
                      OsdSetterCase{"HalfTransparentBackgroundKeepsOnlyRgb",
                                    [](auto& c) { c.setColor(1, QColor(1, 2, 3, 128)); },
                                    [](const Style& s) { return s.backgroundColor == 0x010203; }, true},
                      OsdSetterCase{"FontColour", [](auto& c) { c.setColor(3, QColor(0, 255, 0)); },
                                    [](const Style& s) { return s.fontColor == 0x00FF00; }, true},
                      OsdSetterCase{"Position7", [](auto& c) { c.setPosition(7); },
                                    [](const Style& s) { return s.position == 7; }, true},
                      OsdSetterCase{"Name", [](auto& c) { c.setName("Nacht \xC3\xBC"); },
                                    [](const Style& s) { return s.name == "Nacht \xC3\xBC"; }, true},
                      OsdSetterCase{"Disabled", [](auto& c) { c.setEnabled(false); },
                                    [](const Style& s) { return !s.enabled; }, true},
                      OsdSetterCase{"AMissingIndicatorIsAdded", [](auto& c) { c.setIndicator(99, true); },
                                    [](const Style& s) { return s.indicators.count(99) == 1 && s.indicators.at(99); },
                                    true},
                      OsdSetterCase{"IndicatorOff", [](auto& c) { c.setIndicator(1, false); },
                                    [](const Style& s) { return !s.indicators.at(1); }, true}),
    [](const ::testing::TestParamInfo<OsdSetterCase>& info) { return std::string(info.param.name); });

TEST_F(OsdStyleCtrlTest, ApplyStyleTakesTheRowsIdWithoutNotifying)
{
    setStyles({osdCtrlStyle(4, "a"), osdCtrlStyle(9, "b")}, 0);
    // The list has rows 0 and 1, so 2 and -1 fall just outside on either side and leave the
    // applied id at its initial 0.
    ctrl.applyStyle(2);
    ctrl.applyStyle(-1);
    EXPECT_EQ(ctrl.appliedStyleId, 0);
    ctrl.applyStyle(0);
    ctrl.applyStyle(1);
    // The style's id is kept, not its row: row 1 gives 9.
    EXPECT_EQ(ctrl.appliedStyleId, 9);
    EXPECT_FALSE(ctrl.modified);
    EXPECT_EQ(notifications.count, 0);
    // Selecting a row is no change of a style.
    ctrl.selectStyle(5);
    // The row is stored without a check against the two styles in the list, so current can lie
    // outside it; test it against the size before indexing.
    EXPECT_EQ(ctrl.styles.current, 5);
    EXPECT_FALSE(ctrl.modified);
    EXPECT_EQ(notifications.count, 1);
}

TEST_F(OsdStyleCtrlTest, AnAcceptedEditSortsByNameAndKeepsTheCurrentStyle)
{
    // The order is by character code, so upper case comes first: "B", "a", "ab", "b". The current
    // style is followed by identity, and "ab" is in row 2 after the sort.
    setStyles({osdCtrlStyle(1, "b"), osdCtrlStyle(2, "B"), osdCtrlStyle(3, "ab"), osdCtrlStyle(4, "a")}, 2);
    // edit() blocks in the editor's modal loop, so the click is queued beforehand and taken by
    // that loop. The close button accepts the dialog. A single shot serves one edit(), so each
    // later call queues its own.
    QTimer::singleShot(0, &ctrl.view(), [&] { ctrl.view().form()->close->click(); });
    ctrl.edit();
    EXPECT_EQ(osdCtrlNames(ctrl), (std::vector<std::string>{"B", "a", "ab", "b"}));
    EXPECT_EQ(ctrl.styles.current, 2);
    EXPECT_EQ(current().name, "ab");

    // No current style: the first one becomes current.
    setStyles({osdCtrlStyle(1, "z"), osdCtrlStyle(2, "y")}, -1);
    QTimer::singleShot(0, &ctrl.view(), [&] { ctrl.view().form()->close->click(); });
    ctrl.edit();
    EXPECT_EQ(osdCtrlNames(ctrl), (std::vector<std::string>{"y", "z"}));
    // Row 0 is the first after sorting, "y", which was in row 1 before.
    EXPECT_EQ(ctrl.styles.current, 0);

    // Not accepted: the order stays.
    setStyles({osdCtrlStyle(1, "z"), osdCtrlStyle(2, "y")}, 1);
    // reject() leaves the editor without accepting, and the sort is skipped along with the choice
    // of a current style.
    QTimer::singleShot(0, &ctrl.view(), [&] { ctrl.view().reject(); });
    ctrl.edit();
    EXPECT_EQ(osdCtrlNames(ctrl), (std::vector<std::string>{"z", "y"}));
    EXPECT_EQ(ctrl.styles.current, 1);

    // Nothing to sort.
    setStyles({}, -1);
    QTimer::singleShot(0, &ctrl.view(), [&] { ctrl.view().form()->close->click(); });
    ctrl.edit();
    // With an empty list the rule that the first style becomes current must not apply, since there
    // is no row 0.
    EXPECT_EQ(ctrl.styles.current, -1);
}

// The pixels of the picture in the colour, give or take the antialiasing's edges.
int osdCtrlPixelsOf(const QImage& picture, QColor colour)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor seen = picture.pixelColor(x, y);
            // Each channel may differ by up to 8. For lime that means green of at least 247 with
            // red and blue of at most 8. A pixel halfway between lime and navy, about (0, 128,
            // 64), is not counted, so what is counted is the solid inside of the letters.
            if (std::abs(seen.red() - colour.red()) <= 8 && std::abs(seen.green() - colour.green()) <= 8 &&
                std::abs(seen.blue() - colour.blue()) <= 8) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(OsdStyleCtrlTest, TheOperatorsFontColourReachesThePreviewsCaption)
{
    Style lobby = osdCtrlStyle(4, "Lobby");
    // Fully opaque, so the bar shows exactly this colour; at the default opacity of 50 it would
    // mix with what lies behind it. The large font gives the strokes enough solid pixels to count.
    lobby.backgroundColor = 0x000080;
    lobby.backgroundOpacity = 100;
    lobby.fontSize = 24;
    ctrl.load(osdCtrlText({osdCtrlStyle(1, "Default"), lobby}));
    Ui_OsdStyleView& form = *ctrl.view().form();
    ctrl.view().resize(820, 640);
    ctrl.view().show();
    // The pixels are read back from the window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ctrl.view()));

    // The operator picks the style, then "Lime" as its font colour.
    form.styles->setCurrentRow(1);
    // load() left no current style; the row chosen in the editor's list has to reach the
    // controller before a colour can be set.
    ASSERT_EQ(ctrl.styles.current, 1);
    // No lime before the choice, so the lime found later can come from nothing else.
    EXPECT_EQ(osdCtrlPixelsOf(widgets_test::grabWindowPixels(*form.previewLabel), QColor(0, 255, 0)), 0);
    const int lime = form.fontColor->findText(QStringLiteral("Lime"));
    // findText gives -1 for a missing entry. Index 0 is excluded too, so an entry further down the
    // list is what gets chosen.
    ASSERT_GT(lime, 0);
    form.fontColor->setCurrentIndex(lime);
    // Setting the index from code does not emit activated, so the signal of the operator's choice
    // is sent by hand.
    emit form.fontColor->activated(lime);
    EXPECT_EQ(current().fontColor, 0x00FF00);
    EXPECT_TRUE(ctrl.modified);

    QImage caption;
    // The repaint comes later, through the event loop, which qWaitFor keeps running between tries.
    // The picture is grabbed anew each time, until 20 lime pixels are found or 15 seconds have
    // passed.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            caption = widgets_test::grabWindowPixels(*form.previewLabel);
            return osdCtrlPixelsOf(caption, QColor(0, 255, 0)) >= 20;
        },
        15000));
    layouts_test::saveScreenshot(ctrl.view().grab().toImage(), "osd_style_ctrl_view");
    EXPECT_EQ(form.previewLabel->text(), QStringLiteral("Lobby"));
    // Around the caption, the bar's background colour.
    const QImage bar = widgets_test::grabWindowPixels(*form.previewFrame);
    // A quarter of the area is enough, as the caption and its softened edges cover part of the
    // bar. A bar of 400 x 40, 16000 pixels, would need more than 4000 in navy.
    EXPECT_GT(osdCtrlPixelsOf(bar, QColor(0, 0, 0x80)), bar.width() * bar.height() / 4);
    ctrl.view().hide();
}

}  // namespace
