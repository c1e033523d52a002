// Recording fakes of the setup pages whose controllers are not in the tree yet: each call goes into one
// journal, in order, as "<page>.<operation>(<arguments>)", so that the tests read the order of the calls
// across pages. Pages built by the setup-mode controller note their destruction ("<page>.~").
#pragma once

#include "client/admin/statistics_page.h"
#include "client/admin/system_tab_video_decoder_view.h"
#include "client/admin/system_tab_view.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/setup/setup_page_ctrls.h"
#include "client/macros/pages/macro_list_editing.h"
#include "client/views/calendar/calendar_model.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/rights/operator_rights.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::kova_core_client {
// Declared but not defined here: the fakes take and return pointers to a server and turn them into
// "set" or "null", so they never look inside one.
class TKovaServer;
}

namespace setup_test {

using SetupOpenWebPage = std::function<void(const std::string&, int, int, int)>;
using SetupMacroDeviceChange = std::function<void(uint64_t, int, const std::string&, bool)>;
using SetupCountMacros = std::function<void(const std::string&, int&, int&)>;
using SetupRemoveFromMacros = std::function<void(const std::string&, int, int)>;
using SetupProcessSettingsRequest = std::function<void(int, int)>;
using SetupHomePreset = std::function<void(int, int, int)>;
using SetupProcessRequest = std::function<void(int, int, int, int)>;
using SetupKeyboardSettings = std::function<void(int, bool, int, bool)>;

// Ends the application setupTestApp made with the case that made it (GoogleTest's end of a case comes after
// the fixture is gone): the fixtures of this program that hold an application of their own make it when
// their case starts, and a process may hold one application at a time.
class SetupTestAppEnder : public ::testing::EmptyTestEventListener {
public:
    // Deletes the application only while it is still the running instance. If the case ended it
    // already, the kept pointer names a freed object, so it is compared but not followed. The
    // pointer is dropped either way, so a later case that makes no application through
    // setupTestApp deletes nothing here.
    void OnTestEnd(const ::testing::TestInfo& /*info*/) override
    {
        if (made_ != nullptr && QCoreApplication::instance() == made_) {
            delete made_;
        }
        made_ = nullptr;
    }
    // Takes over the application until the running case ends. It holds one pointer, which is
    // enough because setupTestApp makes a new application only when it finds none running.
    void endWithTheCase(QApplication* app) { made_ = app; }

private:
    QApplication* made_ = nullptr;
};

// The running application, else a new one to the end of the case: the cases of a batch before this one may
// have made and ended applications of their own, so a kept pointer could name one that is gone.
inline QApplication& setupTestApp()
{
    // An application made earlier in the same case, by a fixture or by a previous call, is handed
    // back as it is and is not passed to the ender, so whoever made it still ends it.
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *running;
    }
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static: locals would be gone while the application still reads them. The array ends with a
    // null pointer, as the arguments of main do.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    // GoogleTest owns the listener.
    static SetupTestAppEnder* ender = [] {
        auto* listener = new SetupTestAppEnder;
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    auto* made = new QApplication(argc, argv);
    ender->endWithTheCase(made);
    return *made;
}

// An operator with the server-management and viewer-management rights and the administrator's flag as given.
inline vms_common::kova_core_client::OperatorRights setupRights(bool server, bool viewer, bool admin)
{
    // The rights are written as ini text, one section for each right asked for. For example
    // setupRights(true, false, true) passes "[ServerManagement]\nx=1\n" and the flag 1; the viewer
    // section is then absent rather than present with a zero.
    std::string text;
    if (server) {
        text += "[ServerManagement]\nx=1\n";
    }
    if (viewer) {
        text += "[ViewerManagement]\nx=1\n";
    }
    return vms_common::kova_core_client::OperatorRights(text, std::string(), admin ? 1 : 0);
}

// Answers the next question box with the button once the nested loop runs; records its text.
class AnswerNextBox {
public:
    // Must be made before the call that opens the box, since that call blocks in the box's own
    // event loop until a button is pressed. The timer started here fires inside that loop. The box
    // has to offer the given button, because the button is looked up in the box and clicked.
    explicit AnswerNextBox(QMessageBox::StandardButton answer) : state_(std::make_shared<State>())
    {
        state_->answer = answer;
        watch(state_);
    }
    // Stays 0 while no box has been answered and becomes 1 afterwards, since the watch is not
    // started again after an answer. A test can so tell that no question came; text() and icon()
    // then still hold their initial values.
    int asked() const { return state_->asked; }
    const QString& text() const { return state_->text; }
    QMessageBox::Icon icon() const { return state_->icon; }

private:
    // Shared between this object and the pending timer call, so the timer may fire after the
    // object is gone without touching freed memory.
    struct State {
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        int asked = 0;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    static void watch(const std::shared_ptr<State>& state)
    {
        // A zero timer runs at the next turn of whichever event loop is active, the box's nested
        // one included. The lambda holds its own reference to the state: while the AnswerNextBox
        // lives the count is at least 2, and once it is destroyed only the timer's copy is left,
        // which ends the polling.
        QTimer::singleShot(0, [state] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            // Checked before the box is touched, so a watch left over from an earlier question
            // does not press a button in a later box that belongs to another AnswerNextBox.
            if (state.use_count() == 1) {
                return;  // its question is over
            }
            if (box == nullptr) {
                watch(state);  // not open yet: look again once the loop has run
                return;
            }
            // The text and icon are copied before the click, since the click closes the box and
            // lets the blocked caller go on, after which the box may be destroyed.
            ++state->asked;
            state->text = box->messageBox()->text();
            state->icon = box->messageBox()->icon();
            box->messageBox()->button(state->answer)->click();
        });
    }
    std::shared_ptr<State> state_;
};

// The counted text of a packet (field 0x40110014: a little-endian byte count, then the bytes); empty
// without one.
inline std::string countedText(const vms_common::network::TNVPacket& packet)
{
    const vms_common::network::NVItem* item = packet.findItem(0x40110014);
    // Four bytes are the least that hold the count. The check also keeps the subtraction of 4
    // below from going under zero.
    if (item == nullptr || item->size < 4) {
        return std::string();
    }
    // The count is put together byte by byte, so the result does not depend on the byte order of
    // the machine. Each byte is widened to 32 unsigned bits before its shift; a top byte of 0x80
    // or more shifted by 24 as a signed int would not fit.
    const uint32_t count = static_cast<uint32_t>(item->data[0]) | static_cast<uint32_t>(item->data[1]) << 8 |
                           static_cast<uint32_t>(item->data[2]) << 16 | static_cast<uint32_t>(item->data[3]) << 24;
    // Compares with the bytes left after the count instead of adding 4 to the count, which could
    // wrap for a huge value. An item of 7 bytes with count 3 has 7 - 4 = 3 bytes of text and is
    // accepted; with count 4 it gives an empty string. Bytes beyond the count are ignored.
    if (count > static_cast<uint32_t>(item->size) - 4) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(item->data) + 4, count);
}

