#include "client/app/setup/setup_settings_bar_ctrl.h"

#include "client/app/setup/setup_layouts_page.h"
#include "client/app/setup/setup_menu_ctrl.h"
#include "client/app/setup/setup_page_table.h"
#include "client/macros/pages/macro_list_editing.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/live_controls_controller.h"
#include "client/views/calendar/calendar_model.h"
#include "client/views/rest/rest_operator_name.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/inputs/spin_box_range_notice.h"
#include "common/base/strings/delimited_fields.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/logger/logger.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;

// The audit line with the operator's name.
void settingsBarAudit(const char* format)
{
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str());
}

class SettingsBarWaitCursor {
public:
    SettingsBarWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~SettingsBarWaitCursor() { QApplication::restoreOverrideCursor(); }
    SettingsBarWaitCursor(const SettingsBarWaitCursor&) = delete;
    SettingsBarWaitCursor& operator=(const SettingsBarWaitCursor&) = delete;
};

}  // namespace

SettingsBarCtrl::SettingsBarCtrl()
{
    showSaveFailure = [](const QString& text) {
        QCustomMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
        box.exec();
    };
    typed_.onTyped = [this](bool /*differs*/) { enableEditButtons(modified_); };
}

SettingsBarCtrl::~SettingsBarCtrl() = default;

void SettingsBarCtrl::attachForm(QWidget* frame)
{
    if (frame && frame->layout() && frame->layout()->indexOf(&form_) < 0) {
        frame->layout()->addWidget(&form_);
    }
}

void SettingsBarCtrl::attachPages(QWidget* area)
{
    pageArea_ = area;
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.place) {
            row.place(pages, area);
        }
    }
}

void SettingsBarCtrl::init()
{
    if (menu) {
        menu->leaveQuestion = [this] { return askSave(); };
    }
    if (pages.get<ICtrlServers>()) {
        pages.get<ICtrlServers>()->setSaveQuestion(
            [this](const QString& text, int buttons) { return askSave(text, QMessageBox::StandardButtons(buttons)); });
    }
    if (menu) {
        menu->onTabShown = [this](const std::string& name) { onTabShown(name, true); };
        menu->onTabHidden = [this](const std::string& name) { onTabHidden(name); };
        menu->tabAvailable = [this](const std::string& name) { return hasPage(name); };
    }
    bindPages();
    if (liveControls) {
        liveControls->onSettingsModified = [this](bool modified) { setModified(modified); };
    }
    // The event list has no save request of its own: its panels are saved with the layouts.
    connectConfigCtrl(11);
    connectConfigCtrl(10);
    form_.onApply = [this] { save(); };
    form_.onSave = [this] { save(); };
    form_.onRevert = [this](bool fromQuestion) { revert(fromQuestion); };
    form_.reset();
}

void SettingsBarCtrl::pagesAdded()
{
    bindPages();
    setRights(rights_);
}

ChangeCallback SettingsBarCtrl::changeCallback()
{
    return [this](bool modified) { setModified(modified); };
}

RefusalCallback SettingsBarCtrl::refusalCallback(const char* page)
{
    return [this, page](const QString& reason) { setRefusal(page, reason); };
}

void SettingsBarCtrl::bindPages()
{
    for (const SetupPageRow& row : setupPageTable()) {
        if (row.bind) {
            row.bind(*this, row.name);
        }
    }
}

bool SettingsBarCtrl::hasPage(const std::string& name) const
{
    if (pageToBeMade && pageToBeMade(name)) {
        return true;
    }
    const SetupPageRow* row = setupPageRow(name);
    return row != nullptr && row->present(pages);
}

void SettingsBarCtrl::setRights(const vms_common::kova_core_client::OperatorRights& rights)
{
    rights_ = rights;
    if (pages.get<ISetupDevicesCtrl>()) {
        pages.get<ISetupDevicesCtrl>()->cameras().setLiftPrivacyMask(rights_.liftPrivacyMask);
    }
    if (pages.get<ISetupProfilesAdminCtrl>()) {
        pages.get<ISetupProfilesAdminCtrl>()->ctrl().preview().setPrivacyMaskPreview(rights_.liftPrivacyMask);
    }
}

void SettingsBarCtrl::setServer(TKovaServer* server)
{
    currentServer_ = server;
    reloadCurrentPage();
}

void SettingsBarCtrl::serverConnectionChanged(TKovaServer* server, bool /*connected*/)
{
    const SetupPageRow* row = setupPageRow(currentTab());
    if (server == currentServer_ && !(row && row->followsConnection)) {
        reloadCurrentPage();
    }
}

