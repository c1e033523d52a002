// Records set through a source that the controller keeps until they are first asked for: every way of
// asking makes them, once, in the source's order; once asked for, later sources are set at once (a bound
// view follows); setConfigs and clear drop a kept source. A camera list bound on its first open shows every
// camera, sorted, and the statuses stored before it opened.
#include "client/config/controllers/layout_config_ctrls.h"

#include "client/config/layout_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/link_records/status/status_list.h"
#include "tests/config_controllers/config_controllers_test_support.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace config_controllers_test;
using Strings = std::vector<std::string>;

namespace {

IConfigCtrl::Record askedCamera(const std::string& uid, const std::string& name)
{
    auto record = std::make_shared<vms_common::config::DeviceConfig>();
    record->uid.value = uid;
    record->name.value = name;
    return record;
}

// A source of the cameras that counts its runs.
struct CountedSource {
    std::vector<IConfigCtrl::Record> records;
    int runs = 0;

    IConfigCtrl::RecordSource source()
    {
        return [this] {
            ++runs;
            return records;
        };
    }
};

struct AskCase {
    const char* name;
    std::function<void(QDeviceConfigCtrl&)> ask;
};

std::ostream& operator<<(std::ostream& out, const AskCase& c)
{
    return out << c.name;
}

class RecordsWhenAskedTest : public ::testing::TestWithParam<AskCase> {
protected:
    void SetUp() override { app(); }

