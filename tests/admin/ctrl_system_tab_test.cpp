// The system settings tab controller with its real pages: where each page lands, the microphone page only
// with "EnableCommendSpeaker", one keyboardSettingsChanged per keyboard edit with all four values and none
// when the page follows its model, the settings sync question, the decoder choice, and the backup page's
// form in its frame.
#include "client/admin/system/ctrl_system_tab.h"

#include "client/admin/system_tab_microphone_view.h"
#include "common/model/options/client_options.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/fake_audio_capture.h"
#include "tests/common/test_support.h"

#include "ui_system_tab_live_control_view.h"
#include "ui_system_tab_restore_system_view.h"
#include "ui_system_tab_video_decoder_view.h"
#include "ui_system_tab_view.h"
#include "ui_vexor_sync_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;
using KeyboardCall = std::tuple<int, bool, int, bool>;

// Drives a CtrlSystemTab through its real pages, with only the audio capture faked. Tests that
// need the controller call build(), which writes the microphone option, creates the controller,
// points its callbacks at the recording members and then runs init(). They then act on widgets
// through host() and keyboard() and compare what the recorders hold. The options and the temporary
// folder stay the same across builds within a test. The recorders are not reset by build(), so
// counts run on from one controller to the next unless the test clears them.
class SystemTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before anything creates a widget, since Qt widgets need a running
        // application object.
        adminTestApp();
        options.setDirectory(folder.path() + "/");
    }

    // Replaces the controller, so references obtained earlier from host() or keyboard() point into
    // the destroyed one and must be fetched again. The new controller is constructed before the
    // assignment destroys the old one.
    void build(bool microphone)
    {
        // Written before the constructor and init(), so the controller sees the chosen value
        // whichever of the two reads it.
        options.setBool(ClientOption::EnableCommendSpeaker, microphone);
        tab = std::make_unique<CtrlSystemTab>(&options);
        tab->view().requesterFactory = nullptr;
        // Counts how often the controller asks for a microphone page, and gives that page one fake
        // device instead of the machine's real ones.
        tab->microphoneFactory = [this] {
            ++microphonesMade;
            auto capture = std::make_unique<FakeAudioCapture>();
            capture->devices = {"Mic A"};
            capture->defaultDevice = "Mic A";
            return std::make_unique<SystemTabMicrophoneView>(nullptr, std::move(capture), folder.path() + "/");
        };
        tab->keyboardSettingsChanged = [this](int type, bool active, int port, bool custom) {
            keyboardCalls.emplace_back(type, active, port, custom);
        };
        tab->syncRequested = [this] { ++syncs; };
        tab->videoDecoderChanged = [this](const std::string& name) { decoders.push_back(name); };
        // The order matters to the decoder test: index 0 is "software" and index 1 is "vaapi".
        tab->videoDecoderView().setDecoderTypes({"software", "vaapi"});
        // Runs last, so the microphone factory, the decoder list and the callbacks are in place
        // before the controller sets up its pages.
        tab->init();
    }
    Ui::SystemTabView& host() { return tab->view().form(); }
    Ui::SystemTabLiveControlView& keyboard() { return tab->liveControl().view().form(); }

    vexor::test::TempDir folder;
    // The controller holds the address of this object. Declared before tab, it is destroyed after
    // it.
    VexorClientOptions options;
    std::unique_ptr<CtrlSystemTab> tab;
    int microphonesMade = 0;
    std::vector<KeyboardCall> keyboardCalls;
    int syncs = 0;
    std::vector<std::string> decoders;
};

// Builds twice in one test: first without the option, then with it, so the microphone count has to
// go from 0 to 1.
TEST_F(SystemTab, PagesLandInTheirFramesAndTheMicrophoneOnlyWithTheOption)
{
    build(false);
    // Setting up the controller must not show the window by itself.
    EXPECT_TRUE(tab->view().isHidden());
    EXPECT_TRUE(host().paMicrophone->isHidden());
    EXPECT_EQ(microphonesMade, 0);
    EXPECT_EQ(tab->microphoneView(), nullptr);
    EXPECT_EQ(tab->syncView().parentWidget(), host().paSync);
    EXPECT_EQ(tab->liveControl().view().parentWidget(), host().paLiveControls);
    EXPECT_EQ(tab->dualLoginView().parentWidget(), host().paDualLogin);
    EXPECT_EQ(tab->videoDecoderView().parentWidget(), host().paVideoDecoder);
    ASSERT_NE(tab->restoreSystem().view(), nullptr);
    EXPECT_EQ(tab->restoreSystem().view()->parentWidget(), host().paSystemRestore);

    build(true);
    // The window has not been shown yet, so isVisible() would be false for this frame in either
    // case. isHidden() tells only whether the frame itself was hidden.
    EXPECT_FALSE(host().paMicrophone->isHidden());
    EXPECT_EQ(microphonesMade, 1);
    ASSERT_NE(tab->microphoneView(), nullptr);
    EXPECT_EQ(tab->microphoneView()->parentWidget(), host().paMicrophone);
    // On the shown "Client Settings" tab the microphone page comes first.
    host().tabWidget->setCurrentIndex(1);
    // The layout has to run before y() means anything, hence the size, the show and the event
    // processing before the positions are compared.
    tab->view().resize(1000, 900);
    tab->view().show();
    QApplication::processEvents();
    EXPECT_LT(host().paMicrophone->y(), host().paLiveControls->y());
    EXPECT_LT(host().paMicrophone->y(), host().paDualLogin->y());
}

