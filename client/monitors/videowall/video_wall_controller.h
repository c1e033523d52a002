// The video wall of the operator: in setup mode its grid is edited (rows, columns, which monitor of another
// client sits in which cell); in live mode the same grid shows a layout on a cell's monitor, takes remote
// control of a client's monitor or opens the decoder control for a hardware decoder. The grid travels to
// the user server as the user's video wall text (enciphered with the site key set).
//
//   VideoWallController wall(view);                 // the dialog, through its narrow interface
//   wall.setMonitorsModel(&monitors.model());
//   wall.onRemoteControl = [&](TKovaMonitor* m) { return takeControl(m); };
//   wall.init();
//   wall.setSettingsText(textFromUserServer);
//   wall.showVideoWall();                     // the dialog, modally
//   if (wall.isModified()) store(wall.commitSettings());
//
// UI thread only.
#pragma once

#include "client/monitors/videowall/video_wall_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class MonitorBarView;
class MonitorsModel;
class TKovaMonitor;
class TLayout;

namespace kova {
class TIniFile;
}

// What the video wall controller needs of its dialog.
class IVideoWallView {
public:
    using Choices = std::vector<std::pair<std::string, std::string>>;

    virtual ~IVideoWallView() = default;
    // The view of the grid; the controller registers it with the model.
    virtual GenericView* gridView() = 0;
    virtual void buildFrame() = 0;
    virtual void hideView() = 0;
    virtual void setEditMode(bool setup) = 0;
    // (id, caption) of the monitors that can still be placed.
    virtual void setMonitorChoices(const Choices& monitors) = 0;
    // (id, name) of the layouts.
    virtual void setLayoutChoices(const Choices& layouts) = 0;
    // Without change signals.
    virtual void setCounts(int rows, int columns) = 0;
    // The size of the dialog in live mode.
    virtual void setLiveSize(int width, int height) = 0;
    virtual int currentWidth() const = 0;
    virtual int currentHeight() const = 0;
    // Runs modally; true when accepted.
    virtual bool run() = 0;

    std::function<void(int row, int column, const std::string& id)> onRemoteMonitorSelected;
    std::function<void(int row, int column, const std::string& layoutName)> onLayoutSelected;
    std::function<void(int row, int column)> onCellDoubleClicked;
    std::function<void(int count)> onColumnsChanged;
    std::function<void(int count)> onRowsChanged;
};

class VideoWallController {
public:
    static constexpr int kDefaultLiveWidth = 300;
    static constexpr int kDefaultLiveHeight = 150;

    // The view is not owned and outlives the controller.
    explicit VideoWallController(IVideoWallView& view);
    ~VideoWallController();
    VideoWallController(const VideoWallController&) = delete;
    VideoWallController& operator=(const VideoWallController&) = delete;

    // Not owned; each may be null.
    void setPrimaryBar(MonitorBarView* bar) { bar_ = bar; }
    void setMonitorsModel(MonitorsModel* monitors) { monitors_ = monitors; }
    void setLayouts(std::function<std::vector<TLayout*>()> layouts) { layouts_ = std::move(layouts); }

    void init();
    void setEditMode(bool setup);
    void showVideoWall();
    void showInLiveMode();
    // The user's text as the user server keeps it (enciphered, or plain); one that does not decipher is none.
    void setSettingsText(const std::string& text);
    // The working grid becomes the saved one; its text enciphered for the user server.
    std::string commitSettings();
    void revertSettings();
    void refresh() { model_.notifyViews(3); }
    bool isModified() const { return modified_; }
    void setModified();
    // After the committed text was handed to the user server.
    void clearModified() { modified_ = false; }

    void addMonitorToVideoWall(int row, int column, const std::string& id);
    void deleteMonitorFromVideowall(const std::string& id);
    void addLayoutToMonitor(int row, int column, const std::string& layoutName);
    void requestRemoteControl(int row, int column);
    void updateMonitorsModel();
    void updateVideoWallButton();

    VideoWallModel& model() { return model_; }
    const kova::TIniFile& workingIni() const { return *working_; }
    int liveWidth() const { return liveWidth_; }
    int liveHeight() const { return liveHeight_; }

    std::function<bool(TKovaMonitor* monitor)> onRemoteControl;
    std::function<void(bool modified)> onSettingsChanged;
    std::function<void(TKovaMonitor* monitor)> onDecoderControl;
    std::function<void()> onBeforeShow;
    std::function<void(TKovaMonitor* monitor, const std::string& layoutName)> onShowLayout;
    // The warning box; tests put a recorder in. Empty: the client's message box.
    std::function<void(const QString& text)> showWarning;

private:
    void setCallbacks();
    TKovaMonitor* placedMonitor(const std::string& id) const;
    VideoWallCell* cellAt(int row, int column);
    void rebuildMonitorChoices();
    void warn(const char* text);
    void notifyMonitors();

    VideoWallModel model_;
    IVideoWallView& view_;
    MonitorBarView* bar_ = nullptr;  // Not owned.
    std::unique_ptr<kova::TIniFile> working_;
    std::unique_ptr<kova::TIniFile> saved_;
    std::function<std::vector<TLayout*>()> layouts_;
    MonitorsModel* monitors_ = nullptr;  // Not owned.
    bool modified_ = false;
    bool setupMode_ = false;
    int liveWidth_ = kDefaultLiveWidth;
    int liveHeight_ = kDefaultLiveHeight;
};
