// The system events controller on an injected clock, with a recording poster, an answering question box and
// a server list of unconnected sessions: which signals are kept, the 100-event limit with the table
// following it, the 10-second refresh throttle with its deferred refresh, the warning action of a hidden
// dialog, the follow-up notes (plain and encrypted file), Dismiss and Acknowledge over selections whose rows
// stay matched to their events, and the audit lines.
#include "client/admin/system/ctrl_system_warnings.h"

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include "ui_system_warnings_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

constexpr double kSwSecond = 1.0 / 86400.0;
constexpr double kSwStart = 46000.5;  // a day count in 2025

TSignal swSignal(const std::string& name, const std::string& value, uint64_t serverId = 7, double time = kSwStart)
{
    TSignal signal(name);
    signal.setValue(value);
    signal.setServerId(serverId);
    signal.timestamp = time;
    return signal;
}

void swSetUser(const std::string& name)
{
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) { record.userName = name; });
}

size_t swCountLines(const vexor::test::RecordingLogSink& sink, const std::string& part)
{
    size_t n = 0;
    for (const auto& line : sink.lines()) {
        n += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

class SystemWarnings : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        swSetUser("u1");
        auto* known = new TKovaServer();
        known->serverId = 7;
        known->SetDescription("Recorder Seven");
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(known);
        }
        ctrl = std::make_unique<CtrlSystemWarnings>();
        ctrl->clock = [this] { return kova::TDateTime(now); };
        ctrl->askAcknowledge = [this](const QString& text) {
            questions.push_back(text.toStdString());
            return answerYes;
        };
        ctrl->inform = [this](const QString& text) { informed.push_back(text.toStdString()); };
        ctrl->armRefresh = [this](int ms) { armed.push_back(ms); };
        ctrl->followupPath = folder.file("EventFollowup.ini");
        ctrl->setServerList(&servers);
        ctrl->setActionCallback([this](TAction* action) { actions.push_back(std::make_unique<TAction>(*action)); });
    }
    void TearDown() override
    {
        ctrl.reset();
        swSetUser("");
    }

    QTableWidget& table() { return *ctrl->view().form().lbWarnings; }
    std::string cell(int row, int column)
    {
        QTableWidgetItem* item = table().item(row, column);
        return item != nullptr ? item->text().toStdString() : std::string("<none>");
    }
    void selectRows(const std::vector<int>& rows)
    {
        table().clearSelection();
        for (int row : rows) {
            table().setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 2), true);
        }
    }
    const TSignal& event(size_t index) { return *ctrl->events().at(index).signal; }
    std::string label(QLabel* label) { return label->text().toStdString(); }

    vexor::test::ScopedLogCapture capture;
    vexor::test::PostRecorder posts;
    vexor::test::TempDir folder;
    TKovaServerList servers{true};
    std::unique_ptr<CtrlSystemWarnings> ctrl;
    double now = kSwStart;
    bool answerYes = false;
    std::vector<std::string> questions;
    std::vector<std::string> informed;
    std::vector<int> armed;
    std::vector<std::unique_ptr<TAction>> actions;
};

TEST_F(SystemWarnings, KeepsEachSystemSignalOnceAndNothingElse)
{
    ctrl->init();
    ctrl->addSignal(swSignal("Storage", "Disk full"));
    ctrl->addSignal(swSignal("Storage", "Disk full", 7, kSwStart + 60 * kSwSecond));  // the same event again
    ctrl->addSignal(swSignal("Storage", "Disk slow"));  // another value
    ctrl->addSignal(swSignal("Storage", "Disk full", 8));  // another server
    ctrl->addSignal(swSignal("Database", "Disk full"));  // another kind
    ctrl->addSignal(swSignal("UserLoggedIn", "op"));
    ctrl->addSignal(swSignal("MotionDetected", "x"));
    TSignal closed = swSignal("SystemFailover", "taken over");
    closed.handled = true;
    ctrl->addSignal(closed);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Storage", "Disk full"}, {"Storage", "Disk slow"}, {"Storage", "Disk full"}, {"Database", "Disk full"}};
    ASSERT_EQ(ctrl->events().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(event(i).text, expected[i].first) << i;
        EXPECT_EQ(event(i).getValue(), expected[i].second) << i;
    }
    for (const char* kept : {"VexorNotClosedGracefully", "SystemFailover", "SystemEvent", "SystemRestore"}) {
        ctrl->addSignal(swSignal(kept, "v"));
    }
    EXPECT_EQ(ctrl->events().size(), expected.size() + 4);
}

