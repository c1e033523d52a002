// The calendar controller against the HTTPS stand-in: reading on activation (once per activation), the
// save's requests in the stand-in's log (deletes, updates, adds, each event once, then the read), a
// refused post whose event keeps its marks for the next save, a failed read that only logs, and replies
// that arrive after the controller is gone.
#include "client/plugins/calendar/ctrl_plugin_calendar.h"

#include "client/plugins/plugin_api.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/plugins/plugin_calendar_locale.h"
#include "tests/plugins/plugins_test_app.h"

#include "tests/common/event_wait.h"
#include "ui_plugin_calendar_event_dialog.h"
#include "ui_plugin_calendar_week_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::plugin::Event;
using PccRecorded = vexor::test::HttpStandin::Recorded;

// Runs the posted functions (object message 112) on this thread's event loop.
class PccUiPoster : public MessagePoster {
public:
    PccUiPoster() { setMessagePoster(this); }
    ~PccUiPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code != 112 || object == nullptr) {
            return false;
        }
        return postFunction(&receiver_, [object] { (*static_cast<const std::function<void()>*>(object.get()))(); });
    }

private:
    FunctionEventReceiver<QObject> receiver_;
};

bool pccWaitFor(const std::function<bool()>& done, int boundMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs) {
            return false;
        }
        vexor::test::handleEventsOrSleep(50);
    }
    return true;
}

struct PccConfig : IPluginConfigCtrl {
    void setChanged(bool value) override { changed = value; }
    bool isChanged() const override { return changed; }
    bool changed = false;
};

struct PccMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

const char* const kPccOneEvent =
    "<calendar><event><id>4</id><summary>stored</summary><starttime>2024-05-06 09:00:00</starttime>"
    "<endtime>2024-05-06 10:00:00</endtime><rule><frequency>daily</frequency><pattern>0</pattern>"
    "<interval>0</interval><until>0</until><count>0</count></rule></event></calendar>";

Event pccEvent(int id, const char* summary, bool changed, bool deleted)
{
    Event event;
    event.id = id;
    event.summary = summary;
    event.startDayCount = kova::TDateTime("2024-05-06 10:00:00").value();
    event.endDayCount = kova::TDateTime("2024-05-06 11:00:00").value();
    event.rule.frequency = "daily";
    event.rule.pattern = "0";
    event.changed = changed;
    event.deleted = deleted;
    event.isNew = id == 0;
    return event;
}

class CtrlPluginCalendar_peer : public testing::Test {
protected:
    void SetUp() override
    {
        plugins_test::application();
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost"));
        trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = dir_.file("server.pem");
        options.key = dir_.file("server.key");
        standin_ = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin_->ok());
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "admin";
            record.credential = crypto::encrypt("secret").value_or("");
        });
        ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kGetCalendarPath, 200, kPccOneEvent));
        api_ = std::make_unique<kova::PluginApi>(standin_->port());
        ctrl_ = std::make_unique<CtrlPluginCalendar>(*api_, config_, macros_);
    }
    void TearDown() override
    {
        ctrl_.reset();
        api_.reset();
        CurrentLogin::instance().reset();
    }

    // The requests to the calendar plug-in, as "path body" ("path" alone for the reads).
    std::vector<std::string> calendarRequests()
    {
        std::vector<std::string> result;
        for (const PccRecorded& request : standin_->requests()) {
            if (request.path.rfind("/plugins/voverir/", 0) == 0) {
                result.push_back(request.body.empty() ? request.path : request.path + " " + request.body);
            }
        }
        return result;
    }
    size_t readsSeen()
    {
        size_t reads = 0;
        for (const std::string& request : calendarRequests()) {
            reads += request == CtrlPluginCalendar::kGetCalendarPath ? 1 : 0;
        }
        return reads;
    }
    void saveAndWait(bool expectAccepted)
    {
        bool finished = false;
        bool accepted = !expectAccepted;
        ctrl_->save([&](bool all) {
            finished = true;
            accepted = all;
        });
        ASSERT_TRUE(pccWaitFor([&] { return finished; }));
        EXPECT_EQ(accepted, expectAccepted);
    }

    plugins_test::ScopedIcuLocale locale_{"en_GB"};
    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
    PccUiPoster poster_;
    vexor::test::ScopedLogCapture log_;
    PccConfig config_;
    PccMacros macros_;
    std::unique_ptr<kova::PluginApi> api_;
    std::unique_ptr<CtrlPluginCalendar> ctrl_;
};

