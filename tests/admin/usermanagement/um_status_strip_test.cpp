// The status strips of the three user-management pages, through each page's own onError: one table of
// reports (sources 1, 2 and 7; levels 0, 1, 2 and 5), each shown in the user's words or not at all while the
// client's own text goes to the log only, and the one clearing timer that each report restarts, so that the
// label clears once, after the last report; and no text of the form's own (its "Hello world" and
// "Successfully saved") stands on the strip before the page has connected.
#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include "ui_fo_user_group.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One page under test: its message label and its strip.
struct StripPage {
    std::string name;
    std::function<void(int, int, const std::string&)> report;
    QLabel* label;
    QLabel* connection;
    UmStatusStrip* strip;
};

class UmStatusStrips : public umtest::AppFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        pages.push_back({"users and roles", [this](int l, int s, const std::string& m) { users.onError(l, s, m); },
                         users.form().logEntry, users.form().connectionStatus, &users.statusStrip()});
        pages.push_back({"device groups", [this](int l, int s, const std::string& m) { groups.onError(l, s, m); },
                         groups.findChild<QLabel*>("logEntry"), groups.findChild<QLabel*>("connectionStatus"),
                         &groups.statusStrip()});
        pages.push_back({"user schemes", [this](int l, int s, const std::string& m) { schemes.onError(l, s, m); },
                         schemes.findChild<QLabel*>("logEntry"), schemes.findChild<QLabel*>("connectionStatus"),
                         &schemes.statusStrip()});
    }
    TfoUserGroup users;
    TfoDeviceGroup groups;
    UserSchemesView schemes;
    std::vector<StripPage> pages;
};

TEST_F(UmStatusStrips, ReportsShowInTheUsersWordsOrNotAtAll)
{
    struct Case {
        int level;
        int source;
        std::string message;
        // What the label shows afterwards ("" with level "" when it is left as it was).
        std::string shown;
        std::string labelLevel;
    };
    const std::vector<Case> cases{
        {0, 1, "load model 'userscheme'", "The list is up to date.", "info"},
        {0, 1, "Successfully saved", "Successfully saved", "info"},
        {1, 1, "https://127.0.0.1/usermanagement/v1/users/u-1", "The server refused a request or did not answer it.",
         "error"},
        {1, 2, "call open first", "The live updates from the server are interrupted; they come back by themselves.",
         "error"},
        {1, 7, "plain words", "The server refused a request or did not answer it.", "error"},
        // The websocket's comings and goings and its commands are not the user's.
        {0, 2, R"({"action":"subscribe","topics":["user"]})", "", ""},
        {0, 2, "opening connection", "", ""},
        // Debug and unknown levels leave the label alone.
        {2, 1, "opening connection", "", ""},
        {5, 2, "load model 'x'", "", ""},
    };
    for (const StripPage& page : pages) {
        for (const Case& c : cases) {
            SCOPED_TRACE(page.name + ": " + c.message);
            page.label->setText(QStringLiteral("before"));
            page.label->setProperty("level", QStringLiteral("before"));
            page.strip->clearTimer().stop();
            page.report(c.level, c.source, c.message);
            if (c.shown.empty()) {
                EXPECT_EQ(page.label->text(), "before");
                EXPECT_EQ(page.label->property("level").toString(), "before");
            } else {
                EXPECT_EQ(page.label->text().toStdString(), c.shown);
                EXPECT_EQ(page.label->property("level").toString().toStdString(), c.labelLevel);
            }
            EXPECT_FALSE(page.label->text().contains(QString::fromStdString(c.message)) && c.message != c.shown)
                << "a developer's text on the label";
            // Every report, shown or not, starts the clearing.
            EXPECT_TRUE(page.strip->clearTimer().isActive());
            EXPECT_EQ(page.strip->clearTimer().interval(), UmStatusStrip::kClearMs);
        }
    }
}

TEST_F(UmStatusStrips, NothingIsSaidBeforeThePageConnectsAndItsConnectingIsSaidAsItDoes)
{
    for (const StripPage& page : pages) {
        SCOPED_TRACE(page.name);
        ASSERT_NE(page.connection, nullptr);
        EXPECT_EQ(page.connection->text(), "") << "nothing is connected yet";
        EXPECT_EQ(page.label->text(), "") << "nothing was saved";
        // An earlier message does not stand for the connection being opened.
        page.report(1, 1, "https://127.0.0.1/usermanagement/v1/users/u-1");
        page.strip->connecting("127.0.0.9");
        EXPECT_EQ(page.connection->text(), "Connecting to: 127.0.0.9");
        EXPECT_EQ(page.connection->property("type").toString(), "connected");
        EXPECT_EQ(page.label->text(), "");
        EXPECT_FALSE(page.strip->clearTimer().isActive());
    }
}

TEST_F(UmStatusStrips, TheLabelClearsOnceAfterTheLastReport)
{
    for (const StripPage& page : pages) {
        SCOPED_TRACE(page.name);
        QTimer& timer = page.strip->clearTimer();
        timer.stop();
        QSignalSpy fired(&timer, &QTimer::timeout);
        page.report(1, 2, "first");
        page.report(2, 1, "debug in between");
        page.report(0, 1, "load model 'user'");
        EXPECT_EQ(page.label->text(), "The list is up to date.");
        // One timer for the page, restarted by each report: nothing else is waiting to clear the label.
        const QList<QTimer*> timers = page.label->window()->findChildren<QTimer*>(QStringLiteral("statusClearTimer"));
        EXPECT_EQ(timers.size(), 1);
        EXPECT_TRUE(timer.isActive());
        EXPECT_GT(timer.remainingTime(), UmStatusStrip::kClearMs / 2);
        // Its time is up now.
        timer.start(0);
        ASSERT_TRUE(fired.wait(10000));
        EXPECT_EQ(page.label->text(), "");
        EXPECT_EQ(page.label->property("level").toString(), "info");
        EXPECT_FALSE(timer.isActive());
        QCoreApplication::processEvents();
        EXPECT_EQ(fired.count(), 1);
    }
}

}  // namespace
