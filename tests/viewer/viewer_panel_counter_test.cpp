// The counter panel and its configure dialog: the stored configuration text, the dynamic offset arithmetic,
// subscriptions as the panel is shown and hidden, the real counter status handler talking to the user
// server stand-in, and the digits' colour on screen.
#include "client/viewer/panels/counter_configure_dialog.h"
#include "client/viewer/panels/viewer_panel_counter.h"

#include "ui_counter_configure_dialog.h"
#include "ui_viewer_panel_counter.h"

#include "common/base/ini/ini_file.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_reflection.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace layouts_test;
using vms_common::kova_core_client::CounterStatusFilter;
using vms_common::kova_core_client::CounterStatusHandler;
using vms_common::kova_core_client::ICounterPanel;
using vms_common::kova_core_client::ICounterStatus;
using vms_common::kova_core_client::OperatorRights;
using vms_common::nvpacket_api::vexor::Data;

namespace {

// Records what the panel asks of the counter status service, the records as the XML the handler sends.
class RecordingCounterStatus : public ICounterStatus {
public:
    // The prefix keeps its trailing space, and the tests check it with rfind(prefix, 0), which
    // matches only at the start of the entry. An unanchored search for "subscribe " would also hit
    // every "unsubscribe " entry.
    void configureCounter(Data& record) override { calls.push_back("subscribe " + xml(record)); }
    void removeCounter(Data& record) override { calls.push_back("unsubscribe " + xml(record)); }
    // The panel pointer is dropped and just the call is logged, so this double can check the order
    // of registration but not which panel registered.
    void addCounterPanel(ICounterPanel* /*panel*/) override { calls.push_back("addPanel"); }
    void removeCounterPanel(ICounterPanel* /*panel*/) override { calls.push_back("removePanel"); }

