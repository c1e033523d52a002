// The generic table model over REST collections: one typed suite over the 14 record types under
// QAbstractItemModelTester (columns from a default record, row and column operations, flags, the record
// role, drag data), then the per-type facts: column lists, new-row defaults, which edits a field takes,
// header renames, uniqueness, the drag document's bytes; and the collection envelope.
#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "tests/common/scoped_env.h"
#include "tests/views/views_test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QMimeData>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTranslator>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace um = vms_common::user_management_client;
namespace fo = vms_common::failover;
using UserScheme = vms_common::data_dict::resources::UserScheme;

// The plain fields of a record, as the model must show them.
template <typename T>
std::vector<std::pair<std::string, QVariant>> mtmCells(const T& record)
{
    TableCellVisitor cells;
    vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
    cells.visit(wrapper);
    return cells.values;
}

template <typename T>
class MarshallingTableModelTyped : public ::testing::Test, public views_test::WithApp {
};

using MtmRecordTypes =
    ::testing::Types<fo::FailoverClient, fo::FailoverOptions, fo::MonitoredServer, fo::FailoverTimeouts, fo::Backup,
                     fo::Logger, fo::Status, UserScheme, um::ForeignUser, um::VexorRoleItem, um::PasswordHistory,
                     um::IdentityProvider, um::VexorDeviceGroup, um::VexorUser>;
TYPED_TEST_SUITE(MarshallingTableModelTyped, MtmRecordTypes);

TYPED_TEST(MarshallingTableModelTyped, ColumnsAreThePlainFieldsOfADefaultRecord)
{
    MarshallingTableModel<TypeParam> model("kind", {});
    views_test::ModelWatch watch(&model);
    const auto cells = mtmCells(TypeParam());
    ASSERT_FALSE(cells.empty());
    ASSERT_EQ(model.columnCount(), static_cast<int>(cells.size()));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.count(), 0);
    for (size_t column = 0; column < cells.size(); ++column) {
        EXPECT_EQ(model.headerData(static_cast<int>(column), Qt::Horizontal).toString().toStdString(),
                  cells[column].first);
        EXPECT_EQ(model.headerData(static_cast<int>(column), Qt::Vertical).toString().toStdString(),
                  cells[column].first);
        EXPECT_EQ(model.columnIndex(cells[column].first), static_cast<int>(column));
    }
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(model.headerData(model.columnCount(), Qt::Horizontal).isValid());
    EXPECT_EQ(model.columnIndex("no such field"), -1);
    EXPECT_EQ(watch.complaints(), 0);
}

// A create notification seen twice (the server's retry, or one crossing a load) lists its record once and
// refreshes it; a delete removes every row of the id, so no ghost row stays. Records without an id (log
// lines) are appended as they come.
TYPED_TEST(MarshallingTableModelTyped, RepeatedCreatesListTheRecordOnceAndADeleteLeavesNoGhost)
{
    MarshallingTableModel<TypeParam> model("kind", {});
    views_test::ModelWatch watch(&model);
    const auto withId = [](const char* id) {
        return vms_common::marshalling::json::deserialize<TypeParam>(nlohmann::json{{"id", id}});
    };
    TypeParam probe = withId("a");
    const bool hasId = vms_common::marshalling::ObjectWrapper<TypeParam>(probe).id().value_or(std::string()) == "a";
    EXPECT_EQ(model.upsertRecord(withId("a")), 0);
    EXPECT_EQ(model.upsertRecord(withId("b")), 1);
    model.upsertRecord(withId("a"));
    if (!hasId) {
        EXPECT_EQ(model.rowCount(), 3);
        return;
    }
    ASSERT_EQ(model.rowCount(), 2);
    model.removeRecordsOfId("a");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowOfId("a"), -1);
    EXPECT_EQ(model.rowOfId("b"), 0);
    model.removeRecordsOfId("none");
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(watch.complaints(), 0);
}

TYPED_TEST(MarshallingTableModelTyped, RowOperationsKeepRecordsAndAddedValuesTogether)
{
    MarshallingTableModel<TypeParam> model("kind", {});
    views_test::ModelWatch watch(&model);
    const auto defaults = mtmCells(views::rest::newTableRecord<TypeParam>());
    const int columns = model.columnCount();

    ASSERT_TRUE(model.insertRows(0, 4));
    ASSERT_TRUE(model.insertColumns(model.columnCount(), 2));
    EXPECT_EQ(model.columnCount(), columns + 2);
    EXPECT_EQ(model.headerData(columns, Qt::Horizontal).toString(), QString());
    // Marks in the added cells of rows 0 to 3 are not written by the model; each row's list has two.
    ASSERT_EQ(model.extraValues().size(), 4u);
    for (const auto& values : model.extraValues()) {
        EXPECT_EQ(values.size(), 2u);
    }

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(model.insertRows(2, 3));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(model.rowCount(), 7);
    EXPECT_EQ(model.extraValues().size(), 7u);
    for (int row = 0; row < 7; ++row) {
        for (size_t column = 0; column < defaults.size(); ++column) {
            EXPECT_EQ(model.data(model.index(row, static_cast<int>(column))).toString(),
                      defaults[column].second.toString())
                << "row " << row << " column " << defaults[column].first;
        }
        EXPECT_FALSE(model.data(model.index(row, columns)).isValid()) << "added cells start empty";
    }

    // Out-of-range requests change nothing.
    EXPECT_FALSE(model.insertRows(-1, 1));
    EXPECT_FALSE(model.insertRows(8, 1));
    EXPECT_FALSE(model.insertRows(0, 0));
    EXPECT_FALSE(model.removeRows(6, 2));
    EXPECT_FALSE(model.removeRows(-1, 1));
    EXPECT_FALSE(model.insertColumns(0, 0));
    EXPECT_EQ(model.rowCount(), 7);

    ASSERT_TRUE(model.removeRows(1, 5));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.extraValues().size(), 2u);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), columns + 2) << "clear keeps every column";
    EXPECT_EQ(watch.complaints(), 0);
}

