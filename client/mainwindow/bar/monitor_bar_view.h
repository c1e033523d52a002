// The 40-pixel bar across the top of every monitor window: the mode buttons (Live, Tools, Setup), the exit
// button with its Logout/Close popup, the video wall indicator, the monitor selector, a status area that
// shows an alarm, export or backup progress or clip-export progress, the microphone indicator, the date and
// time, and the product or OEM logo that opens the about page. It is also the title bar of the frameless
// monitor window: dragging it moves the window, double-clicking a logo toggles full screen.
//
// Only the primary monitor's bar gets the operator's profile, the mode and exit buttons, the alarm, export
// and microphone indications and the selector. The bar never talks to servers: controllers push what it
// shows and install the callbacks through which it reports the operator's actions; an unset callback makes
// its action do nothing.
//
//   MonitorBarView bar;
//   bar.onBarDragged = [&](int x, int y) { window.move(x, y); };
//   bar.setPrimary(true);
//   bar.init();
//   bar.setUserProfile(profile);
//   bar.applyStartMode(profile);                    // Live, else Setup
//   bar.exportProgress(1, 17, 0);                   // dispatcher: export step 1 shows the export page
//
// Backups and restores post the export codes with kind 7: their page is shown at their start (code 18) and
// is not clickable.
//
// UI thread only.
#pragma once

#include "client/mainwindow/about/kova_about.h"
#include "client/mainwindow/bar/exit_choice.h"
#include "client/mainwindow/bar/monitor_selector.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QCustomFrame;
class QCustomLabel;
class QCustomMultiCheckButton;
class QCustomMultiCheckButtonGroup;
class QCustomPushButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QProgressBar;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QGridLayout;
class TotalClipProgressView;

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core_client {
class SignalViewer;
class UserProfile;
}  // namespace vms_common::kova_core_client

class Ui_MonitorBarView {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* tbMainMenu = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QFrame* paButtons = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QCustomMultiCheckButton* btLive = nullptr;
    QCustomMultiCheckButton* btInvestigate = nullptr;
    QCustomMultiCheckButton* btSettings = nullptr;
    QCustomMultiCheckButton* btLogin = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* stPlayer = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QWidget* stClient = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QFrame* frSeperator1 = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QFrame* line_3 = nullptr;
    QCustomLabel* laVideoWall = nullptr;
    QStackedWidget* monitorStackedWidget = nullptr;
    QWidget* Horizontaal = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    QWidget* DropDown = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QStackedWidget* statusStackedWidget = nullptr;
    QWidget* pageEmpty = nullptr;
    QWidget* pageStatus = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFrame* paStatus = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QCustomPushButton* btAlarm = nullptr;
    QWidget* pageExport = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QCustomFrame* paExportStatus = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QCustomLabel* laExportStatusValue = nullptr;
    QProgressBar* pbExportProgress = nullptr;
    QWidget* pageClip = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    TotalClipProgressView* paClipStatus = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    QLabel* laMic = nullptr;
    QFrame* paDateTime = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QFrame* line_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QCustomLabel* laDate = nullptr;
    QCustomLabel* laTime = nullptr;
    QFrame* frLogos = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QCustomLabel* imKovaLogo = nullptr;
    QCustomLabel* imOemLogo = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

class MonitorBarView : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    enum Mode { ModeLive = 1, ModeSetup = 2, ModeTools = 3, ModeNone = 4 };
    enum StatusPage { PageEmpty = 0, PageStatus = 1, PageExport = 2, PageClip = 3 };

    explicit MonitorBarView(QWidget* parent = nullptr);
    ~MonitorBarView() override;

