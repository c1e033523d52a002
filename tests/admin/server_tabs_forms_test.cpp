// The forms of the servers page's tabs as the screens and the style sheet rely on them: each widget by its
// object name with its class, text, tool tip and size limits, read from a freshly built view.
#include "client/admin/servers/tabs/server_tab_advanced_view.h"
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"
#include "client/admin/servers/tabs/server_tab_general_view.h"
#include "client/admin/servers/tabs/server_tab_server_status_view.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/server_tabs_fakes.h"

#include <QFrame>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kFcAny = -1;

// One widget of a form; nullptr and kFcAny leave a property unchecked.
struct FcWidget {
    std::string name;
    const char* className;
    const char* text = nullptr;
    int minimumWidth = kFcAny;
    int minimumHeight = kFcAny;
    int maximumWidth = kFcAny;
    int maximumHeight = kFcAny;
    const char* toolTip = nullptr;
};

void fcCheck(const QWidget& form, const char* formName, const char* title, const std::vector<FcWidget>& widgets)
{
    EXPECT_EQ(form.objectName(), formName);
    EXPECT_EQ(form.windowTitle(), title);
    for (const FcWidget& row : widgets) {
        SCOPED_TRACE(row.name);
        const auto* widget = form.findChild<QWidget*>(QString::fromStdString(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        if (row.text != nullptr) {
            EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(row.text));
        }
        if (row.toolTip != nullptr) {
            EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
        }
        const int limits[][2] = {{row.minimumWidth, widget->minimumWidth()},
                                 {row.minimumHeight, widget->minimumHeight()},
                                 {row.maximumWidth, widget->maximumWidth()},
                                 {row.maximumHeight, widget->maximumHeight()}};
        for (const auto& [expected, actual] : limits) {
            if (expected != kFcAny) {
                EXPECT_EQ(actual, expected);
            }
        }
    }
}

// A label and its field of the advanced tab: labels at least 180 wide, fields at least 25 high and at most
// 200 wide.
void fcAdvancedRow(std::vector<FcWidget>& rows, const char* label, const char* text, const char* field,
                   const char* fieldClass = "QLineEdit")
{
    rows.push_back({label, "QLabel", text, 180});
    rows.push_back({field, fieldClass, nullptr, kFcAny, 25, 200});
}

}  // namespace

