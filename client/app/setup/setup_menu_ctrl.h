// CtrlMenuSetup: the row of tabs that heads the setup mode. It builds the tabs from the operator's rights,
// keeps the current tab, asks before the current tab is left, tells the settings bar when a tab is left and
// when one is shown, inserts and removes the four tabs that follow the recording server chosen for setup
// (the tabs around the current one move, and the current one stays the page shown; removing the current
// tab leaves it and enters the tab the bar moves to), and moves between tabs with Ctrl+Tab and
// Ctrl+Shift+Tab.
//
//   CtrlMenuSetup menu;
//   menu.setLayoutPanel(panel); menu.setTabFrame(panel->paTabs); ...
//   menu.init();
//   settingsBar.init();                 // installs the leave question and the tab-shown/hidden functions
//   menu.setRights(rights);             // after each login: the tabs of the operator's rights
//   menu.showMenu();                    // entering setup mode
//
// Tab names are untranslated English identifiers ("Servers", "Layouts"...) shared with the settings bar and
// the setup-mode controller; only the captions are translated. A tab whose page is not available
// (tabAvailable answers false) is not offered. UI thread only.
#pragma once

#include "common/server_link/rights/operator_rights.h"

#include <QObject>
#include <QPointer>
#include <QTabBar>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QWidget;

class CtrlMenuSetup : public QObject {
    Q_OBJECT

public:
    // One tab of the bar, in bar order.
    struct Tab {
        std::string name;
        // Null for every tab but "Layouts". Not owned.
        QWidget* page = nullptr;
    };

    // The name the bar's entry of a page widget goes by.
    static constexpr const char* kLayouts = "Layouts";

    explicit CtrlMenuSetup(QObject* parent = nullptr);
    // Hides the tab bar, takes it out of its parent and deletes it.
    ~CtrlMenuSetup() override;
    CtrlMenuSetup(const CtrlMenuSetup&) = delete;
    CtrlMenuSetup& operator=(const CtrlMenuSetup&) = delete;

    // The main window's frames (not owned), before init.
    void setLayoutPanel(QWidget* panel) { layoutPanel_ = panel; }
    void setTabFrame(QWidget* frame) { tabFrame_ = frame; }
    void setServerPickerFrame(QWidget* frame) { serverPickerFrame_ = frame; }
    void setSettingsBarFrame(QWidget* frame) { settingsBarFrame_ = frame; }

    // The tab bar ("SetupTabBar", not expanding) into the tab frame's layout; once.
    void init();
    // A copy of the operator's settings; the tabs are built when they are not built for this login.
    void setRights(const vms_common::kova_core_client::OperatorRights& rights);
    void showMenu();
    void leaveCurrentTab();
    // Shown with the process-wide setup-mode flag when show and the setup flag are set, else hidden.
    void setSettingsBarVisible(bool show);
    // The row of tabs over the setup pages; hidden, it takes the server picker with it (the live mode shows
    // its layouts where both were).
    void setMenuVisible(bool show);
    // An optional tab of the setup page table ("Edge Server", "Citilog", "POS", "Failover") goes in (with
    // "ServerManagement") or out.
    void showOptionalTab(const std::string& name, bool show);
    // Logout and program stop: the frames hidden, the current tab left, no tabs built.
    void stop();
    // Ctrl+Tab and Ctrl+Shift+Tab move between tabs; other keys go to a page widget of the current tab.
    bool handleKey(QKeyEvent* event);

    const std::string& currentName() const { return currentName_; }
    int currentIndex() const { return currentIndex_; }
    QWidget* serverPickerFrame() const { return serverPickerFrame_; }
    QWidget* tabFrame() const { return tabFrame_; }
    QTabBar* tabBar() const { return tabBar_; }
    const std::vector<Tab>& tabs() const { return tabs_; }
    bool tabsBuilt() const { return tabsBuilt_; }
    const vms_common::kova_core_client::OperatorRights& rights() const { return rights_; }

    // Set by the main controller when the setup mode is entered or left.
    bool setupFlag = true;

    // Installed by the settings bar. The leave question answers a QMessageBox::StandardButton value.
    std::function<int()> leaveQuestion;
    std::function<void(const std::string& name)> onTabShown;
    std::function<void(const std::string& name)> onTabHidden;
    // Whether the tab's page exists; unset: every tab does.
    std::function<bool(const std::string& name)> tabAvailable;

public slots:
    // The bar's current tab changed.
    void setupTabChange(int index);

private:
    void buildTabs();
    void addTab(const std::string& name);
    void addLayoutsTab(QWidget* page);
    bool offered(const std::string& name);
    void enterTab(int index);
    void leaveTab(int index);
    void insertOptionalTab(const std::string& name);
    void removeTab(const std::string& name);
    int indexOf(const std::string& name) const;
    void selectIndex(int index);
    // The bar highlights the current tab again, with its signals blocked: a change of the tabs around it is
    // no change of tab.
    void showCurrentInBar();

    std::vector<Tab> tabs_;
    std::map<QWidget*, bool> layoutPages_;
    QWidget* layoutPanel_ = nullptr;  // Not owned.
    QWidget* serverPickerFrame_ = nullptr;  // Not owned.
    QWidget* settingsBarFrame_ = nullptr;  // Not owned.
    QWidget* tabFrame_ = nullptr;  // Not owned.
    // Owned; placed in the tab frame, so it may go with that frame first.
    QPointer<QTabBar> tabBar_;
    bool tabsBuilt_ = false;
    int currentIndex_ = -1;
    std::string currentName_;
    vms_common::kova_core_client::OperatorRights rights_{std::string(), std::string(), 0};
    bool leaveQuestionMissingLogged_ = false;
    // A key is being given to the current page.
    bool forwardingKey_ = false;
};

// The setup tab names in the order of the setup page table.
const std::vector<std::string>& setupTabNames();
