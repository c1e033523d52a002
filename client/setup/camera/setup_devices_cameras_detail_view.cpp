/*
 * Shows one camera of the device list in a tabbed form and passes the operator's edits to an
 * ICameraDetailHandler. A refresh copies the camera under its read lock, fills the tab objects
 * from the copy, keeps the shown texts for comparison and then lets the controls report. From
 * there an edit runs through controlChange, which records it, refits the form to the chosen device
 * type and calls the handler; values() and streams() read the result back. The flag reporting_
 * tells a refresh from an operator's edit. init() connects the fields and places the stream
 * settings, so it belongs before the first refresh.
 */
#include "client/setup/camera/setup_devices_cameras_detail_view.h"

#include "client/setup/camera/dewarp_graphics_view.h"
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/helpers/scrolling_tab_pages.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/status/server_status.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger_exception.h"

#include "ui_camera_advanced_tab.h"
#include "ui_camera_general_tab.h"
#include "ui_camera_ptz_tab.h"
#include "ui_setup_devices_cameras_detail_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <set>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

// The values of the shown camera as copied under its read lock, and what the list adds: the PTZ device
// choices and the locations.
struct TSetupDevicesCamerasDetailView_::Fill {
    // Runs while refresh holds the camera's read lock. The stream records are brought up to date
    // on the copy, so the camera itself is not written to under a read lock.
    explicit Fill(const TDeviceSettings& camera) : values(camera) { values.updateStreamInfo(); }
    TDeviceSettings values;
    std::vector<std::pair<std::string, int>> ptzDevices;
    std::vector<std::string> locations;
};

