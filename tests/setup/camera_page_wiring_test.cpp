// The camera tab's real detail form and geolocation view bound to the camera setup controller by the
// page's wiring (the other views are recording fakes): an edit typed into the form reaches the controller
// through the handler the form got before the controller existed, a change on the map marks the camera
// changed, the form's PTZ polling controls reach the camera's dome, the form's location choice lists the
// controller's cameras, only an address typed anew arms the save's duplicate-address question (tabbing or
// pressing Return through the field changes nothing), and once the wiring is gone none of it reaches the
// controller any more.
#include "client/setup/camera/camera_form_tables.h"
#include "client/setup/camera/camera_page_wiring.h"
#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "client/setup/camera/setup_devices_cameras_geo_location_view.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "tests/setup/camera_setup_fakes.h"

#include "ui_camera_dewarp_tab.h"
#include "ui_camera_general_tab.h"
#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace camera_setup_test;
using vms_common::param::TKVParam;

struct WithWiringApp : widgets_test::WithApp {
    WithWiringApp() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }
};

class CameraPageWiringTest : public ::testing::Test, public WithWiringApp {
protected:
    CameraPageWiringTest()
        : list(log), vca(log), dorsk(log), privacy(log), configObjects(log), groups(log), geo([this] {
              GeoMapSettings settings;
              settings.tileHost = QStringLiteral("http://127.0.0.1:9/");
              settings.cacheDirectory = cache.path();
              return settings;
          }()),
          serverList(true, true)
    {
        detail.setLiveImageView(&strip);
        detail.setGeoLocationView(&geo);
        detail.lensDescriptions = [] { return std::vector<std::string>{}; };
        detail.init();
        CameraSetupViews views;
        views.list = &list;
        views.detail = &detail;
        views.geoLocation = &geo;
        views.vca = &vca;
        views.dorsk = &dorsk;
        views.privacyMask = &privacy;
        views.configObjects = &configObjects;
        views.deviceGroups = &groups;
        views.previews = &previews;
        ctrl = std::make_unique<SetupDevicesCamerasCtrl>(views);
        ctrl->commands().sendPacket = [](vms_common::network::TNVPacket*) {};
        ctrl->onChanged = [this](bool on) { changes.push_back(on); };
        wiring = std::make_unique<CameraPageWiring>(*ctrl, detail, geo, handler);
        ctrl->init();
        ctrl->setServerId(42);
        // A dome camera: its PTZ page is usable.
        TDeviceSettings* dome = makeCamera(2, "Dome", "10.0.0.2");
        dome->MatrixType->setText("Pelco");
        TDeviceSettings* yard = makeCamera(3, "Yard cam", "10.0.0.3");
        yard->LocationName->setText("Yard");
        for (TDeviceSettings* camera : {dome, yard}) {
            list.rows.push_back(camera->CameraUid->getText());
            serverList.add(camera);
        }
        ctrl->setDeviceList(&serverList);
        list.pick("uid-2");
        changes.clear();
        previews.records.clear();
    }
    ~CameraPageWiringTest() override
    {
        wiring.reset();
        ctrl.reset();
    }

    Ui_SetupDevicesCamerasDetailView_& f() { return detail.form(); }
    Ui_CameraPtzTabForm& ptz() { return detail.ptzTab().form(); }
    Ui_CameraGeneralTabForm& general() { return detail.generalTab().form(); }

    QTemporaryDir cache;
    CallLog log;
    FakeCameraList list;
    SetupDevicesCamerasDetailLiveImageView strip;
    FakeVca vca;
    FakeDorsk dorsk;
    FakePrivacy privacy;
    FakeConfigObjects configObjects;
    FakeDeviceGroups groups;
    FakePreviews previews{log};
    SetupDevicesCamerasGeoLocationView geo;
    // After the strip and the map it holds in its pages: it goes first and hands them back.
    CameraDetailHandlerProxy handler;
    TSetupDevicesCamerasDetailView_ detail{&handler};
    vms_common::kova_core_client::TDeviceSettingsList serverList;
    std::unique_ptr<SetupDevicesCamerasCtrl> ctrl;
    std::unique_ptr<CameraPageWiring> wiring;
    std::vector<bool> changes;
};