    CountedSource cameras{{askedCamera("C3", "Yard"), askedCamera("C1", "Gate"), askedCamera("C2", "Hall")}};
};

TEST_P(RecordsWhenAskedTest, TheFirstAskMakesTheRecordsOnceInTheSourcesOrder)
{
    QDeviceConfigCtrl devices;
    devices.setConfigsWhenAsked(cameras.source());
    EXPECT_EQ(cameras.runs, 0);
    GetParam().ask(devices);
    EXPECT_EQ(cameras.runs, 1);
    // The source's records first (an add appends its own after them).
    const Strings uids = recordUids(devices);
    ASSERT_GE(uids.size(), 3u);
    EXPECT_EQ(Strings(uids.begin(), uids.begin() + 3), (Strings{"C3", "C1", "C2"}));
    EXPECT_EQ(devices.data(QStringLiteral("C1"), "Name", false).toString(), QStringLiteral("Gate"));
    EXPECT_EQ(cameras.runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfAsking, RecordsWhenAskedTest,
    ::testing::Values(AskCase{"ViewModel", [](QDeviceConfigCtrl& c) { c.configurationModel(); }},
                      AskCase{"RecordModel", [](QDeviceConfigCtrl& c) { c.configModel(); }},
                      AskCase{"StatusModel", [](QDeviceConfigCtrl& c) { c.statusModel(); }},
                      AskCase{"DataOfAUid", [](QDeviceConfigCtrl& c) { c.data(QStringLiteral("C2"), "Name", false); }},
                      AskCase{"FindAUid", [](QDeviceConfigCtrl& c) { c.find(QStringLiteral("C2"), false); }},
                      AskCase{"Items", [](QDeviceConfigCtrl& c) { c.items(false); }},
                      AskCase{"ChildIndexes", [](QDeviceConfigCtrl& c) { c.childIndexes(QString(), false); }},
                      AskCase{"SetData",
                              [](QDeviceConfigCtrl& c) {
                                  c.setData(QStringLiteral("C2"), "thumbnail", QByteArray("jpeg"), false, false);
                              }},
                      AskCase{"Add", [](QDeviceConfigCtrl& c) { c.add(QString()); }}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return std::string(info.param.name); });

TEST(RecordsWhenAsked, AWriteBeforeTheAskLandsInTheMadeRecords)
{
    app();
    CountedSource cameras{{askedCamera("C1", "Gate"), askedCamera("C2", "Hall")}};
    QDeviceConfigCtrl devices;
    devices.setConfigsWhenAsked(cameras.source());
    // A thumbnail that arrives before any view asked: the records are made for it, not lost.
    devices.setData(QStringLiteral("C2"), "thumbnail", QByteArray("jpeg"), false, false);
    EXPECT_EQ(devices.data(QStringLiteral("C2"), "thumbnail", false).toByteArray(), QByteArray("jpeg"));
    EXPECT_EQ(devices.configModel()->rowCount(), 2);
}

TEST(RecordsWhenAsked, OnceAskedEverySourceIsSetAtOnceAndABoundModelFollows)
{
    app();
    CountedSource first{{askedCamera("C1", "Gate")}};
    CountedSource second{{askedCamera("C1", "Gate"), askedCamera("C2", "Hall")}};
    QDeviceConfigCtrl devices;
    AbstractBaseModel* model = devices.configurationModel();
    ModelWatch watch(model);
    devices.setConfigsWhenAsked(first.source());
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(model->rowCount(), 1);
    devices.setConfigsWhenAsked(second.source());
    EXPECT_EQ(second.runs, 1);
    EXPECT_EQ(model->rowCount(), 2);
    // An empty source changes nothing.
    devices.setConfigsWhenAsked(nullptr);
    EXPECT_EQ(model->rowCount(), 2);
}

TEST(RecordsWhenAsked, ALaterSourceReplacesAKeptOneAndSetConfigsOrClearDropsIt)
{
    app();
    CountedSource older{{askedCamera("C1", "Gate")}};
    CountedSource newer{{askedCamera("C2", "Hall")}};
    {
        QDeviceConfigCtrl devices;
        devices.setConfigsWhenAsked(older.source());
        devices.setConfigsWhenAsked(newer.source());
        EXPECT_EQ(recordUids(devices), Strings{"C2"});
        EXPECT_EQ(older.runs, 0);
    }
    {
        QDeviceConfigCtrl devices;
        devices.setConfigsWhenAsked(older.source());
        devices.setConfigs({askedCamera("C9", "Roof")});
        EXPECT_EQ(recordUids(devices), Strings{"C9"});
    }
    {
        QDeviceConfigCtrl devices;
        devices.setConfigsWhenAsked(older.source());
        devices.clear();
        EXPECT_EQ(devices.configModel()->rowCount(), 0);
    }
    EXPECT_EQ(older.runs, 0);
}

TEST(RecordsWhenAsked, AListBoundOnItsFirstOpenShowsEveryCameraSortedWithTheStatusesStoredBefore)
{
    app();
    namespace status = vms_common::kova_core_client::status;
    constexpr int kCameras = 3000;
    CountedSource cameras;
    for (int n = kCameras; n >= 1; --n) {
        cameras.records.push_back(askedCamera("asked-" + std::to_string(n), "Demo camera " + std::to_string(n)));
    }
    QDeviceConfigCtrl devices;
    devices.setConfigsWhenAsked(cameras.source());
    // The status came with the login, long before the list opens.
    status::StatusList::get(status::kDeviceStatusType).set("asked-1", "CameraOff", status::kDeviceStatusType);
    EXPECT_EQ(cameras.runs, 0);

    // As the live menu's Devices button binds its list.
    ClientListView list;
    list.resize(300, 500);
    list.resetFilter();
    list.clearSortOptions();
    list.setConfigCtrl(&devices);
    list.sortBy("Name");
    list.show();
    EXPECT_EQ(cameras.runs, 1);

    QAbstractItemModel* shown = list.model();
    ASSERT_EQ(shown->rowCount(), kCameras);
    const int uidColumn = columnIndex(shown, QStringLiteral("Uid"));
    const int nameColumn = columnIndex(shown, QStringLiteral("Name"));
    std::set<std::string> uids;
    for (int row = 0; row < shown->rowCount(); ++row) {
        uids.insert(shown->index(row, uidColumn).data().toString().toStdString());
    }
    EXPECT_EQ(uids.size(), size_t(kCameras));
    // Natural order by name, not the source's.
    EXPECT_EQ(shown->index(0, nameColumn).data().toString(), QStringLiteral("Demo camera 1"));
    EXPECT_EQ(shown->index(9, nameColumn).data().toString(), QStringLiteral("Demo camera 10"));
    EXPECT_EQ(shown->index(kCameras - 1, nameColumn).data().toString(), QStringLiteral("Demo camera 3000"));

    // The first row is on the screen: its status, stored before the records existed, is in its record.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return devices.data(QStringLiteral("asked-1"), "status", false).toString() == QLatin1String("CameraOff");
        },
        20000));
}

}  // namespace
