#include "client/setup/camera/camera_ptz_tab.h"

#include "client/setup/camera/camera_ptz_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/camera_tab_form.h"
#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger_exception.h"

#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>
#include <initializer_list>

namespace {

// Lens commands of the camera's dome, and the move modes of the pads and zoom buttons.
enum PtzTabLensCode : int {
    kPtzTabAutoIris = 13,
    kPtzTabIrisOpenPress = 14,
    kPtzTabIrisOpenRelease = 15,
    kPtzTabIrisClosePress = 16,
    kPtzTabIrisCloseRelease = 17,
    kPtzTabAutoFocus = 19,
    kPtzTabFocusNearPress = 20,
    kPtzTabFocusNearRelease = 21,
    kPtzTabFocusFarPress = 22,
    kPtzTabFocusFarRelease = 23,
};
enum PtzTabMoveMode : int { kPtzTabZoomIn = 0, kPtzTabZoomOut = 2, kPtzTabStop = 4, kPtzTabPadPosition = 5 };

}  // namespace

CameraPtzTab::CameraPtzTab(Ui_SetupDevicesCamerasDetailView_& form, const QAbstractButton& dewarping,
                           CameraDetailCall call, PresetsChanged presetsChanged)
    : form_(form), own_(std::make_unique<Ui_CameraPtzTabForm>()),
      // Below the live image and its line.
      frame_(placeCameraTabForm(*own_, *form.frPTZ, 2)), dewarping_(dewarping), call_(std::move(call)),
      presetsChanged_(std::move(presetsChanged))
{
    placeTabOrder();
    connectLens();
    connectPads();
    connectPresets();
    connect(own_->cbDomeType, QOverload<int>::of(&QComboBox::activated), this, [this] { applyEnabled(); });
    connect(own_->cxContinuousPTZPolling, &QAbstractButton::clicked, this, [this] {
        if (onPollingSwitch) {
            vms_common::logger::guardedCall("onPollingSwitch", [this] { onPollingSwitch(); });
        }
    });
    connect(own_->sbPTZPollingInterval, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        if (onPollingInterval) {
            vms_common::logger::guardedCall("onPollingInterval", [this] { onPollingInterval(); });
        }
    });
}

CameraPtzTab::~CameraPtzTab() = default;

void CameraPtzTab::fillDevices(const std::vector<std::pair<std::string, int>>& devices, int chosenId)
{
    QComboBox* box = own_->cbPTZDevice;
    box->clear();
    box->addItem(QStringLiteral("-"));
    box->setCurrentIndex(0);
    for (const auto& [name, deviceId] : devices) {
        box->addItem(QString::fromStdString(name), deviceId);
        if (deviceId == chosenId) {
            box->setCurrentIndex(box->count() - 1);
        }
    }
}

CameraTabFields CameraPtzTab::fields() const
{
    return CameraTabFields(*frame_, camera_ptz_fields::kTable);
}

void CameraPtzTab::connectEdits(const std::function<void(QObject* source)>& edited)
{
    fields().connectEdits({edited, {}, {}});
    QComboBox* device = own_->cbPTZDevice;
    connect(device, QOverload<int>::of(&QComboBox::activated), this, [edited, device] { edited(device); });
}

void CameraPtzTab::placeTabOrder()
{
    // After the tab's other fields, as the camera form has always had them: its tab order ran on from the
    // general tab's fields, which the keyboard meets only on their own page.
    QWidget* last = frame_;
    for (QWidget* widget = frame_->nextInFocusChain(); frame_->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        last = widget;
    }
    for (QWidget* next :
         std::initializer_list<QWidget*>{own_->edDomeAddress, own_->cbBaudRate, own_->cbPTZDevice,
                                         own_->edHomePresetTimeout, own_->cxReverseControls, own_->pgPresets}) {
        QWidget::setTabOrder(last, next);
        last = next;
    }
}

void CameraPtzTab::clear()
{
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(own_->edDomeAddress), static_cast<QLineEdit*>(own_->edHomePresetTimeout)}) {
        edit->clear();
    }
    own_->cbPTZDevice->clear();
    for (QComboBox* box : {own_->cbDomeType, own_->cbBaudRate}) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    }
    own_->sbPTZPollingInterval->setValue(1);
    selectedPresetRow_ = 0;
}

void CameraPtzTab::addDomeType(const QString& protocol)
{
    own_->cbDomeType->addItem(protocol);
}

void CameraPtzTab::addBaudRate(const QString& rate)
{
    own_->cbBaudRate->addItem(rate);
}

void CameraPtzTab::retranslate()
{
    own_->retranslateUi(frame_);
}

void CameraPtzTab::fill(const vms_common::kova_core::TDeviceSettings& c)
{
    fields().fill(c);
    applyEnabled();
}

