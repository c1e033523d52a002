/*
 * Passes what the operator does on the strip to the installed callbacks and, the other way, puts
 * the controller's settings into the widgets. Slots of the form on_object_signal have no connect()
 * here: Qt's setupUi() finds them by name, so renaming a widget or a slot cuts the link. Numbers
 * and indexes are read from the radio buttons and the preset box at the moment of the click. Page
 * changes go through showPage(), which keeps the page marks and arrows in step.
 */
#include "client/viewer/controls/live_controls_form.h"

#include "ui_live_controls_form.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/strings/string_list.h"
#include "common/devices/dome/dome_base.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>
#include <QStyle>

namespace {

// An empty std::function would throw when called, so a callback that is not installed is skipped.
// The strip therefore works with just some of them set.
template <typename... Args, typename Callback>
void liveControlsCall(const Callback& callback, Args... args)
{
    if (callback) {
        callback(args...);
    }
}

// Counts from 1 in the order of the list: with the third button checked, two are passed over and 3
// is returned. The order the callers list the buttons in thus fixes the tour and trace numbers.
int liveControlsChecked(std::initializer_list<const QRadioButton*> buttons)
{
    int number = 1;
    for (const QRadioButton* button : buttons) {
        if (button->isChecked()) {
            return number;
        }
        ++number;
    }
    return 0;
}

}  // namespace

TfoLiveControls::TfoLiveControls(QWidget* parent) : TfoUtility(parent), ui(new Ui_foLiveControls())
{
    ui->setupUi(this);
    // These five share one slot, which tells them apart by sender() and their "Tag" property.
    for (QCustomPushButton* preset :
         {ui->btPresetOne, ui->btPresetTwo, ui->btPresetThree, ui->btPresetFour, ui->btPresetFive}) {
        connect(preset, &QPushButton::clicked, this, &TfoLiveControls::btPresetClicked);
    }
    // The stacks start on the page stored in the form, so the marks and arrows are matched to it
    // here.
    updatePageIndicators();
}

TfoLiveControls::~TfoLiveControls()
{
    // Frees only the struct of pointers; the widgets are children of this form and go with it.
    delete ui;
}

// ---- Operations of the controller

void TfoLiveControls::setPresets(const kova::StringList& presets)
{
    // Signals are not blocked while the box is refilled, so a change of its edit text reaches
    // onPresetChanged during this call.
    ui->cbPresets->clear();
    for (int i = 0; i < presets.count(); ++i) {
        ui->cbPresets->addItem(QString::fromStdString(presets.lines[static_cast<size_t>(i)]));
    }
}

void TfoLiveControls::selectPresetIndex(int index)
{
    // Without the lower bound, -1 would clear the selection; an index that does not fit leaves the
    // box as it is.
    if (index >= 0 && index < ui->cbPresets->count() && isParentChainVisible(ui->cbPresets)) {
        ui->cbPresets->setCurrentIndex(index);
    }
}

void TfoLiveControls::set3DPtzChecked(bool checked)
{
    ui->pb3DPTZ->setChecked(checked);
}

void TfoLiveControls::setAdministrator(bool administrator)
{
    // setStorePresetEnabled() sets the same button, so the later of the two calls decides.
    ui->btPresetMemory->setEnabled(administrator);
}

// Leaves the buttons for storing a preset, editing a tour and recording a trace to their own
// setters. Disabling a page also disables whatever lies on it, and a button that was disabled by
// itself stays so when its page is enabled again.
void TfoLiveControls::setPtzEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->imPanTilt, ui->pageRight_1, ui->pageRight_2, ui->btTraceStart, ui->btTraceStop, ui->pageRight_3,
             ui->btStartTour, ui->btStopTour, ui->pageLeft_1, ui->btIrOn, ui->btIrOff, ui->btWipe, ui->pb3DPTZ}) {
        widget->setEnabled(enabled);
    }
}

void TfoLiveControls::setStorePresetEnabled(bool enabled)
{
    ui->btPresetMemory->setEnabled(enabled);
}

