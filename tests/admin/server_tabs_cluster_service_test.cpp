// The cluster service: each cluster action asks first, the join runs the dialog on the selected server's
// membership, and the join request reaches the servers controller with the password as typed.
#include "client/admin/servers/tabs/cluster_service.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/server_tabs_fakes.h"
#include "tests/common/box_return_press.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CsvFixture {
    CsvFixture()
    {
        servers.selected = SelectedServerInfo{"10.0.0.2", 443, 1};
        ClusterJoinRequest current;
        current.flag = true;
        current.host = "10.0.0.1";
        current.port = 8443;
        current.userName = "admin";
        servers.request = current;
        cluster.messageBox = [this](const QString& text, QMessageBox::StandardButtons buttons) {
            boxes.push_back(text.toStdString());
            boxButtons.push_back(buttons);
            return answer;
        };
        cluster.runJoinDialog = [this](ClusterJoinRequest& request) {
            dialogs.push_back(request);
            if (!accept) {
                return 0;
            }
            request.host = "10.9.9.9";
            return 1;
        };
    }
    QApplication& app = adminTestApp();
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    StfServers servers;
    ClusterService cluster{&servers};
    std::vector<std::string> boxes;
    std::vector<QMessageBox::StandardButtons> boxButtons;
    int answer = QMessageBox::Yes;
    bool accept = true;
    std::vector<ClusterJoinRequest> dialogs;
};

}  // namespace

TEST(ClusterService, NoAtTheFirstQuestionOpensNoDialogAndLeavesTheHost)
{
    for (const int answer : {static_cast<int>(QMessageBox::No), 0}) {
        CsvFixture f;
        f.answer = answer;
        std::string host = "typed";
        EXPECT_FALSE(f.cluster.joinCluster(host));
        EXPECT_EQ(host, "typed");
        EXPECT_TRUE(f.dialogs.empty());
        ASSERT_EQ(f.boxes.size(), 1U);
        EXPECT_EQ(f.boxButtons[0], QMessageBox::Yes | QMessageBox::No);
    }
}

TEST(ClusterService, TheJoinRunsTheDialogOnTheCurrentMembershipAndGivesTheHostBack)
{
    CsvFixture f;
    std::string host;
    EXPECT_TRUE(f.cluster.joinCluster(host));
    EXPECT_EQ(host, "10.9.9.9");
    ASSERT_EQ(f.dialogs.size(), 1U);
    EXPECT_EQ(f.dialogs[0].host, "10.0.0.1");
    EXPECT_EQ(f.dialogs[0].port, 8443);
    EXPECT_EQ(f.dialogs[0].password, "");
    EXPECT_EQ(f.servers.asked, std::vector<std::string>{"10.0.0.2"});

    // Cancelled: false, and the host is the current management server's, not what was typed.
    f.accept = false;
    host = "typed";
    EXPECT_FALSE(f.cluster.joinCluster(host));
    EXPECT_EQ(host, "10.0.0.1");
}

TEST(ClusterService, WithoutASelectedServerOrMembershipNoDialogOpens)
{
    CsvFixture f;
    f.servers.request.reset();
    std::string host = "kept";
    EXPECT_FALSE(f.cluster.joinCluster(host));
    f.servers.selected.reset();
    EXPECT_FALSE(f.cluster.joinCluster(host));
    EXPECT_TRUE(f.dialogs.empty());
    EXPECT_EQ(host, "kept");
}

TEST(ClusterService, LeavingAsksAndSendsOnlyAfterYes)
{
    CsvFixture f;
    f.answer = QMessageBox::No;
    EXPECT_FALSE(f.cluster.leaveCluster());
    EXPECT_FALSE(f.cluster.leaveClusterPermanently());
    EXPECT_TRUE(f.servers.leaves.empty());
    f.answer = QMessageBox::Yes;
    EXPECT_TRUE(f.cluster.leaveCluster());
    EXPECT_TRUE(f.cluster.leaveClusterPermanently());
    EXPECT_EQ(f.servers.leaves, (std::vector<std::string>{"10.0.0.2", "10.0.0.2"}));
    EXPECT_NE(f.boxes.back().find("This cannot be restored"), std::string::npos);
    f.servers.selected.reset();
    EXPECT_TRUE(f.cluster.leaveCluster()) << "confirmed, with nothing to send";
    EXPECT_EQ(f.servers.leaves.size(), 2U);
}

// The service's own questions: Return, pressed by habit, keeps the server in the cluster.
TEST(ClusterService, ReturnOnTheOwnLeaveQuestionsKeepsTheServer)
{
    adminTestApp();
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    StfServers servers;
    servers.selected = SelectedServerInfo{"10.0.0.2", 443, 1};
    ClusterService cluster{&servers};
    for (const bool permanently : {false, true}) {
        BoxReturnPress press;
        EXPECT_FALSE(permanently ? cluster.leaveClusterPermanently() : cluster.leaveCluster());
        ASSERT_TRUE(press.shown()) << permanently;
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No")) << permanently;
    }
    EXPECT_TRUE(servers.leaves.empty());
}

TEST(ClusterService, SelfJoinOnlyShowsTheNotice)
{
    CsvFixture f;
    f.cluster.selfJoin();
    EXPECT_EQ(f.boxes, std::vector<std::string>{"It is not possible to join a cluster on the management-server"});
    EXPECT_EQ(f.boxButtons[0], QMessageBox::Ok);
    EXPECT_TRUE(f.servers.joins.empty());
    EXPECT_TRUE(f.servers.leaves.empty());
}

TEST(ClusterService, TheJoinRequestReachesTheServersWithTheTypedPasswordOrSaysWhyNot)
{
    CsvFixture f;
    ClusterJoinRequest request;
    request.host = "10.5.5.5";
    request.port = 9000;
    request.userName = "u";
    request.password = crypto::encrypt("pw 1", crypto::KeySet::site).value_or("");
    ClusterJoinResult result = f.cluster.requestJoin(request);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "");
    ASSERT_EQ(f.servers.joins.size(), 1U);
    EXPECT_EQ(f.servers.joins[0].managementAddress, "10.5.5.5");
    EXPECT_EQ(f.servers.joins[0].port, 9000);
    EXPECT_EQ(f.servers.joins[0].serverHost, "10.0.0.2");
    EXPECT_EQ(f.servers.joins[0].password, "pw 1") << "sealed for the wire by the servers controller";

    f.servers.joinSent = false;
    result = f.cluster.requestJoin(request);
    EXPECT_FALSE(result.success) << "a request that was not sent is no success";
    EXPECT_FALSE(result.message.empty());

    f.servers.selected.reset();
    result = f.cluster.requestJoin(request);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "No selected server");
    EXPECT_EQ(f.servers.joins.size(), 2U);
}
