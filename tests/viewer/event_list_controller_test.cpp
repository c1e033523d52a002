// The live event list on a layout's real event panels (the event list, event live and event playback panels,
// shown; once more under Xvfb and at device-pixel ratio 2): queued events, repeats, both caps, closings,
// the filter, selections moving playback and the event panels, the three questions about server system
// events (answered Yes, the closed event reaches the recording-server stand-in), the audit lines, the picture
// of a selected row, and the event-history chains.
#include "client/viewer/controllers/event_list_controller.h"

#include "ui_viewer_panel_event_list.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/macros/signals/macro_signal.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "tests/common/recording_log_sink.h"
#include "tests/server_link/client_test_support.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/viewer_panels_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace layouts_test;
using vms_common::kova_core_client::SignalViewer;

namespace event_list_controller_test {

constexpr double kEventListDay = 46000.0;  // a day in 2025, as a day count

SignalViewer signalOf(const std::string& name, double time, uint64_t server = 7, int device = 3,
                      const std::string& value = "open")
{
    SignalViewer signal(name);
    signal.timestamp = time;
    signal.setServerId(server);
    signal.setDeviceId(device);
    signal.setValue(value);
    signal.serverName = "Server A";
    signal.deviceName = "Gate";
    return signal;
}

// A minute after the day began, n seconds later.
double at(int n)
{
    return kEventListDay + (60.0 + n) / 86400.0;
}

// The layout's background lives in this widget for the test and is given back before the layout goes.
class EventListHost : public QWidget {
public:
    explicit EventListHost(TLayout& layout) : layout_(layout)
    {
        setLayout(new QGridLayout);
        QWidget::layout()->setContentsMargins(0, 0, 0, 0);
        layout_.setContainer(this);
    }
    ~EventListHost() override
    {
        layout_.setContainer(nullptr);
        layout_.background->setParent(nullptr);
    }

private:
    TLayout& layout_;
};

class EventListControllerTest : public ::testing::Test, public WithApp {
protected:
    EventListControllerTest()
    {
        layout.sectionName = "Events";
        layout.sizing().setFixedResolution(true);
        layout.sizing().setResolution(QSize(1000, 700));
        list = add<TfoViewerPanelEventList>(3, QRect(0, 0, 1000, 300));
        live = add<TfoViewerPanelEventLive>(5, QRect(0, 300, 500, 300));
        playback = add<TfoViewerPanelEventPlayback>(6, QRect(500, 300, 500, 300));
        host.setStyleSheet(panels_test::styleSheetText());
        host.resize(1000, 700);
        host.show();
        layout.setLayoutVisible(true);
        // Below the panels: the operator aims at no row unless a test points at one.
        QCursor::setPos(host.mapToGlobal(QPoint(500, 680)));
        events.userName = "u";
        events.userSettings = std::make_unique<vms_common::kova_core_client::OperatorRights>(
            "[EventListControl]\r\nEnabled=1\r\n", "", 0);
        events.findServer = [this](unsigned long long id) { return id == 7 ? server.get() : nullptr; };
        events.showEventTime = [this](const kova::TDateTime& time, const std::string& imageId) {
            shownTimes.emplace_back(time.value(), imageId);
        };
        events.eventDeviceSelected = [this](unsigned long long serverId, int deviceId) {
            selectedDevices.emplace_back(serverId, deviceId);
        };
        events.eventPanelsChanged = [this] { ++panelChanges; };
        server->SetDescription("Recorder One");
        server->serverId = 7;
    }
    ~EventListControllerTest() override
    {
        events.setLayout(nullptr);
        layout.setLayoutVisible(false);
    }

    template <typename Panel>
    Panel* add(int code, QRect geometry)
    {
        TfoViewerPanel* panel = layout.createPanel(static_cast<TLayout::DisplayType>(code));
        panel->setGeometry(geometry);
        EXPECT_TRUE(layout.addPanel(panel));
        auto* typed = dynamic_cast<Panel*>(panel);
        EXPECT_NE(typed, nullptr) << code;
        return typed;
    }
    QTableWidget& table() { return *list->form->lvEventList; }
    // The value column of every row, top first.
    std::vector<std::string> rows()
    {
        std::vector<std::string> texts;
        for (int row = 0; row < table().rowCount(); ++row) {
            texts.push_back(list->signalAt(row)->getValue());
        }
        return texts;
    }
    void drain()
    {
        if (events.isDrained()) {
            events.onTimer();  // the auto-select step comes first
        }
        events.onTimer();
    }

