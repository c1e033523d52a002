// The video-fit frame of the layout manager's picture kinds (video, playback, target, the two event kinds,
// dewarping): whether the picture fits, fills or is stretched over its panel. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/layout_panel_settings_view.h"

class LayoutVideoFitSettingsView : public LayoutPanelSettingsView, public TfoLayoutVideoFitSettings {
public:
    explicit LayoutVideoFitSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    void clear() override;

    // The mode is the list's row.
    void setVideoFit(int mode) override;
    int getVideoFit() const override;
};
