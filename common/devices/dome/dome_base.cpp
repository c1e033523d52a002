#include "common/devices/dome/dome_base.h"

#include "common/model/options/video_manager_options.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/asio_timer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <future>

namespace vms_common::dome {

using core::AsioTask;
using core::AsioTimer;
using kova_core_server_types::VideoManagerOption;

namespace {

constexpr boost::chrono::milliseconds kPresetOnPeriod(500);
constexpr boost::chrono::seconds kAtHomeDelay(5);
constexpr boost::chrono::seconds kPollingAfterCommand(20);
constexpr int32_t kSlowPollingMs = 5000;

AsioTimer::TimePoint unlimited()
{
    return AsioTimer::TimePoint::max();
}

AsioTimer::TimePoint minutesFromNow(int32_t minutes, int64_t minuteMs)
{
    return AsioTimer::Clock::now() + boost::chrono::milliseconds(minuteMs * minutes);
}

}  // namespace

void DomeAxisCapabilities::copyFlags(const DomeAxisCapabilities& other)
{
    for (int i = 0; i < 5; ++i) {
        flags[i] = other.flags[i];
    }
}

void DomeAxisCapabilities::reset()
{
    for (bool& flag : flags) {
        flag = false;
    }
    bound = 2147483647;
}

void DomeCapabilities::copyFlags(const DomeCapabilities& other)
{
    for (int i = 0; i < 5; ++i) {
        axes[i].copyFlags(other.axes[i]);
    }
}

void DomeCapabilities::reset()
{
    for (DomeAxisCapabilities& axis : axes) {
        axis.reset();
    }
}

TDomeBase::TDomeBase(uint8_t driverByte)
    : capabilities_(std::make_unique<DomeCapabilities>()), driverByte_(driverByte),
      options_(std::make_unique<kova_core_server_types::VexorVideoManagerOptions>(""))
{
    options_->load();
}

TDomeBase::~TDomeBase()
{
    // Each task's destructor waits for a running callback, which may still read the callbacks and presets:
    // the tasks go first, newest first, while everything they read is alive.
    presetOffTask_.reset();
    presetOnTask_.reset();
    presetErrorTask_.reset();
    pollingTask.reset();
    atHomeTask_.reset();
    homeReturnTask_.reset();
    worker_.reset();
}

void TDomeBase::createTasks()
{
    // The old tasks hold the old worker; they go before the new ones are made.
    presetOffTask_.reset();
    presetOnTask_.reset();
    presetErrorTask_.reset();
    atHomeTask_.reset();
    homeReturnTask_.reset();
    worker_ = std::make_shared<core::AsioWorker>("AsioExecutor");
    homeReturnTask_ = std::make_unique<AsioTask>(worker_, [this] {
        if (!atHome_.load() && homeReturnDue) {
            homeReturnDue();
        }
    });
    atHomeTask_ = std::make_unique<AsioTask>(worker_, [this] {
        if (atHomeChanged) {
            atHomeChanged(true);
        }
    });
    presetErrorTask_ = std::make_unique<AsioTask>(worker_, [this] { reportPreset("error", currentPreset_.load()); });
    presetOnTask_ = std::make_unique<AsioTask>(worker_, kPresetOnPeriod, true, [this] {
        if (presetEvent && presetEvent("on", currentPreset_.load())) {
            presetOnTask_->stop();
            if (presetErrorTask_) {
                presetErrorTask_->stop();
            }
        }
    });
    presetOffTask_ = std::make_unique<AsioTask>(worker_, [this] { reportPreset("off", previousPreset_.load()); });
    onTasksCreated();
}

void TDomeBase::reportPreset(const char* event, int32_t preset)
{
    if (presetEvent) {
        presetEvent(event, preset);
    }
}

void TDomeBase::gotoPreset(int32_t preset)
{
    moveToPreset(preset);
    if (preset != currentPreset_.load()) {
        const int32_t left = currentPreset_.load();
        previousPreset_.exchange(left);
        // The reports name the presets of this call, not whatever a later call has set by the time the
        // worker gets to them.
        if (presetOffTask_) {
            boost::asio::post(worker_->ioContext(), [this, left] { reportPreset("off", left); });
        }
        if (presetErrorTask_) {
            // Decided on the worker, behind a confirmation of the preset left that may be under way there:
            // the confirmation reports "on" before it stops the error task, and a caller reacting to that
            // report would else find the task still running and report an error for a confirmed preset.
            const auto errorAt = AsioTimer::Clock::now() +
                                 boost::chrono::seconds(options_->getInt(VideoManagerOption::PresetErrorTimeOut));
            boost::asio::post(worker_->ioContext(), [this, left, errorAt] {
                if (!presetErrorTask_) {
                    return;
                }
                if (presetErrorTask_->isActive()) {
                    presetErrorTask_->stop();
                    reportPreset("error", left);
                }
                presetErrorTask_->startAt(errorAt);
            });
        }
        currentPreset_.exchange(preset);
        if (presetOnTask_) {
            const int32_t seconds = options_->getInt(VideoManagerOption::PresetOnTimeOut);
            presetOnTask_->setEndTime(AsioTimer::Clock::now() + boost::chrono::seconds(seconds));
            presetOnTask_->startNow();
        }
    }
    if (preset == homePreset_.load()) {
        atHome_.exchange(true);
        if (atHomeTask_) {
            atHomeTask_->startAt(AsioTimer::Clock::now() + kAtHomeDelay);
        }
    }
}

int32_t TDomeBase::startTourGuarded(int32_t tour)
{
    activityState_.store(TourStarting);
    const int32_t result = startTour(tour);
    activityState_.store(Normal);
    return result;
}

int32_t TDomeBase::startTraceGuarded(int32_t trace)
{
    activityState_.store(TourStarting);
    const int32_t result = startTrace(trace);
    activityState_.store(Normal);
    return result;
}

void TDomeBase::sendCommand(const uint8_t* bytes, int32_t count)
{
    onCommand();
    if (commandSender) {
        commandSender(bytes, count);
    }
}

void TDomeBase::sendCommandB(const uint8_t* bytes, int32_t count)
{
    onCommand();
    if (commandSender2) {
        commandSender2(bytes, count);
    }
}

void TDomeBase::sendCommandC(const uint8_t& first, uint64_t value, const uint8_t& last)
{
    onCommand();
    if (commandSender3) {
        commandSender3(first, value, last);
    }
}

void TDomeBase::startHomeReturnCountdown()
{
    if (homeReturnTask_ && automaticEnabled_ && homeReturnMinutes_.load() != 0) {
        homeReturnTask_->startAt(minutesFromNow(homeReturnMinutes_.load(), homeReturnMinuteMs_.load()));
    }
}

void TDomeBase::startPollingUnlimited()
{
    pollingTask->setEndTime(unlimited());
    pollingTask->startNow();
}

void TDomeBase::onCommand()
{
    switch (activityState_.load()) {
    case Normal:
        startHomeReturnCountdown();
        if (pollingTask && automaticEnabled_ && !continuousPolling_) {
            pollingTask->setEndTime(AsioTimer::Clock::now() + kPollingAfterCommand);
            pollingTask->startIfIdle();
        }
        break;
    case TourStarting:
        if (homeReturnTask_) {
            homeReturnTask_->stop();
        }
        if (pollingTask && automaticEnabled_ && continuousPolling_) {
            startPollingUnlimited();
        }
        break;
    case NewDome:
        if (pollingTask && !continuousPolling_) {
            pollingTask->fire();
        }
        startHomeReturnCountdown();
        {
            // Unless a tour start on another thread has marked the dome meanwhile.
            int32_t first = NewDome;
            activityState_.compare_exchange_strong(first, Normal);
        }
        break;
    default:
        break;
    }
    if (atHomeTask_) {
        atHomeTask_->stop();
    }
    atHome_.exchange(false);
    if (atHomeChanged) {
        atHomeChanged(false);
    }
}

int32_t TDomeBase::startHomeReturn()
{
    if (homeReturnTask_ && homeReturnMinutes_.load() != 0) {
        homeReturnTask_->startAt(minutesFromNow(homeReturnMinutes_.load(), homeReturnMinuteMs_.load()));
    }
    return 1;
}

int32_t TDomeBase::stopHomeReturn()
{
    if (homeReturnTask_) {
        homeReturnTask_->stop();
    }
    return 1;
}

int32_t TDomeBase::setHomePreset(int32_t preset, int32_t timeoutMinutes)
{
    homePreset_.exchange(preset);
    homeReturnMinutes_.exchange(timeoutMinutes);
    return 1;
}

void TDomeBase::setContinuousPolling(bool on)
{
    continuousPolling_ = on;
    if (pollingTask) {
        if (continuousPolling_ && automaticEnabled_) {
            startPollingUnlimited();
        } else {
            pollingTask->stop();
        }
    }
}

void TDomeBase::setPollingInterval(int32_t seconds)
{
    pollingIntervalMs_ = seconds * 1000;
    if (pollingTask) {
        pollingTask->setInterval(boost::chrono::milliseconds(pollingIntervalMs_));
    }
}

void TDomeBase::setAutomaticFunctionsEnabled(bool enabled)
{
    automaticEnabled_ = enabled;
    if (pollingTask) {
        if (continuousPolling_ && enabled) {
            startPollingUnlimited();
            return;
        }
        pollingTask->stop();
        if (continuousPolling_) {
            if (homeReturnTask_) {
                homeReturnTask_->stop();
            }
            return;
        }
    }
    if (!enabled && homeReturnTask_) {
        homeReturnTask_->stop();
    }
}

void TDomeBase::refreshPolling()
{
    if (!pollingTask) {
        return;
    }
    if (continuousPolling_ && automaticEnabled_) {
        startPollingUnlimited();
    } else {
        pollingTask->stop();
    }
}

void TDomeBase::notePollFailure()
{
    ++failureCount_;
    if (failureCount_ >= 5 && pollingIntervalMs_ < kSlowPollingMs && pollingTask) {
        pollingTask->setInterval(boost::chrono::milliseconds(kSlowPollingMs));
    }
}

void TDomeBase::notePollSuccess()
{
    if (failureCount_ > 4) {
        if (pollingTask) {
            pollingTask->setInterval(boost::chrono::milliseconds(pollingIntervalMs_));
        }
        failureCount_ = 0;
    }
}

void TDomeBase::queryPosition(int32_t& pan, int32_t& tilt, int32_t& zoom, int32_t& focus, int32_t& iris)
{
    const DomeCapabilities& caps = *capabilities_;
    focus = caps[DomeCapabilities::Focus].flags[2] ? getFocus() : -1;
    iris = caps[DomeCapabilities::Iris].flags[2] ? getIris() : -1;
    pan = tilt = zoom = -1;
    if (!caps[DomeCapabilities::Pan].flags[2] || !caps[DomeCapabilities::Tilt].flags[2] ||
        !caps[DomeCapabilities::Zoom].flags[2]) {
        return;
    }
    int32_t readPan = -1;
    int32_t readTilt = -1;
    int32_t readZoom = -1;
    if (readPanTiltZoom(readPan, readTilt, readZoom) == 0) {
        pan = readPan;
        tilt = readTilt;
        zoom = readZoom;
        return;
    }
    if (!worker_) {
        return;  // No worker before createTasks: every axis stays -1.
    }
    auto readAxes = [&] {
        pan = getPan();
        tilt = getTilt();
        zoom = getZoom();
    };
    if (worker_->ioContext().get_executor().running_in_this_thread()) {
        readAxes();
        return;
    }
    std::promise<void> done;
    boost::asio::post(worker_->ioContext(), [&] {
        readAxes();
        done.set_value();
    });
    done.get_future().wait();
}

void TDomeBase::getPositions(double& pan, double& tilt, double& zoom)
{
    pan = getPanPosition();
    tilt = getTiltPosition();
    zoom = getZoomPosition();
}

std::string TDomeBase::capabilityText() const
{
    static const char* const names[5] = {"pan:", "tilt:", "zoom:", "focus:", "iris:"};
    std::string text;
    for (int axis = 0; axis < 5; ++axis) {
        text += names[axis];
        for (int flag = 0; flag < 5; ++flag) {
            if (flag > 0) {
                text += ',';
            }
            text += capabilities_->axes[axis].flags[flag] ? "true" : "false";
        }
        if (axis < 4) {
            text += ';';
        }
    }
    return text;
}

}  // namespace vms_common::dome
