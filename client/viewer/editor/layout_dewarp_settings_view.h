// The dewarping frame of the layout manager's dewarping kind: the projection, chosen by its text, and
// whether the source circle is drawn. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/layout_panel_settings_view.h"

class LayoutDewarpSettingsView : public LayoutPanelSettingsView, public TfoLayoutDewarpSettings {
public:
    explicit LayoutDewarpSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    void clear() override;

    // A type no row shows keeps the current row.
    void setDewarpType(const std::string& type) override;
    std::string getDewarpType() const override;
    void setDewarpVisualization(bool on) override;
    bool isDewarpVisualization() const override;
};
