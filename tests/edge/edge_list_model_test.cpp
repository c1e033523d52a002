// The list model of the edge-recording grid under Qt's model tester: rows added, updated by id and added when
// new, invalid recordings refused, the selection and its queries, preview pictures by event time; and the
// proxy's reversed start-time order.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>

#include "client/edge/models/edge_list_model.h"
#include "common/system/datetime/date_time.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using edge_recording::ListModel;
using edge_recording::ProxyModel;
using kova::edge_recordings_scheme::EdgeRecordings;
using kova::edge_recordings_scheme::Recording;

// Device 5 and server 7 are there to pass the model's validity check. The event time equals the
// start, so a preview picture can be addressed by the start time given here; recordings left at
// the default share one time.
Recording listRecording(int id, const std::string& syncstate, const std::string& start = "2024-01-15 08:00:00",
                        int progress = 0)
{
    Recording r;
    r.id = id;
    r.deviceid = 5;
    r.serverid = 7;
    r.syncstate = syncstate;
    r.start = start;
    r.eventtime = start;
    r.progress = progress;
    return r;
}

EdgeRecordings listEnvelope(std::vector<Recording> recordings)
{
    EdgeRecordings envelope;
    envelope.recordings = std::move(recordings);
    return envelope;
}

// The tester is declared after the model, so it attaches to a finished model and is destroyed
// before it. In Fatal mode a breach of Qt's model rules aborts the program instead of just being
// logged.
class EdgeListModel : public ::testing::Test, public widgets_test::WithApp {
protected:
    ListModel model{QStringLiteral("findrecordings")};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(EdgeListModel, InvalidRecordingsNeverEnterTheModel)
{
    // Each of the three breaks one id only (-1, -1 and 0) and is otherwise valid, so each check is
    // tested alone.
    Recording noId = listRecording(-1, "IDLE");
    Recording noDevice = listRecording(1, "IDLE");
    noDevice.deviceid = -1;
    Recording noServer = listRecording(2, "IDLE");
    noServer.serverid = 0;
    // A refused recording is reported by -1.
    EXPECT_EQ(model.addRecording(noId), -1);
    EXPECT_EQ(model.addRecording(noDevice), -1);
    EXPECT_EQ(model.addRecording(noServer), -1);
    // Updates that arrive while this is off are dropped. Without it the next call would leave the
    // model empty for the wrong reason.
    model.updatesEnabled = true;
    model.onUpdateMultiple(listEnvelope({noId, noDevice, noServer}));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.count(), 0);
}

TEST_F(EdgeListModel, UpdatesChangeRowsByIdAndAddTheNewOnes)
{
    // The two start times differ, so the preview set below for 09:00 belongs to row 1 alone.
    model.onAddMultiple(listEnvelope({listRecording(1, "IDLE"), listRecording(2, "IDLE", "2024-01-15 09:00:00")}));
    ASSERT_EQ(model.rowCount(), 2);
    model.setData(model.index(1), true, ListModel::SelectedRole);
    model.setPreviewPixmap(kova::TDateTime(std::string("2024-01-15 09:00:00")),
                           QPixmap::fromImage(widgets_test::solidImage(20, 10, Qt::red)));
    const QByteArray picture = model.data(model.index(1), Qt::DisplayRole).value<Recording>().imageData;
    // The picture must not be empty, or the later check that it was kept would compare two empty
    // arrays.
    ASSERT_FALSE(picture.isEmpty());

    // Created after the selection and the preview, so it counts only the changes the update makes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Recording update = listRecording(2, "SYNCING", "2024-01-15 09:00:00", 42);
    update.name = "renamed";
    update.imageData = QByteArray("ignored");
    // Id 2 is known and changes row 1 in place; id 3 is new and is appended as row 2.
    model.onUpdateMultiple(listEnvelope({update, listRecording(3, "PENDING")}));
    ASSERT_EQ(model.rowCount(), 3);
    const Recording row = model.data(model.index(1), Qt::DisplayRole).value<Recording>();
    EXPECT_EQ(row.syncstate, "SYNCING");
    EXPECT_EQ(row.progress, 42);
    EXPECT_EQ(row.name, "renamed");
    EXPECT_TRUE(row.selected);  // the row keeps its selection and its own picture
    EXPECT_EQ(row.imageData, picture);
    // The range covers row 1 alone: the untouched row 0 is not announced, and the new row arrives
    // through the insert signals instead.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
    // Row 1 is now both syncing and still selected, so both queries are true. The next update ends
    // the second state.
    EXPECT_TRUE(model.hasRowInProgress());
    EXPECT_TRUE(model.hasSelectedInProgress());

    // Completed: the selection goes.
    model.onUpdateMultiple(listEnvelope({listRecording(2, "COMPLETED", "2024-01-15 09:00:00", 100)}));
    EXPECT_FALSE(model.data(model.index(1), ListModel::SelectedRole).toBool());
    EXPECT_EQ(model.selectedCount(), 0);

    // While updates are off nothing changes.
    model.updatesEnabled = false;
    // Holds both kinds of change, a new id 9 and a new state for id 1, and both must be dropped:
    // the count stays 3 and row 0 stays "IDLE".
    model.onUpdateMultiple(listEnvelope({listRecording(9, "IDLE"), listRecording(1, "FAILED")}));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).value<Recording>().syncstate, "IDLE");
}

