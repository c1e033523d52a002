/*
 * Shows the selected style of an OSD style model in a modal dialog and reports the operator's
 * edits through callbacks, without writing to the model itself. init() must run first, since it
 * fills the list of indicator boxes that the other methods search. update() then copies the style
 * into the widgets, and updatePreview() builds the preview from those widgets, so it has to come
 * after them. Edits go the other way: a widget's signal reaches a slot, which hands the new value
 * to the matching callback if one is set.
 */
#include "client/viewer/osd_style_view.h"

#include "ui_osd_style_view.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/color_conversions.h"
#include "common/media_engine/osd_style.h"

#include <QColorDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVariant>

#include <array>
#include <cmath>
#include <utility>

namespace {

namespace osd = vms_common::kova_core_client::osd;

using OsdStyleModel = ryx::mvc::Model<osd::Style>;

// The indicator a box stands for (its "indicator" property, an osd::Indicator).
int osdBoxIndicator(const QObject* box)
{
    return box->property("indicator").toInt();
}

// A click's value rounded to the nearest step: the track's last pixel reaches the maximum, which truncation
// would leave one short of.
int clickedValue(double value)
{
    return static_cast<int>(std::lround(value));
}

}  // namespace

OsdStyleView::OsdStyleView() : QCustomDialog(nullptr), ui_(new Ui_OsdStyleView())
{
    // setupUi also connects the slots named on_<widget>_<signal> by their names, which is why
    // init() has no connect for them. Renaming such a widget or slot cuts the connection without a
    // compile error.
    ui_->setupUi(this);
    new DragEventFilter(ui_->laTitleBar, this);
}

OsdStyleView::~OsdStyleView()
{
    // This frees just the struct of pointers; the widgets are children of the dialog and go with
    // its base class.
    delete ui_;
}

// Meant to be called once, before the dialog is shown: changing the window flags hides a visible
// window, and a second call would connect the boxes again, so that one click is reported twice.
void OsdStyleView::init()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The array's size comes from the enum's range. An entry too many does not compile, but a
    // missing one leaves a null box that the loop below would dereference, so a new indicator in
    // the range needs its row here.
    const std::array<std::pair<QCheckBox*, osd::Indicator>, osd::kLastIndicator - osd::kFirstIndicator + 1>
        indicatorBoxes = {{
            {ui_->iconRecord, osd::IconRecord},
            {ui_->iconAudio, osd::IconAudio},
            {ui_->iconPtz, osd::IconPtz},
            {ui_->iconVca, osd::IconVca},
            {ui_->textDeviceName, osd::TextDeviceName},
            {ui_->textLiveVideoDatetime, osd::TextLiveVideoDateTime},
            {ui_->textPlaybackVideoDatetime, osd::TextPlaybackDateTime},
            {ui_->textFramerate, osd::TextFrameRate},
            {ui_->textResolution, osd::TextResolution},
            {ui_->textMotion, osd::TextMotionValue},
            {ui_->textLatencyValue, osd::TextLatencyValue},
            {ui_->textAdditionalValue, osd::TextAdditionalInfo},
            {ui_->border, osd::Border},
            {ui_->borderLatencyWarning, osd::BorderLatencyWarning},
        }};
    indicators_.clear();
    for (const auto& [box, indicator] : indicatorBoxes) {
        box->setProperty("indicator", static_cast<int>(indicator));
        // clicked comes from the operator and not from setChecked(), so update() can fill the
        // boxes without reporting edits. The combo boxes below use activated for the same reason.
        connect(box, &QCheckBox::clicked, this, &OsdStyleView::onIndicatorClicked);
        indicators_.push_back(box);
    }
    // These three serve a click on the slider's track, which brings a fractional value; dragging
    // arrives through the sliderMoved slots.
    connect(ui_->bgndOpacity, &QCustomSlider::clicked, this, &OsdStyleView::setBackgroundOpacity);
    connect(ui_->borderWidth, &QCustomSlider::clicked, this, &OsdStyleView::setBorderWidth);
    connect(ui_->fontSize, &QCustomSlider::clicked, this, &OsdStyleView::setFontSize);
    const std::array<std::pair<ColorCombobox*, int>, 3> boxes = {
        {{ui_->bgndColor, 1}, {ui_->borderColor, 2}, {ui_->fontColor, 3}}};
    for (const auto& [box, type] : boxes) {
        // The number tells the shared slot which colour was changed and is passed on to
        // onColorChanged: 1 background, 2 border, 3 font.
        box->setProperty("colortype", type);
        connect(box, qOverload<int>(&QComboBox::activated), this, &OsdStyleView::onColorActivated);
    }
}

