// The display texts of signal and action viewers.
#include <gtest/gtest.h>

#include "common/macros/signals/signal_viewer.h"

namespace {

using vms_common::kova_core_client::ActionViewer;
using vms_common::kova_core_client::SignalViewer;

TEST(SignalViewer, ServerColumnRules)
{
    SignalViewer generic("GenericEvent");
    EXPECT_EQ(generic.updateDisplayTexts(), 5u);
    EXPECT_EQ(generic.displayText(1), "");  // the default parameter holds an empty id
    // With the parameter gone the column falls back to the numeric server id, which is still 0
    // here. An empty parameter would have won and shown an empty text.
    generic.parameters.erase("serverid");
    generic.updateDisplayTexts();
    EXPECT_EQ(generic.displayText(1), "0");
    generic.setServerId(7);
    generic.updateDisplayTexts();
    EXPECT_EQ(generic.displayText(1), "7");

    SignalViewer other("Motion");
    other.setString("ServerName", "Recorder");
    other.setString("DeviceName", "Gate");
    other.setValue("12");
    other.updateDisplayTexts();
    EXPECT_EQ(other.displayText(1), "Recorder");
    EXPECT_EQ(other.displayText(2), "Gate");
    EXPECT_EQ(other.displayText(3), "Motion");
    EXPECT_EQ(other.displayText(4), "12");
    // The viewer's own fields take precedence over the ServerName and DeviceName parameters, which
    // are still set from above.
    other.serverName = "Own name";
    other.deviceName = "Own device";
    other.updateDisplayTexts();
    EXPECT_EQ(other.displayText(1), "Own name");
    EXPECT_EQ(other.displayText(2), "Own device");
    // Five texts give the indexes 0 to 4. An index on either side of that range yields the
    // placeholder instead of failing.
    EXPECT_EQ(other.displayText(-1), "_");
    EXPECT_EQ(other.displayText(5), "_");
}

TEST(SignalViewer, PluginDisplayNames)
{
    SignalViewer alarm("plugin.velt4.SimpleAlarm");
    alarm.updateDisplayTexts();
    EXPECT_EQ(alarm.displayText(3), "VELT4 Alarm (simple)");
    // One differing digit is enough to miss the display name, and the column then shows the
    // signal's text unchanged.
    SignalViewer unknown("plugin.velt5.SimpleAlarm");
    unknown.updateDisplayTexts();
    EXPECT_EQ(unknown.displayText(3), "plugin.velt5.SimpleAlarm");
}

TEST(SignalViewer, ResetAndClearEmptyTheDisplay)
{
    SignalViewer signal("Motion");
    signal.serverName = "a";
    signal.updateDisplayTexts();
    signal.reset();
    EXPECT_EQ(signal.displayTextCount, 0u);
    EXPECT_TRUE(signal.serverName.empty());
    // After the reset no text is left, so even index 0 is out of range and gives the placeholder.
    EXPECT_EQ(signal.displayText(0), "_");
    ActionViewer action("SelectDevice");
    EXPECT_FALSE(action.isServerAction);
    action.displayTexts.add("kept");
    // For an action, clear leaves the display texts alone and only reset removes them, so the two
    // calls are not interchangeable.
    action.clear();
    EXPECT_EQ(action.displayText(0), "kept");
    action.reset();
    EXPECT_EQ(action.displayText(0), "_");
}

TEST(SignalViewer, DescribeListsTheParameters)
{
    SignalViewer signal("Motion");
    // Emptying the parameters first makes the expected text independent of what the constructor
    // put there.
    signal.parameters.clear();
    EXPECT_EQ(signal.describe(), "Motion with parameters");
    signal.setString("a", "1");
    signal.setString("b", "2");
    EXPECT_EQ(signal.describe(), "Motion with parameters 'a' = '1', 'b' = '2'");
}

TEST(SignalViewer, PoolResetClearsEverything)
{
    SignalViewer signal("Motion");
    signal.serverName = "x";
    signal.markTriggered(2.0);
    // The policy works on the object in place, and the test keeps ownership. Even the text given
    // to the constructor is emptied, so nothing of the earlier use remains in the checked fields.
    vms_common::kova_core_client::SignalViewerResetPolicy().reset(&signal);
    EXPECT_TRUE(signal.text.empty());
    EXPECT_TRUE(signal.name.empty());
    EXPECT_TRUE(signal.parameters.empty());
    EXPECT_FALSE(signal.triggered);
    EXPECT_TRUE(signal.serverName.empty());
}

}  // namespace
