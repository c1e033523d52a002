// MainExit: the one way the program ends. A request to exit first asks about changed settings and logs the
// user out; the end itself is logged (an error code with its text, or the audit line of the operator who
// closed the program) and leaves the event loop, except that a normal end waits while clips are exported.
//
//   programExit.requestExit(0);              // the monitor window closed, the session ends
//   if (programExit.isMonitorWindow(window)) ...
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

class TCtrlMain;

class MainExit {
public:
    // `main` outlives this object.
    explicit MainExit(TCtrlMain& main) : main_(main) {}

    // False when the operator cancels the question about changed settings; true when nothing changed or
    // there is nothing that could have.
    bool confirmDiscardSettings();
    // Whether running clip exports keep the program (the operator chose to let them finish).
    bool exportClipsBusy();
    // The exit request: when changed settings may be dropped, the user is logged out and exitAs(code) runs.
    void requestExit(int32_t code);
    // Logs why the program ends ("Exiting with error: %d, %s" for a code other than 0, the audit line
    // "CloseProgram;Operator;OperatorName=%s;" for 0) and ends the event loop with 0; code 0 gives up while
    // clips are exported.
    void exit(int32_t code);
    // As exit, naming the operator who was logged in before the logout.
    void exitAs(int32_t code, const std::string& operatorName);
    // Whether the window is a monitor window, whose close ends the program.
    bool isMonitorWindow(const void* window) const;

private:
    TCtrlMain& main_;
};
