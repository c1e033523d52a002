// The list of live PTZ strips: each operation reaches every strip of the list and exactly the widgets it
// names, the preset box is filled and chosen only within its entries, and only an owning list deletes its
// strips.
#include "client/viewer/layouts/layout_live_controls_list.h"

#include "client/viewer/controls/live_controls_form.h"
#include "common/base/strings/string_list.h"
#include "tests/viewer/layouts_test_support.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace layout_live_controls_list_test {

using namespace layouts_test;

// Every widget of a strip that the list's operations touch.
const std::vector<std::string> kStripWidgets = {
    "imPanTilt",   "pageLeft_1",    "pageRight_1", "pageRight_2",    "pageRight_3", "btIrOn",
    "btIrOff",     "btWipe",        "pb3DPTZ",     "btPresetMemory", "cbPresets",   "btTraceStart",
    "btTraceStop", "btTraceRecord", "btStartTour", "btStopTour",     "btEditTour"};

// The preset box takes a kova::StringList, so the names are added one by one in the order given;
// the rows read back later rely on that order.
kova::StringList presetNames(const std::vector<std::string>& names)
{
    kova::StringList list;
    for (const std::string& name : names) {
        list.add(name);
    }
    return list;
}

// Base classes are constructed before members, so what WithApp sets up exists by the time the two
// strips, which are widgets, are built.
class LiveControlsListTest : public ::testing::Test, public WithApp {
protected:
    LiveControlsListTest()
    {
        // The null entry stands between the real strips: a loop that stopped at it would leave the
        // second strip untouched, and one that used it would crash.
        strips.Add(&first);
        strips.Add(nullptr);  // skipped
        strips.Add(&second);
    }

