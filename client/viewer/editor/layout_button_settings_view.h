// The button frame of the layout manager's button kind: the button's type, alignment, caption and sub
// caption, its font (edited in the font editor, shown on a sample) and the macro it runs. A type 1 button
// has no alignment; a type 2 button shows a sub caption instead of a font and a macro. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/editor/font_style_view.h"
#include "client/viewer/editor/layout_panel_settings_view.h"

#include <QColor>
#include <QFont>

class LayoutButtonSettingsView : public LayoutPanelSettingsView, public TfoLayoutButtonSettings {
public:
    explicit LayoutButtonSettingsView(Ui_foLayoutManager& form);

    QWidget& frame() const override;
    bool servesKind(int code) const override;
    void init() override;
    // The first type and alignment, no caption, a 12-point font in light grey.
    void clear() override;

    void setButtonType(int type) override;
    int getButtonType() const override;
    // The panel's alignment code (0 left, 1 right, 2 centre), shown in the order Left, Center, Right.
    void setButtonAlignment(int code);
    int getButtonAlignment() const;
    // A row outside the list: the first.
    void setButtonAlignmentIndex(int index) override;
    int getButtonAlignmentIndex() const override;
    void setButtonCaption(const std::string& caption) override;
    std::string getButtonCaption() const override;
    void setButtonSubCaption(const QString& caption) override;
    QString getButtonSubCaption() const override;
    void setButtonFont(const QFont& font) override;
    QFont buttonFont() const override { return font_; }
    // An invalid colour becomes RGB 160, 160, 160 with alpha 0.
    void setButtonFontColour(const QColor& colour) override;
    QColor buttonFontColour() const override { return fontColour_; }

    FontStyleView& fontEditor() { return fontEditor_; }

private:
    void typeActivated();
    // The font editor over the button's font; its answer kept when accepted, reported either way.
    void editFont();
    void updateControls();
    void refreshFontSample();

    FontStyleView fontEditor_;
    QFont font_;
    QColor fontColour_;
};
