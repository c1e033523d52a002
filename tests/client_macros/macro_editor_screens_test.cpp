// The macro editor's windows as the program draws them (the client's style sheet) on an X server: the plug-in
// window with a long text beyond its limit, and the action and signal lists after a row was dragged with the
// real pointer (xdotool; the list's own drag loop, which synthetic Qt events do not reach), their rows said
// by a screen reader as they show, in the new order. Screenshots are
// kept under screenshots/vexor_macros/ and checked at their pixels in device pixels, so the same checks hold
// at QT_SCALE_FACTOR=2. Run by the vexor_macros_editor_screens entries of CTest; skipped elsewhere.
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_row_view.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/editors/signals/macro_signals_ctrl.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/client_macros/plugin_settings_records.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/test_support.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

QString editorScreenStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

QImage editorScreenshot(QWidget& widget, const QString& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/vexor_macros");
    QDir().mkpath(folder);
    const QPixmap pixmap = widget.grab();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.save(folder + QStringLiteral("/%1_x%2.png").arg(name).arg(static_cast<int>(pixmap.devicePixelRatio())));
    return image;
}

// The device-pixel rectangle of a rectangle given in top's logical pixels.
QRect editorDeviceRect(const QImage& shot, const QWidget& top, const QRect& logical)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    return QRect(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio),
                 static_cast<int>(logical.width() * ratio), static_cast<int>(logical.height() * ratio));
}

// Share of the pixels inside the device rectangle that are exactly the colour.
double editorShare(const QImage& shot, const QRect& area, const QColor& colour)
{
    int hits = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            ++all;
            hits += shot.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(hits) / all;
}

// Mean absolute difference per channel between two pictures of the same size.
double editorMeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) {
        return 255.0;
    }
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// The inside of each row's source-type list as the screenshot of the list's window shows it, in row order:
// what tells the rows apart, whatever the list draws behind and around a row at its place.
std::vector<QImage> editorRowPictures(QCustomDragListWidget* list, const QImage& shot, const char* sourceTypes)
{
    QWidget& top = *list->window();
    std::vector<QImage> rows;
    for (int row = 0; row < list->count(); ++row) {
        QWidget* form = list->itemWidget(list->item(row));
        const QWidget* box = form != nullptr ? form->findChild<QWidget*>(sourceTypes) : nullptr;
        if (box == nullptr) {
            rows.emplace_back();
            continue;
        }
        const QRect place = QRect(box->mapTo(&top, QPoint(0, 0)), box->size()).adjusted(3, 3, -3, -3);
        rows.push_back(shot.copy(editorDeviceRect(shot, top, place)));
    }
    return rows;
}

// What a screen reader says of each row of the list, in row order.
std::vector<std::string> editorSpokenRows(QCustomDragListWidget* list)
{
    std::vector<std::string> spoken;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    for (int row = 0; table != nullptr && row < table->childCount(); ++row) {
        QAccessibleInterface* cell = table->child(row);
        spoken.push_back(cell != nullptr ? cell->text(QAccessible::Name).toStdString() : "(no cell)");
    }
    return spoken;
}

// Each row is said as its form shows it, left to right.
void expectRowsSpokenAsShown(QCustomDragListWidget* list)
{
    const std::vector<std::string> spoken = editorSpokenRows(list);
    ASSERT_EQ(spoken.size(), static_cast<size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        const auto* form = dynamic_cast<const MacroRowView*>(list->itemWidget(list->item(row)));
        ASSERT_NE(form, nullptr) << row;
        EXPECT_EQ(spoken[size_t(row)], form->visibleText().toStdString()) << row;
        EXPECT_FALSE(spoken[size_t(row)].empty()) << row;
    }
}

