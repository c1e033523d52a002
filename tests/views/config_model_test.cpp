// The configuration table model (rows of records, drag text, edits by member kind) and the notifier that
// turns its changes into per-cell hook calls.
#include "client/config/config_members.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/config/data_changed_notifier.h"
#include "client/views/proxies/client_sort_filter_proxy_model.h"
#include "client/widgets/helpers/config_model_hook.h"
#include "tests/common/recording_log_sink.h"
#include "tests/views/views_test_support.h"

#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using vms_common::config::BaseConfig;

namespace {

// A record with one member of every kind after the six common ones: columns 0-5 Id, Uid, ParentUid, Tag,
// Name, SubType; 6 Flag, 7 Big, 8 Ratio, 9 Picture.
class KindsConfig : public BaseConfig {
public:
    KindsConfig() : BaseConfig("kinds") { appendOwn(); }
    KindsConfig(const KindsConfig& other)
        : BaseConfig(other), flag(other.flag), big(other.big), ratio(other.ratio), picture(other.picture)
    {
        appendOwn();
    }

    vms_common::config::Bool flag{"Flag"};
    vms_common::config::Uint64 big{"Big"};
    vms_common::config::Double ratio{"Ratio"};
    vms_common::config::Buffer picture{"Picture"};

private:
    void appendOwn()
    {
        append(flag);
        append(big);
        append(ratio);
        append(picture);
    }
};

constexpr int kIdColumn = 0;
constexpr int kNameColumn = 4;
constexpr int kSubTypeColumn = 5;
constexpr int kFlagColumn = 6;
constexpr int kBigColumn = 7;
constexpr int kRatioColumn = 8;
constexpr int kPictureColumn = 9;

std::shared_ptr<KindsConfig> record(const std::string& uid, const std::string& name, int subType = 0)
{
    auto config = std::make_shared<KindsConfig>();
    config->uid.value = uid;
    config->name.value = name;
    config->subType.value = subType;
    return config;
}

// Sets the model up the way its controller does: one header per member, then type name and column count.
void setUpLikeController(AbstractBaseModel& model, const QString& typeName)
{
    const KindsConfig prototype;
    int column = 0;
    for (const vms_common::config::Member* member : prototype.members()) {
        model.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
    }
    model.setTypeName(typeName);
    model.setColumnCount(static_cast<int>(prototype.members().size()));
}

QSet<QString> dragLines(const QMimeData& mime)
{
    const QStringList lines = mime.text().split(QStringLiteral("/n/r"));
    return QSet<QString>(lines.begin(), lines.end());
}

class ConfigModel : public ::testing::Test, public views_test::WithApp {
protected:
    void SetUp() override
    {
        setUpLikeController(model, QStringLiteral("layout"));
        watch = std::make_unique<views_test::ModelWatch>(&model);
    }

    AbstractBaseModel model;
    std::unique_ptr<views_test::ModelWatch> watch;
};

}  // namespace

TEST_F(ConfigModel, MimeTypeNamesTheKindOnceThereAreRows)
{
    EXPECT_EQ(model.mimeTypes(), QStringList{"model/unknown"});
    model.append(record("u1", "Alpha"));
    EXPECT_EQ(model.mimeTypes(), QStringList{"model/layout"});
    model.setTypeName(QString());
    EXPECT_EQ(model.mimeTypes(), QStringList{"model/"});
}

