// The monitor bar's strip of monitor cells: one small monitor picture with its number per monitor that is
// in use; a click selects the monitor, a layout or multi-layout dropped on a cell is handed on with the
// cell's monitor tag. The strip observes the monitors model: codes 1 and 3 refresh the cells, 2 and 4
// rebuild them.
//
//   MonitorIconView strip;
//   strip.interaction = &interaction;
//   bar.setMonitorSelectors(&strip, &dropDownButton);   // the bar sets the drop callbacks
//   model.addView(&strip);
//
// Cells keep only their monitor's tag. UI thread only.
#pragma once

#include "client/mainwindow/bar/monitor_selector.h"
#include "client/widgets/base/custom_widget.h"
#include "common/base/models/generic_model.h"

#include <QListWidget>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class IMonitorInteraction;
class QCustomLabel;
class TKovaMonitor;

class Ui_MonitorColView {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QCustomLabel* ipMonitorImage = nullptr;
    QCustomLabel* laMonitorNr = nullptr;
};

class MonitorColView : public QCustomWidget {
    Q_OBJECT

public:
    // The interaction is not owned and outlives the cell; null leaves clicks without effect.
    MonitorColView(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent = nullptr);
    ~MonitorColView() override;

    void showMonitor(TKovaMonitor* monitor);
    const std::string& tag() const { return tag_; }
    Ui_MonitorColView* form() const { return ui_.get(); }

    // The cell's tooltip for the monitor.
    static QString toolTipFor(TKovaMonitor* monitor);

    std::function<void(const QString& tag, const QString& layout)> onLayoutDropped;
    std::function<void(const QString& multiLayout)> onMultiLayoutDropped;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    IMonitorInteraction* interaction_;  // Not owned.
    std::unique_ptr<Ui_MonitorColView> ui_;
    std::string tag_;
};

class MonitorIconView : public QListWidget, public GenericView, public MonitorSelectorWidget {
    Q_OBJECT

public:
    explicit MonitorIconView(QWidget* parent = nullptr);
    ~MonitorIconView() override;

    // GenericView: nothing without a code.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // MonitorSelectorWidget.
    QWidget* widget() override { return this; }
    void setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped) override;

    void forwardLayoutDrop(const QString& tag, const QString& layout);
    void forwardMultiLayoutDrop(const QString& multiLayout);

    IMonitorInteraction* interaction = nullptr;  // Not owned.
    std::function<void(const QString& tag, const QString& layout)> onLayoutDropped;
    std::function<void(const QString& multiLayout)> onMultiLayoutDropped;
};
