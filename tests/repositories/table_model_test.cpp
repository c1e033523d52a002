/*
 * Drives a Qt table model whose rows are typed records and whose columns are the record's members,
 * and checks what views and repositories rely on. Most tests start from two server records, make
 * one kind of change and then compare return value, stored value and signals, since a change that
 * isn't announced leaves views outdated. Cells are reached through header texts or through fixed
 * column numbers that follow from the byte order of the member names, so a new member shifts those
 * numbers. Where rows or columns change, Qt's own model tester often runs alongside and turns
 * contract breaches into test failures.
 */
#include "common/repositories/repositories_table_model.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::data_dict::resources::EdgeDevices;
using vms_common::data_dict::resources::EdgeRequest;
using vms_common::data_dict::resources::EdgeServers;
using vms_common::data_dict::resources::Object;
using vms_common::data_dict::resources::OnvifAudioDevice;
using vms_common::repositories::IDataModel;
using vms_common::repositories::TableModel;
namespace repo = vms_common::repositories;

// Collects what QAbstractItemModelTester reports, so a broken model contract fails the test instead of
// only printing a warning.
class ModelContractWatch {
public:
    // The counter is reset and the handler installed before the tester is created, because the
    // tester already examines the model in its constructor and would otherwise report to the old
    // handler.
    explicit ModelContractWatch(QAbstractItemModel* model)
    {
        failures() = 0;
        previous_ = qInstallMessageHandler(&ModelContractWatch::handle);
        tester_ =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    // The tester goes first, so that anything it still reports is caught, and only then does the
    // former handler come back. A watch must be declared after its model, so that it is destroyed
    // before it.
    ~ModelContractWatch()
    {
        tester_.reset();
        qInstallMessageHandler(previous_);
    }
    int count() const { return failures(); }

private:
    // Qt takes a plain function as message handler, with no room for an object, so the count has
    // to be static. It is shared by all watches and set to zero by the next one, which is why only
    // one may live at a time.
    static int& failures()
    {
        static int value = 0;
        return value;
    }
    // Counts warnings and worse from any source in Qt, not just from the tester. A watched test
    // therefore also fails if a call under test prints a Qt warning.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            ++failures();
            ADD_FAILURE() << text.toStdString();
        }
    }

    QtMessageHandler previous_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// Reads the edit role because it gives the plain member names, where the display role gives
// translated ones.
template <typename T>
std::vector<std::string> editHeaders(const TableModel<T>& model, Qt::Orientation orientation = Qt::Horizontal)
{
    std::vector<std::string> names;
    for (int section = 0; section < model.columnCount(); ++section) {
        names.push_back(model.headerData(section, orientation, Qt::EditRole).toString().toStdString());
    }
    return names;
}

template <typename T>
int columnOf(const TableModel<T>& model, const char* name)
{
    for (int section = 0; section < model.columnCount(); ++section) {
        if (model.headerData(section, Qt::Horizontal, Qt::EditRole).toString() == QLatin1String(name)) {
            return section;
        }
    }
    // Marks the test as failed but doesn't end it; the caller carries on with -1, which names no
    // column.
    ADD_FAILURE() << "no column " << name;
    return -1;
}

// Members not given here keep their defaults, such as port 443, and the tests count on that.
std::shared_ptr<EdgeServers> edgeServer(const std::string& id, const std::string& name, const std::string& host)
{
    auto record = std::make_shared<EdgeServers>();
    record->id = id;
    record->name = name;
    record->host = host;
    return record;
}

// A model named and filled the way a repository leaves it after a reload.
struct EdgeServersFixture {
    EdgeServersFixture()
    {
        model.setName("edgeservers");
        model.setUrl("https://h:443/edge/servers");
        model.addAll({edgeServer("a1", "North", "10.0.0.1"), edgeServer("b2", "South", "10.0.0.2")});
    }
    TableModel<EdgeServers> model;
};

