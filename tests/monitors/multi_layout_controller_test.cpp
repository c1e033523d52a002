// The multi-layout controller over a recording editor: the names it accepts, the editor's changes with their
// audit lines, views kept in numeric order through the user's enciphered text, layouts renamed in every view,
// and the live switches by monitor, macro and start.
#include "client/monitors/multilayouts/multi_layout_controller.h"

#include "common/base/ini/ini_file.h"
#include "common/model/functions/peer_text_cipher.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class MultiLayoutRecordingEditor : public IMultiLayoutEditor, public GenericView {
public:
    GenericView* modelView() override { return this; }
    void update(const GenericModel*) override { ++refreshes; }
    int currentListRow() const override { return listRow; }
    int currentViewRow() const override { return viewRow; }
    void run() override { ++runs; }

    int listRow = -1;
    int viewRow = -1;
    int refreshes = 0;
    int runs = 0;
};

std::string multiText(const std::string& name, const std::vector<std::string>& views)
{
    std::string text = "[" + name + "]\r\nid=" + name + "-id\r\n";
    for (size_t i = 0; i < views.size(); ++i) {
        text += "view." + std::to_string(i + 1) + ".LayoutName=" + views[i] + "\r\n";
    }
    return text + "\r\n";
}

class MultiLayoutControllerTest : public ::testing::Test {
protected:
    MultiLayoutControllerTest()
    {
        multi.setUserName("anna");
        multi.init();
        multi.askName = [this](const QString& label, const std::string& current, const auto& check) {
            labels.push_back(label.toStdString() + " " + current);
            QString error;
            if (!check(answer, error)) {
                errors.push_back(error.toStdString());
                return std::optional<std::string>();
            }
            return std::optional<std::string>(answer);
        };
        multi.confirm = [this](const QString&) { return yes; };
        multi.onShowMultiLayout = [this](const MultiLayout& shown) { this->shown.push_back(shown.name); };
        multi.setSettingsText(multiText("Day", {"A", "B"}) + multiText("Night", {"C"}) +
                              multiText("Lobby", {"A", "A"}));
    }
    std::vector<std::string> userLines() const
    {
        std::vector<std::string> lines;
        for (const auto& line : log.sink().lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    mutable vexor::test::ScopedLogCapture log;
    MultiLayoutRecordingEditor editor;
    MultiLayoutController multi{editor};
    std::string answer;
    bool yes = true;
    std::vector<std::string> labels;
    std::vector<std::string> errors;
    std::vector<std::string> shown;
};

TEST_F(MultiLayoutControllerTest, NamesAreRefusedEmptyOrTakenButTheOwnOneIsKept)
{
    // Sorted: Day, Lobby, Night; "Day" is selected.
    struct Case {
        const char* name;
        bool accepted;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"", false, "MultiLayout name is empty"},
        {"night", false, "MultiLayout name already exists"},
        {"Day", true, ""},
        {"DAY", true, ""},
        {"Evening", true, ""},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(multi.validateName(c.name, error), c.accepted) << c.name;
        EXPECT_EQ(error.toStdString(), c.error) << c.name;
    }
    // A new multi-layout may not take the selected one's name.
    answer = "day";
    multi.addMultiLayout();
    EXPECT_EQ(errors, (std::vector<std::string>{"MultiLayout name already exists"}));
    EXPECT_EQ(multi.model().multiLayouts.size(), 3U);
    // A rename to another case of its own name goes through and reaches the macros.
    std::vector<std::string> renamed;
    multi.onMultiLayoutRenamed = [&](const std::string& a, const std::string& b) { renamed.push_back(a + ">" + b); };
    answer = "DAY";
    multi.editMultiLayout();
    EXPECT_EQ(renamed, (std::vector<std::string>{"Day>DAY"}));
    EXPECT_EQ(multi.model().getSelectedMultiLayout()->name, "DAY");
}

TEST_F(MultiLayoutControllerTest, AddingWritesTwoAuditLinesAndTheEditorsChangesTheirs)
{
    answer = "Evening";
    std::vector<std::string> configs;
    multi.onConfigAdded = [&](const std::string& uid, const std::string& name) {
        configs.push_back(name + " " + std::to_string(uid.size()));
    };
    multi.addMultiLayout();
    EXPECT_EQ(labels, (std::vector<std::string>{"Add Multi Layout "}));
    EXPECT_EQ(configs, (std::vector<std::string>{"Evening 32"}));
    MultiLayout* added = multi.model().getSelectedMultiLayout();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name, "Evening");
    EXPECT_EQ(added->views.size(), 1U);
    EXPECT_EQ(userLines(), (std::vector<std::string>{"anna;AddedMultiLayout;Operator;Setup;Name=Evening",
                                                     "anna;AddedViewToMultiLayout;Operator;Setup;Name=Evening"}));
    EXPECT_TRUE(multi.isModified());

    log.sink().clear();
    multi.addNewView();
    editor.viewRow = 1;
    multi.assignLayoutToView("Gate");
    editor.viewRow = 0;
    multi.assignLayoutToView("Hall");
    // The current row's view goes, not the last one.
    multi.deleteView();
    ASSERT_EQ(added->views.size(), 1U);
    EXPECT_EQ(added->views[0].name, "Gate");
    EXPECT_EQ(userLines(),
              (std::vector<std::string>{"anna;AddedViewToMultiLayout;Operator;Setup;Name=Evening",
                                        "anna;AssignedLayout;Operator;Setup;Layout=Gate;Monitor=1;MultiLayout=Evening",
                                        "anna;AssignedLayout;Operator;Setup;Layout=Hall;Monitor=0;MultiLayout=Evening",
                                        "anna;RemoveViewFromMultiLayout;Operator;Setup;Name=Evening"}));

