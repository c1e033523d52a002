// The monitor setup screens offscreen: the add and edit dialog's checks as the operator types, the
// interaction behind the rows (add, edit, startup, status, active), and the monitor list's rows.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_model.h"
#include "client/monitors/setup/monitor_add_view.h"
#include "client/monitors/setup/monitor_interaction.h"
#include "client/monitors/setup/monitor_row_view.h"
#include "client/monitors/setup/monitors_view.h"
#include "client/views/inputs/ip_address_edit.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/controls/custom_line_edit.h"
#include "client/widgets/controls/custom_push_button.h"
#include "client/widgets/dialogs/discard_question.h"
#include "common/network/utils/network_adapter_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps the text of the "user" entries in logged order. Entries of other kinds are dropped, so a
// test can compare the whole list without depending on what else gets logged.
std::vector<std::string> monitorsSetupUserLines(const vexor::test::RecordingLogSink& sink)
{
    std::vector<std::string> lines;
    for (const auto& line : sink.lines()) {
        if (line.kind == "user") {
            lines.push_back(line.text);
        }
    }
    return lines;
}

// A view on the model that records the codes of its notifications in order, so tests can check
// both which changes were announced and how often. Notifications without a code are ignored.
class MonitorsSetupCodes : public GenericView {
public:
    void update(const GenericModel*) override {}
    void update(const GenericModel*, int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Fills the dialog as the operator would and presses OK (when it is enabled) or Cancel.
class MonitorsSetupFakeDialogs : public MonitorSetupDialogs {
public:
    // Takes the place of the modal run: prepares and shows the view, lets the test's fill act on
    // it, and notes the state before hiding it again. The view has to be on screen for this,
    // because isVisible() is false for every child of a hidden window.
    bool runAddView(MonitorAddView& view, bool edit) override
    {
        ++runs;
        edit ? view.prepareEdit() : view.prepareAdd();
        view.show();
        // Read before fill runs, so it tells what the interaction set up and not what the test
        // changed.
        editedKindShown = view.form()->cbType->isVisible();
        if (fill) {
            fill(view);
        }
        okEnabled = view.form()->btOk->isEnabled();
        // A text left in a hidden label counts as no message.
        message = view.form()->message->isVisible() ? view.form()->message->text().toStdString() : std::string();
        view.hide();
        // Pressing a disabled OK counts as Cancel. Input that fails the checks therefore leaves
        // the monitor unchanged even with pressOk true.
        return pressOk && okEnabled;
    }
    void showWarning(const QString& text) override { warnings.push_back(text.toStdString()); }

    std::function<void(MonitorAddView&)> fill;
    bool pressOk = true;
    int runs = 0;
    bool okEnabled = false;
    bool editedKindShown = false;
    std::string message;
    std::vector<std::string> warnings;
};

// Runs the real interaction on a real model and replaces only its surroundings: the dialogs, the
// selection callback and the user's name. What comes out is recorded in fake, codes, selections
// and log.
class MonitorsSetupTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        auto dialogs = std::make_unique<MonitorsSetupFakeDialogs>();
        // Taken before the move, which leaves dialogs empty. The interaction owns the object from
        // then on, so fake is valid as long as the interaction keeps it.
        fake = dialogs.get();
        interaction.setDialogs(std::move(dialogs));
        interaction.selectCallback = [this](const std::string& tag) { selections.push_back(tag); };
        interaction.currentUserName = [] { return std::string("anna"); };
        model.addView(&codes);
    }
    // codes is declared after model and so destroyed before it; the model must not keep a pointer
    // to it.
    void TearDown() override { model.removeView(&codes); }

