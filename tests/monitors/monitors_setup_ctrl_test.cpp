// The monitors controller with its setup screens, offscreen: the stored local monitors claiming the screens
// at start-up, the user's monitors text in and out (site-enciphered), logout, adding found stations, and
// deleting with its questions. The modal boxes go through a recording seam.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/find_remote_tovan_view.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/monitors/setup/monitors_setup_screens.h"
#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Answers the controller's questions without opening a box and notes each text with its kind, in
// order. The answer is read through a pointer at the time of the question, so a test can change it
// after the object has been handed over.
class MonitorsSetupCtrlDialogs : public MonitorSetupDialogs {
public:
    explicit MonitorsSetupCtrlDialogs(std::vector<std::string>* boxes, const bool* answerYes)
        : boxes_(boxes), answerYes_(answerYes)
    {
    }
    // Reports the add dialog as not confirmed without showing it.
    bool runAddView(MonitorAddView&, bool) override { return false; }
    void showWarning(const QString& text) override { boxes_->push_back("warning: " + text.toStdString()); }
    bool askQuestion(const QString& text) override
    {
        boxes_->push_back("question: " + text.toStdString());
        return *answerYes_;
    }

private:
    std::vector<std::string>* boxes_;
    const bool* answerYes_;
};

// Keeps just the lines of kind "user", which record the operator's actions, so other log output
// does not disturb the comparisons.
std::vector<std::string> monitorsSetupCtrlUserLines(const vexor::test::RecordingLogSink& sink)
{
    std::vector<std::string> lines;
    for (const auto& line : sink.lines()) {
        if (line.kind == "user") {
            lines.push_back(line.text);
        }
    }
    return lines;
}

class MonitorsSetupCtrlTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        auto screens = std::make_unique<MonitorsSetupScreens>();
        screens->setDialogs(std::make_unique<MonitorsSetupCtrlDialogs>(&boxes, &answerYes));
        // Taken before the move, which leaves the local pointer empty. The controller owns the
        // screens from then on; the fixture merely looks at them.
        this->screens = screens.get();
        monitors.setScreens(std::move(screens));
        // Two different names, so the log lines show which one was used: "anna" for live actions
        // and "admin" for those made in setup.
        monitors.currentUserName = [] { return std::string("anna"); };
        monitors.setupOperatorName = [] { return std::string("admin"); };
    }
    std::vector<std::string> tags()
    {
        std::vector<std::string> all;
        for (int i = 0; i < monitors.model().getMonitorCount(); ++i) {
            all.push_back(monitors.model().tagAt(i));
        }
        return all;
    }
    // Puts a monitor straight into the model, past the controller. It sets no address, so such a
    // monitor shows up as "Decoder 1@" where names and addresses are compared.
    void addRemote(const std::string& tag, int kind, const std::string& name)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setTag(tag);
        monitor->setType(kind);
        monitor->setName(name);
        monitor->setScreenIndex(monitors.model().getMonitorCount());
        monitors.model().monitors.Add(monitor);
        monitors.model().numberMonitors();
    }

    // The order of these members matters: the key file and the controller's path both need the
    // folder, and the test keys are in place before the controller is constructed.
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ScopedLogCapture log;
    MonitorsCtrl monitors{dir.file("localmonitors.ini")};
    MonitorsSetupScreens* screens = nullptr;
    std::vector<std::string> boxes;
    bool answerYes = false;
};

}  // namespace

