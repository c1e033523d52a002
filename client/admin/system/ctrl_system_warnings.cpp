#include "client/admin/system/ctrl_system_warnings.h"

#include "client/views/rest/rest_operator_name.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/files/file_paths.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"
#include "common/translator/translator.h"
#include "ui_system_warnings_dialog.h"

#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>

using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::TKovaServer;

namespace {

constexpr const char* kWarningsKeptNames[] = {
    "VexorNotClosedGracefully", "SystemFailover", "SystemEvent", "SystemRestore", "Storage", "Database"};
constexpr const char* kWarningsStoragePathMissing = "Storage path does not exist!";

bool warningsIsKeptName(const std::string& name)
{
    return std::any_of(std::begin(kWarningsKeptNames), std::end(kWarningsKeptNames),
                       [&](const char* kept) { return name == kept; });
}

std::string warningsTranslated(const char* context, const std::string& text)
{
    return ryx::Translator().translate(context, text);
}

bool warningsAskDefault(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QCustomMessageBox::defaultTitle(QMessageBox::Warning), text,
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    return box.exec() == QMessageBox::Yes;
}

void warningsInformDefault(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Warning, QCustomMessageBox::defaultTitle(QMessageBox::Warning), text,
                          QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.exec();
}

}  // namespace

CtrlSystemWarnings::CtrlSystemWarnings()
    : clock([] { return kova::TDateTime::nowUtc(); }), refreshTimer_(new QTimer(&view_))
{
    askAcknowledge = warningsAskDefault;
    inform = warningsInformDefault;
    refreshTimer_->setObjectName("systemWarningsRefreshTimer");
    refreshTimer_->setSingleShot(true);
    QObject::connect(refreshTimer_, &QTimer::timeout, &view_, [this] { refreshDue(); });
    armRefresh = [this](int milliseconds) { refreshTimer_->start(milliseconds); };
}

CtrlSystemWarnings::~CtrlSystemWarnings()
{
    disconnectView();
}

void CtrlSystemWarnings::setActionCallback(std::function<void(TAction*)> callback)
{
    actionCallback_ = std::move(callback);
}

void CtrlSystemWarnings::init()
{
    view_.setHeaderLabels();
    std::string path = followupPath;
    if (path.empty()) {
        const std::string folder = kova::ExcludeTrailingPathDelimiter(
            vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory);
        path = folder + "/EventFollowup.ini";
    }
    loadFollowups(path);
    connectView();
    clearDetails();
}

void CtrlSystemWarnings::setParentWindow(QWidget* window)
{
    view_.setParentWindow(window);
}

void CtrlSystemWarnings::loadFollowups(const std::string& path)
{
    try {
        readFollowups(kova::TIniFile(path, crypto::settingsIniCipher(), false));
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "CtrlSystemWarnings::init",
                                                      e.what());
        followups_.lines.clear();
    }
}

void CtrlSystemWarnings::readFollowups(const kova::TIniFile& ini)
{
    followups_.lines.clear();
    for (const std::string& section : ini.getSections()) {
        // No lookup can name such a section, and as a line its part before the "=" would pass for the note
        // of another key.
        if (section.find('=') != std::string::npos) {
            continue;
        }
        followups_.add(section + "=" + ini.readString(section, "followup", ""));
    }
}

std::string CtrlSystemWarnings::followupFor(const std::string& name, const std::string& value) const
{
    std::string note = followups_.getValue(name + "/" + value);
    if (note.empty()) {
        note = followups_.getValue(name);
    }
    return note;
}

void CtrlSystemWarnings::connectView()
{
    view_.onDelete = [this] { dismissSelected(); };
    view_.onAcknowledge = [this] { acknowledgeSelected(); };
    view_.onSelectionChanged = [this] { updateDetails(); };
}

void CtrlSystemWarnings::disconnectView()
{
    view_.onDelete = nullptr;
    view_.onAcknowledge = nullptr;
    view_.onSelectionChanged = nullptr;
}

bool CtrlSystemWarnings::containsSignal(const TSignal& signal) const
{
    const std::string value = signal.getValue();
    const uint64_t serverId = signal.getServerId();
    return std::any_of(events_.begin(), events_.end(), [&](const Event& kept) {
        return kept.signal->getValue() == value && kept.signal->text == signal.text &&
               kept.signal->getServerId() == serverId;
    });
}