    TLayout layout;
    EventListHost host{layout};
    vexor::test::ScopedLogCapture log;
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> server =
        std::make_unique<vms_common::kova_core_client::TKovaServer>();
    TCtrlEventList events;
    TfoViewerPanelEventList* list = nullptr;
    TfoViewerPanelEventLive* live = nullptr;
    TfoViewerPanelEventPlayback* playback = nullptr;
    std::vector<std::pair<double, std::string>> shownTimes;
    std::vector<std::pair<unsigned long long, int>> selectedDevices;
    int panelChanges = 0;
};

TEST_F(EventListControllerTest, AttachingFindsTheEventPanelsAndEnablesTheList)
{
    ASSERT_NE(list, nullptr);
    events.setLayout(&layout);
    EXPECT_EQ(events.eventListPanel(), list);
    EXPECT_EQ(events.eventLivePanel(), live);
    EXPECT_EQ(events.eventPlaybackPanel(), playback);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(list->form->laPanelDisabled->isVisible());
    EXPECT_TRUE(list->form->paSettings->isVisible()) << "the operator holds \"EventListControl\"";
    EXPECT_FALSE(events.isDrained());
    // Hiding the layout detaches the panels.
    layout.setLayoutVisible(false);
    EXPECT_EQ(events.eventListPanel(), nullptr);
    EXPECT_EQ(events.layout(), &layout);
    EXPECT_EQ(panelChanges, 1) << "the event playback panel went";
}

TEST_F(EventListControllerTest, WithoutTheRightTheSettingsStayHidden)
{
    events.userSettings = std::make_unique<vms_common::kova_core_client::OperatorRights>("", "", 0);
    events.setLayout(&layout);
    EXPECT_FALSE(list->form->paSettings->isVisible());
    EXPECT_FALSE(list->form->paFilterSettings->isVisible());
}

TEST_F(EventListControllerTest, ARepeatBeforeTheTickShowsOnceAndAfterTheDrainAgain)
{
    events.setLayout(&layout);
    events.addEvent(signalOf("Motion", at(1)));
    events.addEvent(signalOf("Motion", at(1)));
    EXPECT_EQ(events.pendingEvents().size(), 1u);
    drain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"open"}));
    events.addEvent(signalOf("Motion", at(1)));
    drain();
    EXPECT_EQ(table().rowCount(), 2) << "the queue was drained: the same event is new again";
    // Another value, server or device is another event.
    events.addEvent(signalOf("Motion", at(1), 7, 3, "closed"));
    events.addEvent(signalOf("Motion", at(1), 8, 3));
    events.addEvent(signalOf("Motion", at(1), 7, 4));
    EXPECT_EQ(events.pendingEvents().size(), 3u);
}

TEST_F(EventListControllerTest, TheTimerAlternatesBetweenDrainingAndAutoSelecting)
{
    events.setLayout(&layout);
    list->setAutoSelectEvent(true);
    events.addEvent(signalOf("Motion", at(1), 7, 3, "first"));
    events.onTimer();
    EXPECT_EQ(table().rowCount(), 1);
    EXPECT_TRUE(table().selectedItems().isEmpty());
    events.onTimer();
    ASSERT_FALSE(table().selectedItems().isEmpty());
    EXPECT_EQ(table().selectedItems().first()->row(), 0);
    EXPECT_EQ(selectedDevices, (std::vector<std::pair<unsigned long long, int>>{{7, 3}}));
}

// The operator aims at a row (the pointer moves over the rows): the events that come meanwhile wait, so the
// row under the pointer stays the one aimed at. They come in on top at the next step once the pointer left
// the rows, or rested on them for the aiming time.
TEST_F(EventListControllerTest, NewRowsWaitWhileTheOperatorAimsAtARow)
{
    int64_t now = 1000000;
    list->monotonicMs = [&now] { return now; };
    events.setLayout(&layout);
    events.addEvent(signalOf("Motion", at(1), 7, 3, "first"));
    drain();
    ASSERT_EQ(rows(), (std::vector<std::string>{"first"}));
    QWidget* viewport = table().viewport();
    const auto pointTo = [&](QPoint at) {
        QCursor::setPos(viewport->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    pointTo(QPoint(30, 10));
    ASSERT_TRUE(list->aimingAtRows());

    events.addEvent(signalOf("Motion", at(2), 7, 3, "second"));
    for (int step = 0; step < 4; ++step) {
        now += 200;
        events.onTimer();
    }
    EXPECT_EQ(rows(), (std::vector<std::string>{"first"})) << "the row aimed at stays where it was";
    EXPECT_EQ(events.pendingEvents().size(), 1u);
    // Left.
    pointTo(QPoint(30, -60));
    ASSERT_FALSE(list->aimingAtRows());
    events.onTimer();
    EXPECT_EQ(rows(), (std::vector<std::string>{"second", "first"}));

    // Resting on a row: the rows wait the aiming time, then come in.
    pointTo(QPoint(30, 10));
    events.addEvent(signalOf("Motion", at(3), 7, 3, "third"));
    now += TfoViewerPanelEventList::kAimingMs - 1;
    drain();
    EXPECT_EQ(rows().size(), 2u);
    now += 1;
    drain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"third", "second", "first"})) << "a resting pointer lets them in";
}

TEST_F(EventListControllerTest, The1001stPendingAndShownEventsDropTheOldest)
{
    for (int n = 0; n < 1001; ++n) {
        events.addEvent(signalOf("Motion", at(n), 7, 3, std::to_string(n)));
    }
    ASSERT_EQ(events.pendingEvents().size(), 1000u);
    EXPECT_EQ(events.pendingEvents().front()->getValue(), "1") << "event 0 went";
    events.setLayout(&layout);  // attaching shows what waited
    EXPECT_EQ(events.shownEvents().size(), 1000u);
    EXPECT_EQ(table().rowCount(), 1000);
    EXPECT_EQ(rows().front(), "1000");
    events.addEvent(signalOf("Motion", at(2000), 7, 3, "newest"));
    drain();
    EXPECT_EQ(events.shownEvents().size(), 1000u);
    EXPECT_EQ(table().rowCount(), 1000);
    EXPECT_EQ(rows().front(), "newest");
    EXPECT_EQ(rows().back(), "2") << "event 1, the oldest shown, went";
    EXPECT_EQ(TCtrlEventList::shownEvent(events.shownEvents().back())->getValue(), "2");
}

