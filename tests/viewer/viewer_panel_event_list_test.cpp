// The event list panel offscreen: rows newest first with the 1000-row cap, colours from a recording stand-in
// of the user-scheme service, the fourteen stored keys and their limits, the cached settings, automatic
// selection and its timer, the enabled-events dialog yielding whole categories, and the right-click menu that
// neither moves the selection nor loses the cell's colour.
#include "client/viewer/panels/viewer_panel_event_list.h"

#include "ui_viewer_panel_event_list.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/viewer/panels/panel_state_cache.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "common/base/events/event_types.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/signals/signal_viewer.h"
#include "tests/screen_walk/screen_walk.h"
#include "tests/viewer/viewer_panels_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace event_list_panel_test {

using vms_common::kova_core_client::SignalViewer;

// Builds a signal with five display texts in the order of the table's columns: time, server,
// device, event type, value. Number 7 gives "2026-01-15 10:00:7", "Server A", "Gate 7", the name
// and "value 7". The order matters, as the tests read "Gate N" back from column 2 and "value N"
// from column 4. The number is appended unpadded, so 1000 gives "10:00:1000": the time is a label
// here, not a valid time of day.
std::shared_ptr<SignalViewer> event(const std::string& name, int number)
{
    auto signal = std::make_shared<SignalViewer>(name);
    signal->addDisplayText("2026-01-15 10:00:" + std::to_string(number));
    signal->addDisplayText("Server A");
    signal->addDisplayText("Gate " + std::to_string(number));
    signal->addDisplayText(name);
    signal->addDisplayText("value " + std::to_string(number));
    return signal;
}

// Knows a single scheme, "night", in row 0, with a single colour, in the column "motion". Every
// other cell yields an invalid QVariant, which lets the tests reach the default colour by several
// routes.
class Schemes : public IUserSchemeService {
public:
    void subscribe() override { ++subscriptions; }
    void unsubscribe() override { --subscriptions; }
    // Any id but "night" gets index 1, which lies past the single row, so "day" behaves as a
    // scheme that has no data.
    int getUserSchemeIndex(const std::string& id) const override { return id == "night" ? 0 : 1; }
    int rowCount() const override { return 1; }
    // The position of "motion" in this list, 4, is the column that displayData() answers for. A
    // name inserted before it needs the same shift there.
    std::vector<std::string> columnNames() const override { return {"id", "type", "href", "name", "motion"}; }
    QVariant displayData(int row, int column) const override
    {
        return row == 0 && column == 4 ? QVariant(QStringLiteral("#00ff80")) : QVariant();
    }
    // A balance rather than a total: 1 while subscribed, 0 again after the matching unsubscribe.
    int subscriptions = 0;
};

// The names of every event type of the categories whose names are given, in table order.
std::vector<std::string> typesOf(const std::vector<std::string>& categories)
{
    // Types whose category is not in the table are skipped, and a category name that matches
    // nothing adds nothing, so the result may be empty. The order is that of eventTypes(), not
    // that of the names passed in, which matters because the tests compare whole lists.
    std::vector<std::string> names;
    for (const EventTypeInfo& type : eventTypes()) {
        const EventCategoryInfo* category = findEventCategory(type.category);
        if (category && std::find(categories.begin(), categories.end(), category->name) != categories.end()) {
            names.push_back(type.name);
        }
    }
    return names;
}

// Gives each test a fresh panel and an empty settings cache. The cache is one instance shared by
// the whole process, so entries left by one test would otherwise be seen by the next.
class EventListPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        widgets_test::app();
        PanelStateCache::instance().clear();
        panel = std::make_unique<TfoViewerPanelEventList>();
    }
    // Runs while the panel still exists, since the unique_ptr goes with the fixture afterwards.
    // SetUp() clears the cache again before it builds the next panel.
    void TearDown() override { PanelStateCache::instance().clear(); }
    Ui_foViewerPanelEventList& form() { return *panel->form; }
    QTableWidget& table() { return *panel->form->lvEventList; }

    std::unique_ptr<TfoViewerPanelEventList> panel;
};