TEST_F(MonitorsSetupCtrlTest, AStoredMonitorClaimsItsScreenAndIsRenumbered)
{
    QScreen* screen = QGuiApplication::screens().front();
    struct StoredCase {
        const char* storedName;
        const char* plugName;  // empty: the screen's own
        const char* expectedName;
    };
    // "Monitor 6" is the default name for the stored index 5, so it follows the monitor to index 0
    // and becomes "Monitor 1". "Lobby" is a name somebody gave, and it stays.
    for (const StoredCase& c : std::vector<StoredCase>{{"Monitor 6", "", "Monitor 1"},
                                                       {"Lobby", "", "Lobby"},
                                                       // Claimed by its index when the plug name is another.
                                                       {"Monitor 1", "DP-9", "Monitor 1"}}) {
        const std::string path = dir.file(std::string("stored_") + c.storedName + c.plugName + ".ini");
        {
            // Written in a scope of its own, so the writer is gone before the controller opens the
            // same file.
            kova::TIniFile stored(path, crypto::settingsIniCipher(), false);
            stored.writeInteger("Version", "Value", 3);
            TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
            // Without a plug name in the case, the monitor is stored with the screen's real one
            // but under index 5, so the index cannot be what matches. With "DP-9" it is the other
            // way round: the plug name fits no screen here and index 0 does.
            const bool byPlug = std::string(c.plugName).empty();
            monitor.setType(ILayoutMonitorView::kLocalScreen);
            monitor.setScreenIndex(byPlug ? 5 : 0);
            monitor.setTag(byPlug ? "5" : "0");
            monitor.setId("0123456789abcdef0123456789abcdef");
            monitor.setName(c.storedName);
            monitor.screenIdentity().plugName = byPlug ? screen->name().toStdString() : c.plugName;
            monitor.screenIdentity().pixelWidth = screen->size().width();
            monitor.screenIdentity().pixelHeight = screen->size().height();
            monitor.saveToIni(stored, byPlug ? "5" : "0");
            ASSERT_TRUE(stored.writeFile());
        }
        // A controller of its own for each case, since the fixture's one reads another file.
        MonitorsCtrl ctrl(path);
        ctrl.init({});
        // One monitor means that the stored one was taken for the screen and no second one was
        // made beside it.
        ASSERT_EQ(ctrl.model().getMonitorCount(), 1) << c.storedName;
        TKovaMonitor* local = ctrl.model().getMonitor(0);
        EXPECT_EQ(local->screenIndex(), 0) << c.storedName;
        EXPECT_EQ(local->tag(), "0") << c.storedName;
        EXPECT_EQ(local->name(), c.expectedName) << c.storedName;
        // The id comes from the file and survives the renumbering, which shows that this is the
        // stored monitor and not a new one.
        EXPECT_EQ(local->id(), "0123456789abcdef0123456789abcdef") << c.storedName;
        // In the last case the stored "DP-9" has been replaced by the name of the screen that was
        // claimed.
        EXPECT_EQ(local->screenIdentity().plugName, screen->name().toStdString()) << c.storedName;
        // The file is written again in the current form with the monitor under its new index.
        kova::TIniFile written(path, crypto::settingsIniCipher(), false);
        EXPECT_EQ(written.readInteger("Version", "Value", -1), 3) << c.storedName;
        EXPECT_EQ(written.readString("0", "name", ""), c.expectedName) << c.storedName;
    }
}