TEST_F(CameraPageWiringTest, AnEditTypedIntoTheFormReachesTheControllerThroughTheHandler)
{
    ASSERT_EQ(general().edName->text(), "Dome");
    EXPECT_FALSE(ctrl->isModified());
    general().edName->setFocus();
    QTest::keyClicks(general().edName, " 2");
    EXPECT_TRUE(ctrl->isModified());
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back());
}

TEST_F(CameraPageWiringTest, AChangeOnTheMapMarksTheCameraChangedANoChangeReportDoesNot)
{
    emit geo.notifySettingsChanged(false);
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_TRUE(changes.empty());
    emit geo.notifySettingsChanged(true);
    EXPECT_TRUE(ctrl->isModified());
    EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(CameraPageWiringTest, ThePollingControlsReachTheCamerasDome)
{
    ptz().cxContinuousPTZPolling->setChecked(false);
    previews.records.clear();
    ptz().cxContinuousPTZPolling->click();
    ASSERT_EQ(previews.records.size(), 1u);
    EXPECT_EQ(previews.records[0][1], 52);
    EXPECT_EQ(previews.records[0][5], 1);
    ptz().sbPTZPollingInterval->setValue(ptz().sbPTZPollingInterval->value() == 7 ? 8 : 7);
    ASSERT_EQ(previews.records.size(), 2u);
    EXPECT_EQ(previews.records[1][1], 53);
    EXPECT_EQ(previews.records[1][5], ptz().sbPTZPollingInterval->value());
}

TEST_F(CameraPageWiringTest, TheLocationChoiceListsTheControllersCameras)
{
    std::vector<std::string> locations;
    for (int i = 0; i < general().cbLocation->count(); ++i) {
        locations.push_back(general().cbLocation->itemText(i).toStdString());
    }
    EXPECT_EQ(locations, (std::vector<std::string>{"Hall", "Yard"}));
}

// Every setting the form's tabs hold, each given a value other than its default. The switches alternate
// (and the second case turns each over), so that two switches read into each other's places change the
// text; the numbers and texts differ from each other for the same reason.
struct EveryFieldCase {
    const char* golden;
    bool odd;
};

void PrintTo(const EveryFieldCase& c, std::ostream* out)
{
    *out << c.golden;
}

void setEveryField(TDeviceSettings& camera, bool odd)
{
    const char* const switches[] = {"CameraUseHttps",       "ReverseControls",
                                    "ContinuousPTZPolling", "VideoSmoothing",
                                    "CameraFieldMode",      "CameraDeinterlace",
                                    "CameraRtpTimestamps",  "AudioEnabled",
                                    "RTSPOverTCPEnabled",   "RTSPOverHTTPSEnabled",
                                    "fastConnect",          "OnDemandStreaming",
                                    "DewarpingEnabled",     "PerspectiveCorrectionEnabled",
                                    "CameraVCAEnabled",     "EventVideoOnly",
                                    "OnvifEdgeActive",      "OnvifTriggerOnConnectionlostOnly",
                                    "OnvifEdgeAutoSync",    "CameraDualStreaming"};
    bool on = odd;
    for (const char* name : switches) {
        TKVParam* param = camera.findByName(name);
        ASSERT_NE(param, nullptr) << name;
        param->setBool(on);
        on = !on;
    }
    const std::pair<const char*, const char*> texts[] = {
        {"CameraName", "Every field"},
        {"CameraType", "Onvif"},
        {"DeviceBrand", "Acme"},
        {"DeviceModel", "M1"},
        {"CameraAddress", "10.0.0.5"},
        {"CameraAdminName", "admin"},
        {"CameraAdminPassword", "secret"},
        {"CameraPort", "8080"},
        {"StoreMaxDiskUse", "333"},
        {"CameraAngle", "90"},
        {"MatrixType", "Pelco"},
        {"PresetType", "Server Presets"},
        {"TimeoutAction", "Tour 2"},
        {"MatrixAddress", "7"},
        {"LocationName", "Yard"},
        {"HomePresetTimeout", "12"},
        {"HomePreset", "3"},
        {"BaudRate", "19200"},
        {"CameraStream", "2"},
        {"PTZPollingInterval", "5"},
        {"VideoDisplayBufferTime", "450"},
        {"CameraStreamPort", "9001"},
        {"CameraRtspPort", "8555"},
        {"CameraStreamProfile", "profile2"},
        {"Codec", "MxPEG"},
        {"PTZDeviceId", "3"},
        {"DewarpingRadiusCompensation", "11"},
        {"DewarpingAlgorithm", "Panomorph"},
        {"DewarpingLocation", "Wall"},
        {"DewarpingCenterOffsetX", "13"},
        {"DewarpingCenterOffsetY", "14"},
        {"DewarpingWidth", "1600"},
        {"DewarpingHeight", "1200"},
        {"DistortionCoefficient", "-0.000025"},
        {"PerspectiveCorrectionZoom", "1.5"},
        {"PerspectiveCorrectionFrameWidth", "320"},
        {"PerspectiveCorrectionFrameHeight", "240"},
        {"PerspectiveCorrectionX1", "0.15"},
        {"PerspectiveCorrectionY1", "0.2"},
        {"PerspectiveCorrectionX2", "0.85"},
        {"PerspectiveCorrectionY2", "0.25"},
        {"PerspectiveCorrectionX3", "0.8"},
        {"PerspectiveCorrectionY3", "0.75"},
        {"PerspectiveCorrectionX4", "0.2"},
        {"PerspectiveCorrectionY4", "0.7"},
        {"EventHost", "10.0.0.50"},
        {"EventPort", "8081"},
        {"EventUrl", "/events"},
        {"OnvifEdgeTriggerTime", "25"},
        {"OnvifEdgeSyncSpeed", "2.5"},
    };
    for (const auto& [name, value] : texts) {
        TKVParam* param = camera.findByName(name);
        ASSERT_NE(param, nullptr) << name;
        param->setText(value);
    }
    camera.SupportEdgeRecording->setBool(true);
}

class CameraEveryFieldSave : public CameraPageWiringTest, public ::testing::WithParamInterface<EveryFieldCase> {};

// The text the save sends for a camera whose every field was filled into the form and read back out: the
// goldens were written by the form as it read and saved each field by hand, so a field the tabs fill, read
// or save differently (another order, key, widget or number form) changes the text.
TEST_P(CameraEveryFieldSave, TheSavedTextOfEveryFieldIsTheFormsOwn)
{
    TDeviceSettings* camera = makeCamera(5, "Every field", "10.0.0.5");
    setEveryField(*camera, GetParam().odd);
    list.rows.push_back("uid-5");
    serverList.add(camera);
    ctrl->setDeviceList(&serverList);
    list.pick("uid-5");
    ASSERT_EQ(general().edName->text(), "Every field");
    const std::optional<std::string> text = ctrl->buildSettingsText("uid-5");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, vexor::test::readFile(vexor::test::dataDir() + "/setup/" + GetParam().golden));
}

