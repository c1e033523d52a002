// The monitor bar's selectors: the reading of drop texts, the strip of monitor cells and the drop-down
// with its popup, offscreen, inside a real monitor window's bar; the pictures are checked at the pixels of
// the number labels and kept under <build>/screenshots/monitors/.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_drop_down.h"
#include "client/monitors/setup/monitor_drops.h"
#include "client/monitors/setup/monitor_icon_view.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/widgets/controls/custom_label.h"
#include "common/model/environment/client_environment.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One drop text with the callback calls it must cause, in order, and the result the handler must
// return.
struct MonitorsSetupDropCase {
    const char* text;
    std::vector<std::string> calls;
    bool accepted;
};

// Runs the drop handler for a fixed target tag "7". Both callbacks write into one list, so the
// order between layouts and multi-layouts can be checked too, not just the calls of each kind.
std::vector<std::string> monitorsSetupDrop(const QString& text, bool& accepted)
{
    std::vector<std::string> calls;
    accepted = handleMonitorDrop(
        text, QStringLiteral("7"),
        [&](const QString& tag, const QString& layout) {
            calls.push_back("layout " + tag.toStdString() + " " + layout.toStdString());
        },
        [&](const QString& name) { calls.push_back("multi " + name.toStdString()); });
    return calls;
}

// Switches the client's setup mode for the scope.
class MonitorsSetupMode {
public:
    // The old mode is stored before the new one is written, because the setting lives in a
    // process-wide instance. The destructor puts it back even when an assertion leaves the test
    // early.
    explicit MonitorsSetupMode(bool on) : before_(environment().setupMode) { environment().setupMode = on; }
    ~MonitorsSetupMode() { environment().setupMode = before_; }

private:
    static vms_common::kova_core_client::ClientEnvironment& environment()
    {
        return vms_common::kova_core_client::ClientEnvironment::instance();
    }
    bool before_;
};

// Returns the path of the written picture, or an empty string when the folder cannot be made or
// the image cannot be saved, so a caller just checks for empty. Without the environment variable
// the folder is made under the current directory.
std::string monitorsScreenshot(const QImage& image, const std::string& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QString::fromUtf8(binary != nullptr ? binary : ".") + QStringLiteral("/screenshots/monitors");
    if (!QDir().mkpath(folder)) {
        return std::string();
    }
    // Pictures taken at a high pixel ratio get a name of their own, so they do not overwrite those
    // taken at the normal one.
    const QString suffix = image.devicePixelRatio() > 1.5 ? QStringLiteral("_x2") : QString();
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    return image.save(file) ? file.toStdString() : std::string();
}

// Stands in for the receiver of the selectors' actions. It records the selected tags and changes
// no model, so a test that needs the new selection must set it in the model itself.
class MonitorsSetupSelections : public IMonitorInteraction {
public:
    void setMonitorActive(const std::string&, bool) override {}
    void selectMonitor(const std::string& tag) override { selected.push_back(tag); }
    void editMonitor(const std::string&) override {}
    void showMonitorStatus(const std::string&) override {}
    void setStartupMonitor(const std::string&, bool) override {}
    std::vector<std::string> selected;
};

// The application helper is a base class, so it is constructed before the model and the monitors
// in it and destroyed after them.
class MonitorsSetupBarTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    TKovaMonitor* add(const std::string& tag, int kind, const std::string& name, bool active = true)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setTag(tag);
        // Read before the monitor is added, so the screen index equals the list index the monitor
        // is about to get.
        monitor->setScreenIndex(model.getMonitorCount());
        monitor->setType(kind);
        monitor->setName(name);
        monitor->setAddress("10.0.0." + tag);
        if (active) {
            monitor->setActive(true);
        }
        model.monitors.Add(monitor);
        model.numberMonitors();
        return monitor;
    }
    void addDecoders(int count)
    {
        // Tags count from 10 and names from 1, so the third decoder has tag "12" and the name
        // "Decoder 3". A second call starts again at tag 10.
        for (int i = 0; i < count; ++i) {
            add(std::to_string(10 + i), ILayoutMonitorView::kDecoder, "Decoder " + std::to_string(i + 1));
        }
    }

    MonitorsModel model;
    MonitorsSetupSelections selections;
};

}  // namespace