    // The second construction step, after the monitor installed its callbacks and set the primary flag.
    void init();
    // Primary bar only: the mode and exit buttons and the menu rights from the profile.
    void setUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    // While no mode is chosen: Live when the profile grants it, else Setup, else nothing.
    void applyStartMode(const vms_common::kova_core_client::UserProfile& profile);
    void setPrimary(bool primary);
    void setVideoWallVisible(bool visible);
    void setMicrophoneStatus(bool active, const std::string& toolTip);
    void setDateTime(const kova::TDateTime& time);
    // A copy is kept; null clears the alarm.
    void setAlarm(const vms_common::kova_core_client::SignalViewer* alarm);
    // The export and backup progress posts (codes 17 to 22) with their two values.
    void exportProgress(int first, int code, int second);
    // Checks the current mode's button only (after a refused mode switch).
    void restoreModeButton();

    // The player page, into whose layout the player controller puts its bar.
    QWidget* playerPage() const;
    // Places the selector widgets (not owned as interfaces; their widgets become children of the pages).
    void setMonitorSelectors(MonitorSelectorWidget* iconView, MonitorDropDownSelector* dropDown);
    MonitorSelectorWidget* monitorIconView() const { return iconView; }
    MonitorDropDownSelector* monitorDropDownList() const { return dropDown; }

    // GenericView: the full refresh does nothing; codes 1 to 4 of a monitors model refresh the selector.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    Ui_MonitorBarView* form() const { return ui.get(); }
    TfoExitChoice& exitPopup() { return exitChoice; }
    // The about page, made and prepared when it is first shown or asked for.
    TfoKovaAbout& aboutPopup();
    const std::map<std::string, bool>& menuRights() const { return rights; }
    const vms_common::kova_core_client::SignalViewer* alarm() const { return alarm_.get(); }
    bool isPrimary() const { return primary; }

    int mode = ModeNone;

    std::function<bool(int mode)> onModeSelected;
    std::function<void()> onSettingsPressed;
    std::function<void()> onExportStatusClicked;
    std::function<void()> onVideoWallClicked;
    std::function<bool()> onLogout;
    std::function<void()> onCloseApplication;
    std::function<void(vms_common::kova_core_client::SignalViewer*)> onAlarmClicked;
    std::function<void(const QString& monitor, const QString& layout)> onLayoutDropped;
    std::function<void(const QString& name)> onMultiLayoutDropped;
    std::function<void()> onLogoDoubleClicked;
    std::function<void(int x, int y)> onBarDragged;

public slots:
    void setClipProgressVisible(bool value);

private slots:
    void on_btLive_clicked();
    void on_btInvestigate_clicked();
    void on_btSettings_clicked();
    void on_btLogin_clicked();
    void on_btAlarm_clicked();
    void on_laVideoWall_clicked();
    void exportStatusClicked();
    void on_imKovaLogo_clicked();
    void on_imOemLogo_clicked();
    void on_imKovaLogo_doubleClicked(QMouseEvent* event);
    void on_imOemLogo_doubleClicked(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Steps 1 to 4 of init (also after a logout from the exit popup).
    void resetButtons();
    void updateLogos();
    // The exit button's tool tip (and accessible name) from the mode and whether Close is offered.
    void updateExitToolTip();
    void resetPages();
    bool loadOemLogo(const QString& path);
    void refreshStatusPage();
    void showExportPage(bool clickable);
    void hideExportPage();
    void setExportStep(int step, int number);
    void showAbout();
    void logoDoubleClicked();
    void switchedToViewerMode();

    std::unique_ptr<Ui_MonitorBarView> ui;
    std::unique_ptr<QCustomMultiCheckButtonGroup> modeGroup;
    std::unique_ptr<vms_common::kova_core_client::SignalViewer> alarm_;
    std::unique_ptr<TfoKovaAbout> about;  // no parent: a popup window of its own
    TfoExitChoice exitChoice;  // no parent: a popup window of its own
    // Whether the exit popup offers Close (the user's right); its button's tool tip says so.
    bool closeOffered = true;
    std::map<std::string, bool> rights;
    MonitorSelectorWidget* iconView = nullptr;  // Not owned.
    MonitorDropDownSelector* dropDown = nullptr;  // Not owned.
    int exportTotal = 0;
    int pressX = 0;
    int pressY = 0;
    bool dragging = false;
    bool exportClickable = true;
    bool primary = false;
    bool videoWall = false;
};
