/*
 * Puts a local monitor's window on its screen and links the window, its live menu and its bar to
 * the rest of the client. createPanels builds the window hidden and connects its callbacks;
 * showWindow and toggleFullScreen then place it through showFullScreenOnScreen. The bar hidden
 * flag and the focus and close handlers are stored here, so they can be set before the window
 * exists. Profiles and the live menu mode are only passed on, so they reach nothing until
 * createPanels has run.
 */
#include "client/monitors/monitor_screen_window.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/widgets/session/demonstration_site.h"
#include "common/system/logger/logger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <utility>

MonitorScreenWindow::MonitorScreenWindow(TKovaMonitor& monitor, MediaServiceRef mediaService, ThumbnailRef thumbnails)
    : monitor_(monitor), mediaService_(std::move(mediaService)), thumbnails_(std::move(thumbnails))
{
}

MonitorScreenWindow::~MonitorScreenWindow()
{
    fullScreenLayout_.reset();
    // The bar comes from the window and goes with it, so the pointer is dropped before the window
    // is deleted.
    monitorBar_ = nullptr;
    window_.reset();
}

// The index is checked against the current screen list on every call, as screens come and go: with
// two screens, -1 and 2 both give null.
QScreen* MonitorScreenWindow::screenOfIndex() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int32_t index = monitor_.screenIndex();
    if (index < 0 || index >= screens.size()) {
        return nullptr;
    }
    return screens.at(index);
}

void MonitorScreenWindow::hide()
{
    if (window_) {
        window_->hide();
    }
}

void MonitorScreenWindow::setMonitorBarHidden(bool hidden)
{
    barHidden_ = hidden;
    if (window_ && window_->liveMenu() != nullptr) {
        window_->liveMenu()->setMenuHidden(hidden);
    }
    applyMonitorBarHidden();
}

void MonitorScreenWindow::applyMonitorBarHidden()
{
    if (monitorBar_ != nullptr) {
        monitorBar_->setVisible(!barHidden_);
    }
}

void MonitorScreenWindow::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    vms_common::logger::Logger::instance().debugf("TKovaMonitor::setUserProfile monitor has layoutPanel=%s",
                                                  window_ ? "true" : "false");
    if (!window_) {
        return;
    }
    if (window_->liveMenu() != nullptr) {
        window_->liveMenu()->setUserProfile(profile);
    }
    if (monitorBar_ != nullptr) {
        monitorBar_->setUserProfile(profile);
    }
}

void MonitorScreenWindow::setMonitorBarProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (monitorBar_ != nullptr) {
        monitorBar_->setUserProfile(profile);
    }
}

void MonitorScreenWindow::setLiveMenuProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (window_ && window_->liveMenu() != nullptr) {
        window_->liveMenu()->setUserProfile(profile);
    }
}

void MonitorScreenWindow::setLiveMenuMode(int mode)
{
    if (window_) {
        window_->setLiveMenuMode(mode);
    }
}

void MonitorScreenWindow::setOnFocus(std::function<void(TKovaMonitor*)> onFocus)
{
    onFocus_ = std::move(onFocus);
    if (window_) {
        // The window calls through callOnFocus, which reads onFocus_ at the click, so a handler
        // replaced later still takes effect.
        window_->onLayoutClick = [this](BasicLayoutPanelView*) { callOnFocus(); };
    }
}

void MonitorScreenWindow::setCloseHandler(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
    if (window_) {
        // The window holds its own copy of this handler, so each change has to be assigned again;
        // createPanels does it for a handler set earlier.
        window_->onClose = onClose_;
    }
}

// Where the window really is wins over the configured index: with index 0 and a visible window on
// the second screen the result is 1. A hidden window gives the configured index, or -1 when no
// screen has it.
int MonitorScreenWindow::screenNumber() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (window_ && window_->windowHandle() != nullptr && window_->isVisible()) {
        const int at = screens.indexOf(window_->windowHandle()->screen());
        if (at >= 0) {
            return at;
        }
    }
    return screenOfIndex() != nullptr ? monitor_.screenIndex() : -1;
}

QRect MonitorScreenWindow::screenGeometry() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int number = screenNumber();
    return number >= 0 && number < screens.size() ? screens.at(number)->geometry() : QRect();
}

