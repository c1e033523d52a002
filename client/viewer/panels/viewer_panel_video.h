// The panel that shows one camera's picture: the base of the live, playback, event, target, dewarping, VCA
// and audio panels. It holds which camera it shows (a recording server id and a device id), asks the media
// service for the camera's viewer whenever it becomes visible and lets the viewer go when hidden, gives the
// viewer an output onto its video widget, and its status display (statusDisplay) shows a translated status
// text on a black label instead of the picture when the video is not normal. It keeps the display settings (fit mode, OSD style, on-screen
// messages, viewer flags, highlighted regions) and writes them into its display context of the viewer; its
// parts zoom and pan the picture (digitalZoom), steer domes (ptz) and select areas (areaSelection) as the
// mouse and wheel ask, and drops bring it cameras. The layout and the controls learn what happens through the
// optional hooks below and those of the parts.
//
//   auto* panel = new TfoViewerPanelVideo(layoutWidget, mediaService);
//   panel->digitalZoom().onZoomChanged = [&] { layout.markChanged(); };
//   panel->setDeviceId(serverId, 7);     // asks for the stream now when visible, else at its first show
//
// UI thread only. Engine threads draw through the output the panel hands the viewer; the viewer's status
// outputs call the panel on the UI thread. The display contexts are reached under the viewer's context
// list lock (read) and then the context's own lock (write), held only while fields are copied.
#pragma once

#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_target_action.h"
#include "common/model/osm/osm_model.h"

#include <QFont>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PanelAreaSelection;
class PanelPtzSteering;
class PanelStatusDisplay;
class PanelVideoZoom;
class Ui_foViewerPanelVideo;
class VideoWidget;
class WinIdHandle;

namespace vms_common::kova_core_client {
namespace osd {
struct Style;
}
class IMediaService;
class TDeviceViewer;
class TDisplayContextItem;
}  // namespace vms_common::kova_core_client

// The device configuration controller's look-up a drop needs: a device configuration's unique id to its
// recording server id and device id. The program installs the registry's; tests install their own.
class IDeviceConfigLookup {
public:
    virtual ~IDeviceConfigLookup() = default;
    // False when no device configuration has the uid.
    virtual bool findDevice(const std::string& uid, uint64_t& serverId, int32_t& deviceId) const = 0;
};

// What a drag on a panel carries, split at ";" with empty fields kept ("Device;<uid>;<name>",
// "devicegroup;<name>;<group id>").
struct PanelDropText {
    QStringList fields;

    explicit PanelDropText(const QString& text);
    // The first field is "Device" or "devicegroup" (exact case): a drag the panel lets enter.
    bool acceptsEnter() const;
    // More than two fields: a drop the panel accepts.
    bool acceptsDrop() const;
    bool isDevice() const { return !fields.isEmpty() && fields[0] == QLatin1String("Device"); }
    bool isDeviceGroup() const { return !fields.isEmpty() && fields[0] == QLatin1String("devicegroup"); }
};

// A panel's stored "ServerId": the leading decimal digits after blanks, 0 when there are none or when they
// do not fit 64 bits.
uint64_t parsePanelServerId(const std::string& text);

class TfoViewerPanelVideo : public TfoViewerPanel {
    Q_OBJECT

public:
    using DeviceViewerPtr = std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>;

    // What the layout hears on a double click.
    using TargetActionInfo = ::TargetActionInfo;

    TfoViewerPanelVideo(QWidget* parent, std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService);
    // Without a media service: such a panel never gets a viewer.
    explicit TfoViewerPanelVideo(QWidget* parent = nullptr);
    ~TfoViewerPanelVideo() override;

    // The process's device look-up for drops (not owned; null: drops of devices find nothing).
    static void setDeviceConfigLookup(const IDeviceConfigLookup* lookup);
    static const IDeviceConfigLookup* deviceConfigLookup();

    // ---- Virtual operations of the panel kinds
    // Forgets the camera and lets the viewer go.
    void deactivate() override;
    // The base's tag, then the camera and zoom kept for the tag while "LoadViewerPanelFromStatus" is on.
    void loadTag(const kova::TIniFile& ini, const std::string& section, int index) override;
    // The base keys, then "ServerId", "DeviceId", "FitToWindow", "osdstyleid", "osmid", "pan", "tilt", "zoom".
    void loadFromIni(kova::TIniFile& ini, const std::string& section, int index) override;
    void saveToIni(kova::TIniFile& ini, const std::string& section, int index) const override;
    // The base's, then the camera and fit mode of another video panel.
    void assignFrom(const TfoViewerPanel& other) override;
    void setEditMode(bool on) override;
    // Asks the viewer to present its picture again (after a resize, a paint request, a zoom change) while
    // the pipeline is idle and the picture is shown.
    virtual void refreshViewer();
    // Adds the panel to the widget's layout when it has one.
    virtual void attachToWidget(QWidget* widget);
    virtual int getStreamDisplayType() const { return streamDisplayType; }
    // Shows this viewer (empty: none); see the class comment.
    virtual void setDevice(const DeviceViewerPtr& viewer);

