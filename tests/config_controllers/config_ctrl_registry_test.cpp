/*
 * Tests the registry that owns one controller per record kind and links some of them as parent and
 * child. Most tests build their own registry, fill its controllers, then compare what the free
 * look-ups, backends, views and notifiers see. The order around teardown matters: the look-ups
 * must turn null and bound views must empty even while they still stand. The last test follows a
 * thumbnail from the store into a device's record, first from the UI thread and then from another
 * one.
 */
#include "client/config/controllers/config_ctrl_registry.h"

#include "client/config/clip_records.h"
#include "client/config/controllers/event_clip_config_ctrl.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/config/data_changed_notifier.h"
#include "client/views/generic/client_list_view.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace config_controllers_test;

namespace {

// The kinds that have a controller. The numbers have gaps, such as 4, 6, 7 and 9, so loops go over
// this list instead of a range.
const std::vector<int> kRegistryKinds{1, 2, 3, 5, 8, 10, 11, 12};

class ConfigCtrlRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

TEST_F(ConfigCtrlRegistryTest, EightControllersLinkedParentToChild)
{
    ConfigCtrlRegistry registry;
    EXPECT_TRUE(dynamic_cast<QLayoutConfigCtrl*>(registry.controller(1)));
    EXPECT_TRUE(dynamic_cast<QPanelConfigCtrl*>(registry.controller(2)));
    EXPECT_TRUE(dynamic_cast<QDeviceConfigCtrl*>(registry.controller(3)));
    EXPECT_TRUE(dynamic_cast<QDeviceGroupConfigCtrl*>(registry.controller(5)));
    EXPECT_TRUE(dynamic_cast<QMultiLayoutConfigCtrl*>(registry.controller(8)));
    EXPECT_TRUE(dynamic_cast<QMapImageConfigCtrl*>(registry.controller(10)));
    EXPECT_TRUE(dynamic_cast<QMapItemConfigCtrl*>(registry.controller(11)));
    EXPECT_TRUE(dynamic_cast<QEventClipConfigCtrl*>(registry.controller(12)));
    // The gaps between the kinds and the numbers just outside both ends must answer null.
    for (const int kind : {0, 4, 6, 7, 9, 13}) {
        EXPECT_EQ(registry.controller(kind), nullptr) << kind;
    }
    using Children = std::vector<QBaseConfigCtrl*>;
    // The links form one chain, 1 to 2 to 10 to 11; the other kinds stand alone.
    EXPECT_EQ(registry.controller(1)->children(), Children{registry.controller(2)});
    EXPECT_EQ(registry.controller(2)->children(), Children{registry.controller(10)});
    EXPECT_EQ(registry.controller(10)->children(), Children{registry.controller(11)});
    for (const int kind : {3, 5, 8, 11, 12}) {
        EXPECT_TRUE(registry.controller(kind)->children().empty()) << kind;
    }
    // A kind without a controller has nothing to attach a client to, so the answer is null.
    EXPECT_EQ(registry.setClient(nullptr, 4), nullptr);
}

TEST_F(ConfigCtrlRegistryTest, InstanceIsOneObject)
{
    ConfigCtrlRegistry& first = ConfigCtrlRegistry::instance();
    EXPECT_EQ(&first, &ConfigCtrlRegistry::instance());
    EXPECT_NE(first.controller(12), nullptr);
    // This empties the process-wide object, not a local one: later calls of instance() in this
    // process get the same object without its controllers.
    first.teardown();
    EXPECT_EQ(first.controller(12), nullptr);
    EXPECT_EQ(configCtrlOfKind(12), nullptr);
}

TEST_F(ConfigCtrlRegistryTest, ClearUserConfigsEmptiesTheUsersKindsOnly)
{
    ConfigCtrlRegistry registry;
    for (const int kind : kRegistryKinds) {
        registry.controller(kind)->add(QString());
    }
    // Kind 1 already holds the record added above. It must still count one row after the load, so
    // the loaded layout may not simply be appended as a second.
    registry.loadUserSettings(QStringLiteral("[Layout1]\nName=x\n"), 1);
    for (const int kind : kRegistryKinds) {
        EXPECT_EQ(registry.controller(kind)->configModel()->rowCount(), 1) << kind;
    }
    registry.clearUserConfigs();
    for (const int kind : kRegistryKinds) {
        // Kinds 3, 5, 10 and 11 drop to 0 rows; 1, 2, 8 and 12 keep their one.
        const bool emptied = kind == 10 || kind == 11 || kind == 3 || kind == 5;
        EXPECT_EQ(registry.controller(kind)->configModel()->rowCount(), emptied ? 0 : 1) << kind;
    }
    // Statuses go with their records: kind 10 loses its status along with its row, while the
    // untouched kind 12 keeps its own.
    EXPECT_EQ(registry.controller(10)->statusModel()->rowCount(), 0);
    EXPECT_EQ(registry.controller(12)->statusModel()->rowCount(), 1);

    registry.setConfigs(3, {std::make_shared<vms_common::config::DeviceConfig>()});
    EXPECT_EQ(registry.controller(3)->configModel()->rowCount(), 1);
    registry.clear(3);
    EXPECT_EQ(registry.controller(3)->configModel()->rowCount(), 0);
}

TEST_F(ConfigCtrlRegistryTest, OnlyTheKindGivenABackendReportsToIt)
{
    ConfigCtrlRegistry registry;
    CallLog log;
    RecordingClient client(log);
    EXPECT_EQ(registry.setClient(&client, 12), registry.controller(12));
    registry.controller(12)->add(QString());
    registry.controller(1)->add(QString());
    // The text is "add", the type and the name, joined by spaces. A new clip has an empty name, so
    // the entry ends in a space. The add to kind 1 leaves no entry because that kind was given no
    // client.
    EXPECT_EQ(log, std::vector<std::string>{"add clip "});
}

TEST_F(ConfigCtrlRegistryTest, LookupsAnswerLiveModelsUntilTeardown)
{
    {
        // The inner scope lets the registry be destroyed before the last check, which then asks
        // the look-up with no local registry left.
        ConfigCtrlRegistry registry;
        for (const int kind : kRegistryKinds) {
            EXPECT_EQ(configCtrlOfKind(kind), registry.controller(kind)) << kind;
            const ConfigModels models = configModels(kind);
            EXPECT_EQ(models.records, registry.controller(kind)->configModel()) << kind;
            EXPECT_EQ(models.statuses, registry.controller(kind)->statusModel()) << kind;
        }
        EXPECT_NE(configModels(12).statuses, nullptr);
        EXPECT_EQ(configModels(4).records, nullptr);

        // A notifier connected to the live models, then the registry goes first.
        BaseDataChangedNotifier notifier;
        notifier.connectConfigCtrl(11);
        registry.controller(11)->add(QString());
        registry.teardown();
        EXPECT_EQ(configCtrlOfKind(3), nullptr);
        EXPECT_EQ(configModels(3).records, nullptr);
        EXPECT_EQ(registry.controller(3), nullptr);
        // A second teardown must do no harm, and the destructor still runs after it at the end of
        // the scope.
        registry.teardown();
    }
    EXPECT_EQ(configModels(1).records, nullptr);
}

TEST_F(ConfigCtrlRegistryTest, TeardownUnderAShownListAndConnectedNotifiersLeavesThemUsable)
{
    ConfigCtrlRegistry registry;
    for (const char* uid : {"cam-1", "cam-2", "cam-3"}) {
        auto device = std::make_shared<vms_common::config::DeviceConfig>();
        device->uid.value = uid;
        device->name.value = uid;
        // The pointer is converted to the base record type explicitly, because add also takes a
        // parent uid as a QString.
        registry.controller(3)->add(std::shared_ptr<vms_common::config::BaseConfig>(device));
    }
    ClientListView view;
    view.setConfigCtrl(configCtrlOfKind(3));
    view.resize(240, 320);
    view.show();
    BaseDataChangedNotifier notifier;
    for (const int kind : kRegistryKinds) {
        notifier.connectConfigCtrl(kind);
    }
    ASSERT_EQ(view.model()->rowCount(), 3);
    // Lets the shown list lay out and paint its three rows, so the teardown meets a view that has
    // really read the models.
    QApplication::processEvents();

    // The program's order: the registry goes while views and notifiers still stand; they must neither
    // read the deleted models nor keep showing their rows.
    registry.teardown();
    QApplication::processEvents();
    EXPECT_EQ(view.model()->rowCount(), 0);
    // Grabbing renders the widget again, which makes the view read its model after the controllers
    // are gone.
    EXPECT_FALSE(view.grab().isNull());
    view.hide();
}

// Notes each reported cell as "type:column header", so a test can check both which column changed
// and how often.
class RegistryThumbnailNotifier : public BaseDataChangedNotifier {
public:
    std::vector<std::string> changedColumns;

protected:
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override
    {
        changedColumns.push_back(typeName.toStdString() + ":" +
                                 index.model()->headerData(index.column(), Qt::Horizontal).toString().toStdString());
    }
};

TEST_F(ConfigCtrlRegistryTest, TheThumbnailStoreWritesTheDevicesThumbnail)
{
    ConfigCtrlRegistry registry;
    auto device = std::make_shared<vms_common::config::DeviceConfig>();
    device->uid.value = "cam";
    registry.controller(3)->add(std::shared_ptr<vms_common::config::BaseConfig>(device));
    RegistryThumbnailNotifier notifier;
    notifier.connectConfigCtrl(3);

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "JPG"));

    // The store is taken once and used for all the writes below, including the one from the other
    // thread.
    const ConfigCtrlRegistry::ThumbnailStore store = registry.thumbnailStore();
    store("cam", jpeg);
    // No device has this uid. The write must be dropped without a report, which is why just one
    // change is expected below.
    store("unknown", jpeg);
    // The test still shares the record it added, so reading it directly shows that the bytes
    // reached that very object and not a copy.
    EXPECT_EQ(QByteArray(device->thumbnail.value.memory(), int(device->thumbnail.value.size())), jpeg);
    EXPECT_EQ(notifier.changedColumns, std::vector<std::string>{"Device:thumbnail"});
    EXPECT_EQ(registry.controller(3)->data(QStringLiteral("cam"), "thumbnail", false).toByteArray(), jpeg);

    // From a connection's thread the picture is stored on the UI thread.
    QSignalSpy changed(registry.controller(3)->configModel(), &QAbstractItemModel::dataChanged);
    // The bytes differ from the stored ones, so the checks can tell the old picture from the new
    // one.
    const QByteArray other = jpeg + "more";
    std::thread connection([&store, &other] { store("cam", other); });
    connection.join();
    // The thread has ended, yet the old picture is still there: the write is queued for the UI
    // thread, whose event loop hasn't run since.
    EXPECT_EQ(QByteArray(device->thumbnail.value.memory(), int(device->thumbnail.value.size())), jpeg);
    // Waiting runs the event loop for up to ten seconds, which delivers the queued write and its
    // dataChanged signal.
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(QByteArray(device->thumbnail.value.memory(), int(device->thumbnail.value.size())), other);
}

}  // namespace