INSTANTIATE_TEST_SUITE_P(Goldens, CameraEveryFieldSave,
                         ::testing::Values(EveryFieldCase{"camera_every_field_even.golden", false},
                                           EveryFieldCase{"camera_every_field_odd.golden", true}),
                         [](const ::testing::TestParamInfo<EveryFieldCase>& info) {
                             return info.param.odd ? std::string("Odd") : std::string("Even");
                         });

// Each row of a tab's table carries its field from the camera into the saved text: a value other than the
// shown camera's is filled into the row's widget, read back into the form's values (kept under the row's
// catalogue key where no member names it) and saved once under that key. A row whose widget is not on the
// form, or a value kept or saved under another key, leaves the previous camera's value or none in the text.
class CameraTabRowRoundTrip : public CameraPageWiringTest,
                              public ::testing::WithParamInterface<const CameraFieldTable*> {
protected:
    // A camera new to the list whose row parameter the choice sets, shown; the text the save must write of
    // it, or nothing when the widget shows no value the parameter can hold (then the operator chooses).
    template <typename Value, typename Choose>
    void expectRoundTrips(const CameraFieldRows<Value>& rows, Choose choose)
    {
        for (const CameraFormField<Value>& row : rows) {
            SCOPED_TRACE(row.widget);
            auto* widget = detail.findChild<QWidget*>(QString::fromLatin1(row.widget));
            ASSERT_NE(widget, nullptr) << "not on the form";
            const std::string uid = "uid-" + std::to_string(nextId);
            TDeviceSettings* camera = makeCamera(nextId++, "Round trip", "10.0.0.9", "Onvif");
            camera->SupportEdgeRecording->setBool(true);
            TKVParam* parameter = camera->findByName(row.key());
            ASSERT_NE(parameter, nullptr) << row.key() << " is no parameter of the catalogue";
            std::optional<std::string> saved = choose(*parameter, widget);
            const std::optional<std::string> before = ctrl->buildSettingsText(uid);
            ASSERT_TRUE(before.has_value());
            list.rows.push_back(uid);
            serverList.add(camera);
            ctrl->setDeviceList(&serverList);
            list.pick(uid);
            if (!saved) {
                // No value of the widget fills in: the operator's choice is what the save writes.
                auto* box = qobject_cast<QComboBox*>(widget);
                ASSERT_TRUE(box != nullptr && box->count() > 0);
                box->setCurrentIndex(box->count() - 1);
                saved = box->currentText().toStdString();
            }
            const std::string line = "name=" + row.key() + ";value=" + *saved + "\n";
            ASSERT_EQ(countOf(*before, line), 0U) << line << " was the shown camera's already";
            const std::optional<std::string> text = ctrl->buildSettingsText(uid);
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(countOf(*text, line), 1U) << line;
            const CameraDetailValues values = detail.values();
            EXPECT_EQ(row.named == nullptr, values.fields.has<Value>(row.key()));
        }
    }

    static size_t countOf(const std::string& text, const std::string& line)
    {
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            count += at == 0 || text[at - 1] == '\n' ? 1 : 0;
        }
        return count;
    }

    int nextId = 10;
};

