// The video panel kinds a layout creates from their display type codes: live (1), playback (2), event live
// (5), event playback (6) and event found (17). Each is a TfoViewerPanelVideo with its own type code, stream
// display type and edit-mode icon. The live panel also reports clicks on the camera's highlighted regions,
// and a right click on a live or event live panel replays the last moments (a flashback) before the panel
// returns to live video: the flashback's end posts message 117 with the panel's tag text, on which the
// layout controller sets the panel's camera again.
//
//   auto* live = new TfoViewerPanelLive(layoutWidget, mediaService);
//   live->regionClickHandler = [&](const std::string& region) { layout.regionClicked(region); };  // "Gate.2"
//   live->flashbackEnabled = layout.flashback();
//
// UI thread only; a flashback's completion comes on an engine thread and only posts the message.
#pragma once

#include "client/viewer/panels/viewer_panel_video.h"

#include <functional>

class QEvent;
class QLabel;
class QObject;
#include <memory>
#include <string>

// Object message a finished flashback posts: a shared QString with the panel's tag text.
constexpr int kFlashbackFinishedMessage = 117;

// The live and event live panels' flashback (display type 12), with a request counter per panel class.
// While a replay is shown the panel carries a mark over its picture ("Flashback", in the client's highlight
// colour, at the top right), so the operator never takes the replay for live video.
class TfoViewerPanelFlashback : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    using TfoViewerPanelVideo::TfoViewerPanelVideo;

    // Replays the last moments of the camera: a display type 12 viewer started at the time of the last
    // picture the current viewer showed. Nothing without a viewer or a media service; a refused request
    // keeps the current viewer.
    void startFlashback(int32_t& counter);
    // The base's, then the mark follows the viewer: shown exactly while a flashback viewer is attached.
    void setDevice(const DeviceViewerPtr& viewer) override;
    // Null until the first replay.
    QLabel* flashbackMark() const { return flashbackMark_; }

    bool flashbackEnabled = false;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateFlashbackMark();
    void placeFlashbackMark();

    QLabel* flashbackMark_ = nullptr;  // Child of the video widget, made with the first replay.
};

class TfoViewerPanelLive : public TfoViewerPanelFlashback {
    Q_OBJECT

public:
    TfoViewerPanelLive(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelLive(QWidget* parent = nullptr);

    int getPanelType() const override { return 1; }
    int getStreamDisplayType() const override { return 1; }

    // Called with "<panel name>.<region number>" for each highlighted region a left click falls in.
    std::function<void(const std::string&)> regionClickHandler;

    // The flashback request numbers of the live panels, from 1.
    static int32_t flashbackCounter;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
    // Calls regionClickHandler for each highlighted region of the camera that holds the frame point.
    void testRegions(int x, int y, int frameWidth, int frameHeight);
};

class TfoViewerPanelPlayback : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelPlayback(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelPlayback(QWidget* parent = nullptr);

    int getPanelType() const override { return 2; }
    int getStreamDisplayType() const override { return 2; }

private:
    void setUp();
};

class TfoViewerPanelEventLive : public TfoViewerPanelFlashback {
    Q_OBJECT

public:
    TfoViewerPanelEventLive(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelEventLive(QWidget* parent = nullptr);

    int getPanelType() const override { return 5; }
    int getStreamDisplayType() const override { return 1; }

    // The event the event list shows in the panel; the panel does not use it.
    std::shared_ptr<void> currentEvent;

    // The flashback request numbers of the event live panels, from 1.
    static int32_t flashbackCounter;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp();
};

class TfoViewerPanelEventPlayback : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelEventPlayback(QWidget* parent,
                                std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelEventPlayback(QWidget* parent = nullptr);

    int getPanelType() const override { return 6; }
    int getStreamDisplayType() const override { return 2; }

    std::shared_ptr<void> currentEvent;

private:
    void setUp();
};

class TfoViewerPanelEventFound : public TfoViewerPanelVideo {
    Q_OBJECT

public:
    TfoViewerPanelEventFound(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    explicit TfoViewerPanelEventFound(QWidget* parent = nullptr);

    int getPanelType() const override { return 17; }
    int getStreamDisplayType() const override { return 17; }

private:
    void setUp();
};
