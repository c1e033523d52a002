/*
 * Ties the projection list and the source circle check box to the layout manager: user actions
 * fire its callbacks, while values set by code change the widgets without firing them.
 */
#include "client/viewer/editor/layout_dewarp_settings_view.h"

#include "ui_layout_manager.h"

LayoutDewarpSettingsView::LayoutDewarpSettingsView(Ui_foLayoutManager& form) : LayoutPanelSettingsView(form)
{
    connect(form_.cbDewarpType, qOverload<int>(&QComboBox::activated), this,
            [this] { layoutManagerFire(onDewarpTypeChanged); });
    connect(form_.cxDewarpVisualization, &QAbstractButton::clicked, this,
            [this] { layoutManagerFire(onDewarpVisualizationChanged); });
}

QWidget& LayoutDewarpSettingsView::frame() const
{
    return *form_.paDewarping;
}

bool LayoutDewarpSettingsView::servesKind(int code) const
{
    return code == 25;
}

void LayoutDewarpSettingsView::clear()
{
    form_.cbDewarpType->setCurrentIndex(0);
    form_.cxDewarpVisualization->setChecked(false);
}

void LayoutDewarpSettingsView::setDewarpType(const std::string& type)
{
    // The match is exact and case-sensitive against the row's text, and getDewarpType returns that
    // same text. A row's wording is thus the value itself: changing or translating it changes what
    // is reported and which types are found.
    const int row = form_.cbDewarpType->findText(layoutManagerText(type), Qt::MatchExactly);
    if (row >= 0) {
        form_.cbDewarpType->setCurrentIndex(row);
    }
}

std::string LayoutDewarpSettingsView::getDewarpType() const
{
    return layoutManagerUtf8(form_.cbDewarpType->currentText());
}

void LayoutDewarpSettingsView::setDewarpVisualization(bool on)
{
    form_.cxDewarpVisualization->setChecked(on);
}

bool LayoutDewarpSettingsView::isDewarpVisualization() const
{
    return form_.cxDewarpVisualization->isChecked();
}
