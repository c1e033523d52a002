/*
 * Shows the message styles in a modal dialog and reports what the operator does there. Data comes
 * in through update(), which redraws the lists, buttons and fields from the style list, and
 * through setBoxGeometry() for the four geometry fields. Input goes out through optional
 * callbacks, and an unset one is skipped. The dialog edits no style itself, so a change shows
 * fully only once the list's owner notifies again. What the code writes into widgets must not come
 * back as input, hence the signal blockers and the use of signals that Qt sends for user actions
 * only.
 */
#include "client/viewer/styles/osm_view.h"

#include "ui_osm_view.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/color_conversions.h"
#include "common/model/osm/osm_model.h"

#include <QColorDialog>
#include <QEvent>
#include <QIcon>
#include <QSignalBlocker>
#include <QVariant>

#include <array>
#include <utility>

namespace {

using OsmStyleList = ryx::mvc::Model<OSMModel>;

// The two masks share no bit, so one alignment number holds both directions: 132 is 128 + 4,
// vertical "Middle" and horizontal "Middle".
constexpr int kOsmVerticalMask = 0x1E0;
constexpr int kOsmHorizontalMask = 0x1F;

// A geometry field's text as a decimal integer; 0 when it is not one.
int osmFieldValue(const QString& text)
{
    // Fields are read at every keystroke, so an empty or half-typed text such as "-" is normal
    // input here and counts as 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Selects the item whose data equals the value, else the first item; sends nothing.
void osmSelectByData(QComboBox* box, int value)
{
    const QSignalBlocker block(box);
    // findData gives -1 for a value that is not in the list, for example 0; the first item is then
    // shown, while the stored value stays as it is until the operator picks an item.
    const int index = box->findData(value, Qt::UserRole);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

OSMView::OSMView() : QCustomDialog(nullptr), ui_(new Ui_OSMView())
{
    // Also connects the on_<widget>_<signal> slots by name, so a renamed slot still compiles but
    // is no longer called.
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

OSMView::~OSMView()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and are destroyed
    // by its base class.
    delete ui_;
}

// Call it once, before the first update(), which looks up the alignment items filled in here. A
// second call would refill those lists correctly but connect every signal again, so each action
// would be reported twice.
void OSMView::init(IBitmapDrawing* drawing)
{
    const std::array<std::pair<const char*, int>, 3> vertical = {{{"Up", 32}, {"Middle", 128}, {"Down", 64}}};
    const std::array<std::pair<const char*, int>, 3> horizontal = {{{"Left", 1}, {"Middle", 4}, {"Right", 2}}};
    {
        const QSignalBlocker block(ui_->cbVerticalAlignment);
        ui_->cbVerticalAlignment->clear();
        // The flag travels as item data because rows and flags differ: "Down" is row 2 but flag
        // 64. update() searches by this data and sendAlignment() reads it back.
        for (const auto& [text, flag] : vertical) {
            ui_->cbVerticalAlignment->addItem(QIcon(), QString::fromLatin1(text), flag);
        }
    }
    {
        const QSignalBlocker block(ui_->cbHorizontalAlignment);
        ui_->cbHorizontalAlignment->clear();
        for (const auto& [text, flag] : horizontal) {
            ui_->cbHorizontalAlignment->addItem(QIcon(), QString::fromLatin1(text), flag);
        }
    }
    ui_->label->setDrawing(drawing);
    // Replaces all window flags and hides a visible window, so it belongs before the dialog is
    // shown.
    setWindowFlags(Qt::FramelessWindowHint);
    connect(ui_->bgndOpacity, &QCustomSlider::clicked, this, &OSMView::setBackgroundOpacity);
    connect(ui_->fontSize, &QCustomSlider::clicked, this, &OSMView::setFontSize);
    const std::array<std::pair<ColorCombobox*, int>, 3> colours = {
        {{ui_->bgndColor, 1}, {ui_->fontColor, 3}, {ui_->cbTextOutlineColor, 4}}};
    for (const auto& [box, type] : colours) {
        // One slot serves all three colour boxes; this property tells it which colour to report.
        box->setProperty("colortype", type);
        connect(box, qOverload<int>(&QComboBox::activated), this, &OSMView::onColorActivated);
    }
    // Typing reports each intermediate text with false; Return or leaving the field reports true.
    // The callback is looked up when the signal arrives, so it may be set after init().
    for (QLineEdit* field : {static_cast<QLineEdit*>(ui_->edLeft), static_cast<QLineEdit*>(ui_->edTop),
                             static_cast<QLineEdit*>(ui_->edWidth), static_cast<QLineEdit*>(ui_->edHeight)}) {
        connect(field, &QLineEdit::editingFinished, this, [this] {
            if (boxGeometryCallback) {
                boxGeometryCallback(true);
            }
        });
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (boxGeometryCallback) {
                boxGeometryCallback(false);
            }
        });
    }
}

void OSMView::attachController(IVcaObjects* controller)
{
    ui_->label->setController(controller);
}

bool OSMView::execDialog()
{
    return exec() == QDialog::Accepted;
}

void OSMView::setBoxGeometry(int x, int y, int width, int height)
{
    const std::array<std::pair<QLineEdit*, int>, 4> fields = {
        {{ui_->edLeft, x}, {ui_->edTop, y}, {ui_->edWidth, width}, {ui_->edHeight, height}}};
    for (const auto& [field, value] : fields) {
        // setText sends textChanged. Unblocked, the first field would report a geometry made of
        // the new left and the old top, width and height, and the callback could store that mix.
        const QSignalBlocker block(field);
        field->setText(QString::number(value));
    }
}

void OSMView::selectBoxRow(int row)
{
    // Only the upper end is checked: -1 passes and clears the current row. Signals are not
    // blocked, so a changed selection reaches selectBoxCallback just as a click does.
    if (row < ui_->lvBox->count()) {
        ui_->lvBox->setCurrentRow(row);
    }
}

int OSMView::boxLeft() const
{
    return osmFieldValue(ui_->edLeft->text());
}

int OSMView::boxTop() const
{
    return osmFieldValue(ui_->edTop->text());
}

int OSMView::boxWidth() const
{
    return osmFieldValue(ui_->edWidth->text());
}

int OSMView::boxHeight() const
{
    return osmFieldValue(ui_->edHeight->text());
}

int OSMView::previewWidth() const
{
    return ui_->label->width();
}

int OSMView::previewHeight() const
{
    return ui_->label->height();
}

// Redraws everything from the list and can run at every keystroke, so it must neither send input
// back nor disturb the field being typed in. For null or another kind of model, only the delete
// button changes.
void OSMView::update(const GenericModel* model)
{
    ui_->deleteStyle->setEnabled(false);
    const auto* styles = dynamic_cast<const OsmStyleList*>(model);
    if (styles == nullptr) {
        return;
    }
    const int count = static_cast<int>(styles->items.size());
    {
        // Clearing, filling and setting the row all change the selection; unblocked, that would
        // reach selectStyleCallback as if the operator had chosen a style.
        const QSignalBlocker block(ui_->styles);
        // With an equal count the rows are kept and only their texts rewritten, so renaming a
        // style does not rebuild the list.
        if (ui_->styles->count() == count) {
            for (int row = 0; row < count; ++row) {
                ui_->styles->item(row)->setText(QString::fromStdString(styles->items[static_cast<size_t>(row)].name));
            }
        } else {
            ui_->styles->clear();
            for (const OSMModel& style : styles->items) {
                ui_->styles->addItem(QString::fromStdString(style.name));
            }
        }
        ui_->styles->setCurrentRow(styles->current);
    }
    // Either index may be -1 or out of range. The pointers are then null, and the code below
    // treats that as "no style" or "no box".
    const OSMModel* style = styles->current >= 0 && styles->current < count
                                ? &styles->items[static_cast<size_t>(styles->current)]
                                : nullptr;
    const int boxes = style != nullptr ? static_cast<int>(style->boxes.size()) : 0;
    const OSMBox* box = style != nullptr && style->selectedBox >= 0 && style->selectedBox < boxes
                            ? &style->boxes[static_cast<size_t>(style->selectedBox)]
                            : nullptr;

    ui_->deleteStyle->setEnabled(count > 0);
    ui_->copyStyle->setEnabled(count > 0);

    // A disabled style hides its preview and locks its name and box list; the enable box is not
    // locked here, so the style can be switched on again.
    const bool shown = style != nullptr && style->enabled;
    ui_->enable->setChecked(shown);
    ui_->label->setVisible(shown);
    for (QWidget* widget : {static_cast<QWidget*>(ui_->frSettingsBottom), static_cast<QWidget*>(ui_->styleName),
                            static_cast<QWidget*>(ui_->laName), static_cast<QWidget*>(ui_->lvBox)}) {
        widget->setEnabled(shown);
    }

    // Four boxes are the limit. With 0 boxes only Add works, with 1 to 3 all three buttons do,
    // with 4 only Delete.
    ui_->btAddBox->setEnabled(boxes <= 3);
    ui_->btDeleteBox->setEnabled(boxes > 0);
    ui_->btCopyBox->setEnabled(boxes >= 1 && boxes <= 3);

    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->frBoxDimensions), static_cast<QWidget*>(ui_->bgndColor),
          static_cast<QWidget*>(ui_->bgndOpacity), static_cast<QWidget*>(ui_->fontColor),
          static_cast<QWidget*>(ui_->fontSize), static_cast<QWidget*>(ui_->laOSDFontSizeValue),
          static_cast<QWidget*>(ui_->cxAutoResize), static_cast<QWidget*>(ui_->cxTextOutlineEnabled),
          static_cast<QWidget*>(ui_->cbTextOutlineColor), static_cast<QWidget*>(ui_->edPrefix),
          static_cast<QWidget*>(ui_->cbVerticalAlignment), static_cast<QWidget*>(ui_->cbHorizontalAlignment)}) {
        widget->setEnabled(box != nullptr);
    }

    {
        // This list is rebuilt each time, so the row is set again afterwards; blocking keeps both
        // steps from calling selectBoxCallback.
        const QSignalBlocker block(ui_->lvBox);
        ui_->lvBox->clear();
        if (style != nullptr) {
            for (const OSMBox& each : style->boxes) {
                ui_->lvBox->addItem(QString::fromStdString(each.name));
            }
            ui_->lvBox->setCurrentRow(style->selectedBox);
        }
    }
    if (style != nullptr) {
        // Only a different text is set, so the cursor stays where the operator types.
        const QString name = QString::fromStdString(style->name);
        if (ui_->styleName->text() != name) {
            ui_->styleName->setText(name);
        }
    } else {
        ui_->styleName->clear();
    }

    if (box != nullptr) {
        ui_->bgndColor->setColor(colorFromInt(box->backgroundColor));
        ui_->fontColor->setColor(colorFromInt(box->fontColor));
        ui_->cbTextOutlineColor->setColor(colorFromInt(box->textOutlineColor));
        // The slider shows transparency while the box stores opacity: opacity 70 appears as 30 %.
        // The slider handlers turn it back with the same subtraction, so change them together.
        const int transparency = 100 - box->backgroundOpacity;
        ui_->bgndOpacity->setValue(transparency);
        ui_->laOSDBackgroundOpacityValue->setText(QStringLiteral("%1 %").arg(transparency));
        ui_->fontSize->setValue(box->fontSize);
        ui_->laOSDFontSizeValue->setText(QStringLiteral("%1 pt").arg(box->fontSize));
        {
            const QSignalBlocker block(ui_->edPrefix);
            const QString prefix = QString::fromStdString(box->textPrefix);
            // Setting even the same text would move the cursor to the end while the operator
            // types.
            if (ui_->edPrefix->text() != prefix) {
                ui_->edPrefix->setText(prefix);
            }
        }
        osmSelectByData(ui_->cbVerticalAlignment, box->alignment & kOsmVerticalMask);
        osmSelectByData(ui_->cbHorizontalAlignment, box->alignment & kOsmHorizontalMask);
    } else {
        // Without a box, colours and sliders go to zero; the prefix and alignment keep their last
        // contents but were disabled above.
        for (ColorCombobox* colour : {ui_->bgndColor, ui_->fontColor, ui_->cbTextOutlineColor}) {
            colour->setColor(colorFromInt(0));
        }
        ui_->bgndOpacity->setValue(0);
        ui_->laOSDBackgroundOpacityValue->setText(QStringLiteral("0 %"));
        ui_->fontSize->setValue(0);
        ui_->laOSDFontSizeValue->setText(QStringLiteral("0 pt"));
    }
    // With auto-resize the size is computed, not typed, so width and height are locked.
    const bool fixedSize = box == nullptr || !box->autoResize;
    ui_->edWidth->setEnabled(fixedSize);
    ui_->edHeight->setEnabled(fixedSize);
    // setChecked does not send clicked, so these two lines do not call the callbacks.
    ui_->cxAutoResize->setChecked(box != nullptr && box->autoResize);
    ui_->cxTextOutlineEnabled->setChecked(box != nullptr && box->textOutline);
}

