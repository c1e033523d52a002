/*
 * Keeps a panel's mouseEvents pointer in step with the attachment; panel_ may dangle once the
 * panel is destroyed, so it is read through panel(), which checks guard_ first.
 */
#include "client/viewer/panels/panel_mouse_attachment.h"

#include "client/viewer/panels/viewer_panel_video.h"

VideoPanelAttachment::~VideoPanelAttachment()
{
    setPanel(nullptr);
}

TfoViewerPanelVideo* VideoPanelAttachment::panel() const
{
    return guard_ != nullptr ? panel_ : nullptr;
}

void VideoPanelAttachment::setPanel(TfoViewerPanelVideo* panel)
{
    // Another receiver may have taken the panel over since, and its pointer must stay.
    if (TfoViewerPanelVideo* previous = this->panel(); previous != nullptr && previous->mouseEvents == &receiver_) {
        previous->mouseEvents = nullptr;
    }
    panel_ = panel;
    guard_ = panel;
    if (panel != nullptr) {
        panel->mouseEvents = &receiver_;
    }
}

double VideoPanelAttachment::pixelRatio() const
{
    const TfoViewerPanelVideo* shown = panel();
    if (shown == nullptr) {
        return 1.0;
    }
    const double ratio = shown->devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}
