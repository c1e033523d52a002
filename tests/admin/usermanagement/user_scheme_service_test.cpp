// The user scheme services against the collections stand-in over TLS: the schemes list with add, copy,
// delete, per-field edits and exact reselection; the reading side of the panels and export dialogs; the role
// form's scheme choice.
#include "client/admin/usermanagement/user_scheme_model_service.h"
#include "client/admin/usermanagement/user_scheme_service.h"
#include "client/widgets/fields/validator_kinds.h"
#include "tests/admin/usermanagement/um_collections_support.h"
#include "tests/common/box_return_press.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using namespace std::chrono_literals;
using umcoll::kSchemes;

class UserSchemeService_peer : public umcoll::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        schemes = std::make_shared<UserSchemeService>(*client, &receiver);
        schemes->loadedCallback = [this] { ++loads; };
        schemes->dialogs.confirm = [this](const QString& text) {
            questions.push_back(text);
            return true;
        };
    }
    void TearDown() override
    {
        schemes.reset();
        CollectionsFixture::TearDown();
    }
    // The page's list and detail form, bound.
    void bindPage()
    {
        list = new QListView(&page);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        alarm = new QLineEdit(&page);
        alarm->setProperty("field", QStringLiteral("alarm"));
        name = new QLineEdit(&page);
        name->setProperty("field", QStringLiteral("name"));
        alarmStatus = new QLabel(&page);
        nameStatus = new QLabel(&page);
        alarmField = ValidatorLineEdit(alarm, new QLabel(&page), alarmStatus, true, nullptr, 1);
        nameField = ValidatorLineEdit(name, new QLabel(&page), nameStatus, true, nullptr, 1);
        schemes->init({list, &add, &remove, &copy, &search}, {{&nameField, &alarmField}});
    }
    void start(int rows)
    {
        schemes->subscribe();
        ASSERT_TRUE(connectClient());
        ASSERT_TRUE(waitFor([&] { return schemes->rowCount() == rows; })) << "the schemes did not load";
    }
    QModelIndex rowNamed(const std::string& schemeName)
    {
        const int row = umcoll::umRowWhere(schemes->model(), "name", schemeName);
        return row < 0
                   ? QModelIndex()
                   : schemes->proxy().mapFromSource(schemes->model().index(row, schemes->model().columnIndex("name")));
    }
    std::string currentName()
    {
        const QModelIndex current = list->currentIndex();
        return current.sibling(current.row(), schemes->model().columnIndex("name")).data().toString().toStdString();
    }

    std::shared_ptr<UserSchemeService> schemes;
    int loads = 0;
    std::vector<QString> questions;
    QWidget page;
    QListView* list = nullptr;
    QPushButton add;
    QPushButton remove;
    QPushButton copy;
    QLineEdit search;
    QLineEdit* alarm = nullptr;
    QLineEdit* name = nullptr;
    QLabel* alarmStatus = nullptr;
    QLabel* nameStatus = nullptr;
    ValidatorLineEdit alarmField;
    ValidatorLineEdit nameField;
};

TEST_F(UserSchemeService_peer, ReadersFindTheirSchemeAndItsColours)
{
    start(2);
    EXPECT_GE(loads, 1) << "every load tells the reader";
    IUserSchemeService& reader = *schemes;
    EXPECT_EQ(reader.getUserSchemeIndex("a10"), 0) << "model order, not sorted";
    EXPECT_EQ(reader.getUserSchemeIndex("day"), 1);
    EXPECT_EQ(reader.getUserSchemeIndex("a1"), 2) << "an unknown id is the row count";
    EXPECT_EQ(reader.getUserSchemeIndex(""), 2);
    const std::vector<std::string> columns = reader.columnNames();
    const auto alarmColumn = std::find(columns.begin(), columns.end(), "alarm");
    ASSERT_NE(alarmColumn, columns.end());
    EXPECT_EQ(reader.displayData(0, static_cast<int>(alarmColumn - columns.begin())).toString(), "#102030");
    EXPECT_FALSE(reader.displayData(2, 0).isValid());
    EXPECT_FALSE(reader.displayData(0, -1).isValid());
    const auto* record = static_cast<const UserSchemeService::Record*>(
        schemes->model().data(schemes->model().index(1, 0), views::rest::kRecordRole).value<void*>());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->exportpath, "%userprofile%/x/");

    // Another client recolours the alarm events: the reader shows the new colour once its notification came.
    ASSERT_EQ(otherClient("PATCH", std::string(kSchemes) + "/a10", {{"alarm", "#FF0000"}}), 200);
    const int alarm = static_cast<int>(alarmColumn - columns.begin());
    EXPECT_TRUE(waitFor([&] { return reader.displayData(reader.getUserSchemeIndex("a10"), alarm) == "#FF0000"; }));
    EXPECT_GE(reader.rowCount(), 2);
}