// Looks the radio button up by its object name, so renaming it in the form breaks this test as
// surely as changing which choice is preselected.
TEST_F(SystemTab, BackupPageKeepsItsFormContractInItsFrame)
{
    build(false);
    SystemTabRestoreSystemView* page = tab->restoreSystem().view();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "SystemTabRestoreSystemView");
    EXPECT_EQ(page->minimumSize(), QSize(911, 437));
    EXPECT_TRUE(page->findChild<QRadioButton*>("rbSettings")->isChecked());
}

// One row of the edit table: a name for failure messages, the action on the form, and the single
// call it must cause.
struct KeyboardEdit {
    const char* name;
    std::function<void(Ui::SystemTabLiveControlView&)> edit;
    KeyboardCall expected;  // from type 6 (a joystick, with custom buttons), inactive, port 2, no custom buttons
};

// Rebuilds for each row so that every edit starts from the same model and the expected tuple
// differs from it in one value. The port row, for example, goes from {6, false, 2, false} to {6,
// false, 9, false}.
TEST_F(SystemTab, EachKeyboardEditGivesOneCallWithAllFourValues)
{
    const std::vector<KeyboardEdit> edits = {
        {"type",
         [](Ui::SystemTabLiveControlView& f) { f.cbKeyboardType->setCurrentIndex(f.cbKeyboardType->findData(7)); },
         {7, false, 2, false}},
        {"active",
         [](Ui::SystemTabLiveControlView& f) { QTest::mouseClick(f.cxKeyboardActive, Qt::LeftButton); },
         {6, true, 2, false}},
        {"port",
         [](Ui::SystemTabLiveControlView& f) {
             // The field passes through an empty text on its way from "2" to "9". As one call is
             // expected in total, the empty state must not report a port.
             f.edKeyboardPort->clear();
             QTest::keyClicks(f.edKeyboardPort, "9");
         },
         {6, false, 9, false}},
        {"custom buttons",
         [](Ui::SystemTabLiveControlView& f) { QTest::mouseClick(f.cbCustomButtons, Qt::LeftButton); },
         {6, false, 2, true}},
    };
    for (const KeyboardEdit& edit : edits) {
        build(false);
        // Brings the keyboard page to the front, so the simulated clicks and keys go to a widget
        // that is shown.
        host().tabWidget->setCurrentIndex(1);
        tab->view().show();
        tab->setKeyboardSettings({6, false, 2, false, true});
        tab->setKeyboardConnected(false);
        // Following the model calls nothing.
        EXPECT_TRUE(keyboardCalls.empty()) << edit.name;
        EXPECT_EQ(keyboard().edKeyboardPort->text(), "2") << edit.name;
        EXPECT_EQ(keyboard().cbKeyboardType->currentData().toInt(), 6) << edit.name;
        edit.edit(keyboard());
        // Fatal on a wrong count, because the next line reads the first element.
        ASSERT_EQ(keyboardCalls.size(), 1u) << edit.name;
        EXPECT_EQ(keyboardCalls[0], edit.expected) << edit.name;
        // The next round checks that following the model records nothing, which holds only if this
        // round's call is gone.
        keyboardCalls.clear();
        tab->view().hide();
    }
}

