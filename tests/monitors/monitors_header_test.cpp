// The monitors page's header row with the program's style sheet: each column's heading stands over the texts
// of its column in the rows (name, resolution, type, address), inside its own header cell, and no heading
// lies over another.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/monitors/setup/monitor_row_view.h"
#include "client/monitors/setup/monitors_view.h"
#include "client/widgets/controls/custom_label.h"
#include "tests/common/client_style_sheet.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

class MonitorsHeaderInteraction : public IMonitorInteraction {
public:
    void setMonitorActive(const std::string& /*tag*/, bool /*active*/) override {}
    void selectMonitor(const std::string& /*tag*/) override {}
    void editMonitor(const std::string& /*tag*/) override {}
    void showMonitorStatus(const std::string& /*tag*/) override {}
    void setStartupMonitor(const std::string& /*tag*/, bool /*startup*/) override {}
};

class MonitorsHeader : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        before_ = qApp->styleSheet();
        qApp->setStyleSheet(vexor::test::clientStyleSheet());
    }
    // The sheet an earlier case of the process applied (the monitors' own start applies the client's once)
    // comes back: cleared, the cases after this one would draw unstyled.
    void TearDown() override { qApp->setStyleSheet(before_); }

private:
    QString before_;
};

// The left edge of the widget on the screen.
int monitorsHeaderLeft(const QWidget* widget)
{
    return widget->mapToGlobal(QPoint(0, 0)).x();
}

TEST_F(MonitorsHeader, EachHeadingStandsOverItsColumnInsideItsCell)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    MonitorsModel model;
    auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    monitor->setTag("r");
    monitor->setScreenIndex(7);
    monitor->setType(2);
    monitor->setName("Hall");
    monitor->setAddress("10.0.0.7");
    model.monitors.Add(monitor);
    model.numberMonitors();
    MonitorsHeaderInteraction interaction;
    MonitorsView view(&interaction);
    view.resize(1200, 400);
    view.show();
    model.addView(&view);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    QCoreApplication::processEvents();
    QListWidget* list = view.form()->lwMonitorList;
    ASSERT_EQ(list->count(), 1);
    const auto* row = qobject_cast<MonitorRowView*>(list->itemWidget(list->item(0)));
    ASSERT_NE(row, nullptr);

    const Ui_MonitorsView& header = *view.form();
    const struct {
        const char* name;
        const QWidget* heading;
        const QWidget* column;
    } columns[] = {{"name", header.laName, row->form()->laMonitorName},
                   {"resolution", header.laResolution, row->form()->laResolution},
                   {"type", header.laType, row->form()->laType},
                   {"address", header.laAddress, row->form()->laAddress}};
    for (const auto& column : columns) {
        SCOPED_TRACE(column.name);
        ASSERT_TRUE(column.column->isVisible());
        EXPECT_NEAR(monitorsHeaderLeft(column.heading), monitorsHeaderLeft(column.column), 3);
        const QWidget* cell = column.heading->parentWidget();
        const QRect inCell(column.heading->mapTo(cell, QPoint(0, 0)), column.heading->size());
        EXPECT_TRUE(cell->rect().contains(inCell)) << "the heading runs out of its header cell";
    }
    // "Properties" heads the three columns of the properties cell, at its left edge.
    EXPECT_NEAR(monitorsHeaderLeft(header.laProperties), monitorsHeaderLeft(row->form()->laResolution), 3);
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(header.paMonitorRowHeader);
    walk.save("monitors/monitors_header");
    EXPECT_EQ(walk.count(vexor::test::ScreenFault::Overlap), 0) << walk.problemsText().toStdString();
    EXPECT_EQ(walk.count(vexor::test::ScreenFault::CutText), 0) << walk.problemsText().toStdString();
    model.removeView(&view);
}

}  // namespace