    // Lets the record visit the XML writer and prints the result with format_raw, which adds no
    // line breaks or indentation. The tests search the text for adjacent tags and CDATA sections,
    // and indented output would break those matches.
    static std::string xml(Data& record)
    {
        vms_common::nvpacket_api::reflection::ToXml out;
        record.accept(out);
        return out.document().toString(pugi::format_raw);
    }
    // One log in call order for all four methods. Tests clear it before the step they examine,
    // then compare the count and the positions.
    std::vector<std::string> calls;
};

// Rights granted by the named sections.
std::shared_ptr<const OperatorRights> rightsWith(const std::vector<std::string>& names)
{
    // Each name becomes an ini section with Enabled=1: {"Live"} gives "[Live]" followed by
    // "Enabled=1". An empty list gives an empty text.
    std::string text;
    for (const std::string& name : names) {
        text += "[" + name + "]\r\nEnabled=1\r\n";
    }
    return std::make_shared<OperatorRights>(text, "", 0);
}

// The stored text of a panel whose configuration is all defaults but the given fields, typed out by hand.
std::string goldenConfig(const std::string& tag)
{
    // The tag is the one variable part, since each panel has its own; the rest is the literal
    // counterpart of goldenInfo(). The two must be changed together. Type 1 holds the increment
    // event and type 2 the decrement event, and an empty event value is still written, as an empty
    // CDATA section.
    return "<?xml version=\"1.0\"?><datasourceconfig><name><![CDATA[database]]></name><uid><![CDATA[" + tag +
           "]]></uid><database><refreshrate><![CDATA[15]]></refreshrate><offset><![CDATA[-3]]></offset>"
           "<dynamicoffset><![CDATA[7]]></dynamicoffset><dynamicoffsetenabled><![CDATA[1]]></dynamicoffsetenabled>"
           "<continuous><![CDATA[1]]></continuous><starttime><![CDATA[0.3333333333333333]]></starttime>"
           "<endtime><![CDATA[0.75]]></endtime>"
           "<counter><type><![CDATA[1]]></type><eventname><![CDATA[VideoLost]]></eventname>"
           "<eventvalue><![CDATA[Tür 1]]></eventvalue></counter>"
           "<counter><type><![CDATA[2]]></type><eventname><![CDATA[ConnectionLost]]></eventname>"
           "<eventvalue><![CDATA[]]></eventvalue></counter></database></datasourceconfig>";
}

CounterConfigInfo goldenInfo()
{
    // decrementEventValue is left unset on purpose of the comparison: it stays empty and matches
    // the empty CDATA of the second counter in goldenConfig().
    CounterConfigInfo info;
    info.incrementEventName = "VideoLost";
    info.incrementEventValue = "Tür 1";
    info.decrementEventName = "ConnectionLost";
    info.refreshRate = 15;
    info.offset = -3;
    info.dynamicOffsetEnabled = true;
    info.continuous = true;
    info.dynamicOffset = 7;
    // One third has no exact binary or short decimal form, so it tests the number formatting: the
    // text 0.3333333333333333 must read back as the very same double. 0.75 is exact in binary and
    // would pass even with coarse rounding.
    info.startTime = 1.0 / 3.0;
    info.endTime = 0.75;
    return info;
}

// Bases are constructed before members and destroyed after them, so the WithApp part is complete
// before the panel, a widget, is built. Moving it into a member declared below the panel would
// reverse that. GoogleTest makes a new fixture for each test, so no configuration or log carries
// over.
class CounterPanelTest : public ::testing::Test, public WithApp {
protected:
    TfoViewerPanelCounter panel;
    // Declared after the panel, hence released before the panel is destroyed. Tests hand it to the
    // panel themselves through setCounterStatus(); until then the panel has no service.
    std::shared_ptr<RecordingCounterStatus> service = std::make_shared<RecordingCounterStatus>();
};

TEST_F(CounterPanelTest, StoredConfigurationIsTheGoldenTextAndValidXml)
{
    panel.setConfigInfo(goldenInfo());
    kova::TIniFile ini(nullptr, false);
    // The section and the index form the keys: "Lobby" and 4 give "Panel.4.DataSource" and
    // "Panel.4.DataSourceConfig" in the section Lobby.
    panel.saveToIni(ini, "Lobby", 4);
    // Read from the panel because the tag differs from panel to panel; the golden text cannot
    // contain a fixed one.
    const std::string tag = panel.getTagText().toStdString();
    EXPECT_EQ(ini.readString("Lobby", "Panel.4.DataSource", ""), "database");
    const std::string text = ini.readString("Lobby", "Panel.4.DataSourceConfig", "");
    EXPECT_EQ(text, goldenConfig(tag));

    ScratchFolder folder;
    folder.write("config.xml", text);
    QProcess xmllint;
    // An independent parser judges the text, which a comparison with a hand-typed string cannot
    // do. With --noout xmllint prints nothing but errors, and its exit code is 0 for a well-formed
    // document.
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--noout"), QString::fromStdString(folder.file("config.xml"))});
    // waitForFinished() also returns false when the program could not be started, so a machine
    // without xmllint ends the test here with the message.
    ASSERT_TRUE(xmllint.waitForFinished(20000)) << "xmllint (libxml2-utils) did not run";
    // Checked before the exit code, which means something only if the process ended normally and
    // did not crash.
    EXPECT_EQ(xmllint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST_F(CounterPanelTest, SaveAndLoadRoundTripEveryField)
{
    panel.setConfigInfo(goldenInfo());
    kova::TIniFile ini(nullptr, false);
    panel.saveToIni(ini, "Lobby", 2);
    // A second panel with its own tag, so that nothing left in the saving panel can make the
    // comparison pass. The section and the index must be those used for saving.
    TfoViewerPanelCounter loaded;
    loaded.loadFromIni(ini, "Lobby", 2);
    EXPECT_EQ(loaded.getConfigInfo(), goldenInfo());
    // Loading has to bring the widgets in line as well as the stored info: an enabled dynamic
    // offset of 7 shows as "7", ticks the box and enables both the spin box and Apply.
    EXPECT_EQ(loaded.form()->laDynamicOffsetValue->text(), QStringLiteral("7"));
    EXPECT_TRUE(loaded.form()->cxDynamicEnabled->isChecked());
    EXPECT_TRUE(loaded.form()->pbApply->isEnabled());
    EXPECT_TRUE(loaded.form()->sbDesiredValue->isEnabled());
    // Subscriptions always name the panel's own tag, never the stored one.
    EXPECT_EQ(loaded.dataSourceConfigText(), goldenConfig(loaded.getTagText().toStdString()));
}

TEST_F(CounterPanelTest, ConfigurationsThatYieldNoDatabaseSourceKeepTheDefault)
{
    // Taken from an untouched panel, so the test follows the defaults if they change.
    const CounterConfigInfo defaults = panel.getConfigInfo();
    const std::string golden = goldenConfig("x");
    // The first four rows pair a valid configuration with a source name that is not exactly
    // "database", case included. The others pair the right name with a text that is empty,
    // malformed, truncated, for another source, under another root element or just a long run of
    // "<".
    const struct {
        const char* source;
        std::string text;
    } cases[] = {
        {"", golden},
        {"sensit", golden},
        {"norvo", golden},
        {"Database", golden},
        {"database", ""},
        {"database", "not xml at all"},
        {"database", golden.substr(0, golden.size() / 2)},  // cut short
        {"database", "<?xml version=\"1.0\"?><datasourceconfig><name>sensit</name><sensit/></datasourceconfig>"},
        {"database", "<?xml version=\"1.0\"?><other><name>database</name><database/></other>"},
        {"database", std::string(100000, '<')},
    };
    // Panel and ini are made anew for each row, so a value accepted by mistake in one row cannot
    // show up in the next.
    for (const auto& c : cases) {
        TfoViewerPanelCounter fresh;
        kova::TIniFile ini(nullptr, false);
        ini.writeString("L", "Panel.1.DataSource", c.source);
        ini.writeString("L", "Panel.1.DataSourceConfig", c.text);
        fresh.loadFromIni(ini, "L", 1);
        // The message is cut to 80 characters because one row holds 100000 of them. substr(0, 80)
        // is valid on the empty text too.
        EXPECT_EQ(fresh.getConfigInfo(), defaults) << c.source << " " << c.text.substr(0, 80);
        // A dash in the label stands for no dynamic offset, and Apply stays disabled with it.
        EXPECT_EQ(fresh.form()->laDynamicOffsetValue->text(), QStringLiteral("-"));
        EXPECT_FALSE(fresh.form()->pbApply->isEnabled());
    }
}

TEST_F(CounterPanelTest, AnotherKindOfInfoIsIgnored)
{
    CounterConfigInfo info = goldenInfo();
    // Every other field keeps its golden value, which differs from the defaults, so a panel that
    // took the info over despite its kind would be caught by the comparison below.
    info.kind = 1;
    const CounterConfigInfo before = panel.getConfigInfo();
    panel.setConfigInfo(info);
    EXPECT_EQ(panel.getConfigInfo(), before);
}

TEST_F(CounterPanelTest, ApplyTurnsTheDesiredValueIntoTheDynamicOffset)
{
    // The expected value is desired - shown + old offset, with a shown text that is no number
    // counting as 0. Row one: 20 - 17 + 5 = 8. "abc": -4 - 0 + 2 = -2. "-12": 0 + 12 + 0 = 12.
    // Last row: 1 - 0 + 2147483647 passes the int maximum by one and wraps to the minimum, written
    // as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        const char* shown;
        int offset;
        int desired;
        int expected;
    } cases[] = {
        {"17", 5, 20, 8},
        {"-", 0, 3, 3},
        {"abc", 2, -4, -2},
        {"-12", 0, 0, 12},
        // The whole int range is offered; the sum wraps as the server's 32-bit offsets do.
        {"0", 2147483647, 1, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        TfoViewerPanelCounter counter;
        counter.setCounterStatus(service);
        CounterConfigInfo info;
        info.dynamicOffset = c.offset;
        counter.setConfigInfo(info);
        int changed = 0;
        // Set after setConfigInfo(), so loading the info is not counted. The total must be 1 at
        // the end, which means that ticking the box and changing the spin box do not report a
        // change; Apply alone does.
        counter.onDynamicOffsetChanged = [&] { ++changed; };
        counter.setCounterText(QString::fromLatin1(c.shown));
        // setChecked() does not emit clicked(), so the slot is called by hand on the next line.
        // Without that call the controls would not be enabled and the click on Apply would have no
        // effect.
        counter.form()->cxDynamicEnabled->setChecked(true);
        counter.on_cxDynamicEnabled_clicked(true);
        counter.form()->sbDesiredValue->setValue(c.desired);
        // setValue() clamps silently to the range, and a QSpinBox starts out with 0 to 99. Reading
        // the value back proves that the range was widened: -4 would otherwise have become 0 and
        // spoiled the sum.
        EXPECT_EQ(counter.form()->sbDesiredValue->value(), c.desired);
        // Drops what setCounterStatus() and the set-up logged, leaving just the calls caused by
        // Apply.
        service->calls.clear();
        counter.form()->pbApply->click();
        EXPECT_EQ(counter.getConfigInfo().dynamicOffset, c.expected) << c.shown;
        EXPECT_TRUE(counter.getConfigInfo().dynamicOffsetEnabled);
        EXPECT_EQ(counter.form()->laDynamicOffsetValue->text(), QString::number(c.expected));
        EXPECT_EQ(changed, 1);
        // The server hears of the new offset at once, visible or not.
        ASSERT_EQ(service->calls.size(), 4u);
        // The order matters: the old subscription is withdrawn and the panel removed before it is
        // added again and subscribes with the new offset. The ASSERT on the size above makes the
        // indexing valid.
        EXPECT_EQ(service->calls[0].rfind("unsubscribe ", 0), 0u);
        EXPECT_EQ(service->calls[1], "removePanel");
        EXPECT_EQ(service->calls[2], "addPanel");
        // The closing "]]>" is part of the search, so an expected 8 is not satisfied by 80, and
        // the full opening tag keeps dynamicoffsetenabled from matching.
        EXPECT_NE(service->calls[3].find("<dynamicoffset><![CDATA[" + std::to_string(c.expected) + "]]>"),
                  std::string::npos);
    }
}

TEST_F(CounterPanelTest, ClearDisablesTheControlsAndStoresOffsetZero)
{
    CounterConfigInfo info;
    // Starts from an offset other than 0 that is enabled, so both fields have to change for the
    // checks at the end to pass.
    info.dynamicOffset = 9;
    info.dynamicOffsetEnabled = true;
    panel.setConfigInfo(info);
    panel.form()->cxDynamicEnabled->setChecked(true);
    panel.on_cxDynamicEnabled_clicked(true);
    panel.form()->sbDesiredValue->setValue(40);
    panel.form()->cxDynamicEnabled->click();  // unchecks: the same as Clear
    EXPECT_FALSE(panel.form()->cxDynamicEnabled->isChecked());
    EXPECT_FALSE(panel.form()->sbDesiredValue->isEnabled());
    EXPECT_FALSE(panel.form()->pbApply->isEnabled());
    EXPECT_FALSE(panel.form()->pbClear->isEnabled());
    // The text is checked and not value(), since a spin box always holds some number even when its
    // field has been emptied.
    EXPECT_TRUE(panel.form()->sbDesiredValue->text().isEmpty());
    EXPECT_EQ(panel.form()->laDynamicOffsetValue->text(), QStringLiteral("-"));
    // Clearing reaches the stored info as well as the widgets: the offset goes from 9 to 0, and
    // the flag is dropped.
    EXPECT_EQ(panel.getConfigInfo().dynamicOffset, 0);
    EXPECT_FALSE(panel.getConfigInfo().dynamicOffsetEnabled);
}

TEST_F(CounterPanelTest, OnlyCounterPanelControlShowsTheOffsetButton)
{
    // No rights at all, a different section, and the right name in lower case each leave the
    // button hidden. Section names therefore match with their case, and the right counts next to
    // others.
    const struct {
        std::shared_ptr<const OperatorRights> rights;
        bool shown;
    } cases[] = {
        {nullptr, false},
        {rightsWith({"Live"}), false},
        {rightsWith({"counterpanelcontrol"}), false},
        {rightsWith({"Live", "CounterPanelControl"}), true},
    };
    for (const auto& c : cases) {
        TfoViewerPanelCounter counter;
        // Set before loadFromIni(), after which the button's visibility is checked.
        counter.rights = c.rights;
        counter.resize(300, 300);
        // isVisible() is true only if the widget and its ancestors are shown, so without this call
        // the last row would fail whatever the rights say.
        counter.show();
        kova::TIniFile ini(nullptr, false);
        counter.loadFromIni(ini, "L", 1);
        EXPECT_EQ(counter.form()->pbShowHide->isVisible(), c.shown);
        EXPECT_FALSE(counter.form()->frame->isVisible());
        if (c.shown) {
            counter.form()->pbShowHide->click();
            EXPECT_TRUE(counter.form()->frame->isVisible());
            EXPECT_EQ(counter.form()->pbShowHide->text(), QStringLiteral("Hide dynamic offset config"));
            counter.loadFromIni(ini, "L", 1);  // every load starts with the frame hidden
            EXPECT_FALSE(counter.form()->frame->isVisible());
        }
    }
}

TEST_F(CounterPanelTest, ShowingSubscribesAndHidingUnsubscribesAlsoInEditMode)
{
    panel.setCounterStatus(service);
    // Comparing the whole vector shows that a hidden panel registers once and does not subscribe
    // yet.
    EXPECT_EQ(service->calls, std::vector<std::string>{"addPanel"});
    service->calls.clear();
    panel.show();
    ASSERT_EQ(service->calls.size(), 2u);
    EXPECT_EQ(service->calls[0], "addPanel");
    EXPECT_EQ(service->calls[1].rfind("subscribe ", 0), 0u);
    // A new panel subscribes empty event names and zero values under its own tag.
    EXPECT_NE(service->calls[1].find("<uid><![CDATA[" + panel.getTagText().toStdString() + "]]></uid>"),
              std::string::npos);
    EXPECT_NE(service->calls[1].find("<eventname><![CDATA[]]></eventname>"), std::string::npos);
    EXPECT_EQ(panel.form()->counter->text(), QStringLiteral("-"));

    service->calls.clear();
    panel.setEditMode(true);
    // isVisibleTo() ignores whether the panel itself is on screen, so this tests the hiding done
    // by edit mode and nothing else.
    EXPECT_FALSE(panel.form()->stackedWidget->isVisibleTo(&panel));
    // The panel subscribed before edit mode began, so hiding it has to withdraw that subscription
    // although edit mode is on.
    panel.hide();
    ASSERT_EQ(service->calls.size(), 2u);
    EXPECT_EQ(service->calls[0].rfind("unsubscribe ", 0), 0u);
    EXPECT_EQ(service->calls[1], "removePanel");
    service->calls.clear();
    // Shown while still in edit mode, the panel neither registers nor subscribes; the log stays
    // empty.
    panel.show();
    EXPECT_TRUE(service->calls.empty());
    panel.setEditMode(false);
    EXPECT_TRUE(panel.form()->stackedWidget->isVisibleTo(&panel));
}

TEST_F(CounterPanelTest, AGoneServiceIsNeverCalled)
{
    auto gone = std::make_shared<RecordingCounterStatus>();
    panel.setCounterStatus(gone);
    // Drops the test's only reference while the panel has already been given the service. Each
    // call below would normally reach the service, and the panel must go on updating its own state
    // without it.
    gone.reset();
    panel.show();
    panel.setCounterText(QStringLiteral("42"));
    panel.setDynamicOffset(3);
    panel.hide();
    EXPECT_EQ(panel.form()->counter->text(), QStringLiteral("42"));
    EXPECT_EQ(panel.getConfigInfo().dynamicOffset, 3);
}

TEST_F(CounterPanelTest, SetTextColorTurnsTheDigitsRed)
{
    // A fixed size makes the digits large enough for the pixel count below.
    panel.resize(360, 240);
    panel.setCounterText(QStringLiteral("88"));
    // The colour comes as bare hex digits; the panel puts the "#" in front, as the style sheet
    // check at the end shows.
    panel.setTextColor("ff0000");
    panel.show();
    const QImage picture = panel.grab().toImage();
    saveScreenshot(picture, "counter_panel_red_digits");
    int red = 0;
    int green = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Counts nearly pure colours and leaves out the blended edge pixels: (255, 0, 0)
            // counts as red, (128, 0, 0) does not.
            red += (c.red() > 200 && c.green() < 60 && c.blue() < 60) ? 1 : 0;
            green += (c.green() > 200 && c.red() < 60) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 200) << "the digits are not drawn in red";
    EXPECT_EQ(green, 0);
    EXPECT_EQ(panel.form()->counter->styleSheet(), QStringLiteral("color: #ff0000"));
}

// ---- The configure dialog

class CounterDialogTest : public ::testing::Test, public WithApp {
protected:
    CounterConfigureDialog dialog;
};

TEST_F(CounterDialogTest, ListsStartEmptyAndNeverOfferMacroExecute)
{
    for (QComboBox* box : {dialog.form()->counterIncrementEventName, dialog.form()->counterDecrementEventName}) {
        // Guards the checks below: an empty list would pass the MacroExecute check without proving
        // anything.
        ASSERT_GT(box->count(), 10);
        EXPECT_TRUE(box->itemText(0).isEmpty());
        EXPECT_TRUE(box->itemData(0).toString().isEmpty());
        // findData() looks at the stored event name and not at the text on display, and returns -1
        // if no entry has it.
        EXPECT_EQ(box->findData(QStringLiteral("MacroExecute")), -1);
        EXPECT_NE(box->findData(QStringLiteral("VideoLost")), -1);
    }
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure Counter Panel"));
}

TEST_F(CounterDialogTest, EditsMirrorTheWidgetsAndOtherFieldsPassThrough)
{
    dialog.setConfigInfo(goldenInfo());
    EXPECT_EQ(dialog.form()->counterIncrementEventName->currentData().toString(), QStringLiteral("VideoLost"));
    EXPECT_EQ(dialog.form()->counterIncrementEventValue->text(), QStringLiteral("Tür 1"));
    // The same type for both, a value typed key by key, the empty first entry.
    QComboBox* decrement = dialog.form()->counterDecrementEventName;
    const int same = decrement->findData(QStringLiteral("VideoLost"));
    decrement->setCurrentIndex(same);
    // textActivated is sent for a user's choice, not for setCurrentIndex(), so the signal is
    // emitted by hand to imitate the user.
    emit decrement->textActivated(decrement->currentText());
    dialog.form()->counterDecrementEventValue->setText(QStringLiteral("Ausgang Ö"));
    EXPECT_EQ(dialog.configInfo().decrementEventName, "VideoLost");
    EXPECT_EQ(dialog.configInfo().decrementEventValue, "Ausgang Ö");
    QComboBox* increment = dialog.form()->counterIncrementEventName;
    increment->setCurrentIndex(0);
    emit increment->textActivated(increment->currentText());
    // Choosing the empty entry clears the event name alone; the value "Tür 1" beside it is kept.
    EXPECT_EQ(dialog.configInfo().incrementEventName, "");
    EXPECT_EQ(dialog.configInfo().incrementEventValue, "Tür 1");
    // These two fields were not edited, and configInfo() has to return them as they were given,
    // one third without any loss.
    EXPECT_EQ(dialog.configInfo().refreshRate, 15);
    EXPECT_EQ(dialog.configInfo().startTime, 1.0 / 3.0);
    dialog.form()->btOk->click();
    EXPECT_EQ(dialog.result(), 1);
}

TEST_F(CounterDialogTest, CancelGivesBackTheInfoItWasOpenedWith)
{
    dialog.setConfigInfo(goldenInfo());
    dialog.form()->counterIncrementEventValue->setText(QStringLiteral("changed"));
    // An ASSERT, because the edit must have reached the info first; otherwise the comparison after
    // Cancel would pass without anything being restored.
    ASSERT_EQ(dialog.configInfo().incrementEventValue, "changed");
    dialog.form()->btCancel->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.configInfo(), goldenInfo());
}

TEST_F(CounterDialogTest, AnUnknownEventNameSelectsNothingAndIsKept)
{
    CounterConfigInfo info = goldenInfo();
    info.incrementEventName = "videolost";  // names match with their case
    dialog.setConfigInfo(info);
    // -1 means that no entry is selected, not even the empty first one.
    EXPECT_EQ(dialog.form()->counterIncrementEventName->currentIndex(), -1);
    // Editing another field must not write the combo box's missing selection back over the name
    // that it could not find.
    dialog.form()->counterIncrementEventValue->setText(QStringLiteral("v"));
    EXPECT_EQ(dialog.configInfo().incrementEventName, "videolost");
}

// ---- With the real handler and the user server stand-in

class CounterPanel_peer : public ::testing::Test, public WithApp {
protected:
    void SetUp() override
    {
        // Set before the connection object is created. The value stays in the environment of the
        // test process after this test.
        setenv("VEXOR_DISABLE_TLS", "true", 1);
        link = std::make_unique<vms_common::kova_core_client::TCtrlUserServerConnection>();
        link->connection().setReconnectPause(50);
        link->clientId = 77;
        link->clientName = "VexorClient";
        // The lambda reaches the connection through the fixture at the time of sending, so link
        // has to exist for as long as the handler may send.
        handler = std::make_shared<CounterStatusHandler>(
            [this](vms_common::network::TNVPacket* packet) { link->send(*packet); });
        // The same handler serves both directions: the panel subscribes through it, and the filter
        // passes incoming data to it. The filter is added before init() and authorize(), so it is
        // in place when data starts to arrive.
        link->addRestDataFilter(std::make_unique<CounterStatusFilter>(handler));
        link->connection().setHost("127.0.0.1", "");
        link->connection().setPort(server.commandPort());
        link->init(nullptr);
        vms_common::network::AuthorizationRequest request;
        request.userId = "uid-1";
        request.username = "op";
        // A fatal failure in SetUp() makes GoogleTest skip the test body, but TearDown() still
        // runs; link has been created by then, so stop() is valid.
        ASSERT_TRUE(link->authorize("127.0.0.1", server.commandPort(), request));
        ASSERT_TRUE(server.waitForPacket(0x400200DB, std::chrono::seconds(10)).has_value());
    }
    // Stops the connection while the handler and the server are still alive, before the members
    // are destroyed.
    void TearDown() override { link->stop(); }