TEST_F(EdgeListModel, NegativeProgressMeansCannotBeSynced)
{
    // The negative progress overrides the state that came with the recording. The rule is checked
    // here for adding and below for updating, with -1 and -5, so it is not tied to one value.
    model.onAddMultiple(listEnvelope({listRecording(1, "IDLE", "2024-01-15 08:00:00", -1)}));
    EXPECT_EQ(model.data(model.index(0), Qt::EditRole).value<Recording>().syncstate, "INCORRECT");
    model.updatesEnabled = true;
    model.onUpdateMultiple(listEnvelope({listRecording(1, "SYNCING", "2024-01-15 08:00:00", -5)}));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).value<Recording>().syncstate, "INCORRECT");
}

TEST_F(EdgeListModel, DuplicatesAreTwoRowsAndAnUpdateChangesTheFirst)
{
    // Adding does not look for an existing id, unlike updating, which searches by id and stops at
    // the first match. Of two rows with id 4 only row 0 therefore becomes "PENDING".
    model.onAddMultiple(listEnvelope({listRecording(4, "IDLE"), listRecording(4, "IDLE")}));
    ASSERT_EQ(model.rowCount(), 2);
    model.onUpdateMultiple(listEnvelope({listRecording(4, "PENDING")}));
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).value<Recording>().syncstate, "PENDING");
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).value<Recording>().syncstate, "IDLE");
}

