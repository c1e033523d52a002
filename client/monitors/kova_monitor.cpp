#include "client/monitors/kova_monitor.h"

#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "common/system/logger/logger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <utility>

namespace {

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

}  // namespace

TKovaMonitor::TKovaMonitor(MediaServiceRef mediaService, ThumbnailRef thumbnails)
    : screenWindow_(std::make_unique<MonitorScreenWindow>(*this, std::move(mediaService), std::move(thumbnails))),
      peer_(std::make_unique<MonitorPeerLink>(*this))
{
}

TKovaMonitor::~TKovaMonitor()
{
    // The peer link first: once it has stopped, none of its threads calls back into this monitor.
    peer_.reset();
    screenWindow_.reset();
}

void TKovaMonitor::setLayout(TLayout* layout)
{
    activeLayout_ = layout;
}

QWidget* TKovaMonitor::layoutContainer() const
{
    BasicLayoutPanelView* window = screenWindow_->panelView();
    return window != nullptr ? static_cast<QWidget*>(window->layoutArea()) : nullptr;
}

QScrollArea* TKovaMonitor::layoutScrollArea() const
{
    BasicLayoutPanelView* window = screenWindow_->panelView();
    return window != nullptr ? window->scrollArea() : nullptr;
}

QWidget* TKovaMonitor::window() const
{
    return screenWindow_->panelView();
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
        screenWindow_->createPanels();
    } else if (kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
    notifyChanged();
}

void TKovaMonitor::setActive(bool active)
{
    active_ = active;
    if (kind_ == kLocalScreen) {
        if (active_) {
            if (QScreen* screen = screenWindow_->screenOfIndex()) {
                const QRect geometry = screen->geometry();
                left_ = geometry.left();
                top_ = geometry.top();
                width_ = geometry.right() - geometry.left() + 1;
                height_ = geometry.bottom() - geometry.top() + 1;
                setPrimary(screen == QGuiApplication::primaryScreen());
            }
            if (screenWindow_->isWindowAllowed()) {
                screenWindow_->showFullScreenOnScreen();
            }
        } else if (screenWindow_->isWindowAllowed()) {
            screenWindow_->hide();
        }
    } else if (kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
    notifyChanged();
}

void TKovaMonitor::setPrimary(bool primary)
{
    primary_ = primary;
    if (MonitorBarView* bar = screenWindow_->monitorBar()) {
        bar->setPrimary(primary);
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
    BasicLayoutPanelView* window = screenWindow_->panelView();
    if (x == left_ || window == nullptr) {
        return;
    }
    left_ = x;
    window->move(x, window->pos().y());
    notifyChanged();
}

void TKovaMonitor::setY(int y)
{
    BasicLayoutPanelView* window = screenWindow_->panelView();
    if (y == top_ || window == nullptr) {
        return;
    }
    top_ = y;
    window->move(window->pos().x(), y);
    notifyChanged();
}

void TKovaMonitor::setWidth(int width)
{
    BasicLayoutPanelView* window = screenWindow_->panelView();
    if (width == width_ || window == nullptr) {
        return;
    }
    width_ = width;
    window->resize(width, window->geometry().height());
    notifyChanged();
}

void TKovaMonitor::setHeight(int height)
{
    BasicLayoutPanelView* window = screenWindow_->panelView();
    if (height == height_ || window == nullptr) {
        return;
    }
    height_ = height;
    window->resize(window->geometry().width(), height);
    notifyChanged();
}

void TKovaMonitor::setSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
}

void TKovaMonitor::setEditMode(bool on)
{
    if (TFullScreenLayout* fullScreen = screenWindow_->fullScreenLayout()) {
        fullScreen->setEditMode(on);
    }
    if (!on && kind_ == kRemoteClient) {
        peer_->requestRemoteInfo();
    }
}

void TKovaMonitor::updateTime(const kova::TDateTime& time)
{
    if (MonitorBarView* bar = screenWindow_->monitorBar()) {
        bar->setDateTime(time);
    }
    if (activeLayout_ != nullptr) {
        activeLayout_->panelOperations().updateClocks(time);
    }
}

const QString& TKovaMonitor::tagText()
{
    tagText_ = QString::fromStdString(tag_);
    return tagText_;
}