TEST_F(ConfigModel, DragTextHasOneLinePerRowJoinedByTheFourCharacterSeparator)
{
    model.setItems({record("u1", "Alpha", 2), record("u2", "Beta;Gate", 0), record("u3", "Gamma", 7)});

    std::unique_ptr<QMimeData> oneRow(model.mimeData({model.index(0, 0), model.index(0, 3), model.index(0, 9)}));
    EXPECT_EQ(oneRow->text(), "layout;u1;Alpha;2");
    EXPECT_TRUE(oneRow->formats().contains("text/plain"));
    EXPECT_FALSE(oneRow->hasFormat("model/layout"));

    std::unique_ptr<QMimeData> twoRows(model.mimeData({model.index(2, 1), QModelIndex(), model.index(0, 4)}));
    EXPECT_EQ(dragLines(*twoRows), (QSet<QString>{"layout;u3;Gamma;7", "layout;u1;Alpha;2"}));
    // A drop reader takes the uid from the second field of each line.
    QSet<QString> uids;
    for (const QString& line : twoRows->text().split(QStringLiteral("/n/r"))) {
        uids.insert(line.split(QLatin1Char(';')).value(1));
    }
    EXPECT_EQ(uids, (QSet<QString>{"u1", "u3"}));

    // A model without a "SubType" column drags sub-type 0.
    AbstractBaseModel plain;
    plain.setHeaderData(0, Qt::Horizontal, "Id", Qt::EditRole);
    plain.setHeaderData(1, Qt::Horizontal, "Uid", Qt::EditRole);
    plain.setColumnCount(2);
    plain.setTypeName("panel");
    plain.append(record("p1", "ignored", 9));
    std::unique_ptr<QMimeData> noSubType(plain.mimeData({plain.index(0, 0)}));
    EXPECT_EQ(noSubType->text(), "panel;p1;;0");
}

TEST_F(ConfigModel, CellsReadEveryMemberKindUnderDisplayAndEditRoles)
{
    auto config = record("u1", "Grüße", 3);
    config->id.value = -42;
    config->flag.value = true;
    config->big.value = (uint64_t{1} << 63) + 5;
    config->ratio.value = 0.25;
    config->picture.value.write("\x01\x00\x02", 3);
    model.append(config);

    struct Case {
        int column;
        QVariant expected;
    };
    const Case cases[] = {
        {kIdColumn, QVariant(-42)},
        {kNameColumn, QVariant(QString::fromUtf8("Grüße"))},
        {kSubTypeColumn, QVariant(3)},
        {kFlagColumn, QVariant(true)},
        {kBigColumn, QVariant(static_cast<qulonglong>((uint64_t{1} << 63) + 5))},
        {kRatioColumn, QVariant(0.25)},
        {kPictureColumn, QVariant(QByteArray("\x01\x00\x02", 3))},
    };
    for (const Case& c : cases) {
        for (const int role : {Qt::DisplayRole, Qt::EditRole}) {
            const QVariant value = model.index(0, c.column).data(role);
            EXPECT_EQ(value.type(), c.expected.type()) << "column " << c.column;
            EXPECT_EQ(value, c.expected) << "column " << c.column << " role " << role;
        }
        EXPECT_FALSE(model.index(0, c.column).data(Qt::ToolTipRole).isValid());
    }
    // A column beyond the record's members and a missing record read as nothing.
    model.setColumnCount(11);
    EXPECT_FALSE(model.index(0, 10).data().isValid());
    model.append(nullptr);
    EXPECT_FALSE(model.index(1, 0).data().isValid());
}