void CtrlSystemWarnings::addSignal(const TSignal& signal)
{
    if (signal.handled || !warningsIsKeptName(signal.text) || containsSignal(signal)) {
        return;
    }
    events_.push_back(Event{nextSerial_++, std::make_unique<TSignal>(signal)});
    bool dropped = false;
    while (events_.size() > kMaxEvents) {
        events_.erase(events_.begin());
        dropped = true;
    }
    // Rows of dropped events would stand for nothing: let the table follow at once.
    if (dropped && view_.form().lbWarnings->rowCount() > 0) {
        refillTable();
        updateDetails();
    }

    if (isViewVisible()) {
        const kova::TDateTime now = clock();
        const double sinceRefresh = now.value() - lastRefresh_.value();
        if (sinceRefresh > kRefreshThrottleDays) {
            postMessage(kShowViewMessage, 0, 0);
            lastRefresh_ = now;
        } else if (!refreshArmed_) {
            // Within the throttle: one refresh at its end, so the last event of a burst is shown too.
            const double remainingMs = (kRefreshThrottleDays - sinceRefresh) * 86400.0 * 1000.0;
            refreshArmed_ = true;
            if (armRefresh) {
                armRefresh(std::max(1, static_cast<int>(std::ceil(remainingMs))));
            }
        }
        return;
    }
    if (signal.text == "Storage" && signal.getValue() == kWarningsStoragePathMissing) {
        TAction action("ShowSystemWarningDialog", false);
        action.setString("value", signal.getValue());
        action.timestamp = signal.timestamp;
        action.report = true;
        if (actionCallback_) {
            actionCallback_(&action);
        }
    }
}

void CtrlSystemWarnings::refreshDue()
{
    refreshArmed_ = false;
    if (!isViewVisible()) {
        return;
    }
    postMessage(kShowViewMessage, 0, 0);
    lastRefresh_ = clock();
}

void CtrlSystemWarnings::refillTable()
{
    QTableWidget* table = view_.form().lbWarnings;
    // The selection stays on its event, which moves up a row when an older one was dropped.
    const std::vector<Selected> selected = selectedRows();
    const uint64_t selectedSerial = selected.empty() ? 0 : selected.front().serial;
    // Refilling changes the selection row by row; the details follow once at the end.
    const std::function<void()> selectionChanged = std::move(view_.onSelectionChanged);
    view_.onSelectionChanged = nullptr;
    view_.clearWarnings();
    int reselect = -1;
    for (const Event& event : events_) {
        const TSignal& signal = *event.signal;
        const std::string time = kova::TDateTime(signal.timestamp).utcToLocal().toString(0);
        view_.addWarning(signal.text, signal.getValue(), time);
        const int row = table->rowCount() - 1;
        if (QTableWidgetItem* item = table->item(row, 0)) {
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(event.serial));
        }
        if (event.serial == selectedSerial) {
            reselect = row;
        }
    }
    view_.selectRow(reselect);
    view_.onSelectionChanged = selectionChanged;
}

void CtrlSystemWarnings::showSystemEventView()
{
    refillTable();
    updateDetails();
    view_.showDialog();
    audit("%s;ShowSystemEventView;Operator;Live");
}

bool CtrlSystemWarnings::isViewVisible() const
{
    return view_.isVisible();
}

void CtrlSystemWarnings::closeView()
{
    view_.hide();
}

std::vector<CtrlSystemWarnings::Selected> CtrlSystemWarnings::selectedRows() const
{
    std::vector<Selected> rows;
    QTableWidget* table = view_.form().lbWarnings;
    for (QTableWidgetItem* item = view_.firstSelectedItem(); item != nullptr; item = view_.nextSelectedItem(item)) {
        const int row = TfoSystemWarnings::rowOf(item);
        const QTableWidgetItem* first = table->item(row, 0);
        if (row < 0 || first == nullptr) {
            continue;
        }
        rows.push_back({row, first->data(Qt::UserRole).toULongLong()});
    }
    return rows;
}

int CtrlSystemWarnings::indexOfSerial(uint64_t serial) const
{
    for (size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].serial == serial) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CtrlSystemWarnings::indexOfRow(int row) const
{
    const QTableWidgetItem* item = view_.form().lbWarnings->item(row, 0);
    return item == nullptr ? -1 : indexOfSerial(item->data(Qt::UserRole).toULongLong());
}

void CtrlSystemWarnings::clearDetails()
{
    view_.setEventName("-");
    view_.setEventValue("-");
    view_.setServerName("-");
    view_.setFollowup("-");
    view_.setAcknowledgeEnabled(false);
    view_.setDismissEnabled(false);
}

