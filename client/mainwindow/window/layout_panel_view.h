// The content of a monitor window in live mode: the monitor bar across the top, the live menu at the left
// and the scrollable area in which the layout controller places the current layout, with three strips
// (tabs, server picker, setup buttons) that other screens may show. The view decides nothing: choices in
// the live menu, clicks on the layout area, layouts dropped on it and the window's close request become
// seven callbacks, which the monitor that owns the view installs.
//
//   auto* view = new BasicLayoutPanelView(window);
//   view->showLayout = [&](const QString& uid, bool select) { layouts.showLayoutByUid(uid, select); };
//   view->onClose = [&] { app.askToQuit(); };            // the window itself never closes
//   layout.setContainer(view->layoutArea());
//
// A dragged text holds entries separated by the four characters "/n/r" (not line breaks), each of fields
// separated by ";": a type ("layout", "multilayout", "Device", ...) and a uid. Only layouts and
// multi-layouts may be dropped, and none in setup mode.
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LiveMenuView;
class MonitorBarView;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// The monitor window's form, built as a Designer form would build it.
class Ui_BasicLayoutPanelView {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    MonitorBarView* paMonitorBar = nullptr;
    QWidget* paContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    LiveMenuView* paLiveMenu = nullptr;
    QWidget* paContent = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* paTabs = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QFrame* paServerPicker = nullptr;
    QGridLayout* gridLayout_6 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QCustomWidget* paLayout = nullptr;
    QGridLayout* gridLayout = nullptr;
    QWidget* paSetupButtons = nullptr;
    QGridLayout* gridLayout_2 = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The entries of a dragged text: each the list of its non-empty fields (empty entries left out).
std::vector<std::vector<std::string>> layoutDragEntries(const std::string& text);

class BasicLayoutPanelView : public QCustomWidget {
    Q_OBJECT

public:
    explicit BasicLayoutPanelView(QWidget* parent = nullptr);
    ~BasicLayoutPanelView() override;

    // ---- The form's parts, for the monitor and the controllers
    QScrollArea* scrollArea() const;
    QCustomWidget* layoutArea() const;
    MonitorBarView* monitorBar() const;
    QFrame* tabs() const;
    QFrame* serverPicker() const;
    QWidget* setupButtons() const;
    LiveMenuView* liveMenu() const;
    Ui_BasicLayoutPanelView* form() const { return ui.get(); }

    // ---- Forwarded to the live menu
    // Non-zero hides the menu until the next mode switch allows it again.
    void setLiveMenuState(int state);
    // 1 Live, 3 Tools, anything else hides the menu.
    void setLiveMenuMode(int mode);
    void resizeLiveMenuPopup();

    // Each may be empty; an empty one is skipped.
    std::function<void(BasicLayoutPanelView*)> onLayoutClick;
    std::function<void(const QString& uid)> showDevice;
    std::function<void(const QString& uid)> showDeviceGroup;
    std::function<void(const QString& uid, bool select)> showLayout;
    std::function<void(const QString& uid, bool select)> showMultiLayout;
    std::function<void(const QString& name)> showSystemEvents;
    std::function<void()> onClose;

public slots:
    // A choice of the live menu (or a dropped layout), dispatched by its type text.
    void showItem(const std::string& type, const QString& uid, bool select);
    void layoutAreaMouseDown(Qt::MouseButton button, int x, int y);
    void handleDragEnter(QDragEnterEvent* event);
    void handleDragLeave(QDragLeaveEvent* event);
    void handleDragMove(QDragMoveEvent* event);
    void handleDrop(QDropEvent* event);

protected:
    // The window stays: the close request goes to onClose.
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Marks the window mapped on every show, then the usual handling (the shown signal).
    void showEvent(QShowEvent* event) override;

private:
    bool isLayoutEntry(const std::vector<std::string>& entry) const;

    std::unique_ptr<Ui_BasicLayoutPanelView> ui;
    // The type texts of the four kinds of configuration records.
    std::string layoutType;
    std::string multiLayoutType;
    std::string deviceType;
    std::string deviceGroupType;
};
