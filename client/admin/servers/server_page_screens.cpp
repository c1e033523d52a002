#include "client/admin/servers/server_page_screens.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/new_ip_server_dialog.h"
#include "client/admin/servers/server_discovery_dialog.h"
#include "client/admin/servers/server_list_view.h"
#include "common/base/text/text_conversions.h"
#include "common/model/discovery/device_description.h"
#include "common/model/server/server_info_list.h"
#include "common/system/logger/logger.h"
#include "ui_server_list_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QMessageBox>

namespace {

using ctrl_servers_details::serversSkipped;

}  // namespace

ServerPageScreens::ServerPageScreens(Context context, Steps steps) : context_(context), steps_(std::move(steps))
{
}

ServerPageScreens::~ServerPageScreens()
{
    closeDialogs();
    deletePage();
}

bool ServerPageScreens::widgetsAvailable()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        vms_common::logger::Logger::instance().info(
            "CtrlServers::init: no widget application; the servers page is not made");
        return false;
    }
    return true;
}

void ServerPageScreens::closeDialogs()
{
    addressDialog_.reset();
    discoveryDialog_.reset();
}

void ServerPageScreens::deletePage()
{
    if (page_ != nullptr) {
        TfoKovaServers* page = page_;
        forgetPage();
        delete page;
    }
}

void ServerPageScreens::forgetPage()
{
    for (GenericView* view : views_) {
        context_.infos.removeView(view);
    }
    views_.clear();
    QObject::disconnect(pageGone_);
    page_ = nullptr;
    listView_ = nullptr;
}

void ServerPageScreens::create()
{
    if (page_ != nullptr) {
        return;
    }
    page_ = new TfoKovaServers();
    listView_ = new ServerListView(page_->listFrame());
    page_->listFrame()->layout()->addWidget(listView_);
    // Most sessions never open the setup mode: the page and its list follow the servers while they show.
    page_->heldUpdates().setEnabled(true);
    listView_->heldUpdates().setEnabled(true);
    views_ = {page_, listView_};
    for (GenericView* view : views_) {
        context_.infos.addView(view);
    }
    pageGone_ = QObject::connect(page_, &QObject::destroyed, [this] { forgetPage(); });
    ServerListView& view = *listView_;
    view.onBeforeServerChange = [this] {
        if (!context_.askSaveChanges) {
            return 0;
        }
        QString text;
        int buttons = 0;
        return context_.askSaveChanges(text, buttons);
    };
    view.onSearchTextChanged = [this] {
        context_.infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
        dropFilteredSelection();
    };
    view.onCurrentServerChanged = [this] { steps_.selectServer(listView_->currentRow()); };
    view.onDeleteKeyPressed = [this] { steps_.deleteSelected(); };
    view.onItemDoubleClicked = [this] { steps_.editSelected(); };
    addressDialog_ = std::make_unique<TfoNewIpServer>();
    addressDialog_->checkAddress = [this](const std::string& address) { return steps_.checkAddress(address); };
    addressDialog_->hide();
    if (!context_.askAddress) {
        context_.askAddress = [this](const std::string& address, std::string& accepted) {
            const bool confirmed = addressDialog_->execWithAddress(QString::fromStdString(address));
            accepted = kova::trim(addressDialog_->address().toStdString());
            return confirmed && !accepted.empty();
        };
    }
    discoveryDialog_ = std::make_unique<TfoServerList>();
    discoveryDialog_->init();
    discoveryDialog_->hide();
    discoveryDialog_->isAddressAcceptable = [this](const std::string& address) {
        return steps_.checkAddress(address) == 0;
    };
    discoveryDialog_->onOk = [this] { steps_.addDiscovered(discoveryDialog_->selectedAddresses()); };
    discoveryDialog_->onFind = [this] {
        if (context_.startDiscovery) {
            context_.startDiscovery();
        } else {
            serversSkipped("startDiscovery");
        }
    };
    if (!context_.openDiscovery) {
        context_.openDiscovery = [this] { discoveryDialog_->execSearch(); };
    }
}

void ServerPageScreens::dropFilteredSelection()
{
    // A server the search hides is no longer the one the tabs may describe: the first server still shown is
    // selected instead, none when the search hides them all (after the save question, whose Cancel keeps it).
    if (listView_ == nullptr) {
        return;
    }
    const int row = listView_->currentRow();
    const ServerListItem* item = row >= 0 ? listView_->rowWidget(row) : nullptr;
    if (item == nullptr || !item->isHidden()) {
        return;
    }
    if (listView_->onBeforeServerChange && listView_->onBeforeServerChange() == QMessageBox::Cancel) {
        return;
    }
    int shown = -1;
    for (int index = 0; index < listView_->form()->lwServerList->count() && shown < 0; ++index) {
        const ServerListItem* candidate = listView_->rowWidget(index);
        if (candidate != nullptr && !candidate->isHidden()) {
            shown = index;
        }
    }
    steps_.selectServer(shown);
    if (shown < 0) {
        // The list keeps its row when the infos have no current entry: the hidden row is let go here.
        listView_->selectRow(-1);
    }
}

void ServerPageScreens::setReadOnly(bool readOnly)
{
    if (page_ != nullptr) {
        page_->readOnly = readOnly;
        listView_->readOnly = readOnly;
    }
}

void ServerPageScreens::discoveryFinished(const DeviceDescriptions& found)
{
    ++discoveryRuns_;
    discovered_.clear();
    for (const vms_common::kova_core::TDeviceDescription* description : found) {
        if (description != nullptr) {
            discovered_.emplace_back(description->getName(), description->getIpAddress());
            if (discoveryDialog_) {
                discoveryDialog_->addServer(*description);
            }
        }
    }
    if (discoveryDialog_) {
        discoveryDialog_->setSearching(false);
    }
}