TEST_F(EventListControllerTest, ShownEventsStandInTimeOrderNewestFirst)
{
    events.setLayout(&layout);
    events.addEvent(signalOf("Motion", at(5), 7, 3, "five"));
    events.addEvent(signalOf("Motion", at(1), 7, 3, "one"));
    events.addEvent(signalOf("Motion", at(9), 7, 3, "nine"));
    events.addEvent(signalOf("Motion", at(5), 7, 3, "five again"));
    drain();
    std::vector<std::string> order;
    for (const auto& entry : events.shownEvents()) {
        order.push_back(entry->getValue());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"nine", "five again", "five", "one"}));
}

TEST_F(EventListControllerTest, AClosedSignalWithOrgTimestampClosesOnePendingAndOneShownEvent)
{
    events.setLayout(&layout);
    events.addEvent(signalOf("Storage", at(1), 7, 3, "NoRecording"));
    drain();
    events.addEvent(signalOf("Storage", at(1), 7, 3, "NoRecording"));
    drain();
    events.addEvent(signalOf("Storage", at(1), 7, 3, "NoRecording"));
    ASSERT_EQ(events.shownEvents().size(), 2u);
    ASSERT_EQ(events.pendingEvents().size(), 1u);

    SignalViewer closing = signalOf("Storage", at(50), 7, 3, "NoRecording");
    closing.handled = true;
    events.addEvent(closing);
    EXPECT_FALSE(events.pendingEvents()[0]->handled) << "no \"orgtimestamp\": nothing changes";

    closing.setDouble("orgtimestamp", at(2));
    events.addEvent(closing);
    EXPECT_FALSE(events.pendingEvents()[0]->handled) << "another time";

    closing.setDouble("orgtimestamp", at(1));
    events.addEvent(closing);
    EXPECT_TRUE(events.pendingEvents()[0]->handled);
    EXPECT_TRUE(events.shownEvents()[0]->handled);
    EXPECT_FALSE(events.shownEvents()[1]->handled) << "only the first equal shown event";
    EXPECT_EQ(events.pendingEvents().size(), 1u) << "a closing is no event of its own";
}

TEST_F(EventListControllerTest, TheFilterFoldsAsciiCaseAndFindsSubstrings)
{
    events.setLayout(&layout);
    struct Case {
        const char* field;
        std::string filter;
        std::function<void(SignalViewer&)> dress;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"server", "ab", [](SignalViewer& s) { s.serverName = "XABY"; }, true},
        {"server", "ab", [](SignalViewer& s) { s.serverName = "XAY"; }, false},
        {"server", "\xc3\xa4", [](SignalViewer& s) { s.serverName = "\xc3\x84"; }, false},  // ä, Ä: ASCII only
        {"device", "GATE", [](SignalViewer& s) { s.deviceName = "main gate 2"; }, true},
        {"value", "door", [](SignalViewer& s) { s.setValue("DOOR open"); }, true},
        {"value", "door", [](SignalViewer& s) { s.parameters.erase("value"); }, false},
        {"event type", "otio", [](SignalViewer&) {}, true},
        {"event type", "alarm", [](SignalViewer&) {}, false},
    };
    for (const Case& c : cases) {
        list->form->edFilterServer->clear();
        list->form->edFilterDevice->clear();
        list->form->edFilterValue->clear();
        list->form->edFilterEventType->clear();
        const std::string field = c.field;
        if (field == "server") {
            list->setFilterText(EventListColumn::Server, c.filter);
        } else if (field == "device") {
            list->setFilterText(EventListColumn::Device, c.filter);
        } else if (field == "value") {
            list->setFilterText(EventListColumn::Value, c.filter);
        } else {
            list->setFilterText(EventListColumn::EventType, c.filter);
        }
        list->setFilterChecked(true);
        list->on_cxFilterEnabled_clicked();  // as the operator's click reports it
        SignalViewer event = signalOf("Motion", at(1));
        c.dress(event);
        EXPECT_EQ(events.filterAccepts(event), c.accepted) << c.field << " " << c.filter;
    }
    // Off, only the enabled events count.
    list->setFilterChecked(false);
    list->on_cxFilterEnabled_clicked();
    SignalViewer other = signalOf("Motion", at(1));
    other.serverName = "XAY";
    EXPECT_TRUE(events.filterAccepts(other));
    EXPECT_FALSE(events.filterAccepts(signalOf("NoSuchEvent", at(1))));
    // Without a list panel the enabled events do not apply.
    events.setLayout(nullptr);
    EXPECT_TRUE(events.filterAccepts(signalOf("NoSuchEvent", at(1))));
}

