// The camera detail view against a recording handler: what a refresh fills and reports, the rules of the
// device types, the change report of each edit, the tabs, the status notifications and the read-back.
#include "tests/common/client_style_sheet.h"
#include "tests/setup/camera_detail_view_fixture.h"

#include "client/setup/camera/dewarp_graphics_view.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/status_list.h"
#include "tests/common/client_style_sheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace camera_detail_test;
using vms_common::kova_core_client::status::StatusList;

// A camera is shown first so that the fields hold something to empty. Without it the checks could
// pass on a form that was never filled.
TEST_F(CameraDetailViewTest, NoCameraEmptiesTheFormDisablesItAndTellsTheHandlerNothing)
{
    show(detailCamera(1, "Axis"));
    handler.calls.clear();
    view.showCamera(nullptr);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_FALSE(view.isEnabled());
    EXPECT_EQ(view.shownId(), -1);
    EXPECT_EQ(general().laDeviceIdValue->text(), "-");
    EXPECT_EQ(general().laModelDescription->text(), "-");
    EXPECT_TRUE(general().edName->text().isEmpty());
    EXPECT_TRUE(general().edAddress->text().isEmpty());
    // The codec box falls back to index 4, whereas the device type box goes to its first entry.
    EXPECT_EQ(general().cbCodec->currentIndex(), 4);
    EXPECT_EQ(general().cbDeviceType->currentIndex(), 0);
    EXPECT_EQ(advanced().sbVideoDisplayBufferTime->value(), 300);
    // The empty form asks for 120 s; the field's range ends at 99.
    EXPECT_EQ(edge().sbOnvifEdgeTriggerTime->value(), 99);
    for (QCheckBox* box :
         {advanced().cxAudio, general().cxUseHttps, advanced().cxDewarpingEnabled, edge().cxOnvifEdgeActive}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
}

TEST_F(CameraDetailViewTest, SelectingACameraReportsNoEditButSubscribesToItsAndItsServersStatus)
{
    TDeviceSettings* camera = detailCamera(7, "Axis", 42);
    // The normal status below asks for a dewarp image only because this is on; with it off the
    // same status leaves the log empty.
    camera->DewarpingEnabled->setBool(true);
    camera->DeviceModel->setText("M3045");
    show(camera);
    EXPECT_EQ(handler.count("valueChanged"), 0u);
    EXPECT_FALSE(view.isEdited());
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(view.shownId(), 7);
    EXPECT_EQ(general().laDeviceIdValue->text(), "7");
    EXPECT_EQ(general().edName->text(), "Camera 7");
    EXPECT_EQ(general().laModelDescription->text(), "M3045");
    // detailCamera sets no brand, and an empty one is shown as a dash.
    EXPECT_EQ(general().laBrandDescription->text(), "-");

    handler.calls.clear();
    // The device status is keyed by the camera's uid, while the resulting request carries its
    // numeric id. The log is checked right after set() with no event loop in between, so the view
    // has to react within that call.
    StatusList::get(vms_common::kova_core_client::status::kDeviceStatusType)
        .set("uid-7", "CameraNormal", vms_common::kova_core_client::status::kDeviceStatusType);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"requestDewarpImage 7"}));
    handler.calls.clear();
    // The server's status is keyed by serverId as text. A lost server stops the preview although
    // the camera's own last status is still normal.
    StatusList::get(vms_common::kova_core_client::status::kServerConnectionStatusType)
        .set("42", "ServerDisconnected", vms_common::kova_core_client::status::kServerConnectionStatusType);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"stopDewarpPreview"}));

    // Without a camera the subscriptions end.
    view.showCamera(nullptr);
    // Cleared after the camera is taken away, so the log can hold only what the next status
    // causes. "CameraLost" is used because it would log "stopDewarpPreview" if the view were still
    // subscribed.
    handler.calls.clear();
    StatusList::get(vms_common::kova_core_client::status::kDeviceStatusType)
        .set("uid-7", "CameraLost", vms_common::kova_core_client::status::kDeviceStatusType);
    EXPECT_TRUE(handler.calls.empty());
}

