// The window of a screen's monitor (kind 0): the `BasicLayoutPanelView` (hidden until the controller shows
// it full screen on its screen) with its monitor bar and live menu, the full-screen layout that shows one
// camera on the whole monitor, and the screen the window is on. The monitor owns it and hands it out by
// TKovaMonitor::screenWindow(); a monitor of another kind keeps it empty (no window, every call a no-op).
//
//   monitor.screenWindow().onDeviceChosen = [&](const QString& name) { ... };
//   monitor.screenWindow().showWindow(true);  // full screen on its screen
//
// UI thread.
#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class BasicLayoutPanelView;
class MonitorBarView;
class QScreen;
class TFullScreenLayout;
class TKovaMonitor;

namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
class UserProfile;
}  // namespace vms_common::kova_core_client

class MonitorScreenWindow {
public:
    // The services the window hands on: the media service goes to its full-screen layout, the thumbnail
    // requester to its live menu.
    using MediaServiceRef = std::weak_ptr<vms_common::kova_core_client::IMediaService>;
    using ThumbnailRef = std::weak_ptr<vms_common::kova_core_client::ImageRequester>;

    // The monitor whose screen index, rectangle, primary flag and tag the window reads; it outlives this.
    MonitorScreenWindow(TKovaMonitor& monitor, MediaServiceRef mediaService, ThumbnailRef thumbnails);
    // Deletes the full-screen layout and the window (in that order). A layout shown in the window lives in its
    // layout area: it is deleted or taken out (TLayout::setContainer(nullptr)) before the window goes.
    ~MonitorScreenWindow();
    MonitorScreenWindow(const MonitorScreenWindow&) = delete;
    MonitorScreenWindow& operator=(const MonitorScreenWindow&) = delete;

    // Makes what is missing of: the window (hidden, object name "Layouts"), the full-screen layout ("Full
    // Screen") and the bar's binding (its double click toggles full screen, its drag moves the window).
    void createPanels();
    // Nothing while the window fills its screen; otherwise the window moves to (x, y).
    void moveWindow(int x, int y);
    // Full screen, or back to a normal window of 1280 x 1024.
    void toggleFullScreen();
    void deleteFullScreenLayout();
    // The focus callback with the monitor.
    void callOnFocus();
    // Full screen on its screen, or hidden; the layout controller leaves the window hidden until shown here.
    void showWindow(bool show);
    // The window full screen on the screen that holds the monitor's rectangle; nothing without a window.
    void showFullScreenOnScreen();
    // Hidden; nothing without a window.
    void hide();
    // Until the controller shows the window.
    bool isWindowHidden() const { return windowHidden_; }
    BasicLayoutPanelView* panelView() const { return window_.get(); }
    MonitorBarView* monitorBar() const { return monitorBar_; }
    TFullScreenLayout* fullScreenLayout() const { return fullScreenLayout_.get(); }

    // The window may be shown and hidden by the monitor's use (the monitors controller allows it).
    void setWindowAllowed(bool allowed) { windowAllowed_ = allowed; }
    bool isWindowAllowed() const { return windowAllowed_; }
    void setMonitorBarHidden(bool hidden);
    // Shows or hides the bar by the stored flag.
    void applyMonitorBarHidden();
    bool isMonitorBarHidden() const { return barHidden_; }
    void setUserProfile(const vms_common::kova_core_client::UserProfile& profile);
    void setMonitorBarProfile(const vms_common::kova_core_client::UserProfile& profile);
    // The live menu alone takes the profile: its buttons by the user's rights (the windows other than the
    // primary one, whose bars keep their mode buttons hidden).
    void setLiveMenuProfile(const vms_common::kova_core_client::UserProfile& profile);
    // The mode switch reaches the live menu: 1 Live and 3 Tools show (or, repeated, toggle) that menu, any
    // other mode hides it. Without a window nothing happens.
    void setLiveMenuMode(int mode);
    // Stores the focus callback; the window's and bar's focus events reach it.
    void setOnFocus(std::function<void(TKovaMonitor*)> onFocus);
    // The window's close request (the window itself never closes); empty drops it.
    void setCloseHandler(std::function<void()> onClose);

    // The screen of the monitor's screen index; null when there is none.
    QScreen* screenOfIndex() const;
    // The screen the window is on (the screen index's when the window is not shown); -1 when none.
    int screenNumber() const;
    // That screen's geometry; empty when there is none.
    QRect screenGeometry() const;

    // ---- What the live menu chose, each skipped while empty
    std::function<void(const QString& name)> onDeviceChosen;
    std::function<void(const QString& name)> onDeviceGroupChosen;
    // The tag text is the monitor's own when the request asks to select the monitor, else empty.
    std::function<void(const QString& tag, const QString& uid)> onLayoutChosen;
    std::function<void(const QString& tag, const QString& uid)> onMultiLayoutChosen;
    std::function<void(const QString& text)> onSystemEventsChosen;

private:
    TKovaMonitor& monitor_;
    MediaServiceRef mediaService_;
    ThumbnailRef thumbnails_;
    std::unique_ptr<TFullScreenLayout> fullScreenLayout_;
    std::unique_ptr<BasicLayoutPanelView> window_;
    MonitorBarView* monitorBar_ = nullptr;  // The window's.
    bool barHidden_ = false;
    bool windowAllowed_ = false;
    bool windowHidden_ = true;
    std::function<void(TKovaMonitor*)> onFocus_;
    std::function<void()> onClose_;
};
