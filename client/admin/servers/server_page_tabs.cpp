#include "client/admin/servers/server_page_tabs.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "common/base/strings/string_list.h"
#include "common/link_records/status/system_status_document.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"

#include <QFrame>

#include <utility>

namespace {

using ctrl_servers_details::serversSkipped;
using vms_common::kova_core_client::TKovaServer;

}  // namespace

ServerPageTabs::ServerPageTabs(Context context, Steps steps) : context_(context), steps_(std::move(steps))
{
}

ServerPageTabs::~ServerPageTabs() = default;

void ServerPageTabs::create(TfoKovaServers& page, bool readOnly)
{
    general_ = std::make_unique<CtrlServerTabGeneral>(&context_.serverCtrl);
    general_->onSettingsChanged = [this](bool changed) { steps_.settingsChanged(changed); };
    general_->setParentWidget(page.generalFrame());
    general_->init(&context_.infos);
    const auto refusalChanged = [this](const QString&) {
        if (steps_.refusalChanged) {
            steps_.refusalChanged();
        }
    };
    if (ServerTabGeneralView* view = general_->view()) {
        view->onRefusalChanged = refusalChanged;
    }
    if (!context_.onDatabaseOptions) {
        context_.onDatabaseOptions = [this](const vms_common::database::config::Options& options) {
            general_->databaseOptionsReceived(options);
        };
    }
    if (!context_.onDatabaseStatus) {
        context_.onDatabaseStatus = [this](const vms_common::database::config::Options& options, bool connected) {
            general_->setDatabaseStatus(connected, options);
        };
    }
    if (!context_.onDatabaseNotification) {
        context_.onDatabaseNotification = [this](const vms_common::database::config::Notification& notice) {
            general_->showDatabaseNotification(notice);
        };
    }

    advanced_ = std::make_unique<CtrlServerTabAdvanced>();
    advanced_->onRestartServer = [this] { steps_.restartServer(); };
    advanced_->onSettingsChanged = [this](bool changed) { steps_.settingsChanged(changed); };
    advanced_->setParentWidget(page.advancedFrame());
    advanced_->init();
    if (ServerTabAdvancedView* view = advanced_->view()) {
        view->onRefusalChanged = refusalChanged;
    }
    advanced_->setSettings(nullptr, false);

    clientConnection_ = std::make_unique<CtrlServerTabClientConnection>();
    clientConnection_->onSettingsChanged = [this](bool changed) { steps_.settingsChanged(changed); };
    clientConnection_->onLoginChanged = [this] { steps_.applyLogin(); };
    clientConnection_->onAskSaveChanges = [this](const QString& text,
                                                 const QFlags<QMessageBox::StandardButton>& buttons) {
        if (!context_.askSaveChanges) {
            return 0;
        }
        QString question = text;
        int asked = static_cast<int>(buttons);
        return context_.askSaveChanges(question, asked);
    };
    clientConnection_->setParentWidget(page.clientSettingsFrame());
    clientConnection_->init(&context_.infos);

    clientConnectionStatus_ =
        std::make_unique<CtrlClientConnectionStatus>(std::make_unique<ClientConnectionStatusView>());
    clientConnectionStatus_->init();
    if (!context_.onShowOpenConnections) {
        context_.onShowOpenConnections = [this] { clientConnectionStatus_->showDialog(); };
    }

    serverStatus_ = std::make_unique<CtrlServerTabServerStatus>();
    serverStatus_->onShowOpenConnections = [this] {
        if (context_.onShowOpenConnections) {
            context_.onShowOpenConnections();
        } else {
            serversSkipped("onShowOpenConnections");
        }
    };
    serverStatus_->setParentWidget(page.serverStatusFrame());
    serverStatus_->init();

    plavikCountries_ = std::make_unique<CtrlPlavikAvailableCountries>();
    plavikCountries_->placeView(page.plavikFrame());
    plavikCountries_->init();
    plavikCountries_->onModified = [this](bool changed) { steps_.settingsChanged(changed); };
    plavikCountries_->setReadOnly(readOnly);
    if (!context_.selectCountries) {
        context_.selectCountries = [this](const std::string& names) {
            return plavikCountries_->selectCountries(names);
        };
    }
}

QString ServerPageTabs::refusal() const
{
    const ServerTabGeneralView* general = general_ ? general_->view() : nullptr;
    if (general != nullptr && !general->refusal().isEmpty()) {
        return general->refusal();
    }
    const ServerTabAdvancedView* advanced = advanced_ ? advanced_->view() : nullptr;
    return advanced != nullptr ? advanced->refusal() : QString();
}

void ServerPageTabs::refresh(TKovaServer* liveServer)
{
    if (general_) {
        general_->refreshClusterStatus();
    }
    if (advanced_) {
        if (liveServer != nullptr) {
            advanced_->setSettings(liveServer->Lists().settings.get(), liveServer->serverSettingsFlag.load());
        } else {
            advanced_->setSettings(nullptr, false);
        }
    }
    if (liveServer == nullptr) {
        if (clientConnectionStatus_) {
            clientConnectionStatus_->update(nullptr);
        }
        if (serverStatus_) {
            serverStatus_->clear();
        }
    }
    if (plavikCountries_) {
        // Without a live server the list is empty rather than the previous server's: a click on that list
        // would otherwise be saved into this server's settings.
        kova::StringList installed;
        kova::StringList active;
        if (liveServer != nullptr && liveServer->Lists().settings) {
            vms_common::kova_core::TKovaSettings& settings = *liveServer->Lists().settings;
            settings.lockRead();
            installed.setDelimitedText(settings.PlavikInstalledCountries->getText(), ",");
            active.setDelimitedText(settings.PlavikAvailableCountries->getText(), ",");
            settings.unlockRead();
        }
        plavikCountries_->setCountries(installed, active);
        plavikCountries_->modified = false;
    }
}

void ServerPageTabs::clearModified()
{
    if (general_) {
        general_->modified = false;
    }
    if (advanced_) {
        advanced_->modified = false;
    }
    if (clientConnection_) {
        clientConnection_->modified = false;
    }
    if (plavikCountries_) {
        plavikCountries_->modified = false;
    }
}

bool ServerPageTabs::isModified() const
{
    return (general_ && general_->modified) || (advanced_ && advanced_->modified) ||
           (clientConnection_ && clientConnection_->modified) || (plavikCountries_ && plavikCountries_->modified);
}

void ServerPageTabs::setReadOnly(bool readOnly)
{
    if (plavikCountries_) {
        plavikCountries_->setReadOnly(readOnly);
    }
}

void ServerPageTabs::systemStatusReceived(const std::string& xmlText)
{
    vms_common::kova_core::SystemStatusDocument document;
    if (!xmlText.empty()) {
        document.load(xmlText);
    }
    managementConnectionStatus_ = document.statusEventValue("managementconnectionstatus");
    if (general_) {
        general_->setManagementConnectionStatus(managementConnectionStatus_);
    }
    if (serverStatus_) {
        serverStatus_->setSystemStatus(document);
    }
    if (clientConnectionStatus_) {
        clientConnectionStatus_->update(&document);
    }
}