std::string SettingsBarCtrl::currentTab() const
{
    return menu ? menu->currentName() : std::string();
}

std::string SettingsBarCtrl::currentPageName()
{
    return currentTab();
}

void SettingsBarCtrl::reloadCurrentPage()
{
    onTabShown(currentTab(), false);
}

bool SettingsBarCtrl::isConnected() const
{
    return currentServer_ != nullptr && ConnectionOf(*currentServer_).IsConnected();
}

void SettingsBarCtrl::enableEditButtons(bool changed)
{
    const bool modified = changed || typed_.differs();
    const SetupPageRow* row = setupPageRow(currentTab());
    if (row && row->appliesEdits) {
        form_.setApplyEnabled(modified);
    } else {
        form_.setModified(modified);
    }
}

void SettingsBarCtrl::setModified(bool modified)
{
    modified_ = modified;
    enableEditButtons(modified);
    updateButtons(false);
}

void SettingsBarCtrl::onSettingChanged(const QModelIndex& /*index*/, const QString& /*typeName*/)
{
    markSetupChanged();
}

void SettingsBarCtrl::onRowsChanged()
{
    markSetupChanged();
}

void SettingsBarCtrl::markSetupChanged()
{
    // Map records are edited in the Layouts page's layout editor alone. Those that come or change while
    // another page is shown (a server's map configuration after a login, device ids resolved) are no edit:
    // marking them would make that page's Save write every layout of the user.
    if (!ClientEnvironment::instance().setupMode || currentTab() != kSetupLayoutsTab) {
        return;
    }
    modified_ = true;
    enableEditButtons(true);
    updateButtons(false);
    // Map images and items are written with the layouts.
    if (pages.layouts) {
        pages.layouts->setLayoutsChanged(true);
    }
}

void SettingsBarCtrl::takeTypedValue()
{
    // A field takes what was typed into it when it is left: the focused one is left now (and focused again),
    // so that its page has the value before the question or the save.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!focused || focused == &form_ || form_.isAncestorOf(focused)) {
        return;
    }
    focused->clearFocus();
    if (focused && focused->isVisible()) {
        focused->setFocus(Qt::OtherFocusReason);
    }
}

bool SettingsBarCtrl::pageRefused(const char* page) const
{
    return std::any_of(refusals_.begin(), refusals_.end(),
                       [page](const std::pair<std::string, QString>& entry) { return entry.first == page; });
}