TEST_F(SystemWarnings, HundredAndFirstDropsTheOldestAndTheTableFollows)
{
    ctrl->init();
    for (int i = 0; i < 100; ++i) {
        ctrl->addSignal(swSignal("Storage", "E" + std::to_string(i)));
    }
    ctrl->showSystemEventView();
    ASSERT_EQ(table().rowCount(), 100);
    EXPECT_EQ(cell(0, 1), "E0");
    selectRows({5});
    ASSERT_EQ(label(ctrl->view().form().laSignalValue), "E5");
    ctrl->addSignal(swSignal("Storage", "E100"));
    ASSERT_EQ(ctrl->events().size(), 100u);
    EXPECT_EQ(event(0).getValue(), "E1");
    // The table no longer shows the dropped event, and its rows are the kept events in order.
    ASSERT_EQ(table().rowCount(), 100);
    EXPECT_EQ(cell(0, 1), "E1");
    EXPECT_EQ(cell(99, 1), "E100");
    // The selection and the details stay on the event the operator chose.
    EXPECT_EQ(ctrl->view().firstSelectedRow(), 4);
    EXPECT_EQ(label(ctrl->view().form().laSignalValue), "E5");
    // Its oldest event dropped in turn, a selection has nothing to stay on.
    selectRows({0});
    ctrl->addSignal(swSignal("Storage", "E101"));
    EXPECT_EQ(ctrl->view().selectedRowCount(), 0);
    EXPECT_EQ(label(ctrl->view().form().laSignalValue), "-");

    // What the first row shows is what Acknowledge reaches (server 7 is known, so it is marked handled).
    selectRows({0});
    ctrl->acknowledgeSelected();
    EXPECT_TRUE(event(0).handled);
    EXPECT_EQ(event(0).getValue(), "E2");
    EXPECT_FALSE(event(1).handled);
}

TEST_F(SystemWarnings, RowsStayMatchedWhenTheTableLagsBehind)
{
    ctrl->init();
    for (int i = 0; i < 3; ++i) {
        ctrl->addSignal(swSignal("Storage", "E" + std::to_string(i)));
    }
    ctrl->showSystemEventView();
    // Another event and a dismissal of the first one change the events under a table that is not refilled.
    ctrl->addSignal(swSignal("Database", "D"));
    selectRows({0});
    answerYes = true;
    ctrl->dismissSelected();
    ASSERT_EQ(ctrl->events().size(), 3u);
    ASSERT_EQ(table().rowCount(), 2);
    EXPECT_EQ(cell(0, 1), "E1");
    selectRows({1});
    ctrl->updateDetails();
    EXPECT_EQ(label(ctrl->view().form().laSignalValue), "E2");
    ctrl->acknowledgeSelected();
    EXPECT_FALSE(event(0).handled);  // E1
    EXPECT_TRUE(event(1).handled);  // E2
    EXPECT_FALSE(event(2).handled);  // D
}

TEST_F(SystemWarnings, VisibleViewRefreshesAtMostEveryTenSecondsAndOnceMoreAtTheEnd)
{
    ctrl->init();
    ctrl->showSystemEventView();
    ASSERT_TRUE(ctrl->isViewVisible());
    ctrl->addSignal(swSignal("Storage", "first"));
    EXPECT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 1u);
    now += 5 * kSwSecond;
    ctrl->addSignal(swSignal("Storage", "second"));
    EXPECT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 1u);
    ASSERT_EQ(armed.size(), 1u);
    EXPECT_NEAR(armed[0], 5000, 2);
    now += 2 * kSwSecond;
    ctrl->addSignal(swSignal("Storage", "third"));
    EXPECT_EQ(armed.size(), 1u);  // one deferred refresh for the whole burst
    now = kSwStart + 10 * kSwSecond;
    ctrl->refreshDue();
    EXPECT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 2u);
    EXPECT_DOUBLE_EQ(ctrl->lastRefresh().value(), now);
    // The posted message's handler refills: both later events are shown.
    ctrl->showSystemEventView();
    EXPECT_EQ(table().rowCount(), 3);
    EXPECT_EQ(cell(2, 1), "third");
    // A hidden dialog is not refreshed by a deferred refresh that comes late.
    now += 3 * kSwSecond;
    ctrl->addSignal(swSignal("Storage", "fourth"));
    ASSERT_EQ(armed.size(), 2u);
    ctrl->closeView();
    ctrl->refreshDue();
    EXPECT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 2u);
}

