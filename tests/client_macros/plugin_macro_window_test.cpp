// The plug-in window: one row per shown setting with the editor its type word asks for, dependent lists
// that follow their controlling list down a chain, the red mark behind the part of a long text beyond its
// limit, passwords wiped before their editors go, and the answer through the modal runner.
#include "client/macros/editors/dialogs/plugin_macro_window.h"
#include "client/macros/models/macro_row_models.h"
#include "client/widgets/dialogs/modal_runner.h"

#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_settings_records.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::pluginCondition;
using client_macros_test::pluginOption;

reflect::PluginSetting windowSetting(const std::string& name, const std::string& type, const std::string& value = "")
{
    return client_macros_test::pluginSetting(name, type, value);
}

class PluginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_macros_test::app();
        window = std::make_unique<TfoPluginMacroWindow>();
        plugins.addView(window.get());
    }
    void TearDown() override { plugins.removeView(window.get()); }

    // One plug-in with one entry holding the settings, shown in the window.
    void show(std::vector<reflect::PluginSetting> settings)
    {
        plugins.items.clear();
        PluginInfo info;
        info.name = "Gate";
        reflect::PluginSettings entry;
        entry.name = "Open";
        reflect::PluginSettingsGroup group;
        reflect::PluginSettingsSubgroup subgroup;
        subgroup.settings = std::move(settings);
        group.subgroups.push_back(subgroup);
        entry.groups.push_back(group);
        info.settings.items.push_back(entry);
        plugins.items.push_back(info);
        window->pluginIndex = 0;
        window->settingsIndex = 0;
        plugins.notifyViews();
    }

    std::vector<reflect::PluginSetting>& settings()
    {
        return plugins.items[0].settings.items[0].groups[0].subgroups[0].settings;
    }
    QTableWidget* table() const { return window->parametersTable(); }
    template <typename T>
    T* editor(int row) const
    {
        return qobject_cast<T*>(table()->cellWidget(row, 1));
    }
    std::string label(int row) const
    {
        return table()->item(row, 0) != nullptr ? table()->item(row, 0)->text().toStdString() : std::string("<none>");
    }
    static std::vector<std::string> data(const QComboBox* combo)
    {
        std::vector<std::string> values;
        for (int i = 0; i < combo->count(); ++i) {
            values.push_back(combo->itemData(i).toString().toStdString());
        }
        return values;
    }
    int viewportWidgets() const
    {
        return table()->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
    }

    PluginInfoList plugins;
    std::unique_ptr<TfoPluginMacroWindow> window;
};

// Characters of the edit whose background is solid red, as positions.
std::vector<int> redPositions(QTextEdit* edit)
{
    std::vector<int> positions;
    QTextCursor cursor(edit->document());
    const int length = edit->toPlainText().size();
    for (int i = 0; i < length; ++i) {
        cursor.setPosition(i + 1);  // the format of the character before the cursor
        if (cursor.charFormat().background().color() == QColor(255, 0, 0) &&
            cursor.charFormat().background().style() == Qt::SolidPattern) {
            positions.push_back(i);
        }
    }
    return positions;
}

}  // namespace

