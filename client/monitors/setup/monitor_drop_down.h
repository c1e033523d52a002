// The monitor bar's drop-down for more monitors than its strip shows: a button with the selected monitor's
// picture and number that opens a frameless popup listing the monitors in use, each with its name and the
// layout it shows. A click on a row selects its monitor, a layout or multi-layout dropped on a row is handed
// on with the row's monitor tag; dragging over the list scrolls it near its edges, and dragging a layout
// over the button opens the popup.
//
//   MonitorDropDownButton button;                        // owns its popup
//   button.popup().list()->interaction = &interaction;
//   bar.setMonitorSelectors(&strip, &button);            // the bar sets the drop callbacks
//   model.addView(button.popup().list());
//
// Rows keep only their monitor's tag. UI thread only.
#pragma once

#include "client/mainwindow/bar/monitor_selector.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/base/held_view_updates.h"
#include "common/base/models/generic_model.h"

#include <QListWidget>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class IMonitorInteraction;
class QCustomLabel;
class QFrame;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TKovaMonitor;

class Ui_MonitorDropDownItem {
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frame = nullptr;
    QCustomLabel* laMonitorNr = nullptr;
    QCustomLabel* ipMonitorImage = nullptr;
    QFrame* frame_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* laName = nullptr;
    QLabel* laLayout = nullptr;
};

class MonitorDropDownItem : public QCustomWidget {
    Q_OBJECT

public:
    // The interaction is not owned and outlives the row; null leaves clicks without effect.
    MonitorDropDownItem(IMonitorInteraction* interaction, TKovaMonitor* monitor, QWidget* parent = nullptr);
    ~MonitorDropDownItem() override;

    void showMonitor(TKovaMonitor* monitor);
    const std::string& tag() const { return tag_; }
    Ui_MonitorDropDownItem* form() const { return ui_.get(); }
    static QString toolTipFor(TKovaMonitor* monitor);

    std::function<void(const QString& tag, const QString& layout)> onLayoutDropped;
    std::function<void(const QString& multiLayout)> onMultiLayoutDropped;
    // Pixels kept free right of the name and layout texts.
    int textMargin = 5;

signals:
    void dragMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    IMonitorInteraction* interaction_;  // Not owned.
    std::unique_ptr<Ui_MonitorDropDownItem> ui_;
    std::string tag_;
};

class MonitorDropDownListWidget : public QListWidget, public GenericView {
    Q_OBJECT

public:
    explicit MonitorDropDownListWidget(QWidget* parent = nullptr);
    ~MonitorDropDownListWidget() override;

    // GenericView: the full refresh does nothing; a monitors model's codes refresh or rebuild the rows.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // The popup (the list's parent) 200 wide and height + 2 high, at most 502.
    void fitHeight(int height);
    void forwardLayoutDrop(const QString& tag, const QString& layout);
    void forwardMultiLayoutDrop(const QString& multiLayout);
    QTimer& autoScrollTimer() { return scrollTimer_; }
    // On, the rows wait while the popup is closed and are made when it opens.
    HeldViewUpdates& heldUpdates() { return held_; }

    IMonitorInteraction* interaction = nullptr;  // Not owned.
    std::function<void(const QString& tag, const QString& layout)> onLayoutDropped;
    std::function<void(const QString& multiLayout)> onMultiLayoutDropped;

signals:
    void dragLeaved(QDragLeaveEvent* event);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void drop(QDropEvent* event);

public slots:
    void dragMoved();
    // One auto-scroll step for the cursor's place; outside the viewport the timer stops.
    void scroll();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    void startScrollTimer();

    QTimer scrollTimer_;
    HeldViewUpdates held_{*this, *this};
};

class MonitorDropDownView : public QCustomWidget {
    Q_OBJECT

public:
    explicit MonitorDropDownView(QWidget* parent = nullptr);
    ~MonitorDropDownView() override;

    MonitorDropDownListWidget* list() const { return lwMonitors_; }
    // False right after the popup closed by a press on the drop-down button, so that press does not open
    // it again.
    bool reopenAllowed = true;

public slots:
    void dragleaved(QDragLeaveEvent* event);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void drop(QDropEvent* event);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QVBoxLayout* verticalLayout_ = nullptr;
    MonitorDropDownListWidget* lwMonitors_ = nullptr;  // Child.
};

class MonitorDropDownButton : public QWidget, public MonitorDropDownSelector {
    Q_OBJECT

public:
    explicit MonitorDropDownButton(QWidget* parent = nullptr);
    ~MonitorDropDownButton() override;

    void setMonitorNumber(int number);
    // "remote" or "idle" on the picture.
    void setRemoteState(bool remote);
    // Opens the popup just below the button's lower left corner.
    void showPopup();
    MonitorDropDownView& popup() { return popup_; }
    QCustomLabel* monitorNumberLabel() const { return laMonitorNr_; }
    QCustomLabel* monitorImage() const { return ipMonitorImage_; }

    // MonitorDropDownSelector.
    QWidget* widget() override { return this; }
    void setDropForwarders(LayoutDropped layoutDropped, MultiLayoutDropped multiLayoutDropped) override;
    void showMonitorNumber(int number) override { setMonitorNumber(number); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QCustomLabel* ipMonitorImage_ = nullptr;  // Child.
    QCustomLabel* laMonitorNr_ = nullptr;  // Child.
    QLabel* laArrowIcon_ = nullptr;  // Child.
    // No parent widget: a window of its own, shown under the button.
    MonitorDropDownView popup_;
};