TEST(ServerTabForms, AdvancedTab)
{
    adminTestApp();
    const ServerTabAdvancedView view;
    std::vector<FcWidget> rows;
    fcAdvancedRow(rows, "laPlaybackLimit", "Playback limit (minutes)", "edPlaybackLimit");
    fcAdvancedRow(rows, "laDaysToStoreMatches", "Days to store matches", "edDaysToStoreMatches");
    fcAdvancedRow(rows, "laDaysToStorePOSMessages", "Days to store POS messages", "edDaysToStorePOSMessages");
    fcAdvancedRow(rows, "laExternalDBRetentionTime", "External Database access (days)", "edExternalDBRetentionTime");
    fcAdvancedRow(rows, "laPersonExpirationPeriod", "Person expiration period", "edPersonExpirationPeriod");
    fcAdvancedRow(rows, "laTranscodingQuality", "Transcoding quality", "edTranscodingQuality");
    fcAdvancedRow(rows, "laPreEventVideoTag", "Pre event videotag (s)", "edPreEventVideoTag");
    fcAdvancedRow(rows, "laPostEventVideoTag", "Post event videotag (s)", "edPostEventVideoTag");
    rows.push_back({"laVideotagMaxStorage", "QLabel", "VideoTag max storage (days)", 180});
    rows.push_back({"edVideoTagMaxStorage", "QLineEdit", nullptr, 200, 25, 200, 25,
                    "Default: 99999. Min: 0 Max: 99999, 0 videotag will not be removed"});
    rows.push_back({"laMinimumStorageEnable", "QLabel", "Enable minimum storage", 180});
    rows.push_back({"cxMinimumStorage", "QCheckBox", ""});
    fcAdvancedRow(rows, "laMinimumStorage", "Minimum storage (days)", "edMinimumStorage");
    fcAdvancedRow(rows, "laMinimumStorageThreshold", "Minimum storage threshold (days)", "edMinimumStorageThreshold");
    fcAdvancedRow(rows, "laClipRetentionTime", "Clip retention time (days)", "edClipRetentionTime");
    fcAdvancedRow(rows, "laClipRetentionSize", "Clip retention size (GB)", "edClipRetentionSize");
    fcAdvancedRow(rows, "label", "Failover storepath", "edFailoverStorePath");
    fcAdvancedRow(rows, "label_2", "Failover OS username", "edFailoverOSUsername");
    rows.back().toolTip = "Operating sytem username of the Failover server";
    fcAdvancedRow(rows, "label_3", "Failover OS password", "edFailoverOSPassword");
    rows.back().toolTip = "Operating sytem password of the Failover server";
    fcAdvancedRow(rows, "laEdgeTempPath", "Edge temp path", "edEdgeTempPath");
    rows.push_back({"laRestartServer", "QLabel", "Restart server", 180});
    rows.push_back({"btRestartServer", "QPushButton", "Restart server", 200, 25});
    for (const char* separator : {"vsVideoTag", "vsVideoTag2", "vsAdvanced", "vsAdvanced2", "vsStorage", "vsStorage2",
                                  "vsClips", "vsClips2", "vsFailover", "vsFailover_2", "vsEdge", "vsEdge2"}) {
        rows.push_back({separator, "QFrame", nullptr, kFcAny, 10, kFcAny, 10});
    }
    fcCheck(view, "ServerTabAdvancedView", "Form", rows);
    EXPECT_EQ(view.findChild<QLineEdit*>("edFailoverOSPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.findChild<QFrame*>("vsEdge")->frameShape(), QFrame::StyledPanel);
}

TEST(ServerTabForms, ClientConnectionTab)
{
    adminTestApp();
    const ServerTabClientConnectionView view;
    fcCheck(view, "ServerTabClientConnectionView", "Form",
            {
                {"frClientConnection", "QFrame"},
                {"laLoginStatus", "QLabel", "Login status", kFcAny, 22},
                {"loginStatus", "QCustomLabel", nullptr, kFcAny, 25},
                {"laLoginAs", "QLabel", "Login as", 180, 22},
                {"frAuthenticateButtons", "QFrame"},
                {"pbAuthenticate", "QPushButton", "Authenticate", 150, 30, 150, 30},
                {"pbDeauthenticate", "QPushButton", "Deauthenticate", 150, 30, 150, 30},
                {"laTranscodingEnabled", "QLabel", "Enable Transcoding", 180, 22},
                {"cxTranscodingEnabled", "QCheckBox", "", kFcAny, 22},
                {"laTranscodingBandwidth", "QLabel", "Transcoding bandwidth (kb/s)", 180, 22},
                {"edTranscodingBandwidth", "QCustomLineEdit", nullptr, kFcAny, 25, kFcAny, kFcAny,
                 "Transcoding data rate in kilobit per second"},
            });
    EXPECT_EQ(view.findChild<QWidget*>("loginStatus")->styleSheet(), "color: rgb(255, 0, 0);");
    EXPECT_EQ(view.findChild<QFrame*>("frClientConnection")->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(ServerTabForms, GeneralTab)
{
    adminTestApp();
    StfServers servers;
    const ServerTabGeneralView view(&servers);
    fcCheck(view, "ServerTabGeneralView", "Form",
            {
                {"frServerInfo", "QFrame"},
                {"laVersion", "QLabel", "Server version", 180, 25, kFcAny, kFcAny, ""},
                {"laVersionDesc", "QCustomLabel", nullptr, 200, 25},
                {"laBuild", "QLabel", "Server build", 180, 25},
                {"laBuildDesc", "QCustomLabel", nullptr, 200, 25},
                {"laServerId", "QLabel", "Server ID", 180, 25},
                {"edServerId", "QCustomLineEdit", nullptr, 200, 25, 200, kFcAny, ""},
                {"laServerDescription", "QLabel", "Short description", 180, 25},
                {"edServerDescription", "QCustomLineEdit", nullptr, kFcAny, 25, 200, kFcAny, ""},
                {"laManagementServerAddress", "QLabel", "Management-server address", 180, 25},
                {"edManagementServerAddress", "QCustomLineEdit", nullptr, kFcAny, 25, 200},
                {"laClusterStatusLabel", "QLabel", "Cluster Status", 180, 25},
                {"frClusterStatus", "QFrame"},
                {"laClusterStatusLoading", "QLabel", nullptr, 22, kFcAny, 22},
                {"laClusterStatus", "QCustomLabel", nullptr, 200, kFcAny, 200},
                {"laClusterButtonsLabel", "QLabel", "Cluster", 180, 25},
                {"frClusterButtons", "QFrame", nullptr, kFcAny, 30},
                {"btClusterJoin", "QCustomPushButton", nullptr, 200, 25, 200, 25},
                {"btClusterLeave", "QPushButton", "Leave cluster", 200, 25, 200, 25},
                {"btClusterSelfJoin", "QCustomPushButton", "Join cluster", 200, 25, 200, 25},
                {"btClusterLeavePermanently", "QPushButton", "Leave cluster", 200, 25, 200, 25},
                {"databaseStatusLabel_2", "QLabel", "Database Host", 180, 25},
                {"databaseHost", "QLabel", nullptr, 200, kFcAny, 200},
                {"databaseStatusLabel", "QLabel", "Database Status", 180, 25},
                {"databaseStatus", "QLabel", nullptr, 200, kFcAny, 200},
                {"databaseConfigLabel", "QLabel", "Database Config", 180, 25},
                {"databaseConfig", "QCustomPushButton", "Setup Database...", 200, 25, 200, 25},
            });
    for (const char* info : {"laClusterStatus", "databaseHost", "databaseStatus"}) {
        EXPECT_EQ(view.findChild<QWidget*>(info)->property("type").toString(), "info") << info;
    }
    EXPECT_TRUE(view.findChild<QLineEdit*>("edServerId")->isReadOnly());
}

TEST(ServerTabForms, ServerStatusTab)
{
    adminTestApp();
    const ServerTabServerStatusView view;
    std::vector<FcWidget> rows = {{"pbShowOpenConnections", "QPushButton", "Show Open Connections", 180, 25}};
    const std::vector<std::pair<const char*, const char*>> figures = {
        {"laCpuCores", "CPU cores"},
        {"laCpuLoad", "CPU load"},
        {"laSystemMemoryLoad", "Memory load"},
        {"laSystemMemoryTotal", "Memory total"},
        {"laSystemMemoryAvailable", "Memory available"},
        {"laKovaMemoryUsage", "Vexor memory usage"},
        {"laNetworkBandwidthInput", "Network bandwidth, input"},
        {"laNetworkBandwidthOutput", "Network bandwidth, output"},
        {"laHarddiskBandwidthRead", "Harddisk bandwidth, read"},
        {"laHarddiskBandwidthWrite", "Harddisk bandwidth, write"},
        {"laTaggedVideoStorageStatus", "Tagged video storage status"},
    };
    for (const auto& [value, description] : figures) {
        const std::string name = value;
        // The two disk labels are named "Hdd" on the description side.
        std::string descriptionName = name + "Description";
        if (name.rfind("laHarddisk", 0) == 0) {
            descriptionName = "laHdd" + name.substr(std::string("laHarddisk").size()) + "Description";
        }
        rows.push_back({descriptionName, "QLabel", description, 180, kFcAny, kFcAny, kFcAny, ""});
        const bool wide = name == "laHarddiskBandwidthWrite" || name == "laTaggedVideoStorageStatus";
        rows.push_back({value, "QLabel", "0", wide ? 100 : kFcAny, 12, kFcAny, kFcAny, ""});
    }
    fcCheck(view, "ServerTabServerStatusView", "Form", rows);
    EXPECT_EQ(view.minimumWidth(), 250);
    EXPECT_EQ(view.findChild<QWidget*>("pbShowOpenConnections")->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
}
