// The PTZ, preset, dewarping, correction and optional-tab parts of the camera detail view.
#include "client/setup/devices/setup_devices_cameras_detail_view.h"

#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/devices/setup_devices_cameras_detail_live_image_view.h"
#include "client/widgets/graphics/region_items.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger_exception.h"

#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

using vms_common::kova_core::TDeviceSettings;

namespace {

// Lens commands of the camera's dome, and the move modes of the pads and zoom buttons.
enum PtzLensCode : int {
    kAutoIris = 13,
    kIrisOpenPress = 14,
    kIrisOpenRelease = 15,
    kIrisClosePress = 16,
    kIrisCloseRelease = 17,
    kAutoFocus = 19,
    kFocusNearPress = 20,
    kFocusNearRelease = 21,
    kFocusFarPress = 22,
    kFocusFarRelease = 23,
};
enum PtzMoveMode : int { kZoomIn = 0, kZoomOut = 2, kStop = 4, kPadPosition = 5 };

}  // namespace

// ---- Lens and zoom buttons

#define DETAIL_PTZ_COMMAND(slot, code)                                                                                 \
    void TSetupDevicesCamerasDetailView_::slot(Qt::MouseButton, int, int)                                              \
    {                                                                                                                  \
        call(#slot, [](ICameraDetailHandler& h) { h.ptzCommand(code); });                                              \
    }
DETAIL_PTZ_COMMAND(on_btFocusNear_mouseDown, kFocusNearPress)
DETAIL_PTZ_COMMAND(on_btFocusNear_mouseUp, kFocusNearRelease)
DETAIL_PTZ_COMMAND(on_btFocusFar_mouseDown, kFocusFarPress)
DETAIL_PTZ_COMMAND(on_btFocusFar_mouseUp, kFocusFarRelease)
DETAIL_PTZ_COMMAND(on_btIrisOpen_mouseDown, kIrisOpenPress)
DETAIL_PTZ_COMMAND(on_btIrisOpen_mouseUp, kIrisOpenRelease)
DETAIL_PTZ_COMMAND(on_btIrisClose_mouseDown, kIrisClosePress)
DETAIL_PTZ_COMMAND(on_btIrisClose_mouseUp, kIrisCloseRelease)
#undef DETAIL_PTZ_COMMAND

#define DETAIL_PTZ_MOVE(slot, mode)                                                                                    \
    void TSetupDevicesCamerasDetailView_::slot(Qt::MouseButton, int, int)                                              \
    {                                                                                                                  \
        call(#slot, [](ICameraDetailHandler& h) { h.ptzMove(0, 0, mode); });                                           \
    }
DETAIL_PTZ_MOVE(on_btZoomIn_mouseDown, kZoomIn)
DETAIL_PTZ_MOVE(on_btZoomIn_2_mouseDown, kZoomIn)
DETAIL_PTZ_MOVE(on_btZoomOut_mouseDown, kZoomOut)
DETAIL_PTZ_MOVE(on_btZoomOut_2_mouseDown, kZoomOut)
DETAIL_PTZ_MOVE(on_btZoomIn_mouseUp, kStop)
DETAIL_PTZ_MOVE(on_btZoomIn_2_mouseUp, kStop)
DETAIL_PTZ_MOVE(on_btZoomOut_mouseUp, kStop)
DETAIL_PTZ_MOVE(on_btZoomOut_2_mouseUp, kStop)
#undef DETAIL_PTZ_MOVE

void TSetupDevicesCamerasDetailView_::on_btAutoFocus_clicked()
{
    call("on_btAutoFocus_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kAutoFocus); });
}

void TSetupDevicesCamerasDetailView_::on_brAutoIris_clicked()
{
    call("on_brAutoIris_clicked", [](ICameraDetailHandler& h) { h.ptzCommand(kAutoIris); });
}

// ---- Pads

void TSetupDevicesCamerasDetailView_::padDown(int x, int y)
{
    padDragging_ = true;
    call("padDown", [x, y](ICameraDetailHandler& h) { h.ptzMove(x, y, kPadPosition); });
}

void TSetupDevicesCamerasDetailView_::padMove(int x, int y)
{
    if (padDragging_) {
        call("padMove", [x, y](ICameraDetailHandler& h) { h.ptzMove(x, y, kPadPosition); });
    }
}

void TSetupDevicesCamerasDetailView_::padUp()
{
    padDragging_ = false;
    call("padUp", [](ICameraDetailHandler& h) { h.ptzMove(0, 0, kStop); });
}

void TSetupDevicesCamerasDetailView_::on_imPanTilt_mouseDown(Qt::MouseButton, int x, int y)
{
    padDown(x, y);
}
void TSetupDevicesCamerasDetailView_::on_imPanTilt_mouseMove(Qt::MouseButton, int x, int y)
{
    padMove(x, y);
}
void TSetupDevicesCamerasDetailView_::on_imPanTilt_mouseUp(Qt::MouseButton, int, int)
{
    padUp();
}
void TSetupDevicesCamerasDetailView_::on_imPanTilt_2_mouseDown(Qt::MouseButton, int x, int y)
{
    padDown(x, y);
}
void TSetupDevicesCamerasDetailView_::on_imPanTilt_2_mouseMove(Qt::MouseButton, int x, int y)
{
    padMove(x, y);
}
void TSetupDevicesCamerasDetailView_::on_imPanTilt_2_mouseUp(Qt::MouseButton, int, int)
{
    padUp();
}

std::pair<int, int> TSetupDevicesCamerasDetailView_::panTiltPadSize() const
{
    return {form_->imPanTilt->width(), form_->imPanTilt->height()};
}

// ---- Presets

void TSetupDevicesCamerasDetailView_::on_btGoToPreset_clicked()
{
    call("gotoPreset", [](ICameraDetailHandler& h) { h.gotoPreset(); });
}

void TSetupDevicesCamerasDetailView_::on_btSetPreset_clicked()
{
    call("storePreset", [](ICameraDetailHandler& h) { h.storePreset(); });
}

void TSetupDevicesCamerasDetailView_::on_btDeviceSettings_clicked()
{
    call("openDeviceSettings", [](ICameraDetailHandler& h) { h.openDeviceSettings(); });
}

void TSetupDevicesCamerasDetailView_::fillPresets(const TDeviceSettings& camera)
{
    Ui_SetupDevicesCamerasDetailView_& f = *form_;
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

void TSetupDevicesCamerasDetailView_::on_pgPresets_cellClicked(int row, int /*column*/)
{
    selectedPresetRow_ = row;
    const bool reporting = reporting_;
    reporting_ = false;
    controlChange(form_->pgPresets);
    reporting_ = reporting;
}

void TSetupDevicesCamerasDetailView_::on_pgPresets_cellChanged(int /*row*/, int /*column*/)
{
    controlChange(form_->pgPresets);
}

void TSetupDevicesCamerasDetailView_::on_btAddPreset_clicked()
{
    QTableWidget* table = form_->pgPresets;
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
    controlChange(table);
}

void TSetupDevicesCamerasDetailView_::on_btDeletePreset_clicked()
{
    QTableWidget* table = form_->pgPresets;
    if (table->rowCount() < 2) {
        return;  // the last preset is never removed
    }
    table->selectRow(0);
    table->removeRow(table->rowCount() - 1);
    controlChange(table);
}

void TSetupDevicesCamerasDetailView_::on_cbHomePreset_activated(int index)
{
    homePresetNumber_ = index + 1;
    call("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
}

void TSetupDevicesCamerasDetailView_::on_edHomePresetTimeout_textEdited(const QString& text)
{
    if (!text.isEmpty()) {
        call("homePresetChanged", [](ICameraDetailHandler& h) { h.homePresetChanged(); });
    }
}

void TSetupDevicesCamerasDetailView_::on_cbPresetType_activated(int /*index*/)
{
    call("presetTypeChanged", [](ICameraDetailHandler& h) { h.presetTypeChanged(); });
}

void TSetupDevicesCamerasDetailView_::on_cbTimeoutAction_activated(int /*index*/)
{
    call("timeoutActionChanged", [](ICameraDetailHandler& h) { h.timeoutActionChanged(); });
}

void TSetupDevicesCamerasDetailView_::on_cxContinuousPTZPolling_clicked()
{
    if (onPollingSwitch) {
        vms_common::logger::guardedCall("onPollingSwitch", [this] { onPollingSwitch(); });
    }
}

void TSetupDevicesCamerasDetailView_::on_sbPTZPollingInterval_valueChanged(int /*value*/)
{
    if (onPollingInterval) {
        vms_common::logger::guardedCall("onPollingInterval", [this] { onPollingInterval(); });
    }
}

int TSetupDevicesCamerasDetailView_::currentPresetRow() const
{
    return form_->pgPresets->currentRow();
}

std::vector<std::string> TSetupDevicesCamerasDetailView_::presetNames() const
{
    std::vector<std::string> names;
    const QTableWidget* table = form_->pgPresets;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 1);
        names.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return names;
}

// ---- PTZ devices and enabling

int TSetupDevicesCamerasDetailView_::selectedPtzDeviceId() const
{
    const QComboBox* box = form_->cbPTZDevice;
    const int index = box->currentIndex();
    if (index < 0 || index >= box->count()) {
        return 0;
    }
    bool ok = false;
    const int id = box->itemData(index).toInt(&ok);
    return ok ? id : 0;
}

void TSetupDevicesCamerasDetailView_::setPtzControlsEnabled(bool enabled)
{
    form_->ptzConfigFrame->setEnabled(enabled);
    form_->ptzControl->setEnabled(enabled);
    form_->frPTZSettingsRight->setEnabled(enabled);
}

void TSetupDevicesCamerasDetailView_::applyPtzEnabling()
{
    setPtzControlsEnabled(form_->cbDomeType->currentIndex() > 0 || form_->cxDewarpingEnabled->isChecked());
}

void TSetupDevicesCamerasDetailView_::domeTypeChanged(int /*index*/)
{
    applyPtzEnabling();
}

// ---- Dewarping

void TSetupDevicesCamerasDetailView_::applyDewarpingToggle()
{
    const bool on = form_->cxDewarpingEnabled->isChecked();
    showDewarpTab(on);
    applyPtzEnabling();
    if (on) {
        const int id = deviceId_;
        call("requestDewarpImage", [id](ICameraDetailHandler& h) { h.requestDewarpSnapshot(id); });
    }
}

void TSetupDevicesCamerasDetailView_::applyDewarpAlgorithm()
{
    const int index = form_->cbDewarpAlgorithm->currentIndex();
    if (index >= 0 && index < form_->swDewarpType->count()) {
        form_->swDewarpType->setCurrentIndex(index);
    }
    showDewarpCircle(true);
}

void TSetupDevicesCamerasDetailView_::fillDewarpLocations()
{
    QComboBox* box = form_->cbDewarpLocation;
    box->clear();
    for (const char* location : {"Ceiling", "Floor", "Wall"}) {
        box->addItem(QCoreApplication::translate("SetupDevicesCamerasDetailView_", location),
                     QString::fromLatin1(location));
    }
}

void TSetupDevicesCamerasDetailView_::on_detectDewarpCircel_clicked()
{
    call("detectDewarpCircle", [](ICameraDetailHandler& h) { h.detectDewarpCircle(); });
}

void TSetupDevicesCamerasDetailView_::setDewarpSettingsEnabled(bool enabled)
{
    form_->frDewarpSettingsContainer->setEnabled(enabled);
}

void TSetupDevicesCamerasDetailView_::showDewarpCircle(bool show)
{
    DewarpGraphicsView* view = form_->gvDewarpImage;
    if (view->circle() == nullptr) {
        return;
    }
    view->circle()->setVisible(show && form_->cbDewarpAlgorithm->currentText() == QStringLiteral("Ryx"));
}

void TSetupDevicesCamerasDetailView_::setDewarpImageAspect(double ratio)
{
    form_->gvDewarpImage->setAspectRatio(ratio);
}

DewarpGraphicsView* TSetupDevicesCamerasDetailView_::dewarpView()
{
    return form_->gvDewarpImage;
}

void TSetupDevicesCamerasDetailView_::showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture)
{
    if (picture == nullptr || !picture->hasData()) {
        snapshotViewer_->clearData();
        snapshotViewer_->showText();
        showDewarpCircle(false);
        setDewarpSettingsEnabled(false);
        return;
    }
    const TRyxMemoryStream& bytes = picture->jpegData();
    snapshotViewer_->setJpegData(bytes.memory(), static_cast<int32_t>(bytes.size()));
    snapshotViewer_->showImage();
    if (picture->height > 0) {
        setDewarpImageAspect(static_cast<double>(picture->width) / picture->height);
    }
    setDewarpSettingsEnabled(true);
    showDewarpCircle(true);
}

// ---- Correction

void TSetupDevicesCamerasDetailView_::applyPerspectiveEnabling()
{
    const bool on = form_->cbPerspective->isChecked();
    form_->frPerspectiveSettings->setEnabled(on);
    form_->frPreviewImage->setEnabled(on);
    perspective_.setPerspectiveEnabled(on);
}

void TSetupDevicesCamerasDetailView_::on_cbPerspective_clicked()
{
    applyPerspectiveEnabling();
}

void TSetupDevicesCamerasDetailView_::on_btResetPerspective_clicked()
{
    perspective_.setPerspective(QPolygonF(QVector<QPointF>{{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}));
    controlChange(form_->btResetPerspective);
}

void TSetupDevicesCamerasDetailView_::setPerspectiveImage(const TRyxMemoryStream& encoded)
{
    QPixmap pixmap;
    if (pixmap.loadFromData(reinterpret_cast<const uchar*>(encoded.memory()), static_cast<uint>(encoded.size()))) {
        perspective_.setImage(pixmap);
    }
}

// ---- Pictures and the live image strip

std::pair<int, int> TSetupDevicesCamerasDetailView_::thumbnailFrameSize() const
{
    if (liveImage_ != nullptr) {
        const QSize size = liveImage_->getRefImagePanel()->size();
        return {size.width(), size.height()};
    }
    return {332, 220};
}

void TSetupDevicesCamerasDetailView_::showThumbnail(const vms_common::kova_core::TDatabaseImage* picture)
{
    if (liveImage_ != nullptr) {
        liveImage_->setReferenceImageShown(picture != nullptr && picture->hasData());
    }
    if (picture == nullptr || !picture->hasData()) {
        thumbnailViewer_->clearData();
        thumbnailViewer_->hide();
        return;
    }
    const TRyxMemoryStream& bytes = picture->jpegData();
    thumbnailViewer_->setJpegData(bytes.memory(), static_cast<int32_t>(bytes.size()));
    if (liveImage_ != nullptr) {
        thumbnailViewer_->setParentWidget(liveImage_->getRefImagePanel());
    }
    thumbnailViewer_->showImage();
    if (isDistortionTabCurrent()) {
        setPerspectiveImage(bytes);
    }
}

void TSetupDevicesCamerasDetailView_::placeLiveImage(int frameTab, bool referenceButtonShown)
{
    if (liveImage_ == nullptr) {
        return;
    }
    QWidget* frame = form_->frLiveImageGeneral;
    switch (frameTab) {
    case 1:
        frame = form_->frLiveImageAdvanced;
        break;
    case 2:
        frame = form_->frLiveImageStreaming;
        break;
    case 3:
        frame = form_->frLiveImagePTZ;
        break;
    case 10:
        frame = form_->frLiveImageOnvifEdge;
        break;
    default:
        break;
    }
    if (frame->layout() == nullptr) {
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (liveImage_->parentWidget() != frame) {
        frame->layout()->addWidget(liveImage_);
    }
    liveImage_->setRefImageButtonVisible(referenceButtonShown);
    liveImage_->show();
}

// ---- Tabs

int TSetupDevicesCamerasDetailView_::tabCodeOf(const QWidget* page) const
{
    const Ui_SetupDevicesCamerasDetailView_& f = *form_;
    const std::pair<const QWidget*, int> codes[] = {
        {f.tsGeneral, 0}, {f.tsAdvanced, 1},   {f.tsStreaming, 2},   {f.tsPTZ, 3},
        {f.tsLive, 4},    {f.tsVCA, 5},        {f.tsDewarp, 6},      {f.tsDistortionCorrection, 7},
        {f.tsDorsk, 9},   {f.tsOnvifEdge, 10}, {f.tsPrivacyMask, 11}};
    for (const auto& [known, code] : codes) {
        if (known == page) {
            return code;
        }
    }
    return 0;
}

int TSetupDevicesCamerasDetailView_::currentTabCode() const
{
    return tabCodeOf(form_->devicesTabs->currentWidget());
}

void TSetupDevicesCamerasDetailView_::on_devicesTabs_currentChanged(int index)
{
    const int code = tabCodeOf(form_->devicesTabs->widget(index));
    call("tabChanged", [code](ICameraDetailHandler& h) { h.tabChanged(code); });
}

bool TSetupDevicesCamerasDetailView_::isTabShown(QWidget* page) const
{
    return form_->devicesTabs->indexOf(page) >= 0;
}

void TSetupDevicesCamerasDetailView_::showOptionalTab(QWidget* page, const char* label, bool show)
{
    QTabWidget* tabs = form_->devicesTabs;
    if (show && !isTabShown(page)) {
        tabs->addTab(page, QCoreApplication::translate("SetupDevicesCamerasDetailView_", label));
    } else if (!show && isTabShown(page)) {
        tabs->removeTab(tabs->indexOf(page));
    }
}

void TSetupDevicesCamerasDetailView_::showDewarpTab(bool show)
{
    showOptionalTab(form_->tsDewarp, "Dewarping", show);
}

void TSetupDevicesCamerasDetailView_::showOnvifEdgeTab(bool show)
{
    showOptionalTab(form_->tsOnvifEdge, "Onvif Edge", show);
}

void TSetupDevicesCamerasDetailView_::showPrivacyMaskTab(bool show)
{
    showOptionalTab(form_->tsPrivacyMask, "Privacy Mask", show);
}

void TSetupDevicesCamerasDetailView_::showDorskTab(bool show)
{
    showOptionalTab(form_->tsDorsk, "Dorsk", show);
}

QWidget* TSetupDevicesCamerasDetailView_::vcaFrame() const
{
    return form_->frVCA;
}
QWidget* TSetupDevicesCamerasDetailView_::dorskFrame() const
{
    return form_->frDorsk;
}
QWidget* TSetupDevicesCamerasDetailView_::privacyMaskFrame() const
{
    return form_->frPrivacyMask;
}
QWidget* TSetupDevicesCamerasDetailView_::largePreviewPanel() const
{
    return form_->paPreviewLarge;
}
QWidget* TSetupDevicesCamerasDetailView_::dewarpPreviewPanel() const
{
    return form_->paDewarpPreview;
}
QWidget* TSetupDevicesCamerasDetailView_::distortionPreviewPanel() const
{
    return form_->paDistortionPreview;
}
