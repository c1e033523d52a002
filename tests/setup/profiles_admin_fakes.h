// A recording fake of the "Profiles" page's form and of the name dialog, and a fixture that builds the
// profiles controller over them with a server record (not connected) and a packet sender that keeps every
// packet's bytes.
#pragma once

#include "client/setup/camera/plavik_perspective_view.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"
#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace profiles_test {

// The form: its list shows the model's names; the test picks rows and types search texts.
class FakeProfilesForm : public TfoProfilesAdmin {
public:
    // The views become children of host, so they share one parent widget and the 640 by 480 area
    // set below, with no window system layout involved.
    FakeProfilesForm()
    {
        for (PlavikPerspectiveView* view : {&perspectiveView, &regionView}) {
            view->setParent(&host);
            // With no frame and no scroll bars the viewport fills the whole view, so mouse
            // positions a test computes from 640 by 480 need no correction for borders.
            view->setFrameShape(QFrame::NoFrame);
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        host.resize(640, 480);
        perspectiveView.setGeometry(0, 0, 640, 480);
        regionView.setGeometry(0, 0, 640, 480);
        // Both views cover the same rectangle. An explicitly hidden child stays hidden when its
        // parent is shown, so the region view appears only once something shows it.
        regionView.hide();
    }

    // The dynamic type of the model decides what is recorded: a profile list replaces the rows,
    // device settings replace the shown settings, and a model of another type is ignored without
    // raising a counter.
    void update(const GenericModel* model) override
    {
        if (const auto* list = dynamic_cast<const ProfilesAdminModel*>(model)) {
            rows.clear();
            for (const ProfileEntry& entry : list->profiles) {
                rows.push_back(entry.name);
            }
            // The row is taken over silently. Unlike pick(), this does not call
            // onProfileSelectionChanged, so a selection made by the controller is not reported
            // back to it as the operator's.
            row = list->current;
            ++listUpdates;
        } else if (const auto* settings = dynamic_cast<const ProfileDeviceSettingsModel*>(model)) {
            // The form sets every control from the model.
            shownSettings = *settings;
            // Only shownSettings has changed here. formValues, which values() returns, keeps what
            // the test or the setters put there, so the two can be compared separately.
            ++settingsUpdates;
        }
    }
    // The lambdas look at the callbacks when a view emits, not when they are connected, so
    // onPerspectiveChanged and onRegionChanged may be assigned after this call. Each further call
    // would connect the views again and report one change several times, which the inits counter
    // makes visible.
    void initForm() override
    {
        ++inits;
        perspectiveView.init();
        regionView.init();
        QObject::connect(&perspectiveView, &PlavikPerspectiveView::changed, [this] {
            if (onPerspectiveChanged) {
                onPerspectiveChanged();
            }
        });
        QObject::connect(&regionView, &PlavikPerspectiveView::changed, [this] {
            if (onRegionChanged) {
                onRegionChanged();
            }
        });
    }
    ProfileFormValues values() const override { return formValues; }
    void setStorageMode(int mode) override
    {
        // Mode 1 turns storageMotion on and every other mode turns it off, so mode 2 gives false.
        // The next values() call returns the result; onControlChanged is not raised, because this
        // is the controller's change and not the operator's.
        formValues.storageMotion = mode == 1;
        storageModes.push_back(mode);
    }
    void setMotionActive(bool on) override { formValues.motionActive = on; }
    void setThermalTabShown(bool on) override { thermalTab.push_back(on); }
    void setSettingsTabsEnabled(bool on) override { tabsEnabled.push_back(on); }
    void setSettingsStatus(const QString& text) override { settingsStatus.push_back(text.toStdString()); }
    void setFramerateRowShown(bool on) override { framerateRow.push_back(on); }
    void setCroppingAvailable(bool on) override { croppingAvailable.push_back(on); }
    PlavikPerspectiveView& plavikPerspectiveView() override { return perspectiveView; }
    PlavikPerspectiveView& sarnelRegionView() override { return regionView; }
    QWidget* previewFrame() override { return &previewHost; }
    ProfileMaskView visibleMask() const override { return shownMask; }

    // The operator switches a "Show masks:" radio button on.
    void showMask(ProfileMaskView mask)
    {
        // The mask is stored before the callback runs, so a handler that asks visibleMask() gets
        // the new choice.
        shownMask = mask;
        if (onVisibleMaskChanged) {
            onVisibleMaskChanged();
        }
    }

    // The operator changes a control: its value, then the form's report.
    template <typename Edit>
    void change(ProfileControl control, Edit edit)
    {
        // The edit works on formValues by reference and finishes before the report. A handler that
        // calls values() inside onControlChanged therefore sees the new number, for example 70
        // after an edit that sets osdBarOpacity to 70.
        edit(formValues);
        if (onControlChanged) {
            onControlChanged(control);
        }
    }
    void setReadOnly(bool on) override { readOnly = on; }
    void setShown(bool on) override { shown = on; }
    void setFormEnabled(bool on) override { enabled = on; }
    int currentProfileRow() const override { return row; }
    std::string searchText() const override { return search; }
    // Stands in for a device box that selects its first entry when it is refilled. With deviceUids
    // {"uid-3", "uid-4"} the call reports "uid-3" before it returns; with an empty list it reports
    // nothing. Tests must therefore fill deviceUids before the filter is set.
    void setDeviceServerFilter(const std::string& serverId) override
    {
        serverFilter = serverId;
        if (!deviceUids.empty() && onDeviceChosen) {
            onDeviceChosen(deviceUids.front());
        }
    }

    // The number is not checked against rows, and picking the row that is already current reports
    // again. row is written first because the callback carries no argument and its handler has to
    // ask currentProfileRow().
    void pick(int r)
    {
        row = r;
        if (onProfileSelectionChanged) {
            onProfileSelectionChanged();
        }
    }
    void type(const std::string& text)
    {
        // Stored before the callback for the same reason as in pick(): the handler gets the text
        // only through searchText().
        search = text;
        if (onSearchChanged) {
            onSearchChanged();
        }
    }

    std::vector<std::string> rows;
    // Stays -1, no selection, until a list model arrives or a test picks a row.
    int row = -1;
    std::string search;
    std::string serverFilter;
    std::vector<std::string> deviceUids;
    bool readOnly = false;
    bool shown = true;
    bool enabled = false;
    int inits = 0;
    int listUpdates = 0;
    ProfileFormValues formValues;
    ProfileDeviceSettingsModel shownSettings;
    int settingsUpdates = 0;
    // The vectors here keep every call in order and not just the last value, so a test can also
    // tell that a call was repeated or not made at all.
    std::vector<int> storageModes;
    std::vector<bool> thermalTab;
    std::vector<bool> tabsEnabled;
    // Every status the controller gave, in order.
    std::vector<std::string> settingsStatus;
    std::vector<bool> framerateRow;
    std::vector<bool> croppingAvailable;
    ProfileMaskView shownMask = ProfileMaskView::none;
    // The declaration order matters: members are destroyed in reverse, so both views go before
    // host and detach themselves from it. If host went first, it would delete its children, which
    // are members and were not made with new.
    QWidget host;
    QWidget previewHost;
    PlavikPerspectiveView perspectiveView;
    PlavikPerspectiveView regionView;
};

// The name dialog: offers the scripted names one after the other to the controller's check, as an operator
// who reads each refusal and types again; accepts the first one the check takes, or is cancelled.
class ScriptedNameDialog : public TfoAddItem {
public:
    // The script lives outside the dialog, because the controller's factory hands out a new dialog
    // each time and its results must outlast it. Nothing resets it between runs: messages and runs
    // add up, and names are offered from the first one again.
    struct Script {
        std::vector<std::string> names;
        std::vector<std::string> messages;  // the check's refusals, in order
        std::string label;
        std::string initialName;
        std::string objectName;
        int runs = 0;
    };