// Filling the embedded stream settings changes many widgets, and none of those changes may come
// out as an edit by the operator.
TEST_F(CameraDetailViewTest, ACameraWithThreeStreamsIsShownWithoutAnEditReport)
{
    TDeviceSettings* camera = detailCamera(4, "Onvif");
    camera->StreamCount->setInteger(3);
    camera->CameraDualStreaming->setBool(true);
    camera->Stream1ResolutionList->setText("1920x1080,1280x720");
    camera->Stream2ResolutionList->setText("640x360");
    camera->Stream1FramerateList->setText("25,12");
    camera->Stream2Record->setBool(true);
    camera->Stream1Record->setBool(false);
    camera->VCAStreamIndex->setInteger(1);
    show(camera);
    view.showCamera(camera);  // and again: the same camera refreshed
    EXPECT_EQ(handler.count("valueChanged"), 0u);
    EXPECT_FALSE(view.isEdited());
    // The number of streams follows StreamCount: there are three entries, although resolutions are
    // given for streams 1 and 2 only.
    EXPECT_EQ(view.streams().size(), 3u);
    EXPECT_TRUE(view.values().dualStreaming);
    // An edit in the embedded stream settings is an edit of the camera.
    auto* dual = view.streamView().findChild<QCheckBox*>(QStringLiteral("cbDualStreaming"));
    // The box is looked up by its object name, so a renamed widget ends the test here instead of
    // crashing at the click.
    ASSERT_NE(dual, nullptr);
    // The box was filled as checked, so one click turns dual streaming off, which is what values()
    // must then return.
    dual->click();
    EXPECT_GE(handler.count("valueChanged"), 1u);
    EXPECT_TRUE(view.isEdited());
    EXPECT_FALSE(view.values().dualStreaming);
}

TEST_F(CameraDetailViewTest, ANonNormalStatusStopsTheDewarpPreviewAlsoWithDewarpingOff)
{
    // detailCamera leaves dewarping unset. A normal status therefore asks for nothing, but a lost
    // camera still sends the stop.
    show(detailCamera(8, "Axis"));
    handler.calls.clear();
    StatusList::get(vms_common::kova_core_client::status::kDeviceStatusType)
        .set("uid-8", "CameraNormal", vms_common::kova_core_client::status::kDeviceStatusType);
    EXPECT_TRUE(handler.calls.empty());
    StatusList::get(vms_common::kova_core_client::status::kDeviceStatusType)
        .set("uid-8", "CameraLost", vms_common::kova_core_client::status::kDeviceStatusType);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"stopDewarpPreview"}));
}

// The order inside the type change is what counts: hidden fields are cleared first and the default
// ports written afterwards. The other way round, the hidden RTSP port would end up empty instead
// of "554".
TEST_F(CameraDetailViewTest, ChoosingKovaClearsWhatTheTypeHidesThenSetsItsPorts)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    // Audio starts checked so that its clearing can be seen.
    camera->AudioEnabled->setBool(true);
    show(camera);
    ASSERT_TRUE(advanced().cxAudio->isChecked());
    handler.calls.clear();
    choose(general().cbDeviceType, "Kova");
    EXPECT_EQ(general().edPort->text(), "51410");
    EXPECT_EQ(general().edStreamPort->text(), "51411");
    // The RTSP port is hidden for this type, cleared, and still receives its default.
    EXPECT_TRUE(general().edRtspPort->isHidden());
    EXPECT_EQ(general().edRtspPort->text(), "554");
    // isHidden() tells whether the widget itself was hidden, so it works although this test never
    // shows the window; isVisible() would be false for every field here.
    EXPECT_TRUE(general().edStreamProfile->isHidden());
    EXPECT_TRUE(general().edStreamProfile->text().isEmpty());
    EXPECT_FALSE(advanced().cxAudio->isChecked());
    // Ports, profile and audio all change, yet the whole gesture is reported exactly once.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"valueChanged"}));
    EXPECT_TRUE(view.isEdited());
}