    // Puts a monitor straight into the model, past the interaction, and renumbers. No code is
    // sent, so codes stays empty until the code under test or the test itself notifies. Among the
    // kinds, 0 is a local screen, 1 a decoder and 2 a remote client.
    TKovaMonitor* add(const std::string& tag, int kind, const std::string& name, int screenIndex = -1)
    {
        auto* monitor = new TKovaMonitor(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setTag(tag);
        monitor->setScreenIndex(screenIndex);
        monitor->setType(kind);
        monitor->setName(name);
        model.monitors.Add(monitor);
        model.numberMonitors();
        return monitor;
    }
    // The factory that tests hand to addMonitor(). Its kind -1 and name "unnamed" are placeholders
    // that the dialog's values must replace; with one monitor in the model the new tag is "n1".
    TKovaMonitor* newDecoder() { return add("n" + std::to_string(model.getMonitorCount()), -1, "unnamed", 100); }

    vexor::test::ScopedLogCapture log;
    MonitorsModel model;
    // Refers to model, which is declared first and so outlives it.
    MonitorInteraction interaction{model};
    MonitorsSetupFakeDialogs* fake = nullptr;
    MonitorsSetupCodes codes;
    std::vector<std::string> selections;
};

// One step of typing into the add dialog and what it shows afterwards.
struct MonitorAddStep {
    const char* name;
    const char* address;
    const char* message;  // "" = no message shown
    // Whether OK is enabled after this step.
    bool ok;
};

// The steps of one case run on the same dialog, so a later step sees what earlier ones left
// behind.
struct MonitorAddCase {
    const char* title;
    std::vector<MonitorAddStep> steps;
};

// At namespace scope because the case tables keep only c_str() pointers into these strings.
const std::string kMonitorName256(256, 'm');
const std::string kMonitorName257(257, 'm');
const std::string kMonitorName10000(10000, 'm');

// The first address found on this machine, or an empty string when no adapter has one.
std::string ownAdapterAddress()
{
    const vms_common::network::TNetworkAdapterList adapters;
    return adapters.addresses().lines.empty() ? std::string() : adapters.addresses().lines.front();
}

}  // namespace

TEST_F(MonitorsSetupTest, TheAddDialogChecksEachFieldAsItIsTyped)
{
    // Must outlive cases, which holds a pointer into it.
    const std::string own = ownAdapterAddress();
    ASSERT_FALSE(own.empty()) << "this machine has no network adapter with an IPv4 address";
    const std::vector<MonitorAddCase> cases = {
        {"valid", {{"Decoder A", "10.20.30.40", "", true}}},
        {"blank name", {{"   ", "10.20.30.40", "Monitor name can't be empty: type a name", false}}},
        {"the most characters", {{kMonitorName256.c_str(), "10.20.30.40", "", true}}},
        {"one character too many",
         {{kMonitorName257.c_str(), "10.20.30.40", "Monitor name is too long: at most 256 characters", false}}},
        {"a pasted page",
         {{kMonitorName10000.c_str(), "10.20.30.40", "Monitor name is too long: at most 256 characters", false}}},
        {"address of this machine", {{"Decoder A", own.c_str(), "Invalid Address", false}}},
        {"no address", {{"Decoder A", "0.0.0.0", "Invalid Address", false}}},
        {"broadcast", {{"Decoder A", "255.255.255.255", "Invalid Address", false}}},
        // Digits above 255 are no address (and no host name to look up).
        {"part above 255", {{"Decoder A", "300.1.1.1", "Invalid Address", false}}},
        // Never complete yet: no error, but OK waits for a whole address.
        {"incomplete pristine", {{"Decoder A", "10.20", "", false}}},
        // Once complete, an incomplete address is an error.
        {"incomplete after complete",
         {{"Decoder A", "10.20.30.40", "", true}, {"Decoder A", "10.20", "Invalid Address", false}}},
        // The address error stands before the name error.
        {"both wrong", {{"", "0.0.0.0", "Invalid Address", false}}},
        {"name repaired",
         {{"", "10.1.1.1", "Monitor name can't be empty: type a name", false}, {"B", "10.1.1.1", "", true}}},
    };
    for (const MonitorAddCase& c : cases) {
        // A new dialog for each case: whether an address was ever complete changes the outcome for
        // "10.20", and that must not carry over from the case before.
        MonitorAddView view;
        view.addressCheck = &checkMonitorAddress;
        view.prepareAdd();
        view.show();
        for (const MonitorAddStep& step : c.steps) {
            view.form()->edName->setText(QString::fromUtf8(step.name));
            // setText() emits textChanged only when the text differs. Emitting it by hand makes
            // the name check run also for an empty name typed into an empty field, as in "both
            // wrong".
            view.form()->edName->textChanged(view.form()->edName->text());
            view.form()->edAddress->setText(QString::fromUtf8(step.address));
            const bool visible = view.form()->message->isVisible();
            EXPECT_EQ(visible ? view.form()->message->text().toStdString() : std::string(), step.message)
                << c.title << " / " << step.address;
            EXPECT_EQ(view.form()->btOk->isEnabled(), step.ok) << c.title << " / " << step.address;
        }
        // The steps never choose a kind, so this is the add dialog's default, the decoder.
        EXPECT_EQ(view.monitorKind(), 1) << c.title;
    }
}