TEST_F(ConfigModel, SetDataStoresOnlyChangesAndAnnouncesThem)
{
    auto config = record("u1", "Alpha", 1);
    config->id.value = 5;
    config->big.value = 9;
    config->ratio.value = 1.5;
    config->picture.value.write("abc", 3);
    model.append(config);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    struct Case {
        const char* what;
        int column;
        QVariant value;
        bool result;
    };
    const Case cases[] = {
        {"same int", kIdColumn, 5, false},
        {"same double", kRatioColumn, 1.5, false},
        {"same uint64", kBigColumn, qulonglong(9), false},
        {"same string", kNameColumn, QString("Alpha"), false},
        {"same bool", kFlagColumn, false, false},
        {"same buffer bytes", kPictureColumn, QByteArray("abc"), true},
        {"new int", kIdColumn, 6, true},
        {"new double", kRatioColumn, 2.5, true},
        {"new uint64", kBigColumn, qulonglong(10), true},
        {"new string", kNameColumn, QString("Beta"), true},
        {"new bool", kFlagColumn, true, true},
        {"new buffer", kPictureColumn, QByteArray("xyzw"), true},
        {"nan", kRatioColumn, std::nan(""), true},
        {"nan again", kRatioColumn, std::nan(""), true},
    };
    for (const Case& c : cases) {
        changed.clear();
        EXPECT_EQ(model.setData(model.index(0, c.column), c.value, Qt::EditRole), c.result) << c.what;
        EXPECT_EQ(changed.count(), c.result ? 1 : 0) << c.what;
    }
    EXPECT_EQ(config->id.value, 6);
    EXPECT_EQ(config->name.value, "Beta");
    EXPECT_TRUE(config->flag.value);
    EXPECT_EQ(config->big.value, 10u);
    EXPECT_EQ(model.index(0, kPictureColumn).data().toByteArray(), QByteArray("xyzw"));

    changed.clear();
    EXPECT_FALSE(model.setData(model.index(0, kIdColumn), 99, Qt::DisplayRole));
    EXPECT_EQ(config->id.value, 6);
    EXPECT_FALSE(model.setData(QModelIndex(), 99, Qt::EditRole));

    // Callers that must not wake listeners block the model's signals: stored, true, nothing heard.
    model.blockSignals(true);
    EXPECT_TRUE(model.setData(model.index(0, kIdColumn), 77, Qt::EditRole));
    model.blockSignals(false);
    EXPECT_EQ(config->id.value, 77);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ConfigModel, HeadersAppendAndAnswerEveryRole)
{
    qRegisterMetaType<Qt::Orientation>();
    AbstractBaseModel headers;
    headers.setColumnCount(2);
    views_test::ModelWatch headerWatch(&headers);
    QSignalSpy announced(&headers, &QAbstractItemModel::headerDataChanged);
    EXPECT_TRUE(headers.setHeaderData(0, Qt::Horizontal, "Id", Qt::EditRole));
    EXPECT_TRUE(headers.setHeaderData(0, Qt::Horizontal, "Uid", Qt::DisplayRole));
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(headers.headerData(1, Qt::Horizontal, Qt::EditRole).toString(), "Uid");
    for (const int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::UserRole}) {
        EXPECT_EQ(headers.headerData(0, Qt::Horizontal, role).toString(), "Id") << role;
    }
    EXPECT_FALSE(headers.headerData(-1, Qt::Horizontal).isValid());
    EXPECT_FALSE(headers.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(headers.setHeaderData(0, Qt::Vertical, "row", Qt::EditRole));
    EXPECT_EQ(announced.count(), 2);  // row headers do not change, so nothing is announced
}

TEST_F(ConfigModel, FlagsAllowDragAndSelectionButNeverEditing)
{
    model.append(record("u1", "Alpha"));
    EXPECT_EQ(static_cast<int>(model.flags(QModelIndex())), 8);
    EXPECT_EQ(static_cast<int>(model.flags(model.index(0, 3))), 37);
    EXPECT_FALSE(model.flags(model.index(0, kNameColumn)) & Qt::ItemIsEditable);
}

TEST_F(ConfigModel, SetItemsResetsThenInsertsOnce)
{
    model.append(record("old", "Old"));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.setItems({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);

    model.setItems({record("u1", "A"), record("u2", "B"), record("u3", "C")});
    EXPECT_EQ(resets.count(), 2);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);

    // Handing the model its own rows keeps them.
    model.setItems(model.items());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, kNameColumn).data().toString(), "C");
}

TEST_F(ConfigModel, FindTakesTheFirstRowAndWorksThroughAProxy)
{
    auto first = record("shared", "First");
    auto second = record("shared", "Second");
    auto third = record("u3", "Third");
    model.setItems({first, second, third});
    EXPECT_EQ(model.find(QStringLiteral("shared")), first);
    EXPECT_EQ(model.find(QStringLiteral("SHARED")), nullptr);
    EXPECT_EQ(model.find(QStringLiteral("missing")), nullptr);

    // Sorted by name descending, proxy row 0 is "Third": its index names the record through the proxy.
    ClientSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(kNameColumn, Qt::DescendingOrder);
    EXPECT_EQ(model.find(proxy.index(0, 0)), third);
    EXPECT_EQ(model.find(QModelIndex()), nullptr);
}