void OSMView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
}

// Despite the name, the value is the slider's transparency. It is cut to an integer, limited by
// the slider's range and only then read back: 30.7 becomes 30 and reports opacity 70.
void OSMView::setBackgroundOpacity(double value)
{
    ui_->bgndOpacity->setValue(static_cast<int>(value));
    if (opacityCallback) {
        opacityCallback(100 - ui_->bgndOpacity->value());
    }
}

void OSMView::setFontSize(double value)
{
    ui_->fontSize->setValue(static_cast<int>(value));
    if (fontSizeCallback) {
        // Reads the slider rather than the argument, so the reported size is within the slider's
        // range.
        fontSizeCallback(ui_->fontSize->value());
    }
}

void OSMView::on_close_clicked()
{
    // Makes execDialog() return true; a rejected dialog returns false.
    done(QDialog::Accepted);
}

void OSMView::on_addStyle_clicked()
{
    if (addStyleCallback) {
        addStyleCallback(tr("New Style").toStdString());
    }
}

void OSMView::on_deleteStyle_clicked()
{
    if (deleteStyleCallback) {
        deleteStyleCallback();
    }
}

void OSMView::on_copyStyle_clicked()
{
    if (copyStyleCallback) {
        copyStyleCallback();
    }
}

void OSMView::on_btAddBox_clicked()
{
    if (addBoxCallback) {
        addBoxCallback();
    }
}

