#include "client/monitors/local_monitors.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool localMonitorsSameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<TKovaMonitor*> localMonitorsOf(MonitorsModel& model)
{
    std::vector<TKovaMonitor*> locals;
    for (TKovaMonitor* candidate : model.monitors) {
        if (candidate->kind() == ILayoutMonitorView::kLocalScreen) {
            locals.push_back(candidate);
        }
    }
    return locals;
}

}  // namespace

LocalMonitors::LocalMonitors(MonitorsModel& model, const std::string& localMonitorsPath,
                             std::function<TKovaMonitor*()> newMonitor)
    : model_(model), file_(localMonitorsPath, newMonitor), newMonitor_(std::move(newMonitor))
{
}

void LocalMonitors::loadFromScreen(const std::function<void(TKovaMonitor*)>& connect)
{
    vms_common::logger::Logger::instance().debug("loadFromScreen");
    QList<QScreen*> screens = QGuiApplication::screens();
    if (playerMode_ && screens.size() > 1) {
        screens = screens.mid(0, 1);
    }
    int defaultIndex = model_.getMonitorCount();
    const QList<QScreen*> allScreens = QGuiApplication::screens();
    std::vector<std::unique_ptr<TKovaMonitor>>& storedLocal = file_.storedLocalMonitors();
    for (QScreen* screen : screens) {
        const QSize size = screen->size();
        const std::string plugName = screen->name().toUtf8().toStdString();
        // A stored monitor claims its screen by plug name and size, else by screen index. Each stored monitor
        // is taken once: a second screen that would claim the same one gets a new monitor.
        auto stored = std::find_if(storedLocal.begin(), storedLocal.end(), [&](const auto& candidate) {
            return candidate->screenIdentity().plugName == plugName &&
                   candidate->screenIdentity().pixelWidth == size.width() &&
                   candidate->screenIdentity().pixelHeight == size.height();
        });
        bool update = stored == storedLocal.end();
        if (update) {
            const int position = static_cast<int>(allScreens.indexOf(screen));
            stored = std::find_if(storedLocal.begin(), storedLocal.end(),
                                  [&](const auto& candidate) { return candidate->screenIndex() == position; });
        }
        TKovaMonitor* monitor = nullptr;
        if (stored != storedLocal.end()) {
            monitor = stored->release();
            storedLocal.erase(stored);
        } else {
            monitor = newMonitor_();
            monitor->setId(kova::createUuid());
            monitor->setTag(std::to_string(defaultIndex));
            monitor->setScreenIndex(defaultIndex);
            monitor->setName("Monitor " + std::to_string(defaultIndex + 1));
            monitor->setActive(true);
            if (file_.emptyLocalFile()) {
                const std::string serial = screen->serialNumber().toUtf8().toStdString();
                vms_common::logger::Logger::instance().normalDebugf("[Migrate Monitors] - saving screen serial: \"%s\"",
                                                                    serial.c_str());
                monitor->screenIdentity().screenSerial = serial;
            }
            update = true;
        }
        if (update) {
            monitor->screenIdentity().pixelWidth = size.width();
            monitor->screenIdentity().pixelHeight = size.height();
            monitor->screenIdentity().plugName = plugName;
            file_.setSaveRequired(true);
        }
        monitor->screenWindow().createPanels();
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
        // A monitor in use takes its geometry and primary flag from its screen.
        if (monitor->isActive()) {
            monitor->setActive(true);
        }
        monitor->setNotify(true);

        connect(monitor);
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
        file_.setSaveRequired(true);
    }
}

TKovaMonitor* LocalMonitors::findByName(const std::string& name)
{
    return model_.findMonitorIf([&](TKovaMonitor* monitor) {
        return monitor->kind() == ILayoutMonitorView::kLocalScreen &&
               localMonitorsSameTextIgnoringCase(monitor->name(), name);
    });
}

int LocalMonitors::count()
{
    int count = 0;
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            ++count;
        }
    }
    return count;
}

kova::StringList LocalMonitors::names(bool activeOnly)
{
    names_.lines.clear();
    for (TKovaMonitor* monitor : model_.monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && (!activeOnly || monitor->isActive())) {
            names_.add(monitor->name());
        }
    }
    return names_;
}

TKovaMonitor* LocalMonitors::next(TKovaMonitor* monitor)
{
    const std::vector<TKovaMonitor*> locals = localMonitorsOf(model_);
    const auto at = std::find(locals.begin(), locals.end(), monitor);
    if (locals.size() < 2 || at == locals.end()) {
        return monitor;
    }
    return std::next(at) == locals.end() ? locals.front() : *std::next(at);
}

TKovaMonitor* LocalMonitors::previous(TKovaMonitor* monitor)
{
    const std::vector<TKovaMonitor*> locals = localMonitorsOf(model_);
    const auto at = std::find(locals.begin(), locals.end(), monitor);
    if (locals.size() < 2 || at == locals.end()) {
        return monitor;
    }
    return at == locals.begin() ? locals.back() : *std::prev(at);
}
