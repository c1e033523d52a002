// The connected-clients dialog: its form, the table and summary a refresh writes, what an empty or foreign
// model leaves, the read-only table, and the Close button's answer.
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/views/admin/client_connection_status_model.h"
#include "tests/admin/admin_test_app.h"
#include "ui_client_connection_status_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ClientConnectionStatusModel::Entry cccEntry(const std::string& type, const std::string& address,
                                            const std::string& user, const std::string& id)
{
    ClientConnectionStatusModel::Entry entry;
    entry.type = type;
    entry.address = address;
    entry.username = user;
    entry.kovaid = id;
    entry.description = "not shown";
    return entry;
}

std::vector<std::string> cccRow(const QTableWidget& table, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < table.columnCount(); ++column) {
        const QTableWidgetItem* item = table.item(row, column);
        cells.push_back(item != nullptr ? item->text().toStdString() : "<none>");
    }
    return cells;
}

struct CccFixture {
    CccFixture()
    {
        model.add(cccEntry("Native Vexor Client", "10.0.0.5", "op", "17 (Desk 4)"));
        model.add(cccEntry("Web Client", "10.0.0.6", "<b>web</b>", "18"));
        model.add(cccEntry("native vexor client", "10.0.0.7", "op2", "19"));
        model.desktopClientCount = 1;
        model.addView(&dialog);
    }
    ~CccFixture() { model.removeView(&dialog); }
    QTableWidget& table() { return *dialog.form()->twClients; }

    QApplication& app = adminTestApp();
    ClientConnectionStatusModel model;
    ClientConnectionStatusView dialog;
};

}  // namespace

TEST(ClientConnectionStatusView, TheFormAsTheDialogUsesIt)
{
    CccFixture f;
    EXPECT_EQ(f.dialog.objectName(), "ClientConnectionStatusView");
    EXPECT_EQ(f.dialog.windowTitle(), "Vexor Client Connections");
    EXPECT_EQ(f.dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(f.dialog.form()->laSummary->text(), "") << "nothing until the first refresh, not the form's sample";
    QTableWidget& table = f.table();
    ASSERT_EQ(table.columnCount(), 4);
    const std::vector<std::string> headers = {"Type", "Address", "Username", "Vexor ID"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table.horizontalHeaderItem(column)->text().toStdString(), headers[static_cast<size_t>(column)]);
    }
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(table.horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(table.verticalHeader()->isVisible() && !table.verticalHeader()->isHidden());
    EXPECT_EQ(f.dialog.form()->btClose->size(), QSize(75, 25));
}

TEST(ClientConnectionStatusView, ARefreshWritesEveryRowInOrderAndTheSummary)
{
    CccFixture f;
    f.model.notifyViews();
    ASSERT_EQ(f.table().rowCount(), 3);
    EXPECT_EQ(cccRow(f.table(), 0), (std::vector<std::string>{"Native Vexor Client", "10.0.0.5", "op", "17 (Desk 4)"}));
    EXPECT_EQ(cccRow(f.table(), 1), (std::vector<std::string>{"Web Client", "10.0.0.6", "<b>web</b>", "18"}));
    EXPECT_EQ(cccRow(f.table(), 2), (std::vector<std::string>{"native vexor client", "10.0.0.7", "op2", "19"}));
    EXPECT_EQ(f.dialog.form()->laSummary->text(), "Total: 3, Native Vexor Clients: 1");
    EXPECT_EQ(f.dialog.form()->laSummary->textFormat(), Qt::PlainText);

    // A later status replaces every row.
    f.table().selectRow(2);
    f.model.clear();
    f.model.add(cccEntry("Native Vexor Client", "10.0.0.9", "x", "20"));
    f.model.desktopClientCount = 1;
    f.model.notifyViews();
    ASSERT_EQ(f.table().rowCount(), 1);
    EXPECT_EQ(cccRow(f.table(), 0)[1], "10.0.0.9");
    EXPECT_EQ(f.dialog.form()->laSummary->text(), "Total: 1, Native Vexor Clients: 1");

    // No status at hand: an empty model reads 0 and 0; another model empties the table and the summary.
    f.model.clear();
    f.model.notifyViews();
    EXPECT_EQ(f.table().rowCount(), 0);
    EXPECT_EQ(f.dialog.form()->laSummary->text(), "Total: 0, Native Vexor Clients: 0");
    f.model.add(cccEntry("Native Vexor Client", "10.0.0.9", "x", "20"));
    f.model.notifyViews();
    f.dialog.update(nullptr);
    EXPECT_EQ(f.table().rowCount(), 0);
    EXPECT_EQ(f.dialog.form()->laSummary->text(), "");
}

TEST(ClientConnectionStatusView, NoCellOpensAnEditorAndCloseAnswersTrue)
{
    CccFixture f;
    f.model.notifyViews();
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    const QRect cell = f.table().visualRect(f.table().model()->index(0, 2));
    QTest::mouseDClick(f.table().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::keyClick(f.table().viewport(), Qt::Key_F2);
    EXPECT_TRUE(f.table().findChildren<QLineEdit*>().isEmpty());
    EXPECT_EQ(cccRow(f.table(), 0)[2], "op");
    f.dialog.hide();

    bool closed = false;
    QTimer::singleShot(0, &f.dialog, [&f] { f.dialog.form()->btClose->click(); });
    closed = f.dialog.runModal();
    EXPECT_TRUE(closed);
    QTimer::singleShot(0, &f.dialog, [&f] { f.dialog.reject(); });
    EXPECT_FALSE(f.dialog.runModal());
}

TEST(ClientConnectionStatusViewScreen, TheRowsAndTheSummaryShowInTheClientStyle)
{
    CccFixture f;
    f.dialog.setStyleSheet(adminStyleSheet());
    f.model.notifyViews();
    f.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage shot = adminScreenshot(f.dialog, "connected_clients");
    // The first row's address cell holds drawn text: more than its background's colour.
    const QRect cell = f.table().visualRect(f.table().model()->index(0, 1));
    const QImage empty = [&] {
        f.model.clear();
        f.model.notifyViews();
        return adminScreenshot(f.dialog, "connected_clients_empty");
    }();
    const qreal ratio = static_cast<qreal>(shot.width()) / f.dialog.width();
    const QPoint origin = f.table().viewport()->mapTo(&f.dialog, cell.topLeft());
    const QRect area(QPointF(origin * ratio).toPoint(), (QSizeF(cell.size()) * ratio).toSize());
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            differing += shot.pixel(x, y) != empty.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 20) << "the address is drawn in its cell";
    f.dialog.hide();
}
