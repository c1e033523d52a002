#include "client/monitors/monitors_ctrl.h"

#include "client/monitors/display_monitors.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/model/environment/client_environment.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

bool sameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

MonitorsCtrl::MonitorsCtrl()
    : MonitorsCtrl(vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory +
                   "localmonitors.ini")
{
}

MonitorsCtrl::MonitorsCtrl(const std::string& localMonitorsPath)
    : localMonitorsPath_(localMonitorsPath),
      localIni_(std::make_unique<kova::TIniFile>(localMonitorsPath_, crypto::settingsIniCipher(), false))
{
}

MonitorsCtrl::~MonitorsCtrl()
{
    model_.notificationsBlocked = true;
    model_.clear();
}

void MonitorsCtrl::setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService> service)
{
    mediaService_ = std::move(service);
}

void MonitorsCtrl::init(std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails)
{
    thumbnails_ = std::move(thumbnails);
    model_.notificationsBlocked = true;
    lastDisplayCount_ = static_cast<int>(QGuiApplication::screens().size());
    model_.clear();
    loadFromScreen();
    model_.sortMonitors();
    model_.renumberScreens();
    model_.numberMonitors();
    // Once the list is in its order: the layouts take the new monitors (and drop any that went).
    raiseMonitorListChanged();
    TKovaMonitor* primary = getPrimaryMonitor();
    if (primary != nullptr) {
        selectMonitor(primary->tag());
    }
    model_.notificationsBlocked = false;
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
    initialised_ = true;
    if (primary != nullptr) {
        selectMonitor(primary->tag());
    }
}

TKovaMonitor* MonitorsCtrl::newMonitor()
{
    return new TKovaMonitor(mediaService_, thumbnails_);
}

void MonitorsCtrl::loadFromScreen()
{
    vms_common::logger::Logger::instance().debug("loadFromScreen");
    QList<QScreen*> screens = QGuiApplication::screens();
    if (playerMode_ && screens.size() > 1) {
        screens = screens.mid(0, 1);
    }
    int defaultIndex = model_.getMonitorCount();
    for (QScreen* screen : screens) {
        const QSize size = screen->size();
        // No stored monitor claims a screen until the local monitors file is read: each screen is new.
        auto* monitor = newMonitor();
        monitor->setId(kova::createUuid());
        monitor->setTag(std::to_string(defaultIndex));
        monitor->setScreenIndex(defaultIndex);
        monitor->setName("Monitor " + std::to_string(defaultIndex + 1));
        const std::string serial = screen->serialNumber().toStdString();
        vms_common::logger::Logger::instance().normalDebugf("[Migrate Monitors] - saving screen serial: \"%s\"",
                                                            serial.c_str());
        monitor->setScreenSerial(serial);
        monitor->setPixelSize(size.width(), size.height());
        monitor->setPlugName(screen->name().toStdString());
        saveRequired_ = true;
        monitor->createPanels();
        model_.monitors.Add(monitor);
        defaultIndex = monitor->screenIndex() + 1;

        monitor->setNotify(false);
        monitor->setType(ILayoutMonitorView::kLocalScreen);
        // Qt's screen geometry is in the same device-independent pixels as window positions, on every
        // screen and at every scale: the corner is taken as it is (a division by the screen's pixel ratio
        // would put a second screen's window onto the first one at 200 %).
        const QRect geometry = screen->geometry();
        monitor->setX(geometry.left());
        monitor->setY(geometry.top());
        monitor->setWidth(geometry.right() - geometry.left() + 1);
        monitor->setHeight(geometry.bottom() - geometry.top() + 1);
        // A new monitor is in use: its geometry and primary flag come from its screen.
        monitor->setActive(true);
        monitor->setNotify(true);

        setSingleMonitorCallbacks(monitor);
        monitor->setCloseHandler([this] {
            if (onMonitorWindowClosed) {
                onMonitorWindowClosed();
            }
        });
    }
    if (model_.getMonitorCount() == 0) {
        return;
    }
    TKovaMonitor* primary = model_.findMonitorIf([](TKovaMonitor* candidate) { return candidate->isPrimary(); });
    if (primary == nullptr) {
        primary = model_.getMonitor(0);
        primary->setPrimary(true);
    }
    if (!primary->isActive()) {
        primary->setActive(true);
        saveRequired_ = true;
    }
}

