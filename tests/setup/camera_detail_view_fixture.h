// A camera detail view over a recording handler: every handler call becomes one line of a call log, so a
// test compares the whole log of a gesture with what the controller must hear.
#pragma once

#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_camera_advanced_tab.h"
#include "ui_camera_correction_tab.h"
#include "ui_camera_dewarp_tab.h"
#include "ui_camera_edge_tab.h"
#include "ui_camera_general_tab.h"
#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace camera_detail_test {

using vms_common::kova_core::TDeviceSettings;

// Each override only appends one string, so the log keeps the exact order of calls and a whole
// vector can be compared. The text is not always the method's name: settingsEdited logs
// "valueChanged", requestThumbnail logs "presetSelected" and clearDewarpSnapshot logs
// "stopDewarpPreview". A changed text must be changed in the tests too, because a check such as
// count("valueChanged") == 0 would still pass with the old one.
class RecordingHandler : public ICameraDetailHandler {
public:
    // Nothing empties the log by itself. A test clears it after the setup steps, otherwise the
    // calls made while a camera was being shown count as part of the gesture.
    std::vector<std::string> calls;
    void settingsEdited() override { calls.push_back("valueChanged"); }
    void requestThumbnail() override { calls.push_back("presetSelected"); }
    void ptzCommand(int command) override { calls.push_back("ptzCommand " + std::to_string(command)); }
    void ptzMove(int x, int y, int mode) override
    {
        // Arguments follow the name, separated by single spaces: ptzMove(1, -2, 0) becomes
        // "ptzMove 1 -2 0".
        calls.push_back("ptzMove " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(mode));
    }
    void gotoPreset() override { calls.push_back("gotoPreset"); }
    void storePreset() override { calls.push_back("storePreset"); }
    void homePresetChanged() override { calls.push_back("homePresetChanged"); }
    void presetTypeChanged() override { calls.push_back("presetTypeChanged"); }
    void timeoutActionChanged() override { calls.push_back("timeoutActionChanged"); }
    void openDeviceSettings() override { calls.push_back("openDeviceSettings"); }
    void tabChanged(int tab) override { calls.push_back("tabChanged " + std::to_string(tab)); }
    void showVcaDevice() override { calls.push_back("showVcaDevice"); }
    void requestDewarpSnapshot(int deviceId) override
    {
        calls.push_back("requestDewarpImage " + std::to_string(deviceId));
    }
    void clearDewarpSnapshot() override { calls.push_back("stopDewarpPreview"); }
    void detectDewarpCircle() override { calls.push_back("detectDewarpCircle"); }
    void nameOrLocationEdited() override { calls.push_back("nameOrLocationChanged"); }
    void addressEditing() override { calls.push_back("addressEdited"); }
    void setDuplicateAddressCheck(bool on) override
    {
        // The std::string wrapper is needed because two character pointers can't be added with +.
        calls.push_back(std::string("setAddressEditFinished ") + (on ? "1" : "0"));
    }
    // Matches whole entries only: count("tabChanged") stays 0 when the log holds "tabChanged 3".
    size_t count(const std::string& call) const
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
};

inline TDeviceSettings* detailCamera(int id, const std::string& type, uint64_t serverId = 42)
{
    auto* camera = new TDeviceSettings();
    camera->id->setInteger(id);
    camera->CameraUid->setText("uid-" + std::to_string(id));
    camera->CameraName->setText("Camera " + std::to_string(id));
    camera->CameraAddress->setText("10.0.0." + std::to_string(id));
    camera->CameraType->setText(type);
    camera->LocationName->setText("Hall");
    camera->CameraPort->setInteger(80);
    camera->CameraStreamPort->setInteger(9);
    camera->CameraRtspPort->setInteger(8554);
    camera->CameraStreamProfile->setText("profile1");
    camera->CameraStream->setInteger(1);
    camera->StoreMaxDiskUse->setInteger(720);
    // Tests that post a server status use this number as text, "42", as the key.
    camera->serverId = serverId;
    return camera;
}

// Base classes are constructed before the members, so WithApp is complete before the view, a
// widget, is built.
class CameraDetailViewTest : public ::testing::Test, public widgets_test::WithApp {
protected:
    CameraDetailViewTest() : list(true, false)
    {
        view.lensDescriptions = [] { return std::vector<std::string>{}; };
        view.setDeviceList(&list);
        view.init();
        fillCameraCatalogue(view, false, false);
    }

    // Adds the camera to the list, makes it current and shows it as the controller does.
    TDeviceSettings* show(TDeviceSettings* camera)
    {
        // Adds on every call, so a refresh of the same camera must go through view.showCamera
        // directly; a second show() would add the same pointer to the list again.
        list.add(camera);
        view.showCamera(camera);
        return camera;
    }
    // What the operator does with a choice list: picks the item with the text.
    void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        // A failed ASSERT leaves only this helper, and the calling test goes on with the old
        // choice.
        ASSERT_GE(index, 0) << text.toStdString();
        // setCurrentIndex doesn't emit activated, which Qt keeps for a choice by the user, so the
        // signal is emitted by hand once the box already shows the new item.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // The operator types into a line edit.
    static void type(QLineEdit* edit, const QString& text)
    {
        // setText emits textChanged but not textEdited; the second line supplies the signal that
        // marks real typing.
        edit->setText(text);
        emit edit->textEdited(text);
    }
    Ui_SetupDevicesCamerasDetailView_& f() { return view.form(); }
    // The tabs' own forms.
    Ui_CameraAdvancedTabForm& advanced() { return view.advancedTab().form(); }
    Ui_CameraCorrectionTabForm& correction() { return view.correctionTab().form(); }
    Ui_CameraDewarpTabForm& dewarp() { return view.dewarpTab().form(); }
    Ui_CameraPtzTabForm& ptz() { return view.ptzTab().form(); }
    Ui_CameraGeneralTabForm& general() { return view.generalTab().form(); }
    Ui_CameraEdgeTabForm& edge() { return view.edgeTab().form(); }

    // The order of these three members matters: the view receives pointers to the handler and the
    // list, and since members are destroyed in reverse order, it goes first while both still
    // exist.
    RecordingHandler handler;
    vms_common::kova_core_client::TDeviceSettingsList list;
    TSetupDevicesCamerasDetailView_ view{&handler};
};

}  // namespace camera_detail_test
