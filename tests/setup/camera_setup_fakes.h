// Recording fakes of the camera page's views and editors, and a fixture that builds the controller over
// them with a packet sender that keeps every packet's bytes.
#pragma once

#include "client/setup/camera/setup_devices_cameras_ctrl.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/devices/dome/dome_network.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/http/http_message.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstring>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace camera_setup_test {

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TDeviceStreamInfo;

// Replaces what surrounds the camera controller with fakes that answer from public fields and
// write their calls to one shared CallLog, so the order of calls across different fakes can be
// checked. The fixture hands the fakes to the controller, and start() binds it to a server and
// picks a camera. A test then changes the form through edit() or sets fields directly, and the
// controller reads them back through values() and similar getters. Packets the controller sends
// are parsed by readSentPacket and stored in the fixture, while BoxAnswerer clicks the modal boxes
// that would otherwise block a test.
struct CallLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
    // Counts calls that start with the prefix, as rfind from position 0 can match only there.
    // "config.add" also counts "config.addCopy uid-2", so end the prefix with a space to tell them
    // apart; an empty prefix counts everything.
    size_t count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const std::string& call : calls) {
            n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

// Keeps the current uid and one selection callback. It does not check that a selected uid is among
// its rows.
class FakeCameraList : public ICameraListView {
public:
    explicit FakeCameraList(CallLog& log) : log_(log) {}
    void setServerId(uint64_t serverId) override { log_.add("list.server " + std::to_string(serverId)); }
    void setSelectionCallback(std::function<void(const std::string&)> callback) override { select_ = callback; }
    std::string currentUid() const override { return current_; }
    // Clears silently: the selection callback is not called and nothing is logged.
    void clearCurrentUid() override { current_.clear(); }
    // The uid is stored before the callback runs, so a callback that asks currentUid() gets the
    // new one. Selecting the same uid again calls the callback again.
    void setCurrentUid(const std::string& uid) override
    {
        current_ = uid;
        log_.add("list.select " + uid);
        // Empty until the controller has installed its callback.
        if (select_) {
            select_(uid);
        }
    }
    // An empty list gives "-" rather than an empty string.
    std::string firstUid() const override { return rows.empty() ? "-" : rows.front(); }
    void refilter() override {}
    void subscribeStatus(const std::string& uid) override { log_.add("list.subscribe " + uid); }
    void unsubscribeStatus(const std::string& uid) override { log_.add("list.unsubscribe " + uid); }
    void setShown(bool) override {}

    // What the operator does: picks a row.
    void pick(const std::string& uid) { setCurrentUid(uid); }

    // Filled by the fixture's start() in the order of its cameras; a test that changes it also
    // changes firstUid().
    std::vector<std::string> rows;

private:
    CallLog& log_;
    std::function<void(const std::string&)> select_;
    std::string current_;
};

// Form, stream rows and flags are public, so a test can set what the controller will read and look
// at what it has set.
class FakeCameraDetail : public ICameraDetailView {
public:
    explicit FakeCameraDetail(CallLog& log) : log_(log) {}
    void addDeviceType(const std::string& type) override { deviceTypes.push_back(type); }
    void addDomeType(const std::string& protocol) override { domeTypes.push_back(protocol); }
    void addBaudRate(const std::string& rate) override { baudRates.push_back(rate); }
    CameraCapabilityLists& capabilityLists() override { return lists; }

    // The form fills its controls from the camera, as the real one does for the fields tests read.
    void showCamera(const TDeviceSettings* camera) override
    {
        // A null camera is recorded as -1. The form then keeps its previous values, but the edited
        // flag is still cleared.
        shown = camera != nullptr ? camera->id->getInteger() : -1;
        log_.add("detail.show " + std::to_string(shown));
        if (camera != nullptr) {
            // Only these nine fields follow the camera; the others keep what a test wrote there
            // earlier.
            form.name = camera->CameraName->getText();
            form.address = camera->CameraAddress->getText();
            form.deviceType = camera->CameraType->getText();
            form.location = camera->LocationName->getText();
            form.port = camera->CameraPort->getText();
            form.eventPort = camera->EventPort->getText();
            form.eventHost = camera->EventHost->getText();
            form.maxStorage = camera->StoreMaxDiskUse->getText();
            form.channel = camera->CameraStream->getText();
        }
        // Showing a camera drops the edited state, so a test has to make its edits after the
        // selection.
        edited = false;
    }
    int shownId() const override { return shown; }
    CameraDetailValues values() const override { return form; }
    std::vector<TDeviceStreamInfo> streams() const override { return streamRows; }
    bool isEdited() const override { return edited; }
    // Sets the flag only; unlike edit(), it does not report to the handler.
    void setEdited(bool on) override { edited = on; }
    // Keeps the last mark of each field. A field that was never marked has no entry, which differs
    // from one marked invalid.
    void markField(CameraField field, bool valid) override { marks[field] = valid; }
    void setFieldReason(CameraField field, const QString& reason) override { reasons[field] = reason; }
    void setAddressInvalidShown(bool on) override { addressInvalidShown = on; }
    void setViewEnabled(bool on) override { enabled = on; }
    void setShown(bool) override {}
    int currentTab() const override { return tab; }
    int currentPresetRow() const override { return presetRow; }
    std::pair<int, int> thumbnailFrameSize() const override { return frameSize; }
    void showThumbnail(const vms_common::kova_core::TDatabaseImage* picture) override
    {
        // Packs the size into one number: 320 x 180 becomes 3200180, and no picture is -1. Sizes
        // stay distinct as long as the height is below 10000.
        thumbnail = picture != nullptr ? picture->width * 10000 + picture->height : -1;
        log_.add(picture != nullptr ? "detail.thumbnail " + std::to_string(picture->id) : "detail.thumbnail none");
    }
    void showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture) override
    {
        snapshotShown = picture != nullptr;
    }
    DewarpGraphicsView* dewarpView() override { return dewarp; }
    std::pair<int, int> panTiltPadSize() const override { return padSize; }
    void placeLiveImage(int frameTab, bool referenceButton) override
    {
        log_.add("detail.liveImage " + std::to_string(frameTab) + (referenceButton ? " button" : ""));
    }
    void showNotice(const std::string& text) override { notices.push_back(text); }
    void setReferenceImageHandler(std::function<void()> handler) override { referenceImage = std::move(handler); }

    // What the operator does: changes a control, and the form reports it.
    void edit(ICameraDetailHandler& handler, const std::function<void(CameraDetailValues&)>& change)
    {
        change(form);
        edited = true;
        handler.settingsEdited();
    }

    std::vector<std::string> deviceTypes;
    std::vector<std::string> domeTypes;
    std::vector<std::string> baudRates;
    CameraCapabilityLists lists;
    CameraDetailValues form;
    std::vector<TDeviceStreamInfo> streamRows;
    std::map<CameraField, bool> marks;
    std::map<CameraField, QString> reasons;
    bool edited = false;
    bool addressInvalidShown = false;
    bool enabled = true;
    int shown = -1;
    int tab = 0;
    int presetRow = -1;
    // Fixed sizes in place of real widget geometry; a test can change them before the controller
    // asks.
    std::pair<int, int> frameSize{320, 180};
    std::pair<int, int> padSize{200, 200};
    int thumbnail = -1;
    bool snapshotShown = false;
    // Null unless a test supplies a view, so the controller meets a page without a dewarp view by
    // default.
    DewarpGraphicsView* dewarp = nullptr;
    std::vector<std::string> notices;
    // The reference-image button's handler the controller installed.
    std::function<void()> referenceImage;

private:
    CallLog& log_;
};