// Offscreen with one screen, and on Xvfb with two (VEXOR_TEST_TWO_SCREENS=1).
TEST_F(MonitorsSetupCtrlTest, StartUpOnEveryScreenKeepsTheOperatorsNameAndRenumbers)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const char* two = std::getenv("VEXOR_TEST_TWO_SCREENS");
    // When two screens are promised, the test fails without them instead of passing with the
    // shorter checks.
    if (two != nullptr && std::string(two) == "1") {
        ASSERT_EQ(screens.size(), 2);
    }
    const std::string path = dir.file("startup.ini");
    {
        kova::TIniFile stored(path, crypto::settingsIniCipher(), false);
        stored.writeInteger("Version", "Value", 3);
        // Stores one local monitor. Without a screen it gets the plug name "gone" and a size of 1
        // by 1, so that just its index can match.
        const auto store = [&](const std::string& section, int index, const std::string& name, QScreen* screen) {
            TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
            monitor.setType(ILayoutMonitorView::kLocalScreen);
            monitor.setScreenIndex(index);
            monitor.setTag(section);
            // Built from the section, so the id tells later which stored monitor a screen got:
            // "id5" can just come from section "5".
            monitor.setId("id" + section);
            monitor.setName(name);
            // Claimed by index when there is no screen of its own plug name.
            monitor.screenIdentity().plugName = screen != nullptr ? screen->name().toStdString() : "gone";
            monitor.screenIdentity().pixelWidth = screen != nullptr ? screen->size().width() : 1;
            monitor.screenIdentity().pixelHeight = screen != nullptr ? screen->size().height() : 1;
            monitor.saveToIni(stored, section);
        };
        store("0", 0, "Lobby", nullptr);
        if (screens.size() > 1) {
            store("5", 5, "Monitor 6", screens.at(1));
        }
        ASSERT_TRUE(stored.writeFile());
    }
    MonitorsCtrl ctrl(path);
    ctrl.init({});
    // One screen gives one monitor, two give two.
    ASSERT_EQ(ctrl.model().getMonitorCount(), std::min(static_cast<int>(screens.size()), 2));
    EXPECT_EQ(ctrl.model().getMonitor(0)->name(), "Lobby");
    EXPECT_EQ(ctrl.model().getMonitor(0)->tag(), "0");
    EXPECT_EQ(ctrl.model().getMonitor(0)->screenIdentity().plugName, screens.at(0)->name().toStdString());
    kova::TIniFile written(path, crypto::settingsIniCipher(), false);
    EXPECT_EQ(written.readInteger("Version", "Value", -1), 3);
    EXPECT_EQ(written.readString("0", "name", ""), "Lobby");
    if (screens.size() > 1) {
        // Stored as screen 5 and claimed by its plug name, it moves to index 1. Its default name
        // follows from "Monitor 6" to "Monitor 2", and the file holds it under section "1".
        TKovaMonitor* second = ctrl.model().getMonitor(1);
        EXPECT_EQ(second->screenIndex(), 1);
        EXPECT_EQ(second->tag(), "1");
        EXPECT_EQ(second->name(), "Monitor 2");
        EXPECT_EQ(second->id(), "id5");
        EXPECT_EQ(written.readString("1", "name", ""), "Monitor 2");
        EXPECT_EQ(written.readString("1", "tag", ""), "1");
    }
    // The primary monitor is selected at the end of the start-up.
    EXPECT_NE(ctrl.model().getSelectedMonitor(), nullptr);
}