TEST_F(EventListPanelTest, NewPanelIsDisabledAndShowsEveryTypeButViewer)
{
    EXPECT_EQ(panel->getPanelType(), 3);
    EXPECT_FALSE(panel->isEnabled());
    // isHidden() is used because the panel itself is not shown in this test: isVisible() would be
    // false for every child, whatever the panel had set.
    EXPECT_FALSE(form().laPanelDisabled->isHidden());
    EXPECT_EQ(form().laPanelDisabled->text(), "This panel is disabled");
    EXPECT_EQ(panel->positioning.minimumSize, QSize(800, 250));
    std::vector<std::string> categories;
    // The expected list is derived from the event tables, so a type or category added there needs
    // no change here. The comparison covers the order as well as the names.
    for (const EventCategoryInfo& category : eventCategories()) {
        if (category.name != "viewer") {
            categories.push_back(category.name);
        }
    }
    EXPECT_EQ(panel->enabledEvents.lines, typesOf(categories));
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_FALSE(panel->enabledEvents.lines.empty());
    EXPECT_EQ(table().columnCount(), 5);
    EXPECT_EQ(panel->columnWidth(0), 170);
    EXPECT_EQ(panel->columnWidth(1), 150);
}

TEST_F(EventListPanelTest, NewestFirstAndThe1001stEventDropsTheOldest)
{
    panel->setPanelEnabled(true);
    // limitRows() follows each event, as it does for the 1001st below. Afterwards row 0 holds
    // number 999 and row 999 holds number 0.
    for (int number = 0; number < 1000; ++number) {
        panel->addEvent(event("Motion", number));
        panel->limitRows();
    }
    ASSERT_EQ(table().rowCount(), 1000);
    // Puts the current cell on the oldest event, number 0, the very row that the next event pushes
    // out.
    table().setCurrentCell(999, 2);
    panel->addEvent(event("Motion", 1000));
    panel->limitRows();
    EXPECT_EQ(table().rowCount(), 1000);
    EXPECT_EQ(table().currentRow(), -1) << "the current row went with the oldest event";
    // Number 1000 goes in at row 0 and moves the rest down by one: number 1 ends in row 999, and
    // number 0, now in row 1000, is cut off.
    EXPECT_EQ(table().item(0, 2)->text(), "Gate 1000");
    EXPECT_EQ(table().item(999, 2)->text(), "Gate 1");
    EXPECT_EQ(panel->signalAt(0)->displayText(2), "Gate 1000");
    // The signals are trimmed along with the rows. Index 1000 is one past the last row and yields
    // null.
    EXPECT_EQ(panel->signalAt(1000), nullptr);
    EXPECT_EQ(table().item(0, 4)->text(), "value 1000");
    EXPECT_EQ(table().item(0, 0)->foreground().color(), TfoViewerPanelEventList::kDefaultEventColour);
}

TEST_F(EventListPanelTest, EditModeAddsNothingAndLeavesThePanelDisabled)
{
    panel->setPanelEnabled(true);
    panel->addEvent(event("Motion", 1));
    panel->setEditMode(true);
    panel->addEvent(event("Motion", 2));
    // One row, not two: the event from before edit mode stays in the table, and the one sent
    // during it is dropped.
    EXPECT_EQ(table().rowCount(), 1);
    EXPECT_TRUE(form().frViewerPanelEventList->isHidden());
    panel->setEditMode(false);
    // Leaving edit mode does not bring back the enabled state set at the start, and the row kept
    // so far goes too.
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(table().rowCount(), 0) << "unbound until the controller binds it again";
}

// Follows the lookup from event name to category, from category to scheme column, and from scheme
// id to row. A miss at any step tried here falls back to the default colour.
TEST_F(EventListPanelTest, RowColourFromTheSchemeOfTheEventsCategory)
{
    auto schemes = std::make_shared<Schemes>();
    panel->setUserSchemeService(schemes);
    panel->setPanelEnabled(true);
    const SignalViewer motion("Motion");
    EXPECT_EQ(panel->eventColor(motion), TfoViewerPanelEventList::kDefaultEventColour) << "no scheme id";
    panel->userSchemeId = "night";
    // "Motion" belongs to the category "motion", which is column 4, and "night" is row 0, so the
    // cell "#00ff80" is used.
    EXPECT_EQ(panel->eventColor(motion), QColor(0x00, 0xff, 0x80));
    EXPECT_EQ(panel->eventColor(SignalViewer("NoSuchEvent")), TfoViewerPanelEventList::kDefaultEventColour);
    // front() on an empty vector is undefined, so an event table without alarm types falls back to
    // an unknown name, which must give the default colour as well.
    const std::string other = typesOf({"alarm"}).empty() ? "NoSuchEvent" : typesOf({"alarm"}).front();
    EXPECT_EQ(panel->eventColor(SignalViewer(other)), TfoViewerPanelEventList::kDefaultEventColour)
        << "the scheme has no column for it";
    panel->userSchemeId = "day";
    EXPECT_EQ(panel->eventColor(motion), TfoViewerPanelEventList::kDefaultEventColour);
}