TEST(RepositoriesTableModel, ColumnsAreTheMemberNamesInByteOrder)
{
    // For this type "host" is column 2, "name" column 5 and "port" column 7, the numbers used in
    // later tests.
    const std::vector<std::string> servers = {"authorised", "bandwidth", "host",      "href",      "id",   "name",
                                              "password",   "port",      "retention", "threshold", "type", "username"};
    const std::vector<std::string> audio = {"host", "id", "name", "password", "port", "username"};
    const std::vector<std::string> devices = {"autoSync",     "cloudDevice", "cloudDeviceId", "cloudServerId",
                                              "edgeDeviceId", "enabled",     "href",          "id",
                                              "name",         "server",      "type"};
    const std::vector<std::string> requests = {
        "action",   "bandwidth",          "createdAt", "device",   "deviceId", "deviceName", "end",    "href",  "id",
        "internal", "lastFailedSyncDate", "location",  "progress", "serverId", "start",      "status", "token", "type"};
    EXPECT_EQ(editHeaders(TableModel<EdgeServers>()), servers);
    EXPECT_EQ(editHeaders(TableModel<OnvifAudioDevice>()), audio);
    EXPECT_EQ(editHeaders(TableModel<EdgeDevices>()), devices);
    EXPECT_EQ(editHeaders(TableModel<EdgeRequest>()), requests);
    // Views look columns up by header text whichever header they ask.
    EXPECT_EQ(editHeaders(TableModel<OnvifAudioDevice>(), Qt::Vertical), audio);
}

TEST(RepositoriesTableModel, HeaderRolesAndSections)
{
    TableModel<OnvifAudioDevice> model;
    model.setName("onvifaudio");
    // Column 2 of this type is "name". It has six columns, so 6 is the first section past the end.
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");  // translated
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::EditRole).toString(), "name");
    EXPECT_FALSE(model.headerData(2, Qt::Horizontal, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.headerData(6, Qt::Horizontal, Qt::EditRole).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal, Qt::EditRole).isValid());
}

TEST(RepositoriesTableModel, InsertedRowsAreDefaultRecords)
{
    TableModel<EdgeServers> model;
    ModelContractWatch watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model.insertRows(0, 2));
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(inserted.count(), 1);
    // The signal carries parent, first row and last row. Two rows inserted at 0 are announced
    // once, as 0 to 1, not row by row.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(model.data(model.index(row, columnOf(model, "port"))), QVariant(443));
        EXPECT_EQ(model.data(model.index(row, columnOf(model, "threshold"))), QVariant(120));
        EXPECT_EQ(model.data(model.index(row, columnOf(model, "authorised"))), QVariant(false));
    }
    // Nowhere to put rows beyond the end or under an item.
    EXPECT_FALSE(model.insertRows(3, 1));
    EXPECT_FALSE(model.insertRows(0, 1, model.index(0, 0)));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(watch.count(), 0);
}

TEST(RepositoriesTableModel, RemoveRowsRefusesRowsThatDoNotExist)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    ModelContractWatch watch(&model);
    // Rows 1 and 2 are asked for but the last one is 1. The call is refused as a whole and doesn't
    // remove the part that exists.
    EXPECT_FALSE(model.removeRows(1, 2));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_EQ(model.rowCount(), 2);
    ASSERT_TRUE(model.removeRows(0, 1));
    ASSERT_EQ(model.rowCount(), 1);
    // The second record has moved up into row 0.
    EXPECT_EQ(model.data(model.index(0, 0), repo::kRoleRecordId).toString(), "b2");
    EXPECT_EQ(watch.count(), 0);
}

