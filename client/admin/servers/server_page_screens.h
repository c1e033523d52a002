// ServerPageScreens: the servers page and its list view, both following the server infos, and the page's two
// dialogs: the address dialog of a new or edited server and the discovery dialog with the servers the last
// discovery found. The list view's and the dialogs' choices go to the owner's steps.
//
//   ServerPageScreens screens(context, steps);
//   if (ServerPageScreens::widgetsAvailable()) screens.create();
//
// The settings bar's page area may take the page as its child: the page then goes with the area, and this
// object forgets it. UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GenericView;
class ServerListView;
class TfoKovaServers;
class TfoNewIpServer;
class TfoServerList;

namespace vms_common::kova_core {
class TDeviceDescription;
class TKovaServerInfoList;
}  // namespace vms_common::kova_core

class ServerPageScreens {
public:
    using DeviceDescriptions = kova::TSharedSafeTypedList<vms_common::kova_core::TDeviceDescription*>;

    // What the owner holds and the screens read; askAddress and openDiscovery are installed by create when
    // empty.
    struct Context {
        vms_common::kova_core::TKovaServerInfoList& infos;
        const std::function<int(QString& text, int& buttons)>& askSaveChanges;
        const std::function<void()>& startDiscovery;
        std::function<bool(const std::string& address, std::string& accepted)>& askAddress;
        std::function<void()>& openDiscovery;
    };
    // The owner's own steps, for the list view's and the dialogs' choices.
    struct Steps {
        std::function<void(int row)> selectServer;
        std::function<void()> deleteSelected;
        std::function<void()> editSelected;
        std::function<int32_t(const std::string& address)> checkAddress;
        std::function<void(const std::vector<std::string>& addresses)> addDiscovered;
    };

    ServerPageScreens(Context context, Steps steps);
    // The dialogs and the page (when still this object's) go.
    ~ServerPageScreens();
    ServerPageScreens(const ServerPageScreens&) = delete;
    ServerPageScreens& operator=(const ServerPageScreens&) = delete;

    // True when the program has a widget application (else no screen is made), logged when false.
    static bool widgetsAvailable();
    // The page (hidden), its list view and the dialogs, registered with the infos. Once while the page lives.
    void create();
    // The dialogs go.
    void closeDialogs();
    // The page goes when it is still this object's, its views unregistered first.
    void deletePage();
    void setReadOnly(bool readOnly);

    // The servers of a discovery, in the order found: kept, and handed to the discovery dialog, which stops
    // searching.
    void discoveryFinished(const DeviceDescriptions& found);
    // Name and address of each server of the last discovery.
    const std::vector<std::pair<std::string, std::string>>& discovered() const { return discovered_; }
    // How many discoveries have ended (each run of the discovery task tells its end).
    int discoveryRuns() const { return discoveryRuns_; }

    // Null before create and after the page went.
    TfoKovaServers* page() const { return page_; }
    // Owned by the page.
    ServerListView* listView() const { return listView_; }
    TfoNewIpServer* addressDialog() const { return addressDialog_.get(); }
    TfoServerList* discoveryDialog() const { return discoveryDialog_.get(); }

private:
    // The page's views unregistered and the page forgotten (it is going, or gone).
    void forgetPage();
    // After a search: a selected server that no longer shows gives way to the first one shown (none when
    // none shows).
    void dropFilteredSelection();

    Context context_;
    Steps steps_;
    // Owned by this object until a parent takes it.
    TfoKovaServers* page_ = nullptr;
    // Not owned: a child of the page's list frame.
    ServerListView* listView_ = nullptr;
    std::vector<GenericView*> views_;
    QMetaObject::Connection pageGone_;
    std::unique_ptr<TfoNewIpServer> addressDialog_;
    std::unique_ptr<TfoServerList> discoveryDialog_;
    std::vector<std::pair<std::string, std::string>> discovered_;
    int discoveryRuns_ = 0;
};