// Each round starts from port 1, stream port 9 and event port 7, then chooses a type and compares
// the three with its row.
TEST_F(CameraDetailViewTest, DefaultPortsFollowTheChosenType)
{
    struct Case {
        const char* type;
        const char* port;
        const char* streamPort;
        const char* eventPort;
    };
    // A value equal to the starting one means that the type leaves this port alone. Verint turns
    // port 1 into 5510 and keeps 9 and 7; Pelmar Megapixel keeps port 1 and turns event port 7
    // into 5656.
    const std::vector<Case> cases{{"Ryx", "80", "8008", "7"},
                                  {"Acti", "80", "80", "7"},
                                  {"Verint", "5510", "9", "7"},
                                  {"RTSP", "554", "9", "7"},
                                  {"Pelmar Megapixel", "1", "9", "5656"},
                                  {"Tattile", "31000", "9", "7"},
                                  {"Bosch", "80", "80", "7"}};
    for (const Case& c : cases) {
        view.showCamera(nullptr);
        // show() adds one camera per round, so count + 1 gives the ids 1 to 7 without a repeat.
        // The type "Sony" is in no row, so every choice is a real change.
        TDeviceSettings* camera = detailCamera(static_cast<int>(list.count()) + 1, "Sony");
        camera->CameraPort->setInteger(1);
        camera->EventPort->setText("7");
        show(camera);
        // Written straight into the field, so the round starts from 9 whatever the fill left
        // there.
        general().edStreamPort->setText("9");
        choose(general().cbDeviceType, c.type);
        EXPECT_EQ(general().edPort->text().toStdString(), c.port) << c.type;
        // For a type that hides the stream port, the table's value is not compared.
        if (!general().edStreamPort->isHidden()) {
            EXPECT_EQ(general().edStreamPort->text().toStdString(), c.streamPort) << c.type;
        }
        EXPECT_EQ(general().edEventPort->text().toStdString(), c.eventPort) << c.type;
        // Starts as 8554 from detailCamera, so every type in the table must write the default.
        EXPECT_EQ(general().edRtspPort->text(), "554") << c.type;
        EXPECT_EQ(advanced().cxEventVideoOnly->isHidden(), std::string(c.type) != "Tattile") << c.type;
    }
}

// An empty stored codec lets the type decide; a stored one wins over the type's preference. The
// form is emptied in between, so the second camera doesn't start from the first one's choice.
TEST_F(CameraDetailViewTest, GrundigSelectsTheMxpegCodecUnlessTheCameraNamesOne)
{
    TDeviceSettings* camera = detailCamera(1, "Grundig");
    camera->Codec->setText("");
    show(camera);
    EXPECT_EQ(general().cbCodec->currentText(), "MxPEG");
    view.showCamera(nullptr);
    TDeviceSettings* second = detailCamera(2, "Grundig");
    second->Codec->setText("H.264");
    show(second);
    EXPECT_EQ(general().cbCodec->currentText(), "H.264");
}

TEST_F(CameraDetailViewTest, HttpsWritesItsPortAndTheRtspTransportsExcludeEachOther)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    camera->RTSPOverTCPEnabled->setBool(true);
    camera->RTSPOverHTTPSEnabled->setBool(true);
    show(camera);
    // Stored with both: the second check wins.
    EXPECT_FALSE(advanced().cxRTSPOverTCP->isChecked());
    // The fill unchecks the TCP box as a side effect of checking the HTTPS one, and even that
    // change must not be reported as an edit.
    EXPECT_TRUE(advanced().cxRTSPOverHTTPS->isChecked());
    EXPECT_EQ(handler.count("valueChanged"), 0u);

    advanced().cxRTSPOverTCP->click();
    EXPECT_TRUE(advanced().cxRTSPOverTCP->isChecked());
    EXPECT_FALSE(advanced().cxRTSPOverHTTPS->isChecked());
    advanced().cxRTSPOverHTTPS->click();
    EXPECT_FALSE(advanced().cxRTSPOverTCP->isChecked());
    EXPECT_TRUE(advanced().cxRTSPOverHTTPS->isChecked());

    general().cxUseHttps->click();
    EXPECT_EQ(general().edPort->text(), "443");
    general().cxUseHttps->click();
    EXPECT_EQ(general().edPort->text(), "80");
    // Four clicks with at least one report each. The exact number is left open because a click may
    // also change a second box or the port.
    EXPECT_GE(handler.count("valueChanged"), 4u);
}

