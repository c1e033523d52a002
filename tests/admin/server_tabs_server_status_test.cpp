// The servers page's "Server Status" tab: the figures a status document gives (units appended as they
// come, bandwidths in megabits with two decimals whatever the locale), the cleared state, and the button.
#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "client/admin/servers/tabs/server_tab_server_status_view.h"
#include "common/link_records/status/system_status_document.h"
#include "tests/admin/admin_test_app.h"
#include "ui_client_connection_status_view.h"
#include "ui_server_tab_server_status_view.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

std::string stsDocument(const std::string& health, const std::string& tagged)
{
    return "<systemstatus id=\"1\">" + health + tagged + "</systemstatus>";
}

const std::string kStsHealth = "<health><cpu><cores>8</cores><load>12.5</load></cpu>"
                               "<memory><load>40</load><totalphys>16000</totalphys><availphys>9000</availphys></memory>"
                               "<processmemory><workingsetsize>700</workingsetsize></processmemory>"
                               "<network><inputbandwidth>1250000</inputbandwidth>"
                               "<outputbandwidth>125000.5</outputbandwidth></network>"
                               "<harddisk><readbandwidth>abc</readbandwidth><writebandwidth>nan</writebandwidth>"
                               "</harddisk></health>";

struct StsTab {
    StsTab()
    {
        tab.onShowOpenConnections = [this] { ++opened; };
        tab.setParentWidget(&page);
        tab.init();
    }
    std::string shown(QLabel* label) { return label->text().toStdString(); }
    Ui::ServerTabServerStatusView& form() { return *tab.view()->form(); }
    void load(const std::string& text)
    {
        vms_common::kova_core::SystemStatusDocument document;
        document.load(text);
        tab.setSystemStatus(document);
    }

    QApplication& app = adminTestApp();
    QWidget page;
    CtrlServerTabServerStatus tab;
    int opened = 0;
};

struct StsBandwidthCase {
    const char* text;
    const char* shown;
};

class ServerTabServerStatusBandwidth_numbers : public ::testing::TestWithParam<StsBandwidthCase> {};

}  // namespace

TEST_P(ServerTabServerStatusBandwidth_numbers, BytesPerSecondShowAsMegabitsWithTwoDecimals)
{
    EXPECT_EQ(CtrlServerTabServerStatus::bandwidthText(GetParam().text), GetParam().shown) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTabServerStatusBandwidth_numbers,
    ::testing::Values(StsBandwidthCase{"1250000", "10.00 Mb/s"}, StsBandwidthCase{"125000.5", "1.00 Mb/s"},
                      StsBandwidthCase{"131250", "1.05 Mb/s"}, StsBandwidthCase{"1250000 bytes", "10.00 Mb/s"},
                      StsBandwidthCase{"1.25e6", "10.00 Mb/s"}, StsBandwidthCase{"abc", "0.00 Mb/s"},
                      StsBandwidthCase{"", "0.00 Mb/s"}, StsBandwidthCase{"nan", "0.00 Mb/s"},
                      StsBandwidthCase{"inf", "0.00 Mb/s"}, StsBandwidthCase{"1e400", "0.00 Mb/s"},
                      StsBandwidthCase{"-250000", "-2.00 Mb/s"},
                      // Beyond the float figure's range: no figure, not "inf".
                      StsBandwidthCase{"1e273", "0.00 Mb/s"}, StsBandwidthCase{"-5e300", "0.00 Mb/s"},
                      StsBandwidthCase{"4e38", "3200000106180331245107604722024448.00 Mb/s"}));

TEST(ServerTabServerStatus_numbers, TheDecimalPointStaysAPointInACommaLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(CtrlServerTabServerStatus::bandwidthText("1250000"), "10.00 Mb/s");
    EXPECT_EQ(CtrlServerTabServerStatus::bandwidthText("125000.5"), "1.00 Mb/s");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ServerTabServerStatus, AStatusFillsEveryFigureWithItsUnitAsItCame)
{
    StsTab t;
    EXPECT_EQ(t.shown(t.form().laCpuLoad), "0") << "before any status";
    t.load(stsDocument(kStsHealth, "<taggedvideo><percentage>37</percentage></taggedvideo>"));
    EXPECT_EQ(t.shown(t.form().laCpuCores), "8");
    EXPECT_EQ(t.shown(t.form().laCpuLoad), "12.5 %");
    EXPECT_EQ(t.shown(t.form().laSystemMemoryLoad), "40 %");
    EXPECT_EQ(t.shown(t.form().laSystemMemoryTotal), "16000 MB");
    EXPECT_EQ(t.shown(t.form().laSystemMemoryAvailable), "9000 MB");
    EXPECT_EQ(t.shown(t.form().laKovaMemoryUsage), "700 MB");
    EXPECT_EQ(t.shown(t.form().laNetworkBandwidthInput), "10.00 Mb/s");
    EXPECT_EQ(t.shown(t.form().laNetworkBandwidthOutput), "1.00 Mb/s");
    EXPECT_EQ(t.shown(t.form().laHarddiskBandwidthRead), "0.00 Mb/s");
    EXPECT_EQ(t.shown(t.form().laHarddiskBandwidthWrite), "0.00 Mb/s");
    EXPECT_EQ(t.shown(t.form().laTaggedVideoStorageStatus), "37%");
}