// Edits of member cells: the result, the stored value afterwards and whether one dataChanged came.
TEST(RepositoriesTableModel, EditingMemberCells)
{
    // `stored` is both the expected return value and the expected signal count: true means one
    // dataChanged, false means none.
    struct Case {
        const char* column;
        QVariant value;
        bool stored;
        QVariant after;
    };
    // Refused edits must leave the old value. "84x" is not cut down to 84, and 99999999999 lies
    // beyond the largest 32-bit int, 2147483647, so both leave the port at 443. Setting the host
    // to its present text also returns false, as nothing changed.
    const std::vector<Case> cases = {
        {"name", QString("West"), false, QString("North")},  // read-only
        {"host", QString("10.0.0.9"), true, QString("10.0.0.9")},
        {"host", QString("10.0.0.1"), false, QString("10.0.0.1")},  // same text: nothing to announce
        {"authorised", QString("TRUE"), false, false},  // read-only flag
        {"port", QString("8443"), true, 8443},
        {"port", QString("84x"), false, 443},  // no number: refused, never 0
        {"port", QString("99999999999"), false, 443},
        {"port", QString(""), false, 443},
        {"port", QVariant(), false, 443},  // invalid value
        {"retention", 24, true, 24},
    };
    for (const Case& c : cases) {
        // A new model for each case, so that an edit can't change the starting value of the next
        // one.
        EdgeServersFixture fixture;
        auto& model = fixture.model;
        const QModelIndex cell = model.index(0, columnOf(model, c.column));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QString text = c.value.toString();
        EXPECT_EQ(model.setData(cell, c.value, Qt::EditRole), c.stored) << c.column << " " << text.toStdString();
        EXPECT_EQ(model.data(cell, Qt::EditRole), c.after) << c.column << " " << text.toStdString();
        ASSERT_EQ(changed.count(), c.stored ? 1 : 0) << c.column << " " << text.toStdString();
        if (c.stored) {
            // Both corners of the announced range are the edited cell, so views needn't redraw its
            // neighbours.
            EXPECT_EQ(changed[0][0].value<QModelIndex>(), cell);
            EXPECT_EQ(changed[0][1].value<QModelIndex>(), cell);
        }
    }
}

// Blanks around the number are ignored and a sign is accepted. The cell asks only for a whole
// number and doesn't check the range of a port, as -1 shows.
TEST(RepositoriesTableModel, WholeNumberTextWithBlanksIsTaken)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    const QModelIndex cell = model.index(1, columnOf(model, "port"));
    EXPECT_TRUE(model.setData(cell, QString(" 8443 ")));
    EXPECT_EQ(model.data(cell), QVariant(8443));
    EXPECT_TRUE(model.setData(cell, QString("-1")));
    EXPECT_EQ(model.data(cell), QVariant(-1));
}

TEST(RepositoriesTableModel, FlagCellsReadTextsCaseBlind)
{
    TableModel<EdgeDevices> model;
    model.insertRows(0, 1);
    const QModelIndex cell = model.index(0, columnOf(model, "enabled"));
    // The first edit returns true because a new record starts with the flag off.
    EXPECT_TRUE(model.setData(cell, QString("TRUE")));
    EXPECT_EQ(model.data(cell, Qt::DisplayRole), QVariant(true));
    EXPECT_EQ(model.data(cell, Qt::EditRole), QVariant(true));
    // The same value in another spelling changes nothing and announces nothing.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // "1" also reads as true, which the cell already holds. The comparison is made on the
    // converted value, not on the text.
    EXPECT_FALSE(model.setData(cell, QString("1")));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(model.setData(cell, QString("no")));
    EXPECT_EQ(model.data(cell), QVariant(false));
    EXPECT_TRUE(model.setData(cell, true));
    EXPECT_EQ(model.data(cell), QVariant(true));
}

TEST(RepositoriesTableModel, NestedRecordColumnShowsAndTakesNothing)
{
    TableModel<EdgeRequest> model;
    model.insertRows(0, 1);
    // This member is a record of its own with no single value for a cell, so reading gives an
    // invalid QVariant and writing is refused.
    const QModelIndex cell = model.index(0, columnOf(model, "device"));
    EXPECT_FALSE(model.data(cell).isValid());
    EXPECT_FALSE(model.setData(cell, QString("x")));
    // Beyond the last row.
    EXPECT_FALSE(model.setData(model.index(0, 0).sibling(1, 0), QString("x")));
}