// Covers the removal of a page while it is the current one: the tab widget then picks another page
// by itself, and the handler has to hear the code of that page.
TEST_F(CameraDetailViewTest, ATypeWithoutStreamsRemovesTheCurrentStreamingTabAndReportsThePtzPage)
{
    show(detailCamera(1, "Axis"));
    QTabWidget* tabs = f().devicesTabs;
    ASSERT_GE(tabs->indexOf(f().tsStreaming), 0);
    tabs->setCurrentWidget(f().tsStreaming);
    EXPECT_EQ(handler.calls.back(), "tabChanged 2");
    handler.calls.clear();
    choose(general().cbDeviceType, "Baudisch");
    // indexOf gives -1 for a page that is not in the tab widget.
    EXPECT_LT(tabs->indexOf(f().tsStreaming), 0);
    EXPECT_EQ(tabs->currentWidget(), f().tsPTZ);
    EXPECT_EQ(view.currentTab(), 3);
    ASSERT_FALSE(handler.calls.empty());
    // Only the first entry is compared, so the tab report has to come before anything else the
    // type change logs.
    EXPECT_EQ(handler.calls.front(), "tabChanged 3");
    EXPECT_TRUE(f().frStreamSettings->isHidden());
    // Every optional field of the table is hidden for a type in no list.
    for (QWidget* field : {static_cast<QWidget*>(general().edStreamPort), static_cast<QWidget*>(general().edRtspPort),
                           static_cast<QWidget*>(general().edChannel), static_cast<QWidget*>(general().edStreamProfile),
                           static_cast<QWidget*>(general().cbCodec), static_cast<QWidget*>(general().cxUseHttps),
                           static_cast<QWidget*>(advanced().cxAudio), static_cast<QWidget*>(advanced().cxRTSPOverTCP),
                           static_cast<QWidget*>(advanced().cxCameraVCA)}) {
        // Checks each field's own hidden flag, so the page it lies on needn't be the current one.
        EXPECT_TRUE(field->isHidden()) << field->objectName().toStdString();
    }
    EXPECT_FALSE(advanced().cxOnDemandStreaming->isHidden());
    // Back to a type with streams: the tab returns right after the advanced page.
    choose(general().cbDeviceType, "Axis");
    // Compared with the advanced page rather than with a fixed index, so pages added in front of
    // both don't matter.
    EXPECT_EQ(tabs->indexOf(f().tsStreaming), tabs->indexOf(f().tsAdvanced) + 1);
    // QTabWidget drops the label when a page is removed, so the text has to be given again on
    // insertion.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(f().tsStreaming)), "Streaming");
}

TEST_F(CameraDetailViewTest, TabCodesFollowThePageNotItsIndex)
{
    show(detailCamera(1, "Baudisch"));  // no streaming page: every later page moves one index up
    QTabWidget* tabs = f().devicesTabs;
    // The codes are neither indexes nor unique: the location page and the general page both report
    // 0. Neighbouring rows must name different pages, because selecting the current page again
    // emits no signal and would leave the log empty.
    const std::vector<std::pair<QWidget*, int>> codes{
        {f().tsAdvanced, 1},    {f().tsPTZ, 3},   {f().tsDistortionCorrection, 7}, {f().tsLive, 4},   {f().tsVCA, 5},
        {f().tsGeoLocation, 0}, {f().tsDorsk, 9}, {f().tsPrivacyMask, 11},         {f().tsGeneral, 0}};
    for (const auto& [page, code] : codes) {
        handler.calls.clear();
        tabs->setCurrentWidget(page);
        EXPECT_EQ(view.currentTab(), code) << page->objectName().toStdString();
        EXPECT_EQ(handler.calls, (std::vector<std::string>{"tabChanged " + std::to_string(code)}))
            << page->objectName().toStdString();
    }
    // A refresh moves no tab report.
    handler.calls.clear();
    // Index 0 is the camera that show() added above, so this refreshes the same one.
    view.showCamera(list.get(0));
    for (const std::string& call : handler.calls) {
        // rfind with position 0 tests for a prefix: it returns 0 when the entry starts with
        // "tabChanged" and npos otherwise.
        EXPECT_NE(call.rfind("tabChanged", 0), 0u) << call;
    }
}