    // Keeps a reference only, so the script must outlive the dialog.
    explicit ScriptedNameDialog(Script& script) : script_(script) {}

    QWidget* widget() override { return &widget_; }
    void setLabel(const std::string& caption) override { script_.label = caption; }
    void setName(const std::string& name) override { script_.initialName = name; }
    // The validator text is dropped; in this fake onCheckName alone decides whether a name is
    // taken.
    void setValidator(const std::string&) override {}
    // With names {"Day", "Night"} and a check that refuses "Day", one message is stored, name()
    // becomes "Night" and the result is true. An empty list returns false without asking the
    // check, which plays a cancelled dialog. If onCheckName is not set, every name counts as
    // refused with an empty message.
    bool execute() override
    {
        ++script_.runs;
        // Read while the dialog runs, since widget_ disappears together with the dialog.
        script_.objectName = widget_.objectName().toStdString();
        for (const std::string& name : script_.names) {
            std::string message;
            if (onCheckName && onCheckName(name, message)) {
                accepted_ = name;
                return true;
            }
            script_.messages.push_back(message);
        }
        return false;
    }
    std::string name() const override { return accepted_; }
    void showNameValidity(bool) override {}

private:
    Script& script_;
    QWidget widget_;
    std::string accepted_;
};

// One packet given to the sender: its bytes and its fields.
struct ProfilesSentPacket {
    uint32_t command = 0;
    std::vector<uint8_t> bytes;
    // Keeps every field id in packet order, repeats included, while ints keeps only the last value
    // of a repeated id.
    std::vector<uint32_t> fieldIds;
    std::map<uint32_t, int32_t> ints;
    std::string text;  // field 0x40110014
};

// Answers the next modal message box with the button and keeps its title and text.
class ProfilesBoxAnswerer {
public:
    // Call this before the code that opens the box. A modal box blocks its caller in an event loop
    // of its own, and that loop is what fires the timer queued here.
    void answerNext(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, &context_, [this, button] { tryAnswer(button, 0); });
    }
    std::vector<std::string> texts;
    std::vector<std::string> titles;

private:
    // Context of the timers: when it is destroyed, Qt drops the calls still waiting, so no lambda
    // runs with a dangling this.
    QObject context_;