// Settings read anew (a revert, "No" to saving, a login) are the stored ones: a port being typed gives way to
// them, also a refused one whose stored port did not change, and its reason goes, on the page and for the
// settings bar, which holds Save while a field refuses.
TEST_F(SystemTab, SettingsReadAnewReplaceThePortBeingTyped)
{
    const QString refused = QStringLiteral("Port must be a whole number from 1 to 16");
    // "0" is below the range and gets refused, "7" is a valid port. Both must give way to the
    // stored 2.
    for (const char* typed : {"0", "7"}) {
        build(false);
        std::vector<QString> reasons;
        // Receives the reason text, or an empty one when the field no longer refuses.
        tab->view().onRefusalChanged = [&reasons](const QString& reason) { reasons.push_back(reason); };
        host().tabWidget->setCurrentIndex(1);
        tab->view().show();
        tab->setKeyboardSettings({6, false, 2, false, true});
        keyboard().edKeyboardPort->setFocus();
        // With the old text selected, typing replaces it. Otherwise "0" would be appended to "2"
        // and give "20".
        keyboard().edKeyboardPort->selectAll();
        QTest::keyClicks(keyboard().edKeyboardPort, typed);
        ASSERT_EQ(keyboard().edKeyboardPort->text(), typed);
        ASSERT_FALSE(reasons.empty()) << typed;
        // The std::string makes this a comparison of contents; two plain character pointers would
        // be compared by address.
        EXPECT_EQ(reasons.back(), typed == std::string("0") ? refused : QString()) << typed;
        // Exactly the settings from before, so the stored port goes from 2 to 2. An update that
        // skipped unchanged values would leave the typed text in the field.
        tab->setKeyboardSettings({6, false, 2, false, true});
        EXPECT_EQ(keyboard().edKeyboardPort->text(), "2") << typed;
        const QLabel* reason = tab->view().findChild<QLabel*>(QStringLiteral("laKeyboardPortReason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->isHidden()) << typed;
        EXPECT_TRUE(reasons.back().isEmpty()) << typed << ": the refusal is gone";
        // A refresh of the connection alone keeps what is typed, and its reason.
        QTest::keyClicks(keyboard().edKeyboardPort, "0");
        tab->setKeyboardConnected(false);
        // The stored "2" plus the typed "0" makes 20, which is above 16 and therefore refused
        // again.
        EXPECT_EQ(keyboard().edKeyboardPort->text(), "20") << typed;
        EXPECT_EQ(reasons.back(), refused) << typed;
        tab->view().hide();
    }
}

// Selects 7 first, so that keeping the selection can be told from falling back to another entry.
// Type 42 has no entry and must leave 7 in place without a call.
TEST_F(SystemTab, UnknownKeyboardTypeKeepsTheComboBox)
{
    build(false);
    tab->setKeyboardSettings({7, true, 4, false, false});
    ASSERT_EQ(keyboard().cbKeyboardType->currentData().toInt(), 7);
    tab->setKeyboardSettings({42, true, 4, false, false});
    EXPECT_EQ(keyboard().cbKeyboardType->currentData().toInt(), 7);
    EXPECT_TRUE(keyboardCalls.empty());
}

TEST_F(SystemTab, SyncAsksAndCallsOnlyOnYes)
{
    build(false);
    std::vector<std::string> questions;
    bool answer = false;
    // Takes the place of the real question, which would wait for an operator. It reads answer by
    // reference, so the test can switch from No to Yes between clicks.
    tab->syncView().confirm = [&](const QString& text) {
        questions.push_back(text.toStdString());
        return answer;
    };
    tab->syncView().form().btVexorSync->click();
    EXPECT_EQ(syncs, 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you sure you want to sync all Vexor Clients?");
    answer = true;
    tab->syncView().form().btVexorSync->click();
    EXPECT_EQ(syncs, 1);
    // Calling an empty std::function throws, so the click has to cope with a missing callback even
    // after a Yes; the count stays at 1.
    tab->syncRequested = nullptr;
    tab->syncView().form().btVexorSync->click();
    EXPECT_EQ(syncs, 1);
}

// Needs no controller: the fixture's SetUp() prepares the application, and the view is built on
// its own.
TEST_F(SystemTab, SyncViewFormAsBuilt)
{
    VexorSyncView view;
    EXPECT_EQ(view.minimumHeight(), 80);
    EXPECT_EQ(view.maximumHeight(), 80);
    EXPECT_EQ(view.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(view.form().btVexorSync->minimumSize(), QSize(150, 25));
    EXPECT_EQ(view.form().btVexorSync->maximumSize(), QSize(150, 25));
    EXPECT_EQ(view.form().btVexorSync->text(), "Sync Vexor");
    EXPECT_EQ(view.form().title->text(), "Sync Vexor Settings");
    EXPECT_EQ(view.form().laWarning->text(), "Warning: This option can affect other Vexor Clients");
    EXPECT_EQ(view.form().laWarning->palette().color(QPalette::Active, QPalette::WindowText), QColor(128, 128, 128));
}

TEST_F(SystemTab, DecoderChoiceReachesTheCallback)
{
    build(false);
    tab->videoDecoderView().form().cbVideoDecoder->setCurrentIndex(1);
    // Checks only the last name, so earlier reports, such as one during setup, do not matter.
    ASSERT_FALSE(decoders.empty());
    EXPECT_EQ(decoders.back(), "vaapi");
}

}  // namespace

namespace {

TEST_F(SystemTab, AutoLogoutFollowsTheDualLoginPage)
{
    build(false);
    auto* box = tab->dualLoginView().findChild<QCheckBox*>("cxAutoLogout");
    ASSERT_NE(box, nullptr);
    // Starts from whatever state the page has and flips it, so the test does not depend on the
    // default: false must become true, and true false.
    const bool before = tab->isAutoLogoutEnabled();
    EXPECT_EQ(before, box->isChecked());
    box->setChecked(!before);
    EXPECT_EQ(tab->isAutoLogoutEnabled(), !before);
}

}  // namespace
