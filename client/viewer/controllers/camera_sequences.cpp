#include "client/viewer/controllers/camera_sequences.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger_exception.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

// ---- QtSequenceTimer

QtSequenceTimer::QtSequenceTimer() : timer_(std::make_unique<QTimer>())
{
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        vms_common::logger::guardedCall("Camera sequence step", [this] {
            if (onTimeout) {
                onTimeout();
            }
        });
    });
}

QtSequenceTimer::~QtSequenceTimer() = default;

void QtSequenceTimer::start(int64_t delayMs)
{
    // QTimer takes an int: a step further ahead than about 24 days is taken again when the timer fires.
    timer_->start(static_cast<int>(std::clamp<int64_t>(delayMs, 0, 0x7fffffff)));
}

void QtSequenceTimer::stop()
{
    timer_->stop();
}

bool QtSequenceTimer::isActive() const
{
    return timer_->isActive();
}

int64_t QtSequenceTimer::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- CameraSequences

CameraSequences::CameraSequences(std::unique_ptr<SequenceTimer> timer)
    : timer_(timer ? std::move(timer) : std::make_unique<QtSequenceTimer>())
{
    timer_->onTimeout = [this] { stepSequences(); };
}

CameraSequences::~CameraSequences()
{
    timer_->onTimeout = nullptr;
    timer_->stop();
}

void CameraSequences::setGroupsText(const std::string& text)
{
    groups_ = readDeviceGroups(text);
}

int CameraSequences::groupIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int CameraSequences::groupIndexByNameIgnoringCase(const std::string& name) const
{
    for (size_t i = 0; i < groups_.size(); ++i) {
        if (kova::sameText(groups_[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int64_t CameraSequences::intervalMs(const PanelSequence& sequence)
{
    // An interval below one second would step at every chance and starve the UI thread.
    return std::max<int64_t>(1, sequence.interval) * 1000;
}

bool CameraSequences::start(TLayout* layout, TfoViewerPanel* panel, const DeviceGroupRecord& group)
{
    auto* live = qobject_cast<TfoViewerPanelLive*>(panel);
    if (layout == nullptr || live == nullptr) {
        return false;
    }
    timer_->stop();
    const std::string tag = live->getTagText().toStdString();
    auto found = std::find_if(running_.begin(), running_.end(),
                              [&tag](const PanelSequence& sequence) { return sequence.panelTag == tag; });
    if (found == running_.end()) {
        running_.emplace_back();
        found = std::prev(running_.end());
    }
    PanelSequence& sequence = *found;
    sequence.layout = layout;
    sequence.panelTag = tag;
    sequence.groupId = group.id;
    sequence.groupName = group.name;
    sequence.interval = group.interval;
    sequence.devices = group.members;
    sequence.current = DeviceGroupMember();
    sequence.nextStepMs = timer_->nowMs() + intervalMs(sequence);
    if (!sequence.devices.empty()) {
        sequence.current = sequence.devices.front();
        if (assignDevice) {
            assignDevice(layout, live, sequence.current);
        } else {
            live->setDeviceId(sequence.current.serverId, sequence.current.deviceId);
        }
    }
    const std::string groupName = sequence.groupName;
    schedule();
    if (onStarted) {
        onStarted(layout, groupName, live->id);
    }
    return true;
}

void CameraSequences::stop(const std::string& panelTag)
{
    const auto found = std::find_if(running_.begin(), running_.end(), [&panelTag](const PanelSequence& sequence) {
        return sequence.panelTag == panelTag;
    });
    if (found != running_.end()) {
        running_.erase(found);
    }
    if (running_.empty()) {
        timer_->stop();
    }
}

void CameraSequences::stopLayout(const TLayout* layout)
{
    if (layout == nullptr) {
        return;
    }
    for (TfoViewerPanel* panel : layout->panels) {
        if (panel != nullptr) {
            stop(panel->getTagText().toStdString());
        }
    }
}

void CameraSequences::clear(bool stopTimer)
{
    running_.clear();
    if (stopTimer) {
        timer_->stop();
    }
}

TfoViewerPanel* CameraSequences::panelOf(const PanelSequence& sequence) const
{
    if (findPanel) {
        return findPanel(sequence);
    }
    return sequence.layout->panels.findByTag(QString::fromStdString(sequence.panelTag));
}

void CameraSequences::stepSequences()
{
    const int64_t now = timer_->nowMs();
    // By index: showing a camera may stop sequences through the panel's callbacks.
    for (size_t i = 0; i < running_.size(); ++i) {
        PanelSequence& sequence = running_[i];
        if (sequence.nextStepMs > now) {
            continue;
        }
        // Steady steps; a UI that was busy for longer than an interval does not catch up in a burst.
        sequence.nextStepMs += intervalMs(sequence);
        if (sequence.nextStepMs <= now) {
            sequence.nextStepMs = now + intervalMs(sequence);
        }
        const QWidget* container = sequence.layout->container;
        if (container == nullptr || !container->isVisible() || sequence.devices.empty()) {
            continue;
        }
        const auto current = std::find_if(
            sequence.devices.begin(), sequence.devices.end(), [&sequence](const DeviceGroupMember& member) {
                return member.serverId == sequence.current.serverId && member.deviceId == sequence.current.deviceId;
            });
        const auto next = current == sequence.devices.end() || std::next(current) == sequence.devices.end()
                              ? sequence.devices.begin()
                              : std::next(current);
        sequence.current = *next;
        if (auto* live = qobject_cast<TfoViewerPanelLive*>(panelOf(sequence))) {
            live->setDeviceId(sequence.current.serverId, sequence.current.deviceId);
        }
    }
    schedule();
}

void CameraSequences::schedule()
{
    if (running_.empty()) {
        timer_->stop();
        return;
    }
    int64_t earliest = running_.front().nextStepMs;
    for (const PanelSequence& sequence : running_) {
        earliest = std::min(earliest, sequence.nextStepMs);
    }
    timer_->start(std::max<int64_t>(0, earliest - timer_->nowMs()));
}
