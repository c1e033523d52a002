// The layouts text store: a large text is parsed off the UI thread while the old layouts stay shown and is
// applied in one step; a newer text overtakes an older one still being parsed; a section that cannot be made
// stays kept; and a save that writes only what changed gives the very text a whole write gives, writing again
// no section of a layout that did not change, also for odd texts (empty, a BOM, names repeated or differing
// in case, line feeds only, keys before any section).
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using layouts_test::WithApp;
using RecordingMonitor = controller_test::ControllerTestMonitor;

// A stored tag of 16 bytes in base64 for the number (distinct numbers give distinct tags).
std::string storeTestTag(int number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, 10 - digits.size(), '0');
    std::string tag = "Q";
    for (char digit : digits) {
        tag += static_cast<char>('A' + (digit - '0'));
    }
    return tag + "AAAAAAAAAAA==";
}

// A layout section of two live panels, every tag stored (so that reading it twice gives the same text).
std::string storeTestSection(const std::string& name, int number, int gridSize = 10)
{
    std::string text = "[" + name + "]\r\nFixedResolution=1\r\nGridSize=" + std::to_string(gridSize) +
                       "\r\nHasTargetMode=1\r\nHeight=720\r\nid=" + std::to_string(number) + "\r\nPanelCount=2\r\n";
    for (int p = 1; p <= 2; ++p) {
        const std::string key = "Panel." + std::to_string(p) + ".";
        text += key + "DeviceId=" + std::to_string(p) + "\r\n" + key + "Height=360\r\n" + key +
                "Id=" + std::to_string(p) + "\r\n" + key + "Left=" + std::to_string((p - 1) * 640) + "\r\n" + key +
                "ServerId=31\r\n" + key + "Top=0\r\n" + key + "Type=1\r\n" + key + "Width=640\r\n" + key +
                "tag=" + storeTestTag(number * 10 + p) + "\r\n";
    }
    return text + "SnapToGrid=0\r\ntag=" + storeTestTag(number) + "\r\nVersion=2\r\nWidth=1280\r\n\r\n";
}

// Layouts "<prefix> 0" .. "<prefix> count-1".
std::string storeTestText(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += storeTestSection(prefix + " " + std::to_string(1000 + i), i + 1);
    }
    return text;
}

// Large enough to be parsed off the UI thread.
std::string storeTestLargeText(const std::string& prefix)
{
    std::string text = storeTestText(prefix, 600);
    EXPECT_GT(text.size(), LayoutsStore::kOffThreadBytes);
    return text;
}

// A controller whose layout making fails for the sections named in `failing`, as an unreadable section does;
// it may also make a layout that is not in its text.
class StoreTestLayouts : public TCtrlLayout {
public:
    using TCtrlLayout::TCtrlLayout;
    std::set<std::string> failing;
    TLayout* makeLayout(const std::string& name) { return createLayout(name); }

protected:
    TLayout* createLayout(const std::string& name) override
    {
        if (failing.count(name) != 0) {
            throw std::runtime_error("unreadable layout " + name);
        }
        return TCtrlLayout::createLayout(name);
    }
};

// A controller with one screen, counting the texts applied and the first layout of each.
struct StoreTestClient {
    StoreTestClient()
    {
        controller.hooks().monitors.push_back(&screen);
        screen.selected = true;
        controller.layoutsStore().onApplied = [this] {
            appliedOn.push_back(QThread::currentThread());
            firstLayouts.push_back(
                controller.hooks().layouts.Count() > 0 ? controller.hooks().layouts.at(0)->sectionName.get() : "");
        };
    }
    ~StoreTestClient()
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }
    StoreTestClient(const StoreTestClient&) = delete;
    StoreTestClient& operator=(const StoreTestClient&) = delete;

    TLayout* show(const std::string& name)
    {
        TLayout* layout = controller.hooks().layouts.findByName(name);
        if (layout != nullptr) {
            controller.placement().showLayout(layout, &screen, false, true);
        }
        return layout;
    }
    // Waits (the event loop running) until no text is being parsed.
    bool settled()
    {
        return QTest::qWaitFor([this] { return !controller.layoutsStore().parsing(); }, 60000);
    }

    std::array<TCtrlPlayback, 2> playbacks;
    StoreTestLayouts controller{playbacks};
    std::vector<RecordingMonitor*> all;
    RecordingMonitor screen{all, "M1", ILayoutMonitorView::kLocalScreen, true};
    std::vector<QThread*> appliedOn;
    std::vector<std::string> firstLayouts;
};

class LayoutsStoreTest : public ::testing::Test, public WithApp {};