// Escape on the monitor's name editor: at once while nothing was typed, and over a typed name only after the
// question, No keeping the dialog with the name.
TEST_F(MonitorsSetupTest, EscapeOverATypedNameAsksBeforeTheNameGoes)
{
    // A local monitor's edit: its name alone.
    MonitorAddView view;
    // Set before prepareEdit(), as an edit does; the first Escape below asks nothing, so a name
    // set this way does not count as typed.
    view.setName("Screen 1");
    view.prepareEdit();
    view.setTypeAndAddressVisible(false);
    int asked = 0;
    // Captured by reference, so the test can switch from No to Yes between two key presses.
    bool answer = false;
    // The dialog's own watch, made with it; only its answer is the test's.
    ASSERT_NE(view.findChild<DiscardQuestion*>(QString(), Qt::FindDirectChildrenOnly), nullptr);
    DiscardQuestion::watch(view).ask = [&] {
        ++asked;
        return answer;
    };
    // Counts how often the dialog really closed by Escape; asked counts only the questions.
    QSignalSpy rejected(&view, &QDialog::rejected);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::keyClick(view.form()->edName, Qt::Key_Escape);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(rejected.count(), 1);

    // The first Escape hid the dialog, so the same one is shown again with its name still in
    // place.
    view.show();
    // Puts the cursor behind the name and drops any selection, so that " 2" is appended and does
    // not replace the text.
    QTest::keyClick(view.form()->edName, Qt::Key_End);
    QTest::keyClicks(view.form()->edName, QStringLiteral(" 2"));
    QTest::keyClick(view.form()->edName, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    // Still the one rejection from the first Escape: answering No must not close the dialog.
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.form()->edName->text(), QStringLiteral("Screen 1 2"));
    answer = true;
    QTest::keyClick(view.form()->edName, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    // One more question and one more rejection: Yes lets this Escape through.
    EXPECT_EQ(rejected.count(), 2);
}

TEST_F(MonitorsSetupTest, TheAddDialogOffersTheThreeRemoteKindsOnly)
{
    MonitorAddView view;
    QComboBox* types = view.form()->cbType;
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "Decoder");
    EXPECT_EQ(types->itemText(1), "Remote Vexor Client");
    EXPECT_EQ(types->itemText(2), "Pelmar Decoder");
    for (int kind : {1, 2, 3}) {
        view.setMonitorKind(kind);
        EXPECT_EQ(view.monitorKind(), kind);
    }
    // Kinds 1 to 3 have an entry each, kind 0 has none: the box then shows no selection (index
    // -1), yet the kind still reads back as 0.
    view.setMonitorKind(0);
    EXPECT_EQ(view.monitorKind(), 0);
    EXPECT_EQ(types->currentIndex(), -1);
    // The input mask keeps its dots, so an address field without digits reads "..." and not as an
    // empty string.
    EXPECT_EQ(view.form()->edAddress->text(), "...");
}

