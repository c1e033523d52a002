// A row of the action list dragged with the real pointer on an X server (Xvfb): xdotool presses on the
// first of three rows and releases below the last, so the list's own drag loop (QDrag) runs as for an
// operator, which synthetic Qt events do not reach. Run by the vexor_macros_list_drag entries of CTest;
// skipped elsewhere.
#include "client/macros/editors/actions/macro_actions_ctrl.h"
#include "client/macros/editors/lists/macro_list_views.h"
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/widgets/lists/custom_drag_list_widget.h"
#include "tests/client_macros/action_parameters_fixture.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/common/client_style_sheet.h"
#include "tests/common/test_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString dragStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

class MacroListDrag : public client_macros_test::ParameterSourcesFixture {};

}  // namespace

TEST_F(MacroListDrag, FirstRowDraggedBelowTheLastWithThePointer)
{
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X server";
    }
    VEXOR_REQUIRE_PROGRAM(xdotool, "xdotool");
    qApp->setStyleSheet(dragStyleSheet());
    MacroPluginCtrl plugins(std::make_unique<client_macros_test::FakePluginApi>(
        std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
    auto ctrl = std::make_unique<MacroActionsCtrl>(2, plugins);
    ctrl->context = &sources;
    MacroActionsListView& view = ctrl->view();
    view.resize(1900, 400);
    view.move(0, 0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 10000));
    MacroActionsModel actions;
    for (const char* sound : {"Beep", "Alarm", "Beep"}) {
        actions.items.push_back(client_macros_test::fixtureAction("PlaySound", {{"value", sound}}, 3));
    }
    ctrl->setModel(actions);
    QCustomDragListWidget* list = view.listWidget();
    ASSERT_EQ(list->count(), 3);
    std::vector<const QWidget*> forms;
    for (const auto& row : ctrl->rowControllers()) {
        forms.push_back(&row->rowView());
    }
    std::vector<std::pair<int, int>> reported;
    auto controllerMove = view.moved;
    view.moved = [&](int from, int to) {
        reported.emplace_back(from, to);
        controllerMove(from, to);
    };
    QCoreApplication::processEvents();

    // Pressed on the first row's left edge (its source-type pane), released on the lower half of the last
    // row, so that it lands below it; device pixels, as the X server counts them.
    const qreal ratio = view.devicePixelRatioF();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect last = list->visualItemRect(list->item(2));
    const QPoint from = list->viewport()->mapToGlobal(QPoint(first.left() + 4, first.center().y())) * ratio;
    const QPoint to = list->viewport()->mapToGlobal(QPoint(first.left() + 4, last.bottom() - 4)) * ratio;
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
          << "1";
    QProcess pointer;
    pointer.start(QString::fromStdString(xdotool), steps);
    ASSERT_TRUE(pointer.waitForStarted(10000));
    // The drag's own loop runs inside these waits until the release ends it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.empty(); }, 30000)) << "no move reported";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pointer.state() == QProcess::NotRunning; }, 30000));

    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{0, 2}}));
    std::vector<const QWidget*> shown;
    for (int i = 0; i < list->count(); ++i) {
        shown.push_back(list->itemWidget(list->item(i)));
    }
    EXPECT_EQ(shown, (std::vector<const QWidget*>{forms[1], forms[2], forms[0]}));
    std::vector<const QWidget*> rows;
    for (const auto& row : ctrl->rowControllers()) {
        rows.push_back(&row->rowView());
    }
    EXPECT_EQ(rows, shown);
    MacroActionsModel edited;
    ctrl->getModel(edited);
    ASSERT_EQ(edited.items.size(), 3u);
    EXPECT_EQ((std::vector<int>{edited.items[0].id, edited.items[1].id, edited.items[2].id}),
              (std::vector<int>{2, 3, 1}));
    ctrl.reset();
    qApp->setStyleSheet(QString());
}
