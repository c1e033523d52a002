// The dialog in which the operator edits the on-screen-display styles of the video panels: the list of
// styles, the selected style's indicators, bar position, colours, opacity, border and font, a live preview,
// and buttons to add and delete styles and to apply the selected one to the current layout.
//
// The view is passive: it shows the style model it observes (update) and reports every user action through
// its callbacks; the OSD style controller installs them, changes the model and notifies its views.
//
//   OsdStyleView view;
//   view.init();
//   view.onAddStyle = [&](const std::string& name) { ...append to the model, model.notifyViews(); };
//   model.addView(&view);
//   view.runModal();
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"

#include <QColor>

#include <functional>
#include <string>
#include <vector>

class ColorCombobox;
class QCheckBox;
class QEvent;
class QKeyEvent;
class Ui_OsdStyleView;

class OsdStyleView : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    OsdStyleView();
    ~OsdStyleView() override;
    OsdStyleView(const OsdStyleView&) = delete;
    OsdStyleView& operator=(const OsdStyleView&) = delete;

    // Called once by the controller: frameless window, the indicator boxes, the sliders' clicks and the
    // colour boxes wired to their slots.
    void init();
    // Full refresh from the OSD style model (ryx::mvc::Model<osd::Style>); any other model only disables
    // "deleteStyle".
    void update(const GenericModel* model) override;
    using GenericView::update;
    // Runs the dialog modally; true when it ended through "Close".
    bool runModal();

    std::function<void(int row)> onSelectionChanged;
    std::function<void(const std::string& name)> onAddStyle;
    std::function<void(int row)> onDeleteStyle;
    std::function<void(const std::string& name)> onNameChanged;
    // 1 top, 2 bottom.
    std::function<void(int position)> onPositionChanged;
    // Colour types: 1 background, 2 border, 3 font.
    std::function<void(int colorType, const QColor& color)> onColorChanged;
    std::function<void(int indicator, bool on)> onIndicatorChanged;
    std::function<void(int percent)> onBackgroundOpacityChanged;
    std::function<void(int points)> onFontSizeChanged;
    std::function<void(bool enabled)> onEnabledChanged;
    std::function<void(int pixels)> onBorderWidthChanged;
    std::function<void(int row)> onApplyToLayout;

    Ui_OsdStyleView* form() const { return ui_; }
    // The fourteen indicator boxes in the order of their osd::Indicator, IconRecord first.
    const std::vector<QCheckBox*>& indicatorBoxes() const { return indicators_; }

public slots:
    void on_close_clicked();
    void on_addStyle_clicked();
    void on_deleteStyle_clicked();
    void on_applyToLayout_clicked();
    void on_styles_itemSelectionChanged();
    void on_enable_clicked();
    void on_styleName_textEdited(const QString& text);
    void on_positionTop_clicked();
    void on_positionBottom_clicked();
    void on_bgndOpacity_sliderMoved(int position);
    void on_borderWidth_sliderMoved(int position);
    void on_fontSize_sliderMoved(int position);
    // A click on a slider's track: the slider goes to the value, and the callback hears the slider's value.
    void setBackgroundOpacity(double value);
    void setBorderWidth(double value);
    void setFontSize(double value);
    void onIndicatorClicked();
    // Entry 0 (the custom colour) first asks for a colour; any entry then reports the box's colour.
    void onColorActivated(int index);

protected:
    void changeEvent(QEvent* event) override;
    // Every key is ignored: Escape and Enter do not close the dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showColor(ColorCombobox* box, const QColor& color);
    void showNoStyle();
    void updatePreview(bool styleSelected);
    void placeBar(int position);
    // Whether the box of the indicator (an osd::Indicator) is checked.
    bool isIndicatorChecked(int indicator) const;

    Ui_OsdStyleView* ui_ = nullptr;  // Owned.
    std::vector<QCheckBox*> indicators_;
};