// Servers name a point-of-sale event "POS.FillingStarted"; the event type table and the enabled-events
// dialog name its type "POSFillingStarted". A stored list naming the signal ticks the dialog's "Pos" box,
// and the list the dialog writes back (the table's names) still shows the signal: the dialog and the rows
// agree.
TEST_F(EventListControllerTest, APointOfSaleSignalIsShownAsItsTypeAndTicksItsCategory)
{
    list->enabledEvents = kova::StringList(std::vector<std::string>{"Motion", "POS.FillingStarted"});
    events.setLayout(&layout);
    events.addEvent(signalOf("POS.FillingStarted", at(1), 7, 2, "Pump 1"));
    drain();
    ASSERT_EQ(rows(), (std::vector<std::string>{"Pump 1"}));

    bool posTicked = false;
    QTimer::singleShot(0, [&] {
        for (const auto& [code, box] : list->enabledEventsDialog().rows()) {
            posTicked = posTicked || (code == 14 && box->isChecked());
        }
        list->enabledEventsDialog().findChild<QAbstractButton*>("btOk")->click();
    });
    list->on_btEnabledEvents_clicked();
    EXPECT_TRUE(posTicked) << "the listed signal belongs to the Pos category";
    const std::vector<std::string>& enabled = list->enabledEvents.lines;
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), "POSFillingStarted"), enabled.end());
    EXPECT_EQ(std::find(enabled.begin(), enabled.end(), "POS.FillingStarted"), enabled.end()) << "table names only";

    events.addEvent(signalOf("POS.FillingStarted", at(2), 7, 2, "Pump 2"));
    events.addEvent(signalOf("POS.NoSuchKind", at(3), 7, 2, "Pump 3"));
    drain();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Pump 2", "Pump 1"})) << "a POS name of no type stays out";
}

TEST_F(EventListControllerTest, AFilterChangeRebuildsTheRows)
{
    events.setLayout(&layout);
    SignalViewer first = signalOf("Motion", at(1), 7, 3, "one");
    first.serverName = "North";
    SignalViewer second = signalOf("Motion", at(2), 7, 3, "two");
    second.serverName = "South";
    events.addEvent(first);
    events.addEvent(second);
    drain();
    ASSERT_EQ(rows(), (std::vector<std::string>{"two", "one"}));
    list->setFilterChecked(true);
    list->setFilterText(EventListColumn::Server, "nor");
    list->on_edFilterServer_textEdited(QStringLiteral("nor"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"one"}));
    list->on_btClearFilter_clicked();
    EXPECT_EQ(rows(), (std::vector<std::string>{"two", "one"}));
}