void CameraPtzTab::write(CameraDetailValues& v) const
{
    fields().read(v);
    v.homePreset = homePresetNumber_;
    v.ptzDeviceId = selectedDeviceId();
    v.presetNames = presetNames();
}

int CameraPtzTab::selectedDeviceId() const
{
    const QComboBox* box = own_->cbPTZDevice;
    const int index = box->currentIndex();
    if (index < 0 || index >= box->count()) {
        return 0;
    }
    bool ok = false;
    const int id = box->itemData(index).toInt(&ok);
    return ok ? id : 0;
}

void CameraPtzTab::applyEnabled()
{
    const bool enabled = own_->cbDomeType->currentIndex() > 0 || dewarping_.isChecked();
    own_->ptzConfigFrame->setEnabled(enabled);
    own_->ptzControl->setEnabled(enabled);
    own_->frPTZSettingsRight->setEnabled(enabled);
}

void CameraPtzTab::connectLens()
{
    // A press sends the command's press code and the release its release code, under the button's name.
    struct LensButton {
        QCustomPushButton* button;
        const char* pressName;
        int press;
        const char* releaseName;
        int release;
    };
    const LensButton lens[] = {
        {own_->btFocusNear, "on_btFocusNear_mouseDown", kPtzTabFocusNearPress, "on_btFocusNear_mouseUp",
         kPtzTabFocusNearRelease},
        {own_->btFocusFar, "on_btFocusFar_mouseDown", kPtzTabFocusFarPress, "on_btFocusFar_mouseUp",
         kPtzTabFocusFarRelease},
        {own_->btIrisOpen, "on_btIrisOpen_mouseDown", kPtzTabIrisOpenPress, "on_btIrisOpen_mouseUp",
         kPtzTabIrisOpenRelease},
        {own_->btIrisClose, "on_btIrisClose_mouseDown", kPtzTabIrisClosePress, "on_btIrisClose_mouseUp",
         kPtzTabIrisCloseRelease},
    };
    for (const LensButton& b : lens) {
        connect(b.button, &QCustomPushButton::mouseDown, this, [this, b](Qt::MouseButton, int, int) {
            call_(b.pressName, [&b](ICameraDetailHandler& h) { h.ptzCommand(b.press); });
        });
        connect(b.button, &QCustomPushButton::mouseUp, this, [this, b](Qt::MouseButton, int, int) {
            call_(b.releaseName, [&b](ICameraDetailHandler& h) { h.ptzCommand(b.release); });
        });
    }
    // Zooming runs while the button is held; its release stops the move.
    struct ZoomButton {
        QCustomPushButton* button;
        const char* pressName;
        const char* releaseName;
        int mode;
    };
    const ZoomButton zoom[] = {
        {own_->btZoomIn, "on_btZoomIn_mouseDown", "on_btZoomIn_mouseUp", kPtzTabZoomIn},
        {form_.btZoomIn_2, "on_btZoomIn_2_mouseDown", "on_btZoomIn_2_mouseUp", kPtzTabZoomIn},
        {own_->btZoomOut, "on_btZoomOut_mouseDown", "on_btZoomOut_mouseUp", kPtzTabZoomOut},
        {form_.btZoomOut_2, "on_btZoomOut_2_mouseDown", "on_btZoomOut_2_mouseUp", kPtzTabZoomOut},
    };
    for (const ZoomButton& z : zoom) {
        connect(z.button, &QCustomPushButton::mouseDown, this, [this, z](Qt::MouseButton, int, int) {
            call_(z.pressName, [&z](ICameraDetailHandler& h) { h.ptzMove(0, 0, z.mode); });
        });
        connect(z.button, &QCustomPushButton::mouseUp, this, [this, z](Qt::MouseButton, int, int) {
            call_(z.releaseName, [](ICameraDetailHandler& h) { h.ptzMove(0, 0, kPtzTabStop); });
        });
    }
    connect(own_->btAutoFocus, &QAbstractButton::clicked, this, [this] {
        call_("on_btAutoFocus_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kPtzTabAutoFocus); });
    });
    connect(own_->brAutoIris, &QAbstractButton::clicked, this,
            [this] { call_("on_brAutoIris_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kPtzTabAutoIris); }); });
}

void CameraPtzTab::connectPads()
{
    for (QCustomLabel* pad : {own_->imPanTilt, form_.imPanTilt_2}) {
        connect(pad, &QCustomLabel::mouseDown, this, [this](Qt::MouseButton, int x, int y) { padDown(x, y); });
        connect(pad, &QCustomLabel::mouseMove, this, [this](Qt::MouseButton, int x, int y) { padMove(x, y); });
        connect(pad, &QCustomLabel::mouseUp, this, [this](Qt::MouseButton, int, int) { padUp(); });
    }
}

void CameraPtzTab::connectPresets()
{
    connect(own_->btGoToPreset, &QAbstractButton::clicked, this,
            [this] { call_("gotoPreset", [](ICameraDetailHandler& h) { h.gotoPreset(); }); });
    connect(own_->btSetPreset, &QAbstractButton::clicked, this,
            [this] { call_("storePreset", [](ICameraDetailHandler& h) { h.storePreset(); }); });
    connect(own_->pgPresets, &QTableWidget::cellClicked, this, [this](int row, int /*column*/) {
        selectedPresetRow_ = row;
        reportPresets(false);
    });
    connect(own_->pgPresets, &QTableWidget::cellChanged, this, [this](int, int) { reportPresets(true); });
    connect(own_->btAddPreset, &QAbstractButton::clicked, this, [this] { addPreset(); });
    connect(own_->btDeletePreset, &QAbstractButton::clicked, this, [this] { deletePreset(); });
    connect(own_->cbHomePreset, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        homePresetNumber_ = index + 1;
        call_("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
    });
    connect(own_->edHomePresetTimeout, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            call_("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
        }
    });
    connect(own_->cbPresetType, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { call_("presetTypeChanged", [](ICameraDetailHandler& h) { h.presetTypeChanged(); }); });
    connect(own_->cbTimeoutAction, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { call_("timeoutActionChanged", [](ICameraDetailHandler& h) { h.timeoutActionChanged(); }); });
}

// ---- Pads

void CameraPtzTab::padDown(int x, int y)
{
    padDragging_ = true;
    call_("padDown", [x, y](ICameraDetailHandler& h) { h.ptzMove(x, y, kPtzTabPadPosition); });
}

void CameraPtzTab::padMove(int x, int y)
{
    if (padDragging_) {
        call_("padMove", [x, y](ICameraDetailHandler& h) { h.ptzMove(x, y, kPtzTabPadPosition); });
    }
}

void CameraPtzTab::padUp()
{
    padDragging_ = false;
    call_("padUp", [](ICameraDetailHandler& h) { h.ptzMove(0, 0, kPtzTabStop); });
}

std::pair<int, int> CameraPtzTab::panTiltPadSize() const
{
    return {own_->imPanTilt->width(), own_->imPanTilt->height()};
}

// ---- Presets

void CameraPtzTab::fillPresets(const vms_common::kova_core::TDeviceSettings& camera)
{
    homePresetNumber_ = camera.HomePreset->getInteger();
    own_->cbHomePreset->clear();
    const kova::StringList names = camera.getDomePresetList();
    {
        const QSignalBlocker blocker(own_->pgPresets);
        for (const std::string& name : names.lines) {
            own_->cbHomePreset->addItem(QString::fromStdString(name));
        }
        own_->pgPresets->setRowCount(names.count());
        for (int row = 0; row < names.count(); ++row) {
            auto* number = new QTableWidgetItem(QString::number(row + 1));
            number->setFlags(number->flags() & ~Qt::ItemIsEditable);
            own_->pgPresets->setItem(row, 0, number);
            own_->pgPresets->setItem(
                row, 1, new QTableWidgetItem(QString::fromStdString(names.lines[static_cast<size_t>(row)])));
        }
        if (selectedPresetRow_ < names.count()) {
            own_->pgPresets->selectRow(selectedPresetRow_);
        }
    }
    own_->cbHomePreset->setCurrentIndex(std::max(homePresetNumber_, 1) - 1);
}

void CameraPtzTab::addPreset()
{
    QTableWidget* table = own_->pgPresets;
    const int row = table->rowCount();
    {
        // The new row's cells are filled first, so that its change is reported once, complete.
        const QSignalBlocker blocker(table);
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        table->setItem(
            row, 1,
            new QTableWidgetItem(QStringLiteral("%1 %2")
                                     .arg(QCoreApplication::translate("SetupDevicesCamerasDetailView_", "Preset"))
                                     .arg(row + 1)));
    }
    reportPresets(true);
}

void CameraPtzTab::deletePreset()
{
    QTableWidget* table = own_->pgPresets;
    if (table->rowCount() < 2) {
        return;  // the last preset is never removed
    }
    table->selectRow(0);
    table->removeRow(table->rowCount() - 1);
    reportPresets(true);
}

void CameraPtzTab::reportPresets(bool edited)
{
    // Every change of the table, a click on a row among them, asks for the chosen preset's thumbnail.
    call_("presetSelected", [](ICameraDetailHandler& h) { h.requestThumbnail(); });
    presetsChanged_(own_->pgPresets, edited);
}

int CameraPtzTab::currentPresetRow() const
{
    return own_->pgPresets->currentRow();
}

std::vector<std::string> CameraPtzTab::presetNames() const
{
    std::vector<std::string> names;
    const QTableWidget* table = own_->pgPresets;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        names.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return names;
}