// The event endpoint depends on the model text, and an edited address resets that text. The test
// follows it from the stored model through "-" and back.
TEST_F(CameraDetailViewTest, TheTcmRuleShowsTheEventEndpointUntilTheAddressIsEdited)
{
    TDeviceSettings* camera = detailCamera(1, "Hikvision");
    camera->DeviceModel->setText("DS-2CD-TcM");
    show(camera);
    EXPECT_FALSE(general().edEventAddress->isHidden());
    EXPECT_FALSE(general().edEventPort->isHidden());

    handler.calls.clear();
    type(general().edAddress, "10.0.0.99");
    emit general().edAddress->editingFinished();
    // Typing gives the first two entries in this order; the third comes only with editingFinished,
    // when the field is left or Enter is pressed.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"addressEdited", "valueChanged", "setAddressEditFinished 1"}));
    EXPECT_EQ(view.values().model, "-");
    EXPECT_EQ(view.values().brand, "-");
    EXPECT_EQ(view.values().model, "-");
    // The fields are checked after this call, which applies the rule again with the model now
    // being "-".
    view.applyDeviceTypeCapabilities();
    EXPECT_TRUE(general().edEventAddress->isHidden());
    EXPECT_TRUE(general().edEventPort->isHidden());
    // Painting the hidden event port changes nothing.
    const QColor before = general().edEventPort->palette().color(QPalette::Text);
    // False asks for the error colour, which a hidden field must not take.
    view.markField(CameraField::eventPort, false);
    EXPECT_EQ(general().edEventPort->palette().color(QPalette::Text), before);

    // Dropping the edited state brings the stored model back.
    view.setEdited(false);
    EXPECT_EQ(view.values().model, "DS-2CD-TcM");
    // A model without it hides them from the start.
    view.showCamera(nullptr);
    TDeviceSettings* other = detailCamera(2, "Hikvision");
    other->DeviceModel->setText("DS-2CD2143");
    show(other);
    EXPECT_TRUE(general().edEventAddress->isHidden());
}

// The device type the general tab shows decides whether the streams have a path: a chosen "RTSP" shows it,
// another type hides it again.
TEST_F(CameraDetailViewTest, TheChosenTypeShowsOrHidesTheStreamsPath)
{
    show(detailCamera(1, "Axis"));
    // Found by object name within the stream settings, which are a widget of their own inside the
    // view.
    auto* path = view.streamView().findChild<QWidget*>(QStringLiteral("frPath"));
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->isHidden());
    // "RTSP" comes twice, so the path must also return after it has been hidden once.
    for (const auto& [type, shown] : {std::pair("RTSP", true), std::pair("Axis", false), std::pair("RTSP", true)}) {
        choose(general().cbDeviceType, QString::fromLatin1(type));
        EXPECT_EQ(!path->isHidden(), shown) << type;
    }
}

// Typing into either endpoint address tells the controller that an address is being edited; the program's
// own fill does not.
TEST_F(CameraDetailViewTest, TypingAnEndpointAddressReportsTheAddressBeingEdited)
{
    TDeviceSettings* camera = detailCamera(1, "Hikvision");
    // This model makes the event address visible, so both fields are ones the operator could type
    // into.
    camera->DeviceModel->setText("DS-2CD-TcM");
    show(camera);
    for (QLineEdit* edit :
         {static_cast<QLineEdit*>(general().edAddress), static_cast<QLineEdit*>(general().edEventAddress)}) {
        handler.calls.clear();
        type(edit, QStringLiteral("10.0.0.77"));
        EXPECT_EQ(handler.count("addressEdited"), 1u) << edit->objectName().toStdString();
    }
    handler.calls.clear();
    // The refresh writes the same fields by program, which must not look like typing.
    view.showCamera(camera);
    EXPECT_EQ(handler.count("addressEdited"), 0u);
}

// The path has two ways in, the fill of a stored camera and a new choice of type, and both must
// write it.
TEST_F(CameraDetailViewTest, MoldrinGetsItsEventPathOnFillAndWhenChosen)
{
    show(detailCamera(1, "Ostrel Moldrin"));
    EXPECT_EQ(general().edEventUrl->text(), "/SendAlarmData");
    EXPECT_FALSE(general().edEventUrl->isHidden());
    view.showCamera(nullptr);
    show(detailCamera(2, "Axis"));
    // The path of the first camera must not stay behind for a type that has none.
    EXPECT_TRUE(general().edEventUrl->text().isEmpty());
    choose(general().cbDeviceType, "Ostrel Moldrin");
    EXPECT_EQ(general().edEventUrl->text(), "/SendAlarmData");
}