    void tryAnswer(QMessageBox::StandardButton button, int attempt)
    {
        // The cast gives null both when no modal widget is up and when the active one is of
        // another class; either way the search goes on.
        auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Tries again about every millisecond, up to 2000 times. After that it gives up
            // quietly, and the test sees it from texts staying empty.
            if (attempt < 2000) {
                QTimer::singleShot(1, &context_, [this, button, attempt] { tryAnswer(button, attempt + 1); });
            }
            return;
        }
        // Text and title are copied before the click, because the click can close the box. The box
        // must offer the requested standard button, as QMessageBox::button() returns null for one
        // it does not have.
        texts.push_back(box->messageBox()->text().toStdString());
        titles.push_back(box->windowTitle().toStdString());
        box->messageBox()->button(button)->click();
    }
};

// A translation catalogue of a few texts, installed for the lifetime of the object.
class ProfilesTestTranslator : public QTranslator {
public:
    // Holds bare pointers, so the strings must outlive the translator; string literals do.
    struct Row {
        const char* context;
        const char* source;
        const char* translation;
    };
    explicit ProfilesTestTranslator(std::vector<Row> rows) : rows_(std::move(rows))
    {
        QCoreApplication::installTranslator(this);
    }
    ~ProfilesTestTranslator() override { QCoreApplication::removeTranslator(this); }
    // No catalogue file is loaded, so the base class would report an empty translator, and Qt
    // sends no language change event when it installs one of those.
    bool isEmpty() const override { return false; }
    // Context and source must both match exactly, and the first matching row wins; disambiguation
    // and plural count are ignored. The null string at the end tells Qt to ask the next translator
    // and finally to use the source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        for (const Row& row : rows_) {
            if (std::strcmp(row.context, context) == 0 && std::strcmp(row.source, source) == 0) {
                return QString::fromUtf8(row.translation);
            }
        }
        return QString();
    }

private:
    std::vector<Row> rows_;
};

// Id 3 gives "uid-3" and "Camera 3". Tests rely on this pattern when they fill the form's
// deviceUids by hand.
inline vms_common::kova_core::TDeviceSettings* profilesDevice(int id, const std::string& type = "Axis")
{
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->id->setInteger(id);
    device->CameraUid->setText("uid-" + std::to_string(id));
    device->CameraName->setText("Camera " + std::to_string(id));
    device->CameraType->setText(type);
    // The same number as the fixture's server.serverId, which ties the device to that server.
    device->serverId = 42;
    return device;
}

// The constructor only wires the controller. start() or startWithDevice() binds it to data, so a
// test can prepare the form and the dialog script first.
class ProfilesCtrlFixture : public widgets_test::WithApp, public ::testing::Test {
protected:
    ProfilesCtrlFixture() : serverDevices(true, true), sink(std::make_shared<vexor::test::RecordingLogSink>())
    {
        auto owned = std::make_unique<FakeProfilesForm>();
        // Taken before the move, because owned is empty afterwards. form does not own the object
        // and is valid only while the controller keeps it.
        form = owned.get();
        ctrl = std::make_unique<SetupProfilesAdminCtrl>(media, std::move(owned));
        ctrl->sendPacket = [this](vms_common::network::TNVPacket* packet) {
            // Must come before the stream is read, so that the stored bytes are those of the
            // finished packet.
            packet->finish();
            ProfilesSentPacket sent;
            sent.command = packet->commandId();
            const auto* bytes = reinterpret_cast<const uint8_t*>(packet->stream()->memory());
            sent.bytes.assign(bytes, bytes + packet->stream()->size());
            vms_common::network::TNVPacket copy(*packet);
            for (const vms_common::network::NVItem& item : copy.items()) {
                sent.fieldIds.push_back(item.id);
                // Tested before the size, since a text can be 4 bytes long too: three characters
                // and a zero byte would otherwise be stored as a number.
                if (item.id == 0x40110014) {
                    sent.text = vms_common::network::nvItemText(item);
                } else if (item.size == 4) {
                    int32_t value = 0;
                    std::memcpy(&value, item.data, 4);
                    sent.ints[item.id] = value;
                }
            }
            // Picture requests follow every choice of a device; the tests of the commands see the rest only.
            (sent.command == 0x400300E6 ? pictureRequests : packets).push_back(sent);
            // Picture requests are logged here as well, unlike in packets. The command is written
            // in decimal: 0x401100D0 appears as "send 1074856144".
            events.push_back("send " + std::to_string(sent.command));
        };
        // Every dialog refers to the fixture's one script, so a test changes dialog.names between
        // two operations.
        ctrl->list().makeNameDialog = [this] { return std::make_unique<ScriptedNameDialog>(dialog); };
        ctrl->profileActivated = [this](int index) { activated.push_back(index); };
        ctrl->selectionChanged = [this](int profile, int device) { selections.push_back({profile, device}); };
        ctrl->rowSelectionChanged = [this](bool on) { rowStates.push_back(on); };
        server.serverId = 42;
        vms_common::logger::Logger::instance().addSink(sink);
    }
    // The logger is shared by the whole process; a sink left in it would go on collecting lines
    // from later tests.
    ~ProfilesCtrlFixture() override { vms_common::logger::Logger::instance().removeSink(sink); }