TEST_F(CtrlPluginCalendar_peer, EachActivationReadsTheCalendarOnce)
{
    EXPECT_EQ(readsSeen(), 0u) << "building the screen contacts nobody";
    ctrl_->setActive(true);
    ctrl_->setActive(true);
    ASSERT_TRUE(pccWaitFor([&] { return ctrl_->calendar().events.size() == 1; }));
    EXPECT_EQ(ctrl_->calendar().events[0].summary, "stored");
    EXPECT_FALSE(ctrl_->view().isHidden());
    ctrl_->setActive(false);
    EXPECT_TRUE(ctrl_->view().isHidden());
    ctrl_->setActive(true);
    ASSERT_TRUE(pccWaitFor([&] { return readsSeen() == 2; }));
    EXPECT_EQ(readsSeen(), 2u);
}

TEST_F(CtrlPluginCalendar_peer, AnAddedEventMarksItsDayInTheMonthColumnAtOnce)
{
    ctrl_->setActive(true);
    ASSERT_TRUE(pccWaitFor([&] { return ctrl_->calendar().events.size() == 1; }));
    CtrlPluginCalendarWeek& week = ctrl_->detail().week();
    ASSERT_EQ(week.model().dates.size(), 7u);
    // The mark of a shown week's day in the month column: 1 or 0, -1 when no shown month holds the day.
    auto markOf = [&](const kova::TDateTime& date) {
        for (const auto& month : ctrl_->master().shownMonths()) {
            for (const PluginCalendarDay& cell : month->model().days) {
                if (cell.date.year() == date.year() && cell.date.month() == date.month() &&
                    cell.date.day() == date.day()) {
                    return cell.hasEvent ? 1 : 0;
                }
            }
        }
        return -1;
    };
    int column = -1;
    for (int i = 0; i < 7 && column < 0; ++i) {
        if (markOf(week.model().dates[static_cast<size_t>(i)]) == 0) {
            column = i;
        }
    }
    ASSERT_GE(column, 0) << "a day of the shown week without events in a shown month";
    const kova::TDateTime day = week.model().dates[static_cast<size_t>(column)];
    auto answerDialog = [&](std::function<void(Ui_PluginCalendarEventDialog&)> steps) {
        QTimer::singleShot(0, &week.eventCtrl().dialog(), [&week, steps] { steps(*week.eventCtrl().dialog().form()); });
    };

    week.view().form()->tableWidget->setRangeSelected(QTableWidgetSelectionRange(20, column, 21, column), true);
    answerDialog([](Ui_PluginCalendarEventDialog& ui) { ui.btSave->click(); });
    week.addEvent();
    ASSERT_EQ(ctrl_->calendar().events.size(), 2u);
    EXPECT_EQ(markOf(day), 1) << "marked at once, not at the column's next rebuild";

    // Renamed through the dialog: a change, and the mark stays.
    answerDialog([](Ui_PluginCalendarEventDialog& ui) {
        ui.edSummary->setText("Renamed");
        ui.btSave->click();
    });
    week.editEvent(0, 1, ctrl_->calendar().events[1].summary);
    EXPECT_EQ(ctrl_->calendar().events[1].summary, "Renamed");
    EXPECT_EQ(markOf(day), 1);
}