TEST_F(SystemWarnings, DeferredRefreshRunsOnTheRealTimer)
{
    ctrl = std::make_unique<CtrlSystemWarnings>();
    ctrl->followupPath = folder.file("none.ini");
    ctrl->init();
    ctrl->showSystemEventView();
    ctrl->addSignal(swSignal("Storage", "first"));
    ctrl->addSignal(swSignal("Storage", "second"));
    ASSERT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 1u);
    auto* timer = ctrl->view().findChild<QTimer*>("systemWarningsRefreshTimer");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    // Armed for the end of the 10 s that the first refresh started (less the moments since).
    EXPECT_GT(timer->interval(), 9000);
    EXPECT_LE(timer->interval(), 10000);
    // Brought forward, it posts when it fires.
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->start(1);
    ASSERT_TRUE(fired.wait(10000));
    EXPECT_EQ(posts.count(CtrlSystemWarnings::kShowViewMessage), 2u);
}

TEST_F(SystemWarnings, HiddenViewAsksForTheDialogOnMissingStoragePath)
{
    ctrl->init();
    TSignal missing = swSignal("Storage", "Storage path does not exist!", 7, kSwStart + 0.25);
    ctrl->addSignal(missing);
    ctrl->addSignal(missing);  // kept already: nothing more
    ctrl->addSignal(swSignal("Storage", "Storage path does not exist"));  // not exactly the text
    ctrl->addSignal(swSignal("Database", "Storage path does not exist!"));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->text, "ShowSystemWarningDialog");
    EXPECT_EQ(actions[0]->getString("value"), "Storage path does not exist!");
    EXPECT_DOUBLE_EQ(actions[0]->timestamp, kSwStart + 0.25);
    // Reported when the engine finds nothing to do with it.
    EXPECT_TRUE(actions[0]->report);
    EXPECT_TRUE(posts.posts().empty());
    // While the dialog is shown the events reach it by the refresh instead.
    ctrl->showSystemEventView();
    ctrl->addSignal(swSignal("Storage", "Storage path does not exist!", 9));
    EXPECT_EQ(actions.size(), 1u);
}

TEST_F(SystemWarnings, FollowupNoteFallsBackToTheSignalsOwnSection)
{
    {
        kova::TIniFile ini(ctrl->followupPath, nullptr, false);
        ini.writeString("Storage", "followup", "Call the storage team");
        ini.writeString("Storage/x", "followup", "");
        ini.writeString("Storage/full", "followup", "Free some space");
        ini.writeString("Database=Storage", "followup", "never");
        ini.writeString("Database", "followup", "");
        ASSERT_TRUE(ini.updateFile());
    }
    ctrl->init();
    EXPECT_EQ(ctrl->followupFor("Storage", "x"), "Call the storage team");
    EXPECT_EQ(ctrl->followupFor("Storage", "y"), "Call the storage team");
    EXPECT_EQ(ctrl->followupFor("Storage", "full"), "Free some space");
    // A section named with "=" matches nothing, and does not lend its note to the name before the "=".
    EXPECT_EQ(ctrl->followupFor("Database", "Storage"), "");
    EXPECT_EQ(ctrl->followupFor("Database", "other"), "");
    EXPECT_EQ(ctrl->followupFor("storage", "full"), "");  // names compare exactly

    ctrl->addSignal(swSignal("Storage", "x"));
    ctrl->showSystemEventView();
    selectRows({0});
    ctrl->updateDetails();
    EXPECT_EQ(label(ctrl->view().form().laFollowupValue), "Call the storage team");
    EXPECT_EQ(label(ctrl->view().form().laServerNameValue), "Recorder Seven");
    EXPECT_TRUE(ctrl->view().form().btAcknowledge->isEnabled());
    EXPECT_TRUE(ctrl->view().form().btDelete1->isEnabled());
}

TEST_F(SystemWarnings, EncryptedFollowupFileReadsLikeAPlainOne)
{
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys(keyFolder);
    {
        kova::TIniFile ini(ctrl->followupPath, crypto::settingsIniCipher(), false);
        ini.writeString("Storage/full", "followup", "Free some space");
        ini.writeString("Database", "followup", "Restart the database");
        ASSERT_TRUE(ini.updateFile());
    }
    ASSERT_EQ(vexor::test::readFile(ctrl->followupPath).find("Free some space"), std::string::npos);
    ctrl->init();
    EXPECT_EQ(ctrl->followupFor("Storage", "full"), "Free some space");
    EXPECT_EQ(ctrl->followupFor("Database", "down"), "Restart the database");
    EXPECT_EQ(ctrl->followups().count(), 2);
}