// Empty pieces of a stored list of enabled event types name nothing: they are dropped on reading, so that the
// list is written back the same on every save (a trailing empty piece used to vanish one save later).
TEST_F(EventListPanelTest, EnabledEventsWithEmptyPiecesReadBackAsWritten)
{
    // Besides the empty pieces, the third case shows that blanks around a name are trimmed. The
    // last two show that separators alone read the same as an empty text: no types.
    const struct {
        const char* stored;
        std::vector<std::string> read;
    } cases[] = {
        {"Motion,,", {"Motion"}},
        {",Motion,,AlarmInput1,", {"Motion", "AlarmInput1"}},
        {" Motion , AlarmInput1", {"Motion", "AlarmInput1"}},
        {",,", {}},
        {"", {}},
    };
    for (const auto& entry : cases) {
        kova::TIniFile ini(nullptr, false);
        ini.writeString("Lobby", "Panel.1.EnabledEvents", entry.stored);
        panel->loadFromIni(ini, "Lobby", 1);
        EXPECT_EQ(panel->enabledEvents.lines, entry.read) << entry.stored;
        // Saves, loads and saves again, because a list that shrinks on reading would show up as a
        // difference between the first and the second save.
        kova::TIniFile written(nullptr, false);
        panel->saveToIni(written, "Lobby", 1);
        panel->loadFromIni(written, "Lobby", 1);
        kova::TIniFile rewritten(nullptr, false);
        panel->saveToIni(rewritten, "Lobby", 1);
        // The two defaults differ on purpose: were the key absent from both files, "?" and "!"
        // would still fail the comparison.
        EXPECT_EQ(rewritten.readString("Lobby", "Panel.1.EnabledEvents", "?"),
                  written.readString("Lobby", "Panel.1.EnabledEvents", "!"))
            << entry.stored;
    }
    // The cached settings of a tag take the same way.
    panel->enabledEvents = kova::StringList(std::vector<std::string>{"Motion", "", ""});
    // The list was set directly on the member, so it has not been through the reading of an ini
    // file. The empty pieces must therefore be dropped on the way through the cache, from
    // saveState() to loadTag().
    panel->saveState();
    kova::TIniFile tagged(nullptr, false);
    // The tag text is what leads the second panel to the cached settings; the ini file holds
    // nothing else.
    tagged.writeString("Lobby", "Panel.1.tag", panel->getTagText().toStdString());
    TfoViewerPanelEventList other;
    other.loadTag(tagged, "Lobby", 1);
    EXPECT_EQ(other.enabledEvents.lines, (std::vector<std::string>{"Motion"}));
}

