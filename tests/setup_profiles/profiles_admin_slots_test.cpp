// The page's slots bound by name: every one the form's contract names exists on the page, and binding them
// finds a signal for each (a misspelt slot would stay silently unconnected).
#include "client/setup/profiles/profiles_admin_page.h"

#include "tests/widgets/widgets_test_support.h"

#include <QMetaMethod>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex profilesSlotsMutex;
QStringList profilesSlotsMessages;  // Guarded by profilesSlotsMutex.

void profilesSlotsHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const std::lock_guard<std::mutex> lock(profilesSlotsMutex);
    profilesSlotsMessages << message;
}

TEST(ProfilesAdminSlots, EverySlotTheFormNamesExistsAndFindsItsSignal)
{
    widgets_test::app();
    const QtMessageHandler previous = qInstallMessageHandler(profilesSlotsHandler);
    auto page = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
    qInstallMessageHandler(previous);
    {
        const std::lock_guard<std::mutex> lock(profilesSlotsMutex);
        for (const QString& message : profilesSlotsMessages) {
            EXPECT_FALSE(message.contains(QStringLiteral("connectSlotsByName"))) << message.toStdString();
        }
    }
    std::set<std::string> slotNames;
    const QMetaObject* meta = page->metaObject();
    for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
        slotNames.insert(meta->method(index).name().toStdString());
    }
    for (const char* name : {
             "on_btClear_clicked",
             "on_btPlavikChangeCountries_clicked",
             "on_btResetPerspective_clicked",
             "on_btResetRegion_clicked",
             "on_cbCameraExposure_activated",
             "on_cbCameraInfraredMode_activated",
             "on_cbCameraResolution_activated",
             "on_cbCroppedResolution_activated",
             "on_cbImageQuality_activated",
             "on_cbPavroSensitivity_activated",
             "on_cbPavroSpeed_activated",
             "on_cxDeviceActive_clicked",
             "on_cxMivelActive_clicked",
             "on_cxMotionActive_clicked",
             "on_cxMotionGrid_clicked",
             "on_cxPavroActive_clicked",
             "on_cxPavroUseReferenceImage_clicked",
             "on_cxPlavikActive_clicked",
             "on_cxPlavikPerspectiveCorrection_clicked",
             "on_cxPlavikSendProcessedFrames_clicked",
             "on_cxSarnelActive_clicked",
             "on_cxSendFramesWithMotion_clicked",
             "on_cxStorageActive_clicked",
             "on_cxThermalActive_clicked",
             "on_hsFramerate_sliderReleased",
             "on_hsFramerate_valueChanged",
             "on_hsMivelAvgFaceSize_sliderReleased",
             "on_hsMivelAvgFaceSize_valueChanged",
             "on_hsMivelMinFaceSize_sliderReleased",
             "on_hsMivelMinFaceSize_valueChanged",
             "on_hsOSDBarOpacity_sliderReleased",
             "on_hsOSDBarOpacity_valueChanged",
             "on_hsPlavikConfidence_sliderReleased",
             "on_hsPlavikConfidence_valueChanged",
             "on_hsStoragePostEvent_sliderReleased",
             "on_hsStoragePostEvent_valueChanged",
             "on_hsStoragePreEvent_sliderReleased",
             "on_hsStoragePreEvent_valueChanged",
             "on_hsStoreFactor_sliderReleased",
             "on_hsStoreFactor_valueChanged",
             "on_lwProfiles_itemDoubleClicked",
             "on_lwProfiles_itemSelectionChanged",
             "on_pblaOSDTextColor_clicked",
             "on_rbArecontWindowVisible_clicked",
             "on_rbAvgFaceSize_clicked",
             "on_rbDeviceMotion_clicked",
             "on_rbMinFaceSize_clicked",
             "on_rbMotionMaskVisible_clicked",
             "on_rbNoSettingsVisible_clicked",
             "on_rbPavroMaskVisible_clicked",
             "on_rbPlavikMacro_clicked",
             "on_rbPlavikPOS_clicked",
             "on_rbPlavikRecordedFrames_clicked",
             "on_rbServerMotion_clicked",
             "on_rbStorageContinuous_clicked",
             "on_rbStorageMotion_clicked",
             "on_rbThermalMacro_clicked",
             "on_rbTypeContinuousPolling_clicked",
             "on_sbAlarmTimeout_editingFinished",
             "on_sbConnectionLostSendInterval_editingFinished",
             "on_sbMotionSensitivity_valueChanged",
             "on_sbMotionThreshold_valueChanged",
             "on_sbPlavikLicensePlateFoundDistance_editingFinished",
             "on_sbPlavikMatchDistance_editingFinished",
             "on_sbPlavikMaxCharacterSize_editingFinished",
             "on_sbPlavikMaxProcessTime_editingFinished",
             "on_sbPlavikMinCharacterSize_editingFinished",
             "on_sbPlavikPerspectiveFrameHeight_editingFinished",
             "on_sbPlavikPerspectiveFrameWidth_editingFinished",
             "on_sbStorageInterval_valueChanged",
             "on_sbTempPolInterval_editingFinished",
             "on_sbThermalMaxThreshold_editingFinished",
             "on_sbThermalMinThreshold_editingFinished",
             "on_searchProfiles_textChanged",
         }) {
        EXPECT_EQ(slotNames.count(name), 1u) << name;
    }
}

}  // namespace