TEST_F(MonitorsSetupTest, AHostNameIsResolvedOffTheUiThreadAndOkWaitsForTheAnswer)
{
    MonitorAddView view;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::string answer = "10.1.2.3";
    // Blocks until the test sets release. Run on the UI thread, it would hang the test inside
    // setText(), so getting past that line already shows that the lookup happens on another
    // thread.
    view.resolver = [&](const std::string& host) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a wakeup without cause and a release set before the wait began.
        // release stays true, so the second lookup answers without waiting.
        released.wait(lock, [&] { return release; });
        return host == "decoder.site" ? answer : std::string();
    };
    view.prepareAdd();
    view.show();
    view.setName("Decoder A");
    // The masked field takes digits only; a field without the mask takes a host name.
    view.form()->edAddress->setInputMask(QString());
    view.form()->edAddress->setText(QStringLiteral("decoder.site"));
    // The lookup is still held back here, so the name alone must not enable OK.
    EXPECT_FALSE(view.form()->btOk->isEnabled());
    EXPECT_FALSE(view.isValid());
    // Created before the resolver is released, so the answer cannot slip by unseen.
    QSignalSpy resolved(&view, &MonitorAddView::addressResolved);
    {
        // The inner scope gives the mutex back before notify_all(), so the woken resolver can take
        // it at once.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    // Runs the event loop until the signal comes, for at most 20 seconds; the answer from the
    // other thread needs that loop to reach the dialog.
    ASSERT_TRUE(resolved.wait(20000));
    EXPECT_TRUE(view.form()->btOk->isEnabled());

    // A host without an IPv4 address is refused once its answer comes.
    view.form()->edAddress->setText(QStringLiteral("nowhere.site"));
    // The answer for the previous host must not count for the new one: OK goes off as soon as the
    // text changes.
    EXPECT_FALSE(view.form()->btOk->isEnabled());
    ASSERT_TRUE(resolved.wait(20000));
    EXPECT_FALSE(view.form()->btOk->isEnabled());
    EXPECT_EQ(view.form()->message->text(), "Invalid Address");
}

TEST_F(MonitorsSetupTest, AddingMakesTheMonitorFromTheDialogAndSelectsIt)
{
    add("0", 0, "Monitor 1", 0);
    model.setSelectedMonitor("0");
    fake->fill = [](MonitorAddView& view) {
        view.setMonitorKind(2);
        // Qt emits activated only when a user picks an entry, not when code sets the index, so the
        // test emits it itself. Index 1 belongs to kind 2.
        view.form()->cbType->activated(1);
        view.setName("Hall client");
        view.setAddress("10.20.30.40");
    };
    int made = 0;
    interaction.addMonitor([&] {
        ++made;
        return newDecoder();
    });
    // The factory runs once, and an ASSERT guards the access to the second monitor below.
    ASSERT_EQ(made, 1);
    EXPECT_TRUE(fake->okEnabled);
    ASSERT_EQ(model.getMonitorCount(), 2);
    TKovaMonitor* added = model.getMonitor(1);
    // The dialog's kind 2 has replaced the factory's -1.
    EXPECT_EQ(added->kind(), ILayoutMonitorView::kRemoteClient);
    EXPECT_EQ(added->name(), "Hall client");
    EXPECT_EQ(added->address(), "10.20.30.40");
    EXPECT_TRUE(added->isActive());
    EXPECT_EQ(added->number(), 2);
    EXPECT_EQ(monitorsSetupUserLines(log.sink()),
              std::vector<std::string>{"anna;AddMonitor;Operator;Setup;MonitorName=Hall client"});
    // One notification for the whole addition, although kind, name and address were all set.
    EXPECT_EQ(codes.codes, std::vector<int>{MonitorsModel::kMonitorsAdded});
    // Only the new monitor gets selected; the earlier selection "0" is not reported again.
    EXPECT_EQ(selections, std::vector<std::string>{added->tag()});
}

TEST_F(MonitorsSetupTest, CancelledAddMakesNothingAndSelectsThePreviousMonitorAgain)
{
    add("0", 0, "Monitor 1", 0);
    fake->pressOk = false;
    int made = 0;
    const auto factory = [&] {
        ++made;
        return newDecoder();
    };
    // Nothing is selected yet, so cancelling hands back an empty tag; the second cancel, after "0"
    // was selected, hands back "0".
    interaction.addMonitor(factory);
    model.setSelectedMonitor("0");
    interaction.addMonitor(factory);
    // The factory must not run before OK, or a cancelled dialog would leave a monitor behind.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(model.getMonitorCount(), 1);
    EXPECT_EQ(selections, (std::vector<std::string>{"", "0"}));
    EXPECT_TRUE(codes.codes.empty());
    EXPECT_TRUE(monitorsSetupUserLines(log.sink()).empty());
}