TEST_F(EventListPanelTest, FourteenKeysRoundTrip)
{
    // The date and time width, 190, lies above the column's minimum of 170 and the timeout, 120,
    // within its limits, so no value is adjusted on loading and each must come back exactly as
    // stored.
    kova::TIniFile ini(nullptr, false);
    const std::string section = "Lobby";
    ini.writeInteger(section, "Panel.2.EventListDateTimeColWidth", 190);
    ini.writeInteger(section, "Panel.2.EventListServerColWidth", 81);
    ini.writeInteger(section, "Panel.2.EventListDeviceColWidth", 152);
    ini.writeInteger(section, "Panel.2.EventListEventTypeColWidth", 103);
    ini.writeInteger(section, "Panel.2.EventListValueColWidth", 184);
    ini.writeBool(section, "Panel.2.AutoSelectEvent", true);
    ini.writeInteger(section, "Panel.2.AutoSelectEventTimeout", 120);
    ini.writeBool(section, "Panel.2.UseAutoSelectEventTimeout", true);
    ini.writeBool(section, "Panel.2.FilterEnabled", true);
    ini.writeString(section, "Panel.2.FilterServerString", "north");
    ini.writeString(section, "Panel.2.FilterDeviceString", "gate");
    ini.writeString(section, "Panel.2.FilterEventTypeString", "motion");
    ini.writeString(section, "Panel.2.FilterValueString", "line 1");
    ini.writeString(section, "Panel.2.EnabledEvents", "Motion,AlarmInput1");
    panel->loadFromIni(ini, section, 2);
    EXPECT_EQ(panel->columnWidth(0), 190);
    EXPECT_EQ(panel->columnWidth(4), 184);
    EXPECT_TRUE(panel->isAutoSelectEvent());
    EXPECT_EQ(panel->autoSelectTimeout(), 120);
    EXPECT_TRUE(panel->isUseAutoSelectTimeout());
    // The timer runs because automatic selection and the use of its timeout are both on. The
    // setting is in seconds and the interval in milliseconds: 120 becomes 120000.
    EXPECT_TRUE(panel->autoSelectTimer().isActive());
    EXPECT_EQ(panel->autoSelectTimer().interval(), 120000);
    EXPECT_TRUE(panel->isFilterEnabled());
    EXPECT_EQ(panel->filterText(EventListColumn::Device), "gate");
    EXPECT_EQ(panel->enabledEvents.lines, (std::vector<std::string>{"Motion", "AlarmInput1"}));

    kova::TIniFile written(nullptr, false);
    panel->saveToIni(written, section, 2);
    for (const char* key :
         {"EventListDateTimeColWidth", "EventListServerColWidth", "EventListDeviceColWidth",
          "EventListEventTypeColWidth", "EventListValueColWidth", "AutoSelectEvent", "AutoSelectEventTimeout",
          "UseAutoSelectEventTimeout", "FilterEnabled", "FilterServerString", "FilterDeviceString",
          "FilterEventTypeString", "FilterValueString", "EnabledEvents"}) {
        const std::string name = std::string("Panel.2.") + key;
        // Reading as strings compares numbers and switches in their written form too. The defaults
        // differ, so a key missing on both sides fails here.
        EXPECT_EQ(written.readString(section, name, "missing"), ini.readString(section, name, "other")) << key;
    }
}

// The value column, last of the five, ends at the table's edge on a panel too narrow for its own width, with
// its whole header shown (not cut to "Va"); a wider panel gives it its own width back, and that width is
// the one stored.
TEST_F(EventListPanelTest, TheValueColumnEndsAtTheTablesEdgeWithItsWholeHeader)
{
    kova::TIniFile stored(nullptr, false);
    // Loading from an empty file puts the value column at its default width, the 180 that the rest
    // of the test measures against.
    panel->loadFromIni(stored, "L", 0);
    ASSERT_EQ(panel->columnWidth(4), 180) << "the value column's own width";
    panel->setPanelEnabled(true);
    panel->resize(640, 600);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    const QHeaderView* header = table().horizontalHeader();
    // The right edge of the last column: its start within the header plus its current size.
    const int right = header->sectionPosition(4) + header->sectionSize(4);
    EXPECT_LE(right, table().viewport()->width());
    EXPECT_GE(header->sectionSize(4), header->sectionSizeHint(4)) << "the header's text fits";
    EXPECT_LT(header->sectionSize(4), 180);
    // Saved while the column is squeezed on screen, yet 180 must be written. Storing the section's
    // current size instead would make the column narrower for good.
    kova::TIniFile narrow(nullptr, false);
    panel->saveToIni(narrow, "L", 0);
    EXPECT_EQ(narrow.readInteger("L", "Panel.0.EventListValueColWidth", 0), 180);

    panel->resize(1400, 600);
    // The new layout may arrive through later events, so the width is polled for up to five
    // seconds rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(4) == 180; }, 5000)) << header->sectionSize(4);
    panel->hide();
}