class MacroEditorScreens : public client_macros_test::ParameterSourcesFixture {
protected:
    void SetUp() override
    {
        ParameterSourcesFixture::SetUp();
        qApp->setStyleSheet(editorScreenStyleSheet());
    }
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        ParameterSourcesFixture::TearDown();
    }

    // Drags the first row of the list below the last one with the real pointer and waits for the list's
    // report; then moves the pointer away, so no row is drawn hovered.
    void dragFirstBelowLast(QCustomDragListWidget* list, std::vector<std::pair<int, int>>& reported)
    {
        VEXOR_REQUIRE_PROGRAM(xdotool, "xdotool");
        const qreal ratio = list->devicePixelRatioF();
        const QRect first = list->visualItemRect(list->item(0));
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        const QPoint from = list->viewport()->mapToGlobal(QPoint(first.left() + 4, first.center().y())) * ratio;
        const QPoint to = list->viewport()->mapToGlobal(QPoint(first.left() + 4, last.bottom() - 4)) * ratio;
        const QPoint away = list->window()->mapToGlobal(QPoint(list->window()->width() + 40, 10)) * ratio;
        QStringList steps{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
        for (int step = 1; step <= 10; ++step) {
            const int y = from.y() + (to.y() - from.y()) * step / 10;
            steps << "sleep"
                  << "0.05"
                  << "mousemove" << QString::number(to.x()) << QString::number(y);
        }
        steps << "sleep"
              << "0.2"
              << "mouseup"
              << "1"
              << "mousemove" << QString::number(away.x()) << QString::number(away.y());
        QProcess pointer;
        pointer.start(QString::fromStdString(xdotool), steps);
        ASSERT_TRUE(pointer.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 30000)) << "no move reported";
        ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 30000));
        QCoreApplication::processEvents();
    }

    // Each list row after the drag shows the picture its form had before it: row i of the screenshot is the
    // picture of form expected[i], and not the one of another form.
    void expectRowsShow(QCustomDragListWidget* list, const QString& name, const char* sourceTypes,
                        const std::vector<QImage>& before, const std::vector<int>& expected)
    {
        const std::vector<QImage> after = editorRowPictures(list, editorScreenshot(*list->window(), name), sourceTypes);
        ASSERT_EQ(after.size(), expected.size());
        for (size_t row = 0; row < expected.size(); ++row) {
            SCOPED_TRACE(row);
            const QImage& own = before[size_t(expected[row])];
            EXPECT_LT(editorMeanDifference(after[row], own), 2.0);
            // Not the picture of another form (where the two forms look different at all).
            for (size_t other = 0; other < before.size(); ++other) {
                if (int(other) != expected[row] && editorMeanDifference(before[other], own) > 4.0) {
                    EXPECT_GT(editorMeanDifference(after[row], before[other]), 2.0) << "form " << other;
                }
            }
        }
    }
};

}  // namespace

TEST_F(MacroEditorScreens, PluginWindowMarksTheTextBeyondItsLimitRed)
{
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X server";
    }
    PluginInfoList plugins;
    reflect::PluginSetting note = client_macros_test::pluginSetting("note", "longstring", "ABCDEFGHIJKLMNO");
    note.max = 10;
    note.title = "Note";
    plugins.items = {client_macros_test::pluginInfo(
        "Gate", "/plugins/gate/getactions",
        {{"Open", {client_macros_test::pluginSetting("port", "integer", "8080"), note}}})};
    TfoPluginMacroWindow window;
    plugins.addView(&window);
    window.pluginIndex = 0;
    window.settingsIndex = 0;
    plugins.notifyViews();
    window.move(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    auto* edit = qobject_cast<QTextEdit*>(window.parametersTable()->cellWidget(1, 1));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->toPlainText().toStdString(), "ABCDEFGHIJKLMNO");

    const QImage shot = editorScreenshot(window, "plugin_window_long_text");
    // Save and Cancel are whole inside the window, under the style sheet's button sizes.
    for (const char* name : {"btSave", "btCancel"}) {
        auto* button = window.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()))
            << name << " at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << "x"
            << inWindow.height() << " in a window of " << window.height();
    }
    QWidget* viewport = edit->viewport();
    const auto cell = [&](int from, int to) {
        // The characters from..to-1 of the first line, in the window's logical pixels, inset by one pixel.
        const QRect start = edit->cursorRect(QTextCursor(edit->document()));
        QTextCursor a(edit->document());
        a.setPosition(from);
        QTextCursor b(edit->document());
        b.setPosition(to);
        const QRect left = edit->cursorRect(a);
        const QRect right = edit->cursorRect(b);
        const QPoint origin = viewport->mapTo(&window, QPoint(0, 0));
        return QRect(origin.x() + left.x() + 1, origin.y() + start.top() + 1, right.x() - left.x() - 2,
                     start.height() - 2);
    };
    const QColor red(255, 0, 0);
    const double marked = editorShare(shot, editorDeviceRect(shot, window, cell(10, 15)), red);
    const double unmarked = editorShare(shot, editorDeviceRect(shot, window, cell(0, 10)), red);
    // Behind the last five characters the background is pure red (the glyphs themselves are not, and cover
    // more of the cell in a heavier face); none of it behind the first ten.
    EXPECT_GT(marked, 0.3);
    EXPECT_EQ(unmarked, 0.0);
    plugins.removeView(&window);
}