TEST_F(LayoutsStoreTest, ASmallTextIsAppliedBeforeSetLayoutsTextReturns)
{
    StoreTestClient client;
    client.controller.layoutsStore().setText(storeTestText("Small", 3));
    EXPECT_FALSE(client.controller.layoutsStore().parsing());
    ASSERT_EQ(client.controller.hooks().layouts.Count(), 3);
    ASSERT_EQ(client.appliedOn.size(), 1U);
    EXPECT_EQ(client.appliedOn[0], QCoreApplication::instance()->thread());
}

TEST_F(LayoutsStoreTest, ALargeTextIsParsedOffTheUiThreadWhileTheOldLayoutsStayShown)
{
    StoreTestClient client;
    client.controller.layoutsStore().setText(storeTestText("Old", 2));
    TLayout* old = client.show("Old 1000");
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(client.screen.layout(), old);

    client.controller.layoutsStore().setText(storeTestLargeText("New"));
    // Returned before the parse: the old layouts are still there and shown.
    EXPECT_TRUE(client.controller.layoutsStore().parsing());
    EXPECT_EQ(client.controller.hooks().layouts.Count(), 2);
    EXPECT_EQ(client.controller.hooks().layouts.findByName("Old 1000"), old);
    EXPECT_EQ(client.screen.layout(), old);
    std::string saved;
    client.controller.layoutsText(saved);
    EXPECT_NE(saved.find("[Old 1001]"), std::string::npos) << "a save meanwhile stores the old layouts";

    ASSERT_TRUE(client.settled());
    // Applied in one step, on the UI thread.
    EXPECT_EQ(client.controller.hooks().layouts.Count(), 600);
    EXPECT_EQ(client.controller.hooks().layouts.findByName("Old 1000"), nullptr);
    EXPECT_EQ(client.screen.layout(), nullptr) << "the screen let go of the old layout";
    ASSERT_EQ(client.appliedOn.size(), 2U);
    EXPECT_EQ(client.appliedOn[1], QCoreApplication::instance()->thread());
    TLayout* shown = client.show("New 1599");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->panels.Count(), 2);
}