TEST_F(EventListPanelTest, StoredLimits)
{
    // The timeout is held between 10 and 3600 seconds: 5 becomes 10, 5000 becomes 3600 and 60
    // stays. The date and time column has a minimum of 170: 169 is raised, while 170 and 300 stay.
    const struct {
        int stored;
        int timeout;
        int width;
    } cases[] = {{5, 10, 169}, {5000, 3600, 170}, {60, 60, 300}};
    for (const auto& c : cases) {
        kova::TIniFile ini(nullptr, false);
        ini.writeInteger("L", "Panel.0.AutoSelectEventTimeout", c.stored);
        ini.writeInteger("L", "Panel.0.EventListDateTimeColWidth", c.width);
        TfoViewerPanelEventList other;
        other.loadFromIni(ini, "L", 0);
        EXPECT_EQ(other.autoSelectTimeout(), c.timeout) << c.stored;
        EXPECT_EQ(other.columnWidth(0), std::max(c.width, 170)) << c.width;
        // Unlike a new panel, which starts with all types outside the category "viewer", a loaded
        // panel without the key has none.
        EXPECT_TRUE(other.enabledEvents.lines.empty()) << "no EnabledEvents key: nothing is shown";
        EXPECT_FALSE(other.isFilterEnabled());
    }
}

TEST_F(EventListPanelTest, DateTimeColumnSpringsBackTo170)
{
    // The width is set on the table itself, as a drag of the header would do, and the panel
    // corrects it at once, without waiting for events.
    table().setColumnWidth(0, 120);
    EXPECT_EQ(panel->columnWidth(0), 170);
    table().setColumnWidth(0, 220);
    EXPECT_EQ(panel->columnWidth(0), 220);
}

TEST_F(EventListPanelTest, CachedSettingsWinUnlessTheOptionIsOff)
{
    panel->setFilterChecked(true);
    panel->setFilterText(EventListColumn::Server, "cached");
    panel->enabledEvents = kova::StringList(std::vector<std::string>{"Motion"});
    panel->saveState();

    kova::TIniFile ini(nullptr, false);
    // The file carries both the tag that leads to the cached "cached" and a plain "stored", so the
    // text found afterwards tells which source won.
    ini.writeString("L", "Panel.0.tag", panel->getTagText().toStdString());
    ini.writeString("L", "Panel.0.FilterServerString", "stored");
    for (const bool fromStatus : {true, false}) {
        TfoViewerPanelEventList other;
        // Set before loading, and loadTag() runs after loadFromIni(), so that the cached settings
        // replace those just read.
        other.loadFromStatus = fromStatus;
        other.loadFromIni(ini, "L", 0);
        other.loadTag(ini, "L", 0);
        EXPECT_EQ(other.filterText(EventListColumn::Server), fromStatus ? "cached" : "stored");
        EXPECT_EQ(other.isFilterEnabled(), fromStatus);
        // The cached list holds one type. The file has no list of its own, so the panel that
        // ignores the cache ends up with none.
        EXPECT_EQ(other.enabledEvents.count(), fromStatus ? 1 : 0);
    }
}

TEST_F(EventListPanelTest, ClickTurnsAutoSelectOffAndTheTimerBringsItBack)
{
    panel->setPanelEnabled(true);
    panel->addEvent(event("Motion", 1));
    int reported = 0;
    // Installed before the setters run, so the zero checked below also shows that setting the
    // options from code reports nothing.
    panel->onAutoSelectChanged = [&] { ++reported; };
    panel->setAutoSelectEvent(true);
    panel->setAutoSelectTimeout(10);
    panel->setUseAutoSelectTimeout(true);
    EXPECT_EQ(panel->autoSelectTimer().interval(), 10000);
    panel->on_lvEventList_itemClicked(table().item(0, 1));
    EXPECT_FALSE(panel->isAutoSelectEvent());
    // The timer's period ends (emitted here rather than waited for).
    QMetaObject::invokeMethod(&panel->autoSelectTimer(), "timeout");
    EXPECT_TRUE(panel->isAutoSelectEvent());
    EXPECT_EQ(reported, 0) << "neither change counts as a click";
    // The tag has no entry at all: the three setters, the click and the timer have all left the
    // cache alone.
    EXPECT_EQ(PanelStateCache::instance().eventLists.count(panel->tag), 0u) << "nor is saved";
    panel->setUseAutoSelectTimeout(false);
    EXPECT_FALSE(panel->autoSelectTimer().isActive());
    EXPECT_FALSE(form().sbTimerInterval->isEnabled());
}