bool OsdStyleView::runModal()
{
    // exec() returns what done() was given, so the result is true after the close button, which
    // passes 1.
    return exec() == 1;
}

void OsdStyleView::showColor(ColorCombobox* box, const QColor& color)
{
    box->setColor(color);
    // Kept beside the box's own state because choosing the custom entry changes that state before
    // onColorActivated() runs.
    box->setProperty("shownColor", color);
}

void OsdStyleView::showNoStyle()
{
    ui_->enable->setChecked(false);
    ui_->styleName->clear();
    ui_->styleName->setEnabled(false);
    ui_->positionTop->setChecked(false);
    ui_->positionBottom->setChecked(false);
    for (QCheckBox* box : indicators_) {
        box->setChecked(false);
    }
    for (ColorCombobox* box : {ui_->bgndColor, ui_->borderColor, ui_->fontColor}) {
        showColor(box, colorFromInt(0));
    }
    ui_->bgndOpacity->setValue(0);
    ui_->borderWidth->setValue(0);
    ui_->fontSize->setValue(0);
    ui_->laOSDBackgroundOpacityValue->setText(QStringLiteral("0 %"));
    ui_->laBorderWidthValue->setText(QStringLiteral("0 px"));
    ui_->laOSDFontSizeValue->setText(QStringLiteral("0 pt"));
    ui_->deleteStyle->setEnabled(false);
    ui_->previewFrame->hide();
    ui_->frSettingsTop->setEnabled(false);
    ui_->frSettingsBottom->setEnabled(false);
}

// Moves the preview bar by its two spacers: the one on the bar's side shrinks to nothing and the
// other takes the free height. With position 1 the top spacer is 0 high and the bar sits at the
// upper edge; a value other than 1 or 2 lets both expand and centres the bar.
void OsdStyleView::placeBar(int position)
{
    const auto collapse = [](QSpacerItem* spacer) { spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed); };
    const auto expand = [](QSpacerItem* spacer) {
        spacer->changeSize(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    };
    ui_->positionTop->setChecked(position == 1);
    ui_->positionBottom->setChecked(position == 2);
    if (position == 1) {
        collapse(ui_->previewSpacerTop);
        expand(ui_->previewSpacerBottom);
    } else if (position == 2) {
        expand(ui_->previewSpacerTop);
        collapse(ui_->previewSpacerBottom);
    } else {
        expand(ui_->previewSpacerTop);
        expand(ui_->previewSpacerBottom);
    }
    // A spacer's changeSize() does not tell the layout, which would keep the old geometry without
    // this.
    ui_->previewImageLayout->invalidate();
}