// The one record that the fakes of a test share by reference, so calls to different pages stand in
// the order in which they happened. It has to outlive every fake that writes to it, because pages
// write their "~" entry while they are being destroyed.
class Journal {
public:
    void add(const std::string& call) { calls.push_back(call); }
    // Usually called once the set-up is done, so that the entries of the building and wiring do
    // not mix with those of the step under test.
    void clear() { calls.clear(); }
    // Matches the whole entry, arguments included: after "pos.reset(1)" was recorded, neither
    // "pos.reset" nor "pos.reset(2)" is found. Use starting() to look for a call whatever its
    // arguments.
    bool contains(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    size_t count(const std::string& call) const
    {
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // The position of the first such call; calls.size() when there is none.
    size_t indexOf(const std::string& call) const
    {
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }
    // The calls that begin with the prefix, in order.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // For an entry shorter than the prefix, compare takes what there is and reports a
            // difference, so no length check is needed. The dot belongs in the prefix of a page:
            // "devices." also gathers the "devices.cameras." entries, but not those of
            // "deviceGroups.".
            if (call.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    // Open to the tests, which may compare the whole sequence at once. Entries are only appended,
    // so an index stays valid until clear().
    std::vector<std::string> calls;
};

// The overloads give the journal's spelling of an argument, and SETUP_FAKE1 picks one by the
// declared type of the parameter. A type that none of them takes has to be written out by hand in
// its fake.
inline std::string setupArg(bool value)
{
    return value ? "true" : "false";
}
inline std::string setupArg(int value)
{
    return std::to_string(value);
}
// Needed beside the int overload: a uint64_t converts equally well to bool and to int, so without
// this one the call would be ambiguous. It also keeps server ids above the int range whole.
inline std::string setupArg(uint64_t value)
{
    return std::to_string(value);
}
// Taken only for a real std::string. A string literal would go to the pointer overload, a built-in
// conversion being preferred to a constructor, and would be journalled as "set"; wrap literals in
// std::string first.
inline std::string setupArg(const std::string& value)
{
    return value;
}
// An address differs from run to run, so the journal says only whether there was a pointer. A test
// that cares which object was passed has to check it by other means.
inline std::string setupArg(const void* pointer)
{
    return pointer ? "set" : "null";
}

// Base of the fakes that have a page widget. It is a template so that one body can implement the
// common page calls for each page interface. The name given here is the prefix of the page's
// journal entries and the object name of its widget.
template <typename Base>
class FakePage : public Base {
public:
    // The widget starts without a parent, so the fake owns it until a page area takes it in.
    FakePage(Journal& journal, std::string name) : journal(journal), name(std::move(name)), widget(new QWidget)
    {
        // Reads the member through this->, since the parameter of the same name has already been
        // moved from.
        widget->setObjectName(QString::fromStdString(this->name));
    }
    // Notes the end first, so "<page>.~" stands before anything the widget's deletion may set off.
    // If the page area has already deleted the widget, the QPointer is null and the delete does
    // nothing.
    ~FakePage() override
    {
        rec("~");
        delete widget.data();
    }
    QWidget* pageWidget() override { return widget.data(); }
    void showPage(bool show) override
    {
        // The call is recorded even when the widget is already gone; only the change of visibility
        // is skipped then. With a live widget a test can check both the journal and the widget's
        // own state.
        rec("showPage(" + setupArg(show) + ")");
        if (widget) {
            widget->setVisible(show);
        }
    }
    // Read-only and enabled are journalled but not applied, so the widget's own enabled state says
    // nothing about these calls.
    void setPageReadOnly(bool readOnly) override { rec("setPageReadOnly(" + setupArg(readOnly) + ")"); }
    void setPageEnabled(bool enabled) override { rec("setPageEnabled(" + setupArg(enabled) + ")"); }

    // Const so that const members of a fake can record too; the journal is held by reference, and
    // writing to it does not change the fake itself.
    void rec(const std::string& what) const { journal.add(name + "." + what); }

    Journal& journal;
    std::string name;
    // The page area may take it over and delete it first.
    QPointer<QWidget> widget;
};

// Adds the unsaved-changes side of a page. The test plays the user: it sets changed and calls
// changeCallback itself, as setting the flag alone tells nobody. Calls inherited from the base are
// written this->rec, because the base depends on the template parameter and a plain rec would not
// be found.
template <typename Base>
class FakeEditablePage : public FakePage<Base> {
public:
    using FakePage<Base>::FakePage;
    bool isChanged() const override { return changed; }
    void setChangeCallback(ChangeCallback callback) override
    {
        this->rec("setChangeCallback");
        changeCallback = std::move(callback);
    }
    // Drops the flag without calling changeCallback, so a controller that expects a notice after a
    // revert does not get one from this fake.
    void revert() override
    {
        this->rec("revert");
        changed = false;
    }
    // Kept, not journalled: the journals of the wiring stay as they were.
    void setRefusalCallback(RefusalCallback callback) override { refusalCallback = std::move(callback); }

    bool changed = false;
    ChangeCallback changeCallback;
    RefusalCallback refusalCallback;
};

// Overrides a call without arguments by recording its bare name, without parentheses:
// SETUP_FAKE0(init) on the "pos" page gives "pos.init". It needs a rec() in the class, as do the
// two macros below.
#define SETUP_FAKE0(method)                                                                                            \
    void method() override                                                                                             \
    {                                                                                                                  \
        this->rec(#method);                                                                                            \
    }
// Records the call with its value, so SETUP_FAKE1(setPosState, int) called with 2 on the "pos"
// page gives "pos.setPosState(2)". The value is not kept. setupArg is named with its namespace so
// that a member of the fake cannot hide it.
#define SETUP_FAKE1(method, Type)                                                                                      \
    void method(Type value) override                                                                                   \
    {                                                                                                                  \
        this->rec(std::string(#method) + "(" + setup_test::setupArg(value) + ")");                                     \
    }
// For values with no useful text, mostly callbacks: only the method's name is journalled and the
// value is kept in the member, where the test can call it as the page would. A second call
// replaces the first value but leaves a second entry. A type may have commas inside parentheses,
// as in a function signature; a comma only inside angle brackets would split the macro's
// arguments.
#define SETUP_FAKE_SETTER(method, Type, member)                                                                        \
    void method(Type value) override                                                                                   \
    {                                                                                                                  \
        this->rec(#method);                                                                                            \
        member = std::move(value);                                                                                     \
    }

// The sessions behind the fake servers page: the setup mode's calls journalled under "servers.", the lookups
// answering what the test set.
class FakeServerSessions : public IServerSessions {
public:
    explicit FakeServerSessions(Journal& journal) : journal(journal) {}
    // The calls with empty bodies here leave no trace in the journal, so a test cannot tell from
    // it whether they were made.
    void setUserServerHost(const std::string& /*host*/) override {}
    void setCommandPort(int /*port*/) override {}
    void loadServerList(const std::string& /*iniText*/) override {}
    void connectAllServers() override {}
    void clearServers() override {}
    std::vector<TKovaServer*> managementServers() override { return {}; }
    // Answers with the server it was asked about, so in the tests each server resolves to itself,
    // and a null pointer to null.
    TKovaServer* resolveServer(TKovaServer* server) override { return server; }
    void collectDevices(DeviceNames& names) override
    {
        journal.add("servers.collectDevices");
        // Each call adds a freshly allocated entry per camera the test set and keeps no pointer to
        // it. Calling twice on the same list therefore adds the cameras twice, in the order of the
        // cameras member.
        for (const auto& [deviceId, text] : cameras) {
            auto* entry = new vms_common::kova_core_types::TDeviceNameLookup;
            entry->deviceId = deviceId;
            entry->name = text;
            names.Add(entry);
        }
    }
    void collectIoDevices(DeviceNames& names) override
    {
        journal.add("servers.collectIoDevices");
        // One fixed entry whatever the test set, so a caller that collects both cameras and I/O
        // devices can be seen to have asked for the second kind.
        names.Add(new vms_common::kova_core_types::TDeviceNameLookup{1, 0, "io", "", "", "", ""});
    }
    // Without a macroServer the server counts as its own management server. Setting macroServer
    // lets a test play a cluster in which another server holds the macros.
    TKovaServer* managementServerOf(TKovaServer* server) override
    {
        journal.add("servers.managementServerOf");
        return macroServer ? macroServer : server;
    }
    void requestClusterLists(TKovaServer* server) override
    {
        journal.add("servers.requestClusterLists(" + setupArg(static_cast<const void*>(server)) + ")");
    }

    Journal& journal;
    // Not owned: the test keeps the server alive for as long as the sessions may answer with it.
    TKovaServer* macroServer = nullptr;
    std::vector<std::pair<int, std::string>> cameras;
};

// The add, delete, copy, edit and find buttons' actions of a fake page, journalled under these names.
inline SetupPageActions setupFakeActions(const std::function<void(const std::string&)>& rec, const char* add,
                                         const char* remove, const char* copy, const char* edit, const char* find)
{
    // The helper takes rec by reference, which is enough as it runs only inside this function. The
    // actions it returns outlive the call, so each of them holds its own copy of rec and of the
    // name.
    const auto action = [&rec](const char* name) -> std::function<void()> {
        // A null name gives an empty action, which stands for a page without that button.
        // FakeServers passes null for copy, for example, and FakeProfiles for find.
        if (name == nullptr) {
            return nullptr;
        }
        return [rec, what = std::string(name)] { rec(what); };
    };
    // The order is fixed by position: add, delete, copy, edit, find. Swapping two would still
    // compile, as they all have the same type, but would tie a button to the wrong entry.
    return {action(add), action(remove), action(copy), action(edit), action(find)};
}

// The page and its sessions write under the same "servers." prefix, so their calls appear
// interleaved in one sequence. The page only keeps the callbacks it is given; none of its own
// methods calls them.
class FakeServers : public FakeEditablePage<ICtrlServers> {
public:
    FakeServers(Journal& journal) : FakeEditablePage(journal, "servers"), groups(journal) {}
    SETUP_FAKE_SETTER(setServerSettingsSaved, std::function<bool(vms_common::kova_core::TKovaSettings*)>, settingsSaved)
    void setSaveQuestion(std::function<int(const QString&, int)> question) override
    {
        rec("setSaveQuestion");
        saveQuestion = std::move(question);
    }
    // Always succeeds: the flag is cleared, and neither settingsSaved nor saveQuestion is called.
    // A test that needs those effects calls the kept callbacks itself.
    void save() override
    {
        rec("save");
        changed = false;
    }
    std::string pickServer(const std::string& text) override
    {
        rec("pickServer(" + text + ")");
        // The answer is made from the question, so a test can follow it to where it ends up:
        // pickServer("copy to") gives "picked copy to".
        return "picked " + text;
    }
    IServerSessions& sessions() override { return groups; }
    bool listsServer(vms_common::kova_core_client::TKovaServer* /*server*/) override { return listsCurrent; }
    vms_common::kova_core_client::TKovaServerList* serverList() override { return list; }
    SETUP_FAKE1(setStatusText, const std::string&)
    SETUP_FAKE0(refreshList)
    SETUP_FAKE1(setServerTabsEnabled, bool)
    SetupPageActions buttonActions() override
    {
        // The actions reach back to this page through the captured this, so they must not be run
        // after the page is destroyed.
        return setupFakeActions([this](const std::string& what) { rec(what); }, "addServer", "deleteServer", nullptr,
                                "editServer", "searchServers");
    }

    std::function<bool(vms_common::kova_core::TKovaSettings*)> settingsSaved;
    std::function<int(const QString&, int)> saveQuestion;
    // The camera names and the management server the sessions answer with.
    FakeServerSessions groups;
    // Null until the test points it at a list of its own; the page neither makes nor deletes it.
    vms_common::kova_core_client::TKovaServerList* list = nullptr;
    // The answer to listsServer for any server. Set it to false to play a current server that is
    // no longer in the page's list.
    bool listsCurrent = true;
};

// The page, the controller behind it and its camera tab in one, journalled under "devices." (the camera
// tab's calls under "devices.cameras.").
class FakeDevices : public FakeEditablePage<ISetupDevicesCtrl>,
                    public IDevicesSetupCtrl,
                    public ISetupCamerasPart,
                    public ISetupCameraAnalytics,
                    public ISetupCameraPictures {
public:
    FakeDevices(Journal& journal) : FakeEditablePage(journal, "devices") {}
    // This and the three accessors below return the same object, seen through another interface.
    // One fake so holds the state for all of them, and the longer prefixes in the entries show
    // through which part a call came.
    IDevicesSetupCtrl& ctrl() override { return *this; }
    ISetupCamerasPart& cameras() override { return *this; }
    ISetupCameraAnalytics& analytics() override { return *this; }
    ISetupCameraPictures& pictures() override { return *this; }
    // The entry names the analytics part in full, since the plain method name would not show which
    // part of the page had been given the list.
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override
    {
        rec("cameras.analytics.setServerList(" + setupArg(static_cast<const void*>(servers)) + ")");
    }
    void restMessageReceived(const vms_common::network::HttpRequestPayload& /*reply*/) override
    {
        // The reply is not looked at; the entry proves only that the message was passed on to the
        // editors.
        rec("cameras.analytics.restMessageReceived");
    }
    void deviceImageChanged(int deviceId) override
    {
        rec("cameras.pictures.deviceImageChanged(" + std::to_string(deviceId) + ")");
    }
    SETUP_FAKE_SETTER(setServerCommand, std::function<void()>, serverCommand)
    SETUP_FAKE_SETTER(setPacketSender, std::function<bool(vms_common::network::TNVPacket*)>, packetSender)
    SETUP_FAKE_SETTER(setDeviceBusyQuestion, std::function<bool(int)>, busyQuestion)
    SETUP_FAKE_SETTER(setOpenWebPage, SetupOpenWebPage, openWebPage)
    SETUP_FAKE_SETTER(setDeviceLinkedToPos, std::function<bool(int)>, linkedToPos)
    SETUP_FAKE_SETTER(setDeviceRemoved, std::function<void(int)>, deviceRemoved)
    SETUP_FAKE_SETTER(setDeviceChangedForMacros, SetupMacroDeviceChange, changedForMacros)
    SETUP_FAKE_SETTER(setPreviewViewer, ViewerCallback, previewViewer)
    SETUP_FAKE_SETTER(setPreviewClosed, std::function<void()>, previewClosed)
    SETUP_FAKE0(init)
    SETUP_FAKE0(clearServer)
    void setServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("setServer(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    void deselectCamera() override { rec("cameras.deselectCamera"); }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override
    {
        // Gives the number of devices rather than "set", so a test can tell an empty list from a
        // filled one: three devices give "devices.cameras.setDeviceList(3)", no list gives "null".
        rec("cameras.setDeviceList(" + readCount(devices) + ")");
    }
    void deviceSettingsChanged(const vms_common::kova_core::TDeviceSettings* settings) override
    {
        rec("cameras.deviceSettingsChanged(" + setupArg(static_cast<const void*>(settings)) + ")");
    }
    void setLiftPrivacyMask(bool lift) override { rec("cameras.setLiftPrivacyMask(" + setupArg(lift) + ")"); }
    void setIntercomDevices(vms_common::kova_core_client::TKovaServerList* servers) override
    {
        rec("setIntercomDevices(" + setupArg(static_cast<const void*>(servers)) + ")");
    }
    void setIoDevices(vms_common::kova_core::AdamIOSettingsList* modules) override
    {
        rec("setIoDevices(" + setupArg(static_cast<const void*>(modules)) + ")");
    }
    void setIntercoms(vms_common::kova_core::IntercomSettingsList* intercoms) override
    {
        rec("setIntercoms(" + setupArg(static_cast<const void*>(intercoms)) + ")");
    }
    SETUP_FAKE0(showDiscoveredDevices)
    void setServerState(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("setServerState(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    SETUP_FAKE1(processesChanged, int)
    bool saveActivePage() override
    {
        rec("saveActivePage");
        // The test decides the outcome beforehand through stillChanged. With false the save goes
        // through, the page is clean and the result is false; with true the page stays changed and
        // returns true, as when the save did not take place. The flag and the result agree in both
        // cases.
        changed = stillChanged;
        return stillChanged;
    }
    SETUP_FAKE_SETTER(setRefreshCallback, std::function<void()>, refreshCallback)
    SETUP_FAKE1(setConnected, bool)
    int currentTab() const override { return kind; }
    int itemCount() const override { return kindCount; }
    // A fixed name with angle brackets, which Qt would read as a tag in rich text unless they are
    // escaped.
    QString selectedItemName() override { return QStringLiteral("Speaker <1>"); }
    SetupPageActions buttonActions() override
    {
        return setupFakeActions([this](const std::string& what) { rec(what); }, "addItem", "deleteItem", "copyItem",
                                nullptr, "searchItems");
    }

    // The list's count read under its shared lock (as a page copying from it would).
    static std::string readCount(vms_common::kova_core_client::TDeviceSettingsList* devices)
    {
        if (!devices) {
            return "null";
        }
        devices->lockShared();
        // The count is copied while the lock is held and turned into text after the release, so
        // the lock covers only the read.
        const int32_t count = devices->count();
        devices->unlockShared();
        return std::to_string(count);
    }

    std::function<void()> serverCommand;
    std::function<bool(vms_common::network::TNVPacket*)> packetSender;
    std::function<bool(int)> busyQuestion;
    std::function<void(const std::string&, int, int, int)> openWebPage;
    std::function<bool(int)> linkedToPos;
    std::function<void(int)> deviceRemoved;
    std::function<void(uint64_t, int, const std::string&, bool)> changedForMacros;
    ViewerCallback previewViewer;
    std::function<void()> previewClosed;
    std::function<void()> refreshCallback;
    bool stillChanged = false;
    // The kind and the number of items on the current tab as the test wants them seen. The add and
    // delete actions only journal, so kindCount does not follow them.
    int kind = 0;
    int kindCount = 0;
};

// The preview of the fake profiles page, journalled under "profiles.": it has no panel.
class FakeProfilesPreview : public IProfilesSetupPreview {
public:
    explicit FakeProfilesPreview(Journal& journal) : journal(journal) {}
    TfoViewerPanelVideo* videoPanel() override { return nullptr; }
    // The image goes into the entry as the text it was given, so tests can pass a short word
    // instead of a real picture and find it again: device 4 with "img" gives
    // "profiles.showPreviewImage(4,img)".
    void showPreviewImage(int deviceId, const std::string& jpeg) override
    {
        journal.add("profiles.showPreviewImage(" + std::to_string(deviceId) + "," + jpeg + ")");
    }
    void setPrivacyMaskPreview(bool liftPrivacyMask) override
    {
        journal.add("profiles.setPrivacyMaskPreview(" + setupArg(liftPrivacyMask) + ")");
    }

    Journal& journal;
};

// The controller behind the fake profiles page, journalled under "profiles.".
class FakeProfilesCtrl : public IProfilesSetupCtrl {
public:
    // The preview gets the same journal, so a controller call and a preview call it leads to stand
    // next to each other under the same prefix.
    explicit FakeProfilesCtrl(Journal& journal) : journal(journal), shownPreview(journal) {}
    void init() override { rec("init"); }
    void setServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("setServer(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    void setProfileList(const std::shared_ptr<vms_common::kova_core::TProfileList>& list) override
    {
        // No list and an empty list are kept apart, because clearing a page and showing a server
        // without profiles are different events. A list of two gives "profiles.setProfileList(2)".
        rec("setProfileList(" +
            std::string(!list           ? "null"
                        : list->empty() ? "empty"
                                        : std::to_string(list->Count())) +
            ")");
        // Keeps a share of the list, so the test can look at the last one passed even after the
        // caller has let go of it. Passing null releases it.
        profiles = list;
    }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override
    {
        rec("setDeviceList(" + FakeDevices::readCount(devices) + ")");
    }
    void setDeviceSettings(std::shared_ptr<vms_common::kova_core::TProcessSettings> settings) override
    {
        rec(std::string("setDeviceSettings(") + (settings ? "set" : "null") + ")");
    }
    void settingsAnswered(const std::shared_ptr<vms_common::kova_core::TProcessSettings>& /*settings*/) override
    {
        rec("settingsAnswered");
    }
    void selectProfileById(int profileId) override { rec("selectProfileById(" + std::to_string(profileId) + ")"); }
    void selectDeviceById(int deviceId) override { rec("selectDeviceById(" + std::to_string(deviceId) + ")"); }
    void updateMasks() override { rec("updateMasks"); }
    // Stands for the page's save. The call is recorded before saved runs, so whatever the callback
    // journals comes after it. Without a callback nothing more happens, which lets the controller
    // be used without its page.
    void commitPendingEdits() override
    {
        rec("commitPendingEdits");
        if (saved) {
            saved();
        }
    }
    void setActive(bool active) override { rec("setActive(" + setupArg(active) + ")"); }
    IProfilesSetupPreview& preview() override { return shownPreview; }

    void rec(const std::string& what) const { journal.add("profiles." + what); }

    Journal& journal;
    FakeProfilesPreview shownPreview;
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;
    // Called at the save: the page's changes are stored.
    std::function<void()> saved;
};

// The page half and the controller half are separate objects that share the "profiles." prefix.
// The changed flag lives in the page, while the save arrives at the controller.
class FakeProfiles : public FakeEditablePage<ISetupProfilesAdminCtrl> {
public:
    FakeProfiles(Journal& journal) : FakeEditablePage(journal, "profiles"), control(journal)
    {
        // Connects the two halves: commitPendingEdits() on the controller clears the page's flag.
        // The lambda holds this, which is good for as long as control lives because control is a
        // member; the page must not be copied or moved.
        control.saved = [this] { changed = false; };
    }
    SETUP_FAKE1(setShowCroppedResolutions, bool)
    SETUP_FAKE_SETTER(setPickServer, std::function<std::string(const std::string&)>, pickServer)
    SETUP_FAKE_SETTER(setCountMacrosWithProfile, SetupCountMacros, countMacros)
    SETUP_FAKE_SETTER(setRemoveProfileFromMacros, SetupRemoveFromMacros, removeFromMacros)
    SETUP_FAKE_SETTER(setActivateProfile, std::function<void(int)>, activateProfile)
    SETUP_FAKE_SETTER(setRequestProcessSettings, SetupProcessSettingsRequest, requestProcessSettings)
    SETUP_FAKE_SETTER(setDeviceChanged, std::function<void(int)>, deviceChanged)
    SETUP_FAKE_SETTER(setSelectionCallback, std::function<void(bool)>, selectionCallback)
    SETUP_FAKE_SETTER(setPreviewViewer, ViewerCallback, previewViewer)
    SETUP_FAKE_SETTER(setPreviewClosed, std::function<void()>, previewClosed)
    IProfilesSetupCtrl& ctrl() override { return control; }
    SETUP_FAKE0(processSettingsUnreadable)
    int profileCount() override { return count; }
    SetupPageActions buttonActions() override
    {
        return setupFakeActions([this](const std::string& what) { rec(what); }, "addProfile", "deleteProfile",
                                "copyProfile", "editProfile", nullptr);
    }

    std::function<std::string(const std::string&)> pickServer;
    std::function<void(const std::string&, int&, int&)> countMacros;
    std::function<void(const std::string&, int, int)> removeFromMacros;
    std::function<void(int)> activateProfile;
    std::function<void(int, int)> requestProcessSettings;
    std::function<void(int)> deviceChanged;
    std::function<void(bool)> selectionCallback;
    ViewerCallback previewViewer;
    std::function<void()> previewClosed;
    FakeProfilesCtrl control;
    // What profileCount() answers. The add, delete and copy actions only journal, so the test
    // changes it itself when the number should follow.
    int count = 0;
};

class FakeCalendar : public FakeEditablePage<ICalendarCtrl> {
public:
    FakeCalendar(Journal& journal) : FakeEditablePage(journal, "calendar") {}
    CalendarModel& model() override { return calendarModel; }
    SETUP_FAKE0(applyEdits)
    SETUP_FAKE1(setServerConnected, bool)

    CalendarModel calendarModel;
};

// Has no widget of its own, so it does not build on FakePage and writes its entries itself. The
// calendar page is a member: it appears and ends with this object and gets no "build." entry.
class FakeBlink : public IBlinkItemExecuteCtrl {
public:
    FakeBlink(Journal& journal) : journal(journal), calendarPage(journal) {}
    // Runs before the members are destroyed, so the journal shows "blink.~" and then "calendar.~".
    ~FakeBlink() override { rec("~"); }
    void rec(const std::string& what) const { journal.add("blink." + what); }
    SETUP_FAKE_SETTER(setActivateProfile, std::function<void(int)>, activateProfile)
    SETUP_FAKE0(init)
    void setServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("setServer(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> list) override
    {
        // Spelled as in the profiles controller, "null", "empty" or the number, so the two
        // receivers of one list can be compared. Unlike there, the list is not kept.
        rec("setProfileList(" +
            std::string(!list           ? "null"
                        : list->empty() ? "empty"
                                        : std::to_string(list->Count())) +
            ")");
    }
    SETUP_FAKE1(setCalendarText, const std::string&)
    SETUP_FAKE1(setActiveProfile, int)
    SETUP_FAKE0(refreshCalendar)
    ICalendarCtrl* calendar() override { return &calendarPage; }

    Journal& journal;
    std::function<void(int)> activateProfile;
    FakeCalendar calendarPage;
};

// Wraps the real statistics widget and records only the calls around it, so tests can look at what
// the page holds.
class FakeStatistics : public ICtrlStatistics {
public:
    // The widget is initialized here, before the controller under test can reach it through
    // pageWidget() or statisticsPage().
    FakeStatistics(Journal& journal) : journal(journal), page(new TfoStatistics) { page->initialize(); }
    ~FakeStatistics() override
    {
        rec("~");
        // Whichever comes first deletes the widget: a parent it was placed in, which leaves the
        // QPointer null, or this line.
        delete page.data();
    }
    void rec(const std::string& what) const { journal.add("statistics." + what); }
    QWidget* pageWidget() override { return page.data(); }
    // Unlike in FakePage, showing only leaves an entry and the real widget's visibility stays as
    // it was; check the journal for it, not the widget.
    SETUP_FAKE1(showPage, bool)
    SETUP_FAKE1(setPageReadOnly, bool)
    SETUP_FAKE1(setPageEnabled, bool)
    TfoStatistics& statisticsPage() override { return *page; }
    SETUP_FAKE_SETTER(setDeviceChanged, std::function<void(int)>, deviceChanged)
    SETUP_FAKE0(init)
    void showStatistics(vms_common::kova_core_client::KovaServerLists& /*serverLists*/) override
    {
        rec("showStatistics");
    }

    Journal& journal;
    QPointer<TfoStatistics> page;
    std::function<void(int)> deviceChanged;
};

// The rows of a fake macros page: its calls journalled under the page's name, its count what the test set.
class FakeMacroEditing : public client_macros::MacroListEditing {
public:
    FakeMacroEditing(std::function<void(const std::string&)> rec, const int& count) : rec(std::move(rec)), count(count)
    {
    }
    // The entries follow the names of the buttons rather than those of the methods: createMacro()
    // is found as "addMacro" and deleteSelectedMacro() as "deleteMacro".
    void createMacro() override { rec("addMacro"); }
    void deleteSelectedMacro() override { rec("deleteMacro"); }
    void copySelectedMacro() override { rec("copyMacro"); }
    // Recorded differently from the page's own "editMacro", so the journal shows whether the edit
    // came through the list or through the page.
    void editSelectedMacro() override { rec("editSelectedMacro"); }
    int macroCount() const override { return count; }
    void updateDeviceLocation(uint64_t serverId, int deviceId, const std::string& text, bool flag) override
    {
        // All four values are written in order, so server 7, device 3, text "Door" and true give
        // "deviceChangedForMacros(7,3,Door,true)" after the page's prefix.
        rec("deviceChangedForMacros(" + std::to_string(serverId) + "," + std::to_string(deviceId) + "," + text + "," +
            setupArg(flag) + ")");
    }

    std::function<void(const std::string&)> rec;
    // A reference to the page's own count, so a number the test sets later is seen here at once.
    // The page must therefore outlive its rows.
    const int& count;
};

// The page's calls and those of its rows come under one prefix. For lists and pointers only "set"
// or "null" is recorded, which is enough to see that a page was filled or cleared.
class FakeServerMacros : public FakeEditablePage<IServerMacrosConfigCtrl> {
public:
    FakeServerMacros(Journal& journal) : FakeEditablePage(journal, "serverMacros") {}
    client_macros::MacroListEditing& editing() override { return rows; }
    SETUP_FAKE0(editMacro)
    void editServerMacro(int kind, const std::string& name) override
    {
        rec("editServerMacro(" + std::to_string(kind) + "," + name + ")");
    }
    void setMultiLayoutSource(IMultiLayoutCtrl* source) override
    {
        rec("setMultiLayoutSource(" + setupArg(static_cast<const void*>(source)) + ")");
    }
    void setLayoutList(LayoutList* layouts) override
    {
        rec("setLayoutList(" + setupArg(static_cast<const void*>(layouts)) + ")");
    }
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override
    {
        rec("setServerList(" + setupArg(static_cast<const void*>(servers)) + ")");
    }
    void setProfileList(std::shared_ptr<vms_common::kova_core::TProfileList> list) override
    {
        rec("setProfileList(" + setupArg(static_cast<const void*>(list.get())) + ")");
    }
    void setCameraNames(DeviceNameList* names) override
    {
        rec("setCameraNames(" + setupArg(static_cast<const void*>(names)) + ")");
    }
    void setIoDeviceNames(DeviceNameList* names) override
    {
        rec("setIoDeviceNames(" + setupArg(static_cast<const void*>(names)) + ")");
    }
    SETUP_FAKE0(init)
    SETUP_FAKE1(setServerId, uint64_t)
    void setServer(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("setServer(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    void setMacroList(vms_common::kova_core_client::TKovaServer* server, uint64_t serverId,
                      kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>* macros) override
    {
        // The server, its id and the list are recorded together, so a test can see a list being
        // cleared for a given id: "setMacroList(null,5,null)".
        rec("setMacroList(" + setupArg(static_cast<const void*>(server)) + "," + std::to_string(serverId) + "," +
            setupArg(static_cast<const void*>(macros)) + ")");
    }
    void requestAnswered(const std::string& method, const std::string& path, int status) override
    {
        rec("requestAnswered(" + method + "," + path + "," + std::to_string(status) + ")");
    }
    SETUP_FAKE1(updateMacro, int)
    int countMacrosWithProfile(const std::string& profile) override
    {
        rec("countMacrosWithProfile(" + profile + ")");
        // The same number for any profile; the name asked about is found only in the journal.
        return macrosWithProfile;
    }
    SETUP_FAKE1(removeProfileAndSave, const std::string&)
    void save() override
    {
        rec("save");
        changed = false;
    }

    int macrosWithProfile = 0;
    int count = 0;
    // Hands the rows a recorder that goes through this page, which gives them its prefix. The
    // recorder and the count refer to this object, so it must not be copied or moved.
    FakeMacroEditing rows{[this](const std::string& what) { rec(what); }, count};
};

// Answers from members that the test sets. The plain questions, such as isDeviceLinked and
// processRequestEnabled, leave no entry, so the controller may ask them any number of times
// without changing the expected sequence.
class FakePos : public FakeEditablePage<ISetupPosCtrl> {
public:
    FakePos(Journal& journal) : FakeEditablePage(journal, "pos") {}
    SETUP_FAKE_SETTER(setHomePreset, SetupHomePreset, homePreset)
    SETUP_FAKE_SETTER(setDeviceChanged, std::function<void(int)>, deviceChanged)
    SETUP_FAKE_SETTER(setProcessRequest, SetupProcessRequest, processRequest)
    TfoViewerPanelVideo* previewPanel() override { return nullptr; }
    SETUP_FAKE_SETTER(setPreviewViewer, ViewerCallback, previewViewer)
    SETUP_FAKE_SETTER(setPreviewClosed, std::function<void()>, previewClosed)
    SETUP_FAKE0(init)
    SETUP_FAKE1(setServerId, uint64_t)
    SETUP_FAKE1(setPosState, int)
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override
    {
        // Called under the list's shared lock: the count is read without taking it again.
        rec("setDeviceList(" + std::string(devices ? std::to_string(devices->count()) : "null") + ")");
    }
    void reloadPumps(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("reloadPumps(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    void reloadPumpDevices(vms_common::kova_core_client::TKovaServer* server) override
    {
        rec("reloadPumpDevices(" + setupArg(static_cast<const void*>(server)) + ")");
    }
    // One device at most is linked. The initial -1 leaves every non-negative id unlinked; with
    // linkedDevice = 12 only 12 gives true.
    bool isDeviceLinked(int deviceId) override { return deviceId == linkedDevice; }
    SETUP_FAKE1(removeDeviceFromPumps, int)
    bool processRequestEnabled() override { return processRequests; }
    // A fixed number that differs from the usual defaults 0 and -1, so it can be recognised where
    // the preset is passed on.
    int selectedPreset() override { return 3; }
    void addPumpProcessItem(int deviceId, const vms_common::kova_core::TDatabaseImage& image) override
    {
        // Only the id and size of the image are written, not its data: device 5 with image 9 of
        // 640 by 480 gives "pos.addPumpProcessItem(5,9,640x480)".
        rec("addPumpProcessItem(" + std::to_string(deviceId) + "," + std::to_string(image.id) + "," +
            std::to_string(image.width) + "x" + std::to_string(image.height) + ")");
    }
    std::string posSettingsText() override
    {
        rec("posSettingsText");
        // A fixed text that a test can look for in what is saved or sent. The entry before it
        // shows when the text was fetched relative to the other calls.
        return "pos settings";
    }
    std::string pumpSettingsText() override
    {
        rec("pumpSettingsText");
        return "pump settings";
    }
    bool posSettingsChanged() override { return posChanged; }
    bool ftpSettingsChanged() override { return ftpChanged; }
    void reset(int value) override
    {
        rec("reset(" + std::to_string(value) + ")");
        // Clears the page's flag only. posChanged and ftpChanged keep what the test set, so a
        // second save would again find both parts changed unless the test resets them.
        changed = false;
    }

    std::function<void(int, int, int)> homePreset;
    std::function<void(int)> deviceChanged;
    std::function<void(int, int, int, int)> processRequest;
    ViewerCallback previewViewer;
    std::function<void()> previewClosed;
    int linkedDevice = -1;
    bool processRequests = false;
    // Both start as true, so a save covers both parts unless a test switches one off to see it
    // left out.
    bool posChanged = true;
    bool ftpChanged = true;
};

// The add, delete, edit and find calls only leave entries; count and marked stay as the test set
// them. Fetching the monitors' text is recorded, fetching the local monitors' text is not.
class FakeMonitors : public FakeEditablePage<IMonitorsCtrl> {
public:
    FakeMonitors(Journal& journal) : FakeEditablePage(journal, "monitors") {}
    SETUP_FAKE0(applyEdits)
    std::string monitorsText() override
    {
        rec("monitorsText");
        return "monitors text";
    }
    SETUP_FAKE0(notifyViews)
    std::string localMonitorsText() override { return "local monitors"; }
    int monitorCount() override { return count; }
    bool hasMarkedEntry() override { return marked; }
    SETUP_FAKE0(addMonitor)
    SETUP_FAKE0(deleteMonitor)
    SETUP_FAKE0(editMonitor)
    SETUP_FAKE0(findDecoders)
    SETUP_FAKE0(findRemoteMonitors)

    int count = 0;
    bool marked = false;
};

// An editor without a page widget, so it has its own flag and recorder instead of those of
// FakeEditablePage. Its destruction leaves no entry.
class FakeMultiLayouts : public IMultiLayoutCtrl {
public:
    FakeMultiLayouts(Journal& journal) : journal(journal) {}
    void rec(const std::string& what) const { journal.add("multiLayouts." + what); }
    bool isChanged() const override { return changed; }
    SETUP_FAKE_SETTER(setChangeCallback, ChangeCallback, changeCallback)
    std::string multiLayoutsText() override
    {
        rec("multiLayoutsText");
        return "multi layouts";
    }
    // Ends in the same state as revert(), so after a save or a cancel only the journal tells which
    // of the two was called.
    void clearChanged() override
    {
        rec("clearChanged");
        changed = false;
    }
    void revert() override
    {
        rec("revert");
        changed = false;
    }

    Journal& journal;
    bool changed = false;
    ChangeCallback changeCallback;
};

// Works like the multi-layout fake but has no revert. Its reload is only recorded and leaves the
// changed flag alone, so the flag falls only through clearChanged().
class FakeVideoWall : public IVideoWallCtrl {
public:
    FakeVideoWall(Journal& journal) : journal(journal) {}
    void rec(const std::string& what) const { journal.add("videoWall." + what); }
    bool isChanged() const override { return changed; }
    SETUP_FAKE_SETTER(setChangeCallback, ChangeCallback, changeCallback)
    std::string videoWallText() override
    {
        rec("videoWallText");
        return "video wall";
    }
    void clearChanged() override
    {
        rec("clearChanged");
        changed = false;
    }
    SETUP_FAKE0(reload)
    SETUP_FAKE0(editVideoWall)

    Journal& journal;
    bool changed = false;
    ChangeCallback changeCallback;
};

// Has the same kind of rows as the server macros page, but under the prefix "viewerMacros.", so an
// action that reaches the wrong one of the two pages shows up in the journal.
class FakeViewerMacros : public FakeEditablePage<IViewerMacrosConfigCtrl> {
public:
    FakeViewerMacros(Journal& journal) : FakeEditablePage(journal, "viewerMacros") {}
    void save() override
    {
        rec("save");
        changed = false;
    }
    SETUP_FAKE0(clearMacroList)
    client_macros::MacroListEditing& editing() override { return rows; }
    SETUP_FAKE0(editMacro)

    int count = 0;
    // Declared after count, which it refers to, and tied to this object through the captured this.
    FakeMacroEditing rows{[this](const std::string& what) { rec(what); }, count};
};

// Adds nothing to the common page calls but its name. FakeSetupPages has no slot for it, so a test
// that needs one makes it itself.
class FakeUserGroups : public FakePage<ITfoUserGroup> {
public:
    FakeUserGroups(Journal& journal) : FakePage(journal, "userGroups") {}
};

class FakeDeviceGroups : public FakePage<ITfoDeviceGroup> {
public:
    FakeDeviceGroups(Journal& journal) : FakePage(journal, "deviceGroups") {}
    void setCameraNames(DeviceNameList* names) override
    {
        rec("setCameraNames(" + setupArg(static_cast<const void*>(names)) + ")");
    }
};

// Takes the macro controller besides the journal and keeps the pointer, so a test can check which
// one the page was built with. It does not own it.
class FakePlugins : public FakeEditablePage<ICtrlPlugins> {
public:
    FakePlugins(Journal& journal, IMacroCtrl* macros) : FakeEditablePage(journal, "plugins"), macroCtrl(macros) {}
    SETUP_FAKE0(init)
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override
    {
        rec("setDeviceList(" + std::string(devices ? std::to_string(devices->count()) : "null") + ")");
    }
    void save() override
    {
        rec("save");
        changed = false;
    }

    IMacroCtrl* macroCtrl = nullptr;
};

// Holds two real views, the tab and its video decoder page, while the calls to the controller are
// recorded. Both views start without a parent and are created here, so they are there before
// init() is called.
class FakeSystemTab : public ICtrlSystemTab {
public:
    FakeSystemTab(Journal& journal)
        : journal(journal), tabView(new SystemTabView), decoders(new SystemTabVideoDecoderView)
    {
    }
    ~FakeSystemTab() override
    {
        rec("~");
        // The two views may have been placed in different parents, and either may be gone already;
        // each QPointer is null in that case and its delete does nothing.
        delete tabView.data();
        delete decoders.data();
    }
    void rec(const std::string& what) const { journal.add("systemTab." + what); }
    SystemTabView& view() override { return *tabView; }
    void setLiveControls(TCtrlLiveControls* liveControls) override
    {
        rec("setLiveControls(" + setupArg(static_cast<const void*>(liveControls)) + ")");
    }
    SETUP_FAKE1(setKeyboardConnected, bool)
    SETUP_FAKE_SETTER(setKeyboardSettingsHandler, SetupKeyboardSettings, keyboardSettings)
    SETUP_FAKE_SETTER(setSettingsChangedHandler, std::function<void()>, settingsChanged)
    SystemTabVideoDecoderView& videoDecoderPage() override { return *decoders; }
    SETUP_FAKE_SETTER(setDecoderChosenHandler, std::function<void(const QString&)>, decoderChosen)
    SETUP_FAKE0(init)
    void setKeyboardModel(int type, int port, bool active, bool connected) override
    {
        // The values stand in the order of the parameters: type 2, port 1, active and not
        // connected gives "systemTab.setKeyboardModel(2,1,true,false)".
        rec("setKeyboardModel(" + std::to_string(type) + "," + std::to_string(port) + "," + setupArg(active) + "," +
            setupArg(connected) + ")");
    }
    SETUP_FAKE1(setRestoreSystemText, const std::string&)
    void setRestoreServerList(vms_common::kova_core_client::TKovaServerList* servers) override
    {
        rec("setRestoreServerList(" + setupArg(static_cast<const void*>(servers)) + ")");
    }
    bool isAutoLogoutEnabled() override { return autoLogout; }

    Journal& journal;
    QPointer<SystemTabView> tabView;
    QPointer<SystemTabVideoDecoderView> decoders;
    std::function<void(int, bool, int, bool)> keyboardSettings;
    std::function<void()> settingsChanged;
    std::function<void(const QString&)> decoderChosen;
    // The answer to isAutoLogoutEnabled(), which leaves no entry. Off unless the test turns it on.
    bool autoLogout = false;
};

class FakeFailover : public FakePage<ISetupPage> {
public:
    FakeFailover(Journal& journal) : FakePage(journal, "failover") {}
};
class FakeUserSchemes : public FakePage<ISetupPage> {
public:
    FakeUserSchemes(Journal& journal) : FakePage(journal, "userSchemes") {}
};
class FakeCitilog : public FakePage<ISetupPage> {
public:
    FakeCitilog(Journal& journal) : FakePage(journal, "citilog") {}
};
// Keeps the source of the device list as a function and does not call it, so a test decides when
// the names are fetched.
class FakeEdgeServers : public FakePage<IEdgeServersPage> {
public:
    FakeEdgeServers(Journal& journal) : FakePage(journal, "edgeServers") {}
    SETUP_FAKE_SETTER(setDeviceListSource, std::function<DeviceNameList*()>, source)

    std::function<DeviceNameList*()> source;
};

// One object stands in for three search pages, and the single override below serves all three
// interfaces. A controller that reverts each of them leaves three equal entries, so count them
// rather than look for one.
class FakeSearchPages : public ITCtrlLayoutDatabase, public ITCtrlLayoutMatch, public ITCtrlLayoutKovaSearch {
public:
    FakeSearchPages(Journal& journal) : journal(journal) {}
    // The three share one revert in this fake: each records its own call.
    void revertEdits() override { journal.add("search.revertEdits"); }

    Journal& journal;
};

// Factories that build every page as a fake and keep a pointer to each (valid while the controller lives).
struct FakeSetupPages {
    // Must outlive the setup-mode controller, since the factories hold this and the pages write to
    // the journal as they end. A fixture gets that by declaring the journal first, then this
    // object, then the controller, as members are destroyed in reverse order.
    explicit FakeSetupPages(Journal& journal) : journal(journal) {}

    // Nothing is built here; a page appears when the controller calls its factory. The caller may
    // replace an entry afterwards, for instance to put a real page among the fakes, and the
    // matching pointer below then stays null.
    SetupPageFactories factories()
    {
        SetupPageFactories f;
        f.set<IEdgeServersPage>([this](const SetupPageContext&) { return remember(edgeServers, "edgeServers"); });
        // The Citilog, User Schemes and Failover pages share the interface ISetupPage, so the type
        // alone cannot tell them apart and they are registered by name as well.
        f.setAt<ISetupPage>("Citilog", [this](const SetupPageContext&) { return remember(citilog, "citilog"); });
        f.setAt<ISetupPage>("User Schemes",
                            [this](const SetupPageContext&) { return remember(userSchemes, "userSchemes"); });
        f.setAt<ISetupPage>("Failover", [this](const SetupPageContext&) { return remember(failover, "failover"); });
        f.set<IBlinkItemExecuteCtrl>([this](const SetupPageContext&) { return remember(blink, "blink"); });
        f.set<IServerMacrosConfigCtrl>(
            [this](const SetupPageContext&) { return remember(serverMacros, "serverMacros"); });
        f.set<ISetupDevicesCtrl>([this](const SetupPageContext&) { return remember(devices, "devices"); });
        f.set<ICtrlStatistics>([this](const SetupPageContext&) { return remember(statistics, "statistics"); });
        f.set<ICtrlSystemTab>([this](const SetupPageContext&) { return remember(systemTab, "systemTab"); });
        f.set<ISetupPosCtrl>([this](const SetupPageContext&) { return remember(pos, "pos"); });
        f.set<ISetupProfilesAdminCtrl>([this](const SetupPageContext&) { return remember(profiles, "profiles"); });
        f.set<ITfoDeviceGroup>([this](const SetupPageContext&) { return remember(deviceGroups, "deviceGroups"); });
        f.set<ICtrlPlugins>([this](const SetupPageContext& context) {
            // Written out instead of using remember(), because this fake also needs the macro
            // controller from the context. It keeps to the same steps: make the page, note the
            // pointer, journal the build, hand over the page.
            auto page = std::make_unique<FakePlugins>(journal, &context.macros);
            plugins = page.get();
            journal.add("build.plugins");
            return page;
        });
        return f;
    }

    template <typename Fake>
    std::unique_ptr<Fake> remember(Fake*& slot, const char* name)
    {
        // The fake's type is deduced from the slot, so the right class is made for each pointer.
        // Ownership goes to the caller and the slot keeps a plain pointer. If a page is built
        // again, the slot names the newest one.
        auto page = std::make_unique<Fake>(journal);
        slot = page.get();
        // Written at the moment of building, so the journal shows the order in which the
        // controller makes its pages and which calls come between, for example "build.devices"
        // before "devices.init".
        journal.add(std::string("build.") + name);
        return page;
    }

    Journal& journal;
    // Each pointer is null until its page is built. It is not reset when the controller deletes
    // the page, so after the controller's end only the journal may be read.
    FakeFailover* failover = nullptr;
    FakeEdgeServers* edgeServers = nullptr;
    FakeUserSchemes* userSchemes = nullptr;
    FakeCitilog* citilog = nullptr;
    FakeBlink* blink = nullptr;
    FakeServerMacros* serverMacros = nullptr;
    FakeDevices* devices = nullptr;
    FakeStatistics* statistics = nullptr;
    FakeSystemTab* systemTab = nullptr;
    FakePos* pos = nullptr;
    FakeProfiles* profiles = nullptr;
    FakeDeviceGroups* deviceGroups = nullptr;
    FakePlugins* plugins = nullptr;
};

}  // namespace setup_test