void TfoLiveControls::setEditTourEnabled(bool enabled)
{
    ui->btEditTour->setEnabled(enabled);
}

void TfoLiveControls::setTraceRecordEnabled(bool enabled)
{
    ui->btTraceRecord->setEnabled(enabled);
}

// Unlike setPtzEnabled(), this includes the tour edit and trace record buttons and leaves the pad
// out. The last call wins: setEditTourEnabled(false) followed by this with true enables the tour
// edit button again.
void TfoLiveControls::setDomeControlsEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->pageRight_1, ui->btTraceStart, ui->btTraceStop, ui->btTraceRecord, ui->pageRight_2, ui->btEditTour,
             ui->btStartTour, ui->btStopTour, ui->pageRight_3, ui->pageLeft_1, ui->btIrOn, ui->btIrOff, ui->btWipe,
             ui->pb3DPTZ}) {
        widget->setEnabled(enabled);
    }
}

void TfoLiveControls::setNoDomeHint(bool shown)
{
    // Kept so that a change of language can put the hint back.
    noDomeHint_ = shown;
    applyNoDomeHint();
}

void TfoLiveControls::applyNoDomeHint()
{
    // A disabled widget still shows its tool tip; the buttons keep their own.
    const QString hint =
        QCoreApplication::translate("foLiveControls", "Click the picture of a PTZ camera to steer its dome");
    ui->imPanTilt->setToolTip(noDomeHint_ ? hint : QCoreApplication::translate("foLiveControls", "Pan and tilt dome"));
    ui->frLiveControlsContainer->setToolTip(noDomeHint_ ? hint : QString());
}

int TfoLiveControls::tourNumber() const
{
    return liveControlsChecked({ui->rbTour1, ui->rbTour2, ui->rbTour3, ui->rbTour4, ui->rbTour5, ui->rbTour6});
}

int TfoLiveControls::traceNumber() const
{
    return liveControlsChecked({ui->rbTrace1, ui->rbTrace2, ui->rbTrace3, ui->rbTrace4, ui->rbTrace5, ui->rbTrace6});
}

// ---- Lens and auxiliary buttons

void TfoLiveControls::on_btFocusNear_pressed()
{
    liveControlsCall(onFocusNearPressed);
}

void TfoLiveControls::on_btFocusNear_released()
{
    liveControlsCall(onFocusNearReleased);
}

void TfoLiveControls::on_btFocusFar_pressed()
{
    liveControlsCall(onFocusFarPressed);
}

void TfoLiveControls::on_btFocusFar_released()
{
    liveControlsCall(onFocusFarReleased);
}

void TfoLiveControls::on_btIrisOpen_pressed()
{
    liveControlsCall(onIrisOpenPressed);
}

void TfoLiveControls::on_btIrisOpen_released()
{
    liveControlsCall(onIrisOpenReleased);
}

void TfoLiveControls::on_btIrisClose_pressed()
{
    liveControlsCall(onIrisClosePressed);
}

void TfoLiveControls::on_btIrisClose_released()
{
    liveControlsCall(onIrisCloseReleased);
}

// Zoom shares onPanTiltZoom with the pad. The press sends the zoom code with pan and tilt 0, and
// the zoom lasts until a ZoomStop follows, from the release here or from any position the pad
// sends.
void TfoLiveControls::on_btZoomIn_pressed()
{
    liveControlsCall(onPanTiltZoom, 0, 0, TZoom::ZoomIn);
}

void TfoLiveControls::on_btZoomIn_released()
{
    liveControlsCall(onPanTiltZoom, 0, 0, TZoom::ZoomStop);
}

void TfoLiveControls::on_btZoomOut_pressed()
{
    liveControlsCall(onPanTiltZoom, 0, 0, TZoom::ZoomOut);
}

void TfoLiveControls::on_btZoomOut_released()
{
    liveControlsCall(onPanTiltZoom, 0, 0, TZoom::ZoomStop);
}

void TfoLiveControls::on_btWipe_pressed()
{
    liveControlsCall(onWipePressed);
}