TEST_F(EventListPanelTest, DialogYieldsWholeCategories)
{
    // One type of a category and one unknown name: Cancel must keep both, whereas OK widens the
    // first to its whole category and drops the second.
    panel->enabledEvents = kova::StringList(std::vector<std::string>{"Motion", "NoSuchType"});
    int changes = 0;
    panel->onEnabledEventsChanged = [&] { ++changes; };
    // Cancel changes nothing.
    QTimer::singleShot(0, [&] { panel->enabledEventsDialog().findChild<QAbstractButton*>("btCancel")->click(); });
    // The slot stays in the dialog until it is closed. The click on its button therefore has to be
    // queued beforehand, and runs from the dialog's own event loop.
    panel->on_btEnabledEvents_clicked();
    EXPECT_EQ(panel->enabledEvents.count(), 2);
    EXPECT_EQ(changes, 0);
    QTimer::singleShot(0, [&] { panel->enabledEventsDialog().findChild<QAbstractButton*>("btOk")->click(); });
    panel->on_btEnabledEvents_clicked();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(panel->enabledEvents.lines, typesOf({"motion"}));
    EXPECT_EQ(PanelStateCache::instance().eventLists.at(panel->tag).enabledEventTypes, panel->enabledEvents.join(","));
}

TEST_F(EventListPanelTest, RightClickMovesNoSelectionAndKeepsTheSchemeColour)
{
    auto schemes = std::make_shared<Schemes>();
    panel->setUserSchemeService(schemes);
    panel->userSchemeId = "night";
    panel->setPanelEnabled(true);
    panel->resize(900, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->addEvent(event("Motion", 1));
    panel->addEvent(event("Motion", 2));
    // The older event, "Gate 1", is selected, while the right click goes to row 0, "Gate 2", so a
    // moved selection would be noticed.
    table().selectRow(1);
    const QRect cell = table().visualItemRect(table().item(0, 2));
    QColor duringMenu;
    QStringList offered;
    // Emptied first, so that text left from earlier cannot pass for the copied cell.
    QGuiApplication::clipboard()->clear();
    // Queued before the mouse events, because the open menu holds up the call that raised it. This
    // runs inside the menu's loop, records the cell's colour and the entries, triggers the copy
    // and closes the menu so that the test can go on.
    QTimer::singleShot(0, [&] {
        duringMenu = table().item(0, 2)->foreground().color();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : menu->actions()) {
                offered << action->text();
            }
            if (!menu->actions().isEmpty()) {
                menu->actions().front()->trigger();
            }
            menu->close();
        }
    });
    QTest::mousePress(table().viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table().viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    // While the menu is open the clicked cell has a marking colour of its own; once it closes, the
    // scheme's colour must be back.
    EXPECT_EQ(duringMenu, QColor(194, 205, 35));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Copy to clipboard")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Gate 2")) << "the clicked cell's text";
    EXPECT_EQ(table().currentRow(), 1);
    EXPECT_EQ(table().item(0, 2)->foreground().color(), QColor(0x00, 0xff, 0x80));
    // A left click selects again.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(table().currentRow(), 0);
}

TEST_F(EventListPanelTest, FilterChangesReportAndSave)
{
    int changes = 0;
    panel->setPanelEnabled(true);
    panel->onFilterChanged = [&] { ++changes; };
    panel->setFilterChecked(false);
    form().edFilterServer->setText("x");
    panel->on_btClearFilter_clicked();
    // The one change is the clearing itself: neither switching the filter off nor calling
    // setText() from code has reported any.
    EXPECT_EQ(changes, 1) << "clearing reports a change even with the filter off";
    EXPECT_EQ(panel->filterText(EventListColumn::Server), "");
    QTest::keyClicks(form().edFilterDevice, "ab");
    // Each typed character reports once, so "ab" takes the count from 1 to 3, and the cache holds
    // the full text after the last one.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(
        PanelStateCache::instance().eventLists.at(panel->tag).filterTexts[eventListIndex(EventListColumn::Device)],
        "ab");
}