bool MonitorsCtrl::selectMonitor(const std::string& tag)
{
    if (tag == model_.getSelectedMonitorTag()) {
        return true;
    }
    if (!model_.setSelectedMonitor(tag)) {
        return false;
    }
    announceSelection(tag);
    return true;
}

void MonitorsCtrl::announceSelection(const std::string& tag)
{
    model_.notifyViews(MonitorsModel::kSelectionChanged);
    const std::string user = currentUserName ? currentUserName() : std::string();
    vms_common::logger::Logger::instance().userf("%s;SelectMonitor;Operator;Live;MonitorTag=%s",
                                                 kova::auditField(user).c_str(), kova::auditField(tag).c_str());
    TKovaMonitor* selected = model_.getSelectedMonitor();
    if (selected == nullptr) {
        return;
    }
    const int kind = selected->kind();
    if (kind >= -1 && kind <= ILayoutMonitorView::kRemoteClient) {
        if (onMonitorSelected) {
            onMonitorSelected();
        }
    } else if (kind == ILayoutMonitorView::kUnsupportedDecoder) {
        if (onHardwareDecoderSelected) {
            onHardwareDecoderSelected(selected);
        }
        if (monitorChosen) {
            monitorChosen(selected);
        }
    }
}

bool MonitorsCtrl::selectMonitorByIndex(int index)
{
    TKovaMonitor* monitor = model_.getMonitor(index);
    return monitor != nullptr && selectMonitor(monitor->tag());
}

void MonitorsCtrl::selectMonitorByTagText(const QString& text)
{
    if (text == model_.getSelectedMonitorTagText()) {
        return;
    }
    model_.selectMonitorByTagText(text);
    announceSelection(text.toStdString());
}

TKovaMonitor* MonitorsCtrl::getPrimaryMonitor()
{
    TKovaMonitor* primary = model_.findMonitorIf([](TKovaMonitor* monitor) { return monitor->isPrimary(); });
    if (primary == nullptr && model_.getMonitorCount() > 0) {
        primary = model_.getMonitor(0);
        primary->setPrimary(true);
    }
    return primary;
}

TLayout* MonitorsCtrl::getActiveLayout()
{
    TKovaMonitor* selected = model_.getSelectedMonitor();
    return selected != nullptr ? selected->layout() : nullptr;
}

TKovaMonitor* MonitorsCtrl::findLocalMonitorByName(const std::string& name)
{
    return model_.findMonitorIf([&](TKovaMonitor* monitor) {
        return monitor->kind() == ILayoutMonitorView::kLocalScreen && sameTextIgnoringCase(monitor->name(), name);
    });
}

TKovaMonitor* MonitorsCtrl::findMonitorShowingLayout(const std::string& layoutName)
{
    return model_.findMonitorIf([&](TKovaMonitor* monitor) {
        return monitor->layout() != nullptr && monitor->layout()->sectionName == layoutName;
    });
}

int MonitorsCtrl::localMonitorCount()
{
    int count = 0;
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            ++count;
        }
    }
    return count;
}

bool MonitorsCtrl::hasNonLocalMonitors()
{
    return model_.findMonitorIf(
               [](TKovaMonitor* monitor) { return monitor->kind() != ILayoutMonitorView::kLocalScreen; }) != nullptr;
}

kova::StringList MonitorsCtrl::localMonitorNames(bool activeOnly)
{
    names_.lines.clear();
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && (!activeOnly || monitor->isActive())) {
            names_.add(monitor->name());
        }
    }
    return names_;
}

bool MonitorsCtrl::isMonitorWindowVisible()
{
    TKovaMonitor* first = model_.findMonitorIf([](TKovaMonitor* monitor) {
        return monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive();
    });
    return first != nullptr && first->window() != nullptr && first->window()->isVisible();
}

void MonitorsCtrl::showMonitorWindows(bool show)
{
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive()) {
            monitor->showWindow(show);
        }
    }
}

