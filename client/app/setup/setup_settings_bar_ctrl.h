// SettingsBarCtrl: the row of buttons under the setup pages (the form TfoSettings). It knows every setup
// page through one pages record, keeps the one modified flag for all of them, asks the operator whether
// changed settings are to be saved before a tab, the user or the program is left, and saves or reverts
// every changed page in a fixed order. For each tab it runs the hooks of the tab's row of the setup page
// table (setup_page_table.h), which prepare the page, the buttons shown and enabled, their actions and
// tooltips, and the settings-bar and server-picker frames of the main window.
//
//   SettingsBarCtrl bar;
//   bar.pages = pages;                 // filled by the main controller from both mode controllers
//   bar.menu = &menu; bar.userServer = &userServer; bar.liveControls = &live; bar.events = &events;
//   bar.attachForm(panel->paSetupButtons); bar.attachPages(panel->paLayout);
//   bar.init();                        // once, before the bar or the menu is used
//   bar.setRights(rights);             // after each login, before the menu gets the same
//
// It is the setup page controller the connection-status handler reloads the current page through. Map
// images and map items changed in their configuration controllers count as changes while the setup mode
// is on. UI thread only; every question it asks runs a nested event loop.
#pragma once

#include "client/admin/settings_bar.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/views/config/data_changed_notifier.h"
#include "client/widgets/inputs/spin_box_typed_watch.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/server_connection_status.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class CtrlMenuSetup;
class TCtrlEventList;
class TCtrlLayout;
class TCtrlLiveControls;

namespace vms_common::kova_core_client {
class TCtrlUserServerConnection;
}

// The setup page controllers the settings bar works on, each under its tab's name (its row's key) as the type
// it was given as, and the partners saved and reverted with them. None owned; each may be null (not there)
// while its controller is not.
//
//   pages.set<ISetupDevicesCtrl>(devices);
//   if (ISetupDevicesCtrl* devices = pages.get<ISetupDevicesCtrl>()) ...
class SettingsBarPages {
public:
    // The page under its type's key; null takes the key's page out.
    template <typename Page>
    void set(Page* page)
    {
        setAt<Page>(SetupPageKeyOf<Page>::value, page);
    }
    // The same under the given key (a page known by its tab's name alone is kept as ISetupPage).
    template <typename Page>
    void setAt(const std::string& key, Page* page)
    {
        if (page == nullptr) {
            pages_.erase(key);
        } else {
            // By the pointer's type: the page's class may be only declared where it is kept.
            pages_[key] = {page, &typeid(Page*)};
        }
    }
    // The page under its type's key, when it was given as that type; null otherwise.
    template <typename Page>
    Page* get() const
    {
        return page<Page>(SetupPageKeyOf<Page>::value);
    }
    template <typename Page>
    Page* page(const std::string& key) const
    {
        const auto found = pages_.find(key);
        return found == pages_.end() || *found->second.type != typeid(Page*) ? nullptr
                                                                             : static_cast<Page*>(found->second.page);
    }
    // The page kept under the tab's name alone; null when none is.
    ISetupPage* tabPage(const std::string& tab) const { return page<ISetupPage>(tab); }

    // "Layouts": the layout controller, whose own hooks say what the tab changed.
    TCtrlLayout* layouts = nullptr;
    IMultiLayoutCtrl* multiLayouts = nullptr;  // saved and reverted with the layouts
    IVideoWallCtrl* videoWall = nullptr;  // part of "Monitors"
    ITCtrlLayoutDatabase* database = nullptr;  // reverted only
    ITCtrlLayoutMatch* match = nullptr;  // reverted only
    ITCtrlLayoutKovaSearch* search = nullptr;  // reverted only

private:
    struct Held {
        void* page;
        const std::type_info* type;
    };
    std::map<std::string, Held> pages_;
};

class SettingsBarCtrl : public BaseDataChangedNotifier, public vms_common::kova_core_client::ISetupPageController {
    Q_OBJECT

public:
    SettingsBarCtrl();
    ~SettingsBarCtrl() override;
    SettingsBarCtrl(const SettingsBarCtrl&) = delete;
    SettingsBarCtrl& operator=(const SettingsBarCtrl&) = delete;