TEST_P(CameraTabRowRoundTrip, EachRowsValueGoesFromTheCameraThroughItsWidgetIntoTheTextUnderItsKey)
{
    const CameraFieldTable& table = *GetParam();
    detail.dewarpTab().form().cbDewarpLensType->addItems({QStringLiteral("Lens A"), QStringLiteral("Lens B")});
    using Saved = std::optional<std::string>;
    expectRoundTrips(table.switches, [](TKVParam& parameter, QWidget*) -> Saved {
        const bool on = !parameter.getBool();
        parameter.setBool(on);
        return on ? "true" : "false";
    });
    // Within every range of the rows' boxes and parameters, and none's default.
    expectRoundTrips(table.wholeNumbers, [](TKVParam& parameter, QWidget*) -> Saved {
        parameter.setInteger(7);
        EXPECT_EQ(parameter.getInteger(), 7) << "out of the parameter's range";
        return "7";
    });
    expectRoundTrips(table.floats, [](TKVParam& parameter, QWidget*) -> Saved {
        parameter.setFloat(7);
        EXPECT_EQ(parameter.getFloat(), 7.0F) << "out of the parameter's range";
        return "7";
    });
    expectRoundTrips(table.reals, [](TKVParam& parameter, QWidget*) -> Saved {
        parameter.setFloat(2.5F);
        EXPECT_EQ(parameter.getFloat(), 2.5F) << "out of the parameter's range";
        return "2.5";
    });
    // A line edit or an editable list takes a digit; a fixed list a choice other than the camera's, from its
    // last, that the parameter takes too (a lens only when the lens library lists it).
    expectRoundTrips(table.texts, [](TKVParam& parameter, QWidget* widget) -> Saved {
        auto* box = qobject_cast<QComboBox*>(widget);
        if (box == nullptr || box->isEditable()) {
            parameter.setText("7");
            return parameter.getText();
        }
        for (int i = box->count() - 1; i >= 0; --i) {
            const std::string choice = box->itemText(i).toStdString();
            if (choice != parameter.getText()) {
                parameter.setText(choice);
                if (parameter.getText() == choice) {
                    return choice;
                }
            }
        }
        return std::nullopt;
    });
}

INSTANTIATE_TEST_SUITE_P(TabTables, CameraTabRowRoundTrip, ::testing::ValuesIn(kCameraFormTables),
                         [](const ::testing::TestParamInfo<const CameraFieldTable*>& info) {
                             return std::string(info.param->page);
                         });

// What the operator does with the address field, on a camera whose address another camera shares.
struct AddressGesture {
    const char* name;
    std::function<void(QLineEdit&)> gesture;
    bool asked;  // the save asks about the duplicate address
    bool modified;
    // The settings text keeps the camera's brand and model (a new address is another device: both go).
    enum { kept, forgotten, either } brand;
};