TEST_F(MonitorsSetupTest, EditingALocalMonitorChecksItsNameAgainstTheOtherLocalMonitors)
{
    add("0", 0, "Monitor 1", 0);
    add("1", 0, "Lobby", 1);
    // A decoder whose name equals a later case's input except for its case, to show that only
    // local names are compared.
    add("d", 1, "lobby decoder", 5);
    struct NameCase {
        std::vector<const char*> typed;
        const char* message;
        bool ok;
    };
    // The order matters, since every accepted case renames monitor "0" for the next ones. "Front
    // desk" from the first case is the stored name that "FRONT DESK" meets in the fourth, and
    // "Lobby decoder" is the last name accepted; the rejected cases change nothing.
    const std::vector<NameCase> cases = {
        {{"Front desk"}, "", true},
        // Another local monitor's name, in another case.
        {{"LOBBY"}, "Monitor name \"LOBBY\" already exists: choose another", false},
        {{" Lobby "}, "Monitor name \"Lobby\" already exists: choose another", false},
        // Its own stored name again after a change: the edited monitor is not its own rival.
        {{"Other", "FRONT DESK"}, "", true},
        // A decoder's name is no local name.
        {{"Lobby decoder"}, "", true},
        {{""}, "Monitor name can't be empty: type a name", false},
        // The first error stays until the name is valid again.
        {{"", "lobby"}, "Monitor name can't be empty: type a name", false},
        {{kMonitorName257.c_str()}, "Monitor name is too long: at most 256 characters", false},
        {{kMonitorName10000.c_str()}, "Monitor name is too long: at most 256 characters", false},
    };
    for (const NameCase& c : cases) {
        fake->fill = [&](MonitorAddView& view) {
            // All names go into the same open dialog, one after the other. That is how {"",
            // "lobby"} can show that the message for the empty name stays when the second error
            // follows.
            for (const char* typed : c.typed) {
                view.form()->edName->setText(QString::fromUtf8(typed));
            }
        };
        interaction.editMonitor("0");
        // A local monitor has no kind to choose, so the selector stays hidden.
        EXPECT_FALSE(fake->editedKindShown);
        // Shortened so that a failure does not print a name of 10000 characters.
        EXPECT_EQ(fake->message, c.message) << std::string(c.typed.back()).substr(0, 20);
        EXPECT_EQ(fake->okEnabled, c.ok) << std::string(c.typed.back()).substr(0, 20);
    }
    // Every accepted edit renamed the local monitor; the last one left the name as it was.
    EXPECT_EQ(model.findMonitor("0")->name(), "Lobby decoder");
    EXPECT_EQ(model.findMonitor("0")->kind(), ILayoutMonitorView::kLocalScreen);
}

TEST_F(MonitorsSetupTest, EditingARemoteMonitorChangesKindAddressAndName)
{
    TKovaMonitor* decoder = add("d", 1, "Decoder 1", 5);
    decoder->setAddress("10.0.0.5");
    fake->fill = [](MonitorAddView& view) {
        // These checks run inside the dialog, before anything is changed: it must open with the
        // monitor's current values.
        EXPECT_EQ(view.name(), "Decoder 1");
        EXPECT_EQ(view.monitorKind(), 1);
        EXPECT_EQ(view.address(), "10.0.0.5");
        view.setMonitorKind(3);
        view.form()->cbType->activated(2);
        view.setAddress("10.0.0.6");
        view.setName("Wall decoder");
    };
    interaction.editMonitor("d");
    EXPECT_TRUE(fake->editedKindShown);
    EXPECT_EQ(decoder->kind(), ILayoutMonitorView::kUnsupportedDecoder);
    EXPECT_EQ(decoder->address(), "10.0.0.6");
    EXPECT_EQ(decoder->name(), "Wall decoder");
    // Three changed values, one notification.
    EXPECT_EQ(codes.codes, std::vector<int>{MonitorsModel::kMonitorDataChanged});
    // No audit line for an edit; an unknown tag opens nothing.
    EXPECT_TRUE(monitorsSetupUserLines(log.sink()).empty());
    interaction.editMonitor("unknown");
    // Still the one run from the edit of "d".
    EXPECT_EQ(fake->runs, 1);
}