    log.sink().clear();
    std::vector<std::string> deleted;
    multi.onMultiLayoutDeleted = [&](const std::string& name) { deleted.push_back(name); };
    editor.listRow = multi.model().indexOfName("Night");
    yes = false;
    multi.deleteMultiLayout();
    EXPECT_TRUE(deleted.empty());
    yes = true;
    multi.deleteMultiLayout();
    EXPECT_EQ(deleted, (std::vector<std::string>{"Night"}));
    EXPECT_EQ(multi.model().indexOfName("Night"), -1);
    EXPECT_EQ(userLines(), (std::vector<std::string>{"anna;DeletedMultiLayout;Operator;Setup;Name=Night"}));
}

// The controller's own question, where no one set another: Return, pressed by habit, keeps the multi-layout.
TEST_F(MultiLayoutControllerTest, ReturnOnTheOwnDeleteQuestionKeepsTheMultiLayout)
{
    const mainwindow_test::WithApp app;
    multi.confirm = nullptr;
    std::vector<std::string> deleted;
    multi.onMultiLayoutDeleted = [&](const std::string& name) { deleted.push_back(name); };
    editor.listRow = multi.model().indexOfName("Night");
    BoxReturnPress press;
    multi.deleteMultiLayout();
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.text(), QStringLiteral("Are you sure you want to delete this Multi Layout?"));
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    EXPECT_TRUE(deleted.empty());
    EXPECT_NE(multi.model().indexOfName("Night"), -1);
}

TEST_F(MultiLayoutControllerTest, TwelveViewsTravelInTheirOrderThroughTheEncipheredText)
{
    std::vector<std::string> views;
    for (int i = 1; i <= 12; ++i) {
        views.push_back("L" + std::to_string(i));
    }
    multi.setSettingsText(multiText("Wall", views));
    const std::string stored = multi.commitSettings();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("Wall"), std::string::npos);
    MultiLayoutRecordingEditor otherEditor;
    MultiLayoutController other(otherEditor);
    other.setSettingsText(stored);
    ASSERT_EQ(other.model().multiLayouts.size(), 1U);
    const MultiLayout& wall = other.model().multiLayouts[0];
    ASSERT_EQ(wall.views.size(), 12U);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(wall.views[i].name, views[i]);
    }
    EXPECT_EQ(wall.id, "Wall-id");

    // A revert goes back to the text last read.
    answer = "Extra";
    other.askName = multi.askName;
    other.addMultiLayout();
    EXPECT_EQ(other.model().multiLayouts.size(), 2U);
    other.revert();
    EXPECT_EQ(other.model().multiLayouts.size(), 1U);
    EXPECT_FALSE(other.isModified());
}

TEST_F(MultiLayoutControllerTest, LayoutsAreFoundAndRenamedInEveryView)
{
    EXPECT_TRUE(multi.isLayoutUsed("A"));
    EXPECT_FALSE(multi.isLayoutUsed("a"));
    multi.renameLayout("A", "Entrance");
    MultiLayout* lobby = multi.model().findByName("Lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->views[0].name, "Entrance");
    EXPECT_EQ(lobby->views[1].name, "Entrance");
    EXPECT_EQ(multi.model().findByName("Day")->views[0].name, "Entrance");
    EXPECT_FALSE(multi.isLayoutUsed("A"));
}

TEST_F(MultiLayoutControllerTest, MacroSwitchesGoBackToTheOriginal)
{
    const int night = multi.model().indexOfName("Night");
    const int lobby = multi.model().indexOfName("Lobby");
    multi.setSetupMode(true);
    multi.switchToMultiLayout(night);
    EXPECT_TRUE(shown.empty());
    multi.setSetupMode(false);
    multi.switchToMultiLayout(night);
    multi.switchToMultiLayout(lobby);
    EXPECT_EQ(multi.previousName(), "Day");
    multi.switchToPreviousMultiLayout();
    EXPECT_EQ(shown, (std::vector<std::string>{"Night", "Lobby", "Day"}));
    EXPECT_TRUE(multi.previousName().empty());
    multi.switchToMultiLayout(99);
    EXPECT_EQ(shown.size(), 3U);
    // Without a selected multi-layout a macro switch does nothing.
    multi.selectIndex(-1);
    multi.switchToMultiLayout(night);
    EXPECT_EQ(shown.size(), 3U);
}

TEST_F(MultiLayoutControllerTest, ChosenOnAMonitorAndAtStart)
{
    multi.chooseMultiLayout(QStringLiteral("Night-id"));
    multi.chooseMultiLayout(QStringLiteral("night-id"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Night"}));
    EXPECT_EQ(userLines(), (std::vector<std::string>{"anna;SelectMultiLayout;Operator;Live;MultiLayout=Night"}));
    shown.clear();
    multi.setPreferredMultiLayout("lobby");
    EXPECT_TRUE(multi.showPreferredMultiLayout());
    multi.setPreferredMultiLayout("Lobby");
    EXPECT_TRUE(multi.showPreferredMultiLayout());
    EXPECT_EQ(shown, (std::vector<std::string>{"Day", "Lobby"}));
    MultiLayoutRecordingEditor emptyEditor;
    MultiLayoutController none(emptyEditor);
    EXPECT_FALSE(none.showPreferredMultiLayout());
}

}  // namespace