void MonitorsCtrl::setMonitorBarsHidden(bool hidden)
{
    if (hidden == barsHidden_) {
        return;
    }
    barsHidden_ = hidden;
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            monitor->setMonitorBarHidden(hidden);
        }
    }
}

void MonitorsCtrl::setEditMode(bool on)
{
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->setEditMode(on);
    }
    if (!on) {
        if (TKovaMonitor* primary = getPrimaryMonitor()) {
            selectMonitor(primary->tag());
        }
    }
}

void MonitorsCtrl::updateTime(const kova::TDateTime& time)
{
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive()) {
            monitor->updateTime(time);
        }
    }
}

void MonitorsCtrl::checkDisplays()
{
    DisplayMonitorList found{};
    enumDisplayMonitors(collectDisplayMonitor, reinterpret_cast<intptr_t>(&found));
    if (found.count > lastDisplayCount_) {
        for (TKovaMonitor* monitor : model_.monitors) {
            const int x = monitor->left();
            const int y = monitor->top();
            const int width = monitor->width();
            const int height = monitor->height();
            monitor->setX(0);
            monitor->setY(0);
            monitor->setWidth(0);
            monitor->setHeight(0);
            monitor->setX(x);
            monitor->setY(y);
            monitor->setWidth(width);
            monitor->setHeight(height);
        }
    }
    lastDisplayCount_ = found.count;
}

void MonitorsCtrl::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    TKovaMonitor* primary = getPrimaryMonitor();
    vms_common::logger::Logger::instance().debugf("MonitorsCtrl::setUserProfile primary montor exists=%s",
                                                  primary != nullptr ? "true" : "false");
    if (primary != nullptr) {
        primary->setUserProfile(profile);
    }
}

void MonitorsCtrl::setBarUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (TKovaMonitor* primary = getPrimaryMonitor()) {
        primary->setMonitorBarProfile(profile);
    }
}

void MonitorsCtrl::applyUserMonitors(const std::string& text)
{
    model_.clearSelection();
    userMonitors_ = text;
    if (!userMonitorsLogged_ && !text.empty()) {
        userMonitorsLogged_ = true;
        vms_common::logger::Logger::instance().info(
            "MonitorsCtrl: the user's monitors (decoders and other clients' monitors) are kept as they came and "
            "not shown: this client builds its own screens' monitors only");
    }
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->setWindowAllowed(true);
    }
    model_.numberMonitors();
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
}

std::string MonitorsCtrl::userMonitorsText()
{
    return userMonitors_;
}

void MonitorsCtrl::clearForLogout()
{
    const bool blocked = model_.notificationsBlocked;
    model_.notificationsBlocked = true;
    model_.clearSelection();
    bool removed = false;
    for (int i = model_.getMonitorCount() - 1; i >= 0; --i) {
        TKovaMonitor* monitor = model_.getMonitor(i);
        if (monitor->kind() != ILayoutMonitorView::kLocalScreen) {
            model_.monitors.Delete(i);
            removed = true;
        }
    }
    model_.numberMonitors();
    model_.notificationsBlocked = blocked;
    if (removed) {
        raiseMonitorListChanged();
    }
    model_.notifyViews(MonitorsModel::kMonitorRemoved);
    monitorsModified_ = false;
}

void MonitorsCtrl::clearCallbacks()
{
    for (TKovaMonitor* monitor : model_.monitors) {
        monitor->deleteFullScreenLayout();
    }
    onFindClients = nullptr;
    onFindDecoders = nullptr;
    onMonitorsChanged = nullptr;
    onSettingsChanged = nullptr;
    onMonitorSelected = nullptr;
    onMonitorRemoving = nullptr;
}

void MonitorsCtrl::onRemoteMonitorState(TKovaMonitor* monitor)
{
    if (monitor == nullptr || model_.monitors.IndexOf(monitor) < 0) {
        return;
    }
    if (monitor->applyRemoteInfo()) {
        model_.notifyViews(MonitorsModel::kMonitorDataChanged);
        if (onMonitorsChanged) {
            onMonitorsChanged();
        }
    }
}