int SettingsBarCtrl::askSave(const QString& text, QMessageBox::StandardButtons buttons)
{
    takeTypedValue();
    if (!modified_) {
        return QMessageBox::Yes;
    }
    const QString question = text.isEmpty() ? QObject::tr("Settings have changed, save these settings?") : text;
    if (buttons == QMessageBox::NoButton) {
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    QCustomMessageBox box(QMessageBox::Warning, QString(), question, buttons, nullptr, Qt::FramelessWindowHint);
    const int answer = box.exec();
    if (answer == QMessageBox::Save || answer == QMessageBox::Yes) {
        // A refused field keeps the operator where the field is.
        const bool refused = !refusal().isEmpty();
        save();
        if (refused && (buttons & QMessageBox::Cancel) != 0) {
            return QMessageBox::Cancel;
        }
    } else if (answer == QMessageBox::No) {
        revert(true);
    }
    return answer;
}

void SettingsBarCtrl::sendToServer(TNVPacket& packet)
{
    if (currentServer_) {
        ConnectionOf(*currentServer_).SendPacket(&packet);
    }
}

void SettingsBarCtrl::setRefusal(const std::string& page, const QString& reason)
{
    const auto found =
        std::find_if(refusals_.begin(), refusals_.end(),
                     [&page](const std::pair<std::string, QString>& entry) { return entry.first == page; });
    if (reason.isEmpty()) {
        if (found != refusals_.end()) {
            refusals_.erase(found);
        }
    } else if (found != refusals_.end()) {
        found->second = reason;
    } else {
        refusals_.emplace_back(page, reason);
    }
    showRefusal();
}

QString SettingsBarCtrl::refusal() const
{
    if (refusals_.empty()) {
        return QString();
    }
    const std::string tab = currentTab();
    for (const auto& [page, reason] : refusals_) {
        if (page == tab) {
            return reason;
        }
    }
    return QString::fromStdString(refusals_.front().first) + QStringLiteral(": ") + refusals_.front().second;
}

void SettingsBarCtrl::showRefusal()
{
    form_.setRefusal(refusal());
}

bool SettingsBarCtrl::save()
{
    takeTypedValue();
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        vms_common::logger::Logger::instance().warningf("Settings not saved: %s", refused.toStdString().c_str());
        if (showSaveFailure) {
            showSaveFailure(QObject::tr("Not saved: %1. Correct the field, then save again.").arg(refused));
        }
        return false;
    }
    if (!modified_) {
        return true;
    }
    bool stillChanged = false;
    // What could not be stored; those pages keep their changes and the operator is told.
    QStringList notStored;
    QStringList notSent;
    {
        const SettingsBarWaitCursor cursor;
        if (pages.get<ICtrlServers>() && pages.get<ICtrlServers>()->isChanged()) {
            pages.get<ICtrlServers>()->save();
            // Settings the server could not be sent stay on their tabs.
            if (pages.get<ICtrlServers>()->isChanged()) {
                notSent << QObject::tr("the server settings");
            }
        }
        if (pages.get<ISetupDevicesCtrl>() && pages.get<ISetupDevicesCtrl>()->isChanged()) {
            stillChanged = pages.get<ISetupDevicesCtrl>()->ctrl().saveActivePage();
        }
        if (pages.get<ISetupProfilesAdminCtrl>() && pages.get<ISetupProfilesAdminCtrl>()->isChanged()) {
            pages.get<ISetupProfilesAdminCtrl>()->ctrl().commitPendingEdits();
        }
        if (pages.get<IViewerMacrosConfigCtrl>() && pages.get<IViewerMacrosConfigCtrl>()->isChanged()) {
            pages.get<IViewerMacrosConfigCtrl>()->save();
            settingsBarAudit("%s;ViewerMacroSaved;Operator;Setup");
        }
        if (liveControls && liveControls->modified) {
            liveControls->save();
        }
        // The user server's texts are taken off their pages' unsaved state only once the logged-in link
        // took them; the OSD styles and on-screen messages go with the layouts.
        if (pages.layouts && pages.layouts->hooks().layoutsChanged) {
            std::string text;
            pages.layouts->layoutsText(text);
            if (userServer && userServer->storeLayouts(text)) {
                userServer->storeOsdStyles(pages.layouts->displayStyles().osdStylesText());
                userServer->storeOnScreenMessages(pages.layouts->displayStyles().osmStylesText());
            } else {
                pages.layouts->setLayoutsChanged(true);
                notStored << QObject::tr("the layouts");
            }
        }
        if (pages.multiLayouts && pages.multiLayouts->isChanged()) {
            if (userServer && userServer->storeMultiLayouts(pages.multiLayouts->multiLayoutsText())) {
                pages.multiLayouts->clearChanged();
            } else {
                notStored << QObject::tr("the multi-layouts");
            }
        }
        if (pages.videoWall && pages.videoWall->isChanged()) {
            if (userServer && userServer->storeVideoWall(pages.videoWall->videoWallText())) {
                pages.videoWall->clearChanged();
            } else {
                notStored << QObject::tr("the video wall");
            }
        }
        if (pages.get<IMonitorsCtrl>() && pages.get<IMonitorsCtrl>()->isChanged()) {
            // Its edits are applied (its changed mark cleared) only once the text is stored.
            if (userServer && userServer->storeMonitors(pages.get<IMonitorsCtrl>()->monitorsText())) {
                pages.get<IMonitorsCtrl>()->applyEdits();
                pages.get<IMonitorsCtrl>()->notifyViews();
            } else {
                notStored << QObject::tr("the monitors");
            }
        }
        if (pages.get<ISetupPosCtrl>() && pages.get<ISetupPosCtrl>()->isChanged() && !savePos()) {
            stillChanged = true;
            notSent << QObject::tr("the POS settings");
        }
        if (pages.get<ICalendarCtrl>() && pages.get<ICalendarCtrl>()->isChanged() && !saveCalendar()) {
            notSent << QObject::tr("the calendar");
        }
        if (pages.get<IServerMacrosConfigCtrl>() && pages.get<IServerMacrosConfigCtrl>()->isChanged()) {
            pages.get<IServerMacrosConfigCtrl>()->save();
        }
        if (pages.get<ICtrlPlugins>() && pages.get<ICtrlPlugins>()->isChanged()) {
            pages.get<ICtrlPlugins>()->save();
        }
        if (clientSettingsChanged && saveClientSettings && clientSettingsChanged()) {
            saveClientSettings();
        }
        TNVPacket saved(0x401100CC);
        sendToServer(saved);
        stillChanged = stillChanged || !notStored.isEmpty() || !notSent.isEmpty();
        modified_ = stillChanged;
        enableEditButtons(stillChanged);
        updateButtons(false);
    }
    if (notStored.isEmpty() && notSent.isEmpty()) {
        return true;
    }
    QStringList lines;
    if (!notStored.isEmpty()) {
        lines << QObject::tr("Not saved: %1. The user server did not take them (no connection to it).")
                     .arg(notStored.join(QStringLiteral(", ")));
    }
    if (!notSent.isEmpty()) {
        lines << QObject::tr("Not saved: %1. They could not be sent to the recording server.")
                     .arg(notSent.join(QStringLiteral(", ")));
    }
    lines << QObject::tr("Your changes are kept; save them again.");
    vms_common::logger::Logger::instance().warningf("Settings not saved: %s",
                                                    lines.join(QLatin1Char(' ')).toStdString().c_str());
    if (showSaveFailure) {
        showSaveFailure(lines.join(QLatin1Char('\n')));
    }
    return false;
}