    // The counted body of a sent request (items padded to four bytes) and its head's first word.
    static std::pair<std::string, std::string> methodAndBody(const vms_common::network::TNVPacket& packet)
    {
        std::string head;
        std::string body;
        // Picks the two items by id and passes over the rest. If one is missing, its string stays
        // empty and the comparison in the test fails.
        for (const auto& item : packet.items()) {
            if (item.id == 0x401C0002 && item.size > 0) {
                head.assign(reinterpret_cast<const char*>(item.data), item.size);
            } else if (item.id == 0x40110014 && item.size >= 4) {
                // The item starts with a four-byte length, copied with memcpy because the data
                // need not be aligned. With an item of 12 bytes and a length of 5, the body is the
                // 5 bytes after the length and the last 3 are padding. A length beyond the item's
                // end is ignored.
                uint32_t length = 0;
                std::memcpy(&length, item.data, 4);
                if (length <= static_cast<uint32_t>(item.size) - 4) {
                    body.assign(reinterpret_cast<const char*>(item.data) + 4, length);
                }
            }
        }
        // For a head starting "PUT /server/counter " find() gives 3, and the + 1 keeps the space:
        // "PUT ". If the path is absent, npos + 1 wraps to 0 and the method comes out empty.
        return {head.substr(0, head.find(" /server/counter ") + 1), body};
    }