TEST(MonitorsSetupDrop_parser, DropTextsHandOnEachGoodLineInOrder)
{
    // Fields are separated by semicolons and just the second one is handed on, so "Lobby" and "2"
    // have no effect. In the case with the real line break the second field runs up to the next
    // semicolon, giving "U1", the break and "layout". A kind without a semicolon has no second
    // field and is refused; "layout;" has an empty one and is accepted.
    const std::vector<MonitorsSetupDropCase> cases = {
        {"layout;U1", {"layout 7 U1"}, true},
        {"layout;U1;Lobby;2", {"layout 7 U1"}, true},
        {"multilayout;M1/n/rlayout;U2", {"multi M1", "layout 7 U2"}, true},
        // Kinds are compared as written.
        {"Layout;X", {}, false},
        {"camera;C1", {}, false},
        // Only the four characters separate lines: a real line break stays inside the second field.
        {"layout;U1\nlayout;U2", {"layout 7 U1\nlayout"}, true},
        // A bad line makes the drop fail, the good ones still go on.
        {"layout;U1/n/rcamera;C/n/rlayout;U3", {"layout 7 U1", "layout 7 U3"}, false},
        // A kind with nothing to hand on names nothing.
        {"layout", {}, false},
        {"layout;", {"layout 7 "}, true},
        {"", {}, false},
        {"/n/r", {}, false},
    };
    for (const MonitorsSetupDropCase& c : cases) {
        bool accepted = false;
        EXPECT_EQ(monitorsSetupDrop(QString::fromUtf8(c.text), accepted), c.calls) << c.text;
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
    // The quick check answers whether a text may be dropped without handing anything on. The kind
    // must match as a whole: "layouts" is refused although it begins with "layout".
    EXPECT_TRUE(isDroppableText(QStringLiteral("multilayout;M1")));
    EXPECT_FALSE(isDroppableText(QStringLiteral("layouts;U1")));
    EXPECT_FALSE(isDroppableText(QString()));
}

TEST(MonitorsSetupDrop_parser, OversizedDropTextsAndTheSetupModeAreRefusedWhole)
{
    QStringList lines;
    // Makes one line more than the limit. Each line is good by itself, so the number of lines is
    // what gets the text refused, and no callback runs for the lines within the limit either.
    for (int i = 0; i < kMonitorDropMaxLines + 1; ++i) {
        lines << QStringLiteral("layout;U%1").arg(i);
    }
    bool accepted = true;
    EXPECT_TRUE(monitorsSetupDrop(lines.join(QStringLiteral("/n/r")), accepted).empty());
    EXPECT_FALSE(accepted);
    // Exactly the limit is left, and that still passes: the limit is inclusive.
    lines.removeLast();
    EXPECT_EQ(monitorsSetupDrop(lines.join(QStringLiteral("/n/r")), accepted).size(), size_t(kMonitorDropMaxLines));
    EXPECT_TRUE(accepted);
    // The prefix comes on top of the allowed number of bytes, so the text is 7 bytes too long. It
    // is a single well-formed line, which leaves its size as the reason for the refusal.
    const QString huge = QStringLiteral("layout;") + QString(kMonitorDropMaxBytes, QLatin1Char('u'));
    EXPECT_TRUE(monitorsSetupDrop(huge, accepted).empty());
    EXPECT_FALSE(accepted);

    // Stays on until the end of the test. The text used below is accepted outside setup mode, so
    // the refusals come from the mode.
    const MonitorsSetupMode setup(true);
    EXPECT_FALSE(isDroppableText(QStringLiteral("layout;U1")));
    EXPECT_TRUE(monitorsSetupDrop(QStringLiteral("layout;U1"), accepted).empty());
    EXPECT_FALSE(accepted);
}

TEST(MonitorsSetupDropDown, AutoScrollStepsGrowTowardsTheEdges)
{
    struct Step {
        int y;
        int step;
    };
    const int height = 400;
    // Negative steps scroll up, positive ones down, and the two edges mirror each other: y and 399
    // - y give the same size. Up to 20 pixels from the edge the step is the height divided by the
    // distance, as 400 / 2 = 200 at y 2 and at y 397. From 21 to 39 it is a flat 10, and from 40
    // on it is 0. Distance 0 gives the same step as distance 1.
    for (const Step& s : std::vector<Step>{{0, -400},
                                           {1, -400},
                                           {2, -200},
                                           {20, -20},
                                           {21, -10},
                                           {30, -10},
                                           {39, -10},
                                           {40, 0},
                                           {200, 0},
                                           {359, 0},
                                           {360, 10},
                                           {379, 20},
                                           {397, 200},
                                           {398, 400},
                                           {399, 400}}) {
        EXPECT_EQ(monitorDropDownScrollStep(s.y, height), s.step) << s.y;
    }
}

TEST_F(MonitorsSetupBarTest, CellsShowTheMonitorsInUseAndTheirState)
{
    TKovaMonitor* local = add("0", ILayoutMonitorView::kLocalScreen, "Monitor 1");
    add("1", ILayoutMonitorView::kDecoder, "Decoder 1");
    add("2", ILayoutMonitorView::kDecoder, "Off", false);
    add("3", ILayoutMonitorView::kDecoder, "Wall")->setInVideoWall(true);
    // Another client's monitor without its link has no cell.
    add("4", ILayoutMonitorView::kRemoteClient, "Remote");
    add("5", ILayoutMonitorView::kUnsupportedDecoder, "Pelmar");
    model.setSelectedMonitor("0");

    MonitorIconView strip;
    strip.interaction = &selections;
    strip.resize(300, 25);
    strip.show();
    model.addView(&strip);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    ASSERT_EQ(strip.count(), 6);
    // Monitors that are not in use keep a hidden row instead of being left out, so row i stays
    // monitor i. The hidden ones are the inactive monitor, the one in the video wall and the
    // remote one without its link.
    const std::vector<bool> hidden = {false, false, true, true, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(strip.item(i)->isHidden(), hidden[static_cast<size_t>(i)]) << i;
    }
    // Three cells are visible at 40 pixels each; the hidden rows add nothing to the width.
    EXPECT_EQ(strip.minimumWidth(), 3 * 40);
    // Looks the widget up anew on each use, so the checks after a later notification do not depend
    // on a pointer taken before it.
    const auto cell = [&](int i) { return qobject_cast<MonitorColView*>(strip.itemWidget(strip.item(i))); };
    EXPECT_EQ(cell(5)->toolTip(), "Pelmar decoder: Pelmar, at 10.0.0.5");
    // The local monitor's tooltip leaves out the address although add() gave it one; the decoders'
    // tooltips end with theirs.
    EXPECT_EQ(cell(0)->toolTip(), "Local: Monitor 1");
    EXPECT_EQ(cell(1)->toolTip(), "Decoder: Decoder 1, at 10.0.0.1");
    EXPECT_EQ(cell(0)->form()->ipMonitorImage->property("state").toString(), "selected");
    EXPECT_EQ(cell(1)->form()->ipMonitorImage->property("state").toString(), "idle");
    // The state is kept up to date on a hidden cell as well.
    EXPECT_EQ(cell(2)->form()->ipMonitorImage->property("state").toString(), "disabled");
    EXPECT_FALSE(cell(2)->isEnabled());

    // The selected number is drawn green, the others grey.
    const QImage picture = mainwindow_test::grab(strip);
    EXPECT_FALSE(monitorsScreenshot(picture, "monitor_strip").empty());
    // A label's geometry is relative to its parent, so it is shifted by the cell's corner to land
    // on the right place in the picture of the whole strip.
    const QRect number0 = cell(0)->form()->laMonitorNr->geometry().translated(cell(0)->geometry().topLeft());
    const QRect number1 = cell(1)->form()->laMonitorNr->geometry().translated(cell(1)->geometry().topLeft());
    EXPECT_GT(mainwindow_test::pixelsNear(picture, number0, QColor(0xC2, 0xCD, 0x23), 40), 0);
    EXPECT_EQ(mainwindow_test::pixelsNear(picture, number1, QColor(0xC2, 0xCD, 0x23), 40), 0);
    EXPECT_GT(mainwindow_test::pixelsNear(picture, number1, QColor(0x9A, 0x9A, 0x9A), 40), 0);

    // A click selects by tag; the disabled cell takes none. A refresh follows the new selection.
    QTest::mousePress(cell(1), Qt::LeftButton);
    QTest::mousePress(cell(2), Qt::LeftButton);
    EXPECT_EQ(selections.selected, std::vector<std::string>{"1"});
    // The click above went to the recording receiver, which leaves the model alone, so the
    // selection is made here before the views are told.
    model.setSelectedMonitor("1");
    // Monitor 0 was selected until now. No longer selected, it shows its remote view as its state
    // instead.
    local->setRemoteView(true);
    model.notifyViews(MonitorsModel::kSelectionChanged);
    EXPECT_EQ(strip.currentRow(), 1);
    EXPECT_EQ(cell(0)->form()->ipMonitorImage->property("state").toString(), "remote");
    EXPECT_EQ(cell(1)->form()->ipMonitorImage->property("state").toString(), "selected");
    // The strip is a local object and goes before the fixture's model does, so it leaves the
    // model's views first.
    model.removeView(&strip);
}

TEST_F(MonitorsSetupBarTest, LayoutsDroppedOnACellReachTheStripsCallbacksWithItsTag)
{
    add("0", ILayoutMonitorView::kLocalScreen, "Monitor 1");
    add("1", ILayoutMonitorView::kDecoder, "Decoder 1");
    MonitorIconView strip;
    std::vector<std::string> calls;
    // The cells hand their drops to these two callbacks of the strip. Just the layout callback
    // gets the cell's tag; a multi-layout goes on by name alone.
    strip.setDropForwarders(
        [&](const QString& tag, const QString& layout) {
            calls.push_back("layout " + tag.toStdString() + " " + layout.toStdString());
        },
        [&](const QString& name) { calls.push_back("multi " + name.toStdString()); });
    model.addView(&strip);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    QWidget* target = strip.itemWidget(strip.item(1));
    ASSERT_NE(target, nullptr);
    // Sends the drag-enter and then the drop whatever the first one answered, so the drop
    // handler's own refusal is tested too. The pair holds the two answers in that order.
    const auto dropOn = [&](const QString& text) {
        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return std::make_pair(enter.isAccepted(), dropped.isAccepted());
    };
    EXPECT_EQ(dropOn(QStringLiteral("layout;U1")), std::make_pair(true, true));
    EXPECT_EQ(dropOn(QStringLiteral("multilayout;M1/n/rlayout;U2")), std::make_pair(true, true));
    EXPECT_EQ(dropOn(QStringLiteral("Layout;X")), std::make_pair(false, false));
    {
        const MonitorsSetupMode setup(true);
        EXPECT_EQ(dropOn(QStringLiteral("layout;U3")), std::make_pair(false, false));
    }
    // Neither the wrongly written kind nor the layout dropped in setup mode left a call, and both
    // layouts carry "1", the tag of the cell they fell on.
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 1 U1", "multi M1", "layout 1 U2"}));
    model.removeView(&strip);
}

TEST_F(MonitorsSetupBarTest, ThePopupFitsTenRowsAndScrollsFromEleven)
{
    struct PopupCase {
        int shown;
        int height;
        int margin;
    };
    // A row is 50 pixels high and the frame adds 2: three rows give 152 and ten give 502. Eleven
    // keep the height of ten and scroll, and their text margin grows from 5 to 13.
    for (const PopupCase& c : std::vector<PopupCase>{{11, 502, 13}, {10, 502, 5}, {3, 152, 5}}) {
        // The cases share the fixture's model, so the monitors of the case before must go first.
        model.clear();
        addDecoders(c.shown);
        // Monitors that are not shown take no room.
        add("90", ILayoutMonitorView::kDecoder, "Off", false);
        add("91", ILayoutMonitorView::kDecoder, "Wall")->setInVideoWall(true);
        MonitorDropDownButton button;
        MonitorDropDownListWidget* list = button.popup().list();
        model.addView(list);
        model.notifyViews(MonitorsModel::kMonitorsAdded);
        EXPECT_EQ(button.popup().height(), c.height) << c.shown;
        EXPECT_EQ(button.popup().width(), 200) << c.shown;
        // The two monitors that are not shown have rows as well, hidden ones, hence two more than
        // are visible.
        ASSERT_EQ(list->count(), c.shown + 2);
        auto* row = qobject_cast<MonitorDropDownItem*>(list->itemWidget(list->item(0)));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->textMargin, c.margin) << c.shown;
        EXPECT_EQ(row->toolTip(), "Decoder: 10.0.0.10");
        EXPECT_TRUE(list->item(c.shown)->isHidden());
        // A further notification must not count the rows a second time or lose the limit, so the
        // height is checked again.
        model.notifyViews(MonitorsModel::kMonitorDataChanged);
        EXPECT_EQ(button.popup().height(), c.height) << c.shown;
        // The list belongs to this round's button and is destroyed with it, while the model goes
        // on to the next case.
        model.removeView(list);
    }
}