std::string CtrlSystemWarnings::serverDescription(uint64_t serverId) const
{
    if (servers_ == nullptr || serverId == 0) {
        return std::string();
    }
    kova::TReadLocker reader(*servers_->lock);
    TKovaServer* server = servers_->FindById(serverId);
    return server != nullptr ? server->GetDescription() : std::string();
}

void CtrlSystemWarnings::updateDetails()
{
    clearDetails();
    const std::vector<Selected> rows = selectedRows();
    if (rows.size() == 1) {
        const int index = indexOfSerial(rows.front().serial);
        if (index < 0) {
            return;
        }
        const TSignal& signal = *events_[static_cast<size_t>(index)].signal;
        view_.setEventName(warningsTranslated("Signal", signal.text));
        view_.setEventValue(signal.getValue());
        view_.setServerName(serverDescription(signal.getServerId()));
        view_.setFollowup(followupFor(signal.text, signal.getValue()));
        view_.setAcknowledgeEnabled(!signal.handled);
        view_.setDismissEnabled(true);
    } else if (rows.size() > 1) {
        bool unhandled = false;
        for (const Selected& row : rows) {
            const int index = indexOfSerial(row.serial);
            unhandled = unhandled || (index >= 0 && !events_[static_cast<size_t>(index)].signal->handled);
        }
        view_.setAcknowledgeEnabled(unhandled);
        view_.setDismissEnabled(true);
    }
}

bool CtrlSystemWarnings::acknowledgeSignal(TSignal& event)
{
    bool sent = false;
    if (servers_ != nullptr && event.getServerId() != 0) {
        kova::TReadLocker reader(*servers_->lock);
        if (TKovaServer* server = servers_->FindById(event.getServerId())) {
            event.handled = true;
            server->Commands().SendSignal(event);
            sent = true;
        }
    }
    const std::string user = kova::auditField(currentOperatorName());
    const std::string name = kova::auditField(warningsTranslated("QObject", event.text));
    // An event that reached no server stays unhandled, and the audit trail says so.
    const std::string value = sent ? kova::auditField(event.getValue()) : std::string("NotSent");
    vms_common::logger::Logger::instance().userf("%s;AckowledgedEvent;Operator;Live;Event=%s;Value=%s", user.c_str(),
                                                 name.c_str(), value.c_str());
    return sent;
}

void CtrlSystemWarnings::acknowledgeSelected()
{
    bool notSent = false;
    bool stillUnhandled = false;
    for (const Selected& row : selectedRows()) {
        const int index = indexOfSerial(row.serial);
        if (index < 0) {
            continue;
        }
        TSignal& event = *events_[static_cast<size_t>(index)].signal;
        if (!acknowledgeSignal(event)) {
            notSent = true;
            stillUnhandled = true;
        }
    }
    view_.setAcknowledgeEnabled(stillUnhandled);
    audit("%s;SystemEventViewAcknowledgeEvent;Operator;Live");
    if (notSent && inform) {
        inform(QObject::tr("The event could not be sent: its server is not in the server list."));
    }
}

void CtrlSystemWarnings::dismissSelected()
{
    view_.onSelectionChanged = nullptr;
    std::vector<Selected> rows = selectedRows();
    // From the highest row down, so that removing a row leaves the numbers of the others as they were.
    std::sort(rows.begin(), rows.end(), [](const Selected& a, const Selected& b) { return a.row > b.row; });
    bool notSent = false;
    for (const Selected& row : rows) {
        const int index = indexOfSerial(row.serial);
        if (index < 0) {
            continue;
        }
        TSignal& event = *events_[static_cast<size_t>(index)].signal;
        bool remove = event.handled;
        if (!remove && askAcknowledge &&
            askAcknowledge(QObject::tr("Do you want to acknowledge this unhandled signal?"))) {
            remove = acknowledgeSignal(event);
            notSent = notSent || !remove;
        }
        if (remove) {
            events_.erase(events_.begin() + index);
            view_.removeRow(row.row);
        }
    }
    view_.onSelectionChanged = [this] { updateDetails(); };
    if (view_.selectedRowCount() == 0) {
        clearDetails();
    } else {
        updateDetails();
    }
    audit("%s;SystemEventViewDeleteEvent;Operator;Live");
    if (notSent && inform) {
        inform(QObject::tr("The event could not be sent: its server is not in the server list."));
    }
}

void CtrlSystemWarnings::audit(const char* format) const
{
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str());
}
