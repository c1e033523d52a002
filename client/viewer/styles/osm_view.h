// The editor of the on-screen-message styles: a frameless dialog whose left half shows the preview picture
// with the current style's boxes and the list of styles, and whose right half holds the style's name and
// enable switch, its list of boxes and every property of the selected box.
//
// The dialog holds no data of its own: every user action goes to a callback the controller installs
// (a slot whose callback is not set does nothing), and the dialog is refreshed as a view of the
// controller's style list (update). While a refresh runs, the controls it writes send nothing.
//
//   OSMView view;
//   view.init(drawing);                    // alignment choices, the preview's drawing, the signals
//   view.addStyleCallback = [&](const std::string& name) { ...; model.notifyViews(); };
//   view.attachController(controller);     // the preview's drawing reports to the controller
//   model.addView(&view);
//   view.execDialog();
//
// UI thread only.
#pragma once

#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"

#include <QColor>

#include <functional>
#include <string>

class IBitmapDrawing;
class IVcaObjects;
class QEvent;
class Ui_OSMView;

class OSMView : public QCustomDialog, public GenericView {
    Q_OBJECT

public:
    OSMView();
    ~OSMView() override;
    OSMView(const OSMView&) = delete;
    OSMView& operator=(const OSMView&) = delete;

    // Once, before the dialog is shown: fills the alignment choices, gives the preview its drawing (not
    // owned; may be null), makes the dialog frameless and connects the sliders' clicks, the colour boxes
    // and the geometry fields.
    void init(IBitmapDrawing* drawing);
    // The preview sizes its drawing, makes the controller the drawing's source of boxes and hands it the
    // mouse. Not owned.
    void attachController(IVcaObjects* controller);
    // Runs the dialog modally; true when it was closed with "Close".
    bool execDialog();
    // Writes the four geometry fields without sending their changes.
    void setBoxGeometry(int x, int y, int width, int height);
    // Makes the row of the box list current (which sends the list's selection) when the list has it.
    void selectBoxRow(int row);
    // The geometry fields as decimal integers, 0 when a field is not one.
    int boxLeft() const;
    int boxTop() const;
    int boxWidth() const;
    int boxHeight() const;
    // The preview picture's size in pixels.
    int previewWidth() const;
    int previewHeight() const;

    // Refreshes every control from the style list (ryx::mvc::Model<OSMModel>); any other model only
    // disables "deleteStyle".
    void update(const GenericModel* model) override;
    using GenericView::update;

    Ui_OSMView* form() const { return ui_; }

    std::function<void(int row)> selectStyleCallback;
    std::function<void(int row)> selectBoxCallback;
    std::function<void(const std::string& name)> addStyleCallback;
    std::function<void()> deleteStyleCallback;
    std::function<void()> copyStyleCallback;
    std::function<void()> addBoxCallback;
    std::function<void()> deleteBoxCallback;
    std::function<void()> copyBoxCallback;
    std::function<void(const std::string& text)> styleNameCallback;
    // True when editing of a field finished, false for every change while typing.
    std::function<void(bool commit)> boxGeometryCallback;
    // Colour types: 1 background, 3 font, 4 text outline.
    std::function<void(int type, const QColor& color)> colorCallback;
    std::function<void(const std::string& text)> prefixCallback;
    // The box's opacity: 100 minus the transparency the slider shows.
    std::function<void(int value)> opacityCallback;
    std::function<void(int value)> fontSizeCallback;
    std::function<void(bool on)> enableCallback;
    std::function<void(int row)> applyToLayoutCallback;
    // The item data of both alignment choices (Qt alignment flags).
    std::function<void(int vertical, int horizontal)> alignmentCallback;
    std::function<void(bool on)> textOutlineCallback;
    std::function<void(bool on)> autoResizeCallback;

public slots:
    // A click on a slider's track: the slider goes to the value (truncated), then its callback hears it.
    void setBackgroundOpacity(double value);
    void setFontSize(double value);
    void on_close_clicked();
    void on_addStyle_clicked();
    void on_deleteStyle_clicked();
    void on_copyStyle_clicked();
    void on_btAddBox_clicked();
    void on_btDeleteBox_clicked();
    void on_btCopyBox_clicked();
    void on_applyToLayout_clicked();
    void on_enable_clicked();
    void on_styleName_textEdited(const QString& text);
    void on_edPrefix_textEdited(const QString& text);
    void on_bgndOpacity_sliderMoved(int position);
    void on_fontSize_sliderMoved(int position);
    void on_styles_itemSelectionChanged();
    // Entry 0 (the custom colour) first asks for a colour; any entry then reports the box's colour.
    void onColorActivated(int index);
    void on_lvBox_itemSelectionChanged();
    void on_cbVerticalAlignment_activated(int index);
    void on_cbHorizontalAlignment_activated(int index);
    void on_cxTextOutlineEnabled_clicked();
    void on_cxAutoResize_clicked();

protected:
    // A language change translates the texts again; other changes are not passed on.
    void changeEvent(QEvent* event) override;

private:
    void sendAlignment();

    Ui_OSMView* ui_ = nullptr;  // Owned.
};