// One value serves both directions: what the controller shows is what it reads back, and a test
// can also set it directly. Clearing the pins leaves it as it is.
class FakeGeoLocation : public ICameraGeoLocationView {
public:
    void clearPins() override {}
    void showLocation(const CameraGeoLocation& shown) override { value = shown; }
    CameraGeoLocation location() const override { return value; }
    CameraGeoLocation value;
};

// The active flag is set by the test alone; no call from the controller changes it.
class FakeVca : public IVcaRuleSetEditor {
public:
    explicit FakeVca(CallLog& log) : log_(log) {}
    bool isVcaActive() const override { return active; }
    void storeRuleSets() override { log_.add("vca.store"); }
    void setLiftPrivacyMask(bool lift) override { log_.add(std::string("vca.lift ") + (lift ? "1" : "0")); }
    void setServerList(vms_common::kova_core_client::TKovaServerList* given) override { servers = given; }
    void show(uint64_t serverId, int deviceId) override
    {
        log_.add("vca.show " + std::to_string(serverId) + "/" + std::to_string(deviceId));
    }
    void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t bound) override
    {
        // The bound server is logged after the path, so a test can see which server the reply was
        // handed over with.
        log_.add("vca.reply " + reply.pathText() + " " + std::to_string(bound));
    }
    bool active = false;
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;