bool SettingsBarCtrl::savePos()
{
    if (!currentServer_) {
        return false;
    }
    // Only the texts that hold an edit go: a saved port must not write the FTP connection again. A change the
    // page places in neither (it says it is modified all the same) sends both, as the page stands.
    bool sendPos = pages.get<ISetupPosCtrl>()->posSettingsChanged();
    bool sendFtp = pages.get<ISetupPosCtrl>()->ftpSettingsChanged();
    if (!sendPos && !sendFtp) {
        sendPos = true;
        sendFtp = true;
    }
    // Both texts are enciphered with the site key set and empty without one: then none goes (the server
    // would take an empty text for settings to clear) and the page keeps its edits.
    const std::string posText = sendPos ? pages.get<ISetupPosCtrl>()->posSettingsText() : std::string();
    const std::string ftpText = sendFtp ? pages.get<ISetupPosCtrl>()->pumpSettingsText() : std::string();
    if ((sendPos && posText.empty()) || (sendFtp && ftpText.empty())) {
        vms_common::logger::Logger::instance().error(
            "POS settings not saved: no site key, or a value the settings text cannot carry");
        return false;
    }
    if (sendPos) {
        TNVPacket posSettings(0x401100FE);
        vms_common::network::NVPacketTextWriter(posSettings).write(posText);
        sendToServer(posSettings);
    }
    if (sendFtp) {
        TNVPacket ftpSettings(0x401100FD);
        vms_common::network::NVPacketTextWriter(ftpSettings).write(ftpText);
        sendToServer(ftpSettings);
    }
    // Only once both are queued: the audit says they were saved, and the page is no longer modified.
    settingsBarAudit("%s;PosSaved;Operator;Setup");
    pages.get<ISetupPosCtrl>()->reset(0);
    return true;
}

bool SettingsBarCtrl::saveCalendar()
{
    ICalendarCtrl& calendar = *pages.get<ICalendarCtrl>();
    // Enciphered with the site key set; without one, or without a server to send it to, nothing goes and the
    // page keeps its edits (and "no site key" is logged).
    const std::string calendarText = calendar.model().calendar.getCalendarIniText();
    if (!currentServer_ || calendarText.empty()) {
        return false;
    }
    calendar.applyEdits();
    // The week alone: the page edits no profile, and a rename of each unchanged profile would write the
    // Profiles page's records (and tell every client of the server of a change nobody made).
    TNVPacket calendarPacket(0x401100DB);
    vms_common::network::NVPacketTextWriter(calendarPacket).write(calendarText);
    sendToServer(calendarPacket);
    settingsBarAudit("%s;CalendarSaved;Operator;Setup");
    return true;
}