TEST_F(SystemWarnings, MissingFollowupFileGivesEmptyNotes)
{
    ctrl->followupPath = folder.file("absent/EventFollowup.ini");
    ctrl->init();
    EXPECT_EQ(ctrl->followups().count(), 0);
    EXPECT_EQ(ctrl->followupFor("Storage", "x"), "");
}

TEST_F(SystemWarnings, DismissAsksOncePerUnhandledEventAndKeepsRowsMatched)
{
    ctrl->init();
    ctrl->addSignal(swSignal("Storage", "A"));
    ctrl->addSignal(swSignal("Storage", "B"));
    ctrl->addSignal(swSignal("Storage", "C"));
    ctrl->addSignal(swSignal("Storage", "D"));
    ctrl->showSystemEventView();
    selectRows({0, 2});
    ctrl->acknowledgeSelected();  // A and C handled
    ASSERT_TRUE(event(0).handled);
    ASSERT_TRUE(event(2).handled);

    // No for every question: the handled ones go, the unhandled ones stay.
    selectRows({0, 1, 2, 3});
    answerYes = false;
    ctrl->dismissSelected();
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "Do you want to acknowledge this unhandled signal?");
    ASSERT_EQ(ctrl->events().size(), 2u);
    ASSERT_EQ(table().rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(cell(row, 1), event(static_cast<size_t>(row)).getValue());
    }
    EXPECT_EQ(event(0).getValue(), "B");
    EXPECT_EQ(event(1).getValue(), "D");

    // Yes: acknowledged, then dismissed.
    selectRows({1});
    answerYes = true;
    ctrl->dismissSelected();
    EXPECT_EQ(questions.size(), 3u);
    ASSERT_EQ(ctrl->events().size(), 1u);
    EXPECT_EQ(event(0).getValue(), "B");
    EXPECT_EQ(cell(0, 1), "B");
    EXPECT_EQ(swCountLines(capture.sink(), "u1;SystemEventViewDeleteEvent;Operator;Live"), 2u);
    EXPECT_EQ(swCountLines(capture.sink(), "u1;AckowledgedEvent;Operator;Live;Event=Storage;Value=D"), 1u);
    // Nothing is selected now: the details are cleared.
    EXPECT_EQ(label(ctrl->view().form().laName), "-");
    EXPECT_FALSE(ctrl->view().form().btDelete1->isEnabled());
}

TEST_F(SystemWarnings, UnknownServerKeepsTheEventUnhandledAndSaysSo)
{
    ctrl->init();
    ctrl->addSignal(swSignal("Storage", "lost", 99));
    ctrl->addSignal(swSignal("Storage", "known", 7));
    ctrl->showSystemEventView();
    selectRows({0});
    ctrl->updateDetails();
    EXPECT_EQ(label(ctrl->view().form().laServerNameValue), "");
    ctrl->acknowledgeSelected();
    EXPECT_FALSE(event(0).handled);
    EXPECT_TRUE(ctrl->view().form().btAcknowledge->isEnabled());
    ASSERT_EQ(informed.size(), 1u);
    EXPECT_EQ(informed[0], "The event could not be sent: its server is not in the server list.");
    EXPECT_EQ(swCountLines(capture.sink(), "u1;AckowledgedEvent;Operator;Live;Event=Storage;Value=NotSent"), 1u);
    EXPECT_EQ(swCountLines(capture.sink(), "Value=lost"), 0u);

    // Dismissing it with Yes cannot acknowledge it either: it stays.
    answerYes = true;
    ctrl->dismissSelected();
    EXPECT_EQ(ctrl->events().size(), 2u);
    EXPECT_EQ(informed.size(), 2u);
}