TEST_F(MonitorsSetupBarTest, TheButtonOpensThePopupAndARowClickClosesIt)
{
    add("0", ILayoutMonitorView::kLocalScreen, "Monitor 1");
    add("5", ILayoutMonitorView::kUnsupportedDecoder, "Pelmar");
    MonitorDropDownButton button;
    button.popup().list()->interaction = &selections;
    button.resize(61, 38);
    button.show();
    model.addView(button.popup().list());
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    auto* row = qobject_cast<MonitorDropDownItem*>(button.popup().list()->itemWidget(button.popup().list()->item(1)));
    ASSERT_NE(row, nullptr);
    // The popup row calls this kind "Unknown", while the strip's tooltip names the decoder.
    EXPECT_EQ(row->toolTip(), "Unknown");
    EXPECT_EQ(row->form()->laName->text(), "Pelmar");
    EXPECT_EQ(row->form()->laLayout->text(), "-");

    // The press that closed the popup on the button does not open it again; the next one does.
    button.popup().reopenAllowed = false;
    // This press opens nothing but sets the flag back to true, which is what lets the second press
    // open the popup.
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_FALSE(button.popup().isVisible());
    EXPECT_TRUE(button.popup().reopenAllowed);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(button.popup().isVisible());
    // The popup opens 7 pixels to the left of the button and 6 below its lower edge; the button
    // was made 38 high above.
    EXPECT_EQ(button.popup().pos(), button.mapToGlobal(QPoint(-7, 38 + 6)));

    // The row reports its monitor's tag to the receiver and closes the popup in the same press.
    QTest::mousePress(row, Qt::LeftButton);
    EXPECT_EQ(selections.selected, std::vector<std::string>{"5"});
    EXPECT_FALSE(button.popup().isVisible());

    // A layout dragged over the button opens the popup; anything else does not.
    QMimeData data;
    data.setText(QStringLiteral("camera;C1"));
    // Sent while the popup is closed, so the check after it shows that a camera text does not open
    // it. The layout text then goes through the same steps.
    QDragEnterEvent other(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &other);
    EXPECT_FALSE(button.popup().isVisible());
    data.setText(QStringLiteral("layout;U1"));
    QDragEnterEvent layout(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &layout);
    EXPECT_TRUE(button.popup().isVisible());
    EXPECT_TRUE(layout.isAccepted());
    button.popup().hide();
    model.removeView(button.popup().list());
}

