// The plug-in settings form offscreen: the field of each setting kind, what an edit records, the group
// switch, the notifications that act on the form, and the multiple-choice table's model.
#include "client/plugins/page/plugin_option_model.h"
#include "client/plugins/page/tfo_plugin_settings.h"
#include "client/views/devices/sensit_bay_model.h"
#include "common/model/devices/device_settings.h"
#include "tests/plugins/plugins_test_app.h"

#include "client/widgets/controls/custom_label.h"
#include "common/model/devices/device_settings_list.h"

#include "ui_plugin_settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TpsConfig : IPluginConfigCtrl {
    void setChanged(bool value) override
    {
        changed = value;
        ++calls;
    }
    bool isChanged() const override { return changed; }
    bool changed = false;
    int calls = 0;
};

reflect::PluginSetting tpsSetting(int id, const std::string& name, const std::string& type,
                                  const std::string& value = std::string())
{
    reflect::PluginSetting setting;
    setting.id_ = id;
    setting.name = name;
    setting.type = type;
    setting.value = value;
    setting.show = true;
    setting.enable = true;
    return setting;
}

reflect::PluginSettingOption tpsOption(int id, const std::string& value, const std::string& description)
{
    reflect::PluginSettingOption option;
    option.id_ = id;
    option.value = value;
    option.description = description;
    return option;
}

// One group (id 3) with one subgroup (id 1) holding the settings.
reflect::PluginSettings tpsTree(const std::vector<reflect::PluginSetting>& settings, int groupId = 3)
{
    reflect::PluginSettingsSubgroup subgroup;
    subgroup.id = 1;
    subgroup.name = "Main";
    subgroup.settings = settings;
    reflect::PluginSettingsGroup group;
    group.id = groupId;
    group.name = "General";
    group.subgroups.push_back(subgroup);
    reflect::PluginSettings tree;
    tree.groups.push_back(group);
    return tree;
}

class PluginSettingsForm : public testing::Test {
protected:
    template <typename T>
    T* field(const char* name)
    {
        return form_.findChild<T*>(QString::fromUtf8(name));
    }
    std::string pending(int group, const std::string& name) const
    {
        const auto& groups = form_.pendingChanges().groups;
        const auto g = groups.find(group);
        if (g == groups.end()) {
            return "<none>";
        }
        const auto s = g->second.find(name);
        return s == g->second.end() ? "<none>" : s->second;
    }
    std::vector<QWidget*> containers()
    {
        const QList<QWidget*> found = form_.findChildren<QWidget*>("settingContainer");
        return std::vector<QWidget*>(found.begin(), found.end());
    }

    QApplication& app_ = plugins_test::application();  // first: the form below needs it
    kova::PluginApi api_{1};  // nobody listens there; these tests make no request
    TpsConfig config_;
    TfoPluginSettings form_{api_, config_};
};