TEST(RepositoriesTableModel, AnnouncedEditableColumnsAndFlags)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    // The empty area of the table accepts drops but nothing else.
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    // 37 is selectable (1) plus drag enabled (4) plus enabled (32). Once the column is editable, 2
    // is added and the flags become 39.
    EXPECT_EQ(static_cast<int>(model.flags(model.index(1, 5))), 37);
    // With this role the value names the column to make editable, here 5, and the column of the
    // index plays no part. The call returns false although it takes effect, as the flags below
    // show, so the result must not be read as a failure. Announcing the same column twice does no
    // harm.
    EXPECT_FALSE(model.setData(model.index(0, 2), 5, repo::kRoleEditableColumn));
    EXPECT_FALSE(model.setData(model.index(0, 3), 5, repo::kRoleEditableColumn));
    // The setting holds for the whole column, in both rows, while column 2 stays as it was.
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(static_cast<int>(model.flags(model.index(row, 5))), 39);
        EXPECT_EQ(static_cast<int>(model.flags(model.index(row, 2))), 37);
    }
}

TEST(RepositoriesTableModel, AddedColumnsHoldAnyValue)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    ModelContractWatch watch(&model);
    // The count before the insertion is also the index of the new column: twelve members fill 0 to
    // 11, so the new one is 12 and the total 13.
    const int added = model.columnCount();
    EXPECT_FALSE(model.insertColumns(3, 1));  // added columns only go behind the others
    ASSERT_TRUE(model.insertColumns(added, 1));
    ASSERT_EQ(model.columnCount(), 13);
    EXPECT_TRUE(model.setHeaderData(added, Qt::Horizontal, QString("state")));
    EXPECT_EQ(model.headerData(added, Qt::Horizontal, Qt::EditRole).toString(), "state");
    // Index 13 is one past the new last column.
    EXPECT_FALSE(model.setHeaderData(added + 1, Qt::Horizontal, QString("x")));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_FALSE(model.data(model.index(row, added)).isValid());
    }
    // A list holding a number and a text has no matching member type, which shows that an added
    // cell keeps the value as given, without conversion.
    const QVariant value = QVariantList{1, QString("two")};
    EXPECT_TRUE(model.setData(model.index(1, added), value));
    EXPECT_EQ(model.data(model.index(1, added), Qt::EditRole), value);
    // A row added afterwards gets an empty cell of its own.
    model.add(edgeServer("c3", "East", "10.0.0.3"));
    // The cells of added columns must grow along with the rows, or this lookup would have no cell
    // to answer from.
    EXPECT_FALSE(model.data(model.index(2, added)).isValid());
    EXPECT_EQ(watch.count(), 0);
}

TEST(RepositoriesTableModel, RenamedMemberColumnShowsNoValue)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    const int host = columnOf(model, "host");
    // The vertical orientation and the decoration role make no difference here: the name read back
    // through the horizontal edit role has changed.
    ASSERT_TRUE(model.setHeaderData(host, Qt::Vertical, QString("Address"), Qt::DecorationRole));
    EXPECT_EQ(model.headerData(host, Qt::Horizontal, Qt::EditRole).toString(), "Address");
    // Values are found through the header text, and no member is called "Address". Whoever renames
    // a member column therefore loses its cells.
    EXPECT_FALSE(model.data(model.index(0, host)).isValid());
}