TEST_F(MonitorsSetupCtrlTest, TheUsersMonitorsJoinTheModelAndGoBackEnciphered)
{
    monitors.init({});
    ASSERT_EQ(monitors.model().getMonitorCount(), 1);
    // The sections stand in the opposite order of their kinds, so the sorting has work to do.
    // "Hall" has no tag and "Pel" no id, which makes the controller fill them in, and section "0"
    // describes a local monitor.
    const std::string text = "[Version]\r\nValue=3\r\n"
                             "[Pel @ 10.0.0.3]\r\ntype=3\r\nname=Pel\r\naddress=10.0.0.3\r\ntag=p3\r\n"
                             "[Hall @ 10.0.0.2]\r\ntype=2\r\nid=00112233445566778899aabbccddeeff\r\nname=Hall\r\n"
                             "address=10.0.0.2\r\n"
                             "[Dec @ 10.0.0.1]\r\ntype=1\r\nid=ffeeddccbbaa99887766554433221100\r\nname=Dec\r\n"
                             "address=10.0.0.1\r\ntag=d1\r\n"
                             "[0]\r\ntype=0\r\nname=Lobby\r\nscreenindex=0\r\ntag=0\r\n";
    monitors.setMonitorsSource(text);
    const MonitorsModel& model = monitors.model();
    // Three monitors from the text and the local one. Section "0" changed the monitor that was
    // there and added none.
    ASSERT_EQ(model.getMonitorCount(), 4);
    // Sorted by kind, numbered in that order.
    std::vector<int> kinds;
    for (int i = 0; i < 4; ++i) {
        kinds.push_back(model.getMonitor(i)->kind());
        EXPECT_EQ(model.getMonitor(i)->number(), i + 1);
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 3}));
    // A section without tag gets a random 36-character one, without id a 32-character one.
    EXPECT_EQ(model.getMonitor(2)->tag().size(), 36u);
    EXPECT_EQ(model.getMonitor(3)->id().size(), 32u);
    // "Dec" brought a tag of its own, and it is kept as it is.
    EXPECT_EQ(model.getMonitor(1)->tag(), "d1");
    // The local section overwrites the local monitor, with a warning.
    EXPECT_EQ(model.getMonitor(0)->name(), "Lobby");
    EXPECT_TRUE(log->contains("warning", "Server monitors.ini contains \"local monitors\""));

    const std::string stored = monitors.userMonitorsText();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Hall"), std::string::npos) << "the text leaves enciphered";
    // An ini object without a file behind it: the text is deciphered with the site key and read
    // from memory.
    kova::TIniFile back(nullptr, false);
    back.setText(crypto::decrypt(stored, crypto::KeySet::site));
    // The local monitor is left out of the user's text. The others follow in the model's order,
    // each under its name and address.
    EXPECT_EQ(back.getSections(), (std::vector<std::string>{"Dec @ 10.0.0.1", "Hall @ 10.0.0.2", "Pel @ 10.0.0.3"}));
    // The generated tag is stored with the monitor, so the next reading finds the same one instead
    // of making another.
    EXPECT_EQ(back.readString("Hall @ 10.0.0.2", "tag", ""), model.getMonitor(2)->tag());
    EXPECT_EQ(back.readInteger("Pel @ 10.0.0.3", "type", -1), 3);
    EXPECT_EQ(back.readString("Dec @ 10.0.0.1", "address", ""), "10.0.0.1");

    // The enciphered text reads back into the same monitors.
    const std::string hallTag = model.getMonitor(2)->tag();
    // The source was plain text the first time and is enciphered now; both forms are read by the
    // same call.
    monitors.setMonitorsSource(stored);
    EXPECT_EQ(tags(), (std::vector<std::string>{"0", "d1", hallTag, "p3"}));

    // Just the monitors from the user's text go. The local one belongs to the workstation's screen
    // and stays, though nothing is selected any more.
    monitors.clearMonitors();
    EXPECT_EQ(tags(), std::vector<std::string>{"0"});
    EXPECT_EQ(model.getSelectedMonitor(), nullptr);
}