TEST_F(EdgeListModel, RolesFlagsSelectionAndClear)
{
    model.onAddMultiple(listEnvelope({listRecording(1, "IDLE"), listRecording(2, "IDLE"), listRecording(3, "IDLE")}));
    for (int row = 0; row < 3; ++row) {
        // 47 is 1 + 2 + 4 + 8 + 32 in Qt's item flags: selectable, editable, drag enabled, drop
        // enabled and enabled. The 16 for user checkable is missing.
        EXPECT_EQ(static_cast<int>(model.flags(model.index(row))), 47);
    }
    // The invalid index stands for the list's root, which accepts drops but is no item itself.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model.data(model.index(0), Qt::DecorationRole).isValid());
    // Row 7 does not exist, so index() gives an invalid index, and data() must answer that with an
    // empty variant.
    EXPECT_FALSE(model.data(model.index(7), Qt::DisplayRole).isValid());
    EXPECT_STREQ(model.data(model.index(0), Qt::DisplayRole).typeName(), "kova::edge_recordings_scheme::Recording");

    // The items carry the editable flag, yet only SelectedRole can be written, and only at a valid
    // index.
    EXPECT_FALSE(model.setData(model.index(0), true, Qt::EditRole));
    EXPECT_FALSE(model.setData(QModelIndex(), true, ListModel::SelectedRole));
    // Row 2 is selected before row 0, yet the ids come back as 1 and 3: selectedIds follows the
    // rows and not the order of selection.
    EXPECT_TRUE(model.setData(model.index(2), true, ListModel::SelectedRole));
    EXPECT_TRUE(model.setData(model.index(0), true, ListModel::SelectedRole));
    EXPECT_TRUE(model.data(model.index(2), ListModel::SelectedRole).toBool());
    EXPECT_EQ(model.selectedIds(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(model.selectedCount(), 2);
    EXPECT_FALSE(model.hasSelectedInProgress());
    EXPECT_FALSE(model.isUnique("1", "id", true));

    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    model.clear();
    // The signal's arguments are parent, first and last, so one removal of rows 0 to 2 is expected
    // and not three single ones.
    ASSERT_EQ(removing.count(), 1);
    EXPECT_EQ(removing[0][1].toInt(), 0);
    EXPECT_EQ(removing[0][2].toInt(), 2);
    model.clear();  // empty: nothing announced
    EXPECT_EQ(removing.count(), 1);
}

TEST_F(EdgeListModel, APreviewPictureIsStoredAsJpegInTheRowOfItsEventTime)
{
    // Two event times, so the picture has to find row 1 by its time and leave row 0 without one.
    Recording early = listRecording(1, "COMPLETED", "2024-01-15 08:00:00");
    Recording late = listRecording(2, "COMPLETED", "2024-01-15 09:00:00");
    model.onAddMultiple(listEnvelope({early, late}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QPixmap picture = QPixmap::fromImage(widgets_test::solidImage(200, 150, QColor(30, 160, 220)));
    model.setPreviewPixmap(kova::TDateTime(std::string("2024-01-15 09:00:00")), picture);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    const QByteArray bytes = model.data(model.index(1), Qt::DisplayRole).value<Recording>().imageData;
    // Guards the two byte reads below, which need that much data.
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // a JPEG
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bytes));
    // The picture is stored at its full size and not scaled down.
    EXPECT_EQ(decoded.size(), QSize(200, 150));
    const QColor centre = decoded.pixelColor(100, 75);
    // JPEG loses detail, so the colour is compared with a tolerance: a blue of 208 to 232 passes
    // for 220.
    EXPECT_NEAR(centre.blue(), 220, 12);
    EXPECT_TRUE(model.data(model.index(0), Qt::DisplayRole).value<Recording>().imageData.isEmpty());

    model.setPreviewPixmap(kova::TDateTime(std::string("2024-01-15 10:00:00")), picture);  // no such row
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(EdgeListModel, TheProxyShowsTheEarliestStartFirstInDescendingOrder)
{
    model.onAddMultiple(
        listEnvelope({listRecording(1, "IDLE", "2024-01-15 10:00:00"), listRecording(2, "IDLE", "2024-01-15 08:00:00"),
                      listRecording(3, "IDLE", "2024-01-15 09:00:00")}));
    ProxyModel proxy;
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Set after the proxy's tester is attached, so the tester also watches the change of source.
    proxy.setSourceModel(&model);
    // Reads the ids through the proxy's rows, so it shows the sorted order while the model keeps
    // the order of adding.
    const auto order = [&proxy] {
        std::vector<int> ids;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            ids.push_back(proxy.index(row, 0).data(Qt::DisplayRole).value<Recording>().id);
        }
        return ids;
    };
    // The proxy turns Qt's meaning round: descending gives 08:00, 09:00, 10:00, which are ids 2,
    // 3, 1, and ascending gives the latest first.
    proxy.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(order(), (std::vector<int>{2, 3, 1}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2}));
    // A new row takes its place in the order; selection through the proxy reaches the row.
    model.onAddMultiple(listEnvelope({listRecording(4, "IDLE", "2024-01-15 09:30:00")}));
    EXPECT_EQ(order(), (std::vector<int>{1, 4, 3, 2}));
    // Proxy row 1 is id 4, but row 1 of the model is id 2. A row number passed on without mapping
    // would select the wrong recording.
    EXPECT_TRUE(proxy.setData(proxy.index(1, 0), true, ListModel::SelectedRole));
    EXPECT_EQ(model.selectedIds(), (std::vector<int32_t>{4}));
}

}  // namespace