void OSMView::on_btDeleteBox_clicked()
{
    if (deleteBoxCallback) {
        deleteBoxCallback();
    }
}

void OSMView::on_btCopyBox_clicked()
{
    if (copyBoxCallback) {
        copyBoxCallback();
    }
}

void OSMView::on_applyToLayout_clicked()
{
    if (applyToLayoutCallback) {
        // The row is -1 when the list has no current style, and is passed on as it is.
        applyToLayoutCallback(ui_->styles->currentRow());
    }
}

void OSMView::on_enable_clicked()
{
    if (enableCallback) {
        enableCallback(ui_->enable->isChecked());
    }
}

// textEdited is sent for typing but not for setText, so the name written by update() does not
// return here.
void OSMView::on_styleName_textEdited(const QString& text)
{
    if (styleNameCallback) {
        styleNameCallback(text.toStdString());
    }
}

void OSMView::on_edPrefix_textEdited(const QString& text)
{
    if (prefixCallback) {
        prefixCallback(text.toStdString());
    }
}

void OSMView::on_bgndOpacity_sliderMoved(int position)
{
    // Sent while the slider is dragged, so every step is reported: position 25 gives opacity 75.
    if (opacityCallback) {
        opacityCallback(100 - position);
    }
}

void OSMView::on_fontSize_sliderMoved(int position)
{
    if (fontSizeCallback) {
        fontSizeCallback(position);
    }
}