TEST_F(PluginWindowTest, BuiltFramelessWithoutRows)
{
    EXPECT_EQ(window->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    EXPECT_EQ(window->pluginIndex, -1);
    EXPECT_EQ(window->settingsIndex, -1);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(window->size(), QSize(454, 294));
}

TEST_F(PluginWindowTest, EditorsByTypeWord)
{
    reflect::PluginSetting withOptions = windowSetting("mode", "string", "b");
    withOptions.optionlist = {pluginOption("Mode A", "a"), pluginOption("Mode B", "b")};
    reflect::PluginSetting password = windowSetting("secret", "password", "hunter2");
    password.title = "Password";
    password.help = "the gate's password";
    password.id_ = 17;
    show({withOptions, windowSetting("empty", "list"), windowSetting("count", "integer", "12"), password,
          windowSetting("body", "longstring", "one\\ntwo"), windowSetting("state", "status", "x")});
    ASSERT_EQ(table()->rowCount(), 6);

    auto* mode = editor<QComboBox>(0);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(data(mode), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mode->currentText().toStdString(), "Mode B");
    auto* empty = editor<QComboBox>(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0);
    ASSERT_NE(editor<QLineEdit>(2), nullptr);
    EXPECT_EQ(editor<QLineEdit>(2)->text().toStdString(), "12");

    auto* secret = editor<QLineEdit>(3);
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(label(3), "Password");
    EXPECT_EQ(secret->objectName().toStdString(), "secret");
    EXPECT_EQ(secret->property("id").toInt(), 17);
    EXPECT_EQ(secret->toolTip().toStdString(), "the gate's password");

    auto* body = editor<QTextEdit>(4);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->toPlainText().toStdString(), "one\ntwo");
    EXPECT_EQ(table()->rowHeight(4), 90);
    EXPECT_EQ(table()->rowHeight(3), 30);

    EXPECT_EQ(label(5), "state");
    EXPECT_EQ(table()->cellWidget(5, 1), nullptr);
}