// Each of the three parts is made only when absent, so a repeated call keeps the window and its
// callbacks and restores, for example, a layout removed by deleteFullScreenLayout.
void MonitorScreenWindow::createPanels()
{
    if (!window_) {
        window_ = std::make_unique<BasicLayoutPanelView>();
        window_->hide();
        window_->setObjectName(QStringLiteral("Layouts"));
        // A demonstration run says so in every monitor window's title.
        window_->setWindowTitle(window_->windowTitle() + demonstrationSiteTitleSuffix());
        // The on...Chosen handlers are looked up when the user chooses, so they may be installed
        // or replaced after the window is made.
        window_->showDevice = [this](const QString& name) {
            if (onDeviceChosen) {
                onDeviceChosen(name);
            }
        };
        window_->showDeviceGroup = [this](const QString& name) {
            if (onDeviceGroupChosen) {
                onDeviceGroupChosen(name);
            }
        };
        window_->showLayout = [this](const QString& uid, bool select) {
            if (onLayoutChosen) {
                // An empty tag tells the receiver that the layout was deselected; the uid is
                // passed in both cases.
                onLayoutChosen(select ? monitor_.tagText() : QString(), uid);
            }
        };
        window_->showMultiLayout = [this](const QString& uid, bool select) {
            if (onMultiLayoutChosen) {
                onMultiLayoutChosen(select ? monitor_.tagText() : QString(), uid);
            }
        };
        window_->showSystemEvents = [this](const QString& text) {
            if (onSystemEventsChosen) {
                onSystemEventsChosen(text);
            }
        };
        window_->onLayoutClick = [this](BasicLayoutPanelView*) { callOnFocus(); };
        window_->onClose = onClose_;
        if (window_->liveMenu() != nullptr) {
            window_->liveMenu()->setThumbnailRequester(thumbnails_);
        }
    }
    if (!fullScreenLayout_) {
        fullScreenLayout_ = std::make_unique<TFullScreenLayout>();
        fullScreenLayout_->sectionName = "Full Screen";
        fullScreenLayout_->mediaService = mediaService_;
        fullScreenLayout_->createPanels();
    }
    if (monitorBar_ == nullptr) {
        monitorBar_ = window_->monitorBar();
        if (monitorBar_ != nullptr) {
            monitorBar_->onLogoDoubleClicked = [this] { toggleFullScreen(); };
            monitorBar_->onBarDragged = [this](int x, int y) { moveWindow(x, y); };
            monitorBar_->setPrimary(monitor_.isPrimary());
            monitorBar_->init();
        }
    }
}

void MonitorScreenWindow::moveWindow(int x, int y)
{
    if (!window_) {
        return;
    }
    const QRect screen = screenGeometry();
    const QRect frame = window_->geometry();
    // A window that exactly covers its screen stays put when its bar is dragged. With no known
    // screen the rectangle is empty, so the window moves.
    if (frame.size() == screen.size() && frame.topLeft() == screen.topLeft()) {
        return;
    }
    window_->move(x, y);
}

void MonitorScreenWindow::toggleFullScreen()
{
    if (!window_) {
        return;
    }
    if (!window_->isFullScreen()) {
        showFullScreenOnScreen();
    } else {
        window_->showNormal();
        // The normal geometry may still be the whole monitor rectangle set by
        // showFullScreenOnScreen, which moveWindow would refuse to drag on a screen of that size.
        window_->resize(1280, 1024);
    }
}

void MonitorScreenWindow::deleteFullScreenLayout()
{
    fullScreenLayout_.reset();
}

void MonitorScreenWindow::callOnFocus()
{
    if (onFocus_) {
        onFocus_(&monitor_);
    }
}

void MonitorScreenWindow::showWindow(bool show)
{
    if (!window_) {
        return;
    }
    // Records what was last asked for here; hide() leaves this flag as it is.
    windowHidden_ = !show;
    if (show) {
        showFullScreenOnScreen();
    } else {
        window_->hide();
    }
}

void MonitorScreenWindow::showFullScreenOnScreen()
{
    if (!window_) {
        return;
    }
    const QRect area(monitor_.left(), monitor_.top(), monitor_.width(), monitor_.height());
    // The window belongs to its screen before it is mapped: a full-screen window covers the screen it is on,
    // and screens of separate X screens all start at (0, 0), so the rectangle alone cannot name the screen.
    QScreen* screen = screenOfIndex();
    // Without a valid index the rectangle's centre picks the screen: left 1920, top 0, 1920 x 1080
    // gives the point (2879, 539). If no screen contains it, the window keeps the screen it has.
    if (screen == nullptr && !area.isEmpty()) {
        screen = QGuiApplication::screenAt(area.center());
    }
    // Asking for the id forces the native window into being; before that windowHandle() can be
    // null and the screen could not be set on the first show.
    window_->winId();
    if (screen != nullptr && window_->windowHandle() != nullptr) {
        window_->windowHandle()->setScreen(screen);
    }
    // An empty rectangle, such as a monitor of size 0 x 0, leaves the window's geometry alone, and
    // it still goes full screen.
    if (!area.isEmpty()) {
        window_->setGeometry(area);
    }
    window_->showFullScreen();
}