TYPED_TEST(MarshallingTableModelTyped, FlagsRecordRoleAndDragTypes)
{
    MarshallingTableModel<TypeParam> model("kind", {});
    views_test::ModelWatch watch(&model);
    ASSERT_TRUE(model.insertRows(0, 2));
    EXPECT_EQ(static_cast<int>(model.flags(QModelIndex())), 8);
    EXPECT_EQ(static_cast<int>(model.flags(model.index(1, 0))), 37);
    model.setEditableColumns({0, 0});
    EXPECT_EQ(static_cast<int>(model.flags(model.index(1, 0))), 39);
    EXPECT_EQ(static_cast<int>(model.flags(model.index(1, model.columnCount() - 1))),
              model.columnCount() == 1 ? 39 : 37);

    const QVariant address = model.data(model.index(1, 0), 269);
    ASSERT_EQ(static_cast<int>(address.userType()), static_cast<int>(QMetaType::VoidStar));
    EXPECT_EQ(address.value<void*>(), static_cast<const void*>(&model.collection().items[1]));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).isValid());
    MarshallingTableModel<TypeParam> longer("kind", {});
    ASSERT_TRUE(longer.insertRows(0, 3));
    EXPECT_FALSE(model.data(longer.index(2, 0), 269).isValid()) << "row count is past the rows";

    EXPECT_EQ(model.mimeTypes(), (QStringList{"kind", "application/json"}));
    std::unique_ptr<QMimeData> text(model.mimeData({model.index(0, 0), model.index(1, 0)}));
    EXPECT_EQ(text->formats(), QStringList{"text/plain"});
    EXPECT_EQ(text->text(), "kind;");
    model.setMimeType("application/json");
    std::unique_ptr<QMimeData> json(model.mimeData({model.index(0, 0), model.index(1, 0), model.index(0, 0)}));
    const auto document = nlohmann::json::parse(json->data("application/json").toStdString());
    EXPECT_EQ(document["count"], 3);
    EXPECT_EQ(document["type"], "kind");
    EXPECT_EQ(document["items"].size(), 3u);
    EXPECT_EQ(json->data("vexor/kind"), QByteArray("kind"));
    EXPECT_TRUE(model.isUnique("\x01never held", model.headerData(0, Qt::Horizontal).toString().toStdString(), true));
    EXPECT_EQ(watch.complaints(), 0);
}

// ---- Per-type facts

std::vector<std::string> mtmHeaders(const QAbstractItemModel& model)
{
    std::vector<std::string> names;
    for (int column = 0; column < model.columnCount(); ++column) {
        names.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString());
    }
    return names;
}