TEST_F(CameraDetailViewTest, AStoredTypeOutsideTheCatalogueIsShownAndReadBackUnchanged)
{
    // The record keeps "Unknown" for a type it does not know; the catalogue has no such entry.
    TDeviceSettings* camera = detailCamera(1, "Legacy Brand 9");
    // A precondition, not the subject: the record has already replaced the text, so the view only
    // ever receives "Unknown".
    ASSERT_EQ(camera->CameraType->getText(), "Unknown");
    show(camera);
    EXPECT_EQ(view.values().deviceType, "Unknown");
    EXPECT_EQ(view.values().deviceType, "Unknown");
    view.showCamera(nullptr);
    // A second camera of a known type shows whether the box still holds the entry added for the
    // first.
    show(detailCamera(2, "Axis"));
    // The extra entry goes with the camera that needed it.
    EXPECT_LT(general().cbDeviceType->findText("Unknown"), 0);
    EXPECT_EQ(view.values().deviceType, "Axis");
}

TEST_F(CameraDetailViewTest, NameAndLocationEditsAreReportedAndTheValuesReadBack)
{
    show(detailCamera(1, "Axis"));
    handler.calls.clear();
    type(general().edName, "Süd gate");
    // One keystroke gives two reports, the specific one before the general one.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"nameOrLocationChanged", "valueChanged"}));
    general().cbLocation->setCurrentText("Yard");
    // The log was not cleared since the name was typed, so 2 means one report for the name and one
    // for the location.
    EXPECT_EQ(handler.count("nameOrLocationChanged"), 2u);
    const CameraDetailValues values = view.values();
    EXPECT_EQ(values.name, "Süd gate");
    EXPECT_EQ(values.location, "Yard");
    EXPECT_EQ(values.address, "10.0.0.1");
    EXPECT_EQ(values.port, "80");
    // The limit is stored as the number 720 and read back as text, like the port.
    EXPECT_EQ(values.maxStorage, "720");
    EXPECT_TRUE(view.isEdited());
}

TEST_F(CameraDetailViewTest, FieldColoursPaintTheLineEdits)
{
    show(detailCamera(1, "Axis"));
    // Pairs each field code with the edit it must colour; a code wired to the wrong edit fails
    // with that edit's name.
    const std::vector<std::pair<CameraField, QLineEdit*>> fields{{CameraField::port, general().edPort},
                                                                 {CameraField::channel, general().edChannel},
                                                                 {CameraField::maxStorage, general().edMaxStorage},
                                                                 {CameraField::eventAddress, general().edEventAddress},
                                                                 {CameraField::rtspPort, general().edRtspPort}};
    for (const auto& [field, edit] : fields) {
        // False paints the error red and true puts the normal grey back, so every field is left as
        // the next check expects it.
        view.markField(field, false);
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor("#de0813")) << edit->objectName().toStdString();
        view.markField(field, true);
        EXPECT_EQ(edit->palette().color(QPalette::Text), QColor("#cccccc")) << edit->objectName().toStdString();
    }
    // The address has a label of its own for this, switched separately from the colours.
    view.setAddressInvalidShown(true);
    EXPECT_FALSE(general().laAddressIsValid->isHidden());
    view.setAddressInvalidShown(false);
    EXPECT_TRUE(general().laAddressIsValid->isHidden());
}