TEST_F(MonitorsSetupBarTest, TheMonitorWindowsBarShowsFourMonitorsAsCellsAndFiveInTheDropDown)
{
    TKovaMonitor* local = add("0", ILayoutMonitorView::kLocalScreen, "Monitor 1");
    ASSERT_NE(local->screenWindow().monitorBar(), nullptr);
    MonitorBarView* bar = local->screenWindow().monitorBar();
    MonitorIconView strip;
    MonitorDropDownButton button;
    strip.interaction = &selections;
    button.popup().list()->interaction = &selections;
    // The bar belongs to the local monitor's window, which lives as long as the model keeps the
    // monitor, whereas the strip and the button are locals of this test. They are taken out of the
    // bar again at the end.
    bar->setMonitorSelectors(&strip, &button);
    for (GenericView* view : {static_cast<GenericView*>(&strip), static_cast<GenericView*>(button.popup().list()),
                              static_cast<GenericView*>(bar)}) {
        model.addView(view);
    }
    // With the local monitor this makes four, the largest number the bar is expected to show as
    // cells.
    addDecoders(3);
    // Tag "11" is the second decoder and so the third monitor, which is why the button's number
    // label reads "3" further down.
    model.setSelectedMonitor("11");
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    QStackedWidget* pages = bar->form()->monitorStackedWidget;
    EXPECT_EQ(pages->currentWidget(), bar->form()->Horizontaal);
    bar->resize(1280, 42);
    bar->show();
    EXPECT_FALSE(monitorsScreenshot(mainwindow_test::grab(*bar), "monitor_bar_four").empty());

    addDecoders(1);
    // The helper starts its tags at 10 on each call, so the fifth monitor would repeat the first
    // decoder's tag without this.
    model.getMonitor(model.getMonitorCount() - 1)->setTag("99");
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    EXPECT_EQ(pages->currentWidget(), bar->form()->DropDown);
    EXPECT_EQ(button.monitorNumberLabel()->text(), "3");
    const QImage picture = mainwindow_test::grab(*bar);
    EXPECT_FALSE(monitorsScreenshot(picture, "monitor_bar_five").empty());
    for (GenericView* view : {static_cast<GenericView*>(&strip), static_cast<GenericView*>(button.popup().list()),
                              static_cast<GenericView*>(bar)}) {
        model.removeView(view);
    }
    bar->setMonitorSelectors(nullptr, nullptr);
}