void OSMView::on_styles_itemSelectionChanged()
{
    if (selectStyleCallback) {
        selectStyleCallback(ui_->styles->currentRow());
    }
}

void OSMView::onColorActivated(int index)
{
    // sender() is set only during a signal, so a direct call of this slot does nothing.
    auto* box = qobject_cast<ColorCombobox*>(sender());
    if (box == nullptr) {
        return;
    }
    // Item 0 opens the colour dialog; with the other items the box's own colour is reported.
    // Cancelling puts the starting colour back, and the callback still runs with it.
    if (index == 0) {
        const QColor start = box->color();
        QColorDialog dialog(start, this);
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        box->setColor(dialog.exec() == QDialog::Accepted ? dialog.currentColor() : start);
    }
    if (colorCallback) {
        colorCallback(box->property("colortype").toInt(), box->color());
    }
}

void OSMView::on_lvBox_itemSelectionChanged()
{
    if (selectBoxCallback) {
        selectBoxCallback(ui_->lvBox->currentRow());
    }
}

// Both directions are sent together, since they form one value: picking "Down" while "Right" is
// shown sends 64 and 2.
void OSMView::sendAlignment()
{
    if (alignmentCallback) {
        alignmentCallback(ui_->cbVerticalAlignment->currentData(Qt::UserRole).toInt(),
                          ui_->cbHorizontalAlignment->currentData(Qt::UserRole).toInt());
    }
}

void OSMView::on_cbVerticalAlignment_activated(int /*index*/)
{
    sendAlignment();
}

void OSMView::on_cbHorizontalAlignment_activated(int /*index*/)
{
    sendAlignment();
}

void OSMView::on_cxTextOutlineEnabled_clicked()
{
    if (textOutlineCallback) {
        // clicked arrives after the box has toggled, so this is the new state.
        textOutlineCallback(ui_->cxTextOutlineEnabled->isChecked());
    }
}

void OSMView::on_cxAutoResize_clicked()
{
    if (autoResizeCallback) {
        autoResizeCallback(ui_->cxAutoResize->isChecked());
    }
}