// The controller's reasons show in words under their fields, and the address's in the form's own label; the
// rows below make room, and the picture shows the reason where the field is.
TEST_F(CameraDetailViewTest, FieldReasonsShowUnderTheirFields)
{
    // The style sheet gives the reason its error colour, which the pixel count below relies on.
    view.setStyleSheet(vexor::test::clientStyleSheet());
    view.resize(1500, 1000);
    show(detailCamera(1, "Axis"));
    view.show();
    // Positions, isVisible() and the picture need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QString nameReason = QStringLiteral("Camera name can't be empty: type a name");
    view.setFieldReason(CameraField::name, nameReason);
    view.setFieldReason(CameraField::port, QStringLiteral("Port must be a whole number from 0 to 65535"));
    view.setFieldReason(CameraField::address, QStringLiteral("Address is invalid"));
    // New labels only post a layout request. Delivering it now moves the rows before their
    // positions are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The label's object name is the edit's name with "Reason" added.
    auto* name = view.findChild<QLabel*>("edNameReason");
    auto* port = view.findChild<QLabel*>("edPortReason");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(name->text(), nameReason);
    EXPECT_TRUE(name->isVisible());
    EXPECT_TRUE(port->isVisible());
    EXPECT_FALSE(general().laAddressIsValid->isHidden());
    // The widgets may have different parents, so all rectangles are mapped to the view's
    // coordinates before they are compared.
    const QRect field(general().edName->mapTo(&view, QPoint(0, 0)), general().edName->size());
    const QRect reason(name->mapTo(&view, QPoint(0, 0)), name->size());
    EXPECT_GE(reason.top(), field.bottom());
    EXPECT_EQ(reason.left(), field.left());
    // The location row moved down, past the reason.
    const QRect location(general().cbLocation->mapTo(&view, QPoint(0, 0)), general().cbLocation->size());
    // The rows must not overlap: the location box starts no higher than the reason's last pixel
    // row.
    EXPECT_GE(location.top(), reason.bottom());
    view.repaint();
    const QImage window = widgets_test::grabWindowPixels(view);
    widgets_test::saveScreenshot(window, "camera_detail_reasons", "setup");
    // The picture can have more pixels than the widget has units. With a ratio of 2, a reason at
    // row 300 is found at row 600 of the picture.
    const qreal ratio = window.width() / static_cast<qreal>(view.width());
    int reddish = 0;
    for (int y = qRound(reason.top() * ratio); y < qRound(reason.bottom() * ratio); ++y) {
        for (int x = qRound(reason.left() * ratio); x < qRound(reason.right() * ratio); ++x) {
            const QColor c = window.pixelColor(x, y);
            // Red must be strong and clearly above green. The error colour #de0813 has red 222 and
            // green 8 and counts; the grey #cccccc has 204 for both and does not, since 204 is not
            // above 244.
            reddish += c.red() > 140 && c.red() > c.green() + 40 ? 1 : 0;
        }
    }
    EXPECT_GT(reddish, 20) << "the reason is drawn in the error style";
    // An empty text takes the reason away again, for the field's own label as well as for the
    // address label.
    view.setFieldReason(CameraField::name, QString());
    EXPECT_TRUE(name->isHidden());
    view.setFieldReason(CameraField::address, QString());
    EXPECT_TRUE(general().laAddressIsValid->isHidden());
}

TEST_F(CameraDetailViewTest, ReadOnlyPagesCanBeBrowsedButNotEdited)
{
    show(detailCamera(1, "Axis"));
    // Read-only changes what setViewEnabled(true) means: the pages are disabled, but the tab
    // widget stays enabled so the operator can still switch between them.
    view.setReadOnly(true);
    view.setViewEnabled(true);
    EXPECT_TRUE(view.isEnabled());
    EXPECT_FALSE(f().tsGeneral->isEnabled());
    EXPECT_TRUE(f().devicesTabs->isEnabled());
    view.setReadOnly(false);
    view.setViewEnabled(true);
    EXPECT_TRUE(f().tsGeneral->isEnabled());
}

// The polling callback runs during the fill; the camera's lock must be free by then, or the controller
// (and the dome driver behind it) would wait for the lock the view holds.
TEST_F(CameraDetailViewTest, TheFillRunsWithoutTheCamerasLock)
{
    TDeviceSettings* camera = detailCamera(1, "Axis");
    // A stored interval makes the fill call the polling callback, which is the moment the test
    // looks at the lock.
    camera->PTZPollingInterval->setInteger(30);
    list.add(camera);
    int checks = 0;
    bool writable = true;
    std::vector<std::thread> writers;
    // Runs on the test's thread in the middle of showCamera. If the view still held the camera's
    // lock, the writer thread started here couldn't get it.
    view.ptzTab().onPollingInterval = [&] {
        ++checks;
        // Shared between the callback and the writer, so it still exists if the wait runs out and
        // the writer gets the lock only later.
        auto taken = std::make_shared<std::promise<void>>();
        std::future<void> done = taken->get_future();
        writers.emplace_back([camera, taken] {
            camera->lock->lockWrite();
            camera->lock->unlockWrite();
            taken->set_value();
        });
        // The limit turns a deadlock into a failed check. After one failure, && skips the wait, so
        // further calls don't cost another 20 seconds each.
        writable = writable && done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    };
    view.showCamera(camera);
    // Joined only after showCamera has returned, since a blocked writer could go on only then. A
    // std::thread destroyed without being joined would end the program.
    for (std::thread& writer : writers) {
        writer.join();
    }
    // Proves that the callback ran at all; writable starts as true and would pass without it.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(writable);
    EXPECT_EQ(ptz().sbPTZPollingInterval->value(), 30);
}

}  // namespace