TEST_F(UserSchemeService_peer, AddedSchemeIsReselectedByItsExactIdAndCopiedWithoutIdentity)
{
    // The new scheme's id "a1" begins the id of the row before it, "a10".
    nlohmann::json seed = umcoll::umSeed();
    seed["nextIds"] = {"a1", "c9"};
    ASSERT_TRUE(standin->seed(seed.dump()));
    bindPage();
    start(2);
    schemes->dialogs.newSchemeName = [] { return std::optional<std::string>("Evening"); };
    add.click();
    ASSERT_TRUE(waitFor([&] { return schemes->rowCount() == 3; }));
    ASSERT_TRUE(waitFor([&] { return currentName() == "Evening"; })) << "its own creation selects exactly it";
    const nlohmann::json added = nlohmann::json::parse(requestsOf("POST", kSchemes).at(0).body);
    EXPECT_EQ(added.value("name", ""), "Evening");
    EXPECT_EQ(added.value("alarm", ""), "#BBBBBB");
    EXPECT_EQ(added.value("exportpath", ""), "%userprofile%/Documents/");

    copy.click();
    ASSERT_TRUE(waitForRequests("POST", kSchemes, 2));
    const nlohmann::json copied = nlohmann::json::parse(requestsOf("POST", kSchemes).at(1).body);
    EXPECT_EQ(copied.value("name", ""), "Evening_copy");
    EXPECT_FALSE(copied.contains("id"));
    EXPECT_FALSE(copied.contains("type"));
    EXPECT_FALSE(copied.contains("href"));
    EXPECT_TRUE(copied.contains("licenseplatespeed"));
    ASSERT_TRUE(waitFor([&] { return currentName() == "Evening_copy"; }));

    // Another client's scheme leaves the selection on the same list row.
    const int row = list->currentIndex().row();
    ASSERT_EQ(otherClient("POST", kSchemes, {{"name", "Zulu"}}), 201);
    ASSERT_TRUE(waitFor([&] { return schemes->rowCount() == 5; }));
    EXPECT_EQ(list->currentIndex().row(), row);
}

TEST_F(UserSchemeService_peer, SelectingSendsNothingAndEachEditIsOnePatch)
{
    bindPage();
    start(2);
    list->selectionModel()->setCurrentIndex(rowNamed("Day"),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(name->text(), "Day");
    EXPECT_EQ(alarm->text(), "#BBBBBB");
    EXPECT_TRUE(alarm->isEnabled());
    EXPECT_TRUE(remove.isEnabled());
    EXPECT_TRUE(copy.isEnabled());
    QTest::qWait(100);
    EXPECT_TRUE(requestsOf("PATCH", kSchemes).empty());

    const uint64_t first = schemes->lastRequestId() + 1;
    ASSERT_TRUE(
        standin->fail("PATCH", std::string(kSchemes) + "/day", 500, R"({"type":"userscheme","status":500})", 1));
    alarm->setText(QStringLiteral("#ff0000"));
    emit alarm->editingFinished();
    name->setText(QStringLiteral("Daytime"));
    emit name->editingFinished();
    ASSERT_TRUE(waitForRequests("PATCH", kSchemes, 2));
    const auto patches = requestsOf("PATCH", kSchemes);
    EXPECT_EQ(patches[0].path, std::string(kSchemes) + "/day");
    EXPECT_EQ(nlohmann::json::parse(patches[0].body), nlohmann::json({{"alarm", "#ff0000"}}));
    EXPECT_EQ(nlohmann::json::parse(patches[1].body), nlohmann::json({{"name", "Daytime"}}));
    EXPECT_EQ(schemes->lastRequestId(), first + 1);
    ASSERT_TRUE(waitFor([&] { return nameStatus->property("type").toString() == "okay"; }));
    EXPECT_NE(alarmStatus->property("type").toString(), "okay");
    EXPECT_EQ(schemes->pendingEdits().count(first), 1U) << "the refused edit stays open";
}

TEST_F(UserSchemeService_peer, DeletionsAskAndTheRowAboveIsSelectedAfterwards)
{
    nlohmann::json seed = umcoll::umSeed();
    seed["collections"][kSchemes]["items"].push_back(umcoll::umScheme("e5", "Evening"));
    seed["collections"][kSchemes]["items"].push_back(umcoll::umScheme("f6", "Foggy"));
    ASSERT_TRUE(standin->seed(seed.dump()));
    bindPage();
    start(4);
    // Sorted: Day, Evening, Foggy, Night. The first row goes: the first remaining one is selected.
    list->selectionModel()->setCurrentIndex(schemes->proxy().index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(currentName(), "Day");
    schemes->saveViewState();
    remove.click();
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0], "Are you sure you want to delete this userscheme?");
    ASSERT_TRUE(waitFor([&] { return schemes->rowCount() == 3; }));
    ASSERT_TRUE(waitFor([&] { return currentName() == "Evening"; }));

    list->selectAll();
    remove.click();
    ASSERT_EQ(questions.size(), 2U);
    EXPECT_EQ(questions[1], "You've selected multiple userschemes.\nAre you sure you want to delete them all?");
    ASSERT_TRUE(waitFor([&] { return schemes->rowCount() == 0; }));
    EXPECT_EQ(requestsOf("DELETE", kSchemes).size(), 4U);
}

