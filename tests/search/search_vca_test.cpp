// The VCA tab: its request as the recording server reads it (typed in from the message: the camera's id, two
// day counts, the rule set's file name with its zero byte), the alarm size and life time columns, the edit
// dialog's Save and Cancel against a recording editor, the video status that switches the rule-set list
// off, and the tab built with the client's own editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLayout>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/search/search_vca_tab.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_vca.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/search/search_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_vca_form.h"

namespace {

using namespace search_test;

// Notes what the tab asks of the editor; the dialog ends as the test says, after the test's edits.
class VcaRecordingEditor : public ISearchVcaEditor {
public:
    void init(QWidget* ruleSetsFrame) override { initFrame = ruleSetsFrame; }
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override { serverList = servers; }
    void setMediaService(std::weak_ptr<vms_common::kova_core_client::IMediaService>) override { ++mediaServices; }
    // Logged as text such as "setDevice 9 4 load", so a test can compare the ids and the load flag
    // in one string.
    void setDevice(uint64_t serverId, int32_t deviceId, bool load) override
    {
        calls.push_back("setDevice " + std::to_string(serverId) + " " + std::to_string(deviceId) +
                        (load ? " load" : ""));
    }
    void reloadDevice() override { calls.emplace_back("reload"); }
    void saveRuleSets() override { calls.emplace_back("save"); }
    std::string selectedRuleSetFileName() const override { return ruleSet; }
    bool handleReply(uint64_t serverId, vms_common::network::HttpRequestPayload&) override
    {
        calls.push_back("reply " + std::to_string(serverId));
        return true;
    }
    void refreshPanel() override {}
    IVcaObjects* objects() override { return nullptr; }
    void setVideoAvailable(bool available) override { videoAvailable.push_back(available); }
    // Runs the whole dialog synchronously: the test's edits happen inside this call, while
    // `visible` is true. The result is true only when the test accepts and a change has enabled
    // Save, so accepting an untouched dialog counts as a cancel.
    bool runDialog() override
    {
        // As the dialog does: Save starts disabled, then the operator works in it.
        saveEnabled = false;
        visible = true;
        calls.emplace_back("run");
        if (whileOpen) {
            whileOpen(*this);
        }
        visible = false;
        return accept && saveEnabled;
    }
    void setSaveEnabled(bool enabled) override { saveEnabled = enabled; }
    bool dialogVisible() const override { return visible; }

    // A change in the editor, as the controller reports it.
    void change()
    {
        // The callback may be unset, as when the editor is used without a tab listening to it.
        if (onChanged) {
            onChanged();
        }
    }

    QWidget* initFrame = nullptr;
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;
    int mediaServices = 0;
    // The order of the calls matters, as tests compare the whole list. Video availability, Save's
    // state and the frame are kept in fields of their own and so never disturb these comparisons.
    std::vector<std::string> calls;
    std::vector<bool> videoAvailable;
    std::string ruleSet;
    bool accept = true;
    bool saveEnabled = false;
    bool visible = false;
    // Stands in for the operator's work in the open dialog; when empty, the dialog ends without a
    // change.
    std::function<void(VcaRecordingEditor&)> whileOpen;
};

const kova::TDateTime kVcaEarly("2024-05-01 09:00:00");
const kova::TDateTime kVcaLate("2024-05-01 10:00:00");

// Joins a tab to a recording editor and a capturing sender, so a test sees both what the tab asks
// of its editor and what it sends. Members are destroyed in reverse order: the tab goes first,
// while the cameras and the capture that it points to still exist.
class SearchVcaTab : public ::testing::Test, public widgets_test::WithApp {
protected:
    SearchVcaTab()
    {
        auto owned = std::make_unique<VcaRecordingEditor>();
        // Taken before the move, which leaves `owned` null.
        editor = owned.get();
        tab = std::make_unique<CtrlSearchVca>(std::move(owned));
        tab->setRequestSender(capture.sender());
        cameras = cameraList({{7, 12, "Gate", "North"}, {9, 4, "Yard", "North"}});
    }