TEST(MarshallingTableModel, ColumnListsInPresentationOrder)
{
    views_test::app();
    using Names = std::vector<std::string>;
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::VexorUser>("user", {})),
              (Names{"id", "type", "href", "foreignKey", "username", "password", "digest", "isAdmin", "firstLogin",
                     "name", "email"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::IdentityProvider>("provider", {})),
              (Names{"id", "type", "href", "tokenUri", "queryUri", "clientId", "clientSecret"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<fo::Backup>("backup", {})),
              (Names{"id", "type", "href", "timestamp", "filename", "name"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<fo::Status>("status", {})),
              (Names{"id", "href", "type", "host", "monitoredServerId", "serverId", "active", "manualTakeover",
                     "manualRestore"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<fo::Logger>("logger", {})), (Names{"logger"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::ForeignUser>("foreignuser", {})),
              (Names{"id", "username", "name", "email"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::VexorRoleItem>("layout", {})), (Names{"id", "name"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::PasswordHistory>("passwordhistory", {})),
              (Names{"id", "href", "type", "enabled", "count"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<um::VexorDeviceGroup>("devicegroup", {})),
              (Names{"id", "type", "href", "name", "sequence", "interval"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<fo::FailoverClient>("failoverclient", {})),
              (Names{"id", "type", "href", "host", "port", "username", "password", "clusterName"}));
    EXPECT_EQ(mtmHeaders(MarshallingTableModel<fo::FailoverTimeouts>("timeouts", {})),
              (Names{"id", "type", "href", "connected", "started", "keepalive", "normalShutdown", "abnormalShutdown"}));
}

template <typename T>
QString mtmCell(const MarshallingTableModel<T>& model, int row, const std::string& key)
{
    return model.data(model.index(row, model.columnIndex(key))).toString();
}

TEST(MarshallingTableModel, InsertedRowsHoldTheRecordDefaults)
{
    views_test::app();
    MarshallingTableModel<fo::FailoverClient> clients("failoverclient", {});
    ASSERT_TRUE(clients.insertRows(0, 1));
    EXPECT_EQ(mtmCell(clients, 0, "port"), "51413");
    EXPECT_EQ(mtmCell(clients, 0, "clusterName"), "vexor");
    EXPECT_EQ(mtmCell(clients, 0, "host"), "");

    for (const auto& [bypass, port] : {std::pair<const char*, const char*>{nullptr, "443"}, {"true", "10000"}}) {
        const vexor::test::ScopedEnv env("VEXOR_BYPASS_HTTP_PROXY", bypass);
        MarshallingTableModel<fo::MonitoredServer> servers("monitoredserver", {});
        ASSERT_TRUE(servers.insertRows(0, 1));
        EXPECT_EQ(mtmCell(servers, 0, "httpPort"), port) << (bypass ? bypass : "unset");
        EXPECT_EQ(mtmCell(servers, 0, "port"), "51410");
    }

    MarshallingTableModel<UserScheme> schemes("userscheme", {});
    ASSERT_TRUE(schemes.insertRows(0, 1));
    int grey = 0;
    for (int column = 0; column < schemes.columnCount(); ++column) {
        grey += schemes.data(schemes.index(0, column)).toString() == "#BBBBBB" ? 1 : 0;
    }
    EXPECT_EQ(grey, 26);
    EXPECT_EQ(mtmCell(schemes, 0, "exportpath"), "%userprofile%/Documents/");

    MarshallingTableModel<fo::FailoverTimeouts> timeouts("timeouts", {});
    ASSERT_TRUE(timeouts.insertRows(0, 1));
    EXPECT_EQ(mtmCell(timeouts, 0, "href"), "/failover/v1/timeouts/691ff20d3b6d4f61b4906e5f028c669e");
    EXPECT_EQ(mtmCell(timeouts, 0, "keepalive"), "30");
}

// The cells of a new row, type by type, as the record's table gives them.
template <typename T>
void mtmExpectNewRow(const char* kind, const std::vector<std::pair<const char*, const char*>>& cells)
{
    MarshallingTableModel<T> model(kind, {});
    ASSERT_TRUE(model.insertRows(0, 1));
    for (const auto& [key, shown] : cells) {
        ASSERT_GE(model.columnIndex(key), 0) << kind << " " << key;
        EXPECT_EQ(mtmCell(model, 0, key).toStdString(), shown) << kind << " " << key;
    }
}

TEST(MarshallingTableModel, NewRowsOfEveryKindHoldTheirTablesValues)
{
    views_test::app();
    mtmExpectNewRow<fo::FailoverOptions>("options", {{"id", "10ca085735ee418d952fe4b2572e3a43"},
                                                     {"type", "option"},
                                                     {"href", "/failover/v1/options/10ca085735ee418d952fe4b2572e3a43"},
                                                     {"backupDirectory", "C:/backup"},
                                                     {"storePath", "D:/store"},
                                                     {"serverCommunicationAddress", ""},
                                                     {"serverCommunicationPort", "51410"},
                                                     {"clientCommunicationPort", "51410"},
                                                     {"federationPort", "51410"},
                                                     {"federationClusterName", ""},
                                                     {"dailyBackup", "false"},
                                                     {"dailyBackupTime", "1899-12-30 00:00:00"}});
    mtmExpectNewRow<fo::FailoverTimeouts>("timeouts", {{"id", "691ff20d3b6d4f61b4906e5f028c669e"},
                                                       {"type", "timeout"},
                                                       {"connected", "5"},
                                                       {"started", "5"},
                                                       {"keepalive", "30"},
                                                       {"normalShutdown", "15"},
                                                       {"abnormalShutdown", "5"}});
    mtmExpectNewRow<fo::MonitoredServer>("monitoredserver", {{"clusterName", "vexor"},
                                                             {"port", "51410"},
                                                             {"statusCode", "0"},
                                                             {"isMaster", "false"},
                                                             {"autoTakeover", "false"},
                                                             {"autoRestore", "false"},
                                                             {"host", ""}});
    mtmExpectNewRow<fo::Backup>("backup", {{"type", "backup"}, {"id", ""}, {"filename", ""}});
    mtmExpectNewRow<fo::Status>(
        "state", {{"type", "state"}, {"serverId", "0"}, {"active", "false"}, {"manualTakeover", "false"}});
    mtmExpectNewRow<fo::Logger>("logger", {{"logger", ""}});
    mtmExpectNewRow<um::VexorUser>("user", {{"firstLogin", "true"}, {"isAdmin", "false"}, {"username", ""}});
    mtmExpectNewRow<um::VexorDeviceGroup>("devicegroup", {{"interval", "1"}, {"sequence", "false"}, {"name", ""}});
    mtmExpectNewRow<um::PasswordHistory>("passwordhistory", {{"count", "2"}, {"enabled", "false"}, {"id", ""}});
    mtmExpectNewRow<um::ForeignUser>("foreignuser", {{"id", ""}, {"username", ""}, {"name", ""}, {"email", ""}});
    mtmExpectNewRow<um::VexorRoleItem>("layout", {{"id", ""}, {"name", ""}});
    mtmExpectNewRow<um::IdentityProvider>(
        "provider", {{"clientSecret", ""},
                     {"id", ""},
                     {"tokenUri", "http://localhost:8080/auth/realms/vexor/protocol/openid-connect/token"},
                     {"queryUri", "http://localhost:8080/auth/admin/realms/vexor/users"},
                     {"clientId", "vexor-app-client-credentials"}});
}

// A new identity provider points at the host the installation names; a text that is no host (it would move
// the address's user, port or path) gives the local machine instead. Rows read from a server keep theirs.
TEST(MarshallingTableModel, NewIdentityProvidersPointAtTheInstallationsHost)
{
    views_test::app();
    using vms_common::kova_core_client::ClientEnvironment;
    using vms_common::kova_core_client::ClientOption;
    auto& options = ClientEnvironment::instance().options;
    const std::string kept = options.getString(ClientOption::IdentityProviderHost);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"idp.example.com", "http://idp.example.com:8080"},
        {"10.1.2.3", "http://10.1.2.3:8080"},
        {"::1", "http://[::1]:8080"},
        {"", "http://localhost:8080"},
        {"evil.example/x", "http://localhost:8080"},
        {"user@evil.example", "http://localhost:8080"},
        {"evil.example:99", "http://localhost:8080"},
        {"a b", "http://localhost:8080"},
        {"x?y", "http://localhost:8080"},
    };
    for (const auto& [host, base] : cases) {
        options.setString(ClientOption::IdentityProviderHost, host);
        MarshallingTableModel<um::IdentityProvider> providers("provider", {});
        ASSERT_TRUE(providers.insertRows(0, 1));
        EXPECT_EQ(mtmCell(providers, 0, "tokenUri").toStdString(),
                  std::string(base) + "/auth/realms/vexor/protocol/openid-connect/token")
            << host;
        EXPECT_EQ(mtmCell(providers, 0, "queryUri").toStdString(), std::string(base) + "/auth/admin/realms/vexor/users")
            << host;
    }
    options.setString(ClientOption::IdentityProviderHost, kept);

    um::VexorCollection<um::IdentityProvider> loaded;
    loaded.items.resize(1);
    loaded.items[0].tokenUri = "https://idp/token";
    MarshallingTableModel<um::IdentityProvider> fromServer("provider", {});
    fromServer.loadCollection(std::move(loaded));
    EXPECT_EQ(mtmCell(fromServer, 0, "tokenUri"), "https://idp/token");
    EXPECT_EQ(mtmCell(fromServer, 0, "clientId"), "");
}

// A cell shows the text of the value a TableCellVisitor reads from the field, whatever the field's kind:
// the largest unsigned 64-bit number, a negative number, truth values and text beyond ASCII.
TEST(MarshallingTableModel, CellsShowTheTextOfTheFieldsValue)
{
    views_test::app();
    MarshallingTableModel<fo::Status> states("state", {});
    ASSERT_TRUE(states.insertRows(0, 1));
    auto& state = const_cast<fo::Status&>(states.collection().items[0]);
    state.serverId = std::numeric_limits<uint64_t>::max();
    state.host = "h\xC3\xB6st";
    state.active = true;
    MarshallingTableModel<fo::MonitoredServer> servers("monitoredserver", {});
    ASSERT_TRUE(servers.insertRows(0, 1));
    const_cast<fo::MonitoredServer&>(servers.collection().items[0]).statusCode = -17;
    for (const QAbstractItemModel* model :
         {static_cast<const QAbstractItemModel*>(&states), static_cast<const QAbstractItemModel*>(&servers)}) {
        const auto cells =
            model == &states ? mtmCells(states.collection().items[0]) : mtmCells(servers.collection().items[0]);
        ASSERT_EQ(static_cast<size_t>(model->columnCount()), cells.size());
        for (size_t column = 0; column < cells.size(); ++column) {
            EXPECT_EQ(model->index(0, static_cast<int>(column)).data(), QVariant(cells[column].second.toString()))
                << cells[column].first;
        }
    }
    EXPECT_EQ(mtmCell(states, 0, "serverId"), "-1") << "kept in a signed 64-bit value, as the visitor keeps it";
    EXPECT_EQ(mtmCell(states, 0, "host"), QString::fromUtf8("h\xC3\xB6st"));
    EXPECT_EQ(mtmCell(states, 0, "active"), "true");
    EXPECT_EQ(mtmCell(servers, 0, "statusCode"), "-17");
    EXPECT_FALSE(states.isUnique("-1", "serverId", true));
    EXPECT_FALSE(states.isUnique("H\xC3\xB6ST", "host", false));
}

// The role functions answer for every record column of a row and for no added column; a flags function
// answers for every valid cell as it is, and is never asked about the view's empty area.
TEST(MarshallingTableModel, RoleAndFlagsFunctionsAnswerForRecordColumns)
{
    views_test::app();
    MarshallingTableModel<um::VexorUser> users("user", {});
    ASSERT_TRUE(users.insertRows(0, 2));
    ASSERT_TRUE(users.setData(users.index(1, users.columnIndex("isAdmin")), true));
    ASSERT_TRUE(users.insertColumns(users.columnCount(), 1));
    users.setForegroundFunction(
        [](const um::VexorUser& user) { return QVariant(QColor(user.isAdmin ? Qt::red : Qt::black)); });
    users.setBackgroundFunction([](const um::VexorUser&) { return QVariant(QColor(Qt::white)); });
    users.setFontFunction([](const um::VexorUser& user) {
        QFont font;
        font.setBold(user.isAdmin);
        return QVariant(font);
    });
    EXPECT_TRUE(static_cast<bool>(users.foregroundFunction()));
    const int added = users.columnCount() - 1;
    for (int column = 0; column < added; ++column) {
        EXPECT_EQ(users.data(users.index(0, column), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
        EXPECT_EQ(users.data(users.index(1, column), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        EXPECT_EQ(users.data(users.index(1, column), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        EXPECT_TRUE(users.data(users.index(1, column), Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(users.data(users.index(0, column), Qt::FontRole).value<QFont>().bold());
    }
    for (const int role : {Qt::ForegroundRole, Qt::BackgroundRole, Qt::FontRole}) {
        EXPECT_FALSE(users.data(users.index(1, added), role).isValid()) << role;
    }
    MarshallingTableModel<um::VexorUser> plain("user", {});
    ASSERT_TRUE(plain.insertRows(0, 1));
    EXPECT_FALSE(plain.data(plain.index(0, 0), Qt::ForegroundRole).isValid()) << "no function, no answer";

    int asked = 0;
    MarshallingTableModel<um::ForeignUser> foreign("foreignuser", [&asked](const QModelIndex& index) {
        ++asked;
        return index.column() == 1 ? Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::NoItemFlags;
    });
    ASSERT_TRUE(foreign.insertRows(0, 1));
    foreign.setEditableColumns({0});
    EXPECT_EQ(static_cast<int>(foreign.flags(QModelIndex())), 8);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(foreign.flags(foreign.index(0, 1)), Qt::ItemFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    EXPECT_EQ(foreign.flags(foreign.index(0, 0)), Qt::NoItemFlags) << "the function decides alone";
    EXPECT_EQ(asked, 2);
}

// A translator of the tests' own: German for one text of the role rights' function list (a text of no
// built-in table row, so it is looked up as stored).
class MtmFunctionCatalogue : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        contexts.insert(context);
        if (QByteArray(context) == "UserGroupFunctions" && QByteArray(source) == "Zz export") {
            return QString::fromUtf8("Exportieren");
        }
        return QString();
    }
    mutable std::set<std::string> contexts;
};

TEST(MarshallingTableModel, CellsAreTranslatedInTheModelsContext)
{
    views_test::app();
    MtmFunctionCatalogue catalogue;
    QCoreApplication::installTranslator(&catalogue);
    MarshallingTableModel<um::VexorRoleItem> functions("function", {});
    ASSERT_TRUE(functions.insertRows(0, 2));
    ASSERT_TRUE(functions.setData(functions.index(0, 1), QString("Zz export")));
    ASSERT_TRUE(functions.setData(functions.index(1, 1), QString("Zz live")));
    const QVariant shown = functions.data(functions.index(0, 1));
    const QVariant edited = functions.data(functions.index(0, 1), Qt::EditRole);
    const QString untranslated = functions.data(functions.index(1, 1)).toString();
    MarshallingTableModel<um::VexorUser> users("user", {});
    ASSERT_TRUE(users.insertRows(0, 1));
    const QVariant firstLogin = users.data(users.index(0, users.columnIndex("firstLogin")));
    QCoreApplication::removeTranslator(&catalogue);

    EXPECT_EQ(shown.toString(), QString::fromUtf8("Exportieren"));
    EXPECT_EQ(static_cast<int>(edited.userType()), static_cast<int>(QMetaType::QString));
    EXPECT_EQ(edited.toString(), QString::fromUtf8("Exportieren")) << "the edit role shows the same text";
    EXPECT_EQ(untranslated, "Zz live") << "no catalogue entry: the text as stored";
    EXPECT_EQ(static_cast<int>(firstLogin.userType()), static_cast<int>(QMetaType::QString));
    EXPECT_EQ(firstLogin.toString(), "true");
    EXPECT_EQ(catalogue.contexts.count("UserGroupFunctions"), 1u) << ::testing::PrintToString(catalogue.contexts);
    EXPECT_EQ(catalogue.contexts.count("user"), 1u);
}

// Which edits a field takes: the value's kind must be the field's, and a number within its range. A
// refused value leaves the record as it was, returns false and tells no view.
TEST(MarshallingTableModel, SetDataTakesOnlyValuesTheFieldAccepts)
{
    views_test::app();
    struct Case {
        const char* key;
        QVariant value;
        int role;
        bool taken;
        const char* shown;  // the cell afterwards
    };
    const Case failoverCases[] = {
        {"port", QVariant(443), Qt::EditRole, true, "443"},
        {"port", QVariant(0), Qt::EditRole, false, "51413"},
        {"port", QVariant(65536), Qt::EditRole, false, "51413"},
        {"port", QVariant(QString("443")), Qt::EditRole, false, "51413"},
        {"port", QVariant(443), Qt::DisplayRole, false, "51413"},
        {"port", QVariant(), Qt::EditRole, false, "51413"},
        {"host", QVariant(QString("host-ä")), Qt::EditRole, true, "host-ä"},
        {"host", QVariant(7), Qt::EditRole, false, ""},
        {"clusterName", QVariant(QString()), Qt::EditRole, true, ""},
        {"clusterName", QVariant(true), Qt::EditRole, false, "vexor"},
    };
    for (const Case& c : failoverCases) {
        MarshallingTableModel<fo::FailoverClient> model("failoverclient", {});
        views_test::ModelWatch watch(&model);
        ASSERT_TRUE(model.insertRows(0, 1));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex cell = model.index(0, model.columnIndex(c.key));
        EXPECT_EQ(model.setData(cell, c.value, c.role), c.taken) << c.key << " " << c.value.toString().toStdString();
        EXPECT_EQ(changed.count(), c.taken ? 1 : 0) << c.key;
        if (c.taken && changed.count() == 1) {
            EXPECT_EQ(changed[0][0].toModelIndex(), cell);
            EXPECT_EQ(changed[0][1].toModelIndex(), cell);
            EXPECT_TRUE(changed[0][2].value<QVector<int>>().isEmpty());
        }
        EXPECT_EQ(model.data(cell).toString(), QString::fromUtf8(c.shown)) << c.key;
    }

    const Case timeoutCases[] = {
        {"keepalive", QVariant(20), Qt::EditRole, false, "30"},
        {"keepalive", QVariant(120), Qt::EditRole, true, "120"},
        {"keepalive", QVariant(301), Qt::EditRole, false, "30"},
        {"connected", QVariant(60), Qt::EditRole, true, "60"},
    };
    for (const Case& c : timeoutCases) {
        MarshallingTableModel<fo::FailoverTimeouts> model("timeouts", {});
        ASSERT_TRUE(model.insertRows(0, 1));
        EXPECT_EQ(model.setData(model.index(0, model.columnIndex(c.key)), c.value, c.role), c.taken) << c.key;
        EXPECT_EQ(mtmCell(model, 0, c.key), c.shown);
    }

    MarshallingTableModel<fo::MonitoredServer> servers("monitoredserver", {});
    ASSERT_TRUE(servers.insertRows(0, 1));
    const QModelIndex master = servers.index(0, servers.columnIndex("isMaster"));
    EXPECT_FALSE(servers.setData(master, QString("true")));
    EXPECT_EQ(servers.data(master).toString(), "false");
    EXPECT_TRUE(servers.setData(master, true));
    EXPECT_EQ(servers.data(master).toString(), "true");

    MarshallingTableModel<um::VexorDeviceGroup> groups("devicegroup", {});
    ASSERT_TRUE(groups.insertRows(0, 1));
    const QModelIndex interval = groups.index(0, groups.columnIndex("interval"));
    EXPECT_TRUE(groups.setData(interval, 12));
    EXPECT_FALSE(groups.setData(interval, QString("13")));
    EXPECT_FALSE(groups.setData(interval, 0));
    EXPECT_FALSE(groups.setData(interval, 3601));
    EXPECT_EQ(groups.data(interval).toString(), "12");

    // Added columns and rows outside are never written.
    ASSERT_TRUE(groups.insertColumns(groups.columnCount(), 1));
    EXPECT_FALSE(groups.setData(groups.index(0, groups.columnCount() - 1), QString("x")));
    MarshallingTableModel<um::VexorDeviceGroup> longer("devicegroup", {});
    ASSERT_TRUE(longer.insertRows(0, 2));
    EXPECT_FALSE(groups.setData(longer.index(1, 0), QString("x")));
    EXPECT_FALSE(groups.setData(QModelIndex(), QString("x")));
}

TEST(MarshallingTableModel, RenamedHeaderSelectsTheFieldOfItsNewName)
{
    views_test::app();
    MarshallingTableModel<fo::FailoverClient> model("failoverclient", {});
    ASSERT_TRUE(model.insertRows(0, 1));
    ASSERT_TRUE(model.setData(model.index(0, model.columnIndex("host")), QString("srv1")));
    qRegisterMetaType<Qt::Orientation>();
    QSignalSpy headerChanged(&model, &QAbstractItemModel::headerDataChanged);

    EXPECT_TRUE(model.setHeaderData(0, Qt::Vertical, QString("host"), Qt::ToolTipRole));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "host");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "srv1");
    EXPECT_TRUE(model.setData(model.index(0, 0), QString("srv2")));
    EXPECT_EQ(model.collection().items[0].host, "srv2");

    EXPECT_TRUE(model.setHeaderData(0, Qt::Horizontal, QString("nofield")));
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid()) << "a name that is no field shows nothing";
    EXPECT_FALSE(model.setData(model.index(0, 0), QString("x"))) << "and takes nothing";

    EXPECT_FALSE(model.setHeaderData(model.columnCount(), Qt::Horizontal, QString("x")));
    EXPECT_FALSE(model.setHeaderData(-1, Qt::Horizontal, QString("x")));
    ASSERT_TRUE(model.insertColumns(0, 1));
    EXPECT_EQ(model.columnCount(), 9) << "an added column goes last whatever position is asked";
    EXPECT_TRUE(model.setHeaderData(8, Qt::Horizontal, QString("note")));
    EXPECT_EQ(model.headerData(8, Qt::Horizontal).toString(), "note");
    EXPECT_EQ(model.columnIndex("note"), -1) << "added columns are no record columns";
    // Each rename is announced (views and the look-ups by header text keep texts until they hear of one).
    ASSERT_EQ(headerChanged.count(), 3);
    EXPECT_EQ(headerChanged.at(2).at(1).toInt(), 8);
    EXPECT_EQ(::columnIndex(&model, QStringLiteral("note")), 8);
    EXPECT_TRUE(model.setHeaderData(8, Qt::Horizontal, QString("remark")));
    EXPECT_EQ(::columnIndex(&model, QStringLiteral("remark")), 8) << "the look-up heard of the rename";
    EXPECT_EQ(::columnIndex(&model, QStringLiteral("note")), -1);
}

TEST(MarshallingTableModel, IsUniqueComparesTheFieldText)
{
    views_test::app();
    MarshallingTableModel<um::VexorUser> users("user", {});
    EXPECT_TRUE(users.isUnique("", "username", true)) << "no rows";
    ASSERT_TRUE(users.insertRows(0, 2));
    ASSERT_TRUE(users.setData(users.index(0, users.columnIndex("username")), QString("user1")));
    ASSERT_TRUE(users.setData(users.index(1, users.columnIndex("username")), QString("Zoë")));
    ASSERT_TRUE(users.setData(users.index(1, users.columnIndex("isAdmin")), true));
    struct Case {
        std::string value;
        const char* field;
        bool caseSensitive;
        bool unique;
    };
    const Case cases[] = {
        {"user1", "username", true, false},
        {"USER1", "username", false, false},
        {"USER1", "username", true, true},
        {" user1", "username", false, true},
        {"user1", "login", false, true},
        {"user1", "oldPasswords", false, true},
        {std::string("user1\0tail", 10), "username", false, false},  // ends at the zero byte
        {std::string("user1\0tail", 10), "username", true, true},
        {"ZOË", "username", false, true},  // only ASCII letters fold
        {"zoë", "username", false, false},
        {"", "email", true, false},
        {"false", "isAdmin", true, false},
        {"true", "isAdmin", true, false},
        {"TRUE", "isAdmin", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(users.isUnique(c.value, c.field, c.caseSensitive), c.unique)
            << c.value << " " << c.field << " " << c.caseSensitive;
    }

    MarshallingTableModel<fo::MonitoredServer> servers("monitoredserver", {});
    ASSERT_TRUE(servers.insertRows(0, 1));
    EXPECT_FALSE(servers.isUnique("51410", "port", true)) << "numbers compare as decimal text";
}

TEST(MarshallingTableModel, MatchFindsEveryEqualCellFromRowZero)
{
    views_test::app();
    MarshallingTableModel<um::VexorRoleItem> roles("layout", {});
    ASSERT_TRUE(roles.insertRows(0, 3));
    const int name = roles.columnIndex("name");
    ASSERT_TRUE(roles.setData(roles.index(0, name), QString("operator")));
    ASSERT_TRUE(roles.setData(roles.index(2, name), QString("operator")));
    const QModelIndexList hits = roles.match(roles.index(2, name), Qt::DisplayRole, QString("operator"), 1);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].row(), 0);
    EXPECT_EQ(hits[1].row(), 2);
    EXPECT_TRUE(roles.match(roles.index(0, name), Qt::DisplayRole, QString("Operator")).isEmpty());
}

// A loaded collection is announced as one insertion made while the rows go in, so a sorting proxy in
// front of the model shows each row once; the same rows announced after the fact come as a reset.
TEST(MarshallingTableModel, LoadedRowsAreAnnouncedOnceWithTheirAddedValues)
{
    views_test::app();
    MarshallingTableModel<um::VexorRoleItem> roles("server", {});
    views_test::ModelWatch watch(&roles);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&roles);
    sorted.sort(1);
    ASSERT_TRUE(roles.insertColumns(roles.columnCount(), 1));
    QSignalSpy inserted(&roles, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&roles, &QAbstractItemModel::modelReset);
    roles.announceLoadedRows();
    EXPECT_EQ(inserted.count() + reset.count(), 0) << "nothing to announce";

    MarshallingTableModel<um::VexorRoleItem>::Collection loaded;
    loaded.count = 9;
    for (int i = 0; i < 5; ++i) {
        loaded.items.push_back({"id" + std::to_string(i), "name" + std::to_string(4 - i)});
    }
    roles.loadCollection(std::move(loaded));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    EXPECT_EQ(roles.rowCount(), 5) << "the items, not count";
    EXPECT_EQ(sorted.rowCount(), 5);
    std::set<QString> names;
    for (int row = 0; row < sorted.rowCount(); ++row) {
        names.insert(sorted.index(row, 1).data().toString());
    }
    EXPECT_EQ(names.size(), 5u) << "each row once";
    EXPECT_EQ(roles.collection().count, 9);
    ASSERT_EQ(roles.extraValues().size(), 5u);
    EXPECT_EQ(roles.extraValues()[4].size(), 1u);

    roles.announceLoadedRows();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(sorted.rowCount(), 5);

    // A second load replaces the rows.
    MarshallingTableModel<um::VexorRoleItem>::Collection again;
    again.items.push_back({"x", "x"});
    roles.loadCollection(std::move(again));
    EXPECT_EQ(sorted.rowCount(), 1);
    ASSERT_TRUE(roles.insertRows(1, 1)) << "rows after a load address their added values";
    ASSERT_TRUE(roles.removeRows(0, 2));
    EXPECT_EQ(watch.complaints(), 0);
}

// ---- Drag data

TEST(MarshallingTableModel, JsonDragDocumentBytes)
{
    views_test::app();
    MarshallingTableModel<um::VexorUser> users("user", {});
    users.setMimeType("application/json");
    ASSERT_TRUE(users.insertRows(0, 1));
    um::VexorUser& user = const_cast<um::VexorUser&>(users.collection().items[0]);
    user.id = "u1";
    user.username = "jörg";
    user.name = "Jörg \"J\" Müller";
    user.password = "secret-pw";
    user.digest = "d1g3st";
    user.oldPasswords = {"old-pw"};
    user.isAdmin = true;
    std::unique_ptr<QMimeData> mime(users.mimeData({users.index(0, 0)}));
    EXPECT_EQ(mime->formats(), (QStringList{"application/json", "vexor/user"}));
    const QByteArray bytes = mime->data("application/json");
    EXPECT_EQ(bytes.toStdString(),
              "{\"count\":1,\"items\":[{\"email\":\"\",\"firstLogin\":true,\"foreignKey\":\"\",\"href\":\"\","
              "\"id\":\"u1\",\"isAdmin\":true,\"name\":\"J\xC3\xB6rg \\\"J\\\" M\xC3\xBCller\",\"type\":\"\","
              "\"username\":\"j\xC3\xB6rg\"}],\"type\":\"user\"}");
    EXPECT_EQ(bytes.indexOf("secret-pw"), -1);
    EXPECT_EQ(mime->data("vexor/user"), QByteArray("user"));

    // An index of another model or past the rows names no record of this one and is left out.
    MarshallingTableModel<um::VexorUser> other("user", {});
    ASSERT_TRUE(other.insertRows(0, 1));
    std::unique_ptr<QMimeData> foreign(users.mimeData({other.index(0, 0), QModelIndex()}));
    EXPECT_EQ(foreign->data("application/json").toStdString(), R"({"count":0,"items":[],"type":"user"})");
}

TEST(MarshallingTableModel, CredentialsNeverLeaveInDragDataOfAnyRecord)
{
    views_test::app();
    MarshallingTableModel<um::IdentityProvider> providers("provider", {});
    providers.setMimeType("application/json");
    ASSERT_TRUE(providers.insertRows(0, 1));
    const_cast<um::IdentityProvider&>(providers.collection().items[0]).clientSecret = "s3cr3t";
    std::unique_ptr<QMimeData> provider(providers.mimeData({providers.index(0, 0)}));
    const auto providerDocument = nlohmann::json::parse(provider->data("application/json").toStdString());
    EXPECT_FALSE(providerDocument["items"][0].contains("clientSecret"));
    EXPECT_TRUE(providerDocument["items"][0].contains("clientId"));

    MarshallingTableModel<fo::MonitoredServer> servers("monitoredserver", {});
    servers.setMimeType("application/json");
    ASSERT_TRUE(servers.insertRows(0, 1));
    auto& server = const_cast<fo::MonitoredServer&>(servers.collection().items[0]);
    server.password = "pw1";
    server.databaseConnection.password = "pw2";
    server.username = "admin";
    std::unique_ptr<QMimeData> mime(servers.mimeData({servers.index(0, 0)}));
    const std::string text = mime->data("application/json").toStdString();
    EXPECT_EQ(text.find("pw1"), std::string::npos);
    EXPECT_EQ(text.find("pw2"), std::string::npos) << "nested records too";
    EXPECT_NE(text.find("\"username\":\"admin\""), std::string::npos) << "user names are no credentials";
}

TEST(MarshallingTableModel, TextDragAndOtherMimeTypes)
{
    views_test::app();
    MarshallingTableModel<fo::Backup> backups("backup", {});
    ASSERT_TRUE(backups.insertRows(0, 2));
    std::unique_ptr<QMimeData> rows(
        backups.mimeData({backups.index(0, 0), backups.index(0, 1), backups.index(1, 2), QModelIndex()}));
    EXPECT_EQ(rows->text(), "backup;");
    std::unique_ptr<QMimeData> none(backups.mimeData({}));
    EXPECT_TRUE(none->hasText());
    EXPECT_EQ(none->text(), "");

    for (const char* type : {"text/plain", "Application/JSON"}) {
        backups.setMimeType(type);
        std::unique_ptr<QMimeData> nothing(backups.mimeData({backups.index(0, 0)}));
        EXPECT_TRUE(nothing->formats().isEmpty()) << type;
    }
}

// A subclass that answers role 257 (as a derived model may) shows how distinct entries are joined.
class MtmKeyedBackups : public MarshallingTableModel<fo::Backup> {
public:
    MtmKeyedBackups() : MarshallingTableModel<fo::Backup>("backup", {}) {}
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::UserRole + 1) {
            return QString("b%1").arg(index.row());
        }
        return MarshallingTableModel<fo::Backup>::data(index, role);
    }
};

TEST(MarshallingTableModel, TextDragJoinsDistinctEntries)
{
    views_test::app();
    MtmKeyedBackups backups;
    ASSERT_TRUE(backups.insertRows(0, 2));
    std::unique_ptr<QMimeData> rows(
        backups.mimeData({backups.index(1, 0), backups.index(0, 0), backups.index(1, 3), backups.index(0, 1)}));
    EXPECT_EQ(rows->text(), "backup;b0/n/rbackup;b1");
}

// ---- The collection envelope

TEST(VexorCollection_parser, BodyItemsInOrderAndMembersFromTheirKeys)
{
    const auto body = vms_common::marshalling::json::parseText(
        R"({"href":"/usermanagement/v1/servers","count":2,"type":"ignored",)"
        R"("items":[{"id":"b","host":"h2","port":65536},{"id":"a","host":"h1","port":1023,"loginAs":true}]})");
    const auto servers = vms_common::marshalling::json::deserialize<um::VexorCollection<um::VexorServer>>(body);
    EXPECT_EQ(servers.href, "/usermanagement/v1/servers");
    EXPECT_EQ(servers.count, 2);
    ASSERT_EQ(servers.items.size(), 2u);
    EXPECT_EQ(servers.items[0].id, "b");
    EXPECT_EQ(servers.items[0].port, 65536) << "the service's own upper bound";
    EXPECT_EQ(servers.items[1].id, "a");
    EXPECT_EQ(servers.items[1].port, 0) << "below 1024 refused";
    EXPECT_TRUE(servers.items[1].loginAs);

    // Written back: no type name, only the envelope's keys.
    const nlohmann::json written =
        vms_common::marshalling::json::serialize(servers, vms_common::marshalling::kContextIdentity);
    ASSERT_TRUE(written.is_object());
    std::vector<std::string> keys;
    for (const auto& member : written.items()) {
        keys.push_back(member.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"count", "href", "items"}));

    for (const char* text : {"[]", "not json", R"({"items":{"id":"x"}})", R"({"count":"2","items":[5,true,null]})"}) {
        const auto odd = vms_common::marshalling::json::deserialize<um::VexorCollection<um::VexorRoleItem>>(
            vms_common::marshalling::json::parseText(text));
        EXPECT_EQ(odd.count, 0) << text;
        for (const auto& item : odd.items) {
            EXPECT_EQ(item.id, "") << text;
        }
    }
}

// Which members a create (context 4) and an update (context 16) body carries, per record.
template <typename T>
std::vector<std::string> mtmBodyKeys(int mask)
{
    const nlohmann::json body = vms_common::marshalling::json::serialize(T(), mask);
    std::vector<std::string> keys;
    if (body.is_object()) {
        for (const auto& member : body.items()) {
            keys.push_back(member.key());
        }
    }
    return keys;
}

TEST(UserManagementRecords, CreateAndUpdateBodiesCarryTheirMembers)
{
    using Keys = std::vector<std::string>;
    constexpr int kCreate = vms_common::marshalling::kContextCreate;
    constexpr int kUpdate = vms_common::marshalling::kContextUpdate;
    EXPECT_EQ(mtmBodyKeys<um::VexorUser>(kCreate), (Keys{"email", "isAdmin", "name", "password", "username"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorUser>(kUpdate), (Keys{"email", "isAdmin", "name", "username"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorDeviceGroup>(kCreate), (Keys{"interval", "name", "sequence"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorDeviceGroup>(kUpdate), (Keys{"interval", "name", "sequence"}));
    EXPECT_EQ(mtmBodyKeys<um::PasswordHistory>(kCreate), Keys{});
    EXPECT_EQ(mtmBodyKeys<um::PasswordHistory>(kUpdate), (Keys{"count", "enabled"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorServer>(kCreate),
              (Keys{"host", "id", "loginAs", "name", "port", "userId", "username"}));
    EXPECT_EQ(mtmBodyKeys<um::ForeignUser>(kUpdate), (Keys{"email", "id", "name", "username"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorRoleItem>(kCreate), (Keys{"id", "name"}));
    EXPECT_EQ(mtmBodyKeys<um::IdentityProvider>(kUpdate),
              (Keys{"clientId", "clientSecret", "enabled", "oidc", "queryUri", "tokenUri"}));
    EXPECT_EQ(mtmBodyKeys<um::VexorRole>(kUpdate), (Keys{"defaultMultiLayout", "name", "ptzPriority", "userScheme"}));
}

// Range checks of the records' numbers, as a body read from the server meets them.
TEST(UserManagementRecords_parser, NumbersOutsideTheirRangeAreRefused)
{
    struct Case {
        const char* body;
        int32_t expected;
    };
    for (const Case& c : {Case{R"({"port":1024})", 1024}, Case{R"({"port":65536})", 65536}, Case{R"({"port":1023})", 0},
                          Case{R"({"port":65537})", 0}}) {
        EXPECT_EQ(vms_common::marshalling::json::deserialize<um::VexorServer>(nlohmann::json::parse(c.body)).port,
                  c.expected)
            << c.body;
    }
    for (const Case& c : {Case{R"({"interval":2})", 2}, Case{R"({"interval":3600})", 3600},
                          Case{R"({"interval":0})", 1}, Case{R"({"interval":3601})", 1}}) {
        EXPECT_EQ(
            vms_common::marshalling::json::deserialize<um::VexorDeviceGroup>(nlohmann::json::parse(c.body)).interval,
            c.expected)
            << c.body;
    }
    for (const Case& c : {Case{R"({"deviceId":1})", 1}, Case{R"({"deviceId":0})", 0}, Case{R"({"deviceId":-4})", 0}}) {
        EXPECT_EQ(
            vms_common::marshalling::json::deserialize<um::DeviceGroupItem>(nlohmann::json::parse(c.body)).deviceId,
            c.expected)
            << c.body;
    }
    const auto role = vms_common::marshalling::json::deserialize<um::VexorRole>(
        nlohmann::json::parse(R"({"name":"r","layouts":[{"id":"l1","name":"L"}]})"));
    EXPECT_TRUE(role.functions.empty()) << "a list the body lacks stays empty";
    ASSERT_EQ(role.layouts.size(), 1u);
    EXPECT_EQ(role.layouts[0].name, "L");
}

}  // namespace
