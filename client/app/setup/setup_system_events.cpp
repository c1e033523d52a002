#include "client/app/setup/setup_system_events.h"

#include "client/app/setup/setup_page_ctrls.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/datetime/date_time.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using vms_common::kova_core_client::SignalViewer;
using vms_common::kova_core_client::TKovaServer;

namespace {

enum class SetupEventKind { None, NotClosed, NoRecording, NoStoragePath };

SetupEventKind setupEventKind(const vms_common::kova_core::TSignal& signal)
{
    if (signal.text == "VexorNotClosedGracefully") {
        return SetupEventKind::NotClosed;
    }
    if (signal.text == "Storage") {
        const std::string value = signal.getValue();
        if (value == "NoRecording") {
            return SetupEventKind::NoRecording;
        }
        if (value == "Storage path does not exist!") {
            return SetupEventKind::NoStoragePath;
        }
    }
    return SetupEventKind::None;
}

bool setupSameEvent(const vms_common::kova_core::TSignal& a, const vms_common::kova_core::TSignal& b)
{
    return a.text == b.text && a.getValue() == b.getValue() && a.getServerIdText() == b.getServerIdText();
}

std::string setupEventTr(const char* text)
{
    return QObject::tr(text).toStdString();
}

}  // namespace

SetupSystemEvents::SetupSystemEvents(ServerListSource serverList) : serverList_(std::move(serverList))
{
}

SetupSystemEvents::~SetupSystemEvents() = default;

void SetupSystemEvents::init()
{
    if (!monitorBar) {
        setupPageMissing("main monitor bar");
        return;
    }
    monitorBar->onAlarmClicked = [this](SignalViewer* event) { showSystemEvent(event); };
}

void SetupSystemEvents::signalReceived(const vms_common::kova_core::TSignal& signal)
{
    if (setupEventKind(signal) == SetupEventKind::None) {
        return;
    }
    if (signal.handled) {
        const size_t before = events_.size();
        events_.erase(
            std::remove_if(events_.begin(), events_.end(),
                           [&](const std::unique_ptr<SignalViewer>& entry) { return setupSameEvent(*entry, signal); }),
            events_.end());
        if (events_.size() != before && monitorBar) {
            monitorBar->setAlarm(events_.empty() ? nullptr : events_.back().get());
        }
        return;
    }
    for (const std::unique_ptr<SignalViewer>& entry : events_) {
        if (setupSameEvent(*entry, signal)) {
            return;
        }
    }
    auto entry = std::make_unique<SignalViewer>();
    static_cast<vms_common::kova_core::TSignal&>(*entry) = signal;
    events_.push_back(std::move(entry));
    if (monitorBar) {
        monitorBar->setAlarm(events_.back().get());
    }
}

void SetupSystemEvents::showSystemEvent(SignalViewer* event)
{
    if (event == nullptr) {
        return;
    }
    const SetupEventKind kind = setupEventKind(*event);
    if (kind == SetupEventKind::None) {
        return;
    }
    vms_common::kova_core_client::TKovaServerList* list = serverList_ ? serverList_() : nullptr;
    std::string serverName;
    if (list) {
        kova::TReadLocker reader(*list->lock);
        if (TKovaServer* server = list->FindById(event->getServerId())) {
            serverName = server->GetDescription();
        }
    }
    std::string text;
    QMessageBox::Icon icon = QMessageBox::Warning;
    switch (kind) {
    case SetupEventKind::NotClosed:
        text = setupEventTr("Vexor was not closed gracefully") + " \n\n" + setupEventTr("Server name") + ": \t" +
               serverName + " \n" + setupEventTr("Date and time") + ": \t" + event->getValue() + " \n\n" +
               setupEventTr("Do you wish to close this event?") + " ";
        break;
    case SetupEventKind::NoRecording: {
        // Whole hours since the signal was raised: its value names no time.
        const double now = nowUtc ? nowUtc() : kova::TDateTime::nowUtc().value();
        const long long hours = static_cast<long long>(std::floor(std::fabs(now - event->timestamp) * 24.0));
        text = setupEventTr("Server has not recorded") + " \n\n" + setupEventTr("Server name") + ": \t" + serverName +
               " \n" + setupEventTr("No recording") + ": \t" + std::to_string(hours) + " " + setupEventTr("hours") +
               " \n\n" + setupEventTr("Do you wish to close this event?") + " ";
        break;
    }
    case SetupEventKind::NoStoragePath:
        icon = QMessageBox::Critical;
        text = setupEventTr("Storage path does not exist!") + "\n\n" +
               setupEventTr("The server is unable to record any data and requires immediate maintenance!") + "\n\n" +
               setupEventTr("Server name") + ": " + serverName + "\n\n" +
               setupEventTr("Do you wish to close this event?");
        break;
    case SetupEventKind::None:
        return;
    }
    // Kept as a copy: the entry may go while the question is open (a handled signal from another client).
    const SignalViewer question(*event);
    QCustomMessageBox box(icon, QString(), QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, nullptr,
                          Qt::FramelessWindowHint);
    // The server's description is outside text: shown as it is, never as rich text.
    box.messageBox()->setTextFormat(Qt::PlainText);
    if (box.exec() != QMessageBox::Yes) {
        return;
    }
    list = serverList_ ? serverList_() : nullptr;
    if (!list) {
        return;
    }
    kova::TReadLocker reader(*list->lock);
    if (TKovaServer* server = list->FindById(question.getServerId())) {
        vms_common::kova_core::TSignal handled(question);
        server->Commands().SendSignal(handled);
    }
}