TEST_F(ConfigModel, RemoveAndInsertAnnounceTheirRow)
{
    model.setItems({record("u1", "A"), record("u2", "B")});
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    model.remove(model.index(5, 0));
    model.remove(QModelIndex());
    EXPECT_EQ(removed.count(), 0);
    model.remove(model.index(0, 2));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(model.index(0, kNameColumn).data().toString(), "B");

    // Rows: B. Insertions land at their (clamped) row.
    model.insert(record("u3", "C"), 0);
    model.insert(record("u4", "D"), 99);
    model.insert(record("u5", "E"), -4);
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.index(row, kNameColumn).data().toString();
    }
    EXPECT_EQ(names, (QStringList{"E", "C", "B", "D"}));
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(2).at(1).toInt(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The notifier

namespace {

struct HookCall {
    char kind;  // 's' setting, 't' status, 'r' rows
    int row;
    int column;
    QString typeName;

    bool operator==(const HookCall& other) const
    {
        return kind == other.kind && row == other.row && column == other.column && typeName == other.typeName;
    }
};

class RecordingNotifier : public BaseDataChangedNotifier {
public:
    std::vector<HookCall> calls;
    bool throwOnFirst = false;

protected:
    void onSettingChanged(const QModelIndex& index, const QString& typeName) override
    {
        calls.push_back({'s', index.row(), index.column(), typeName});
        if (throwOnFirst && calls.size() == 1) {
            throw std::runtime_error("hook failed");
        }
    }
    void onStatusChanged(const QModelIndex& index, const QString& typeName) override
    {
        calls.push_back({'t', index.row(), index.column(), typeName});
    }
    void onRowsChanged() override { calls.push_back({'r', -1, -1, QString()}); }
};

class Notifier : public ::testing::Test, public views_test::WithApp {
protected:
    void SetUp() override
    {
        setUpLikeController(records, QStringLiteral("mapitem"));
        setUpLikeController(statuses, QStringLiteral("mapitemstatus"));
        records.setItems({record("u1", "A"), record("u2", "B"), record("u3", "C")});
        statuses.setItems({record("u1", "A")});
        recordsWatch = std::make_unique<views_test::ModelWatch>(&records);
        installLookup();
    }
    void TearDown() override { setConfigModelLookup(nullptr); }

    // Map items (11) have a record and a status model; no other type has a controller.
    void installLookup()
    {
        setConfigModelLookup([this](int type) {
            return type == 11 ? ConfigModels{&records, &statuses} : ConfigModels{};
        });
    }

    AbstractBaseModel records;
    AbstractBaseModel statuses;
    std::unique_ptr<views_test::ModelWatch> recordsWatch;
};

}  // namespace

TEST_F(Notifier, ABlockChangeCallsTheHookPerCellRowByRow)
{
    RecordingNotifier notifier;
    notifier.connectConfigCtrl(11);
    emit records.dataChanged(records.index(0, 1), records.index(1, 3));
    const std::vector<HookCall> expected = {{'s', 0, 1, "mapitem"}, {'s', 0, 2, "mapitem"}, {'s', 0, 3, "mapitem"},
                                            {'s', 1, 1, "mapitem"}, {'s', 1, 2, "mapitem"}, {'s', 1, 3, "mapitem"}};
    EXPECT_EQ(notifier.calls, expected);
}

TEST_F(Notifier, StatusChangesAndRowChangesReachTheirOwnHooks)
{
    RecordingNotifier notifier;
    notifier.connectConfigCtrl(11);
    EXPECT_TRUE(statuses.setData(statuses.index(0, kNameColumn), "changed", Qt::EditRole));
    records.append(record("u4", "D"));
    records.remove(records.index(0, 0));
    records.setItems({record("x", "X"), record("y", "Y")});  // one insertion of two rows
    const std::vector<HookCall> expected = {
        {'t', 0, kNameColumn, "mapitemstatus"}, {'r', -1, -1, ""}, {'r', -1, -1, ""}, {'r', -1, -1, ""}};
    EXPECT_EQ(notifier.calls, expected);
}

TEST_F(Notifier, ModelsWithoutTypeNameOrOfAnotherClassCallNoHook)
{
    RecordingNotifier notifier;
    QStandardItemModel other(2, 2);
    QObject::connect(&other, &QAbstractItemModel::dataChanged, &notifier, &BaseDataChangedNotifier::settingsChanged);
    emit other.dataChanged(other.index(0, 0), other.index(1, 1));

    AbstractBaseModel unnamed;
    setUpLikeController(unnamed, QString());
    unnamed.append(record("u1", "A"));
    QObject::connect(&unnamed, &QAbstractItemModel::dataChanged, &notifier, &BaseDataChangedNotifier::settingsChanged);
    EXPECT_TRUE(unnamed.setData(unnamed.index(0, kNameColumn), "B", Qt::EditRole));
    EXPECT_TRUE(notifier.calls.empty());
}

TEST_F(Notifier, UnknownTypesConnectNothingAndTwiceDeliversTwice)
{
    RecordingNotifier none;
    none.connectConfigCtrl(3);
    setConfigModelLookup(nullptr);
    none.connectConfigCtrl(11);
    EXPECT_TRUE(records.setData(records.index(0, kNameColumn), "changed", Qt::EditRole));
    EXPECT_TRUE(none.calls.empty());

    installLookup();
    RecordingNotifier twice;
    twice.connectConfigCtrl(11);
    twice.connectConfigCtrl(11);
    EXPECT_TRUE(records.setData(records.index(1, kNameColumn), "again", Qt::EditRole));
    EXPECT_EQ(twice.calls.size(), 2u);
}

TEST_F(Notifier, IsColumnMatchesTheHeaderOfTheCellsModel)
{
    EXPECT_TRUE(BaseDataChangedNotifier::isColumn(records.index(1, kNameColumn), "Name"));
    EXPECT_FALSE(BaseDataChangedNotifier::isColumn(records.index(1, kNameColumn), "Uid"));
    for (int column = 0; column < records.columnCount(); ++column) {
        EXPECT_FALSE(BaseDataChangedNotifier::isColumn(records.index(0, column), "BlinkDuration"));
    }
}

TEST_F(Notifier, AHookThatThrowsIsLoggedAndTheOtherCellsStillArrive)
{
    vexor::test::ScopedLogCapture log;
    RecordingNotifier notifier;
    notifier.throwOnFirst = true;
    notifier.connectConfigCtrl(11);
    emit records.dataChanged(records.index(2, 0), records.index(2, 1));
    EXPECT_EQ(notifier.calls.size(), 2u);
    EXPECT_TRUE(log->contains("error", "BaseDataChangedNotifier::settingsChanged failed with exception: hook failed"));
}

// Indexes exist for the table's cells only, as Qt's own bounds check gives them.
TEST_F(ConfigModel, IndexesExistInsideTheTableOnly)
{
    model.setItems({record("a", "A"), record("b", "B")});
    const int columns = model.columnCount();
    struct Cell {
        int row;
        int column;
        bool valid;
    };
    for (const Cell& cell : {Cell{0, 0, true}, Cell{1, columns - 1, true}, Cell{2, 0, false}, Cell{-1, 0, false},
                             Cell{0, columns, false}, Cell{0, -1, false}}) {
        const QModelIndex index = model.index(cell.row, cell.column);
        EXPECT_EQ(index.isValid(), cell.valid) << cell.row << "," << cell.column;
        EXPECT_EQ(index.isValid(), model.hasIndex(cell.row, cell.column)) << cell.row << "," << cell.column;
        if (cell.valid) {
            EXPECT_EQ(index.row(), cell.row);
            EXPECT_EQ(index.column(), cell.column);
            EXPECT_EQ(index.model(), &model);
        }
    }
    // Cells have no children.
    EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());
}
