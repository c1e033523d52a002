// The failover page as a person sees it, in the client's style: the Servers tab with a selected server and
// the connection shown as lost (its dark red status box).
#include "client/admin/failover/monitored_server_service.h"
#include "client/admin/failover/setup_failover_view.h"
#include "common/http/login/http_current_login.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/failover/failover_test_support.h"

#include "ui_setup_failover_view.h"

#include <QFile>
#include <QListView>

namespace fotest {
namespace {

TEST(SetupFailoverViewScreen, ServersTabWithASelectedServerWhileDisconnected)
{
    adminTestApp();
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "127.0.0.1"; });
    SetupFailoverView page;
    page.setStyleSheet(adminStyleSheet());
    Ui_SetupFailoverView& ui = *page.form();
    MonitoredServerService& servers = page.monitoredServers();
    servers.onLoad({{"href", kServers},
                    {"count", 2},
                    {"items", {foServer("1", "rec-a.site", 51410), foServer("2", "rec-b.site", 51410)}}});
    servers.restoreViewState(std::nullopt);
    page.onDisconnected(true);
    page.resize(1247, 1000);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(ui.servers->currentIndex().data().toString(), "rec-a.site");
    EXPECT_EQ(ui.serverHost->text(), "rec-a.site");
    EXPECT_EQ(ui.connectionStatus->text(), "Disconnected from: 127.0.0.1");
    EXPECT_FALSE(page.isEnabled());

    const QImage shot = adminScreenshot(page, QStringLiteral("failover"));
    shot.save(adminScreenshotFolder() + QStringLiteral("/failover.png"));
    // The status box is drawn in its dark red; the rest of the page is not.
    const QRect box(4, 4, ui.connectionStatus->width() - 8, ui.connectionStatus->height() - 8);
    const int red = adminCountPixels(shot, page, *ui.connectionStatus, box, QColor(40, 0, 0), 6);
    const qreal ratio = static_cast<qreal>(shot.width()) / page.width();
    EXPECT_GT(red, static_cast<int>(box.width() * box.height() * ratio * ratio / 3)) << red;
    const QRect detail(0, 0, ui.detailborder->width(), ui.detailborder->height());
    EXPECT_LT(adminCountPixels(shot, page, *ui.detailborder, detail, QColor(40, 0, 0), 6), 50);
    // The selected row's text is drawn in the highlight colour (yellow), the other row's is not.
    auto yellowIn = [&](int row) {
        const QRect rect = ui.servers->visualRect(ui.servers->model()->index(row, ui.servers->modelColumn()));
        const QPoint origin = ui.servers->viewport()->mapTo(&page, rect.topLeft());
        int count = 0;
        for (int y = 0; y < rect.height() * ratio; ++y) {
            for (int x = 0; x < rect.width() * ratio; ++x) {
                const QColor c =
                    shot.pixelColor(static_cast<int>(origin.x() * ratio) + x, static_cast<int>(origin.y() * ratio) + y);
                count += c.red() > 150 && c.green() > 150 && c.blue() < 100 ? 1 : 0;
            }
        }
        return count;
    };
    // The selected row's server icon is the "_checked" one (the yellow units), the other row's is not.
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/images/ServerIcon_checked.png")));
    EXPECT_GT(yellowIn(0), 40);
    EXPECT_EQ(yellowIn(1), 0);
    CurrentLogin::instance().reset();
}

}  // namespace
}  // namespace fotest
