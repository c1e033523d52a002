// What the monitor bar needs of the monitor selector (the icon strip and the drop-down button) and of the
// monitors model. The monitors' screens implement these; the bar shows the strip while fewer than five
// monitors are selectable and the drop-down from five on.
//
//   bar.setMonitorSelectors(&iconView, &dropDownButton);   // placed into the bar's two selector pages
//   monitorsModel.addView(&bar);                            // codes 1 to 4 refresh the selector
//
// UI thread only.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class MonitorSelectorWidget {
public:
    using LayoutDropped = std::function<void(const QString& monitor, const QString& layout)>;
    using MultiLayoutDropped = std::function<void(const QString& name)>;

    virtual ~MonitorSelectorWidget() = default;
    // The widget the bar places into its page (the page's layout takes it as a child).
    virtual QWidget* widget() = 0;
    // Called for layouts and multi-layouts dropped on a monitor.
    virtual void setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped) = 0;
};

class MonitorDropDownSelector : public MonitorSelectorWidget {
public:
    // Shows the number of the selected monitor on the button.
    virtual void showMonitorNumber(int number) = 0;
};

// Implemented by the monitors model (a GenericModel) beside its records.
class MonitorsModelState {
public:
    virtual ~MonitorsModelState() = default;
    virtual int selectableMonitorCount() const = 0;
    virtual bool hasSelectedMonitor() const = 0;
    virtual int selectedMonitorNumber() const = 0;
    virtual bool selectedMonitorIsRemote() const = 0;
};