    // Declared first so that the zone is already set when the constructor body builds the tab, and
    // is restored last.
    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
    RequestCapture capture;
    std::unique_ptr<TDeviceSettingsList> cameras;
    VcaRecordingEditor* editor = nullptr;  // Owned by the tab.
    std::unique_ptr<CtrlSearchVca> tab;
};

// One request: the rule set's file name the editor reports, and whether the range is given with
// the later time first. Both orders must put the earlier time first in the packet.
struct VcaRequestCase {
    const char* ruleSet;
    bool startLater;
};

class SearchVcaRequest : public SearchVcaTab, public ::testing::WithParamInterface<VcaRequestCase> {};

TEST_P(SearchVcaRequest, HoldsTheCameraTheRangeAndTheRuleSetWithItsZeroByte)
{
    const VcaRequestCase& param = GetParam();
    editor->ruleSet = param.ruleSet;
    tab->form()->setDeviceList(cameras.get());
    // The second camera, "Yard": server 9, device 4. The server id goes to the sender as an
    // argument, the device id into the packet.
    tab->form()->widgets()->cbDeviceList->setCurrentIndex(1);
    if (param.startLater) {
        tab->setDateTimeRange(kVcaLate, kVcaEarly);
    } else {
        tab->setDateTimeRange(kVcaEarly, kVcaLate);
    }
    ASSERT_TRUE(tab->buildAndSendSearch());
    ASSERT_EQ(capture.requests.size(), 1u);
    const SentRequest& sent = capture.requests[0];
    EXPECT_EQ(sent.serverId, 9u);
    EXPECT_EQ(sent.command, 0x40030123u);
    const auto& items = sent.parsed->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].id, 0x00110003u);
    // Device 4 as a 32-bit number, lowest byte first.
    EXPECT_EQ(hex(fieldBytes(*sent.parsed, 0x00110003)), "04000000");
    // Both times carry the same field id, and a lookup by id finds just the first, so they are
    // read by position.
    ASSERT_EQ(items[1].id, 0x40110004u);
    ASSERT_EQ(items[2].id, 0x40110004u);
    double start = 0;
    double end = 0;
    std::memcpy(&start, items[1].data, 8);
    std::memcpy(&end, items[2].data, 8);
    // 2024-05-01 09:00 and 10:00 UTC (the fields show Amsterdam's summer time).
    EXPECT_DOUBLE_EQ(start, 45413.375);
    // 9/24 is exactly 0.375, but 10/24 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(end, 45413.0 + 10.0 / 24.0, 1e-9);
    EXPECT_EQ(items[3].id, 0x4011000Fu);
    std::vector<uint8_t> expected(param.ruleSet, param.ruleSet + std::strlen(param.ruleSet));
    expected.push_back(0);
    // Kind-2 data is padded to whole words: the name and its zero byte lead, the rest is padding.
    const std::vector<uint8_t> field = fieldBytes(*sent.parsed, 0x4011000F);
    // "rules.xml" is 9 characters, 10 bytes with its zero, and is padded to 12. The empty name
    // still needs its one zero byte, so the field may not be left out.
    ASSERT_GE(field.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(field.begin(), field.begin() + static_cast<long>(expected.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(RuleSets, SearchVcaRequest,
                         ::testing::Values(VcaRequestCase{"rules.xml", false}, VcaRequestCase{"", true},
                                           VcaRequestCase{"abcdefghij", true}));

TEST_F(SearchVcaTab, WithoutCameraOrSenderNothingIsSent)
{
    // No device list has been set yet, so there is no camera to search. The second attempt has a
    // camera but an empty sender; the capture must stay empty after both.
    EXPECT_FALSE(tab->buildAndSendSearch());
    tab->form()->setDeviceList(cameras.get());
    tab->setRequestSender({});
    EXPECT_FALSE(tab->buildAndSendSearch());
    EXPECT_TRUE(capture.requests.empty());
}

TEST_F(SearchVcaTab, AcceptsOnlyItsSignalAndFillsTheTwoVcaColumns)
{
    EXPECT_TRUE(tab->acceptsSignal(serverSignal("PelmarVCA", 45413.4, 7, 12)));
    // The signal's name is compared with its case.
    EXPECT_FALSE(tab->acceptsSignal(serverSignal("pelmarvca", 45413.4, 7, 12)));
    EXPECT_EQ(tab->typeMask(), 36);

    SignalViewer plain = serverSignal("PelmarVCA", 45413.4, 7, 12, "zone 1");
    tab->prepareResult(plain);
    // The number of texts a signal has without the two analytics parameters. Measuring it here
    // keeps the test independent of how many common columns there are.
    const size_t common = plain.displayTexts.lines.size();

    SignalViewer alarm = serverSignal("PelmarVCA", 45413.4, 7, 12, "zone 1");
    alarm.setString("area", "12");
    alarm.setString("objectlifetime", "3.5");
    tab->prepareResult(alarm);
    ASSERT_EQ(alarm.displayTexts.lines.size(), common + 2);
    EXPECT_EQ(alarm.displayTexts.lines[common], "12");
    EXPECT_EQ(alarm.displayTexts.lines[common + 1], "3.5");
    EXPECT_EQ(alarm.displayTextCount, common + 2);

    SignalViewer odd = serverSignal("PelmarVCA", 45413.4, 7, 12, "zone 1");
    odd.setString("area", "large");
    tab->prepareResult(odd);
    ASSERT_EQ(odd.displayTexts.lines.size(), common + 1);
    // An area that is not a number is shown as "0". The missing life time adds no text at all, so
    // there is one extra column here and not two.
    EXPECT_EQ(odd.displayTexts.lines[common], "0");
}

TEST_F(SearchVcaTab, SaveStaysDisabledUntilAChangeThenWritesTheRuleSets)
{
    // Save pressed at once: impossible, the dialog cannot end accepted before a change.
    editor->whileOpen = [](VcaRecordingEditor& open) { EXPECT_FALSE(open.saveEnabled); };
    editor->onFineTune();
    // The recorder is set to accept, but Save was never enabled, so the run returns false and the
    // tab reloads the camera instead of saving.
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"run", "reload"}));

    editor->calls.clear();
    editor->whileOpen = [](VcaRecordingEditor& open) {
        open.change();
        EXPECT_TRUE(open.saveEnabled);
    };
    // The change reaches the tab while the dialog is visible, the tab enables Save, and the run
    // returns true: the rule sets are written and nothing is reloaded.
    editor->onFineTune();
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"run", "save"}));

    // A change while the dialog is closed enables nothing.
    editor->saveEnabled = false;
    // The previous run left Save enabled, so it was reset first; with `visible` false the tab must
    // ignore the change.
    editor->change();
    EXPECT_FALSE(editor->saveEnabled);
}