    // The order of declaration counts: the key file needs its folder, and the server is ready
    // before SetUp() makes the link. Destruction runs backwards, so handler and link go before the
    // server.
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    vexor::test::PostRecorder posts;
    vexor::test::NvRecordingServer server{vexor::test::linkServerOptions()};
    std::unique_ptr<vms_common::kova_core_client::TCtrlUserServerConnection> link;
    std::shared_ptr<CounterStatusHandler> handler;
};

TEST_F(CounterPanel_peer, ConfigurationGoesOutAsPutThenDeleteAndPushedCountsSetTheDigits)
{
    TfoViewerPanelCounter counter;
    counter.setConfigInfo(goldenInfo());
    counter.setCounterStatus(handler);
    // Showing sends the PUT and hiding sends the DELETE. Both travel over a real connection, hence
    // the wait of up to 20 seconds before anything is read.
    counter.show();
    counter.hide();
    ASSERT_TRUE(server.waitForPacketCount(0x401C0001, 2, std::chrono::seconds(20)));
    const auto sent = server.received(0x401C0001);
    ASSERT_EQ(sent.size(), 2u);
    // The same record as stored, with the declaration the handler writes.
    std::string body = goldenConfig(counter.getTagText().toStdString());
    // Swaps just the XML declaration at the front; the record after it has to match the stored
    // text byte for byte.
    body.replace(0, std::string("<?xml version=\"1.0\"?>").size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const auto [putMethod, putBody] = methodAndBody(sent[0].packet());
    const auto [deleteMethod, deleteBody] = methodAndBody(sent[1].packet());
    EXPECT_EQ(putMethod, "PUT ");
    // The body's counted length includes one terminating zero byte.
    EXPECT_EQ(putBody, body + std::string(1, '\0'));
    EXPECT_EQ(deleteMethod, "DELETE ");
    EXPECT_EQ(deleteBody, putBody);

    // Subscribed again, since the hide above withdrew the subscription; the pushed message names
    // this panel's tag in its uid list.
    counter.show();
    vms_common::network::HttpRequestPayload message(vms_common::network::HttpMessage::Put, "");
    message.setPath("server/status/counter");
    message.setBody("<counterstatus><type>in</type><value>1234</value><uids><uid>" +
                        counter.getTagText().toStdString() + "</uid></uids></counterstatus>",
                    "application/xml");
    vms_common::network::TNVPacket packet(0);
    message.writeTo(packet);
    server.push(vexor::test::NvRecordingServer::Channel::Command, vexor::test::NvRecordingServer::packetBytes(packet));
    // The incoming count does not change the label directly: it is posted as a function, and the
    // recorder holds the post. The test then runs the function itself, after which the label must
    // show the number.
    ASSERT_TRUE(posts.waitFor(112, 1, std::chrono::seconds(20)));
    for (const auto& post : posts.posts(112)) {
        (*std::static_pointer_cast<std::function<void()>>(post.object))();
    }
    EXPECT_EQ(counter.form()->counter->text(), QStringLiteral("1234"));
}

}  // namespace