void TfoLiveControls::on_btWipe_released()
{
    liveControlsCall(onWipeReleased);
}

void TfoLiveControls::on_btAutoFocus_clicked()
{
    liveControlsCall(onAutoFocus, true);
}

void TfoLiveControls::on_brAutoIris_clicked()
{
    liveControlsCall(onAutoIris, true);
}

void TfoLiveControls::on_btFlipPosition_clicked()
{
    liveControlsCall(onFlipPosition);
}

void TfoLiveControls::on_btIrOn_clicked()
{
    liveControlsCall(onIrOn);
}

void TfoLiveControls::on_btIrOff_clicked()
{
    liveControlsCall(onIrOff);
}

void TfoLiveControls::on_btBookmark_clicked()
{
    liveControlsCall(onBookmark);
}

void TfoLiveControls::on_pb3DPTZ_clicked(bool checked)
{
    liveControlsCall(on3DPtz, checked);
}

// ---- Pan/tilt pad

void TfoLiveControls::sendPadPosition(int x, int y)
{
    const int width = ui->imPanTilt->width();
    const int height = ui->imPanTilt->height();
    // A position outside the pad sends nothing, so the last speed stays in force until the pointer
    // comes back or the button is released. The callers have already refused a negative x. A pad
    // without size is turned away before the division.
    if (x > width - 1 || y < 0 || y > height - 1 || width <= 0 || height <= 0) {
        return;
    }
    liveControlsCall(onPanTiltZoom, x * 254 / width - 127, y * 254 / height - 127, TZoom::ZoomStop);
}

void TfoLiveControls::on_imPanTilt_mouseDown(Qt::MouseButton button, int x, int y)
{
    Q_UNUSED(button);
    padPressed = true;
    if (x >= 0) {
        sendPadPosition(x, y);
    }
}

void TfoLiveControls::on_imPanTilt_mouseMove(Qt::MouseButton button, int x, int y)
{
    Q_UNUSED(button);
    // Moves count only between press and release; hovering over the pad does not steer.
    if (padPressed && x >= 0) {
        sendPadPosition(x, y);
    }
}

void TfoLiveControls::on_imPanTilt_mouseUp(Qt::MouseButton button, int x, int y)
{
    Q_UNUSED(button);
    Q_UNUSED(x);
    Q_UNUSED(y);
    // The stop is sent wherever the release happens, even outside the pad, because a drag may end
    // there with a speed still in force.
    padPressed = false;
    liveControlsCall(onPanTiltZoom, 0, 0, TZoom::ZoomStop);
}

// ---- Presets

void TfoLiveControls::on_btPresetHome_clicked()
{
    liveControlsCall(onPresetHome);
}

void TfoLiveControls::on_btPresetMemory_clicked()
{
    // An empty box has no preset to store.
    if (ui->cbPresets->currentIndex() >= 0) {
        liveControlsCall(onPresetMemory, ui->cbPresets->currentIndex());
    }
}

void TfoLiveControls::on_btPresetExecute_clicked()
{
    // An empty box has no preset to go to.
    if (ui->cbPresets->currentIndex() >= 0) {
        liveControlsCall(onPresetExecute, ui->cbPresets->currentIndex());
    }
}

// Goes to the preset first and then shows it in the box, which can in turn reach onPresetChanged.
// Without onPresetExecute the box does not move either.
void TfoLiveControls::btPresetClicked()
{
    auto* button = qobject_cast<QCustomPushButton*>(sender());
    if (!button || !onPresetExecute) {
        return;
    }
    // Zero-based, like the positions in the box. A button without the property would read as 0,
    // the first preset.
    const int index = button->property("Tag").toInt();
    onPresetExecute(index);
    ui->cbPresets->setCurrentIndex(index);
}

// Fires on typing as well as on a choice from the list. The index reported is the box's current
// one, whatever the text says, and -1 when no entry is current.
void TfoLiveControls::on_cbPresets_editTextChanged(const QString& text)
{
    Q_UNUSED(text);
    liveControlsCall(onPresetChanged, ui->cbPresets->currentIndex());
}

// ---- Tours and traces