std::vector<ILayoutMonitorView*> MonitorsCtrl::monitors() const
{
    return std::vector<ILayoutMonitorView*>(model_.monitors.begin(), model_.monitors.end());
}

void MonitorsCtrl::notifyModel(int code)
{
    model_.notifyViews(code);
}

void MonitorsCtrl::setSetupMode(bool setup)
{
    setEditMode(setup);
}

std::string MonitorsCtrl::remoteLayoutText(ILayoutMonitorView* monitor)
{
    for (TKovaMonitor* candidate : model_.monitors) {
        if (candidate == monitor) {
            // A screen of this client shows its own layouts: it has no remote layout text.
            return candidate->kind() == ILayoutMonitorView::kRemoteClient ? candidate->remoteLayoutText()
                                                                          : std::string();
        }
    }
    return std::string();
}

void MonitorsCtrl::requestLayouts(ILayoutMonitorView* monitor)
{
    for (TKovaMonitor* candidate : model_.monitors) {
        if (candidate == monitor && candidate->kind() == ILayoutMonitorView::kRemoteClient) {
            candidate->requestRemoteLayout();
        }
    }
}

void MonitorsCtrl::monitorChanged(uint64_t monitor)
{
    // The value is a monitor's address; it is compared with the model's monitors, never followed before.
    for (TKovaMonitor* candidate : model_.monitors) {
        if (reinterpret_cast<uintptr_t>(candidate) == monitor) {
            onRemoteMonitorState(candidate);
            if (videoWallChanged) {
                videoWallChanged();
            }
            return;
        }
    }
}

void MonitorsCtrl::clearMonitors()
{
    clearForLogout();
}

void MonitorsCtrl::stop()
{
    clearCallbacks();
}

kova::StringList MonitorsCtrl::monitorNames(int kind)
{
    kova::StringList names;
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == kind) {
            names.add(monitor->name());
        }
    }
    return names;
}

void MonitorsCtrl::setMonitorsSource(const std::string& text)
{
    applyUserMonitors(text);
}

MonitorBarView* MonitorsCtrl::primaryMonitorBar()
{
    TKovaMonitor* primary = getPrimaryMonitor();
    return primary != nullptr ? primary->monitorBar() : nullptr;
}

void MonitorsCtrl::monitorDataChanged()
{
    model_.notifyViews(MonitorsModel::kMonitorDataChanged);
    if (onMonitorsChanged) {
        onMonitorsChanged();
    }
    monitorsModified_ = true;
    if (onSettingsChanged) {
        onSettingsChanged(true);
    }
}

void MonitorsCtrl::raiseMonitorListChanged()
{
    if (monitorListChanged) {
        monitorListChanged();
    }
}

void MonitorsCtrl::setSingleMonitorCallbacks(TKovaMonitor* monitor)
{
    monitor->onChanged = [this] { monitorDataChanged(); };
    monitor->setOnFocus([this](TKovaMonitor* focused) { selectMonitor(focused->tag()); });
    monitor->onDeviceChosen = [this](const QString& name) {
        if (onShowDevice) {
            onShowDevice(name);
        }
    };
    monitor->onDeviceGroupChosen = [this](const QString& name) {
        if (onShowDeviceGroup) {
            onShowDeviceGroup(name);
        }
    };
    monitor->onLayoutChosen = [this](const QString& tag, const QString& uid) {
        if (!tag.isEmpty()) {
            selectMonitorByTagText(tag);
        }
        TKovaMonitor* selected = model_.getSelectedMonitor();
        if (selected != nullptr && onShowLayout) {
            onShowLayout(selected->tagText(), uid);
        }
    };
    monitor->onMultiLayoutChosen = [this](const QString& tag, const QString& uid) {
        if (!tag.isEmpty()) {
            selectMonitorByTagText(tag);
        }
        if (onShowMultiLayout) {
            onShowMultiLayout(uid);
        }
    };
    monitor->onSystemEventsChosen = [this](const QString& text) {
        if (onShowSystemEvents) {
            onShowSystemEvents(text);
        }
        if (menuItemChosen) {
            menuItemChosen(text);
        }
    };
}