TEST_F(CtrlPluginCalendar_peer, SavePostsEachEventOnceInDeleteUpdateAddOrderThenReads)
{
    for (const char* path :
         {CtrlPluginCalendar::kDeletePath, CtrlPluginCalendar::kUpdatePath, CtrlPluginCalendar::kAddPath}) {
        ASSERT_TRUE(standin_->script(path, 200, "<result/>"));
    }
    ctrl_->calendar().events = {
        pccEvent(5, "gone", false, true),
        pccEvent(0, "never stored", true, true),
        pccEvent(7, "moved", true, false),
        pccEvent(8, "moved, then gone", true, true),
        pccEvent(0, "fresh", true, false),
        pccEvent(9, "untouched", false, false),
        pccEvent(0, "fresh, unsaved", false, false),
    };
    saveAndWait(true);
    std::vector<std::string> paths;
    for (const std::string& request : calendarRequests()) {
        paths.push_back(request.substr(0, request.find(' ')) + " " +
                        request.substr(request.find(' ') + 1, request.find('&') - request.find(' ') - 1));
    }
    const std::vector<std::string> expected = {
        "/plugins/voverir/deleteevent id=5", "/plugins/voverir/deleteevent id=8",
        "/plugins/voverir/updateevent id=7", "/plugins/voverir/addevent id=0",
        "/plugins/voverir/addevent id=0",    "/plugins/voverir/getcalendar /plugins/voverir/getcalendar",
    };
    EXPECT_EQ(paths, expected);
    for (const std::string& request : calendarRequests()) {
        EXPECT_EQ(request.find("updateevent id=0&"), std::string::npos) << request;
    }
    // The read replaced the copy: no marks left.
    ASSERT_EQ(ctrl_->calendar().events.size(), 1u);
    EXPECT_FALSE(ctrl_->calendar().events[0].changed);
}

TEST_F(CtrlPluginCalendar_peer, SaveWithoutChangesOnlyReads)
{
    ctrl_->calendar().events = {pccEvent(9, "untouched", false, false)};
    saveAndWait(true);
    EXPECT_EQ(calendarRequests(), std::vector<std::string>{CtrlPluginCalendar::kGetCalendarPath});
}

TEST_F(CtrlPluginCalendar_peer, ARefusedAddKeepsItsEventForTheNextSave)
{
    ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kAddPath, 409, "<result><errorcode>3</errorcode></result>"));
    ctrl_->calendar().events = {pccEvent(0, "fresh", true, false)};
    saveAndWait(false);
    ASSERT_EQ(ctrl_->calendar().events.size(), 2u) << "the stored event and the refused one";
    EXPECT_EQ(ctrl_->calendar().events[0].summary, "stored");
    const Event& kept = ctrl_->calendar().events[1];
    EXPECT_EQ(kept.summary, "fresh");
    EXPECT_TRUE(kept.changed);
    EXPECT_EQ(kept.id, 0);

    ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kAddPath, 200, "<result/>"));
    saveAndWait(true);
    size_t adds = 0;
    for (const std::string& request : calendarRequests()) {
        adds +=
            request.rfind(CtrlPluginCalendar::kAddPath, 0) == 0 && request.find("summary=fresh") != std::string::npos;
    }
    EXPECT_EQ(adds, 2u) << "posted again by the next save";
    EXPECT_EQ(ctrl_->calendar().events.size(), 1u);
}

TEST_F(CtrlPluginCalendar_peer, AFailedReadOnlyLogsAndKeepsTheCopy)
{
    ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kGetCalendarPath, 503, "busy"));
    ctrl_->calendar().events = {pccEvent(0, "local", true, false)};
    ctrl_->setActive(true);
    ASSERT_TRUE(pccWaitFor([&] { return log_->contains("error", "cmd: revert"); }));
    EXPECT_TRUE(log_->contains("error", "cmd: revert, status: 503"));
    ASSERT_EQ(ctrl_->calendar().events.size(), 1u);
    EXPECT_EQ(ctrl_->calendar().events[0].summary, "local");

    ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kAddPath, 200, "<result/>"));
    saveAndWait(true);
    EXPECT_TRUE(log_->contains("error", "cmd: save, status: 503"));
    EXPECT_TRUE(ctrl_->calendar().events[0].changed) << "marks stay until a read succeeds";
}

TEST_F(CtrlPluginCalendar_peer, RepliesAfterTheControllerIsGoneAreDropped)
{
    ASSERT_TRUE(standin_->script(CtrlPluginCalendar::kGetCalendarPath, 200, kPccOneEvent, "{}", 300));
    ctrl_->setActive(true);
    ctrl_->save([](bool) { ADD_FAILURE() << "a save of a destroyed controller reported"; });
    ctrl_.reset();
    bool drained = false;
    api_->getCalendar(
        CtrlPluginCalendar::kGetCalendarPath, [&](const auto&) { drained = true; }, [&](int) { drained = true; });
    ASSERT_TRUE(pccWaitFor([&] { return drained; }));
}

}  // namespace