TEST_F(MonitorsSetupCtrlTest, FoundDecodersAreNumberedAfterTheExistingOnes)
{
    monitors.init({});
    addRemote("a", ILayoutMonitorView::kDecoder, "Decoder 1");
    addRemote("b", ILayoutMonitorView::kDecoder, "Decoder 2");
    vms_common::kova_core::TDeviceDescriptionList found(true);
    for (const char* address : {"10.0.1.1", "10.0.1.2", "10.0.1.3"}) {
        found.Add(new vms_common::kova_core::TDeviceDescription("D", address));
    }
    FindRemoteTovanView* dialog = screens->findDialog();
    dialog->prepare(true);
    monitors.showFoundDecoders(found);
    QTableWidget* table = dialog->form()->lvDeviceList;
    ASSERT_EQ(table->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        table->item(row, 0)->setCheckState(Qt::Checked);
    }
    // Drops the lines written so far, so the comparison below sees those of the adding alone.
    log->clear();
    monitors.addFoundDecoders();
    std::vector<std::string> names;
    for (TKovaMonitor* monitor : monitors.model().monitors) {
        // The local monitor is in the list too and is skipped here.
        if (monitor->kind() == ILayoutMonitorView::kDecoder) {
            names.push_back(monitor->name() + "@" + monitor->address());
        }
    }
    // The numbers go on from the two decoders already there, so the first found one is "Decoder
    // 3". The local monitor is not counted, or it would have been 4. The first two have no address
    // because the helper sets none.
    EXPECT_EQ(names, (std::vector<std::string>{"Decoder 1@", "Decoder 2@", "Decoder 3@10.0.1.1", "Decoder 4@10.0.1.2",
                                               "Decoder 5@10.0.1.3"}));
    // One line for each added decoder under the setup operator, then a single selection line under
    // the current user: the selection moves once, after the last decoder, not with each one.
    EXPECT_EQ(monitorsSetupCtrlUserLines(log.sink()),
              (std::vector<std::string>{"admin;AddedFoundVexorDecoder;Operator;Setup;MonitorName=Decoder 3",
                                        "admin;AddedFoundVexorDecoder;Operator;Setup;MonitorName=Decoder 4",
                                        "admin;AddedFoundVexorDecoder;Operator;Setup;MonitorName=Decoder 5",
                                        "anna;SelectMonitor;Operator;Live;MonitorTag=" +
                                            monitors.model().getSelectedMonitorTag()}));
    EXPECT_EQ(monitors.model().getSelectedMonitor()->name(), "Decoder 5");
    // Every new monitor has a tag of its own.
    const std::vector<std::string> all = tags();
    // A set drops duplicates, so equal sizes mean that no tag appears twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

TEST_F(MonitorsSetupCtrlTest, DeletingAsksFirstAndHandsTheSelectionToTheNeighbour)
{
    monitors.init({});
    std::vector<std::string> removing;
    // The callback reads the monitor's tag, so it has to run while the monitor still exists.
    monitors.onMonitorRemoving = [&](TKovaMonitor* monitor) { removing.push_back(monitor->tag()); };
    monitors.isMonitorInVideoWall = [](const std::string& id) { return id == "wall"; };
    TKovaMonitor* first = monitors.createMonitor();
    first->setType(ILayoutMonitorView::kDecoder);
    // The id the callback above reports as part of the video wall; the other monitors do not have
    // it.
    first->setId("wall");
    TKovaMonitor* second = monitors.createMonitor();
    second->setType(ILayoutMonitorView::kDecoder);
    TKovaMonitor* third = monitors.createMonitor();
    third->setType(ILayoutMonitorView::kRemoteClient);
    // The tags are copied because the monitors behind these pointers are deleted in the course of
    // the test.
    const std::string firstTag = first->tag();
    const std::string secondTag = second->tag();
    const std::string thirdTag = third->tag();

    // A local monitor is never deleted.
    monitors.selectMonitor("0");
    monitors.deleteSelectedMonitor();
    EXPECT_EQ(boxes, std::vector<std::string>{"warning: This monitor is local and can't be deleted!"});
    // The local monitor and the three created ones are all still there.
    EXPECT_EQ(monitors.model().getMonitorCount(), 4);

    // In the video wall: said first; No keeps it.
    boxes.clear();
    monitors.selectMonitor(firstTag);
    monitors.deleteSelectedMonitor();
    // The remark about the video wall and the question come in one box, so the operator answers
    // once.
    EXPECT_EQ(boxes, std::vector<std::string>{"question: Monitor is assigned to the videoWall! \n"
                                              "Are you sure you want to delete this monitor?"});
    EXPECT_EQ(monitors.model().getMonitorCount(), 4);
    // The removal callback waits for the answer: after No it has not run.
    EXPECT_TRUE(removing.empty());

    // Yes removes it; the next monitor takes the selection.
    answerYes = true;
    log->clear();
    monitors.deleteSelectedMonitor();
    EXPECT_EQ(removing, std::vector<std::string>{firstTag});
    EXPECT_EQ(tags(), (std::vector<std::string>{"0", secondTag, thirdTag}));
    // The list was "0", first, second, third, so the monitor after the deleted one is the second.
    EXPECT_EQ(monitors.model().getSelectedMonitorTag(), secondTag);
    const std::vector<std::string> lines = monitorsSetupCtrlUserLines(log.sink());
    ASSERT_FALSE(lines.empty());
    // Just the first line is compared, since the selection passing to the neighbour may write
    // lines of its own.
    EXPECT_EQ(lines.front(), "admin;DeletedMonitor;Operator;Setup;MonitorName=Monitor 1");

    // The last one hands the selection to the one before it.
    boxes.clear();
    monitors.selectMonitor(thirdTag);
    monitors.deleteSelectedMonitor();
    // This monitor's id is not in the video wall, so the question comes without the remark.
    EXPECT_EQ(boxes, std::vector<std::string>{"question: Are you sure you want to delete this monitor?"});
    EXPECT_EQ(monitors.model().getSelectedMonitorTag(), secondTag);

    // A new monitor never repeats a remaining monitor's tag.
    TKovaMonitor* fourth = monitors.createMonitor();
    EXPECT_NE(fourth->tag(), secondTag);
    // The same length as the tags the controller generates for stored sections that have none.
    EXPECT_EQ(fourth->tag().size(), 36u);
    // An unknown tag is answered with false and no removal.
    EXPECT_FALSE(monitors.removeMonitor("no such tag", true));
}

// The page's own question: Return, pressed by habit, keeps the monitor.
TEST_F(MonitorsSetupCtrlTest, ReturnOnTheDeleteQuestionKeepsTheMonitor)
{
    monitors.init({});
    // Replaces the recording dialogs from SetUp with the real ones, so a true message box opens
    // here.
    screens->setDialogs(std::make_unique<MonitorSetupDialogs>());
    TKovaMonitor* decoder = monitors.createMonitor();
    decoder->setType(ILayoutMonitorView::kDecoder);
    const std::vector<std::string> before = tags();
    monitors.selectMonitor(decoder->tag());
    // Has to exist before the deletion is asked for, because that call does not return until the
    // modal box has been answered.
    BoxReturnPress press;
    monitors.deleteSelectedMonitor();
    // Without a box the monitor would stay as well and the last check would prove nothing, so this
    // one ends the test.
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.text(), QStringLiteral("Are you sure you want to delete this monitor?"));
    // Return presses the default button, so this is what decides the outcome.
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    EXPECT_EQ(tags(), before);
}