namespace {

// Stands for brand and model once the address was edited, because they were known for the former
// address.
const char* const kDetailNoValue = "-";

QString detailText(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// The order matters: setupUi creates the controls first, then the tab objects are built on them,
// and the PTZ tab needs the dewarping box of the advanced tab, which therefore comes before it.
TSetupDevicesCamerasDetailView_::TSetupDevicesCamerasDetailView_(ICameraDetailHandler* handler)
    : QCustomWidget(nullptr), handler_(handler), form_(std::make_unique<Ui_SetupDevicesCamerasDetailView_>()),
      streams_(nullptr), thumbnailViewer_(std::make_unique<TDatabaseImageViewer>())
{
    form_->setupUi(this);
    // The tab objects get this function instead of the handler, so their calls also pass the null
    // check and the exception guard of call().
    const CameraDetailCall toHandler =
        [this](const char* what, const std::function<void(ICameraDetailHandler&)>& body) { call(what, body); };
    tabs_ = std::make_unique<CameraDetailTabs>(*form_, toHandler);
    // The streams show the path field for the type "RTSP" only.
    general_ = std::make_unique<CameraGeneralTab>(
        *form_, toHandler, [this](const std::string& type) { streams_.setPathShown(type == "RTSP"); });
    advanced_ = std::make_unique<CameraAdvancedTab>(*form_);
    ptz_ = std::make_unique<CameraPtzTab>(*form_, *advanced_->form().cxDewarpingEnabled, toHandler,
                                          [this](QObject* table, bool edited) {
                                              // A click on a row only selects it: nothing counts as edited.
                                              const bool reporting = reporting_;
                                              // With edited false, reporting_ is off for this one
                                              // call and controlChange returns early. The "and"
                                              // keeps a row click during a refresh from switching
                                              // reporting on, and the old value is put back
                                              // afterwards.
                                              reporting_ = reporting_ && edited;
                                              controlChange(table);
                                              reporting_ = reporting;
                                          });
    {
        // The typed texts count by what they hold.
        const Ui_CameraGeneralTabForm& g = general_->form();
        edits_.track({g.edName, g.edPort, g.edUserName, g.edPassword, g.edEventPort, g.edStreamProfile, g.edStreamPort,
                      g.edRtspPort, g.edChannel, g.edMaxStorage, ptz_->form().edDomeAddress, g.edAddress,
                      g.edEventAddress, g.edEventUrl, g.cbLocation},
                     g.edAddress);
    }
    dewarp_ = std::make_unique<CameraDewarpTab>(*form_, toHandler);
    correction_ = std::make_unique<CameraCorrectionTab>(*form_);
    edge_ = std::make_unique<CameraEdgeTab>(*form_);
    // A window smaller than a tab's page (a screen at 200 %) scrolls the page and keeps the tabs in view.
    vexor::ui::scrollTabPages(*form_->devicesTabs);
    setObjectName(QStringLiteral("SetupDevicesCamerasDetailView_"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Only a default: init() calls the function, so a replacement has to be set between
    // construction and init().
    lensDescriptions = [] { return vms_common::kova_core::deviceLensDescriptions().lines; };
}

// A Qt parent deletes its children, so everything the form does not own leaves the pages before
// the form's widgets are destroyed.
TSetupDevicesCamerasDetailView_::~TSetupDevicesCamerasDetailView_()
{
    takeOutPlacedViews();
    // The embedded editors are members: out of the pages before the pages delete their children.
    correction_.reset();
    // The stream settings are a member that init() placed into a frame. Left there, the frame
    // would delete an object that was not allocated on its own.
    streams_.setParent(nullptr);
    unsubscribeAll();
}

// The strip and the geolocation view were handed in from outside. Clearing their parent keeps this
// form's destruction from deleting them; a view that has no parent is left alone.
void TSetupDevicesCamerasDetailView_::takeOutPlacedViews()
{
    if (liveImage_ != nullptr && liveImage_->parent() != nullptr) {
        liveImage_->hide();
        liveImage_->setParent(nullptr);
    }
    if (geoLocation_ != nullptr && geoLocation_->parent() != nullptr) {
        geoLocation_->setParent(nullptr);
    }
}

// The common way to the handler. Without a handler the call is dropped, and the body runs inside
// guardedCall under the name given in what, which should therefore tell the calls apart.
void TSetupDevicesCamerasDetailView_::call(const char* what, const std::function<void(ICameraDetailHandler&)>& body)
{
    if (handler_ == nullptr) {
        return;
    }
    vms_common::logger::guardedCall(what, [&] { body(*handler_); });
}

void TSetupDevicesCamerasDetailView_::init()
{
    // Each field's reason goes under it; the controller decides them (its checks read the camera type). The
    // address's reason goes into laAddressIsValid.
    for (const CameraField field :
         {CameraField::name, CameraField::port, CameraField::streamPort, CameraField::rtspPort, CameraField::maxStorage,
          CameraField::eventPort, CameraField::channel, CameraField::userName, CameraField::password,
          CameraField::location, CameraField::domeAddress, CameraField::homePresetTimeout, CameraField::streamProfile,
          CameraField::eventAddress, CameraField::eventUrl}) {
        // The location is chosen in a combo box, so its reason is placed under the whole box and
        // not under the edit field inside it.
        QWidget* under = field == CameraField::location ? general_->form().cbLocation : nullptr;
        if (QLineEdit* edit = fieldEdit(field)) {
            // The rule is empty because the text under the field comes from setFieldReason and not
            // from a check made here.
            reasons_.add(edit, FieldRule(), nullptr, under);
        }
    }
    correction_->init([this](QObject* source) { controlChange(source); });
    connectFields();
    dewarp_->initCircle([this] { markModified(); });
    streams_.setChangedCallback([this] { markModified(); });
    streams_.enableMulticastAddressCheck();
    {
        // Going to the first tab here is not a choice of the operator, so the tab widget's signals
        // are blocked and no tab change is reported.
        const QSignalBlocker tabs(form_->devicesTabs);
        form_->devicesTabs->setCurrentIndex(0);
    }
    // This makes the frame the parent of the stream settings; the destructor undoes it.
    form_->frStreamSettings->layout()->addWidget(&streams_);
    std::vector<std::string> lenses;
    // An empty function leaves the lens list empty, and the other choices of the dewarping tab are
    // still filled.
    if (lensDescriptions) {
        lenses = lensDescriptions();
    }
    dewarp_->fillChoices(lenses);
}

void TSetupDevicesCamerasDetailView_::connectFields()
{
    // The typed rows (the address, the event address and path) report at the end of an edit. Qt ends an
    // edit at every Return and every focus change, also when nothing was typed: only an edit typed into
    // counts, or tabbing through the address would mark the camera changed, forget its brand and model and
    // ask about its address at the save.
    const auto edited = [this](QObject* source) { controlChange(source); };
    // Three ways into the edit record: a plain change goes straight to controlChange, typing only
    // notes that the field was typed into, and the end of an edit goes through typedEditFinished,
    // which drops it when nothing was typed.
    general_->connectEdits({edited, [this](QLineEdit* edit) { edits_.typedInto(edit); },
                            [this](QLineEdit* edit) { typedEditFinished(edit); }},
                           [this] {
                               // The address text also changes when a refresh fills it; only
                               // typing by the operator may reach the handler.
                               if (reporting_) {
                                   call("addressEdited", [](ICameraDetailHandler& h) { h.addressEditing(); });
                               }
                           });
    // The dome protocol goes to the server with the other settings: its choice is an edit like theirs.
    ptz_->connectEdits(edited);
    dewarp_->connectEdits(edited);
    advanced_->connectEdits(edited);
    edge_->connectEdits(edited);
}

// Gives the strip the handler kept by setReferenceImageHandler. Each of the two methods passes on
// what the other has stored, so they may be called in either order.
void TSetupDevicesCamerasDetailView_::setLiveImageView(SetupDevicesCamerasDetailLiveImageView* strip)
{
    liveImage_ = strip;
    if (strip != nullptr) {
        thumbnailViewer_->setParentWidget(strip->getRefImagePanel());
        strip->onSetReferenceImage = referenceImageHandler_;
    }
}

void TSetupDevicesCamerasDetailView_::setReferenceImageHandler(std::function<void()> handler)
{
    referenceImageHandler_ = std::move(handler);
    if (liveImage_ != nullptr) {
        liveImage_->onSetReferenceImage = referenceImageHandler_;
    }
}

void TSetupDevicesCamerasDetailView_::setGeoLocationView(QWidget* view)
{
    geoLocation_ = view;
    if (view != nullptr) {
        // The frame becomes the view's parent until takeOutPlacedViews releases it.
        form_->frGeoLocation->layout()->addWidget(view);
    }
}

// ---- Refresh

void TSetupDevicesCamerasDetailView_::update(const GenericModel* model)
{
    // A model of another type gives null here and is ignored.
    const auto* list = dynamic_cast<const TDeviceSettingsList*>(model);
    if (list == nullptr) {
        return;
    }
    refresh(list, list->current());
}

void TSetupDevicesCamerasDetailView_::update(const GenericModel* /*model*/, int /*item*/)
{
}

// The camera may differ from the list's current one. deviceList_ only supplies the PTZ device
// choices and the locations.
void TSetupDevicesCamerasDetailView_::showCamera(const TDeviceSettings* camera)
{
    refresh(deviceList_, camera);
}

// The steps depend on each other: reporting off, copy under the lock, fill, fit to the device
// type, keep the shown texts, reporting on, subscribe. A step moved behind "reporting on" would
// make the fill look like edits of the operator.
void TSetupDevicesCamerasDetailView_::refresh(const TDeviceSettingsList* list, const TDeviceSettings* camera)
{
    vms_common::logger::guardedCall("TSetupDevicesCamerasDetailView_::update", [&] {
        // Tabs are shown and hidden during the fill, which can change the current tab; blocked
        // signals keep that from counting as a tab change by the operator.
        const QSignalBlocker tabs(form_->devicesTabs);
        reporting_ = false;
        edits_.restart();
        // Without a camera the method returns with reporting_ still off, so the emptied fields
        // report nothing until the next camera is shown. The id -1 makes that camera count as a
        // changed device.
        if (camera == nullptr) {
            unsubscribeAll();
            deviceId_ = -1;
            clearFields();
            edits_.clearShownAddress();
            setEnabled(false);
            return;
        }
        const int id = camera->id->getInteger();
        // False when the same camera is shown again, for example after the list was replaced: id
        // 12 after id 12 gives false, id 15 after id 12 gives true. fillStreams passes it on to
        // the stream settings.
        const bool deviceChanged = id != deviceId_;
        deviceId_ = id;
        // Copy first, fill after: the slots that run during the fill (and the controller's callbacks they
        // reach) must never run while the camera's lock is held.
        std::unique_ptr<Fill> fill;
        // A camera without a lock is copied as it is. The lock is released by hand, so each way
        // out of the copy, the exception included, needs its own unlock.
        if (camera->lock) {
            camera->lock->lockRead();
        }
        try {
            fill = std::make_unique<Fill>(*camera);
        } catch (...) {
            if (camera->lock) {
                camera->lock->unlockRead();
            }
            throw;
        }
        if (camera->lock) {
            camera->lock->unlockRead();
        }
        if (list != nullptr) {
            // Taking the shared lock needs a non-const list; the entries are only read.
            auto* shared = const_cast<TDeviceSettingsList*>(list);
            shared->lockShared();
            // The set drops duplicates and sorts: the locations "Hall", "Gate", "Hall" and an
            // empty one are offered as "Gate", "Hall".
            std::set<std::string> locations;
            for (int32_t i = 0; i < list->count(); ++i) {
                const TDeviceSettings* device = list->get(i);
                fill->ptzDevices.emplace_back(device->getDisplayName(), device->id->getInteger());
                const std::string location = device->LocationName->getText();
                if (!location.empty()) {
                    locations.insert(location);
                }
            }
            shared->unlockShared();
            fill->locations.assign(locations.begin(), locations.end());
        }
        const TDeviceSettings& values = fill->values;
        // From here on only the copy is read, with no lock held, because filling the controls can
        // run slots that reach the controller.
        ptz_->fillPresets(values);
        dewarp_->placeCircle(values);
        ptz_->fillDevices(fill->ptzDevices, values.PTZDeviceId->getInteger());
        general_->fillLocations(fill->locations);
        fillFields(*fill);
        edits_.keepShownAddress();
        fillStreams(values, deviceChanged);
        // Reads the device type from the form, so it has to follow fillFields; the texts kept for
        // comparison are taken after it, once the form has its final content.
        applyDeviceTypeCapabilities();
        edits_.keepShownTexts();
        reporting_ = true;
        controlChange(nullptr);
        setViewEnabled(true);
        // The subscriptions of the camera shown before go first, so that its status no longer
        // reaches this form. The new ones are keyed by the camera's uid and by its server's id.
        unsubscribeAll();
        subscribe(vms_common::kova_core_client::status::kDeviceStatusType, values.CameraUid->getText());
        subscribe(vms_common::kova_core_client::status::kServerConnectionStatusType, std::to_string(values.serverId));
    });
}

void TSetupDevicesCamerasDetailView_::clearFields()
{
    general_->clear();
    // The form's own boxes only: the stream settings reset themselves, and the views placed into the pages
    // (the geolocation view) keep what their own owner shows.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        const bool placed = streams_.isAncestorOf(box) ||
                            (geoLocation_ != nullptr && geoLocation_->isAncestorOf(box)) ||
                            (liveImage_ != nullptr && liveImage_->isAncestorOf(box));
        if (!placed) {
            box->setChecked(false);
        }
    }
    dewarp_->clear();
    advanced_->form().sbVideoDisplayBufferTime->setValue(300);
    correction_->clear();
    ptz_->clear();
    edge_->clear();
}

void TSetupDevicesCamerasDetailView_::fillFields(const Fill& fill)
{
    const TDeviceSettings& c = fill.values;
    general_->fill(c);
    advanced_->fill(c);
    streams_.setDualStreaming(c.CameraDualStreaming->getBool());

    // PTZ, dewarping, correction and edge recording.
    ptz_->fill(c);
    tabs_->showDewarp(c.DewarpingEnabled->getBool());
    dewarp_->fill(c);
    correction_->fill(c);
    // This tab depends on the camera's own support flag, whereas the privacy mask and dorsk tabs
    // below are shown for every camera.
    tabs_->showOnvifEdge(c.SupportEdgeRecording->getBool());
    edge_->fill(c);
    tabs_->showPrivacyMask(true);
    tabs_->showDorsk(true);
}

void TSetupDevicesCamerasDetailView_::fillStreams(const TDeviceSettings& camera, bool deviceChanged)
{
    const std::string type = camera.CameraType->getText();
    streams_.setDualStreaming(camera.CameraDualStreaming->getBool());
    // One filled list is enough: with the lists of streams 1 and 3 empty and that of stream 2
    // filled, the frame rate is shown.
    streams_.setFramerateShown(!camera.Stream1FramerateList->getText().empty() ||
                               !camera.Stream2FramerateList->getText().empty() ||
                               !camera.Stream3FramerateList->getText().empty());
    // The type name is compared exactly, so a name that differs in one letter or in case leaves
    // the bandwidth hidden.
    streams_.setBandwidthShown(type == "Ostrel Vuvovivi Solutions 1000/1100 series" || type == "Hikvision");
    streams_.setPathShown(type == "RTSP");
    streams_.setResolutionLists(camera.resolutionLists());
    streams_.setFramerateLists(camera.framerateLists());
    std::vector<vms_common::kova_core::TDeviceStreamInfo> records;
    // Three records are handed over whatever StreamCount says; the last argument tells whether the
    // camera has exactly three. With a count of 2 it is false, and the third record is still
    // passed.
    for (unsigned i = 0; i < 3; ++i) {
        records.push_back(camera.getStreamInfo(i));
    }
    streams_.setStreams(records, deviceChanged, camera.StreamCount->getInteger() == 3);
}

// ---- Capabilities

bool TSetupDevicesCamerasDetailView_::hasFeature(const kova::StringList& list) const
{
    // indexOf gives -1 for a type that is not in the list; position 0 is a hit as well.
    return list.indexOf(deviceType()) >= 0;
}

// Works from the type chosen in the form and not from the stored camera, so another choice takes
// effect before it is saved. It runs in each refresh and in each reported change, and so must give
// the same result when repeated.
void TSetupDevicesCamerasDetailView_::applyDeviceTypeCapabilities()
{
    Ui_SetupDevicesCamerasDetailView_& f = *form_;
    Ui_CameraAdvancedTabForm& a = advanced_->form();
    general_->applyCapabilities(lists_, deviceType(), modelText());
    a.cxAudio->setVisible(hasFeature(lists_.audioDeviceTypes));
    a.cxRtpTimestamps->setVisible(hasFeature(lists_.rtpTimestampsDeviceTypes));
    a.cxFieldMode->setVisible(hasFeature(lists_.fieldModeDeviceTypes));
    a.cxRTSPOverTCP->setVisible(hasFeature(lists_.rtspOverTcpDeviceTypes));
    a.cxRTSPOverHTTPS->setVisible(hasFeature(lists_.rtspOverHttpsDeviceTypes));
    a.cxFastConnect->setVisible(hasFeature(lists_.fastConnectDeviceTypes));
    a.cxDeinterlace->setVisible(hasFeature(lists_.deinterlaceDeviceTypes));
    // These two are offered for every device type and need no list.
    a.cxOnDemandStreaming->show();
    a.cxUseVideoSmoothing->show();
    const std::string type = deviceType();
    a.cxEventVideoOnly->setVisible(type == "Tattile" || type == "Tattile STARK");
    a.cxCameraVCA->setVisible(hasFeature(lists_.cameraVcaDeviceTypes));
    streams_.setMulticastTypes(hasFeature(lists_.rtspAutoMulticastDeviceTypes),
                               hasFeature(lists_.rtspManualMulticastDeviceTypes),
                               hasFeature(lists_.passiveMulticastDeviceTypes));
    // Called directly and not through the box's signal: here after the multicast types are set,
    // and again below once the support flags are in place.
    streams_.on_cxMulticastEnabled_stateChanged(0);
    const bool multiStreaming = hasFeature(lists_.multiStreamingDeviceTypes);
    const bool multicast = hasFeature(lists_.multicastDeviceTypes);
    streams_.setMulticastSupported(multicast);
    streams_.setMultiStreamingSupported(multiStreaming);
    streams_.setStreamProfileSupported(hasFeature(lists_.multiStreamProfileDeviceTypes));
    streams_.on_cxMulticastEnabled_stateChanged(0);
    // One of the two abilities is enough for the streaming page: a type with multicast but a
    // single stream still gets it.
    const bool offered = multiStreaming || multicast;
    tabs_->showStreaming(offered);
    f.frStreamSettings->setVisible(offered);
    correction_->applyEnabled();
    edge_->applyEnabled();
}

// Resets settings the new device type does not offer, so that values() does not carry ticks the
// operator can no longer see. It reads which boxes are hidden, so applyDeviceTypeCapabilities has
// to run first.
void TSetupDevicesCamerasDetailView_::clearHiddenFields()
{
    // Clearing a box fires its change signal; with reporting off this does not lead back into
    // controlChange. The former value is restored, not simply true, so a caller that had reporting
    // off keeps it off.
    const bool reporting = reporting_;
    reporting_ = false;
    general_->clearHidden();
    Ui_CameraAdvancedTabForm& a = advanced_->form();
    for (QCheckBox* box : {a.cxAudio, a.cxRtpTimestamps, a.cxFieldMode, a.cxDeinterlace, a.cxOnDemandStreaming}) {
        // isHidden is true only for a box hidden itself. isVisible would also be false for a box
        // on a tab that is not in front, and offered settings would be lost.
        if (box->isHidden()) {
            box->setChecked(false);
        }
    }
    edge_->switchOff();
    streams_.applyCapabilities();
    reporting_ = reporting;
}

// ---- Change reporting

void TSetupDevicesCamerasDetailView_::controlChange(QObject* origin)
{
    vms_common::logger::guardedCall("TSetupDevicesCamerasDetailView_::controlChange", [&] {
        // The end of a refresh passes null. sender() then stands in, which is null itself unless a
        // slot of this object is running for a signal.
        QObject* source = origin != nullptr ? origin : sender();
        Ui_CameraGeneralTabForm& f = general_->form();
        if (!reporting_) {
            return;
        }
        // Taken before the edit is recorded, so that undoing a change is reported too: a name
        // typed back to the shown one goes from modified to unmodified, and the handler still has
        // to check the form again.
        const bool wasModified = edits_.isModified();
        edits_.take(source);
        applyDeviceTypeCapabilities();
        if (source == f.edName || source == f.cbLocation) {
            call("nameOrLocationChanged", [](ICameraDetailHandler& h) { h.nameOrLocationEdited(); });
        }
        if (source == f.cbDeviceType) {
            clearHiddenFields();
        } else if (source == advanced_->form().cxDewarpingEnabled) {
            applyDewarpingToggle();
        }
        // Comes after the hidden fields were cleared, so the default ports and the stream settings
        // are set for a form that already fits the new type.
        if (source == f.cbDeviceType) {
            general_->applyDefaultPorts(deviceType());
            streams_.applyCapabilities();
            streams_.refreshCurrentStream();
        }
        if (edits_.isModified() || wasModified) {
            call("valueChanged", [](ICameraDetailHandler& h) { h.settingsEdited(); });
        }
        if (source == f.edAddress) {
            edits_.takeAddressEdit();
        }
        if (source == f.cxUseHttps) {
            // Overwrites whatever port was there: ticking the box gives 443 and clearing it gives
            // 80, also when the operator had typed 8443.
            f.edPort->setText(f.cxUseHttps->isChecked() ? QStringLiteral("443") : QStringLiteral("80"));
        }
    });
}

// The edit is recorded first; only then is the duplicate address check switched on, and only for
// the address field.
void TSetupDevicesCamerasDetailView_::typedEditFinished(QLineEdit* edit)
{
    if (!edits_.finishTyped(edit)) {
        return;
    }
    controlChange(edit);
    // An address typed back to the one the camera has is no new address: nothing to ask about.
    if (edit == general_->form().edAddress && edits_.isAddressNew(edit->text())) {
        call("setAddressEditFinished", [](ICameraDetailHandler& h) { h.setDuplicateAddressCheck(true); });
    }
}

// The way for the dewarping circle and the stream settings, which name no source control. It skips
// controlChange, so the form is not fitted to the device type again.
void TSetupDevicesCamerasDetailView_::markModified()
{
    edits_.takeOther();
    call("valueChanged", [](ICameraDetailHandler& h) { h.settingsEdited(); });
}

void TSetupDevicesCamerasDetailView_::onStatusChanged(const vms_common::kova_core_client::status::Status* status)
{
    if (status == nullptr) {
        return;
    }
    vms_common::logger::guardedCall("TSetupDevicesCamerasDetailView_::statusChanged", [&] {
        // Only this exact value asks for a new dewarping snapshot, and only while dewarping is
        // ticked. Any other value clears the snapshot, so no old picture passes for the present
        // view.
        if (status->value == "CameraNormal") {
            if (advanced_->form().cxDewarpingEnabled->isChecked()) {
                const int id = deviceId_;
                call("requestDewarpImage", [id](ICameraDetailHandler& h) { h.requestDewarpSnapshot(id); });
            }
            return;
        }
        call("stopDewarpPreview", [](ICameraDetailHandler& h) { h.clearDewarpSnapshot(); });
    });
}

void TSetupDevicesCamerasDetailView_::changeEvent(QEvent* event)
{
    // retranslateUi renews the texts of the main form only; each tab object holds a form or texts
    // of its own and follows. The event goes on to the base class in any case.
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
        general_->retranslate();
        advanced_->retranslate();
        ptz_->retranslate();
        correction_->retranslate();
        dewarp_->retranslate();
        edge_->retranslate();
    }
    QCustomWidget::changeEvent(event);
}

// ---- Catalogue

void TSetupDevicesCamerasDetailView_::addDeviceType(const std::string& type)
{
    general_->addDeviceType(detailText(type));
}

void TSetupDevicesCamerasDetailView_::addDomeType(const std::string& protocol)
{
    ptz_->addDomeType(detailText(protocol));
}

void TSetupDevicesCamerasDetailView_::addBaudRate(const std::string& rate)
{
    ptz_->addBaudRate(detailText(rate));
}

// ---- State

void TSetupDevicesCamerasDetailView_::setViewEnabled(bool enabled)
{
    // Disabling the whole widget would disable the tab bar with it, so in read-only mode the
    // widget stays enabled and just the pages are disabled. A call with false still disables
    // everything.
    if (readOnly && enabled) {
        // Tabs can be browsed, nothing edited.
        setEnabled(true);
        tabs_->setPagesEnabled(false);
        return;
    }
    setEnabled(enabled);
    tabs_->setPagesEnabled(enabled);
}

// Two of the fields sit on the PTZ tab, the others are looked up on the general tab. Callers have
// to expect null for a field without an edit.
QLineEdit* TSetupDevicesCamerasDetailView_::fieldEdit(CameraField field) const
{
    switch (field) {
    case CameraField::domeAddress:
        return ptz_->form().edDomeAddress;
    case CameraField::homePresetTimeout:
        return ptz_->form().edHomePresetTimeout;
    default:
        return general_->fieldEdit(field);
    }
}

void TSetupDevicesCamerasDetailView_::colour(CameraField field, bool valid)
{
    // A hidden event port is not coloured, as the operator could neither see nor correct it.
    if (field == CameraField::eventPort && general_->form().edEventPort->isHidden()) {
        return;
    }
    const QString name = QString::fromLatin1(valid ? kValidColor : kInvalidColor);
    QLineEdit* edit = fieldEdit(field);
    // The custom edit takes its colour through its own setter, any other edit through its palette.
    // A null edit fails both tests and nothing happens.
    if (auto* custom = qobject_cast<QCustomLineEdit*>(edit)) {
        custom->setTextColor(name);
    } else if (edit != nullptr) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, QColor(name));
        edit->setPalette(palette);
    }
}