// While the filter shows one camera, the other cameras' events keep coming: they are kept, hidden, and come
// back in time order when the filter is ticked off or emptied; a display filter deletes nothing the operator
// has not seen.
TEST_F(EventListControllerTest, EventsTheFilterHidesComeBackWhenTheFilterGoes)
{
    struct Case {
        const char* how;
        std::function<void(TfoViewerPanelEventList&)> clear;
    };
    const std::vector<Case> cases = {
        {"ticked off",
         [](TfoViewerPanelEventList& panel) {
             panel.setFilterChecked(false);
             panel.on_cxFilterEnabled_clicked();
         }},
        {"emptied", [](TfoViewerPanelEventList& panel) { panel.on_btClearFilter_clicked(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        events.clearEventList();
        events.setLayout(&layout);
        list->setFilterText(EventListColumn::Device, "CAMERA 4");
        list->setFilterChecked(true);
        list->on_cxFilterEnabled_clicked();
        ASSERT_TRUE(rows().empty());
        // Three ticks of events from four cameras, camera 4's among them.
        std::vector<std::string> all;
        for (int tick = 0; tick < 3; ++tick) {
            for (int camera = 1; camera <= 4; ++camera) {
                const std::string value = "t" + std::to_string(tick) + "c" + std::to_string(camera);
                SignalViewer signal = signalOf("Motion", at(tick * 4 + camera), 7, camera, value);
                signal.deviceName = "Camera " + std::to_string(camera);
                events.addEvent(signal);
                all.insert(all.begin(), value);
            }
            drain();
        }
        EXPECT_EQ(rows(), (std::vector<std::string>{"t2c4", "t1c4", "t0c4"}));
        c.clear(*list);
        EXPECT_EQ(rows(), all) << "every event, newest first";
    }
}

// Hidden events count against the list's length like shown ones: the newest 1000 stay.
TEST_F(EventListControllerTest, HiddenEventsAreKeptUpToTheListsLength)
{
    events.setLayout(&layout);
    list->setFilterText(EventListColumn::Device, "nothing shows this");
    list->setFilterChecked(true);
    list->on_cxFilterEnabled_clicked();
    for (int n = 0; n < 1003; ++n) {
        events.addEvent(signalOf("Motion", at(n), 7, 3, std::to_string(n)));
        if (n % 100 == 99) {
            drain();
        }
    }
    drain();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(events.shownEvents().size(), 1000u);
    list->setFilterChecked(false);
    list->on_cxFilterEnabled_clicked();
    ASSERT_EQ(table().rowCount(), 1000);
    EXPECT_EQ(rows().front(), "1002");
    EXPECT_EQ(rows().back(), "3") << "the three oldest went";
}

// Events that came before their device list (the first ones of a login) take their names once it is there:
// the rows shown without them are drawn again with them, the waiting ones show them when they come in, and a
// row that had its names keeps them.
TEST_F(EventListControllerTest, RowsShownWithoutNamesTakeThemWhenTheDeviceListCame)
{
    events.setLayout(&layout);
    SignalViewer early = signalOf("Motion", at(1), 7, 3, "early");
    early.serverName.clear();
    early.deviceName.clear();
    SignalViewer named = signalOf("Motion", at(2), 7, 4, "named");
    SignalViewer serverOnly = signalOf("ServerConnectionRestored", at(3), 7, 0, "server");
    serverOnly.serverName.clear();
    serverOnly.deviceName.clear();
    events.addEvent(early);
    events.addEvent(named);
    events.addEvent(serverOnly);
    drain();
    SignalViewer waiting = signalOf("Motion", at(4), 7, 3, "waiting");
    waiting.serverName.clear();
    waiting.deviceName.clear();
    events.addEvent(waiting);
    const auto cell = [this](int row, int column) { return table().item(row, column)->text().toStdString(); };
    ASSERT_EQ(rows(), (std::vector<std::string>{"server", "named", "early"}));
    ASSERT_EQ(cell(2, 1) + "|" + cell(2, 2), "|");

    // Before the device list came only the server's name is found.
    std::vector<std::string> asked;
    std::string deviceName;
    events.completeNames = [&](SignalViewer& event) {
        asked.push_back(event.getValue());
        event.serverName = "Recorder One";
        event.setString("ServerName", "Recorder One");
        if (event.getDeviceId() > 0 && !deviceName.empty()) {
            event.deviceName = deviceName;
            event.setString("DeviceName", deviceName);
        }
        return true;
    };
    events.completeMissingNames();
    // The rows are built again, the waiting event with them.
    ASSERT_EQ(rows(), (std::vector<std::string>{"waiting", "server", "named", "early"}));
    EXPECT_EQ(cell(3, 1) + "|" + cell(3, 2), "Recorder One|") << "the server's name is known already";
    EXPECT_EQ(cell(1, 1), "Recorder One");
    EXPECT_EQ(cell(2, 1) + "|" + cell(2, 2), "Server A|Gate");

    asked.clear();
    deviceName = "Door";
    events.completeMissingNames();
    EXPECT_EQ(asked, (std::vector<std::string>{"waiting", "early"})) << "only the events lacking a name";
    EXPECT_EQ(rows(), (std::vector<std::string>{"waiting", "server", "named", "early"}));
    EXPECT_EQ(cell(3, 1) + "|" + cell(3, 2), "Recorder One|Door");
    EXPECT_EQ(cell(0, 1) + "|" + cell(0, 2), "Recorder One|Door");
    EXPECT_EQ(cell(2, 1) + "|" + cell(2, 2), "Server A|Gate");

    // Nothing lacks a name any more: the rows are not built again.
    asked.clear();
    const QTableWidgetItem* top = table().item(0, 0);
    events.completeMissingNames();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(table().item(0, 0), top);
}

TEST_F(EventListControllerTest, ASelectionMovesPlaybackAndTheEventPanels)
{
    events.setLayout(&layout);
    events.addEvent(signalOf("Motion", at(1), 7, 3, "imageId=42,other=1"));
    SignalViewer io = signalOf("Motion", at(2), 7, 3, "other=1");
    io.setDeviceType("IO");
    events.addEvent(io);
    events.addEvent(signalOf("Motion", at(3), 99, 3, "no server"));
    drain();
    ASSERT_EQ(table().rowCount(), 3);
    table().selectRow(2);
    EXPECT_EQ(shownTimes, (std::vector<std::pair<double, std::string>>{{at(1), "42"}}));
    EXPECT_EQ(selectedDevices, (std::vector<std::pair<unsigned long long, int>>{{7, 3}}));
    EXPECT_EQ(playback->deviceId, 3);
    EXPECT_EQ(live->serverId, 7u);
    EXPECT_EQ(playback->currentEvent.get(), list->signalAt(2).get());
    EXPECT_EQ(panelChanges, 1);
    table().selectRow(1);
    EXPECT_EQ(shownTimes.back(), (std::pair<double, std::string>{at(2), ""}));
    EXPECT_EQ(selectedDevices.back(), (std::pair<unsigned long long, int>{7, -1})) << "an I/O event";
    EXPECT_EQ(playback->deviceId, -1);
    table().selectRow(0);
    EXPECT_EQ(shownTimes.size(), 2u) << "no server of that id: nothing happens";
}

TEST_F(EventListControllerTest, ClearingTheListAndChangingTheEnabledEventsAreAudited)
{
    events.setLayout(&layout);
    events.addEvent(signalOf("Motion", at(1)));
    drain();
    list->form->btClearEvents->click();
    EXPECT_TRUE(events.shownEvents().empty());
    EXPECT_EQ(table().rowCount(), 0);
    EXPECT_TRUE(log->contains("user", "u;ClearEventList;Operator;Live"));
    list->enabledEvents = kova::StringList(std::vector<std::string>{"Storage"});
    list->onEnabledEventsChanged();
    EXPECT_TRUE(log->contains("user", "u;EnabledEventsChanged;Operator;Live"));
    EXPECT_FALSE(events.filterAccepts(signalOf("Motion", at(2))));
    EXPECT_TRUE(events.filterAccepts(signalOf("Storage", at(2))));
}

TEST_F(EventListControllerTest, DetachingWithoutALayoutStillEmptiesFilterAndHistoryPanels)
{
    TfoViewerPanelEventHistory history;
    events.addEventHistoryPanel(&history, "tag");
    events.setLayout(nullptr);
    EXPECT_TRUE(events.historyPanels().empty());
    EXPECT_TRUE(events.filterAccepts(signalOf("AnyName", at(1))));
}

TEST_F(EventListControllerTest, TheSelectedRowIsDrawnHighlighted)
{
    ASSERT_FALSE(panels_test::styleSheetText().isEmpty());
    events.setLayout(&layout);
    for (int n = 0; n < 5; ++n) {
        events.addEvent(signalOf("Motion", at(n), 7, 3, "value " + std::to_string(n)));
    }
    drain();
    table().selectRow(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The selected row: the style sheet's highlight colour in its text and in its top and bottom lines.
    const QRect selected = table().visualItemRect(table().item(1, 4));
    const QRect other = table().visualItemRect(table().item(3, 4));
    const QPoint selectedAt = table().viewport()->mapTo(&host, selected.topLeft());
    const QPoint otherAt = table().viewport()->mapTo(&host, other.topLeft());
    const QColor highlight(0xc2, 0xcd, 0x23);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
               std::abs(a.blue() - b.blue()) < 24;
    };
    // Pixels of the colour inside the cell (its text), and whether its top line has it.
    const auto highlighted = [&](const QImage& picture, QPoint at, QSize size) {
        int text = 0;
        for (int y = at.y() + 3; y < at.y() + size.height() - 3; ++y) {
            for (int x = at.x(); x < at.x() + size.width(); ++x) {
                text += near(pixelAt(picture, x, y), highlight) ? 1 : 0;
            }
        }
        const bool line = near(pixelAt(picture, at.x() + size.width() - 4, at.y()), highlight);
        return std::make_pair(text, line);
    };
    QImage picture;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            picture = host.grab().toImage();
            return highlighted(picture, selectedAt, selected.size()).first > 10;
        },
        20000));
    saveScreenshot(picture, "event_list_selected_row");
    EXPECT_TRUE(highlighted(picture, selectedAt, selected.size()).second) << "the row's top line";
    EXPECT_EQ(highlighted(picture, otherAt, other.size()), std::make_pair(0, false));
}

