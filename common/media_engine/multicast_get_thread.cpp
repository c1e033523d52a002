#include "common/media_engine/multicast_get_thread.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/media/rtsp/multi_stream_receiver.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

ClientMulticastGetThread::ClientMulticastGetThread(MulticastReceiverSettings settings, int32_t receiverType,
                                                   int32_t dataTimeout, ReceiverFactory receiverFactory)
    : receiver_(receiverFactory ? std::make_unique<network::MultiStreamReceiver>(receiverType, std::string(),
                                                                                 std::move(receiverFactory))
                                : std::make_unique<network::MultiStreamReceiver>(receiverType, std::string())),
      settings_(std::move(settings))
{
    setName("ClientMulticastGetThread");
    configureReceiver();
    receiver_->dataTimeout = dataTimeout;
    // Host, group and type only: the settings also hold the camera's user name and password.
    logger::Logger::instance().debugf("Multicast reception of camera '%s': group '%s' port %u, %s, receiver type %d",
                                      settings_.cameraHost.c_str(), settings_.multicastAddress.c_str(),
                                      static_cast<unsigned>(settings_.multicastPort), settings_.multicastType.c_str(),
                                      receiverType);
}

ClientMulticastGetThread::~ClientMulticastGetThread()
{
    stop();
    stopReceiver();
    for (std::string* secret : {&settings_.userName, &settings_.password}) {
        if (!secret->empty()) {
            explicit_bzero(secret->data(), secret->size());
        }
    }
}

void ClientMulticastGetThread::configureReceiver()
{
    network::MultiStreamReceiver& receiver = *receiver_;
    receiver.stop();
    receiver.setEnabled(0, true);
    receiver.setRtspProperties(0, settings_.cameraHost, settings_.rtspPort, settings_.streamPath, settings_.userName,
                               settings_.password, true);
    receiver.options.audio = settings_.audioEnabled;
    receiver.options.preferTcp = settings_.rtspOverTcp;
    receiver.options.skipStreamInfo = settings_.fastConnect;
    receiver.options.frameTimeFromStream = settings_.rtpTimestamps;
    const auto videoType = static_cast<network::TRtpStreamType>(settings_.videoStreamType);
    if (settings_.multicastType == multicastTypeRtspAuto) {
        // The camera names the group in its RTSP answer.
        receiver.setMulticastProperties(0, std::string(), 0, videoType, settings_.cameraHost);
    } else {
        receiver.setMulticastProperties(0, settings_.multicastAddress, settings_.multicastPort, videoType,
                                        settings_.cameraHost);
    }
}

bool ClientMulticastGetThread::isSameSettings(const MulticastReceiverSettings& settings) const
{
    return isActive() && !isTerminated() && settings_ == settings;
}

void ClientMulticastGetThread::setItemFactory(ItemFactory factory)
{
    itemFactory_ = std::move(factory);
}

void ClientMulticastGetThread::setStateCallback(StateCallback callback)
{
    stateCallback_ = std::move(callback);
}

void ClientMulticastGetThread::start()
{
    SetActive(true);
}

void ClientMulticastGetThread::stop()
{
    stopping_.store(true);
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        woken_ = true;
    }
    wake_.notify_all();
    // A receive in progress gives up, so the join does not wait for the receiver's own time-outs.
    receiver_->abortAll();
    Terminate();
}

void ClientMulticastGetThread::pause(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, time, [this] { return woken_; });
}

void ClientMulticastGetThread::setState(int32_t state)
{
    if (state_ == state) {
        return;
    }
    state_ = state;
    if (stateCallback_) {
        stateCallback_(state);
    }
}

void ClientMulticastGetThread::onResume()
{
    onActivated();
}

void ClientMulticastGetThread::onPause()
{
    onPaused();
}

void ClientMulticastGetThread::onActivated()
{
    setState(stateStarted);
}

void ClientMulticastGetThread::onPaused()
{
    stopReceiver();
    // A resumed thread starts its receiver at once.
    lastStart_ = {};
    frameCount_ = 0;
    setState(statePaused);
}

void ClientMulticastGetThread::stopReceiver()
{
    if (receiverRunning_) {
        receiver_->stop();
        receiverRunning_ = false;
    }
}

void ClientMulticastGetThread::startReceiverIfIdle()
{
    // A receiver that lost its stream (the sender stopped, RTSP ended) is started again, paced so that an
    // unreachable camera is not retried in a tight loop.
    if (receiverRunning_ && !receiver_->isAlive()) {
        stopReceiver();
    }
    if (receiverRunning_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastStart_ != std::chrono::steady_clock::time_point{} && now - lastStart_ < restartPause) {
        pause(std::chrono::ceil<std::chrono::milliseconds>(restartPause - (now - lastStart_)));
        if (stopping_.load()) {
            return;
        }
    }
    lastStart_ = std::chrono::steady_clock::now();
    receiver_->start(receiveWait);
    receiverRunning_ = true;
}

void ClientMulticastGetThread::prepareItem(TProcessItemViewer& picture)
{
    picture.setDisplayType(1);
    int32_t angle = 0;
    bool halfHeight = false;
    if (kova_core::TDeviceSettings* device = picture.device()) {
        kova::TReadLocker reader(*device->lock);
        angle = device->CameraAngle->getValue();
        halfHeight = device->CameraFieldMode->getValue();
    }
    graphics::TVideoDataStream& frame = *picture.frameStream();
    frame.setRotation(angle);
    frame.setHalfHeight(halfHeight);
    picture.setSequenceNumber(static_cast<int64_t>(frameCount_));
}

void ClientMulticastGetThread::receiveInto(TProcessItemViewer& picture)
{
    receivedParts_.clear();
    // The video receiver only reads the stamps (to stamp a frame that brings no receive time of its own).
    auto* stamps = const_cast<std::vector<double>*>(&times_.first());
    kova_core::ProcessItemVideoReceiver video(picture.frameStream(), stamps, &receivedParts_);
    video.setItem(&picture);
    kova_core::ProcessItemAudioReceiver audio(&picture);
    network::StreamReceiverSet sinks;
    sinks.video = &video;
    sinks.audio = &audio;
    int index = 0;
    if (receiver_->receive(sinks, index)) {
        ++frameCount_;
        setState(stateReceiving);
    }
}

void ClientMulticastGetThread::Execute()
{
    std::shared_ptr<ViewerItem> item = itemFactory_ ? itemFactory_() : nullptr;
    if (!item) {
        pause(noItemPause);
        return;
    }
    TProcessItemViewer& picture = *item->resource;
    prepareItem(picture);
    startReceiverIfIdle();
    if (receiverRunning_) {
        receiveInto(picture);
    }
    if (stopping_.load()) {
        // The receive was cut short by stop: an empty picture here is no lost connection.
        return;
    }
    if (picture.frameStream()->size() == 0) {
        setState(stateNoPicture);
        picture.setNoVideo(true);
    } else {
        // The viewer's no-video flag clears again once pictures come back.
        picture.setNoVideo(false);
    }
    if (picture.receiveTime().value() == 0.0) {
        picture.setPictureTime(kova_core::latestDateTime(kova::TDateTime::nowUtc(), times_.first()));
    }
    times_.addFirst(picture.receiveTime().value());
    if (picture.ownFrameTime().value() > 0.0) {
        times_.addSecond(picture.ownFrameTime().value());
    }
    if (!isTerminated() && !picture.stopRequested()) {
        item->run();
    }
}

}  // namespace vms_common::kova_core_client
