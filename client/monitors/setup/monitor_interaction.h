// What the operator does to a monitor on the setup list's rows, on the bar's monitor cells and on the
// drop-down's rows, turned into changes of the monitors in the monitors model. Rows, cells and items keep
// only a monitor's tag and look the monitor up again here for every action.
//
//   MonitorInteraction interaction(monitors.model());
//   interaction.selectCallback = [&](const std::string& tag) { monitors.selectMonitor(tag); };
//   interaction.currentUserName = [&] { return login.userName(); };
//   interaction.addMonitor([&] { return monitors.createMonitor(); });   // runs the add dialog
//
// The add and edit dialog and the status box go through one seam (MonitorSetupDialogs), so that tests run
// without modal loops. UI thread only.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class MonitorAddView;
class MonitorsModel;
class TKovaMonitor;

class IMonitorInteraction {
public:
    virtual ~IMonitorInteraction() = default;
    virtual void setMonitorActive(const std::string& tag, bool active) = 0;
    virtual void selectMonitor(const std::string& tag) = 0;
    virtual void editMonitor(const std::string& tag) = 0;
    virtual void showMonitorStatus(const std::string& tag) = 0;
    virtual void setStartupMonitor(const std::string& tag, bool startup) = 0;
};

// The modal parts of the monitor setup.
class MonitorSetupDialogs {
public:
    virtual ~MonitorSetupDialogs();
    // Runs the dialog for adding (execAdd) or editing (execEdit); true after OK.
    virtual bool runAddView(MonitorAddView& view, bool edit);
    // A modal warning box without parent and with an empty title, Ok its only button.
    virtual void showWarning(const QString& text);
    // The same box with Yes and No; true for Yes.
    virtual bool askQuestion(const QString& text);
};

class MonitorInteraction : public IMonitorInteraction {
public:
    // Makes a new monitor, appends it to the model and returns it (the model owns it).
    using MonitorFactory = std::function<TKovaMonitor*()>;

    // The model is not owned and outlives the interaction.
    explicit MonitorInteraction(MonitorsModel& model);
    ~MonitorInteraction() override;
    MonitorInteraction(const MonitorInteraction&) = delete;
    MonitorInteraction& operator=(const MonitorInteraction&) = delete;

    // Unknown tag: nothing. Else the monitor's active flag, then the views hear code 3.
    void setMonitorActive(const std::string& tag, bool active) override;
    // selectCallback with the tag (skipped while empty).
    void selectMonitor(const std::string& tag) override;
    // The edit dialog for the monitor; a local monitor's name alone can change. OK: code 3.
    void editMonitor(const std::string& tag) override;
    // A monitor with a status code other than 0: the warning box with statusMessage of the code.
    void showMonitorStatus(const std::string& tag) override;
    // The monitor's startup flag; a set flag clears it on every other local monitor. Code 3 in every case.
    void setStartupMonitor(const std::string& tag, bool startup) override;

    // The add dialog; OK makes the monitor through the factory, an audit line names it, and it is sorted in,
    // numbered and selected. Cancel selects again what was selected before.
    void addMonitor(const MonitorFactory& factory);

    // The dialog's name check: a name that another local monitor has (regardless of case) is refused with
    // "Local monitor names should be unique". The monitor being edited is not compared with itself.
    void checkLocalMonitorName(const std::string& name, bool& ok, std::string& error) const;
    // -2 "Error: Remote monitor disconnected", -1 "Error: Remote monitor is no videowall", else "Unknown error".
    static QString statusMessage(int code);

    void setDialogs(std::unique_ptr<MonitorSetupDialogs> dialogs);
    MonitorSetupDialogs& dialogs() { return *dialogs_; }

    std::function<void(const std::string& tag)> selectCallback;
    // The logged-in operator's name for the audit lines; empty before a login.
    std::function<std::string()> currentUserName;

private:
    // The add and edit dialog's checks installed.
    void installChecks(MonitorAddView& view);

    MonitorsModel& model_;
    std::unique_ptr<MonitorSetupDialogs> dialogs_;
    const TKovaMonitor* edited_ = nullptr;  // Not owned; set while its edit dialog runs.
};

// The dialog's address check: an address of one of this computer's network adapters is refused (this
// client is not its own remote monitor). Never writes error.
void checkMonitorAddress(const std::string& address, bool& ok, std::string& error);