void TSetupDevicesCamerasDetailView_::markField(CameraField field, bool valid)
{
    colour(field, valid);
}

void TSetupDevicesCamerasDetailView_::setFieldReason(CameraField field, const QString& reason)
{
    if (field == CameraField::address) {
        general_->showAddressReason(reason);
        return;
    }
    // A field for which init() added no reason gives null here, and the text is dropped.
    if (FieldCheck* check = reasons_.checkOf(fieldEdit(field))) {
        check->showReason(reason);
    }
}

void TSetupDevicesCamerasDetailView_::setAddressInvalidShown(bool shown)
{
    general_->setAddressInvalidShown(shown);
}

void TSetupDevicesCamerasDetailView_::showNotice(const std::string& text)
{
    // Keeps the text after the box is gone, since the box deletes itself when it is closed. open()
    // returns at once, so the caller goes on while the notice is still showing.
    lastNotice_ = text;
    auto* box = new QCustomMessageBox(QMessageBox::Information, QString(), detailText(text), QMessageBox::Ok, this,
                                      Qt::FramelessWindowHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// ---- Values

std::string TSetupDevicesCamerasDetailView_::deviceType() const
{
    return general_->deviceType();
}

// applyDeviceTypeCapabilities and values() both read the model here, so an edited address affects
// the offered settings and the saved values alike.
std::string TSetupDevicesCamerasDetailView_::modelText() const
{
    return edits_.isAddressEdited() ? kDetailNoValue : general_->model();
}

CameraDetailValues TSetupDevicesCamerasDetailView_::values() const
{
    CameraDetailValues v;
    general_->write(v);
    // Type, brand and model are set after the general tab has written its values, so that "-"
    // replaces the old brand and model once the address was edited.
    v.deviceType = deviceType();
    v.brand = edits_.isAddressEdited() ? kDetailNoValue : general_->brand();
    v.model = modelText();
    v.dualStreaming = streams_.isDualStreaming();
    advanced_->write(v);
    dewarp_->write(v);
    ptz_->write(v);
    correction_->write(v);
    edge_->write(v);
    return v;
}

std::vector<vms_common::kova_core::TDeviceStreamInfo> TSetupDevicesCamerasDetailView_::streams() const
{
    return streams_.streams();
}