// The client's popup makes its rows when it opens, as the monitors are then, and shows what a popup that
// followed every change shows, with its height for them before it shows.
TEST_F(MonitorsSetupBarTest, TheClosedPopupMakesItsRowsWhenItOpens)
{
    addDecoders(3);
    MonitorDropDownButton held;
    MonitorDropDownButton followed;
    // Just this list holds its updates back while closed. The other one hangs on the same model
    // and follows each notification, so it serves as the reference.
    held.popup().list()->heldUpdates().setEnabled(true);
    held.resize(61, 38);
    held.show();
    model.addView(held.popup().list());
    model.addView(followed.popup().list());
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    // The selection changes, a monitor joins and the selection changes again, all while the popup
    // is closed. The held list must end in the last state, not in one between.
    model.setSelectedMonitor("11");
    model.notifyViews(MonitorsModel::kSelectionChanged);
    add("20", ILayoutMonitorView::kDecoder, "Decoder 4");
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    model.setSelectedMonitor("12");
    model.notifyViews(MonitorsModel::kSelectionChanged);
    // Four notifications have arrived and no row has been made yet.
    EXPECT_EQ(held.popup().list()->count(), 0);
    QTest::mousePress(&held, Qt::LeftButton);
    ASSERT_TRUE(held.popup().isVisible());
    MonitorDropDownListWidget& list = *held.popup().list();
    MonitorDropDownListWidget& reference = *followed.popup().list();
    ASSERT_EQ(list.count(), 4);
    ASSERT_EQ(reference.count(), 4);
    EXPECT_EQ(held.popup().height(), 4 * 50 + 2);
    EXPECT_EQ(held.popup().height(), followed.popup().height());
    // The tags are now 10, 11, 12 and 20, so the selected "12" is row 2; the earlier selection of
    // "11" leaves no trace.
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.currentRow(), reference.currentRow());
    for (int i = 0; i < 4; ++i) {
        auto* row = qobject_cast<MonitorDropDownItem*>(list.itemWidget(list.item(i)));
        auto* expected = qobject_cast<MonitorDropDownItem*>(reference.itemWidget(reference.item(i)));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(row->form()->laName->text(), expected->form()->laName->text()) << i;
        EXPECT_EQ(row->toolTip(), expected->toolTip()) << i;
    }
    held.popup().hide();
    model.removeView(held.popup().list());
    model.removeView(followed.popup().list());
}