TEST_F(PluginSettingsForm, FieldsOfEveryKindShowTheValueAndRecordEdits)
{
    reflect::PluginSetting hidden = tpsSetting(1, "hidden", "string", "x");
    hidden.show = false;
    reflect::PluginSetting choice = tpsSetting(2, "mode", "string", "b");
    choice.optionlist = {tpsOption(1, "a", "Alpha"), tpsOption(2, "b", "Beta")};
    reflect::PluginSetting number = tpsSetting(5, "port", "integer", "80");
    number.min = 10;
    number.max = 90;
    reflect::PluginSetting disabled = tpsSetting(9, "locked", "string", "z");
    disabled.enable = false;
    reflect::PluginSetting boolChoice = tpsSetting(10, "boolchoice", "boolean", "q");
    boolChoice.optionlist = {tpsOption(1, "Q", "Upper"), tpsOption(2, "q", "Lower")};
    form_.setSettings("Lights", tpsTree({hidden, choice, tpsSetting(3, "secret", "password"),
                                         tpsSetting(4, "onT", "boolean", "t"), tpsSetting(6, "onYes", "boolean", "yes"),
                                         number, tpsSetting(7, "about", "info", "<b>bold</b>"),
                                         tpsSetting(8, "odd", "colour", "red"), disabled, boolChoice}));
    EXPECT_EQ(form_.findChild<QWidget*>("hidden"), nullptr) << "show false: no row";
    EXPECT_EQ(form_.findChild<QWidget*>("odd"), nullptr) << "an unknown kind: no row";

    auto* combo = field<QComboBox>("mode");
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Alpha");
    EXPECT_EQ(combo->currentText(), "Beta") << "the option whose value is the setting's";
    EXPECT_EQ(combo->property("id").toInt(), 2);
    auto* caseChoice = field<QComboBox>("boolchoice");
    ASSERT_NE(caseChoice, nullptr) << "options beat the boolean kind";
    EXPECT_EQ(caseChoice->currentText(), "Lower") << "values compare with case";

    auto* password = field<QLineEdit>("secret");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QTest::keyClick(password, Qt::Key_A);
    EXPECT_EQ(pending(3, "secret"), "a");
    QTest::keyClick(password, Qt::Key_B);
    EXPECT_EQ(pending(3, "secret"), "ab");
    EXPECT_TRUE(config_.changed);

    auto* t = field<QCheckBox>("onT");
    auto* yes = field<QCheckBox>("onYes");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(t->isChecked());
    EXPECT_FALSE(yes->isChecked()) << "only the exact true words check a box";
    t->click();
    EXPECT_EQ(pending(3, "onT"), "off");
    yes->click();
    EXPECT_EQ(pending(3, "onYes"), "on");

    auto* port = field<QLineEdit>("port");
    ASSERT_NE(port, nullptr);
    const auto* validator = qobject_cast<const QIntValidator*>(port->validator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->bottom(), 10);
    EXPECT_EQ(validator->top(), 90);
    EXPECT_EQ(port->text(), "80");

    auto* about = field<QLabel>("about");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->textFormat(), Qt::PlainText) << "a plug-in's text is never rich text";
    EXPECT_EQ(about->text(), "<b>bold</b>");
    EXPECT_FALSE(field<QLineEdit>("locked")->isEnabled());

    combo->setCurrentIndex(0);
    EXPECT_EQ(pending(3, "mode"), "a") << "the chosen option's value, not its description";
}