// ---- The questions about server system events

class EventListQuestions_peer : public EventListControllerTest {
protected:
    void SetUp() override
    {
        standinSession = vexor::test::makeLinkSession(standin);
        ASSERT_TRUE(vexor::test::loginLinkSession(*standinSession));
        standinSession->SetDescription("Recorder One");
        events.findServer = [this](unsigned long long id) { return id == 7 ? standinSession.get() : nullptr; };
        events.nowUtc = [] { return at(0) + 5.5 / 24.0; };
        events.setLayout(&layout);
    }
    void TearDown() override { standinSession->Connection().Stop(); }

    // Answers the next message box with the button and keeps its text and icon.
    void answer(QMessageBox::StandardButton button)
    {
        auto* timer = new QTimer(&host);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            texts.push_back(box->messageBox()->text().toStdString());
            icons.push_back(box->messageBox()->icon());
            frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
            box->messageBox()->button(button)->click();
        });
        timer->start();
    }

    vexor::test::NvRecordingServer standin{vexor::test::linkServerOptions()};
    std::unique_ptr<vms_common::kova_core_client::TKovaServer> standinSession;
    std::vector<std::string> texts;
    std::vector<QMessageBox::Icon> icons;
    bool frameless = false;
};

TEST_F(EventListQuestions_peer, TheThreeQuestionsAndYesSendsTheEventBackClosed)
{
    events.addEvent(signalOf("VexorNotClosedGracefully", at(1), 7, 0, "2025-12-10 08:15:00"));
    events.addEvent(signalOf("Storage", at(0), 7, 0, "NoRecording"));
    events.addEvent(signalOf("Storage", at(3), 7, 0, "Storage path does not exist!"));
    drain();
    ASSERT_EQ(table().rowCount(), 3);
    // Rows in arrival order, the last arrived on top.
    answer(QMessageBox::No);
    table().selectRow(2);
    answer(QMessageBox::No);
    table().selectRow(1);
    answer(QMessageBox::Yes);
    table().selectRow(0);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Vexor was not closed gracefully \n\nServer name: \tRecorder One \nDate and time: \t"
                        "2025-12-10 08:15:00 \n\nDo you wish to close this event? ");
    EXPECT_EQ(texts[1], "Server has not recorded \n\nServer name: \tRecorder One \nNo recording: \t5 hours \n\n"
                        "Do you wish to close this event? ");
    EXPECT_EQ(texts[2], "Storage path does not exist!\n\nThe server is unable to record any data and requires "
                        "immediate maintenance!\n\nServer name: Recorder One\n\nDo you wish to close this event?");
    EXPECT_EQ(icons,
              (std::vector<QMessageBox::Icon>{QMessageBox::Warning, QMessageBox::Warning, QMessageBox::Critical}));
    EXPECT_TRUE(frameless);
    EXPECT_TRUE(shownTimes.empty()) << "a question is no selection";

    // Only the Yes went to the server, closed.
    const auto sent = vexor::test::receivedAfterWait(standin, vms_common::kova_core::kCmdSignalToServer);
    ASSERT_EQ(sent.size(), 1u);
    vms_common::kova_core::TSignal received;
    received.readFrom(sent[0].packet());
    EXPECT_EQ(received.text, "Storage");
    EXPECT_EQ(received.getValue(), "Storage path does not exist!");
    EXPECT_TRUE(received.handled);
    EXPECT_DOUBLE_EQ(received.timestamp, at(3));

    // The server's echo closes it here: selecting it then is an ordinary selection.
    SignalViewer echo = signalOf("Storage", at(9), 7, 0, "Storage path does not exist!");
    echo.handled = true;
    echo.setDouble("orgtimestamp", at(3));
    events.addEvent(echo);
    events.onEventSelected(0);
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(shownTimes.size(), 1u);
}