TEST_F(MacroEditorScreens, DraggedRowsShowTheirFormsInTheNewOrder)
{
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X server";
    }
    MacroPluginCtrl pluginCtrl(std::make_unique<client_macros_test::FakePluginApi>(
        std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));

    // Actions: three rows of different kinds, so their pictures differ.
    {
        MacroActionsCtrl actions(2, pluginCtrl);
        actions.context = &sources;
        MacroActionsListView& view = actions.view();
        view.resize(1200, 300);
        view.move(0, 0);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
        MacroActionsModel list;
        list.items = {client_macros_test::fixtureAction("PlaySound", {{"value", "beep.wav"}}, 3),
                      client_macros_test::fixtureAction("", {}, 0),
                      client_macros_test::fixtureAction("GoToPreset", {{"serverid", "5"}, {"deviceid", "5"}}, 1)};
        actions.setModel(list);
        QCustomDragListWidget* widget = view.listWidget();
        ASSERT_EQ(widget->count(), 3);
        QCoreApplication::processEvents();
        const std::vector<QImage> before = editorRowPictures(
            widget, editorScreenshot(*widget->window(), "action_list_before_drag"), "cbActionSourceType");
        expectRowsSpokenAsShown(widget);
        const std::vector<std::string> spokenBefore = editorSpokenRows(widget);
        std::vector<std::pair<int, int>> reported;
        auto move = view.moved;
        view.moved = [&](int from, int to) {
            reported.emplace_back(from, to);
            move(from, to);
        };
        dragFirstBelowLast(widget, reported);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, 2}}));
        expectRowsShow(widget, "action_list_after_drag", "cbActionSourceType", before, {1, 2, 0});
        // The rows are said in their new order.
        expectRowsSpokenAsShown(widget);
        EXPECT_EQ(editorSpokenRows(widget),
                  (std::vector<std::string>{spokenBefore[1], spokenBefore[2], spokenBefore[0]}));
    }

    // Signals: the same drag; the signals and their row controllers follow.
    {
        MacroSignalsCtrl signalList(1, pluginCtrl);
        signalList.serverId = 5;
        signalList.serverList = &fixture.servers;
        MacroSignalsListView& view = signalList.listView();
        view.resize(1200, 300);
        view.move(0, 0);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
        MacroSignalsModel list;
        list.items = {client_macros_test::fixtureSignal("Motion", {}, 1), client_macros_test::fixtureSignal("", {}, 0),
                      client_macros_test::fixtureSignal("GenericEvent", {{"value", "x"}}, 11)};
        signalList.setModel(list);
        QCustomDragListWidget* widget = view.listWidget();
        ASSERT_EQ(widget->count(), 3);
        QCoreApplication::processEvents();
        const std::vector<QImage> before = editorRowPictures(
            widget, editorScreenshot(*widget->window(), "signal_list_before_drag"), "cbSignalSourceType");
        expectRowsSpokenAsShown(widget);
        const std::vector<std::string> spokenBefore = editorSpokenRows(widget);
        std::vector<std::pair<int, int>> reported;
        auto move = view.moved;
        view.moved = [&](int from, int to) {
            reported.emplace_back(from, to);
            move(from, to);
        };
        dragFirstBelowLast(widget, reported);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, 2}}));
        expectRowsShow(widget, "signal_list_after_drag", "cbSignalSourceType", before, {1, 2, 0});
        expectRowsSpokenAsShown(widget);
        EXPECT_EQ(editorSpokenRows(widget),
                  (std::vector<std::string>{spokenBefore[1], spokenBefore[2], spokenBefore[0]}));
        std::vector<int> sources;
        for (const MacroSignalModel& signal : signalList.listModel().items) {
            sources.push_back(signal.sourceType);
        }
        EXPECT_EQ(sources, (std::vector<int>{0, 11, 1}));
    }
}