void PrintTo(const AddressGesture& gesture, std::ostream* out)
{
    *out << gesture.name;
}

void addressFocusIn(QLineEdit& edit)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
}

void addressTabOut(QLineEdit& edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
}

void addressRetype(QLineEdit& edit, const char* text)
{
    addressFocusIn(edit);
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&edit, QString::fromLatin1(text));
}

class CameraAddressGesture : public CameraPageWiringTest, public ::testing::WithParamInterface<AddressGesture> {};

TEST_P(CameraAddressGesture, OnlyANewAddressTypedInArmsTheDuplicateQuestion)
{
    // The dome shares its address with the gate camera, as cameras behind one recorder or encoder do.
    serverList.add(makeCamera(4, "Gate", "10.0.0.2"));
    list.rows.push_back("uid-4");
    for (int i = 0; i < serverList.count(); ++i) {
        if (serverList.get(i)->id->getInteger() == 2) {
            serverList.get(i)->DeviceBrand->setText("Axis");
            serverList.get(i)->DeviceModel->setText("Q6075");
        }
    }
    ctrl->setDeviceList(&serverList);
    list.pick("uid-2");
    ASSERT_EQ(general().edAddress->text(), "10.0.0.2");
    ASSERT_TRUE(ctrl->check().isDuplicateAddress());
    ASSERT_FALSE(ctrl->check().duplicateAddressCheck());
    changes.clear();

    GetParam().gesture(*general().edAddress);
    // The devices page asks "Duplicate IP address" exactly when both hold.
    EXPECT_EQ(ctrl->check().isDuplicateAddress() && ctrl->check().duplicateAddressCheck(), GetParam().asked);
    EXPECT_EQ(ctrl->isModified(), GetParam().modified);
    if (GetParam().brand != AddressGesture::either) {
        const bool kept = GetParam().brand == AddressGesture::kept;
        const std::optional<std::string> built = ctrl->buildSettingsText("uid-2");
        ASSERT_TRUE(built.has_value());
        const std::string& text = *built;
        EXPECT_EQ(text.find("name=DeviceBrand;value=Axis") != std::string::npos, kept) << text;
        EXPECT_EQ(text.find("name=DeviceModel;value=Q6075") != std::string::npos, kept) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Gestures, CameraAddressGesture,
                         ::testing::Values(AddressGesture{"TabbedThrough",
                                                          [](QLineEdit& edit) {
                                                              addressFocusIn(edit);
                                                              addressTabOut(edit);
                                                          },
                                                          false, false, AddressGesture::kept},
                                           AddressGesture{"ReturnWithoutTyping",
                                                          [](QLineEdit& edit) {
                                                              addressFocusIn(edit);
                                                              QTest::keyClick(&edit, Qt::Key_Return);
                                                              addressTabOut(edit);
                                                          },
                                                          false, false, AddressGesture::kept},
                                           AddressGesture{"TypedBackToItsOwnAddress",
                                                          [](QLineEdit& edit) {
                                                              addressRetype(edit, "10.0.0.2");
                                                              addressTabOut(edit);
                                                          },
                                                          // The camera's own address back: no change.
                                                          false, false, AddressGesture::either},
                                           AddressGesture{"TypedTheYardsAddress",
                                                          [](QLineEdit& edit) {
                                                              addressRetype(edit, "10.0.0.3");
                                                              QTest::keyClick(&edit, Qt::Key_Return);
                                                          },
                                                          true, true, AddressGesture::forgotten},
                                           AddressGesture{"TypedAFreeAddress",
                                                          [](QLineEdit& edit) {
                                                              addressRetype(edit, "10.0.0.9");
                                                              addressTabOut(edit);
                                                              // Passing through it again is no new edit.
                                                              addressFocusIn(edit);
                                                              addressTabOut(edit);
                                                          },
                                                          false, true, AddressGesture::forgotten}),
                         [](const ::testing::TestParamInfo<AddressGesture>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CameraPageWiringTest, OnceTheWiringIsGoneNothingReachesTheController)
{
    wiring.reset();
    emit geo.notifySettingsChanged(true);
    general().edName->setFocus();
    QTest::keyClicks(general().edName, " 2");
    ptz().cxContinuousPTZPolling->click();
    EXPECT_FALSE(ctrl->isModified());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(previews.records.empty());
}

}  // namespace
