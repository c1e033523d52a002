#include "client/monitors/monitors_model.h"

#include "client/monitors/display_monitors.h"
#include "client/monitors/kova_monitor.h"

#include <algorithm>

namespace {

std::string defaultMonitorName(int32_t screenIndex)
{
    return "Monitor " + std::to_string(static_cast<int64_t>(screenIndex) + 1);
}

}  // namespace

MonitorsModel::MonitorsModel() : monitors(true)
{
}

MonitorsModel::~MonitorsModel()
{
    monitors.Clear();
}

int MonitorsModel::getMonitorCount() const
{
    return monitors.Count();
}

TKovaMonitor* MonitorsModel::getMonitor(int index) const
{
    return index >= 0 && index < monitors.Count() ? monitors[static_cast<size_t>(index)] : nullptr;
}

TKovaMonitor* MonitorsModel::getSelectedMonitor() const
{
    return findMonitorIf([](TKovaMonitor* monitor) { return monitor->isSelected(); });
}

std::string MonitorsModel::getSelectedMonitorTag() const
{
    TKovaMonitor* selected = getSelectedMonitor();
    return selected != nullptr ? selected->tag() : std::string();
}

QString MonitorsModel::getSelectedMonitorTagText() const
{
    TKovaMonitor* selected = getSelectedMonitor();
    return selected != nullptr ? selected->tagText() : QString();
}

int MonitorsModel::getSelectedIndex() const
{
    TKovaMonitor* selected = getSelectedMonitor();
    return selected != nullptr ? indexOfTag(selected->tag()) : -1;
}

int MonitorsModel::indexOfTag(const std::string& tag) const
{
    for (int i = 0; i < monitors.Count(); ++i) {
        if (monitors[static_cast<size_t>(i)]->tag() == tag) {
            return i;
        }
    }
    return -1;
}

std::string MonitorsModel::tagAt(int index) const
{
    TKovaMonitor* monitor = getMonitor(index);
    return monitor != nullptr ? monitor->tag() : std::string();
}

TKovaMonitor* MonitorsModel::findMonitor(const std::string& tag) const
{
    return getMonitor(indexOfTag(tag));
}

TKovaMonitor* MonitorsModel::findMonitorIf(const std::function<bool(TKovaMonitor*)>& predicate) const
{
    for (TKovaMonitor* monitor : monitors) {
        if (predicate(monitor)) {
            return monitor;
        }
    }
    return nullptr;
}

TKovaMonitor* MonitorsModel::findMonitorByTagText(const QString& text) const
{
    return findMonitorIf([&](TKovaMonitor* monitor) { return monitor->tagText() == text; });
}

TKovaMonitor* MonitorsModel::findMonitorByAddress(const std::string& address) const
{
    return findMonitorIf([&](TKovaMonitor* monitor) { return monitor->address() == address; });
}

TKovaMonitor* MonitorsModel::findMonitorByAddressAndName(const std::string& address, const std::string& name) const
{
    return findMonitorIf(
        [&](TKovaMonitor* monitor) { return monitor->address() == address && monitor->name() == name; });
}

bool MonitorsModel::setSelectedMonitor(const std::string& tag)
{
    TKovaMonitor* chosen = findMonitor(tag);
    if (chosen == nullptr) {
        return false;
    }
    clearSelection();
    chosen->setSelected(true);
    return true;
}

TKovaMonitor* MonitorsModel::selectMonitorByTagText(const QString& text)
{
    clearSelection();
    TKovaMonitor* chosen = findMonitorByTagText(text);
    if (chosen != nullptr) {
        chosen->setSelected(true);
    }
    return chosen;
}

void MonitorsModel::clearSelection()
{
    for (TKovaMonitor* monitor : monitors) {
        monitor->setSelected(false);
    }
}

TKovaMonitor* MonitorsModel::neighbourOfSelected() const
{
    const int index = getSelectedIndex();
    if (index < 0) {
        return nullptr;
    }
    if (TKovaMonitor* next = findMonitor(tagAt(index + 1)); next != nullptr && index + 1 < monitors.Count()) {
        return next;
    }
    if (index > 0) {
        return findMonitor(tagAt(index - 1));
    }
    return nullptr;
}

void MonitorsModel::removeMonitor(const std::string& tag)
{
    const int index = indexOfTag(tag);
    if (index >= 0) {
        monitors.Delete(index);
    }
    numberMonitors();
}

void MonitorsModel::numberMonitors()
{
    for (int i = 0; i < monitors.Count(); ++i) {
        monitors[static_cast<size_t>(i)]->setPosition(i + 1);
    }
}

void MonitorsModel::sortMonitors()
{
    std::sort(monitors.begin(), monitors.end(), monitorOrderLess);
}

void MonitorsModel::renumberScreens()
{
    for (int i = 0; i < monitors.Count(); ++i) {
        TKovaMonitor* monitor = monitors[static_cast<size_t>(i)];
        if (monitor->screenIndex() == i) {
            continue;
        }
        const std::string oldDefault = defaultMonitorName(monitor->screenIndex());
        monitor->setScreenIndex(i);
        monitor->setTag(std::to_string(i));
        if (monitor->name() == oldDefault) {
            // Directly: a renumbering is no change of the operator's.
            const bool notify = monitor->notifyEnabled();
            monitor->setNotify(false);
            monitor->setName(defaultMonitorName(i));
            monitor->setNotify(notify);
        }
    }
}

void MonitorsModel::clear()
{
    monitors.Clear();
}

int MonitorsModel::startupMonitorIndex() const
{
    for (int i = 0; i < monitors.Count(); ++i) {
        if (monitors[static_cast<size_t>(i)]->isStartup()) {
            return i;
        }
    }
    return -1;
}

int MonitorsModel::usableMonitorCount() const
{
    int count = 0;
    for (TKovaMonitor* monitor : monitors) {
        if (!monitor->isActive() || monitor->isInVideoWall()) {
            continue;
        }
        if (monitor->kind() == ILayoutMonitorView::kRemoteClient &&
            (!monitor->peer().isConnected() || !monitor->peer().errorMark().empty())) {
            continue;
        }
        ++count;
    }
    return count;
}

int MonitorsModel::monitorCount() const
{
    return getMonitorCount();
}

std::string MonitorsModel::monitorName(int index) const
{
    const TKovaMonitor* monitor = getMonitor(index);
    return monitor != nullptr ? monitor->name() : std::string();
}

std::string MonitorsModel::monitorAddress(int index) const
{
    const TKovaMonitor* monitor = getMonitor(index);
    return monitor != nullptr ? monitor->address() : std::string();
}

std::string MonitorsModel::monitorIdentifier(int index) const
{
    const TKovaMonitor* monitor = getMonitor(index);
    return monitor != nullptr ? monitor->identifier() : std::string();
}

int MonitorsModel::selectedMonitorNumber() const
{
    const TKovaMonitor* selected = getSelectedMonitor();
    return selected != nullptr ? selected->number() : 0;
}

bool MonitorsModel::selectedMonitorIsRemote() const
{
    const TKovaMonitor* selected = getSelectedMonitor();
    return selected != nullptr && selected->isRemoteView();
}