private:
    CallLog& log_;
};

class FakeDorsk : public IObjectCountingEditor {
public:
    explicit FakeDorsk(CallLog& log) : log_(log) {}
    bool isDorskActive() const override { return active; }
    // All three conditions must hold. With loaded 42/2, asking for 42/3 or 43/2 gives false, and
    // so does any question while loaded is false.
    bool holdsConfigurationOf(uint64_t server, int id) const override
    {
        return loaded && server == loadedServer && id == loadedId;
    }
    void store() override { log_.add("dorsk.store"); }
    void setLiftPrivacyMask(bool lift) override { log_.add(std::string("dorsk.lift ") + (lift ? "1" : "0")); }
    void setServerList(vms_common::kova_core_client::TKovaServerList* given) override { servers = given; }
    void show(uint64_t serverId, int deviceId) override
    {
        log_.add("dorsk.show " + std::to_string(serverId) + "/" + std::to_string(deviceId));
    }
    // The bound server is left out of the log here, unlike in FakeVca.
    void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t /*bound*/) override
    {
        log_.add("dorsk.reply " + reply.pathText());
    }
    bool active = false;
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;
    bool loaded = false;
    uint64_t loadedServer = 0;
    int loadedId = -1;

private:
    CallLog& log_;
};

// Store and revert leave separate entries, so a test can tell which way pending mask changes went.
class FakePrivacy : public IPrivacyMaskEditor {
public:
    explicit FakePrivacy(CallLog& log) : log_(log) {}
    void store() override { log_.add("privacy.store"); }
    void revert() override { log_.add("privacy.revert"); }
    void setServerList(vms_common::kova_core_client::TKovaServerList* given) override { servers = given; }
    void show(uint64_t serverId, int deviceId) override
    {
        log_.add("privacy.show " + std::to_string(serverId) + "/" + std::to_string(deviceId));
    }
    void handleReply(const vms_common::network::HttpRequestPayload& reply) override
    {
        log_.add("privacy.reply " + reply.pathText());
    }
    vms_common::kova_core_client::TKovaServerList* servers = nullptr;

private:
    CallLog& log_;
};

// Adding and removing log just the uid, so a test that cares about other values of the camera
// needs another way to see them.
class FakeConfigObjects : public ICameraConfigObjects {
public:
    explicit FakeConfigObjects(CallLog& log) : log_(log) {}
    void addCamera(const TDeviceSettings& camera) override { log_.add("config.add " + camera.CameraUid->getText()); }
    void addCameraCopy(const TDeviceSettings& camera) override
    {
        log_.add("config.addCopy " + camera.CameraUid->getText());
    }
    void removeByUid(const std::string& uid) override { log_.add("config.remove " + uid); }
    void setNameAndLocation(const std::string& uid, const std::string& name, const std::string& location) override
    {
        // For camera 2 renamed to "Gate 2" in "Hall" the entry reads "config.names uid-2 Gate 2 @
        // Hall".
        log_.add("config.names " + uid + " " + name + " @ " + location);
    }

private:
    CallLog& log_;
};

class FakeDeviceGroups : public IDeviceGroupQuery {
public:
    explicit FakeDeviceGroups(CallLog& log) : log_(log) {}
    // The answer comes inside the call, before query() returns. With silent set, the query is
    // logged but the callback is never called, which plays a server that does not reply.
    void query(int deviceId, uint64_t serverId, std::function<void(Membership)> answer) override
    {
        log_.add("groups.query " + std::to_string(deviceId) + "/" + std::to_string(serverId));
        if (!silent) {
            answer(membership);
        }
    }
    void removeDevice(uint64_t serverId, int deviceId) override
    {
        log_.add("groups.remove " + std::to_string(deviceId) + "/" + std::to_string(serverId));
    }
    bool silent = false;
    Membership membership = Membership::notMember;

private:
    CallLog& log_;
};