TEST_F(SystemWarnings, DetailsFollowTheSelection)
{
    ctrl->init();
    ctrl->addSignal(swSignal("SystemRestore", "done"));
    ctrl->addSignal(swSignal("Database", "down"));
    ctrl->showSystemEventView();
    EXPECT_EQ(swCountLines(capture.sink(), "u1;ShowSystemEventView;Operator;Live"), 1u);
    auto& form = ctrl->view().form();
    EXPECT_EQ(label(form.laName), "-");
    EXPECT_FALSE(form.btAcknowledge->isEnabled());

    selectRows({1});
    EXPECT_EQ(label(form.laSignalValue), "down");  // through the view's selection callback
    EXPECT_EQ(label(form.laServerNameValue), "Recorder Seven");
    selectRows({0, 1});
    EXPECT_EQ(label(form.laName), "-");
    EXPECT_TRUE(form.btAcknowledge->isEnabled());
    ctrl->acknowledgeSelected();
    ctrl->updateDetails();
    EXPECT_FALSE(form.btAcknowledge->isEnabled());  // all selected are handled
    EXPECT_TRUE(form.btDelete1->isEnabled());

    // The selected row survives a refill.
    selectRows({1});
    ctrl->showSystemEventView();
    EXPECT_EQ(ctrl->view().firstSelectedRow(), 1);

    // After disconnectView the buttons reach nothing.
    ctrl->disconnectView();
    const size_t before = swCountLines(capture.sink(), "SystemEventViewAcknowledgeEvent");
    form.btAcknowledge->setEnabled(true);
    form.btAcknowledge->click();
    EXPECT_EQ(swCountLines(capture.sink(), "SystemEventViewAcknowledgeEvent"), before);
}

}  // namespace

namespace {

// The mean difference per channel of two areas of the screenshot, scaled to one size.
double swMeanDifference(const QImage& shot, const QWidget& top, const QWidget& a, const QWidget& b)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    const auto area = [&](const QWidget& w) {
        const QPoint origin = w.mapTo(&top, QPoint(0, 0));
        return shot
            .copy(QRect(static_cast<int>(origin.x() * ratio), static_cast<int>(origin.y() * ratio),
                        static_cast<int>(w.width() * ratio), static_cast<int>(w.height() * ratio)))
            .scaled(120, 30);
    };
    const QImage first = area(a);
    const QImage second = area(b);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QColor p = first.pixelColor(x, y);
            const QColor q = second.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * first.width() * first.height());
}

TEST_F(SystemWarnings, ScreenWithAFollowupNoteInTheClientStyle)
{
    {
        kova::TIniFile ini(ctrl->followupPath, nullptr, false);
        ini.writeString("Storage/Disk full", "followup", "Free some space on the recording disks");
        ASSERT_TRUE(ini.updateFile());
    }
    const QString css = adminStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    adminTestApp().setStyleSheet(css);
    ctrl->init();
    ctrl->addSignal(swSignal("Storage", "Disk full", 7, kSwStart));
    ctrl->addSignal(swSignal("Database", "Connection lost", 7, kSwStart + 0.01));
    ctrl->addSignal(swSignal("SystemFailover", "Server taken over", 7, kSwStart + 0.02));
    TfoSystemWarnings& dialog = ctrl->view();
    dialog.resize(800, 500);
    ctrl->showSystemEventView();
    selectRows({0});
    ctrl->acknowledgeSelected();  // handled: Acknowledge goes off, Dismiss stays on
    ctrl->updateDetails();
    QApplication::processEvents();
    auto& form = dialog.form();
    ASSERT_FALSE(form.btAcknowledge->isEnabled());
    ASSERT_TRUE(form.btDelete1->isEnabled());
    ASSERT_EQ(label(form.laFollowupValue), "Free some space on the recording disks");
    const QImage shot = adminScreenshot(dialog, "system_events_followup");
    adminTestApp().setStyleSheet(QString());
    EXPECT_EQ(table().rowCount(), 3);

    // The note is drawn: its label holds many pixels other than its background.
    QLabel* note = form.laFollowupValue;
    const qreal ratio = static_cast<qreal>(shot.width()) / dialog.width();
    const QPoint corner = note->mapTo(&dialog, QPoint(0, 0));
    const QColor background =
        shot.pixelColor(static_cast<int>(corner.x() * ratio), static_cast<int>(corner.y() * ratio));
    const QRect noteArea(0, 0, note->width(), note->height());
    const int plain = adminCountPixels(shot, dialog, *note, noteArea, background, 8);
    const int all = static_cast<int>(note->width() * ratio) * static_cast<int>(note->height() * ratio);
    EXPECT_GT(all - plain, 100);
    // The disabled button looks different from the enabled one (their texts at 8 points take few pixels).
    EXPECT_GT(swMeanDifference(shot, dialog, *form.btAcknowledge, *form.btDelete1), 2.0);
    // Both buttons are whole under the style sheet, wide enough for their texts.
    for (QPushButton* button :
         {static_cast<QPushButton*>(form.btDelete1), static_cast<QPushButton*>(form.btAcknowledge)}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(button->height(), button->sizeHint().height());
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
    }
}

}  // namespace
