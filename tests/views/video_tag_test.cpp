// The video-tag table and its filter proxy.
#include "client/views/tags/video_tag_model.h"
#include "common/media/tags/video_tag.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/views_test_support.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using vms_common::kova_storage::VideoTag;

namespace {

std::shared_ptr<VideoTag> tag(const std::string& title, int32_t status, uint64_t server, int32_t device,
                              const std::string& start, const std::string& end)
{
    auto record = std::make_shared<VideoTag>();
    record->title = title;
    record->status = status;
    record->serverId = server;
    record->deviceId = device;
    record->startText = start;
    record->endText = end;
    return record;
}

VideoTagDeviceNames resolveNames(uint64_t server, int32_t device)
{
    VideoTagDeviceNames names;
    names.serverId = server;
    names.deviceId = device;
    names.serverName = server == 5 ? "Main" : "";
    names.deviceName = device == 3 ? "Gate" : (device == 4 ? "gate" : "");
    return names;
}

class VideoTags : public ::testing::Test, public views_test::WithApp {
protected:
    VideoTags()
    {
        model.setDeviceNameResolver(resolveNames);
        proxy.setSourceModel(&model);
        modelWatch = std::make_unique<views_test::ModelWatch>(&model);
        proxyWatch = std::make_unique<views_test::ModelWatch>(&proxy);
        model.setVideoTags({tag("Gate opened", 1, 5, 3, "2024-03-01 10:00:00.000", "2024-03-01 10:05:00.000"),
                            tag("Delivery", 2, 5, 0, "2024-03-02 08:00:00.000", "2024-03-02 08:30:00.000"),
                            tag("gate closed", 0, 0, 0, "2024-03-03 12:00:00.000", "2024-03-03 12:10:00.000"),
                            tag("Night", 7, 5, 4, "not a time", "")});
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            titles << proxy.index(row, 1).data().toString();
        }
        return titles;
    }

    VideoTagModel model;
    VideoTagProxyModel proxy;
    std::unique_ptr<views_test::ModelWatch> modelWatch;
    std::unique_ptr<views_test::ModelWatch> proxyWatch;
};

}  // namespace

