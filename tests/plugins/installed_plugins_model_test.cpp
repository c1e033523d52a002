#include "client/plugins/installed_plugins.h"

#include "client/views/plugins/plugin_xml_reader.h"
#include "tests/plugins/plugins_test_app.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const char* const kThreePlugins = R"(<result><installedplugins>
  <installedplugin id="4" name="Lights" caption="Lamps" description="Switches lamps" required="false" enabled="true" version="1.2"/>
  <installedplugin><id>9</id><name>voverir</name><required>true</required><enabled>false</enabled><version>0.9</version></installedplugin>
  <installedplugin id="-2" name="Rogue" enabled="true" version="3"/>
</installedplugins></result>)";

InstalledPluginList threePlugins()
{
    plugins_test::application();
    pugi::xml_document document;
    EXPECT_TRUE(parsePluginReply(kThreePlugins, document));
    InstalledPluginList list;
    XmlDeserializer::deserialize(document.child("result"), list);
    return list;
}

TEST(InstalledPluginsModel, ReplyOfThreePluginsGivesRowsWithTheirBoxesAndTexts)
{
    InstalledPluginsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const InstalledPluginList list = threePlugins();
    ASSERT_EQ(list.installedplugins.size(), 3u);
    EXPECT_EQ(list.installedplugins[1].id, 9);
    EXPECT_EQ(list.installedplugins[2].id, -2);
    model.setPlugins(list);

    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(int(model.flags(model.index(0, 0))), 0xB1);
    EXPECT_EQ(int(model.flags(model.index(1, 0))), 0x91);
    EXPECT_EQ(int(model.flags(model.index(2, 0))), 0xB1);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::DisplayRole).isValid());
    // The name, never the caption; the description as the translator gives it (itself without a catalogue).
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "Lights");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "Switches lamps");
    EXPECT_EQ(model.data(model.index(1, 3), Qt::DisplayRole).toString(), "0.9");
    EXPECT_EQ(model.data(model.index(0, 3), InstalledPluginsModel::kPluginRole).value<void*>(),
              model.data(model.index(0, 0), InstalledPluginsModel::kPluginRole).value<void*>());
    auto* record = static_cast<InstalledPlugin*>(model.data(model.index(2, 1), 269).value<void*>());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, "Rogue");
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Active");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Version");
}

TEST(InstalledPluginsModel, OnlyTheCheckStateOfColumnZeroOfARowIsEditable)
{
    InstalledPluginsModel model;
    model.setPlugins(threePlugins());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    struct Case {
        int row;
        int column;
        int role;
        bool accepted;
    };
    const Case cases[] = {{0, 0, Qt::CheckStateRole, true},
                          {0, 0, Qt::DisplayRole, false},
                          {0, 1, Qt::CheckStateRole, false},
                          {5, 0, Qt::CheckStateRole, false},
                          {-1, 0, Qt::CheckStateRole, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " role " << c.role);
        changed.clear();
        EXPECT_EQ(model.setData(model.index(c.row, c.column), Qt::Unchecked, c.role), c.accepted);
        ASSERT_EQ(changed.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(changed[0][0].toModelIndex(), model.index(0, 0));
            EXPECT_EQ(changed[0][1].toModelIndex(), model.index(0, 0));
        }
    }
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A required plug-in is not guarded here: the view's flags keep the operator off it.
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(InstalledPluginsModel, SetPluginsReplacesTheRowsAfterAResetAndAnEmptyListInsertsNone)
{
    InstalledPluginsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setPlugins(threePlugins());
    InstalledPluginList one;
    one.installedplugins.push_back(threePlugins().installedplugins[2]);
    one.installedplugins[0].notifications.resize(2);
    model.setPlugins(one);
    EXPECT_EQ(resets.size(), 2);
    ASSERT_EQ(inserted.size(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 0);
    EXPECT_EQ(inserted[1][2].toInt(), 0);
    ASSERT_EQ(model.rowCount(), 1);
    auto* record = static_cast<InstalledPlugin*>(model.data(model.index(0, 0), 269).value<void*>());
    EXPECT_EQ(record->notifications.size(), 2u) << "the copy keeps the notification history";

    model.setPlugins(InstalledPluginList());
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DisplayRole).isValid());
}

}  // namespace
