#include "client/setup/camera/camera_ptz_tab.h"

#include "client/setup/camera/camera_ptz_fields.h"
#include "client/setup/camera/camera_setup_views.h"
#include "common/base/strings/string_list.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTableWidgetItem>

#include <algorithm>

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
    : form_(form), dewarping_(dewarping), call_(std::move(call)), presetsChanged_(std::move(presetsChanged))
{
    connectLens();
    connectPads();
    connectPresets();
    connect(form_.cbDomeType, QOverload<int>::of(&QComboBox::activated), this, [this] { applyEnabled(); });
    connect(form_.cxContinuousPTZPolling, &QAbstractButton::clicked, this, [this] {
        if (onPollingSwitch) {
            vms_common::logger::guardedCall("onPollingSwitch", [this] { onPollingSwitch(); });
        }
    });
    connect(form_.sbPTZPollingInterval, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
        if (onPollingInterval) {
            vms_common::logger::guardedCall("onPollingInterval", [this] { onPollingInterval(); });
        }
    });
}

void CameraPtzTab::fillDevices(const std::vector<std::pair<std::string, int>>& devices, int chosenId)
{
    QComboBox* box = form_.cbPTZDevice;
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
    return CameraTabFields(*form_.tsPTZ, camera_ptz_fields::kTable);
}

void CameraPtzTab::connectEdits(const std::function<void(QObject* source)>& edited)
{
    fields().connectEdits({edited, {}, {}});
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
    const QComboBox* box = form_.cbPTZDevice;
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
    const bool enabled = form_.cbDomeType->currentIndex() > 0 || dewarping_.isChecked();
    form_.ptzConfigFrame->setEnabled(enabled);
    form_.ptzControl->setEnabled(enabled);
    form_.frPTZSettingsRight->setEnabled(enabled);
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
        {form_.btFocusNear, "on_btFocusNear_mouseDown", kPtzTabFocusNearPress, "on_btFocusNear_mouseUp",
         kPtzTabFocusNearRelease},
        {form_.btFocusFar, "on_btFocusFar_mouseDown", kPtzTabFocusFarPress, "on_btFocusFar_mouseUp",
         kPtzTabFocusFarRelease},
        {form_.btIrisOpen, "on_btIrisOpen_mouseDown", kPtzTabIrisOpenPress, "on_btIrisOpen_mouseUp",
         kPtzTabIrisOpenRelease},
        {form_.btIrisClose, "on_btIrisClose_mouseDown", kPtzTabIrisClosePress, "on_btIrisClose_mouseUp",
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
        {form_.btZoomIn, "on_btZoomIn_mouseDown", "on_btZoomIn_mouseUp", kPtzTabZoomIn},
        {form_.btZoomIn_2, "on_btZoomIn_2_mouseDown", "on_btZoomIn_2_mouseUp", kPtzTabZoomIn},
        {form_.btZoomOut, "on_btZoomOut_mouseDown", "on_btZoomOut_mouseUp", kPtzTabZoomOut},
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
    connect(form_.btAutoFocus, &QAbstractButton::clicked, this, [this] {
        call_("on_btAutoFocus_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kPtzTabAutoFocus); });
    });
    connect(form_.brAutoIris, &QAbstractButton::clicked, this,
            [this] { call_("on_brAutoIris_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kPtzTabAutoIris); }); });
}

void CameraPtzTab::connectPads()
{
    for (QCustomLabel* pad : {form_.imPanTilt, form_.imPanTilt_2}) {
        connect(pad, &QCustomLabel::mouseDown, this, [this](Qt::MouseButton, int x, int y) { padDown(x, y); });
        connect(pad, &QCustomLabel::mouseMove, this, [this](Qt::MouseButton, int x, int y) { padMove(x, y); });
        connect(pad, &QCustomLabel::mouseUp, this, [this](Qt::MouseButton, int, int) { padUp(); });
    }
}

void CameraPtzTab::connectPresets()
{
    connect(form_.btGoToPreset, &QAbstractButton::clicked, this,
            [this] { call_("gotoPreset", [](ICameraDetailHandler& h) { h.gotoPreset(); }); });
    connect(form_.btSetPreset, &QAbstractButton::clicked, this,
            [this] { call_("storePreset", [](ICameraDetailHandler& h) { h.storePreset(); }); });
    connect(form_.pgPresets, &QTableWidget::cellClicked, this, [this](int row, int /*column*/) {
        selectedPresetRow_ = row;
        presetsChanged_(false);
    });
    connect(form_.pgPresets, &QTableWidget::cellChanged, this, [this](int, int) { presetsChanged_(true); });
    connect(form_.btAddPreset, &QAbstractButton::clicked, this, [this] { addPreset(); });
    connect(form_.btDeletePreset, &QAbstractButton::clicked, this, [this] { deletePreset(); });
    connect(form_.cbHomePreset, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        homePresetNumber_ = index + 1;
        call_("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
    });
    connect(form_.edHomePresetTimeout, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            call_("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
        }
    });
    connect(form_.cbPresetType, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { call_("presetTypeChanged", [](ICameraDetailHandler& h) { h.presetTypeChanged(); }); });
    connect(form_.cbTimeoutAction, QOverload<int>::of(&QComboBox::activated), this,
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
    return {form_.imPanTilt->width(), form_.imPanTilt->height()};
}

// ---- Presets

void CameraPtzTab::fillPresets(const vms_common::kova_core::TDeviceSettings& camera)
{
    Ui_SetupDevicesCamerasDetailView_& f = form_;
    homePresetNumber_ = camera.HomePreset->getInteger();
    f.cbHomePreset->clear();
    const kova::StringList names = camera.getDomePresetList();
    {
        const QSignalBlocker blocker(f.pgPresets);
        for (const std::string& name : names.lines) {
            f.cbHomePreset->addItem(QString::fromStdString(name));
        }
        f.pgPresets->setRowCount(names.count());
        for (int row = 0; row < names.count(); ++row) {
            auto* number = new QTableWidgetItem(QString::number(row + 1));
            number->setFlags(number->flags() & ~Qt::ItemIsEditable);
            f.pgPresets->setItem(row, 0, number);
            f.pgPresets->setItem(row, 1,
                                 new QTableWidgetItem(QString::fromStdString(names.lines[static_cast<size_t>(row)])));
        }
        if (selectedPresetRow_ < names.count()) {
            f.pgPresets->selectRow(selectedPresetRow_);
        }
    }
    f.cbHomePreset->setCurrentIndex(std::max(homePresetNumber_, 1) - 1);
}

void CameraPtzTab::addPreset()
{
    QTableWidget* table = form_.pgPresets;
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
    presetsChanged_(true);
}

void CameraPtzTab::deletePreset()
{
    QTableWidget* table = form_.pgPresets;
    if (table->rowCount() < 2) {
        return;  // the last preset is never removed
    }
    table->selectRow(0);
    table->removeRow(table->rowCount() - 1);
    presetsChanged_(true);
}

int CameraPtzTab::currentPresetRow() const
{
    return form_.pgPresets->currentRow();
}

std::vector<std::string> CameraPtzTab::presetNames() const
{
    std::vector<std::string> names;
    const QTableWidget* table = form_.pgPresets;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        names.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return names;
}