void TfoLiveControls::on_btEditTour_clicked()
{
    // With no tour checked this passes 0, as the start and stop slots do, so the callback has to
    // expect it.
    liveControlsCall(onEditTour, tourNumber());
}

void TfoLiveControls::on_btStartTour_clicked()
{
    liveControlsCall(onStartTour, tourNumber());
}

void TfoLiveControls::on_btStopTour_clicked()
{
    liveControlsCall(onStopTour, tourNumber());
}

void TfoLiveControls::on_btTraceStart_clicked()
{
    liveControlsCall(onTraceStart, traceNumber());
}

void TfoLiveControls::on_btTraceStop_clicked()
{
    liveControlsCall(onTraceStop, traceNumber());
}

void TfoLiveControls::on_btTraceRecord_clicked()
{
    // The button has already toggled when its click arrives: checked means that recording should
    // start. The caption changes only when the matching callback is installed, and before it runs.
    if (ui->btTraceRecord->isChecked()) {
        if (onTraceRecordStart) {
            ui->btTraceRecord->setText(tr("Stop Record"));
            onTraceRecordStart(traceNumber());
        }
    } else if (onTraceRecordStop) {
        ui->btTraceRecord->setText(tr("Start Record"));
        onTraceRecordStop(traceNumber());
    }
}

// ---- Pages

void TfoLiveControls::showPage(QStackedWidget* stack, int index)
{
    stack->setCurrentIndex(index);
    updatePageIndicators();
}

void TfoLiveControls::updatePageIndicators()
{
    const auto mark = [](QStackedWidget* stack, std::initializer_list<QFrame*> indicators, QPushButton* back,
                         QPushButton* forward) {
        int page = 0;
        // Marks and pages are matched by counting, so the list must follow the page order of the
        // stack.
        for (QFrame* indicator : indicators) {
            setStyleProperty(indicator, "currentPage",
                             page == stack->currentIndex() ? QStringLiteral("true") : QStringLiteral("false"));
            ++page;
        }
        back->setEnabled(stack->currentIndex() > 0);
        // With three pages, page 0 enables forward (0 < 2) and page 2 does not (2 < 2).
        forward->setEnabled(stack->currentIndex() < stack->count() - 1);
    };
    mark(ui->swLeft, {ui->paLeftPageIndex1, ui->paLeftPageIndex2}, ui->pbPagePreviousLeft, ui->pbPageNextLeft);
    mark(ui->swRight, {ui->paRightPageIndex1, ui->paRightPageIndex2, ui->paRightPageIndex3}, ui->pbPagePreviousRight,
         ui->pbPageNextRight);
}

void TfoLiveControls::on_pbPagePreviousLeft_clicked()
{
    showPage(ui->swLeft, ui->swLeft->currentIndex() - 1);
}

void TfoLiveControls::on_pbPageNextLeft_clicked()
{
    showPage(ui->swLeft, ui->swLeft->currentIndex() + 1);
}

void TfoLiveControls::on_pbPagePreviousRight_clicked()
{
    showPage(ui->swRight, ui->swRight->currentIndex() - 1);
}

void TfoLiveControls::on_pbPageNextRight_clicked()
{
    showPage(ui->swRight, ui->swRight->currentIndex() + 1);
}

void TfoLiveControls::on_paLeftPageIndex1_clicked()
{
    showPage(ui->swLeft, 0);
}

void TfoLiveControls::on_paLeftPageIndex2_clicked()
{
    showPage(ui->swLeft, 1);
}

void TfoLiveControls::on_paRightPageIndex1_clicked()
{
    showPage(ui->swRight, 0);
}

void TfoLiveControls::on_paRightPageIndex2_clicked()
{
    showPage(ui->swRight, 1);
}

void TfoLiveControls::on_paRightPageIndex3_clicked()
{
    showPage(ui->swRight, 2);
}

void TfoLiveControls::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Must come after retranslateUi(), which can put the form's own tool tips back over the
        // hint.
        applyNoDomeHint();
    }
    TfoUtility::changeEvent(event);
}