TEST_F(MonitorsSetupCtrlTest, RevertBuildsTheUsersMonitorsAgainAndSelectsThePrimaryOne)
{
    monitors.init({});
    monitors.setMonitorsSource("[Dec @ 10.0.0.1]\r\ntype=1\r\nname=Dec\r\naddress=10.0.0.1\r\ntag=d1\r\n");
    ASSERT_EQ(tags(), (std::vector<std::string>{"0", "d1"}));
    // An edit that was not stored: the monitor removed, another selected.
    monitors.removeMonitor("d1", false);
    // This monitor was never part of the user's text, so the reload has to drop it as well as
    // bring "d1" back.
    monitors.createMonitor()->setType(ILayoutMonitorView::kRemoteClient);
    // With "d1" removed, index 1 is the monitor just created, so the selection also points at
    // something that is about to go.
    monitors.selectMonitorByIndex(1);
    // No text is passed: the controller works from the one it was given earlier in the test.
    monitors.reload();
    EXPECT_EQ(tags(), (std::vector<std::string>{"0", "d1"}));
    EXPECT_EQ(monitors.model().getSelectedMonitorTag(), monitors.getPrimaryMonitor()->tag());
}

TEST_F(MonitorsSetupCtrlTest, NextAndPreviousLocalMonitorsGoRound)
{
    monitors.init({});
    TKovaMonitor* first = monitors.model().getMonitor(0);
    // With one local monitor, and for a monitor that is not local, the monitor itself.
    EXPECT_EQ(monitors.locals().next(first), first);
    // Placed between the local monitors in the list, so that going from the first to the second
    // has to step over it.
    addRemote("d", ILayoutMonitorView::kDecoder, "Decoder");
    TKovaMonitor* decoder = monitors.model().findMonitor("d");
    addRemote("l2", ILayoutMonitorView::kLocalScreen, "Second");
    addRemote("l3", ILayoutMonitorView::kLocalScreen, "Third");
    TKovaMonitor* second = monitors.model().findMonitor("l2");
    TKovaMonitor* third = monitors.model().findMonitor("l3");
    EXPECT_EQ(monitors.locals().next(decoder), decoder);
    // The list is "0", "d", "l2", "l3", and the local ones in it are "0", "l2" and "l3". The next
    // after "0" is therefore "l2", after "l3" it starts over at "0", and the one before "0" is
    // "l3".
    EXPECT_EQ(monitors.locals().next(first), second);
    EXPECT_EQ(monitors.locals().next(third), first);
    EXPECT_EQ(monitors.locals().previous(first), third);
    EXPECT_EQ(monitors.locals().previous(second), first);
}