// ---- Event history

class EventHistoryTest : public EventListControllerTest {
protected:
    EventHistoryTest()
    {
        viewer->serverId = 7;
        viewer->setDeviceId(3);
        // As a video panel's capture: the decoded frame it shows (no JPEG bytes), with that frame's moment.
        viewer->setLastImageCallback(
            [this](vms_common::kova_core::TDatabaseImage* image, bool&, bool&, vms_common::math::RectFloat*) {
                if (!shownColour.isValid()) {
                    return;
                }
                vms_common::kova_core::DatabasePicture picture;
                picture.resize(32, 24);
                for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
                    picture.pixels[i] = static_cast<uint8_t>(shownColour.blue());
                    picture.pixels[i + 1] = static_cast<uint8_t>(shownColour.green());
                    picture.pixels[i + 2] = static_cast<uint8_t>(shownColour.red());
                }
                image->setDecodedPicture(picture);
                image->pictureTime = shownTime;
            });
    }

    TfoViewerPanelEventHistory* history(int id, int link, QRect geometry)
    {
        auto* panel = add<TfoViewerPanelEventHistory>(18, geometry);
        panel->settings.historyId = id;
        panel->settings.linkId = link;
        panel->settings.serverIds = {7};
        panel->settings.deviceIds = {3};
        panel->settings.enabledEvents = kova::StringList(std::vector<std::string>{"Motion"});
        return panel;
    }
    void attach()
    {
        events.setLayout(&layout);
        events.addEventHistoryPanels(layout);
        events.restoreEventHistoryImages();
    }
    // A frame of that moment reaches the event panel's camera (its reception), and then is shown.
    void receive(double time) { viewer->engine()->onFrameTime(kova::TDateTime(time)); }
    void show(double time, QColor colour)
    {
        receive(time);
        shownTime = time;
        shownColour = colour;
    }
    // The moment of the camera's n-th motion: ten seconds apart, as a camera's motions are.
    static double momentOf(int n) { return at(10 * n); }
    // The operator selects the camera's n-th motion, the newest row; the event panel still shows what it
    // showed before.
    void choose(int n)
    {
        events.addEvent(signalOf("Motion", momentOf(n), 7, 3, "event " + std::to_string(n)));
        drain();
        // Without a media service the panels hold the viewer the test gives them.
        playback->deviceViewer = viewer;
        table().selectRow(0);
        playback->deviceViewer = viewer;
    }
    // choose, then the seek shows the event's own frame in that colour and the next step comes.
    void select(int n, QColor picture)
    {
        choose(n);
        show(momentOf(n), picture);
        events.onTimer();
    }
    static QColor colourOf(const TfoViewerPanelEventHistory* panel)
    {
        if (!panel->image() || panel->image()->pixmap().isNull()) {
            return QColor();
        }
        return panel->image()->pixmap().toImage().pixelColor(4, 4);
    }
    static bool isColour(QColor shown, QColor expected)
    {
        return shown.isValid() && std::abs(shown.red() - expected.red()) < 40 &&
               std::abs(shown.green() - expected.green()) < 40 && std::abs(shown.blue() - expected.blue()) < 40;
    }

    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer =
        std::make_shared<vms_common::kova_core_client::TDeviceViewer>(2);
    QColor shownColour;
    double shownTime = 0;
};

TEST_F(EventHistoryTest, EachSelectedEventsOwnPictureFillsTheChainNewestFirst)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    auto* b = history(2, 1, QRect(200, 600, 200, 100));
    auto* c = history(3, 2, QRect(400, 600, 200, 100));
    attach();
    ASSERT_EQ(events.historyImages().size(), 3u);
    select(1, Qt::red);
    EXPECT_TRUE(isColour(colourOf(a), Qt::red)) << "the event just selected: " << colourOf(a).name().toStdString();
    EXPECT_FALSE(colourOf(b).isValid());
    select(2, Qt::green);
    select(3, Qt::blue);
    EXPECT_TRUE(isColour(colourOf(a), Qt::blue)) << colourOf(a).name().toStdString();
    EXPECT_TRUE(isColour(colourOf(b), Qt::green)) << colourOf(b).name().toStdString();
    EXPECT_TRUE(isColour(colourOf(c), Qt::red)) << colourOf(c).name().toStdString();
    EXPECT_DOUBLE_EQ(a->image()->pictureTime, momentOf(3));
    EXPECT_DOUBLE_EQ(c->image()->pictureTime, momentOf(1));
    // Selecting the event of that time again takes nothing new.
    table().selectRow(0);
    show(momentOf(3), Qt::white);
    events.onTimer();
    EXPECT_TRUE(isColour(colourOf(a), Qt::blue));
    EXPECT_TRUE(isColour(colourOf(b), Qt::green));
}