void SettingsBarCtrl::revert(bool fromQuestion)
{
    takeTypedValue();
    // A refused field is an edit too: Revert puts back what its server holds.
    if (!modified_ && refusals_.empty()) {
        return;
    }
    {
        const SettingsBarWaitCursor cursor;
        if (pages.database) {
            pages.database->revertEdits();
        }
        if (pages.match) {
            pages.match->revertEdits();
        }
        if (pages.search) {
            pages.search->revertEdits();
        }
        if (events) {
            events->reset();
        }
        if (liveControls) {
            liveControls->setActiveViewer(nullptr);
            // A refused port is an edit too: the stored settings read again replace it.
            if (liveControls->modified || pageRefused("System")) {
                liveControls->load();
            }
        }
        if (pages.get<IMonitorsCtrl>() && pages.get<IMonitorsCtrl>()->isChanged()) {
            pages.get<IMonitorsCtrl>()->revert();
            if (pages.videoWall) {
                pages.videoWall->reload();
            }
        }
        if (pages.multiLayouts && pages.multiLayouts->isChanged()) {
            pages.multiLayouts->revert();
        }
        if (pages.layouts && pages.layouts->hooks().layoutsChanged) {
            // "No" to the question is asked as the page is left, which drops the choice anyway.
            setupLayoutsRevert(*pages.layouts, !fromQuestion);
            if (userServer) {
                userServer->requestOsdStyles();
                userServer->requestOnScreenMessages();
            }
        }
        if (pages.videoWall && pages.videoWall->isChanged()) {
            pages.videoWall->reload();
        }
        if (pages.get<ICalendarCtrl>() && pages.get<ICalendarCtrl>()->isChanged()) {
            pages.get<ICalendarCtrl>()->revert();
        }
        if (pages.get<IServerMacrosConfigCtrl>() && pages.get<IServerMacrosConfigCtrl>()->isChanged()) {
            pages.get<IServerMacrosConfigCtrl>()->revert();
        }
        if (pages.get<IViewerMacrosConfigCtrl>() && pages.get<IViewerMacrosConfigCtrl>()->isChanged()) {
            pages.get<IViewerMacrosConfigCtrl>()->revert();
            if (userServer) {
                userServer->requestViewerMacros();
            }
        }
        if (pages.get<ICtrlServers>() && (pages.get<ICtrlServers>()->isChanged() || pageRefused("Servers"))) {
            pages.get<ICtrlServers>()->revert();
        }
        if (pages.get<ICtrlPlugins>() && pages.get<ICtrlPlugins>()->isChanged()) {
            pages.get<ICtrlPlugins>()->revert();
        }
        // The pages of a recording server show again what it sent them, and ask it once more; nothing is
        // written.
        if (pages.get<ISetupProfilesAdminCtrl>() && pages.get<ISetupProfilesAdminCtrl>()->isChanged()) {
            pages.get<ISetupProfilesAdminCtrl>()->revert();
            if (currentServer_) {
                KovaServerCommands& commands = CommandsOf(*currentServer_);
                commands.SendStartupRequest(KovaServerCommands::StartupDeviceList);
                commands.SendStartupRequest(KovaServerCommands::StartupProfileList);
            }
        }
        if (pages.get<ISetupPosCtrl>() && (pages.get<ISetupPosCtrl>()->isChanged() || pageRefused("POS"))) {
            pages.get<ISetupPosCtrl>()->revert();
            if (currentServer_) {
                KovaServerCommands& commands = CommandsOf(*currentServer_);
                commands.SendStartupRequest(KovaServerCommands::StartupDeviceList);
                commands.requestCommandF5();
                commands.requestCommandF3();
                commands.requestCommandF4();
            }
        }
        if (pages.get<ISetupDevicesCtrl>() && pages.get<ISetupDevicesCtrl>()->isChanged()) {
            pages.get<ISetupDevicesCtrl>()->revert();
        }
        TNVPacket reverted(0x401100CD);
        sendToServer(reverted);
        modified_ = false;
        enableEditButtons(false);
        updateButtons(false);
    }
    reloadCurrentPage();
}

void SettingsBarCtrl::sendLocalMonitors()
{
    vms_common::logger::Logger::instance().info("[Migrate Monitors] - sending local monitors ini");
    if (!pages.get<IMonitorsCtrl>()) {
        setupPageMissing("Monitors");
        return;
    }
    if (userServer) {
        userServer->migrateLocalMonitors(pages.get<IMonitorsCtrl>()->localMonitorsText());
    }
}

void SettingsBarCtrl::deviceChangedForMacros(uint64_t serverId, int deviceId, const std::string& text, bool flag)
{
    if (pages.get<IViewerMacrosConfigCtrl>()) {
        pages.get<IViewerMacrosConfigCtrl>()->editing().updateDeviceLocation(serverId, deviceId, text, flag);
    }
    if (pages.get<IServerMacrosConfigCtrl>()) {
        pages.get<IServerMacrosConfigCtrl>()->editing().updateDeviceLocation(serverId, deviceId, text, flag);
    }
}