TEST_F(EventListPanelTest, FilterSwitchHidesTheWholeRowAndKeepsItsTexts)
{
    panel->setPanelEnabled(true);
    panel->resize(900, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setFilterChecked(true);
    panel->setFilterText(EventListColumn::Server, "north");
    // Checked first, since the button's disappearance below would mean nothing if it had not been
    // visible.
    ASSERT_TRUE(form().btClearFilter->isVisible());
    form().cxFilterEnabled->click();
    EXPECT_FALSE(form().paFilterSettings->isVisible());
    EXPECT_FALSE(form().btClearFilter->isVisible());
    form().cxFilterEnabled->click();
    EXPECT_TRUE(form().paFilterSettings->isVisible());
    EXPECT_TRUE(form().btClearFilter->isVisible());
    EXPECT_EQ(panel->filterText(EventListColumn::Server), "north");
}

TEST_F(EventListPanelTest, LanguageChangeKeepsFilterTexts)
{
    panel->setFilterText(EventListColumn::EventType, "motion");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(panel.get(), &change);
    EXPECT_EQ(panel->filterText(EventListColumn::EventType), "motion");
    EXPECT_EQ(form().edFilterEventType->placeholderText(), "Event type");
}

TEST_F(EventListPanelTest, Screenshot)
{
    auto schemes = std::make_shared<Schemes>();
    panel->setUserSchemeService(schemes);
    panel->userSchemeId = "night";
    panel->setStyleSheet(panels_test::styleSheetText());
    panel->setPanelEnabled(true);
    panel->resize(900, 320);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->setFilterChecked(true);
    panel->setFilterText(EventListColumn::Device, "gate");
    // Even numbers are motion events and odd ones alarms. With the newest on top, row 0 is alarm 5
    // and row 1 is motion event 4.
    for (int number = 0; number < 6; ++number) {
        panel->addEvent(event(number % 2 == 0 ? "Motion" : "AlarmInput1", number));
    }
    QImage image;
    const QRect cell = table().visualItemRect(table().item(0, 2));
    // The cell's rectangle is in viewport coordinates, whereas the picture is of the whole panel,
    // so its corner is mapped before any pixel is looked up.
    const QPoint origin = table().viewport()->mapTo(panel.get(), cell.topLeft());
    // A motion event's text is drawn in the scheme's colour of motion events.
    const auto schemeTextIn = [&](const QImage& pixels, int row) {
        // Positions are in logical pixels and the image in device pixels: at a ratio of 2, x = 100
        // is read from pixel 200.
        const double ratio = pixels.devicePixelRatio();
        const int top = origin.y() + row * cell.height();
        for (int y = top; y < top + cell.height(); ++y) {
            for (int x = origin.x(); x < origin.x() + cell.width(); ++x) {
                const QColor c = pixels.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
                // A band around #00ff80 rather than an exact match, since smoothed glyph edges
                // blend with the background. Red 0, green 255 and blue 128 lie well inside it.
                if (c.green() > 0xc0 && c.red() < 0x40 && c.blue() > 0x50 && c.blue() < 0xb0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Grabs anew until the coloured text appears. The picture is captured by reference, so the
    // last grab is the one saved and examined below.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            image = panel->grab().toImage();
            return schemeTextIn(image, 1);
        },
        20000));
    widgets_test::saveScreenshot(image, "event_list_panel" + panels_test::screenshotVariant(), "vexor_viewer");
    {
        // The event list's labels and columns: every text whole in its rectangle, none over another, no sample text.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(panel.get());
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }
    EXPECT_FALSE(schemeTextIn(image, 0)) << "the newest event, an alarm, has no colour in this scheme";
    EXPECT_TRUE(form().paFilterSettings->isVisible());
    // The filter field starts at the left edge of the column it filters, the device column.
    EXPECT_EQ(form().edFilterDevice->x(), table().horizontalHeader()->sectionViewportPosition(2));
}

TEST_F(EventListPanelTest, ShowingSubscribesTheSchemes)
{
    auto schemes = std::make_shared<Schemes>();
    panel->setUserSchemeService(schemes);
    panel->show();
    EXPECT_EQ(schemes->subscriptions, 1);
    panel->hide();
    EXPECT_EQ(schemes->subscriptions, 0);
    int reloads = 0;
    panel->onReload = [&] { ++reloads; };
    // Two errors, one reload: the calls differ in their first argument and in the message, and
    // just one of them may ask for the data again.
    panel->onError(0, 1, "load model 'userschemes'");
    panel->onError(1, 1, "refused");
    EXPECT_EQ(reloads, 1);
}

}  // namespace event_list_panel_test