    // A missing name is recorded as a failure but does not end the test, and null is still
    // returned, so callers have to check the result before using it.
    static QWidget* widget(TfoLiveControls& strip, const std::string& name)
    {
        auto* found = strip.findChild<QWidget*>(QString::fromStdString(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The names of the strip's widgets disabled themselves (not through a disabled page they lie on).
    static std::set<std::string> disabled(TfoLiveControls& strip)
    {
        std::set<std::string> names;
        for (const std::string& name : kStripWidgets) {
            QWidget* w = widget(strip, name);
            // Qt sets this attribute on a widget disabled by its own setEnabled(false).
            // isEnabled() would not do here, since it is also false for a button whose page alone
            // was disabled.
            if (w != nullptr && w->testAttribute(Qt::WA_ForceDisabled)) {
                names.insert(name);
            }
        }
        return names;
    }

    TfoLiveControls first;
    TfoLiveControls second;
    // Declared after the strips, so it is destroyed before them, and built with false, because
    // deleting strips that are plain members would be an error.
    TFormLiveControlsList strips{false};
};

// One row of the parameterised test. The operation becomes the suffix of the test's name, so it
// must be unique and hold letters, digits or underscores; widgets is the complete expected set,
// not a sample.
struct EnableCase {
    const char* operation;
    std::function<void(TFormLiveControlsList&, bool)> apply;
    std::set<std::string> widgets;
};

class LiveControlsListEnableTest : public LiveControlsListTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(LiveControlsListEnableTest, DisablesExactlyItsWidgetsOnEveryStripAndEnablesThemAgain)
{
    const EnableCase& c = GetParam();
    // A widget that starts out disabled would be counted as the operation's work, so the strip has
    // to begin with none.
    ASSERT_TRUE(disabled(first).empty());
    c.apply(strips, false);
    // Comparing whole sets fails both for a widget that was missed and for one too many.
    EXPECT_EQ(disabled(first), c.widgets);
    EXPECT_EQ(disabled(second), c.widgets);
    c.apply(strips, true);
    EXPECT_TRUE(disabled(first).empty());
    EXPECT_TRUE(disabled(second).empty());
}

// The first two rows differ in three names: PtzControl takes imPanTilt along but leaves
// btTraceRecord and btEditTour alone, while PtzWidgets does the reverse. Neither touches
// btPresetMemory or cbPresets.
INSTANTIATE_TEST_SUITE_P(
    Operations, LiveControlsListEnableTest,
    ::testing::Values(
        EnableCase{"PtzControl",
                   [](TFormLiveControlsList& l, bool on) { l.setPtzControlEnabled(on); },
                   {"imPanTilt", "pageRight_1", "pageRight_2", "btTraceStart", "btTraceStop", "pageRight_3",
                    "btStartTour", "btStopTour", "pageLeft_1", "btIrOn", "btIrOff", "btWipe", "pb3DPTZ"}},
        // The pan/tilt pad stays usable: the dome's other buttons follow the device.
        EnableCase{"PtzWidgets",
                   [](TFormLiveControlsList& l, bool on) { l.setPtzWidgetsEnabled(on); },
                   {"pageRight_1", "btTraceStart", "btTraceStop", "btTraceRecord", "pageRight_2", "btEditTour",
                    "btStartTour", "btStopTour", "pageRight_3", "pageLeft_1", "btIrOn", "btIrOff", "btWipe",
                    "pb3DPTZ"}},
        EnableCase{"PresetMemory",
                   [](TFormLiveControlsList& l, bool on) { l.setPresetMemoryAllowed(on); },
                   {"btPresetMemory"}},
        EnableCase{
            "StorePreset", [](TFormLiveControlsList& l, bool on) { l.setStorePresetEnabled(on); }, {"btPresetMemory"}},
        EnableCase{"TourEdit", [](TFormLiveControlsList& l, bool on) { l.setTourEditEnabled(on); }, {"btEditTour"}},
        EnableCase{
            "TraceRecord", [](TFormLiveControlsList& l, bool on) { l.setTraceRecordEnabled(on); }, {"btTraceRecord"}}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return std::string(info.param.operation); });

TEST_F(LiveControlsListTest, PresetNamesReplaceTheBoxOfEveryStripAndOnlyAnExistingEntryIsChosen)
{
    auto* box = qobject_cast<QComboBox*>(widget(first, "cbPresets"));
    auto* otherBox = qobject_cast<QComboBox*>(widget(second, "cbPresets"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(otherBox, nullptr);
    // The first fill is longer than the second, so a count of 3 proves replacement: appending
    // would give 7, and overwriting row by row would leave 4.
    strips.setPresetNames(presetNames({"Old 1", "Old 2", "Old 3", "Old 4"}));
    strips.setPresetNames(presetNames({"Gate", "Yard", "Dock"}));
    for (QComboBox* b : {box, otherBox}) {
        ASSERT_EQ(b->count(), 3);
        EXPECT_EQ(b->itemText(0), QStringLiteral("Gate"));
        EXPECT_EQ(b->itemText(2), QStringLiteral("Dock"));
    }
    // Only a strip that can be seen changes its choice.
    first.show();
    ASSERT_EQ(box->currentIndex(), 0);
    strips.setCurrentPreset(2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(otherBox->currentIndex(), 0) << "a hidden strip keeps its choice";
    // With three entries the valid rows are 0 to 2. Here 3 is the first past the end, and -1 would
    // empty the choice of a plain QComboBox if it were passed through.
    for (int index : {3, -1, 1000}) {
        strips.setCurrentPreset(index);
        EXPECT_EQ(box->currentIndex(), 2) << index;
    }
}

TEST_F(LiveControlsListTest, ThreeDimensionalPtzIsCheckedOnEveryStrip)
{
    auto* button = qobject_cast<QPushButton*>(widget(first, "pb3DPTZ"));
    auto* otherButton = qobject_cast<QPushButton*>(widget(second, "pb3DPTZ"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(otherButton, nullptr);
    strips.set3DPtzChecked(true);
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(otherButton->isChecked());
    strips.set3DPtzChecked(false);
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(otherButton->isChecked());
}

TEST(LiveControlsListOwnershipTest, OnlyAnOwningListDeletesItsStrips)
{
    WithApp app;
    // A QPointer turns null when its object is destroyed, so the test can ask about a deleted
    // strip without touching freed memory.
    QPointer<TfoLiveControls> kept = new TfoLiveControls;
    QPointer<TfoLiveControls> owned = new TfoLiveControls;
    {
        // Both lists end with this block, which leaves the flag given to their constructors as the
        // difference between the two strips' fates.
        TFormLiveControlsList view(false);
        view.Add(kept.data());
        TFormLiveControlsList owner(true);
        owner.Add(owned.data());
    }
    EXPECT_FALSE(kept.isNull());
    EXPECT_TRUE(owned.isNull());
    // The non-owning list left this strip alive, so the test has to delete it.
    delete kept.data();
}

}  // namespace layout_live_controls_list_test