// The page's previews with one real network dome behind every tab that has a preview; the dome's 44-byte
// records are kept as eleven 32-bit fields (address, code, the move's three kept values, six parameters).
class FakePreviews : public ICameraPreviews {
public:
    // The log reference is declared before the dome and so is initialized first, as members follow
    // their declaration order.
    explicit FakePreviews(CallLog& log) : log_(log), dome(std::make_shared<vms_common::dome::TDomeNetwork>())
    {
        dome->setAddress(1);
        // The lambda holds this, so the dome must not send once the fake is gone.
        dome->commandSender = [this](const uint8_t* bytes, int32_t count) {
            // A command of another length is kept as eleven zeros, so the number of records still
            // equals the number of commands sent.
            std::array<int32_t, 11> fields{};
            if (count == 44) {
                // Eleven fields of 4 bytes make 44. The copy avoids reading 32-bit values from a
                // byte pointer that may not be aligned, and takes them in the machine's byte
                // order.
                std::memcpy(fields.data(), bytes, 44);
            }
            records.push_back(fields);
        };
    }
    void start(uint64_t serverId, int deviceId, int tab) override
    {
        log_.add("previews.start " + std::to_string(serverId) + "/" + std::to_string(deviceId) + " tab " +
                 std::to_string(tab));
    }
    void stop() override { log_.add("previews.stop"); }
    void setPrivacyMasksShown(bool shown) override { log_.add(std::string("previews.masks ") + (shown ? "1" : "0")); }
    // Kept so that a test can call them itself and play a viewer being activated or released.
    void setViewerCallbacks(CameraViewerActivated givenActivated, CameraViewerReleased givenReleased) override
    {
        activated = std::move(givenActivated);
        released = std::move(givenReleased);
    }
    std::shared_ptr<vms_common::dome::TDomeBase> domeOfTab(int tab) const override
    {
        // Tabs 0 to 7, 10 and 11 have a preview; 8, 9, negative numbers and anything above 11 give
        // null.
        const bool previewed = (tab >= 0 && tab <= 7) || tab == 10 || tab == 11;
        // Every tab with a preview returns the same dome, so records from different tabs end up in
        // one list. Clearing withDome takes it away from all of them.
        return previewed && withDome ? dome : nullptr;
    }

    bool withDome = true;
    std::vector<std::array<int32_t, 11>> records;
    CameraViewerActivated activated;
    CameraViewerReleased released;

private:
    CallLog& log_;

public:
    std::shared_ptr<vms_common::dome::TDomeNetwork> dome;
};

// One packet given to the sender, with its fields as (id, 32-bit value or text).
struct SentPacket {
    uint32_t command = 0;
    // Holds every field's id in packet order, duplicates included, even where the value itself is
    // not kept.
    std::vector<uint32_t> fieldIds;
    // Holds the 4-byte fields other than the text field; if an id occurs twice, the later value
    // replaces the earlier one.
    std::map<uint32_t, int32_t> ints;
    std::string text;  // field 0x40110014
};

// Turns a packet into plain values that do not depend on its lifetime. It calls finish() on the
// caller's packet, but walks the items of a copy.
inline SentPacket readSentPacket(vms_common::network::TNVPacket& packet)
{
    packet.finish();
    vms_common::network::TNVPacket copy(packet);
    SentPacket sent;
    sent.command = copy.commandId();
    for (const vms_common::network::NVItem& item : copy.items()) {
        sent.fieldIds.push_back(item.id);
        // Tested before the size, so that a text of exactly 4 bytes is not taken for a number.
        if (item.id == 0x40110014) {
            sent.text = vms_common::network::nvItemText(item);
        } else if (item.size == 4) {
            int32_t value = 0;
            // Copied bytewise because the item's data need not be aligned for a 32-bit read.
            std::memcpy(&value, item.data, 4);
            sent.ints[item.id] = value;
        }
    }
    return sent;
}

// Answers the next modal message box with the button, from the event loop, and keeps its text.
class BoxAnswerer {
public:
    // Returns at once, so call it before the action that opens the box. The timer then fires in
    // the event loop that the modal box runs while it blocks the caller.
    void answerNext(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, &context_, [this, button] { tryAnswer(button, 0); });
    }
    std::vector<std::string> texts;

private:
    // Owns the pending tries, so that they end with the answerer.
    QObject context_;

    // Looks for the box again about every millisecond, for attempts 0 to 2000, so it waits at
    // least two seconds. After that it gives up without an error, and texts gets no entry.
    void tryAnswer(QMessageBox::StandardButton button, int attempt)
    {
        // The cast gives null both when no modal widget is open and when it is of another type;
        // either way the search goes on.
        auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            if (attempt < 2000) {
                QTimer::singleShot(1, &context_, [this, button, attempt] { tryAnswer(button, attempt + 1); });
            }
            return;
        }
        // The text is read before the click, since the click can end the box.
        texts.push_back(box->messageBox()->text().toStdString());
        // The box must really have this standard button: button() returns null for one it lacks.
        box->messageBox()->button(button)->click();
    }
};