TEST_F(SearchVcaTab, CancelAfterChangesReloadsTheCamera)
{
    // Save does get enabled by the change, yet the run returns false, and the reload drops the
    // edits.
    editor->accept = false;
    editor->whileOpen = [](VcaRecordingEditor& open) { open.change(); };
    editor->onFineTune();
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"run", "reload"}));
}

TEST_F(SearchVcaTab, LostVideoSwitchesTheRuleSetListOff)
{
    tab->loadOptions();
    auto* vca = dynamic_cast<TfoViewerPanelVca*>(tab->form()->panel());
    ASSERT_NE(vca, nullptr);
    ASSERT_TRUE(vca->statusDisplay().onShownStatusChanged);
    // The statuses alternate between lost and available, so a tab that kept its first answer would
    // be noticed. InitStream already counts as available.
    for (const char* status : {"ConnectionLost", "CameraNormal", "ServerConnectionLost", "InitStream", "NoVideo"}) {
        vca->statusDisplay().onShownStatusChanged(status);
    }
    // An exact comparison: one entry for each status, and none from loading the options.
    EXPECT_EQ(editor->videoAvailable, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(SearchVcaTab, ShownCameraGoesToTheEditorOnlyWhileTheFormIsVisible)
{
    tab->form()->setDeviceList(cameras.get());
    // The form is still hidden, so the camera must not reach the editor.
    tab->showSelectedDevice();
    EXPECT_TRUE(editor->calls.empty());
    tab->form()->show();
    tab->form()->widgets()->cbDeviceList->setCurrentIndex(1);
    ASSERT_FALSE(editor->calls.empty());
    // Just the last call is compared, so calls made for the first camera when the form appears do
    // not matter.
    EXPECT_EQ(editor->calls.back(), "setDevice 9 4 load");
    EXPECT_EQ(editor->initFrame, tab->form()->ruleSetsFrame());
}

TEST_F(SearchVcaTab, DeviceChoiceHoldsOnlyTheServersAnalyticsCameras)
{
    vms_common::kova_core_client::TKovaServerList servers(true);
    for (uint64_t id : {1u, 2u}) {
        auto session = std::make_unique<vms_common::kova_core_client::TKovaServer>();
        session->serverId = id;
        for (int device = 1; device <= 2; ++device) {
            // The names run against the order of the servers: server 1 has the "Zulu" cameras and
            // server 2 the "Alpha" ones. A list sorted by name thus differs from one in server
            // order.
            auto record = camera(id, device, (id == 1 ? "Zulu " : "Alpha ") + std::to_string(device), "North");
            // The first camera of each server runs the analytics.
            record->VcaActive->setBool(device == 1);
            session->Lists().devices->add(record.release());
        }
        // Held while the list changes and released at the end of each turn, before the tab reads
        // the list.
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(session.release());
    }
    tab->setServerList(&servers);
    QComboBox* devices = tab->form()->widgets()->cbDeviceList;
    // Four cameras exist, but only device 1 of each server has its analytics switched on.
    ASSERT_EQ(devices->count(), 2);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("Alpha 1"));
    EXPECT_EQ(devices->itemText(1), QStringLiteral("Zulu 1"));
    EXPECT_EQ(editor->serverList, &servers);
    // The list is asked again on every refresh: the combo box follows the servers' cameras.
    tab->refreshDevices();
    // Still two and not four: a refresh replaces the entries and does not append to them.
    EXPECT_EQ(devices->count(), 2);
}

TEST_F(SearchVcaTab, ClientEditorPutsItsRuleSetListIntoTheForm)
{
    // Built without an editor argument, so the tab makes its own; the fixture's tab and recorder
    // play no part here.
    CtrlSearchVca real;
    QWidget* frame = real.form()->ruleSetsFrame();
    ASSERT_NE(frame->layout(), nullptr);
    EXPECT_NE(frame->findChild<RuleSetsView*>(), nullptr);
    real.loadOptions();
    // With no rule set chosen the name is empty, the same value that the request test covers with
    // its "" case.
    EXPECT_EQ(real.editor().selectedRuleSetFileName(), "");
    EXPECT_FALSE(real.editor().dialogVisible());
}

}  // namespace
