// The font dialog of the map item detail: a font editor of its own, offering family, size and colour (the
// detail hides the effects and styles), behind the narrow interface the map editor takes, since the map
// editor's library sits below the viewer's editors.
//
//   MapItemFontStyleDialog fonts;
//   detail.setFontDialog(&fonts);    // before the detail's init, which makes it frameless
//
// UI thread only.
#pragma once

#include "client/maps/editor/map_panel_item_detail_view.h"
#include "client/viewer/editor/font_style_view.h"

class MapItemFontStyleDialog : public MapItemFontDialog {
public:
    MapItemFontStyleDialog() = default;
    MapItemFontStyleDialog(const MapItemFontStyleDialog&) = delete;
    MapItemFontStyleDialog& operator=(const MapItemFontStyleDialog&) = delete;

    void setFramelessWindow() override { editor_.setFramelessWindow(); }
    void setStyleOptionsVisible(bool visible) override { editor_.setStyleOptionsVisible(visible); }
    void setColor(const QColor& color) override { editor_.setColor(color); }
    void setFont(const QFont& font) override { editor_.setFont(font); }
    QColor color() const override { return editor_.textColor; }
    QFont font() const override { return editor_.textFont; }
    QString fontCss() const override { return editor_.fontCss(); }
    bool execAccepted() override { return editor_.execAccepted(); }

    FontStyleView& editor() { return editor_; }

private:
    FontStyleView editor_;
};
