#include "client/viewer/editor/layout_video_fit_settings_view.h"

#include "ui_layout_manager.h"

LayoutVideoFitSettingsView::LayoutVideoFitSettingsView(Ui_foLayoutManager& form) : LayoutPanelSettingsView(form)
{
    connect(form_.cbVideoFit, qOverload<int>(&QComboBox::activated), this,
            [this] { layoutManagerFire(onVideoFitChanged); });
}

QWidget& LayoutVideoFitSettingsView::frame() const
{
    return *form_.paFitToPanel;
}

bool LayoutVideoFitSettingsView::servesKind(int code) const
{
    return code == 1 || code == 2 || code == 4 || code == 5 || code == 6 || code == 25;
}

void LayoutVideoFitSettingsView::clear()
{
    form_.cbVideoFit->setCurrentIndex(0);
}

void LayoutVideoFitSettingsView::setVideoFit(int mode)
{
    form_.cbVideoFit->setCurrentIndex(mode);
}

int LayoutVideoFitSettingsView::getVideoFit() const
{
    return form_.cbVideoFit->currentIndex();
}