TEST(RepositoriesTableModel, DataRoles)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    // These roles describe the whole collection and are answered for an invalid index. Roles that
    // concern a cell or a record, such as the two further down, give nothing there.
    EXPECT_EQ(model.data(QModelIndex(), repo::kRoleCollectionName).toString(), "edgeservers");
    EXPECT_EQ(model.data(QModelIndex(), repo::kRoleHasUrl), QVariant(true));
    EXPECT_EQ(model.data(QModelIndex(), repo::kRoleUrl).toString(), "https://h:443/edge/servers");
    EXPECT_FALSE(model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), repo::kRoleRecordId).isValid());
    // The id can be asked from whichever cell of the row is at hand, here the port column.
    EXPECT_EQ(model.data(model.index(1, 7), repo::kRoleRecordId).toString(), "b2");
    // The record comes as an untyped pointer, so the receiver must cast it to the model's own
    // record type. It points at the record in the model, not at a copy.
    const QVariant pointer = model.data(model.index(1, 0), repo::kRoleRecordPointer);
    ASSERT_EQ(pointer.userType(), static_cast<int>(QMetaType::VoidStar));
    EXPECT_EQ(static_cast<EdgeServers*>(pointer.value<void*>())->host, "10.0.0.2");
    EXPECT_EQ(model.data(model.index(0, columnOf(model, "bandwidth"))).userType(), static_cast<int>(QMetaType::Int));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
    // Text cells: translated for display, stored text for editing.
    model.update(edgeServer("a1", "name", "10.0.0.1"));
    // The text "name" is used because it has a translation: display shows "Name", while the editor
    // gets the stored text and so can't write the translation back.
    EXPECT_EQ(model.data(model.index(0, columnOf(model, "name")), Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(model.data(model.index(0, columnOf(model, "name")), Qt::EditRole).toString(), "name");

    TableModel<EdgeServers> unnamed;
    EXPECT_EQ(unnamed.data(QModelIndex(), repo::kRoleHasUrl), QVariant(false));
    EXPECT_FALSE(unnamed.hasUrl());
}

TEST(RepositoriesTableModel, DragTextNamesEachRecordOnce)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    EXPECT_EQ(model.mimeTypes(), (QStringList{"edgeservers", "application/json"}));
    // Three cells of row 0, one of row 1 and one invalid index must give two entries. The caller
    // owns the returned object, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(
        model.mimeData({model.index(0, 0), model.index(0, 2), model.index(0, 5), model.index(1, 1), QModelIndex()}));
    ASSERT_NE(mime, nullptr);
    // The separator is the four characters as written, with forward slashes, not line-break
    // escapes; that is why the text contains no newline. A receiver has to split at the same
    // characters.
    const QStringList entries = mime->text().split("/n/r");
    EXPECT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries.contains("edgeservers;a1"));
    EXPECT_TRUE(entries.contains("edgeservers;b2"));
    EXPECT_FALSE(mime->text().contains('\n'));
    std::unique_ptr<QMimeData> none(model.mimeData({QModelIndex()}));
    EXPECT_TRUE(none->text().isEmpty());
}

TEST(RepositoriesTableModel, AddAllAnnouncesOneInsertion)
{
    TableModel<EdgeServers> model;
    ModelContractWatch watch(&model);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // With nothing to add there is no row range to announce, so the call reports -1 and sends no
    // signal.
    EXPECT_EQ(model.addAll({}), -1);
    EXPECT_EQ(inserted.count(), 0);
    ASSERT_EQ(model.add(edgeServer("a", "A", "h")), 0);
    // The result 0 means success, not a position: these records go to rows 1 to 3.
    ASSERT_EQ(model.addAll({edgeServer("b", "B", "h"), edgeServer("c", "C", "h"), edgeServer("d", "D", "h")}), 0);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[1][1].toInt(), 1);
    EXPECT_EQ(inserted[1][2].toInt(), 3);
    EXPECT_EQ(model.data(model.index(3, 0), repo::kRoleRecordId).toString(), "d");
    // A record of another collection or none at all is a caller's mistake: refused whole, nothing announced.
    auto audio = std::make_shared<OnvifAudioDevice>();
    // The first record would fit, but the second has the wrong type. Types have to be checked
    // before a row is inserted, as the count stays at 4 and no signal is sent.
    EXPECT_EQ(model.addAll({edgeServer("e", "E", "h"), audio}), -1);
    EXPECT_EQ(model.add(nullptr), -1);
    EXPECT_EQ(model.add(audio), -1);
    EXPECT_EQ(model.update(audio), -1);
    EXPECT_EQ(model.remove(nullptr), -1);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(model.count(), 4);
    EXPECT_EQ(watch.count(), 0);
}

