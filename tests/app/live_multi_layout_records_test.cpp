// The multi-layouts' configuration records (the registry's kind 8, listed by the configuration screens and
// the live layout panel) follow the program's multi-layout controller: a load replaces them, and an add, a
// rename and a delete in the editor change them at once, without waiting for the next load.
#include "client/app/live_multi_layout_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/app/setup/setup_fakes.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kRecordsNightUid = "0123456789abcdef0123456789abcdef";
constexpr const char* kRecordsDayUid = "fedcba9876543210fedcba9876543210";

// "uid name" of every kind-8 record, in row order.
std::vector<std::string> multiLayoutRecordRows(QBaseConfigCtrl& records)
{
    std::vector<std::string> rows;
    for (const QModelIndex& index : records.childIndexes(QString(), false)) {
        rows.push_back(records.data(index, "Uid", false).toString().toStdString() + " " +
                       records.data(index, "Name", false).toString().toStdString());
    }
    return rows;
}

TEST(LiveMultiLayoutRecords, TheEditorsAddRenameAndDeleteReachTheConfigurationRecords)
{
    setup_test::setupTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    ConfigCtrlRegistry registry;
    QBaseConfigCtrl* records = registry.controller(8);
    ASSERT_NE(records, nullptr);

    LiveMultiLayoutCtrl multi;
    multi.init();
    multi.loadFromText(
        crypto::encrypt(std::string("[Night]\r\nid=") + kRecordsNightUid + "\r\nview.1.LayoutName=Desk\r\n",
                        crypto::KeySet::site)
            .value_or(""));
    const std::string night = std::string(kRecordsNightUid) + " Night";
    ASSERT_EQ(multiLayoutRecordRows(*records), std::vector<std::string>{night});

    MultiLayoutController& controller = multi.controller();
    std::string answer = "Day";
    controller.askName = [&answer](const QString&, const std::string&,
                                   const MultiLayoutController::NameCheck& check) -> std::optional<std::string> {
        QString error;
        return check(answer, error) ? std::optional<std::string>(answer) : std::nullopt;
    };
    controller.confirm = [](const QString&) { return true; };

    controller.addMultiLayout();
    const MultiLayout* day = controller.model().findByName("Day");
    ASSERT_NE(day, nullptr);
    const std::string dayUid = day->id;
    ASSERT_EQ(dayUid.size(), 32U);
    EXPECT_EQ(multiLayoutRecordRows(*records), (std::vector<std::string>{night, dayUid + " Day"}));

    // The added multi-layout is the selected one: renamed, then deleted.
    answer = "Dawn";
    controller.editMultiLayout();
    EXPECT_EQ(multiLayoutRecordRows(*records), (std::vector<std::string>{night, dayUid + " Dawn"}));
    ASSERT_EQ(multi.dialog().currentMultiLayoutRow(), controller.model().indexOfName("Dawn"));
    controller.deleteMultiLayout();
    EXPECT_EQ(controller.model().findByName("Dawn"), nullptr);
    EXPECT_EQ(multiLayoutRecordRows(*records), std::vector<std::string>{night});

    // A revert loads the stored text again: its records replace the list.
    controller.addMultiLayout();
    ASSERT_EQ(multiLayoutRecordRows(*records).size(), 2U);
    multi.revert();
    EXPECT_EQ(multiLayoutRecordRows(*records), std::vector<std::string>{night});
}

// The user's settings name the multi-layout to show first, and the logged-in user heads the audit lines of the
// operator's choices.
TEST(LiveMultiLayoutRecords, TheUsersPreferredMultiLayoutIsShownFirstAndTheirChoicesAreAuditedUnderTheirName)
{
    setup_test::setupTestApp();
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vexor::test::ScopedLogCapture capture;
    CurrentLogin::instance().update([](CurrentLogin::Record& r) { r.userName = "anna"; });
    LiveMultiLayoutCtrl multi;
    multi.init();
    std::vector<std::vector<std::string>> shown;
    multi.multiLayoutShown = [&shown](const std::vector<std::string>& names) { shown.push_back(names); };
    multi.loadFromText(crypto::encrypt(std::string("[Night]\r\nid=") + kRecordsNightUid +
                                           "\r\nview.1.LayoutName=Desk\r\n[Day]\r\nid=" + kRecordsDayUid +
                                           "\r\nview.1.LayoutName=Side\r\n",
                                       crypto::KeySet::site)
                           .value_or(""));
    EXPECT_TRUE(multi.showCurrentMultiLayout());
    multi.setUser("Night");
    EXPECT_TRUE(multi.showCurrentMultiLayout());
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"Side"}, {"Desk"}}))
        << "without a preference the selected one, then the preferred one";

    multi.controller().chooseMultiLayout(QString::fromLatin1(kRecordsDayUid));
    std::vector<std::string> audit;
    for (const auto& line : capture->lines()) {
        if (line.kind == "user") {
            audit.push_back(line.text);
        }
    }
    EXPECT_EQ(audit, std::vector<std::string>{"anna;SelectMultiLayout;Operator;Live;MultiLayout=Day"});
    CurrentLogin::instance().reset();
}

}  // namespace