// The panel goes on showing the event before until the seek's frame is shown: neither that picture nor a
// frame only received is taken.
TEST_F(EventHistoryTest, ThePictureWaitsUntilTheEventsMomentIsShown)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    auto* b = history(2, 1, QRect(200, 600, 200, 100));
    attach();
    select(1, Qt::red);
    ASSERT_TRUE(isColour(colourOf(a), Qt::red));
    choose(2);
    events.onTimer();
    EXPECT_TRUE(isColour(colourOf(a), Qt::red));
    EXPECT_FALSE(colourOf(b).isValid()) << "the event before is not taken again for the new one";
    receive(momentOf(2));
    events.onTimer();
    EXPECT_TRUE(isColour(colourOf(a), Qt::red)) << "received is not shown yet";
    EXPECT_NE(events.eventAwaitingPicture(), nullptr);
    show(momentOf(2) + 0.5 / 86400.0, Qt::green);
    events.onTimer();
    EXPECT_TRUE(isColour(colourOf(a), Qt::green)) << colourOf(a).name().toStdString();
    EXPECT_TRUE(isColour(colourOf(b), Qt::red)) << colourOf(b).name().toStdString();
    EXPECT_EQ(events.eventAwaitingPicture(), nullptr);
}

// A frame is the event's own only near its moment: a seek may begin at the key frame before it, and a
// running playback shows it a little later.
TEST_F(EventHistoryTest, OnlyAFrameNearTheEventsMomentIsTaken)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    attach();
    struct Case {
        double offsetSeconds;
        bool taken;
    };
    const std::vector<Case> cases{{-1.5, false}, {-0.9, true}, {0.0, true}, {1.9, true}, {2.5, false}};
    int n = 0;
    for (const Case& one : cases) {
        ++n;
        const QColor colour = QColor::fromHsv(n * 60, 255, 255);
        choose(n);
        show(momentOf(n) + one.offsetSeconds / 86400.0, colour);
        events.onTimer();
        EXPECT_EQ(isColour(colourOf(a), colour), one.taken) << one.offsetSeconds << " s";
    }
}

TEST_F(EventHistoryTest, AnotherCameraOnTheEventPanelGivesNoPicture)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    attach();
    choose(1);
    viewer->setDeviceId(4);
    show(momentOf(1), Qt::red);
    events.onTimer();
    EXPECT_FALSE(colourOf(a).isValid());
}

// A selection whose moment is never shown gives no picture, neither later nor when the next one comes.
TEST_F(EventHistoryTest, AnEventWhoseMomentNeverComesIsDropped)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    auto* b = history(2, 1, QRect(200, 600, 200, 100));
    attach();
    select(1, Qt::red);
    choose(2);
    for (int step = 0; step < TCtrlEventList::kHistoryAwaitSteps; ++step) {
        events.onTimer();
    }
    EXPECT_EQ(events.eventAwaitingPicture(), nullptr);
    show(momentOf(2), Qt::green);
    events.onTimer();
    EXPECT_TRUE(isColour(colourOf(a), Qt::red));
    // Replaced by a newer selection before its moment came: only the newer one is taken.
    choose(3);
    select(4, Qt::blue);
    EXPECT_TRUE(isColour(colourOf(a), Qt::blue));
    EXPECT_TRUE(isColour(colourOf(b), Qt::red));
}

TEST_F(EventHistoryTest, TwoPanelsLinkedToEachOtherNeverReceive)
{
    auto* x = history(1, 2, QRect(0, 600, 200, 100));
    auto* y = history(2, 1, QRect(200, 600, 200, 100));
    attach();
    select(1, Qt::red);
    select(2, Qt::green);
    select(3, Qt::blue);
    EXPECT_FALSE(colourOf(x).isValid());
    EXPECT_FALSE(colourOf(y).isValid());
}

TEST_F(EventHistoryTest, ACameraNoHeadAcceptsChangesNoPicture)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    a->settings.deviceIds = {4};
    attach();
    select(1, Qt::red);
    select(2, Qt::green);
    EXPECT_FALSE(colourOf(a).isValid());
}

TEST_F(EventHistoryTest, EnteringSetupModeEmptiesThePictures)
{
    auto* a = history(1, 0, QRect(0, 600, 200, 100));
    attach();
    select(1, Qt::red);
    select(2, Qt::green);
    ASSERT_TRUE(isColour(colourOf(a), Qt::green));
    // A layout switch keeps the pictures.
    events.clearEventHistoryPanels();
    events.addEventHistoryPanels(layout);
    events.restoreEventHistoryImages();
    EXPECT_TRUE(isColour(colourOf(a), Qt::green));
    events.dropEventHistoryImages(false);
    EXPECT_TRUE(isColour(colourOf(a), Qt::green));
    choose(3);
    events.dropEventHistoryImages(true);
    EXPECT_EQ(a->image(), nullptr);
    EXPECT_TRUE(events.historyImages().empty());
    EXPECT_EQ(events.eventAwaitingPicture(), nullptr);
    events.restoreEventHistoryImages();
    EXPECT_FALSE(colourOf(a).isValid()) << "back in live mode the panel is empty";
}

}  // namespace event_list_controller_test
