#include "client/monitors/kova_monitor.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/menu/live_menu_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/widgets/session/demonstration_site.h"
#include "common/system/logger/logger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

TKovaMonitor::TKovaMonitor(MediaServiceRef mediaService, ThumbnailRef thumbnails)
    : mediaService_(std::move(mediaService)), thumbnails_(std::move(thumbnails)),
      peer_(std::make_unique<MonitorPeerLink>(*this))
{
}

TKovaMonitor::~TKovaMonitor()
{
    // The peer link first: once it has stopped, none of its threads calls back into this monitor.
    peer_.reset();
    fullScreenLayout_.reset();
    monitorBar_ = nullptr;
    window_.reset();
}

void TKovaMonitor::setLayout(TLayout* layout)
{
    activeLayout_ = layout;
}

QWidget* TKovaMonitor::layoutContainer() const
{
    return window_ ? static_cast<QWidget*>(window_->layoutArea()) : nullptr;
}

QScrollArea* TKovaMonitor::layoutScrollArea() const
{
    return window_ ? window_->scrollArea() : nullptr;
}

QWidget* TKovaMonitor::window() const
{
    return window_.get();
}

void TKovaMonitor::layoutChanged()
{
    applyMonitorBarHidden();
}

void TKovaMonitor::notifyChanged()
{
    if (notify_ && onChanged) {
        onChanged();
    }
}

std::string TKovaMonitor::name() const
{
    kova::TMutexLocker lock(identityMutex_);
    return name_;
}

std::string TKovaMonitor::address() const
{
    kova::TMutexLocker lock(identityMutex_);
    return address_;
}

void TKovaMonitor::setName(const std::string& name)
{
    if (name == name_ || isBlank(name)) {
        return;
    }
    {
        kova::TMutexLocker lock(identityMutex_);
        name_ = name;
    }
    // Another monitor of the peer: its size is asked again over a new connection.
    peer_->nameChanged();
    notifyChanged();
}

void TKovaMonitor::setAddress(const std::string& address)
{
    if (address != address_) {
        peer_->addressChanging();
        {
            kova::TMutexLocker lock(identityMutex_);
            address_ = address;
        }
        peer_->addressChanged();
    }
    notifyChanged();
}

void TKovaMonitor::setType(int32_t kind)
{
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    if (kind_ == kLocalScreen) {
        createPanels();
    } else if (kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
    notifyChanged();
}

QScreen* TKovaMonitor::screenOfIndex() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screenIndex_ < 0 || screenIndex_ >= screens.size()) {
        return nullptr;
    }
    return screens.at(screenIndex_);
}

void TKovaMonitor::setActive(bool active)
{
    active_ = active;
    if (kind_ == kLocalScreen) {
        if (active_) {
            if (QScreen* screen = screenOfIndex()) {
                const QRect geometry = screen->geometry();
                left_ = geometry.left();
                top_ = geometry.top();
                width_ = geometry.right() - geometry.left() + 1;
                height_ = geometry.bottom() - geometry.top() + 1;
                setPrimary(screen == QGuiApplication::primaryScreen());
            }
            if (windowAllowed_ && window_) {
                showFullScreenOnScreen();
            }
        } else if (windowAllowed_ && window_) {
            window_->hide();
        }
    } else if (kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
    notifyChanged();
}

void TKovaMonitor::setPrimary(bool primary)
{
    primary_ = primary;
    if (monitorBar_ != nullptr) {
        monitorBar_->setPrimary(primary);
    }
    vms_common::logger::Logger::instance().debugf("TKovaMonitor::setPrimary value=%s screen index=%d",
                                                  primary ? "true" : "false", screenIndex_);
}

void TKovaMonitor::setStartup(bool startup)
{
    startup_ = startup;
    notifyChanged();
}

void TKovaMonitor::setX(int x)
{
    if (x == left_ || !window_) {
        return;
    }
    left_ = x;
    window_->move(x, window_->pos().y());
    notifyChanged();
}

void TKovaMonitor::setY(int y)
{
    if (y == top_ || !window_) {
        return;
    }
    top_ = y;
    window_->move(window_->pos().x(), y);
    notifyChanged();
}

void TKovaMonitor::setWidth(int width)
{
    if (width == width_ || !window_) {
        return;
    }
    width_ = width;
    window_->resize(width, window_->geometry().height());
    notifyChanged();
}

void TKovaMonitor::setHeight(int height)
{
    if (height == height_ || !window_) {
        return;
    }
    height_ = height;
    window_->resize(window_->geometry().width(), height);
    notifyChanged();
}

void TKovaMonitor::setPixelSize(int32_t width, int32_t height)
{
    pixelWidth_ = width;
    pixelHeight_ = height;
}

void TKovaMonitor::setSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
}