// A camera record as a server's list holds it.
inline TDeviceSettings* makeCamera(int id, const std::string& name, const std::string& address,
                                   const std::string& type = "Axis", uint64_t serverId = 42)
{
    // Returned as a raw pointer; start() passes it on to the server list.
    auto* camera = new TDeviceSettings();
    camera->id->setInteger(id);
    // Derived from the id, so 2 gives "uid-2". The fixture's start() builds the same string to
    // pick a camera, so both must change together.
    camera->CameraUid->setText("uid-" + std::to_string(id));
    camera->CameraName->setText(name);
    camera->CameraAddress->setText(address);
    camera->CameraType->setText(type);
    camera->LocationName->setText("Hall");
    camera->StoreMaxDiskUse->setInteger(720);
    camera->CameraStream->setInteger(1);
    camera->CameraPort->setInteger(80);
    // The default, 42, is the server that start() binds the controller to; another value makes a
    // camera of a different server.
    camera->serverId = serverId;
    return camera;
}

// Base classes are constructed before members, so what WithApp sets up exists before the fakes and
// the controller do.
class CameraCtrlFixture : public widgets_test::WithApp, public ::testing::Test {
protected:
    CameraCtrlFixture()
        : list(log), detail(log), vca(log), dorsk(log), privacy(log), configObjects(log), groups(log),
          serverList(true, true), sink(std::make_shared<vexor::test::RecordingLogSink>())
    {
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
        // Built in the body, after every view pointer is filled in. The views point at members of
        // the fixture, which therefore have to outlive the controller.
        ctrl = std::make_unique<SetupDevicesCamerasCtrl>(views);
        ctrl->commands().sendPacket = [this](vms_common::network::TNVPacket* packet) {
            // The packet is read during the call and only the parsed copy is kept. The conditional
            // below yields one of the two vectors itself, not a copy, so push_back reaches the
            // member.
            SentPacket read = readSentPacket(*packet);
            // Picture requests follow every selection; the tests of the settings see the rest only.
            (read.command == 0x400300E6 || read.command == 0x40110159 ? pictureRequests : sent).push_back(read);
        };
        ctrl->onChanged = [this](bool on) { changes.push_back(on); };
        // The logger is one instance for the whole process, so the sink added here has to be
        // removed in the destructor.
        vms_common::logger::Logger::instance().addSink(sink);
    }
    // Runs before the members are destroyed, so lines logged while the controller is torn down are
    // no longer recorded.
    ~CameraCtrlFixture() override { vms_common::logger::Logger::instance().removeSink(sink); }

    // The controller bound to server 42 with its cameras, camera `selected` picked.
    void start(std::vector<TDeviceSettings*> cameras, int selected = 0)
    {
        ctrl->init();
        ctrl->setServerId(42);
        for (TDeviceSettings* camera : cameras) {
            // The uid is read before the pointer goes to the server list.
            list.rows.push_back(camera->CameraUid->getText());
            serverList.add(camera);
        }
        ctrl->setDeviceList(&serverList);
        if (selected > 0) {
            list.pick("uid-" + std::to_string(selected));
        }
    }

    // Leaves out lines of other kinds, such as the "error" ones that tests look up through the
    // sink.
    std::vector<std::string> userLines() const
    {
        std::vector<std::string> lines;
        for (const vexor::test::RecordingLogSink::Line& line : sink->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    // Must stay above keys, which is built from it; the reverse order of destruction then ends the
    // key file object before its folder.
    vexor::test::TempDir keyFolder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder);
    // Declared before the fakes because each one that logs holds a reference to it.
    CallLog log;
    FakeCameraList list;
    FakeCameraDetail detail;
    FakeGeoLocation geo;
    FakeVca vca;
    FakeDorsk dorsk;
    FakePrivacy privacy;
    FakeConfigObjects configObjects;
    FakeDeviceGroups groups;
    FakePreviews previews{log};
    vms_common::kova_core_client::TDeviceSettingsList serverList;
    std::shared_ptr<vexor::test::RecordingLogSink> sink;
    // Declared after the fakes and the server list, so it is destroyed before them and its
    // pointers to them stay valid until its end.
    std::unique_ptr<SetupDevicesCamerasCtrl> ctrl;
    // Settings traffic only, so tests can check exact counts although selecting a camera also asks
    // for pictures.
    std::vector<SentPacket> sent;
    std::vector<SentPacket> pictureRequests;
    // Every value reported through onChanged, oldest first, so repeated reports show up too.
    std::vector<bool> changes;
    BoxAnswerer boxes;
};

}  // namespace camera_setup_test
