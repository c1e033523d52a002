// The video panel an editor paints on (a mask grid, an exposure window): while attached, the panel hands
// its mouse events to the editor. The panel belongs to its layout and may go first; the attachment then
// reads as none and never touches it.
//
//   VideoPanelAttachment attachment{*this};   // this: the editor's IMouseEvents
//   attachment.setPanel(panel);                // the panel's events reach the editor
//   attachment.pixelRatio();                   // 1.0 without a panel
//
// UI thread only.
#pragma once

#include <QObject>
#include <QPointer>

class IMouseEvents;
class TfoViewerPanelVideo;

class VideoPanelAttachment {
public:
    explicit VideoPanelAttachment(IMouseEvents& receiver) : receiver_(receiver) {}
    // Detaches, so the panel never calls a receiver that is gone.
    ~VideoPanelAttachment();
    VideoPanelAttachment(const VideoPanelAttachment&) = delete;
    VideoPanelAttachment& operator=(const VideoPanelAttachment&) = delete;

    // Null when none is attached or it has gone.
    TfoViewerPanelVideo* panel() const;
    // The previous panel stops handing its events over (only when they still come here); null detaches.
    void setPanel(TfoViewerPanelVideo* panel);
    // The panel's device pixels per logical pixel; 1.0 without a panel or for a ratio that is not positive.
    double pixelRatio() const;

private:
    IMouseEvents& receiver_;
    // Not owned; guard_ tells whether it still exists.
    TfoViewerPanelVideo* panel_ = nullptr;
    QPointer<QObject> guard_;
};