void TKovaMonitor::setEditMode(bool on)
{
    if (fullScreenLayout_) {
        fullScreenLayout_->setEditMode(on);
    }
    if (!on && kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
}

void TKovaMonitor::setMonitorBarHidden(bool hidden)
{
    barHidden_ = hidden;
    if (window_ && window_->liveMenu() != nullptr) {
        window_->liveMenu()->setMenuHidden(hidden);
    }
    applyMonitorBarHidden();
}

void TKovaMonitor::applyMonitorBarHidden()
{
    if (monitorBar_ != nullptr) {
        monitorBar_->setVisible(!barHidden_);
    }
}

void TKovaMonitor::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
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

void TKovaMonitor::setMonitorBarProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (monitorBar_ != nullptr) {
        monitorBar_->setUserProfile(profile);
    }
}

void TKovaMonitor::setLiveMenuProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (window_ && window_->liveMenu() != nullptr) {
        window_->liveMenu()->setUserProfile(profile);
    }
}

void TKovaMonitor::setLiveMenuMode(int mode)
{
    if (window_) {
        window_->setLiveMenuMode(mode);
    }
}

void TKovaMonitor::updateTime(const kova::TDateTime& time)
{
    if (monitorBar_ != nullptr) {
        monitorBar_->setDateTime(time);
    }
    if (activeLayout_ != nullptr) {
        activeLayout_->updateClocks(time);
    }
}

void TKovaMonitor::setOnFocus(std::function<void(TKovaMonitor*)> onFocus)
{
    onFocus_ = std::move(onFocus);
    if (window_) {
        window_->onLayoutClick = [this](BasicLayoutPanelView*) { callOnFocus(); };
    }
}

void TKovaMonitor::setCloseHandler(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
    if (window_) {
        window_->onClose = onClose_;
    }
}

const QString& TKovaMonitor::tagText()
{
    tagText_ = QString::fromStdString(tag_);
    return tagText_;
}

int TKovaMonitor::screenNumber() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (window_ && window_->windowHandle() != nullptr && window_->isVisible()) {
        const int at = screens.indexOf(window_->windowHandle()->screen());
        if (at >= 0) {
            return at;
        }
    }
    return screenOfIndex() != nullptr ? screenIndex_ : -1;
}

QRect TKovaMonitor::screenGeometry() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int number = screenNumber();
    return number >= 0 && number < screens.size() ? screens.at(number)->geometry() : QRect();
}

void TKovaMonitor::createPanels()
{
    if (!window_) {
        window_ = std::make_unique<BasicLayoutPanelView>();
        window_->hide();
        window_->setObjectName(QStringLiteral("Layouts"));
        // A demonstration run says so in every monitor window's title.
        window_->setWindowTitle(window_->windowTitle() + demonstrationSiteTitleSuffix());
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
                onLayoutChosen(select ? tagText() : QString(), uid);
            }
        };
        window_->showMultiLayout = [this](const QString& uid, bool select) {
            if (onMultiLayoutChosen) {
                onMultiLayoutChosen(select ? tagText() : QString(), uid);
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
            monitorBar_->setPrimary(primary_);
            monitorBar_->init();
        }
    }
}

void TKovaMonitor::moveWindow(int x, int y)
{
    if (!window_) {
        return;
    }
    const QRect screen = screenGeometry();
    const QRect frame = window_->geometry();
    if (frame.size() == screen.size() && frame.topLeft() == screen.topLeft()) {
        return;
    }
    window_->move(x, y);
}

void TKovaMonitor::toggleFullScreen()
{
    if (!window_) {
        return;
    }
    if (!window_->isFullScreen()) {
        showFullScreenOnScreen();
    } else {
        window_->showNormal();
        window_->resize(1280, 1024);
    }
}

void TKovaMonitor::deleteFullScreenLayout()
{
    fullScreenLayout_.reset();
}

void TKovaMonitor::callOnFocus()
{
    if (onFocus_) {
        onFocus_(this);
    }
}

void TKovaMonitor::showWindow(bool show)
{
    if (!window_) {
        return;
    }
    windowHidden_ = !show;
    if (show) {
        showFullScreenOnScreen();
    } else {
        window_->hide();
    }
}

void TKovaMonitor::showFullScreenOnScreen()
{
    const QRect area(left_, top_, width_, height_);
    // The window belongs to its screen before it is mapped: a full-screen window covers the screen it is on,
    // and screens of separate X screens all start at (0, 0), so the rectangle alone cannot name the screen.
    QScreen* screen = screenOfIndex();
    if (screen == nullptr && !area.isEmpty()) {
        screen = QGuiApplication::screenAt(area.center());
    }
    window_->winId();
    if (screen != nullptr && window_->windowHandle() != nullptr) {
        window_->windowHandle()->setScreen(screen);
    }
    if (!area.isEmpty()) {
        window_->setGeometry(area);
    }
    window_->showFullScreen();
}