class UserSchemeModelService_peer : public umcoll::CollectionsFixture {};

TEST_F(UserSchemeModelService_peer, ComboOffersDashThenLoadOrderAndKeepsTheChoice)
{
    auto choices = std::make_shared<UserSchemeModelService>(*client, &receiver, "userscheme");
    EXPECT_EQ(choices->name(), "userscheme");
    EXPECT_EQ(choices->path(), "/usermanagement/v1/userschemes");
    QComboBox combo;
    choices->init({nullptr, nullptr, &combo});
    QSignalSpy changes(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    choices->subscribe();
    ASSERT_TRUE(connectClient());
    ASSERT_TRUE(waitFor([&] { return combo.count() == 3; }));
    EXPECT_EQ(combo.itemText(0), "-");
    EXPECT_EQ(combo.itemData(0).toString(), "");
    EXPECT_EQ(combo.itemText(1), "Night") << "load order, not sorted";
    EXPECT_EQ(combo.itemData(1).toString(), "a10");
    EXPECT_EQ(combo.itemText(2), "Day");
    EXPECT_EQ(changes.count(), 0) << "a refill emits no index change";

    combo.setCurrentIndex(2);
    changes.clear();
    ASSERT_EQ(otherClient("PATCH", std::string(kSchemes) + "/day", {{"name", "Daylight"}}), 200);
    ASSERT_TRUE(waitFor([&] { return combo.itemText(2) == "Daylight"; }));
    EXPECT_EQ(combo.itemData(2).toString(), "day");
    EXPECT_EQ(combo.currentData().toString(), "day") << "the role keeps its scheme across a refill";

    ASSERT_EQ(otherClient("POST", kSchemes, {{"name", "Aaa"}}), 201);
    ASSERT_TRUE(waitFor([&] { return combo.count() == 4; }));
    EXPECT_EQ(combo.itemText(3), "Aaa") << "created schemes come last";

    ASSERT_EQ(otherClient("DELETE", std::string(kSchemes) + "/a10", nullptr), 204);
    ASSERT_TRUE(waitFor([&] { return combo.count() == 3; })) << "a removed scheme is offered no more";
    EXPECT_EQ(combo.findData(QStringLiteral("a10")), -1);
    EXPECT_EQ(combo.currentData().toString(), "day");
    EXPECT_EQ(changes.count(), 0);
    choices->unsubscribe();
}

TEST_F(UserSchemeModelService_peer, EmptyCollectionLeavesTheDashAlone)
{
    nlohmann::json seed = umcoll::umSeed();
    seed["collections"][kSchemes]["items"] = nlohmann::json::array();
    ASSERT_TRUE(standin->seed(seed.dump()));
    auto choices = std::make_shared<UserSchemeModelService>(*client, &receiver, "userscheme");
    QComboBox combo;
    combo.addItem(QStringLiteral("stale"));
    choices->init({nullptr, nullptr, &combo});
    choices->subscribe();
    ASSERT_TRUE(connectClient());
    ASSERT_TRUE(waitFor([&] { return combo.count() == 1 && combo.itemText(0) == "-"; }));
}

// The service's own question before a scheme is deleted: Return, pressed by habit, answers No.
TEST_F(UserSchemeService_peer, ReturnOnTheOwnDeleteQuestionKeepsTheScheme)
{
    const UserSchemeService own(*client, &receiver);
    ASSERT_TRUE(own.dialogs.confirm);
    BoxReturnPress press;
    EXPECT_FALSE(own.dialogs.confirm(QStringLiteral("Are you sure you want to delete this userscheme?")));
    ASSERT_TRUE(press.shown());
    EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
}

}  // namespace