TEST_F(PluginWindowTest, BooleanValues)
{
    struct Case {
        const char* value;
        bool checked;
    };
    const Case cases[] = {{"1", true}, {"-1", true}, {"0", false}, {"", false}, {"true", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        show({windowSetting("on", "boolean", c.value)});
        ASSERT_NE(editor<QCheckBox>(0), nullptr);
        EXPECT_EQ(editor<QCheckBox>(0)->isChecked(), c.checked);
    }
}

TEST_F(PluginWindowTest, HiddenSettingsTakeNoRowButCountForTheirPosition)
{
    reflect::PluginSetting hidden = windowSetting("B", "string");
    hidden.show = false;
    show({windowSetting("A", "string"), hidden, windowSetting("C", "string")});
    ASSERT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(editor<QLineEdit>(0)->objectName().toStdString(), "A");
    EXPECT_EQ(editor<QLineEdit>(1)->objectName().toStdString(), "C");
    EXPECT_EQ(settings()[0].id, "0");
    EXPECT_EQ(settings()[1].id, "1");
    EXPECT_EQ(settings()[2].id, "2");
}

TEST_F(PluginWindowTest, AnythingButAnEntryWithASubgroupLeavesTheTableEmpty)
{
    show({windowSetting("A", "string"), windowSetting("B", "string")});
    ASSERT_EQ(table()->rowCount(), 2);
    window->settingsIndex = 1;
    plugins.notifyViews();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(viewportWidgets(), 0);

    window->settingsIndex = 0;
    plugins.items[0].settings.items[0].groups[0].subgroups.clear();
    plugins.notifyViews();
    EXPECT_EQ(table()->rowCount(), 0);

    show({windowSetting("A", "string")});
    ASSERT_EQ(table()->rowCount(), 1);
    GenericModel notAPluginList;
    window->update(&notAPluginList);
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(viewportWidgets(), 0);
}

TEST_F(PluginWindowTest, LongTextMarkedBeyondItsLimitAndReadBackWhole)
{
    reflect::PluginSetting text = windowSetting("note", "longstring", "abcdefgh");
    text.max = 5;
    show({text});
    auto* edit = editor<QTextEdit>(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(redPositions(edit), (std::vector<int>{5, 6, 7}));

    QTextCursor cursor(edit->document());
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_EQ(edit->toPlainText().toStdString(), "cdefgh");
    EXPECT_EQ(redPositions(edit), std::vector<int>{5});

    cursor.setPosition(0);
    cursor.deleteChar();
    EXPECT_EQ(edit->toPlainText().toStdString(), "defgh");
    EXPECT_TRUE(redPositions(edit).empty());
}

// Two fields holding the same text are both marked; the text last marked is each field's own.
TEST_F(PluginWindowTest, EqualLongTextsInTwoFieldsAreBothMarked)
{
    reflect::PluginSetting first = windowSetting("first", "longstring", "0123456789abc");
    first.max = 10;
    reflect::PluginSetting second = first;
    second.name = "second";
    show({first, second});
    EXPECT_EQ(redPositions(editor<QTextEdit>(0)), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(redPositions(editor<QTextEdit>(1)), (std::vector<int>{10, 11, 12}));
    editor<QTextEdit>(0)->setPlainText("0123456789xyz");
    editor<QTextEdit>(1)->setPlainText("0123456789xyz");
    EXPECT_EQ(redPositions(editor<QTextEdit>(0)), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(redPositions(editor<QTextEdit>(1)), (std::vector<int>{10, 11, 12}));
}

class PluginWindowListsTest : public PluginWindowTest {
protected:
    // "site" controls "gate", which controls "lane"; "gate" offers "Any".
    void showChain(const std::string& gateValue = "")
    {
        reflect::PluginSetting site = windowSetting("site", "list", "north");
        site.optionlist = {pluginOption("North", "north"), pluginOption("South", "south"),
                           pluginOption("East", "east")};
        reflect::PluginSetting gate = windowSetting("gate", "list", gateValue);
        gate.optionlist = {pluginOption("own option", "own")};
        gate.wildcard = true;
        gate.relatedsetting.name = "site";
        gate.relatedsetting.conditions = {
            pluginCondition("north", {pluginOption("Gate 1", "g1"), pluginOption("Gate 2", "g2")}),
            pluginCondition("south", {pluginOption("Gate 3", "g3")})};
        reflect::PluginSetting lane = windowSetting("lane", "list");
        lane.relatedsetting.name = "gate";
        lane.relatedsetting.conditions = {
            pluginCondition("g1", {pluginOption("Lane 1", "l1")}),
            pluginCondition("g3", {pluginOption("Lane 3", "l3"), pluginOption("Lane 4", "l4")})};
        show({site, gate, lane});
    }
};

TEST_F(PluginWindowListsTest, DependentsOfferTheOptionsOfTheControllingChoice)
{
    showChain();
    ASSERT_EQ(table()->rowCount(), 3);
    QComboBox* gate = editor<QComboBox>(1);
    QComboBox* lane = editor<QComboBox>(2);
    // The dependent's own options are never offered; "Any" comes first and an empty value takes it.
    EXPECT_EQ(data(gate), (std::vector<std::string>{"*", "g1", "g2"}));
    EXPECT_EQ(gate->currentText().toStdString(), "Any");
    // "lane" was built while "gate" showed "Any", which no condition names: hidden.
    EXPECT_TRUE(data(lane).empty());
    EXPECT_TRUE(table()->isRowHidden(2));

    gate->setCurrentIndex(1);  // g1
    EXPECT_EQ(data(lane), std::vector<std::string>{"l1"});
    EXPECT_FALSE(table()->isRowHidden(2));

    // South: gate offers g3 and stays on it; lane follows down the chain.
    editor<QComboBox>(0)->setCurrentIndex(1);
    EXPECT_EQ(data(gate), (std::vector<std::string>{"*", "g3"}));
    EXPECT_EQ(gate->currentData().toString().toStdString(), "g3");
    EXPECT_EQ(data(lane), (std::vector<std::string>{"l3", "l4"}));
    EXPECT_TRUE(settings()[1].optionlist.empty());

    // East: no condition; gate keeps only "Any" and is hidden, lane has nothing.
    editor<QComboBox>(0)->setCurrentIndex(2);
    EXPECT_EQ(data(gate), std::vector<std::string>{"*"});
    EXPECT_EQ(gate->currentText().toStdString(), "Any");
    EXPECT_TRUE(table()->isRowHidden(1));
    EXPECT_TRUE(table()->isRowHidden(2));
}

TEST_F(PluginWindowListsTest, StoredValuesSelectExactlyOrNothing)
{
    showChain("*");
    EXPECT_EQ(editor<QComboBox>(1)->currentText().toStdString(), "Any");
    showChain("g2");
    EXPECT_EQ(editor<QComboBox>(1)->currentData().toString().toStdString(), "g2");
    showChain("G2");
    EXPECT_EQ(editor<QComboBox>(1)->currentIndex(), -1);
}

TEST_F(PluginWindowListsTest, ADependentBeforeItsControlIsNeverLinked)
{
    reflect::PluginSetting lane = windowSetting("lane", "list");
    lane.relatedsetting.name = "site";
    lane.relatedsetting.conditions = {pluginCondition("north", {pluginOption("Lane 1", "l1")})};
    reflect::PluginSetting site = windowSetting("site", "list", "south");
    site.optionlist = {pluginOption("North", "north"), pluginOption("South", "south")};
    show({lane, site});
    EXPECT_EQ(editor<QComboBox>(0)->count(), 0);
    EXPECT_FALSE(table()->isRowHidden(0));
    editor<QComboBox>(1)->setCurrentIndex(0);
    EXPECT_EQ(editor<QComboBox>(0)->count(), 0);
}

TEST_F(PluginWindowListsTest, RebuildingLeavesOneSetOfWidgetsAndLinks)
{
    showChain();
    const int widgets = viewportWidgets();
    QPointer<QComboBox> oldSite = editor<QComboBox>(0);
    plugins.notifyViews();
    plugins.notifyViews();
    EXPECT_TRUE(oldSite.isNull());
    EXPECT_EQ(viewportWidgets(), widgets);
    EXPECT_EQ(table()->rowCount(), 3);
    // One link per dependent: the dependent is refilled once, not once per rebuild.
    int refills = 0;
    QObject::connect(editor<QComboBox>(1), qOverload<int>(&QComboBox::currentIndexChanged),
                     [&refills](int index) { refills += index == -1 ? 1 : 0; });
    editor<QComboBox>(0)->setCurrentIndex(1);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(data(editor<QComboBox>(1)), (std::vector<std::string>{"*", "g3"}));
}

// A plug-in list reply may rebuild the list while the window is open: a link of the earlier build refills its
// list from what it was built with and never writes into the entries of the new build.
TEST_F(PluginWindowListsTest, ALinkOfAnEarlierBuildLeavesTheNewListAlone)
{
    showChain();
    // What a reply does: the entries rebuilt in new storage, the build counted up, no notification yet.
    std::vector<PluginInfo> rebuilt = plugins.items;
    plugins.items.clear();
    plugins.items.shrink_to_fit();
    plugins.items = rebuilt;
    ++plugins.build;
    settings()[1].optionlist = {pluginOption("kept", "kept")};

    editor<QComboBox>(0)->setCurrentIndex(1);
    EXPECT_EQ(data(editor<QComboBox>(1)), (std::vector<std::string>{"*", "g3"}));
    ASSERT_EQ(settings()[1].optionlist.size(), 1u);
    EXPECT_EQ(settings()[1].optionlist[0].value, "kept");
}

TEST_F(PluginWindowTest, PasswordsAreWipedBeforeTheirEditorsGo)
{
    show({windowSetting("secret", "password", "hunter2")});
    std::vector<std::string> texts;
    QObject::connect(editor<QLineEdit>(0), &QLineEdit::textChanged,
                     [&texts](const QString& text) { texts.push_back(text.toStdString()); });
    plugins.notifyViews();
    EXPECT_EQ(texts, (std::vector<std::string>{"0000000", ""}));
}

TEST_F(PluginWindowTest, SaveAndCancelThroughTheModalRunner)
{
    show({windowSetting("A", "string")});
    for (const char* button : {"btSave", "btCancel"}) {
        SCOPED_TRACE(button);
        modal_dialogs::ScopedModalRunner runner([button](QDialog& dialog) {
            QTest::mouseClick(dialog.findChild<QWidget*>(button), Qt::LeftButton);
            return dialog.result();
        });
        EXPECT_EQ(window->execAccepted(), std::string(button) == "btSave");
    }
}

TEST_F(PluginWindowTest, LanguageChangeKeepsTheRowsAndHeaders)
{
    show({windowSetting("A", "string", "x")});
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text().toStdString(), "Name");
    EXPECT_EQ(table()->horizontalHeaderItem(1)->text().toStdString(), "Value");
    ASSERT_NE(editor<QLineEdit>(0), nullptr);
    EXPECT_EQ(editor<QLineEdit>(0)->text().toStdString(), "x");
}