TEST_F(PluginSettingsForm, ListTableKeepsTheCheckedIdsAscendingAndIsAsHighAsItsRows)
{
    reflect::PluginSetting list = tpsSetting(11, "zones", "list", "3,1");
    list.optionlist = {tpsOption(1, "v1", "North"), tpsOption(2, "v2", "East"), tpsOption(3, "v3", "South")};
    reflect::PluginSetting other = tpsSetting(12, "days", "list", "");
    other.optionlist = {tpsOption(7, "v7", "Sunday")};
    form_.setSettings("Lights", tpsTree({list, other}));
    const QList<QTableView*> tables = form_.findChildren<QTableView*>();
    std::vector<QTableView*> optionTables;
    for (QTableView* table : tables) {
        if (table != form_.form()->lbGroupList) {
            optionTables.push_back(table);
        }
    }
    ASSERT_EQ(optionTables.size(), 2u);
    QAbstractItemModel* zones = optionTables[0]->model();
    ASSERT_EQ(zones->rowCount(), 3);
    EXPECT_EQ(zones->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(zones->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(zones->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(zones->index(1, 2).data().toString(), "East");
    ASSERT_TRUE(zones->setData(zones->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(pending(3, "zones"), "1,2,3");

    // Each list keeps its own model: the second list did not take the first one's rows away.
    QAbstractItemModel* days = optionTables[1]->model();
    ASSERT_NE(days, zones);
    ASSERT_EQ(days->rowCount(), 1);
    ASSERT_TRUE(days->setData(days->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(pending(3, "days"), "7");
    EXPECT_EQ(pending(3, "zones"), "1,2,3");

    QTableView* table = optionTables[0];
    int height = table->verticalScrollBar()->height();
    for (int row = 0; row < 3; ++row) {
        height += table->verticalHeader()->sectionSize(row);
    }
    EXPECT_EQ(table->minimumHeight(), height);
}

TEST_F(PluginSettingsForm, BaysOfOneSubgroupShareOneTableAndSubgroupsOfTwoGroupsDoNot)
{
    vms_common::kova_core_client::TDeviceSettingsList cameras(true, true);
    auto camera = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    camera->serverId = 12;
    camera->id->setValue(7);
    camera->CameraName->setText("Entrance");
    camera->CameraUid->setText("uid-entrance");
    cameras.add(camera.release());
    form_.setDeviceList(&cameras);

    reflect::PluginSettings tree =
        tpsTree({tpsSetting(21, "Bay A", "sensitbay", ""), tpsSetting(22, "Bay B", "sensitbay", "")}, 3);
    reflect::PluginSettings second = tpsTree({tpsSetting(23, "Bay C", "sensitbay", "")}, 7);  // subgroup id 1 too
    tree.groups.push_back(second.groups[0]);
    form_.setSettings("Sensit", tree);
    EXPECT_EQ(form_.bayTableCount(), 2u) << "keyed by group and subgroup";

    SensitBayModel* bays = nullptr;
    for (QTableView* table : form_.findChildren<QTableView*>()) {
        if (auto* model = qobject_cast<SensitBayModel*>(table->model()); model != nullptr && model->rowCount() == 2) {
            bays = model;
        }
    }
    ASSERT_NE(bays, nullptr) << "two bays of one subgroup: one table of two rows";
    ASSERT_TRUE(bays->setData(bays->index(1, 1), "uid-entrance", Qt::EditRole));
    EXPECT_EQ(pending(3, "Bay B"), "12-7");
    EXPECT_EQ(pending(7, "Bay B"), "<none>");
}

TEST_F(PluginSettingsForm, TheChosenGroupsContainerAloneIsShown)
{
    reflect::PluginSettings tree = tpsTree({tpsSetting(1, "a", "string")}, 5);
    tree.groups[0].name = "Five";
    reflect::PluginSettings nine = tpsTree({tpsSetting(2, "b", "string")}, 9);
    nine.groups[0].name = "Nine";
    tree.groups.push_back(nine.groups[0]);
    form_.setSettings("Lights", tree);
    form_.show();
    QTableView* list = form_.form()->lbGroupList;
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Nine");
    const std::vector<QWidget*> boxes = containers();
    ASSERT_EQ(boxes.size(), 2u);
    auto visibleGroups = [&] {
        std::vector<int> ids;
        for (QWidget* box : containers()) {
            if (box->isVisible()) {
                ids.push_back(box->property("groupId").toInt());
            }
        }
        return ids;
    };
    EXPECT_EQ(visibleGroups(), std::vector<int>{5});
    list->setCurrentIndex(list->model()->index(1, 0));
    EXPECT_EQ(visibleGroups(), std::vector<int>{9});

    form_.setSettings("Lights", reflect::PluginSettings());
    EXPECT_TRUE(containers().empty());
    EXPECT_EQ(list->model()->rowCount(), 0);
    form_.hide();
}

TEST_F(PluginSettingsForm, NotificationsOfTheShownPluginActOnTheForm)
{
    form_.setSettings("Lights",
                      tpsTree({tpsSetting(1, "state", "status", "idle"), tpsSetting(2, "events", "notification"),
                               tpsSetting(3, "toggle", "button", "/plugins/Lights/rpc?command=toggle")}));
    QCustomLabel* status = form_.statusLabel();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "idle");
    auto* button = field<QPushButton>("toggle");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "toggle");
    auto* list = field<QListView>("events");
    ASSERT_NE(list, nullptr);

    auto notification = [](const std::string& sender, const std::string& type, const std::string& message,
                           const std::string& color = std::string(), int value = 0) {
        reflect::Notification n;
        n.sender = sender;
        n.type = type;
        n.message = message;
        n.color = color;
        n.value = value;
        n.dateTime = "2026-12-20 10:00:00";
        return n;
    };
    struct StatusCase {
        const char* color;
        const char* shown;
    };
    for (const StatusCase& c : {StatusCase{"#00ff00", "#00ff00"}, StatusCase{"", "#bbbbbb"},
                                StatusCase{"red; background: url(x)", "#bbbbbb"}, StatusCase{"nocolour", "#bbbbbb"}}) {
        form_.setNotificationMsg(notification("LIGHTS", "status", "<i>on</i>", c.color));
        EXPECT_EQ(status->text(), "<i>on</i>");
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_EQ(status->palette().color(QPalette::WindowText).name(), QString(c.shown)) << c.color;
    }

    form_.setNotificationMsg(notification("Lights", "enable", "toggle", "", 0));
    EXPECT_FALSE(button->isEnabled());
    form_.setNotificationMsg(notification("Lights", "enable", "toggle", "", 1));
    EXPECT_TRUE(button->isEnabled());

    form_.setNotificationMsg(notification("Rogue", "status", "taken over", "#ff0000"));
    form_.setNotificationMsg(notification("Rogue", "enable", "toggle", "", 0));
    EXPECT_EQ(status->text(), "<i>on</i>") << "another plug-in's notification changes nothing";
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(list->model()->rowCount(), 0);

    form_.setNotificationMsg(notification("Lights", "info", "hello"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "2026-12-20 10:00:00: hello");

    form_.setNotifications({notification("Lights", "info", "old"), notification("Lights", "info", "middle"),
                            notification("Lights", "info", "new")});
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "2026-12-20 10:00:00: new") << "newest first";
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "2026-12-20 10:00:00: old");
}

TEST_F(PluginSettingsForm, WithoutANotificationSettingNotificationsReachNothing)
{
    form_.setSettings("Lights", tpsTree({tpsSetting(1, "state", "status", "idle"),
                                         tpsSetting(3, "toggle", "button", "/plugins/Lights/rpc")}));
    reflect::Notification status;
    status.sender = "Lights";
    status.type = "status";
    status.message = "changed";
    form_.setNotificationMsg(status);
    reflect::Notification enable = status;
    enable.type = "enable";
    enable.message = "toggle";
    form_.setNotificationMsg(enable);
    EXPECT_EQ(form_.statusLabel()->text(), "idle");
    EXPECT_TRUE(field<QPushButton>("toggle")->isEnabled());
}

TEST_F(PluginSettingsForm, AReloadWithoutPendingChangesKeepsTheFlag)
{
    form_.setSettings("Lights", tpsTree({tpsSetting(2, "events", "notification")}));
    config_.changed = true;  // the calendar's change, say
    int asked = 0;
    form_.askSave = [&] {
        ++asked;
        return int(QMessageBox::No);
    };
    reflect::Notification reload;
    reload.sender = "Lights";
    reload.type = "Reload";
    reload.message = "reloaded";
    form_.setNotificationMsg(reload);
    EXPECT_EQ(asked, 0) << "nothing of the form's own is pending";
    EXPECT_TRUE(config_.changed);
    EXPECT_EQ(field<QListView>("events")->model()->rowCount(), 1) << "the Reload is listed too";
}

TEST(OptionModel, CheckedIdsFollowTheValueText)
{
    plugins_test::application();
    struct Case {
        const char* value;
        std::vector<int> ids;  // options
        std::vector<int> checked;  // rows checked at first
        int toggleRow;
        bool check;
        const char* after;
    };
    const Case cases[] = {
        {"3,1,3", {1, 2, 3}, {0, 2}, 2, false, "1"},
        {"", {5}, {}, 0, true, "5"},
        {"2,,x,", {0, 2}, {0, 1}, 1, false, "0"},  // empty and non-number parts count as 0, a trailing "," nothing
        {"-4", {-4, 9}, {0}, 1, true, "-4,9"},
        {"7", {7, 7}, {0, 1}, 0, false, ""},  // two options of one id go together
    };
    for (const Case& c : cases) {
        reflect::PluginSetting setting = tpsSetting(1, "list", "list", c.value);
        for (int id : c.ids) {
            setting.optionlist.push_back(tpsOption(id, "v", "d" + std::to_string(id)));
        }
        OptionModel model(&setting);
        ASSERT_EQ(model.rowCount(), static_cast<int>(c.ids.size()));
        EXPECT_EQ(model.columnCount(), 3);
        for (int row = 0; row < model.rowCount(); ++row) {
            const bool checked = std::find(c.checked.begin(), c.checked.end(), row) != c.checked.end();
            EXPECT_EQ(model.index(row, 0).data(Qt::CheckStateRole).toInt(), checked ? Qt::Checked : Qt::Unchecked)
                << c.value << " row " << row;
            EXPECT_TRUE(model.flags(model.index(row, 1)) & Qt::ItemIsUserCheckable);
        }
        EXPECT_EQ(model.index(0, 1).data().toInt(), c.ids[0]);
        EXPECT_EQ(model.index(0, 2).data().toString().toStdString(), "d" + std::to_string(c.ids[0]));
        EXPECT_FALSE(model.index(0, 0).data().isValid());
        int announced = 0;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++announced; });
        EXPECT_FALSE(model.setData(model.index(c.toggleRow, 0), Qt::Checked, Qt::DisplayRole));
        EXPECT_EQ(setting.value, c.value) << "only the check-state role writes";
        ASSERT_TRUE(
            model.setData(model.index(c.toggleRow, 2), c.check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_EQ(setting.value, c.after) << c.value;
        EXPECT_EQ(announced, 1);
    }
}

}  // namespace