TEST(RepositoriesTableModel, UpdateAnnouncesTheChangedMemberCells)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    const int added = model.columnCount();
    model.insertColumns(added, 1);
    // A value outside the record, to check at the end that an update leaves added cells alone.
    model.setData(model.index(1, added), QString("kept"));
    ModelContractWatch watch(&model);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_EQ(model.update(edgeServer("zz", "X", "h")), -1);
    auto incoming = edgeServer("b2", "South", "10.0.0.20");
    incoming->port = 8443;
    // The id is found, so the result is 0 and not -1, although the callback turns the change down.
    // Host and signal count stay as they were.
    EXPECT_EQ(model.update(incoming, [](const Object&, const Object&) { return false; }), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.data(model.index(1, columnOf(model, "host"))).toString(), "10.0.0.2");

    const Object* seenCurrent = nullptr;
    EXPECT_EQ(model.update(incoming,
                           [&](const Object& current, const Object& next) {
                               // The callback gets the stored record first and the incoming one
                               // second, both as the objects themselves.
                               seenCurrent = &current;
                               return &next == incoming.get();
                           }),
              0);
    // Compared after the update: the stored record is still the same object. The new values are
    // copied into it, so pointers handed out through the record role stay usable.
    EXPECT_EQ(seenCurrent, model.data(model.index(1, 0), repo::kRoleRecordPointer).value<void*>());
    // One signal for each changed member, in column order: host, then port. The name is "South" in
    // both records and isn't announced.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<QModelIndex>(), model.index(1, columnOf(model, "host")));
    EXPECT_EQ(changed[1][0].value<QModelIndex>(), model.index(1, columnOf(model, "port")));
    EXPECT_EQ(model.data(model.index(1, columnOf(model, "port"))), QVariant(8443));
    EXPECT_EQ(model.data(model.index(1, added)).toString(), "kept");
    EXPECT_EQ(watch.count(), 0);
}

TEST(RepositoriesTableModel, UpdateCopiesNestedRecordsWithoutAnnouncingThem)
{
    TableModel<EdgeRequest> model;
    auto stored = std::make_shared<EdgeRequest>();
    stored->id = "r1";
    model.add(stored);
    // A copy, so that the stored record differs from it in the two members changed below and
    // doesn't change along with it.
    auto incoming = std::make_shared<EdgeRequest>(*stored);
    incoming->device.name = "Gate";
    incoming->progress = 40;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(model.update(incoming), 0);
    // Only the progress cell is announced. The nested device has no value to show in a cell, yet
    // its new name must still reach the stored record, which is checked through the record
    // pointer.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().column(), columnOf(model, "progress"));
    EXPECT_EQ(
        static_cast<EdgeRequest*>(model.data(model.index(0, 0), repo::kRoleRecordPointer).value<void*>())->device.name,
        "Gate");
}

TEST(RepositoriesTableModel, RemoveTakesTheFirstRecordWithTheId)
{
    TableModel<EdgeServers> model;
    // Two records share the id "a"; the model accepts duplicates.
    model.addAll({edgeServer("a", "first", "h"), edgeServer("b", "B", "h"), edgeServer("a", "second", "h")});
    ModelContractWatch watch(&model);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(model.remove(edgeServer("x", "", "")), -1);
    // Matching goes by id alone, the other members of the argument don't count. Of the two records
    // with id "a", the one in row 0 goes and "second" moves from row 2 to row 1.
    EXPECT_EQ(model.remove(edgeServer("a", "ignored", "")), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.data(model.index(1, columnOf(model, "name")), Qt::EditRole).toString(), "second");
    EXPECT_EQ(watch.count(), 0);
}

TEST(RepositoriesTableModel, IsUnique)
{
    struct Case {
        const char* value;
        const char* member;
        bool caseSensitive;
        bool unique;
    };
    // A value is unique if no record holds it in that member. The port is compared as text, so
    // "443" finds the default port, and a member that doesn't exist can't hold the value, so the
    // answer is true.
    const std::vector<Case> cases = {
        {"NORTH", "name", false, false},
        {"NORTH", "name", true, true},
        {"North", "name", true, false},
        {"10.0.0.2", "host", true, false},
        {"443", "port", true, false},
        {"North", "nosuch", false, true},
        // Only ASCII letters fold: "Ä" and "ä" are different names.
        {"\xc3\xa4rhus", "name", false, true},
        {"\xc3\x84RHUS", "name", false, false},
    };
    EdgeServersFixture fixture;
    // The stored name begins with the UTF-8 bytes c3 84. The lower-case letter is c3 a4 and
    // doesn't match even without case, while "RHUS" folds to "rhus" and does.
    fixture.model.add(edgeServer("c3", "\xc3\x84rhus", "10.0.0.3"));
    for (const Case& c : cases) {
        EXPECT_EQ(fixture.model.isUnique(c.value, c.member, c.caseSensitive), c.unique) << c.value << " " << c.member;
    }
    EXPECT_TRUE(TableModel<EdgeServers>().isUnique("North", "name", false));
}

