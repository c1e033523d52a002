// A video panel's status display: it follows the statuses of the panel's camera (its recording server's
// connection, the device's state the viewer reports) and decides between the picture and a translated status
// text on the black message label; it reports the status it shows (the main dispatcher's message 53 and
// onShownStatusChanged) whenever that changes.
//
//   panel->statusDisplay().onShownStatusChanged = [&](const std::string& status) { show(status); };
//   const PanelStatusDisplay::Hold hold(panel->statusDisplay());   // a show's several changes: one layout
//
// UI thread only, like its panel: the statuses arrive there (the status lists' observers and the viewer's
// status outputs call on the UI thread).
#pragma once

#include "common/link_records/status/status_list.h"

#include <QFont>

#include <functional>
#include <string>

class QLabel;
class TfoViewerPanelVideo;

class PanelStatusDisplay final : public vms_common::kova_core_client::status::StatusObserver {
public:
    // Holds the status view while a show or a change of viewer runs; the outermost hold lays out the view
    // last decided, when the panel is on screen, and reports the shown status if it changed.
    class Hold {
    public:
        explicit Hold(PanelStatusDisplay& display);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PanelStatusDisplay& display_;
    };

    explicit PanelStatusDisplay(TfoViewerPanelVideo& panel);
    ~PanelStatusDisplay();
    PanelStatusDisplay(const PanelStatusDisplay&) = delete;
    PanelStatusDisplay& operator=(const PanelStatusDisplay&) = delete;

    // The status message's yellow text on black.
    static void setMessageLook(QLabel& message);

    // ---- The statuses
    // A recording server's status (list 15); other lists are ignored.
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;
    // Follows the statuses the viewer's kind reports: a live viewer's server, a playback viewer's device (in the
    // player); none without a viewer.
    void subscribeViewer();
    void setServerStatus(const std::string& text);
    void setDeviceStatus(const std::string& text);
    const std::string& serverStatus() const { return serverStatus_; }
    const std::string& deviceStatus() const { return deviceStatus_; }
    // The shown status: reported at once, or when the outermost hold ends.
    void setCurrentStatus(const std::string& text);
    const std::string& currentStatus() const { return currentStatus_; }
    // Forgets the shown status without reporting it.
    void forgetCurrentStatus() { currentStatus_.clear(); }
    // A viewer went: nothing shown, the server's connection and the camera's lost.
    void resetStatuses();
    // The status the remote-monitor layout reports: "LatencyDelayed" while the latency warning indicator
    // is on and the device's latency is delayed, else the shown status.
    std::string getStatus() const;
    // Told the shown status whenever it changes.
    std::function<void(const std::string& status)> onShownStatusChanged;

    // ---- The view
    // Decides between the picture and a status text and reports the shown status at once; the view itself
    // is laid out while the panel is on screen and no hold is running.
    void update();
    // The picture until the server's or the device's status says otherwise.
    void showPictureView();
    // How many times the view was laid out (the picture shown, a status text built, or both hidden).
    int layouts() const { return layouts_; }
    // The translated text of a status name with the camera's server, name and address below it (empty: the
    // empty label).
    void showStatusText(const std::string& status);
    // The point size of a status text that fits the panel, 10 to 40; kept per text, font and panel size.
    int fontSize(const std::string& text);
    // The measuring itself, for the panel's present size.
    int measureFontSize(QFont font, const std::string& text) const;
    void showVideo();
    void showMessage(const std::string& html);

private:
    // What the view shows: nothing (edit mode), the picture, or the text of a status name (empty: the empty
    // label).
    struct View {
        enum class Kind { none, picture, text };
        Kind kind = Kind::picture;
        std::string name;
    };
    void setView(View view);
    void layOut();
    void reportShownStatus();

    TfoViewerPanelVideo& panel_;
    std::string currentStatus_;
    std::string serverStatus_;
    std::string deviceStatus_;
    View view_;
    bool viewPending_ = false;
    int holds_ = 0;
    int layouts_ = 0;
    // A shown status changed under a hold: reported when the outermost hold ends, if it differs from the
    // status before the first change.
    bool shownStatusPending_ = false;
    std::string statusBeforeHold_;
};