void OsdStyleView::update(const GenericModel* model)
{
    // Switched off first, so that the early returns below leave it off.
    ui_->deleteStyle->setEnabled(false);
    const auto* styles = dynamic_cast<const OsdStyleModel*>(model);
    if (styles == nullptr) {
        return;
    }
    {
        // Rebuilding the list or setting its row would emit itemSelectionChanged and call the
        // owner back in the middle of the update.
        const QSignalBlocker block(ui_->styles);
        // With an equal count the rows stay and just their texts are rewritten, so renaming a
        // style does not rebuild the list. Rows and model items keep the same order, which lets
        // the slots report a row as the style's index.
        if (ui_->styles->count() != static_cast<int>(styles->items.size())) {
            ui_->styles->clear();
            for (const auto& style : styles->items) {
                ui_->styles->addItem(QString::fromStdString(style.name));
            }
        } else {
            for (int row = 0; row < ui_->styles->count(); ++row) {
                ui_->styles->item(row)->setText(QString::fromStdString(styles->items[static_cast<size_t>(row)].name));
            }
        }
        ui_->styles->setCurrentRow(styles->current);
    }
    // With 3 styles the valid values are 0 to 2; -1 or 3 shows the empty state.
    const bool selected = styles->current >= 0 && styles->current < static_cast<int>(styles->items.size());
    if (!selected) {
        showNoStyle();
        updatePreview(false);
        return;
    }
    const auto& style = styles->items[static_cast<size_t>(styles->current)];
    ui_->enable->setChecked(style.enabled);
    ui_->enable->setEnabled(true);
    // Only a different text is set, so the cursor stays where the operator types.
    if (ui_->styleName->text() != QString::fromStdString(style.name)) {
        ui_->styleName->setText(QString::fromStdString(style.name));
    }
    ui_->styleName->setEnabled(true);
    placeBar(style.position);
    ui_->positionTop->setEnabled(true);
    ui_->positionBottom->setEnabled(true);
    for (QCheckBox* box : indicators_) {
        const auto found = style.indicators.find(osdBoxIndicator(box));
        box->setEnabled(true);
        // An indicator the style has no entry for counts as off. The boxes must be set before the
        // border and font parts below, which read them back through isIndicatorChecked().
        box->setChecked(found != style.indicators.end() && found->second);
    }
    showColor(ui_->bgndColor, colorFromInt(style.backgroundColor));
    ui_->bgndOpacity->setValue(style.backgroundOpacity);
    ui_->laOSDBackgroundOpacityValue->setText(QStringLiteral("%1 %").arg(style.backgroundOpacity));
    ui_->bgndColor->setEnabled(true);
    ui_->bgndOpacity->setEnabled(true);

    const bool border = isIndicatorChecked(osd::Border);
    // The width applies to both kinds of border, the colour to the plain one. With just the
    // latency warning checked, the width can be changed while the colour stays disabled.
    const bool anyBorder = border || isIndicatorChecked(osd::BorderLatencyWarning);
    showColor(ui_->borderColor, colorFromInt(style.borderColor));
    ui_->borderColor->setEnabled(border);
    ui_->laBorderColor->setEnabled(border);
    ui_->borderWidth->setValue(style.borderWidth);
    ui_->laBorderWidthValue->setText(QStringLiteral("%1 px").arg(style.borderWidth));
    ui_->borderWidth->setEnabled(anyBorder);
    ui_->laBorderWidth->setEnabled(anyBorder);
    ui_->laBorderWidthValue->setEnabled(anyBorder);

    const bool deviceName = isIndicatorChecked(osd::TextDeviceName);
    showColor(ui_->fontColor, colorFromInt(style.fontColor));
    ui_->fontColor->setEnabled(deviceName);
    ui_->laFontColor->setEnabled(deviceName);
    ui_->fontSize->setValue(style.fontSize);
    ui_->laOSDFontSizeValue->setText(QStringLiteral("%1 pt").arg(style.fontSize));
    ui_->fontSize->setEnabled(deviceName);
    ui_->laFontSize->setEnabled(deviceName);
    ui_->laOSDFontSizeValue->setEnabled(deviceName);

    // The last remaining style cannot be deleted: the button needs at least 2.
    ui_->deleteStyle->setEnabled(styles->items.size() > 1);
    ui_->frSettingsTop->setEnabled(true);
    ui_->previewFrame->setVisible(style.enabled);
    ui_->frSettingsBottom->setEnabled(style.enabled);
    updatePreview(true);
}

void OsdStyleView::updatePreview(bool styleSelected)
{
    ui_->previewIconRecord->setVisible(ui_->iconRecord->isChecked());
    ui_->previewIconAudio->setVisible(ui_->iconAudio->isChecked());
    ui_->previewIconPTZ->setVisible(ui_->iconPtz->isChecked());
    ui_->previewIconVCA->setVisible(ui_->iconVca->isChecked());

    OsdStylePreviewImage* image = ui_->previewImage;
    image->borderWidth = ui_->borderWidth->value();
    image->borderShown = ui_->border->isChecked();
    image->borderColor = ui_->borderColor->color();
    // The latency border has no width control of its own and shares the slider of the plain
    // border.
    image->latencyWidth = ui_->borderWidth->value();
    image->latencyWarningShown = ui_->borderLatencyWarning->isChecked();
    // The assignments above are plain fields and cause no repaint by themselves.
    image->update();

    ui_->previewLabel->setVisible(ui_->textDeviceName->isChecked());
    // The style's name serves as the sample text where the device name would appear.
    ui_->previewLabel->setText(ui_->styleName->text());

    OsdStylePreviewLabel* bar = ui_->previewFrame;
    bar->backgroundColor = ui_->bgndColor->color();
    bar->fontColor = ui_->fontColor->color();
    // Percent to alpha in integers: 2.55 in floating point falls just short, so 100 % would come out 254,
    // slightly see-through.
    bar->backgroundAlpha = ui_->bgndOpacity->value() * 255 / 100;
    bar->fontSize = ui_->fontSize->value();
    setPreviewStyleEnabled(bar, styleSelected);
}

void OsdStyleView::on_close_clicked()
{
    // Nothing is saved or dropped here, as edits were reported when they were made.
    done(1);
}

void OsdStyleView::keyPressEvent(QKeyEvent* event)
{
    // Keeps QDialog's own handling away, where Escape would reject the dialog and Enter could
    // press a default button. Keys that a focused child accepts, such as typing in the name field,
    // do not get here.
    event->ignore();
}

void OsdStyleView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui_->retranslateUi(this);
    }
    QCustomDialog::changeEvent(event);
}