TEST(RepositoriesTableModel, ForEachStopsAtTheFirstTrue)
{
    TableModel<EdgeServers> model;
    model.addAll({edgeServer("a", "A", "h"), edgeServer("b", "B", "h"), edgeServer("c", "C", "h")});
    std::vector<std::string> seen;
    model.forEach([&](Object* record) {
        seen.push_back(record->id);
        static_cast<EdgeServers*>(record)->host = "changed";
        // The visitor has already changed record b when it returns true, so b keeps the new host,
        // and c is never visited.
        return record->id == "b";
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(model.data(model.index(1, columnOf(model, "host"))).toString(), "changed");
    EXPECT_EQ(model.data(model.index(2, columnOf(model, "host"))).toString(), "h");

    // Through a const reference the other overload is chosen, which hands out records that can't
    // be changed.
    const IDataModel& constModel = model;
    seen.clear();
    constModel.forEach([&](const Object& record) {
        seen.push_back(record.id);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
    // An empty visitor is a caller's mistake, logged and skipped.
    model.forEach(std::function<bool(Object*)>());
}

TEST(RepositoriesTableModel, ClearAndDestructionAnnounceAReset)
{
    auto model = std::make_unique<TableModel<EdgeServers>>();
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->clear();
    EXPECT_EQ(reset.count(), 1);
    model->add(edgeServer("a", "A", "h"));
    // -1 can't be a row count, so it would show that the signal never came.
    int rowsWhenReset = -1;
    TableModel<EdgeServers>* raw = model.get();
    // This runs while the model is being destroyed. The rows must be gone before the signal is
    // sent, so that views asking for the count get 0 and don't reach for dead records.
    QObject::connect(raw, &QAbstractItemModel::modelReset, [&rowsWhenReset, raw] { rowsWhenReset = raw->rowCount(); });
    // Owners delete models through the data-model interface.
    std::unique_ptr<IDataModel> owner(model.release());
    // Deleting through the interface needs its virtual destructor; without it the model's own
    // clean-up and this signal would not be certain to happen.
    owner.reset();
    EXPECT_EQ(rowsWhenReset, 0);
}

TEST(RepositoriesTableModel, CreateMakesADefaultRecordOfTheModelsType)
{
    const TableModel<EdgeServers> model;
    // The call works on a const model and adds no row, as the count at the end shows. The caller
    // gets a new object each time and can fill it before passing it to add().
    const auto first = model.create();
    const auto second = model.create();
    ASSERT_NE(dynamic_cast<EdgeServers*>(first.get()), nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<EdgeServers&>(*first).port, 443);
    EXPECT_EQ(static_cast<EdgeServers&>(*first).retention, 168);
    EXPECT_EQ(static_cast<EdgeServers&>(*first).bandwidth, 10000000);
    EXPECT_EQ(model.count(), 0);
    EXPECT_NE(dynamic_cast<OnvifAudioDevice*>(TableModel<OnvifAudioDevice>().create().get()), nullptr);
}

TEST(RepositoriesTableModel, ItemsHaveNoChildren)
{
    EdgeServersFixture fixture;
    auto& model = fixture.model;
    ModelContractWatch watch(&model);
    // Views ask these questions for items too; a count other than 0 would make the table look like
    // a tree.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);
    EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());
    EXPECT_FALSE(model.index(2, 0).isValid());
    // An index carries the address of its row's record, the same one the record role gives,
    // whatever its column.
    EXPECT_EQ(model.index(1, 3).internalPointer(),
              model.data(model.index(1, 0), repo::kRoleRecordPointer).value<void*>());
    // Cleared with the tester still attached, so that the reset is checked against the model
    // contract as well.
    model.clear();
    EXPECT_EQ(watch.count(), 0);
}

}  // namespace