    // The form into the frame's layout.
    void attachForm(QWidget* frame);
    // The page widgets into the area's layout, in the record's order.
    void attachPages(QWidget* area);
    // Once, after the pages record is filled: questions, tab functions, change callbacks, form callbacks.
    void init();
    // After init, once pages were added to the record (the setup mode's, made at its first entry, and
    // placed with attachPages): their callbacks and the operator's rights, as init and setRights gave the
    // others.
    void pagesAdded();
    // A copy of the operator's settings; the devices and profiles pages get the same.
    void setRights(const vms_common::kova_core_client::OperatorRights& rights);
    void setServer(vms_common::kova_core_client::TKovaServer* server);
    void serverConnectionChanged(vms_common::kova_core_client::TKovaServer* server, bool connected);
    void setModified(bool modified);
    // Yes without a question while nothing is modified; otherwise the question (the default text and
    // Yes, No and Cancel when none are given): Save or Yes saves, No reverts (with true). The answer is
    // returned; Cancel tells the caller to stay.
    int askSave(const QString& text = QString(), QMessageBox::StandardButtons buttons = QMessageBox::NoButton);
    // Every changed page in the fixed order; nothing while nothing is modified. A page whose settings could
    // not be stored (the user-server link down, no recording server or site key to send them) keeps its
    // changes, the bar stays modified and the operator is told once. While a field refuses its input nothing
    // is saved: the operator is told the field's reason, and false is returned.
    bool save();
    // The reason a field of the named page refuses its input; empty: every field of the page takes its input.
    // While any page's reason stands, Apply and Save stay disabled and the bar shows it.
    void setRefusal(const std::string& page, const QString& reason);
    // The first page's reason ("<page>: <reason>" for a page other than the current tab); empty when none.
    QString refusal() const;
    // Every changed page back in the fixed order; nothing while nothing is modified. `fromQuestion`: the
    // operator answered No to the save question.
    void revert(bool fromQuestion);
    // The local monitors to the user server (monitor migration).
    void sendLocalMonitors();
    void deviceChangedForMacros(uint64_t serverId, int deviceId, const std::string& text, bool flag);

    // ---- Per-tab preparation, by the rows of the setup page table
    void onTabShown(const std::string& name, bool message);
    void onTabHidden(const std::string& name);
    void updateButtons(bool message);
    void updateSettingsBarFrame();
    void updateServerPicker();

    // ---- For the hooks of the setup page table
    bool isConnected() const;
    bool hasServerManagement() const { return rights_.serverManagement; }
    bool hasViewerManagement() const { return rights_.viewerManagement; }
    bool isAdministrator() const { return rights_.givenFlag != 0; }
    // The function a page calls when its changed flag changes.
    ChangeCallback changeCallback();
    // The function a page calls when what its fields refuse changes; the reason goes under the page's name.
    RefusalCallback refusalCallback(const char* page);

    // ---- ISetupPageController
    vms_common::kova_core_client::TKovaServer* selectedServer() override { return currentServer_; }
    std::string currentPageName() override;
    void reloadCurrentPage() override;

    // Whether the tab's page is in the record or to be made at the first entry into the setup mode (the
    // menu offers only those).
    bool hasPage(const std::string& name) const;
    // Whether the tab's page is still to be made (by its tab name); empty: none is.
    std::function<bool(const std::string& name)> pageToBeMade;
    bool isModified() const { return modified_; }
    TfoSettings& form() { return form_; }
    const vms_common::kova_core_client::OperatorRights& rights() const { return rights_; }

    SettingsBarPages pages;
    CtrlMenuSetup* menu = nullptr;  // Not owned.
    TCtrlEventList* events = nullptr;  // Not owned.
    TCtrlLiveControls* liveControls = nullptr;  // Not owned.
    vms_common::kova_core_client::TCtrlUserServerConnection* userServer = nullptr;  // Not owned.
    // The main controller's client settings: whether they changed, and their save.
    std::function<bool()> clientSettingsChanged;
    std::function<void()> saveClientSettings;
    // Called whenever a tab is prepared, with its name.
    std::function<void(const std::string& name)> onTabPrepared;
    // Tells the operator which settings a save could not store (their pages keep the changes); a frameless
    // warning box unless replaced.
    std::function<void(const QString& text)> showSaveFailure;

protected:
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override;
    void onRowsChanged() override;

private:
    void markSetupChanged();
    // The focused field left, so that its page takes what was typed into it.
    void takeTypedValue();
    // Whether a field of the named page refuses its input.
    bool pageRefused(const char* page) const;
    // The questions and change callbacks of the pages in the record.
    void bindPages();
    void enableEditButtons(bool modified);
    // True when both POS texts were queued to the current server.
    bool savePos();
    // False when nothing was sent (no server, no site key): the page keeps its edits.
    bool saveCalendar();
    void sendToServer(vms_common::network::TNVPacket& packet);
    std::string currentTab() const;

    void showRefusal();

    TfoSettings form_;
    // The area the pages were placed in; its spin boxes say their range when they keep a typed value in it.
    QPointer<QWidget> pageArea_;
    // A spin box's page takes its value when the field is left; while a typed text differs from the stored
    // one, Save and Revert light all the same, since a click on Save takes it.
    SpinBoxTypedWatch typed_;
    // (page name, reason) of every page whose fields refuse their input, in the order they first refused.
    std::vector<std::pair<std::string, QString>> refusals_;
    vms_common::kova_core_client::TKovaServer* currentServer_ = nullptr;  // Not owned.
    bool modified_ = false;
    vms_common::kova_core_client::OperatorRights rights_{std::string(), std::string(), 0};
};
