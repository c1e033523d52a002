#include "client/viewer/editor/layout_settings_view.h"

#include "client/viewer/editor/layout_panel_settings_view.h"
#include "client/viewer/layouts/layout_model.h"

#include "ui_layout_manager.h"

#include <QSignalBlocker>

#include <cmath>

LayoutSettingsView::LayoutSettingsView(Ui_foLayoutManager& form) : form_(form)
{
    connect(form_.tbResolutions, &QSlider::valueChanged, this, [this] { layoutManagerFire(onResolutionChanged); });
    connect(form_.tbGridSize, &QCustomSlider::activated, this, [this] { gridMoved(); });
    connect(form_.cxFullResolution, &QAbstractButton::clicked, this,
            [this] { layoutManagerFire(onFullResolutionChanged); });
    connect(form_.cxShowGridButton, &QAbstractButton::clicked, this, [this] { showGridClicked(); });
    connect(form_.cxHasTargetMode, &QAbstractButton::clicked, this, [this] { layoutManagerFire(onTargetModeChanged); });
}

void LayoutSettingsView::init()
{
    form_.tbGridSize->setEnabled(false);
    form_.tbGridSize->setValue(2);
    form_.laGridSizeValue->setText("20");
    if (slidersConnected_) {
        return;
    }
    slidersConnected_ = true;
    connect(form_.tbResolutions, &QCustomSlider::clicked, this, [this](double value) { resolutionClicked(value); });
    connect(form_.tbGridSize, &QCustomSlider::clicked, this, [this](double value) { gridClicked(value); });
}

void LayoutSettingsView::show(const LayoutInfo& layout, const Resolution* resolution)
{
    form_.laLayoutIdValue->setText(layoutManagerText(layout.id));
    form_.cxFullResolution->setChecked(layout.fixedResolution);
    {
        const QSignalBlocker blocker(form_.tbResolutions);
        form_.tbResolutions->setValue(layout.resolutionIndex);
    }
    if (resolution != nullptr) {
        form_.laResolution->setText(QString::asprintf("%d x %d", resolution->width, resolution->height));
    }
    form_.cxShowGridButton->setChecked(layout.snapToGrid);
    form_.laGridSizeValue->setText(QString::number(layout.gridSize));
    form_.tbGridSize->setValue(layout.gridSize / 10);
    form_.tbGridSize->setEnabled(layout.snapToGrid);
    form_.cxHasTargetMode->setChecked(layout.hasTargetMode);
}

int LayoutSettingsView::getResolutionIndex() const
{
    return form_.tbResolutions->value();
}

void LayoutSettingsView::setResolutionMaximum(int maximum)
{
    form_.tbResolutions->setMaximum(maximum);
}

int LayoutSettingsView::getGridSize() const
{
    return form_.tbGridSize->value() * 10;
}

bool LayoutSettingsView::isShowGrid() const
{
    return form_.cxShowGridButton->isChecked();
}

bool LayoutSettingsView::isFullResolution() const
{
    return form_.cxFullResolution->isChecked();
}

bool LayoutSettingsView::hasTargetMode() const
{
    return form_.cxHasTargetMode->isChecked();
}

void LayoutSettingsView::clearLayoutFields()
{
    {
        const QSignalBlocker blocker(form_.tbResolutions);
        form_.tbResolutions->setValue(0);
    }
    form_.tbGridSize->setValue(2);
    form_.cxFullResolution->setChecked(false);
    form_.cxShowGridButton->setChecked(false);
    form_.cxHasTargetMode->setChecked(true);
    form_.laLayoutIdValue->clear();
    form_.laResolution->setText("0 x 0");
    form_.laGridSizeValue->setText("20");
}

void LayoutSettingsView::resolutionClicked(double value)
{
    {
        const QSignalBlocker blocker(form_.tbResolutions);
        form_.tbResolutions->setValue(static_cast<int>(std::lround(value)));
    }
    layoutManagerFire(onResolutionChanged);
}

void LayoutSettingsView::gridClicked(double value)
{
    form_.tbGridSize->setValue(static_cast<int>(std::lround(value)));
    form_.laGridSizeValue->setText(QString::number(form_.tbGridSize->value() * 10));
    layoutManagerFire(onGridSizeChanged);
}

void LayoutSettingsView::gridMoved()
{
    form_.laGridSizeValue->setText(QString::number(form_.tbGridSize->value() * 10));
    layoutManagerFire(onGridSizeChanged);
}

void LayoutSettingsView::showGridClicked()
{
    form_.tbGridSize->setEnabled(form_.cxShowGridButton->isChecked());
    layoutManagerFire(onShowGridChanged);
}