TEST_F(MonitorsSetupTest, OneLocalMonitorAtMostStartsTheClient)
{
    add("0", 0, "Monitor 1", 0)->setStartup(true);
    add("1", 0, "Monitor 2", 1);
    TKovaMonitor* remote = add("r", 2, "Remote", 7);
    // Set directly, so that the calls below can show they leave a remote monitor's startup flag
    // alone.
    remote->setStartup(true);
    interaction.setStartupMonitor("1", true);
    EXPECT_FALSE(model.findMonitor("0")->isStartup());
    EXPECT_TRUE(model.findMonitor("1")->isStartup());
    EXPECT_TRUE(remote->isStartup());
    // Switching off leaves no local startup monitor; the flag that "0" lost before does not come
    // back.
    interaction.setStartupMonitor("1", false);
    EXPECT_FALSE(model.findMonitor("1")->isStartup());
    EXPECT_FALSE(model.findMonitor("0")->isStartup());
    // An unknown tag still clears the local monitors and tells the views.
    model.findMonitor("0")->setStartup(true);
    interaction.setStartupMonitor("x", true);
    EXPECT_FALSE(model.findMonitor("0")->isStartup());
    // One notification for each of the three calls, the unknown tag included.
    EXPECT_EQ(codes.codes, std::vector<int>(3, MonitorsModel::kMonitorDataChanged));
}

TEST_F(MonitorsSetupTest, TheStatusBoxExplainsTheErrorMark)
{
    TKovaMonitor* remote = add("r", 2, "Remote", 7);
    add("d", 1, "Decoder", 8);
    // A remote client without a ready peer is not usable.
    EXPECT_EQ(remote->peer().errorMark(), "!");
    interaction.showMonitorStatus("r");
    interaction.showMonitorStatus("d");
    interaction.showMonitorStatus("none");
    // Three calls, one warning: neither the decoder without an error mark nor the unknown tag
    // opens a box.
    EXPECT_EQ(fake->warnings, std::vector<std::string>{"Error: Remote monitor disconnected"});
    EXPECT_EQ(MonitorInteraction::statusMessage(-1), "Error: Remote monitor is no videowall");
    EXPECT_EQ(MonitorInteraction::statusMessage(5), "Unknown error");
}

TEST_F(MonitorsSetupTest, ActivatingNamesTheMonitorByTag)
{
    TKovaMonitor* decoder = add("d", 1, "Decoder", 8);
    interaction.setMonitorActive("d", true);
    EXPECT_TRUE(decoder->isActive());
    // An unknown tag does nothing here, not even a notification, unlike setStartupMonitor().
    interaction.setMonitorActive("none", false);
    EXPECT_EQ(codes.codes, std::vector<int>{MonitorsModel::kMonitorDataChanged});
}

// What the rows and the list hand to the interaction.
class MonitorsSetupRecordingInteraction : public IMonitorInteraction {
public:
    // Like the other methods, this only writes the call down as text and changes no model, so a
    // test sees exactly what was passed on and in which order.
    void setMonitorActive(const std::string& tag, bool active) override
    {
        calls.push_back("active " + tag + (active ? " 1" : " 0"));
    }
    void selectMonitor(const std::string& tag) override { calls.push_back("select " + tag); }
    void editMonitor(const std::string& tag) override { calls.push_back("edit " + tag); }
    void showMonitorStatus(const std::string& tag) override { calls.push_back("status " + tag); }
    void setStartupMonitor(const std::string& tag, bool startup) override
    {
        calls.push_back("startup " + tag + (startup ? " 1" : " 0"));
    }
    std::vector<std::string> calls;
};

