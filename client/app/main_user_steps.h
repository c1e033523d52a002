// MainUserSteps: the main controller's steps of a user: the login's outcome, the user's application to the
// live and setup modes (the player's fixed user in player mode), the switches between the modes, the logout
// and the server chosen in the setup menu. The main controller owns one for its life and the parts it
// reaches; the steps use those parts directly and skip each that is missing.
//
//   main.userSteps().loginFinished(LoggedIn);        // the login controller's outcome
//   main.userSteps().applyNewUser();                 // the user server applied the user's texts
//   main.userSteps().changeMode(MonitorBarView::ModeSetup);
//
// UI thread only.
#pragma once

#include <string>

class TCtrlMain;

namespace vms_common::kova_core_client {
class OperatorRights;
class TKovaServer;
}  // namespace vms_common::kova_core_client

class MainUserSteps {
public:
    // The main controller outlives its steps (it owns them).
    explicit MainUserSteps(TCtrlMain& main);

    // A LoginFinishedCode.
    void loginFinished(int code);
    void applyNewUser();
    // Player mode, first tick: the player's fixed operator and rights in the place of a logged-in user's
    // (no log or audit lines, the panel states kept), the user layouts in the configurations and the layout
    // reported after the monitors took the rights.
    void applyPlayerUser();
    // Player mode, first tick: the player hands the export's devices, texts and time to the live mode, gets
    // the primary bar's player page for its bar and opens the export.
    void createVexorPlayerCtrl();
    void signalUserLoggedIn(const std::string& userName);
    // False when the settings question was cancelled (the bar restores its buttons).
    bool changeMode(int mode);
    void selectSetupMode(bool setup);
    void clearMapItemStates();
    // The logout of the monitor bar and the dispatcher: true when the logout happened.
    bool requestLogout();
    void serverSelected();

private:
    // The steps of applyNewUser; in player mode with the player's differences (see applyPlayerUser).
    void applyUser(bool player);
    // The user's settings as the link last combined them.
    vms_common::kova_core_client::OperatorRights userSettings() const;
    vms_common::kova_core_client::TKovaServer* findSelectedServer();

    TCtrlMain& main_;
    // The wall mode of the client option, taken at each login.
    bool wallMode_ = false;
};
