// The status strips of the three user-management pages, through each page's own onError: one table of
// reports (sources 1, 2 and 7; levels 0, 1, 2 and 5; messages cut at " '", contractions) under a
// translation of the "logging" context, the pages' one difference in cutting, and the one clearing timer
// that each report restarts, so that the label clears once, after the last report.
#include "client/admin/usermanagement/tfo_device_group.h"
#include "client/admin/usermanagement/tfo_user_group.h"
#include "client/admin/usermanagement/user_schemes_view.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include "ui_fo_user_group.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// German for two texts of the "logging" context.
class StripTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QLatin1String(context) != QLatin1String("logging")) {
            return QString();
        }
        if (QLatin1String(source) == QLatin1String("load model")) {
            return QStringLiteral("Modell laden");
        }
        if (QLatin1String(source) == QLatin1String("can't connect")) {
            return QStringLiteral("keine Verbindung");
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// One page under test: its message label, its strip and whether it cuts only at " '".
struct StripPage {
    std::string name;
    std::function<void(int, int, const std::string&)> report;
    QLabel* label;
    UmStatusStrip* strip;
    bool onlyAtBlankApostrophe;
};

class UmStatusStrips : public umtest::AppFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::installTranslator(&german);
        pages.push_back({"users and roles", [this](int l, int s, const std::string& m) { users.onError(l, s, m); },
                         users.form().logEntry, &users.statusStrip(), false});
        pages.push_back({"device groups", [this](int l, int s, const std::string& m) { groups.onError(l, s, m); },
                         groups.findChild<QLabel*>("logEntry"), &groups.statusStrip(), false});
        pages.push_back({"user schemes", [this](int l, int s, const std::string& m) { schemes.onError(l, s, m); },
                         schemes.findChild<QLabel*>("logEntry"), &schemes.statusStrip(), true});
    }
    void TearDown() override { QCoreApplication::removeTranslator(&german); }

    StripTranslator german;
    TfoUserGroup users;
    TfoDeviceGroup groups;
    UserSchemesView schemes;
    std::vector<StripPage> pages;
};

TEST_F(UmStatusStrips, ReportsShowAsEachPageCutsThem)
{
    struct Case {
        int level;
        int source;
        std::string message;
        // What the label shows afterwards ("" with level "" when it is left as it was), for the pages that
        // cut at an apostrophe and for the one that cuts only at " '".
        std::string shown;
        std::string shownOnlyAtBlank;
        std::string labelLevel;
    };
    const std::vector<Case> cases{
        {0, 1, "load model 'userscheme'", "http: Modell laden 'userscheme'", "http: Modell laden 'userscheme'", "info"},
        {1, 2, "load model 'role' failed", "WebSocket: Modell laden 'role' failed",
         "WebSocket: Modell laden 'role' failed", "error"},
        {1, 7, "plain words", "unknown: plain words", "unknown: plain words", "error"},
        // A contraction: translated whole where an apostrophe counts, shown as received where only " '" does.
        {1, 1, "can't connect", "http: keine Verbindung", "http: can't connect", "error"},
        {0, 2, "no apostrophe at all", "WebSocket: no apostrophe at all", "WebSocket: no apostrophe at all", "info"},
        // Debug and unknown levels leave the label alone.
        {2, 1, "opening connection", "", "", ""},
        {5, 2, "load model 'x'", "", "", ""},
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
                EXPECT_EQ(page.label->text().toStdString(), page.onlyAtBlankApostrophe ? c.shownOnlyAtBlank : c.shown);
                EXPECT_EQ(page.label->property("level").toString().toStdString(), c.labelLevel);
            }
            // Every report, shown or not, starts the clearing.
            EXPECT_TRUE(page.strip->clearTimer().isActive());
            EXPECT_EQ(page.strip->clearTimer().interval(), UmStatusStrip::kClearMs);
        }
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
        page.report(0, 1, "last");
        EXPECT_EQ(page.label->text(), "http: last");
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