TEST_F(MonitorsSetupTest, TheListShowsEachMonitorsRowAndPassesItsTagOn)
{
    TKovaMonitor* primary = add("0", 0, "Monitor 1", 0);
    primary->setPrimary(true);
    primary->setStartup(true);
    add("1", 0, "Monitor 2", 1);
    TKovaMonitor* remote = add("r", 2, "Hall", 7);
    remote->setAddress("10.0.0.7");
    // Set although the client is disconnected, so that a hidden wall picture below can only come
    // from the error state.
    remote->setInVideoWall(true);
    TKovaMonitor* decoder = add("d", 1, "Decoder", 8);
    decoder->setAddress("10.0.0.8");
    decoder->setInVideoWall(true);
    decoder->setActive(true);

    MonitorsSetupRecordingInteraction recorder;
    MonitorsView view(&recorder);
    view.resize(1000, 400);
    view.show();
    model.addView(&view);
    // Adding to the model does not notify by itself; this code makes the view build its rows.
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    QListWidget* list = view.form()->lwMonitorList;
    ASSERT_EQ(list->count(), 4);
    // Looks the row up on every call, so no pointer to a row from before a rebuild is kept. Null
    // when the item has no row widget.
    const auto row = [&](int i) { return qobject_cast<MonitorRowView*>(list->itemWidget(list->item(i))); };
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(row(i), nullptr);
        EXPECT_EQ(row(i)->form()->laMonitorNr->text(), QString::number(i + 1));
    }
    // The primary monitor has no active button; only local monitors have a startup button; local rows
    // show no address.
    EXPECT_TRUE(row(0)->form()->imActive->isHidden());
    // isHidden() reads the button's own state and does not depend on its parents being on screen,
    // unlike isVisible().
    EXPECT_FALSE(row(1)->form()->imActive->isHidden());
    EXPECT_TRUE(row(0)->form()->pbStart->isChecked());
    EXPECT_FALSE(row(2)->form()->pbStart->isVisible());
    EXPECT_TRUE(row(0)->form()->laAddress->isHidden());
    EXPECT_EQ(row(2)->form()->laAddress->text(), "10.0.0.7");
    EXPECT_EQ(row(0)->form()->laType->text(), "Local");
    EXPECT_EQ(row(2)->form()->laType->text(), "Remote Vexor Client");
    EXPECT_EQ(row(3)->form()->laType->text(), "Decoder");
    // The disconnected remote client is marked and its wall picture is hidden; the usable decoder shows it.
    EXPECT_EQ(row(2)->form()->paStatus->text(), "!");
    EXPECT_FALSE(row(2)->form()->paIsVideowall->isVisible());
    EXPECT_EQ(row(3)->form()->paStatus->text(), "");
    EXPECT_TRUE(row(3)->form()->paIsVideowall->isVisible());
    EXPECT_TRUE(row(3)->form()->imActive->isChecked());

    // Clicks name the row's monitor.
    QTest::mouseClick(row(1)->form()->imActive, Qt::LeftButton);
    // Monitors "1" is neither active nor the startup monitor, so both clicks switch on and pass 1.
    QTest::mouseClick(row(1)->form()->pbStart, Qt::LeftButton);
    // The press alone already selects; the double click after it adds only the edit.
    QTest::mousePress(row(3), Qt::LeftButton);
    QTest::mouseDClick(row(3), Qt::LeftButton);
    row(2)->form()->paStatus->clicked();
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"active 1 1", "startup 1 1", "select d", "edit d", "status r"}));

    // A monitor appended before its rebuild: the rows there are refreshed, the selection is the current row.
    add("n", 1, "New", 9);
    model.setSelectedMonitor("d");
    decoder->setName("Renamed");
    // A data change refreshes the rows that exist and makes none: the model has five monitors
    // here, the list still four rows.
    model.notifyViews(MonitorsModel::kMonitorDataChanged);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(row(3)->form()->laMonitorName->text(), "Renamed");
    EXPECT_EQ(list->currentRow(), 3);
    // This code rebuilds the list: the fifth row appears, and no row is current although "d" is
    // still the selected monitor.
    model.notifyViews(MonitorsModel::kMonitorRemoved);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->currentRow(), -1);
    // view is a local of this test while the model lives on in the fixture, so the model must drop
    // it before it is destroyed.
    model.removeView(&view);
}

// A local monitor's row gives its screen's resolution in the screen's pixels, at any scale (the monitor holds
// the device-independent size its windows are placed by). Run at 100 % and at 200 %
// (tests/monitors/CMakeLists.txt).
TEST_F(MonitorsSetupTest, ARowShowsTheResolutionInTheScreensPixels)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    TKovaMonitor* local = add("0", 0, "Monitor 1", 0);
    // Sizes chosen by the test, so the expected text does not depend on the real screen's size.
    local->setWidth(400);
    local->setHeight(300);
    MonitorsSetupRecordingInteraction recorder;
    MonitorsView view(&recorder);
    view.show();
    model.addView(&view);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    QListWidget* list = view.form()->lwMonitorList;
    ASSERT_EQ(list->count(), 1);
    const auto resolution = [&](int i) {
        return qobject_cast<MonitorRowView*>(list->itemWidget(list->item(i)))->form()->laResolution->text();
    };
    // Only the scale comes from the real screen: 400 and 300 read "400 x 300" at scale 1 and "800
    // x 600" at scale 2.
    const int scale = qRound(screen->devicePixelRatio());
    EXPECT_EQ(resolution(0), QStringLiteral("%1 x %2").arg(400 * scale).arg(300 * scale)) << "at scale " << scale;
    model.removeView(&view);
}