TEST_F(VideoTags, HeadersTranslateForDisplayOnly)
{
    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Zeit");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::EditRole).toString(), "Time");
    EXPECT_EQ(model.headerData(3, Qt::Vertical, Qt::EditRole).toString(), "Devices");
    EXPECT_FALSE(model.headerData(4, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

TEST_F(VideoTags, CellsShowTimesTitleStatusAndDevices)
{
    EXPECT_EQ(model.index(0, 0).data().toString(), "2024-03-01 10:00:00.000\n2024-03-01 10:05:00.000");
    EXPECT_EQ(model.index(0, 1).data().toString(), "Gate opened");
    EXPECT_EQ(model.index(0, 2).data().toString(), "Active");
    EXPECT_EQ(model.index(1, 2).data().toString(), "Inactive");
    EXPECT_EQ(model.index(2, 2).data().toString(), "Unknown");
    EXPECT_EQ(model.index(3, 2).data().toString(), "");
    EXPECT_EQ(model.index(0, 3).data().toString(), "Gate");
    EXPECT_EQ(model.index(1, 3).data().toString(), "Device from server Main");
    EXPECT_EQ(model.index(2, 3).data().toString(), "All devices");
    EXPECT_FALSE(model.index(0, 1).data(Qt::ToolTipRole).isValid());

    views_test::GermanCatalogue german;
    ASSERT_TRUE(german.loaded());
    EXPECT_EQ(model.index(0, 2).data(Qt::DisplayRole).toString(), "Aktiv");
    EXPECT_EQ(model.index(0, 2).data(Qt::UserRole).toString(), "Active");
    EXPECT_EQ(model.index(2, 3).data().toString(), QString::fromUtf8("Alle Geräte"));
    EXPECT_EQ(model.index(1, 3).data().toString(), QString::fromUtf8("Gerät von Server Main"));
}

TEST_F(VideoTags, EveryColumnsEditRoleIsTheSharedRecord)
{
    const auto first = model.index(1, 0).data(Qt::EditRole).value<std::shared_ptr<VideoTag>>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Delivery");
    for (int column = 1; column < 4; ++column) {
        EXPECT_EQ(model.index(1, column).data(Qt::EditRole).value<std::shared_ptr<VideoTag>>(), first);
    }
    EXPECT_NE(QMetaType::type("std::shared_ptr<vms_common::kova_storage::VideoTag>"), 0);
}

TEST_F(VideoTags, ARowOutsideTheModelIsNoData)
{
    // An index of a larger model with the same shape asks for row 9: nothing, rather than an exception
    // out of a Qt call.
    QStandardItemModel larger(10, 4);
    for (const int role : {Qt::DisplayRole, Qt::EditRole, Qt::UserRole}) {
        EXPECT_FALSE(model.data(larger.index(9, 1), role).isValid()) << role;
    }
}

TEST_F(VideoTags, WithoutResolverOrWhenItFailsTheDeviceTextIsEmpty)
{
    VideoTagModel bare;
    bare.setVideoTags({tag("a", 1, 5, 3, "", ""), tag("b", 1, 5, 0, "", "")});
    EXPECT_EQ(bare.index(0, 3).data().toString(), "");
    EXPECT_EQ(bare.index(1, 3).data().toString(), "Device from server ");

    vexor::test::ScopedLogCapture log;
    bare.setDeviceNameResolver([](uint64_t, int32_t) -> VideoTagDeviceNames { throw std::runtime_error("gone"); });
    EXPECT_EQ(bare.index(0, 3).data().toString(), "");
    EXPECT_TRUE(log->contains("error", "failed with exception: gone"));
}

TEST_F(VideoTags, TitleStatusAndDeviceFilters)
{
    proxy.titleFilter = "GATE";
    proxy.invalidateFilter();
    EXPECT_EQ(shownTitles(), (QStringList{"Gate opened", "gate closed"}));

    views_test::GermanCatalogue german;  // the status filter compares untranslated texts
    ASSERT_TRUE(german.loaded());
    proxy.statusFilter = "Active";
    proxy.invalidateFilter();
    EXPECT_EQ(shownTitles(), QStringList{"Gate opened"});

    proxy.clearTextFilters();
    proxy.deviceFilter = QStringList{"gate"};  // exact, case included
    proxy.invalidateFilter();
    EXPECT_EQ(shownTitles(), QStringList{"Night"});
    proxy.deviceFilter.clear();
    proxy.invalidateFilter();
    EXPECT_EQ(proxy.rowCount(), 4);
}

TEST_F(VideoTags, TimeBoundsAreStrict)
{
    proxy.from = kova::TDateTime(std::string("2024-03-02 08:00:00.000"));
    proxy.invalidateFilter();
    // Starting exactly at the bound is not later than it; an unreadable start is day 0.
    EXPECT_EQ(shownTitles(), QStringList{"gate closed"});

    proxy.from = kova::TDateTime(0.0);
    proxy.to = kova::TDateTime(std::string("2024-03-02 08:30:00.000"));
    proxy.invalidateFilter();
    // Ending exactly at the bound is not earlier; an empty end reads as day 0, which passes.
    EXPECT_EQ(shownTitles(), (QStringList{"Gate opened", "Night"}));
}

TEST_F(VideoTags, SortsNaturallyByTheViewColumnOrByNamedColumns)
{
    proxy.sort(1, Qt::AscendingOrder);
    // Letters compare without case, and a difference in case alone does not end the comparison.
    EXPECT_EQ(shownTitles(), (QStringList{"Delivery", "gate closed", "Gate opened", "Night"}));
    proxy.setSortColumns({"Status", "Title"});
    proxy.invalidate();
    // By status text (Active, Inactive, Unknown, empty first) whatever the view sorts.
    EXPECT_EQ(shownTitles(), (QStringList{"Night", "Gate opened", "Delivery", "gate closed"}));
}