    // The server's profile list as (id, name), the active one given; the controller bound to the server.
    void start(const std::vector<std::pair<int, std::string>>& list, int active = 1)
    {
        {
            // The inner scope frees the write lock before the controller is called with the list.
            kova::TWriteLocker writer(*server.Lists().profiles->lock);
            server.Lists().profiles->Clear();
            for (const auto& [id, name] : list) {
                // The order of the argument becomes the row order: in startWithDevice() row 1 is
                // "Day" with id 5, so row and id must not be confused.
                auto* profile = new vms_common::kova_core::TProfile(std::string());
                profile->setId(id);
                profile->setName(name);
                server.Lists().profiles->Add(profile);
            }
            server.Lists().profiles->setActiveProfileId(active);
        }
        ctrl->init();
        ctrl->setServer(&server);
        ctrl->setProfileList(server.Lists().profiles);
    }

    // The settings text of a packet, deciphered by the independent script with the test's site set.
    std::string decipher(const std::string& text)
    {
        const std::string python = vexor::test::findProgram("/usr/bin/python3");
        vexor::test::writeFile(keyFolder.file("profile.bin"), text);
        // The script writes its result to a second file, which is read only after exit code 0. A
        // failed run thus returns the marker text and never the result of an earlier call.
        if (kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py", "decrypt",
                                                 keys->path(), "site", keyFolder.file("profile.bin"),
                                                 keyFolder.file("profile.txt")}) != 0) {
            return "<not deciphered>";
        }
        return vexor::test::readFile(keyFolder.file("profile.txt"));
    }

    // The profile list, two devices (3 of `type`, 4), device 3 current and profile row `row` picked.
    void startWithDevice(int row = 1, const std::string& type = "Axis")
    {
        serverDevices.add(profilesDevice(3, type));
        serverDevices.add(profilesDevice(4));
        {
            // The server's own list gets the same devices as serverDevices, which stays locked
            // while it is copied.
            serverDevices.lock();
            server.Lists().devices->copyFrom(serverDevices);
            serverDevices.unlock();
        }
        // Set before start() and setServer(), so the form already has a device to report when its
        // server filter is set.
        form->deviceUids = {"uid-3", "uid-4"};
        start({{1, "Default Profile"}, {5, "Day"}, {6, "Night"}});
        ctrl->setDeviceList(&serverDevices);
        // start() has bound the server once, but before the controller had a device list; this
        // second call binds it with the devices in place.
        ctrl->setServer(&server);
        // Comes last, when profiles and devices are known. The default row 1 is profile 5, while
        // the active one is 1, so the pick is a real change.
        form->pick(row);
    }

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

    // Declared before keys, which is built from it and must be destroyed first.
    vexor::test::TempDir keyFolder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder);
    // Set by a test before the controller is made; empty: the preview plays nothing.
    std::shared_ptr<vms_common::kova_core_client::IMediaService> media;
    // server and serverDevices stand before ctrl, which is given pointers to both, so the
    // controller is destroyed while they still exist.
    vms_common::kova_core_client::TKovaServer server;
    vms_common::kova_core_client::TDeviceSettingsList serverDevices;
    std::shared_ptr<vexor::test::RecordingLogSink> sink;
    FakeProfilesForm* form = nullptr;
    std::unique_ptr<SetupProfilesAdminCtrl> ctrl;
    ScriptedNameDialog::Script dialog;
    ProfilesBoxAnswerer boxes;
    std::vector<ProfilesSentPacket> packets;
    std::vector<ProfilesSentPacket> pictureRequests;
    std::vector<std::string> events;
    std::vector<int> activated;
    std::vector<std::pair<int, int>> selections;
    std::vector<bool> rowStates;
};

}  // namespace profiles_test