// Of texts that overtake each other, only the newest is applied, whether the newer one is small (applied at
// once) or large too.
TEST_F(LayoutsStoreTest, ANewerTextOvertakesOneStillBeingParsed)
{
    struct Case {
        const char* name;
        std::vector<std::string> prefixes;  // in the order given; "small" ones are applied at once
        std::vector<std::string> applied;  // the first layout of every text applied, in order
    };
    const std::vector<Case> cases = {
        {"large then small", {"A", "small B"}, {"small B 1000"}},
        {"large then large", {"A", "B"}, {"B 1000"}},
        {"large, small, large", {"A", "small B", "C"}, {"small B 1000", "C 1000"}},
        {"three large", {"A", "B", "C"}, {"C 1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreTestClient client;
        for (const std::string& prefix : c.prefixes) {
            client.controller.layoutsStore().setText(prefix.rfind("small", 0) == 0 ? storeTestText(prefix, 2)
                                                                                   : storeTestLargeText(prefix));
        }
        ASSERT_TRUE(client.settled());
        // Whatever the worker still had under way is dropped when it comes back: run the loop until a
        // large text given now, after all of them, is applied.
        client.controller.layoutsStore().setText(storeTestLargeText("Last"));
        ASSERT_TRUE(client.settled());
        std::vector<std::string> expected = c.applied;
        expected.emplace_back("Last 1000");
        EXPECT_EQ(client.firstLayouts, expected);
    }
}

TEST_F(LayoutsStoreTest, ASectionOfALargeTextThatCannotBeMadeStaysKept)
{
    StoreTestClient client;
    client.controller.failing = {"Broken"};
    const std::string broken = "[Broken]\r\nPanelCount=1\r\nUnknown=kept as it came\r\nVersion=2\r\n\r\n";
    client.controller.layoutsStore().setText(storeTestLargeText("Big") + broken);
    ASSERT_TRUE(client.settled());
    EXPECT_EQ(client.controller.hooks().layouts.Count(), 600);
    EXPECT_EQ(client.controller.keptSections().names(), std::vector<std::string>{"Broken"});
    std::string saved;
    client.controller.layoutsText(saved);
    EXPECT_NE(saved.find(broken), std::string::npos) << "written back key for key";
    // Saved again after an edit (only the edited section written), the kept section is still there.
    TLayout* edited = client.show("Big 1000");
    ASSERT_NE(edited, nullptr);
    edited->setGridSize(20);
    client.controller.layoutsText(saved);
    EXPECT_NE(saved.find(broken), std::string::npos);
    EXPECT_NE(saved.find("GridSize=20"), std::string::npos);
}

// A save after a save writes only the sections that may have changed; the text is byte for byte what a
// controller that never saved (so writes every section), holding the same, gives after the same edit.
TEST_F(LayoutsStoreTest, ASaveWritingWhatChangedGivesTheTextOfAWholeWrite)
{
    struct Edit {
        const char* name;
        std::function<void(StoreTestClient&)> apply;
        const char* written;  // a piece of the text after the edit
    };
    const std::vector<Edit> edits = {
        // The layout shown stays shown: only its section is written again.
        {"the shown layout edited, same length", [](StoreTestClient& c) { c.show("L 1000")->setGridSize(20); },
         "GridSize=20"},
        {"the shown layout edited, longer", [](StoreTestClient& c) { c.show("L 1000")->setGridSize(1000); },
         "GridSize=1000"},
        {"a panel of the shown layout moved",
         [](StoreTestClient& c) { c.show("L 1000")->panels[size_t{1}]->move(700, 20); }, "[L 1000]"},
        {"a panel of the shown layout removed",
         [](StoreTestClient& c) { c.controller.editor().removePanel(c.show("L 1000")->panels[size_t{0}]); },
         "PanelCount=1"},
        // Another layout shown lets the first go: the whole text is written again.
        {"another layout shown and edited", [](StoreTestClient& c) { c.show("L 1001")->setGridSize(20); },
         "GridSize=20"},
        {"a panel of another layout removed",
         [](StoreTestClient& c) { c.controller.editor().removePanel(c.show("L 1003")->panels[size_t{0}]); },
         "PanelCount=1"},
        {"a layout never shown given another grid",
         [](StoreTestClient& c) { c.controller.hooks().layouts.findByName("L 1004")->setSnapToGrid(true); },
         "SnapToGrid=1"},
        // Values of a layout never shown set directly, not by a setter: each is seen.
        {"a layout never shown given another width",
         [](StoreTestClient& c) { c.controller.hooks().layouts.findByName("L 1004")->width = 1920; }, "Width=1920"},
        {"a layout never shown given another id",
         [](StoreTestClient& c) { c.controller.hooks().layouts.findByName("L 1002")->id = "987"; }, "id=987"},
        {"a layout never shown given another tag",
         [](StoreTestClient& c) { c.controller.hooks().layouts.findByName("L 1003")->tag.fill(9); },
         "tag=CQkJCQkJCQkJCQkJCQkJCQ=="},
        {"a layout never shown without its target mode",
         [](StoreTestClient& c) { c.controller.hooks().layouts.findByName("L 1005")->hasTargetMode = false; },
         "HasTargetMode=0"},
        {"a layout shown, nothing changed", [](StoreTestClient& c) { c.show("L 1005"); }, "[L 1005]"},
        {"renamed", [](StoreTestClient& c) { c.controller.editor().renameLayout("L 1001", "A first"); }, "[A first]"},
        {"added",
         [](StoreTestClient& c) {
             TLayout* added = c.controller.makeLayout("M added");
             added->tag.fill(7);
             c.controller.hooks().layouts.Add(added);
         },
         "[M added]"},
        {"deleted",
         [](StoreTestClient& c) { c.controller.editor().deleteLayout(c.controller.hooks().layouts.at(2), true); },
         "[L 1002]"},
        {"the section of a kept one taken by a layout renamed",
         [](StoreTestClient& c) { c.controller.editor().renameLayout("L 1000", "Broken"); }, "[Broken]"},
    };
    const std::string text = "[Broken]\r\nUnknown=1\r\n\r\n" + storeTestText("L", 6);
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        for (bool held : {false, true}) {
            SCOPED_TRACE(held ? "held text" : "layouts text");
            const auto save = [held](StoreTestClient& c) {
                std::string out;
                if (held) {
                    c.controller.heldLayoutsText(out);
                } else {
                    c.controller.layoutsText(out);
                }
                return out;
            };
            StoreTestClient warm;
            warm.controller.failing = {"Broken"};
            warm.controller.layoutsStore().setText(text);
            // Every layout shown once and saved before the edit, so that the edit lands on a written text.
            warm.show("L 1000");
            const std::string before = save(warm);
            edit.apply(warm);
            const std::string after = save(warm);

            // A controller that never saved, holding what the first save left (the text saved, the shown
            // layout's panels loaded): its save writes every section.
            StoreTestClient whole;
            whole.controller.failing = {"Broken"};
            whole.controller.layoutsStore().setText(before);
            whole.show("L 1000");
            edit.apply(whole);
            const std::string expected = save(whole);

            EXPECT_EQ(after, expected);
            if (std::string(edit.name) == "deleted") {
                EXPECT_EQ(after.find(edit.written), std::string::npos) << after;
            } else {
                EXPECT_NE(after.find(edit.written), std::string::npos) << after;
            }
            // And saved once more unchanged, the same again.
            EXPECT_EQ(save(warm), expected);
            EXPECT_EQ(before.find("[Broken]\r\nUnknown=1\r\n"), 0U) << "the kept section first, by name";
        }
    }
}

TEST_F(LayoutsStoreTest, ASaveAfterAnEditOfTheShownLayoutWritesNoOtherSection)
{
    StoreTestClient client;
    client.controller.layoutsStore().setText(storeTestText("L", 4));
    TLayout* shown = client.show("L 1000");
    ASSERT_NE(shown, nullptr);
    std::string before;
    client.controller.layoutsText(before);
    // A value put into another layout's section behind the store's back: a save that wrote that section
    // again from its layout would drop it.
    client.controller.hooks().layoutsIni->writeString("L 1002", "Stray", "1");
    shown->setGridSize(30);
    std::string after;
    client.controller.layoutsText(after);
    EXPECT_NE(after.find("GridSize=30"), std::string::npos) << after;
    EXPECT_EQ(after.find("Stray=1"), std::string::npos) << "the section of a layout not edited was written again";
    EXPECT_EQ(after.size(), before.size());

    // Once that layout itself changes, its section is written again.
    client.controller.hooks().layouts.findByName("L 1002")->setSnapToGrid(true);
    client.controller.layoutsText(after);
    const size_t section = after.find("[L 1002]");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(after.find("SnapToGrid=1", section), std::string::npos) << after;
}

// Texts as a user server may hold them, odd ones too: the save after an edit of the shown layout (only its
// section written again) and a save after it with nothing changed give byte for byte what a controller that
// never saved gives after the same edit of the same text.
struct StoreOddText {
    const char* name;
    std::string text;
    const char* shown;  // the layout shown and edited; empty: none
};

void PrintTo(const StoreOddText& odd, std::ostream* out)
{
    *out << odd.name;
}

class LayoutsStoreOddTextTest : public ::testing::TestWithParam<StoreOddText>, public WithApp {};

TEST_P(LayoutsStoreOddTextTest, ASaveWritingWhatChangedGivesTheTextOfAWholeWrite)
{
    const StoreOddText& odd = GetParam();
    const auto save = [](StoreTestClient& c) {
        std::string out;
        c.controller.layoutsText(out);
        return out;
    };
    const auto edit = [&odd](StoreTestClient& c) {
        if (*odd.shown != '\0') {
            TLayout* shown = c.show(odd.shown);
            ASSERT_NE(shown, nullptr) << odd.shown;
            shown->setGridSize(shown->gridSize + 1000);
        }
    };
    StoreTestClient warm;
    warm.controller.layoutsStore().setText(odd.text);
    if (*odd.shown != '\0') {
        ASSERT_NE(warm.show(odd.shown), nullptr);
    }
    const std::string before = save(warm);
    edit(warm);
    const std::string after = save(warm);

    StoreTestClient whole;
    whole.controller.layoutsStore().setText(before);
    edit(whole);
    const std::string expected = save(whole);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(save(warm), expected) << "saved again unchanged";
    if (*odd.shown != '\0') {
        EXPECT_NE(after, before) << "the edit is in the text";
    }
}

std::string storeOddLf(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LayoutsStoreOddTextTest,
    ::testing::Values(
        StoreOddText{"Empty", "", ""}, StoreOddText{"OnlyABom", "\xEF\xBB\xBF", ""},
        StoreOddText{"BomBeforeTheLayouts", "\xEF\xBB\xBF" + storeTestText("L", 3), "L 1001"},
        StoreOddText{"DuplicatedNames",
                     storeTestSection("L 1000", 1) + storeTestSection("L 1001", 2) + storeTestSection("L 1000", 3),
                     "L 1001"},
        StoreOddText{"NamesThatDifferInCase", storeTestSection("L 1000", 1) + storeTestSection("l 1000", 2), "l 1000"},
        StoreOddText{"LineFeedsOnly", storeOddLf(storeTestText("L", 3)), "L 1002"},
        StoreOddText{"KeysBeforeAnySectionAndAnUnknownOne",
                     "Stray=1\r\n[Unknown]\r\nWhat=kept\r\n\r\n" + storeTestText("L", 2), "L 1000"},
        StoreOddText{"NoLineEndAtTheEnd", storeTestText("L", 2) + "[L 1009]\r\nPanelCount=0\r\nVersion=2", "L 1001"},
        StoreOddText{"NothingShown", storeTestText("L", 3), ""}),
    [](const ::testing::TestParamInfo<StoreOddText>& info) { return std::string(info.param.name); });

}  // namespace