// A login fills the model while the setup page is not shown: its rows are built when it shows, as the last
// rebuild and the refreshes after it left them.
TEST_F(MonitorsSetupTest, APageNotShownBuildsItsRowsWhenItShows)
{
    add("0", 0, "Monitor 1", 0);
    TKovaMonitor* second = add("1", 0, "Monitor 2", 1);
    MonitorsSetupRecordingInteraction recorder;
    QWidget setup;
    // Owned by setup, which is never shown before the notifications below; the view is thus a
    // child of a hidden page.
    auto* view = new MonitorsView(&recorder, &setup);
    view->resize(1000, 400);
    model.addView(view);
    QListWidget* list = view->form()->lwMonitorList;
    // Gives an empty name when there is no such row, so a missing row fails the comparison and
    // does not crash.
    const auto rowName = [&](int i) {
        auto* row = qobject_cast<MonitorRowView*>(list->itemWidget(list->item(i)));
        return row != nullptr ? row->form()->laMonitorName->text() : QString();
    };

    model.notifyViews(MonitorsModel::kMonitorsAdded);
    // Selecting comes after the rebuild notice and before the refresh, which is the order that
    // makes row 1 current once the page shows.
    model.setSelectedMonitor("1");
    second->setName("Renamed");
    model.notifyViews(MonitorsModel::kMonitorDataChanged);
    EXPECT_EQ(list->count(), 0) << "nothing is built for a page nobody sees";
    setup.show();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(rowName(1), "Renamed");
    EXPECT_EQ(list->currentRow(), 1) << "the refresh after the rebuild selects the row";

    // Hidden again: a rebuild after a refresh leaves no row current, as it does on a shown page.
    setup.hide();
    add("2", 0, "Monitor 3", 2);
    // The reverse of the order above: the refresh comes first and the rebuild last, so the
    // selection of "1" must not survive.
    model.notifyViews(MonitorsModel::kMonitorDataChanged);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    // The two old rows stay as they were while the page is hidden.
    EXPECT_EQ(list->count(), 2);
    setup.show();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(rowName(2), "Monitor 3");
    EXPECT_EQ(list->currentRow(), -1);

    // A view the model let go of builds nothing from it when it shows.
    setup.hide();
    add("3", 0, "Monitor 4", 3);
    model.notifyViews(MonitorsModel::kMonitorsAdded);
    // Removed while a rebuild is still due. The model now has four monitors, and the three rows at
    // the end show that the pending rebuild was dropped.
    model.removeView(view);
    setup.show();
    EXPECT_EQ(list->count(), 3);
}

TEST_F(MonitorsSetupTest, DeleteAndBackspaceAloneReachTheDeleteCallback)
{
    MonitorsSetupRecordingInteraction recorder;
    MonitorsView view(&recorder);
    int deletes = 0;
    std::vector<int> rows;
    view.onCurrentRowChanged = [&](int r) { rows.push_back(r); };
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_A, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Delivers the key straight to the view and returns when it is handled, so the view needs
        // neither focus nor to be shown.
        QCoreApplication::sendEvent(&view, &press);
        if (key == Qt::Key_Backspace) {
            // Set only in the Backspace round. Delete and the first Backspace come while no
            // callback is set and must pass without a call; the second Backspace counts 1; A and
            // Return follow with the callback in place and add nothing.
            view.onDeleteKey = [&] { ++deletes; };
            QCoreApplication::sendEvent(&view, &press);
        }
    }
    EXPECT_EQ(deletes, 1);
    // Goes straight into the list widget, since no model is attached; making row 0 current then
    // reports exactly one change.
    view.form()->lwMonitorList->addItem(QStringLiteral("a"));
    view.form()->lwMonitorList->setCurrentRow(0);
    EXPECT_EQ(rows, std::vector<int>{0});
}
