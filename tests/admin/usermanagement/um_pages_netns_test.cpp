// The three user-management pages on the login's own endpoints: inside a network namespace of the test's
// own, the collections stand-in serves REST on 10000 and the notifications on 10001 over TLS (the ports of
// VEXOR_BYPASS_HTTP_PROXY), and each page connects through currentConnectionSettings as the program does.
#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_group_service.h"
#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "tests/admin/usermanagement/um_roles_support.h"
#include "tests/peers/netns_runner.h"

#include "ui_fo_device_group.h"
#include "ui_fo_user_group.h"
#include "ui_user_schemes_view.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QSpinBox>
#include <QTreeView>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using namespace std::chrono_literals;

// Gathers each outcome as key=value in one string instead of asserting, so the caller compares the
// whole run at once. A step that times out writes 0 and the later steps still run.
std::string umNetnsRoad()
{
    adminTestApp();
    umcoll::LoginPortsStandin site(umroles::seed());
    if (!site.problem().empty()) {
        // The problem text takes the report's place, so the caller's comparison fails and prints
        // it.
        return site.problem();
    }
    vexor::test::HttpStandin& standin = site.standin();
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userId = "u-self";
        record.userName = "op";
        record.token = "t0ken";
    });
    // Runs the event loop until the condition holds or 30 s pass; the bool it returns streams as 1
    // or 0.
    const auto wait = [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); };
    std::ostringstream report;
    {
        // The block destroys this page before the next one is built.
        TfoUserGroup users;
        users.show();
        // Read before any wait has run events, so it shows the page's state ahead of the
        // connection.
        report << "usersShown=" << (users.isEnabled() ? "enabled" : "disabled") << ";";
        report << "usersConnected=" << wait([&] { return users.isEnabled(); }) << ";";
        report << "usersStatus=" << users.form().connectionStatus->text().toStdString() << "/"
               << users.form().connectionStatus->property("type").toString().toStdString() << ";";
        report << "roles=" << wait([&] { return users.roles().model().count() == 2; }) << ";";
        // Null when the roles never loaded: the edit is skipped and okay= ends as 0.
        const TreeNode* r1 = umroles::roleNode(users.roles().model(), "R1");
        if (r1 != nullptr) {
            // The view selects in the proxy's indexes, while nodeIndex gives one of the source
            // model.
            const QModelIndex index = users.roles().proxy().mapFromSource(users.roles().model().nodeIndex(*r1));
            users.form().userGroups->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            // The seed gives R1 priority 1, so 5 is a real change; a spin box emits nothing when
            // set to the value it already has.
            users.form().userGroupPtzPrio->setValue(5);
        }
        report << "okay="
               << wait([&] { return users.form().userGroupPtzPrioOk->property("type").toString() == "okay"; }) << ";";
    }
    {
        TfoDeviceGroup groups;
        groups.show();
        report << "groupsConnected="
               << wait([&] { return groups.form().connectionStatus->text() == "Connected to: 127.0.0.1"; }) << ";";
    }
    {
        UserSchemesView schemes;
        schemes.show();
        report << "schemes=" << wait([&] { return schemes.isEnabled() && schemes.schemes().rowCount() == 2; }) << ";";
    }
    // Every PATCH of all three pages is listed, so an unexpected extra one breaks the comparison.
    // A body that is not JSON parses to a discarded value instead of throwing.
    for (const auto& request : standin.requests()) {
        if (request.method == "PATCH") {
            report << "patch=" << request.path << " " << nlohmann::json::parse(request.body, nullptr, false).dump()
                   << ";";
        }
    }
    CurrentLogin::instance().reset();
    return report.str();
}

TEST(UserManagementPages_peer_netns, TheRoadOverTlsOnTheLoginsPorts)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    // The five waits take at most 5 x 30 s = 150 s, which leaves room within the 300 s for
    // start-up.
    const auto run = vexor::test::runInNetworkNamespace(umNetnsRoad, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text,
              "usersShown=disabled;usersConnected=1;usersStatus=Connected to: 127.0.0.1/connected;roles=1;okay=1;"
              "groupsConnected=1;schemes=1;patch=/usermanagement/v1/roles/R1 {\"ptzPriority\":5};");
}

}  // namespace