void OsdStyleView::on_addStyle_clicked()
{
    if (onAddStyle) {
        onAddStyle(tr("New Style").toStdString());
    }
}

void OsdStyleView::on_deleteStyle_clicked()
{
    if (onDeleteStyle) {
        // The row is -1 when the list has no current item.
        onDeleteStyle(ui_->styles->currentRow());
    }
}

void OsdStyleView::on_applyToLayout_clicked()
{
    // Applying needs a selected style.
    if (onApplyToLayout && ui_->styles->currentRow() >= 0) {
        onApplyToLayout(ui_->styles->currentRow());
    }
}

void OsdStyleView::on_styles_itemSelectionChanged()
{
    if (onSelectionChanged) {
        onSelectionChanged(ui_->styles->currentRow());
    }
}

void OsdStyleView::on_enable_clicked()
{
    if (onEnabledChanged) {
        onEnabledChanged(ui_->enable->isChecked());
    }
}

// textEdited is not emitted by setText(), so the name that update() writes back does not return
// here as another edit.
void OsdStyleView::on_styleName_textEdited(const QString& text)
{
    if (onNameChanged) {
        onNameChanged(text.toStdString());
    }
}

void OsdStyleView::on_positionTop_clicked()
{
    if (onPositionChanged) {
        // The same numbers that placeBar() takes: 1 for top, 2 for bottom.
        onPositionChanged(1);
    }
}

void OsdStyleView::on_positionBottom_clicked()
{
    if (onPositionChanged) {
        onPositionChanged(2);
    }
}

void OsdStyleView::on_bgndOpacity_sliderMoved(int position)
{
    // The text beside the slider is not touched here; it changes with the next update(). The same
    // goes for the border width and font size.
    if (onBackgroundOpacityChanged) {
        onBackgroundOpacityChanged(position);
    }
}

void OsdStyleView::on_borderWidth_sliderMoved(int position)
{
    if (onBorderWidthChanged) {
        onBorderWidthChanged(position);
    }
}

void OsdStyleView::on_fontSize_sliderMoved(int position)
{
    if (onFontSizeChanged) {
        onFontSizeChanged(position);
    }
}

// The slider is set first and its own value is reported, so the callback gets what the slider
// accepted within its range. With a maximum of 100, a click at 99.6 is rounded and reported as
// 100.
void OsdStyleView::setBackgroundOpacity(double value)
{
    ui_->bgndOpacity->setValue(clickedValue(value));
    if (onBackgroundOpacityChanged) {
        onBackgroundOpacityChanged(ui_->bgndOpacity->value());
    }
}

void OsdStyleView::setBorderWidth(double value)
{
    ui_->borderWidth->setValue(clickedValue(value));
    if (onBorderWidthChanged) {
        onBorderWidthChanged(ui_->borderWidth->value());
    }
}

void OsdStyleView::setFontSize(double value)
{
    ui_->fontSize->setValue(clickedValue(value));
    if (onFontSizeChanged) {
        onFontSizeChanged(ui_->fontSize->value());
    }
}

bool OsdStyleView::isIndicatorChecked(int indicator) const
{
    for (const QCheckBox* box : indicators_) {
        if (osdBoxIndicator(box) == indicator) {
            return box->isChecked();
        }
    }
    // An indicator without a box, or a call before init(), reads as unchecked.
    return false;
}

void OsdStyleView::onIndicatorClicked()
{
    // One slot serves the whole set of indicator boxes, and sender() tells which was clicked. It
    // is null when the slot is called directly, and the call is then ignored.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (box == nullptr || !onIndicatorChanged) {
        return;
    }
    onIndicatorChanged(osdBoxIndicator(box), box->isChecked());
}

void OsdStyleView::onColorActivated(int index)
{
    auto* box = qobject_cast<ColorCombobox*>(sender());
    if (box == nullptr) {
        return;
    }
    // Activating the custom entry already made it current; the colour shown before is what a cancelled
    // dialog keeps.
    const QVariant shown = box->property("shownColor");
    // The property is missing until showColor() or this slot has set it; the box's current colour
    // is used until then.
    const QColor before = shown.isValid() ? shown.value<QColor>() : box->color();
    // Entry 0 opens the colour dialog; for another entry the box already holds the chosen colour.
    if (index == 0) {
        QColorDialog dialog(before, this);
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        box->setColor(dialog.exec() == QDialog::Accepted ? dialog.currentColor() : before);
    }
    // Stored after the choice, so that a dialog cancelled later goes back to this colour. The
    // callback below also runs after a cancel, with the unchanged colour.
    box->setProperty("shownColor", box->color());
    if (onColorChanged) {
        onColorChanged(box->property("colortype").toInt(), box->color());
    }
}