TEST(ServerTabServerStatus, WithoutAHealthSectionOnlyTheUnitsRemainAndClearShowsDots)
{
    StsTab t;
    t.load(stsDocument("", ""));
    EXPECT_EQ(t.shown(t.form().laCpuCores), "");
    EXPECT_EQ(t.shown(t.form().laCpuLoad), " %");
    EXPECT_EQ(t.shown(t.form().laSystemMemoryTotal), " MB");
    EXPECT_EQ(t.shown(t.form().laKovaMemoryUsage), " MB");
    EXPECT_EQ(t.shown(t.form().laNetworkBandwidthInput), "0.00 Mb/s");
    EXPECT_EQ(t.shown(t.form().laTaggedVideoStorageStatus), "%");
    // Markup from a server stays text.
    t.load(stsDocument("<health><cpu><cores>&lt;b&gt;8&lt;/b&gt;</cores></cpu></health>", ""));
    EXPECT_EQ(t.shown(t.form().laCpuCores), "<b>8</b>");
    EXPECT_EQ(t.form().laCpuCores->textFormat(), Qt::PlainText);
    t.tab.clear();
    for (QLabel* label :
         {t.form().laCpuCores, t.form().laCpuLoad, t.form().laSystemMemoryLoad, t.form().laSystemMemoryTotal,
          t.form().laSystemMemoryAvailable, t.form().laKovaMemoryUsage, t.form().laNetworkBandwidthInput,
          t.form().laNetworkBandwidthOutput, t.form().laHarddiskBandwidthRead, t.form().laHarddiskBandwidthWrite,
          t.form().laTaggedVideoStorageStatus}) {
        EXPECT_EQ(t.shown(label), "...") << label->objectName().toStdString();
    }
}

TEST(ServerTabServerStatus, TheButtonOpensTheConnectionsOnlyWithAHandler)
{
    StsTab t;
    t.page.show();
    QTest::mouseClick(t.form().pbShowOpenConnections, Qt::LeftButton);
    EXPECT_EQ(t.opened, 1);
    t.tab.onShowOpenConnections = nullptr;
    QTest::mouseClick(t.form().pbShowOpenConnections, Qt::LeftButton);
    EXPECT_EQ(t.opened, 1);
}

TEST(ServerTabServerStatusOnThePage, TheServersControllerFeedsAndClearsTheTab)
{
    adminTestApp();
    CtrlServers servers;
    servers.init();
    int opened = 0;
    servers.onShowOpenConnections = [&opened] { ++opened; };
    ServerTabServerStatusView& view = *servers.tabs().serverStatus()->view();
    ASSERT_EQ(view.parentWidget(), servers.screens().page()->serverStatusFrame());
    servers.tabs().systemStatusReceived(stsDocument(kStsHealth, ""));
    EXPECT_EQ(view.form()->laNetworkBandwidthInput->text(), "10.00 Mb/s");
    servers.refresh();
    EXPECT_EQ(view.form()->laNetworkBandwidthInput->text(), "...") << "no server selected";
    // The page's tabs are disabled without a server; the tab's own step is what its button runs.
    servers.tabs().serverStatus()->showOpenConnections();
    EXPECT_EQ(opened, 1);
}

TEST(ServerTabServerStatusOnThePage, TheButtonOpensTheConnectedClientsOfTheLastStatusUntilNoServerIsShown)
{
    adminTestApp();
    CtrlServers servers;
    servers.init();
    auto* dialog = dynamic_cast<ClientConnectionStatusView*>(servers.tabs().clientConnectionStatus()->view());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parent(), nullptr) << "a window of its own";
    const std::string connections =
        "<kovaconnections><connection><description>Desk 4</description><kovaid>17</kovaid>"
        "<type>Native Vexor Client</type><address>10.0.0.9</address><username>op</username></connection>"
        "<connection><description></description><kovaid>18</kovaid><type>Web Client</type>"
        "<address>10.0.0.10</address><username>web</username></connection></kovaconnections>";
    servers.tabs().systemStatusReceived(stsDocument(kStsHealth, connections));
    const QTableWidget& table = *dialog->form()->twClients;
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(dialog->form()->laSummary->text(), "Total: 2, Native Vexor Clients: 1");

    // The tab's button runs the real dialog modally; its Close ends the run.
    bool shownWithRows = false;
    QMetaObject::invokeMethod(
        dialog,
        [dialog, &table, &shownWithRows] {
            shownWithRows = dialog->isVisible() && table.rowCount() == 2;
            dialog->form()->btClose->click();
        },
        Qt::QueuedConnection);
    servers.tabs().serverStatus()->showOpenConnections();
    EXPECT_TRUE(shownWithRows);
    EXPECT_FALSE(dialog->isVisible());

    servers.refresh();
    EXPECT_EQ(table.rowCount(), 0) << "no server selected";
    EXPECT_EQ(dialog->form()->laSummary->text(), "Total: 0, Native Vexor Clients: 0");
}