    // ---- The camera and its viewer
    // Chooses the camera; asks for its stream when visible outside edit mode.
    void setDeviceId(uint64_t server, int32_t device);
    void requestStream();
    void clearDevice() { setDevice(DeviceViewerPtr()); }
    const DeviceViewerPtr& viewer() const { return deviceViewer; }
    WinIdHandle* getWinIdHandle();
    // paVideo's size in device pixels.
    int outputWidth() const;
    int outputHeight() const;
    VideoWidget* videoWidget() const;
    QLabel* messageLabel() const;

    // ---- Display settings
    void setOsdStyle(const vms_common::kova_core_client::osd::Style& style);
    const vms_common::kova_core_client::osd::Style& getOsdStyle() const;
    void setOsmConfig(const std::optional<OSMModel>& config);
    // Sets or clears the bits; returns the word before.
    int setViewerFlag(int bits, bool on);
    void applyViewerSettings();
    void applyRegions();
    // Keeps the camera and zoom for the panel's tag; returns streamDisplayType.
    int storePanelState();
    void sendTargetAction();
    void repaintVideo();
    void paintBlank();
    void onVideoPaint();

    // ---- Status display: the picture or a status text, and the status shown
    PanelStatusDisplay& statusDisplay() const { return *status_; }
    // The application runs as the player (recorded video from files, no servers).
    static bool inPlayerMode();

    // ---- The picture's zoom and pan, the dome's steering, the area selection
    PanelVideoZoom& digitalZoom() const { return *zoom_; }
    PanelPtzSteering& ptz() const { return *ptz_; }
    PanelAreaSelection& areaSelection() const { return *areaSelection_; }

    // Runs f on the display context of paVideo under both locks; false without a viewer or a context.
    bool withDisplayContext(const std::function<void(vms_common::kova_core_client::TDisplayContextItem&)>& f);
    // The source-picture point under widget point (x, y) of a video area videoWidth x videoHeight, through the
    // context's zoom and pan; the picture fills the area's height when it is letterboxed left and right.
    static QPoint sourcePointAt(const vms_common::kova_core_client::TDisplayContextItem& context, int x, int y,
                                int videoWidth, int videoHeight);

    DeviceViewerPtr deviceViewer;
    int streamDisplayType = 0;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    // The camera the layout file binds the panel to, as read. The panels that show a camera of their own at
    // run time (a target, an event's) write this binding back instead of what they happen to show.
    uint64_t storedServerId = 0;
    int32_t storedDeviceId = 0;
    int32_t viewerId = 0;
    int32_t fitToWindow = 0;
    bool streamAccepted = true;
    std::vector<int> regionNumbers;
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    std::function<void(TargetActionInfo&)> onTargetAction;
    int32_t osdStyleId = 0;
    std::string osmId;
    bool mouseEnabled = true;
    bool mouseInEditMode = false;
    const std::unique_ptr<vms_common::kova_core_client::osd::Style> osdStyle;
    std::optional<OSMModel> osmConfig;
    std::function<void(const std::string& layoutName, int panelId, uint64_t serverId, int deviceId)> onDeviceDropped;
    std::function<void(const std::string& layoutName, int panelId, const QString& groupId)> onDeviceGroupDropped;
    std::function<std::string(uint64_t serverId, int deviceId)> captionForDevice;
    std::function<uint64_t(int legacyServer)> serverIdFromLegacy;
    int viewerFlags = 63;
    std::function<void(DeviceViewerPtr&)> onViewerAttached;
    std::function<void(DeviceViewerPtr&)> onViewerDetached;
    std::function<void()> onDeviceCleared;
    // Set by the layout controller before it assigns a camera: the panel selects itself afterwards.
    bool selectAfterAssignment = false;

public slots:
    void resizeVideo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    void setVisible(bool visible) override;

protected:
    // Whether the viewer's camera is a dome, has dewarping on, and its "CameraType" text.
    bool cameraIsDome() const;
    bool cameraDewarps() const;

    Ui_foViewerPanelVideo* videoUi = nullptr;  // Owned.

private:
    const std::unique_ptr<PanelVideoZoom> zoom_;
    const std::unique_ptr<PanelPtzSteering> ptz_;
    const std::unique_ptr<PanelAreaSelection> areaSelection_;
    const std::unique_ptr<PanelStatusDisplay> status_;

    void buildPanel();
    // Takes this panel's display context and status output out of the viewer.
    void detachFromViewer();
};
