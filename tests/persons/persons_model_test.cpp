// The person rows and their model: the fields a row takes from a person (never the last-name prefix, the
// flags through their texts), and a reload that keeps the current person by id wherever it moved.
#include "client/search/persons/person_model.h"

#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace persons_model_test {

using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

std::unique_ptr<TPersonList> modelList(const std::vector<std::string>& lines)
{
    auto list = std::make_unique<TPersonList>(true);
    list->loadFromList(kova::StringList(lines));
    return list;
}

// Persons of these ids, named "P<id>".
std::unique_ptr<TPersonList> modelIds(const std::vector<int>& ids)
{
    std::vector<std::string> lines;
    for (int id : ids) {
        lines.push_back(std::to_string(id) + ";P" + std::to_string(id) + ";;;;;;;;;;;;;;;");
    }
    return modelList(lines);
}

TEST(PersonaRows, EveryFieldFromItsKeyAndNeverThePrefix)
{
    TPerson person;
    person.setId(42);
    for (int index = 1; index < TPerson::FieldCount; ++index) {
        ASSERT_TRUE(person.setField(index, "v" + std::to_string(index)));
    }
    ASSERT_TRUE(person.setField(TPerson::FieldEnableExpirationDate, "true"));
    ASSERT_TRUE(person.setField(TPerson::FieldEnableAccessExpirationDate, "false"));

    const Persona row = Persona::fromPerson(person);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {row.firstName, "v1"},
        {row.lastName, "v2"},
        {row.address, "v3"},
        {row.postalCode, "v4"},
        {row.city, "v5"},
        {row.phone, "v6"},
        {row.fax, "v7"},
        {row.mobile, "v8"},
        {row.licensePlate, "v9"},
        {row.notes, "v11"},
        {row.reference, "v12"},
        {row.expirationDate, "v13"},
        {row.accessExpirationDate, "v15"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, expected[i].second) << "field " << i;
    }
    EXPECT_TRUE(row.expirationEnabled);
    EXPECT_FALSE(row.accessExpirationEnabled);
    EXPECT_EQ(row.id, 42);
    EXPECT_TRUE(row.referenceImageFile.empty());
    // The prefix "v10" lands in no text of the row.
    for (const std::string* text : {&row.firstName, &row.lastName, &row.address, &row.postalCode, &row.city, &row.phone,
                                    &row.fax, &row.mobile, &row.licensePlate, &row.reference, &row.expirationDate,
                                    &row.accessExpirationDate, &row.notes, &row.referenceImageFile}) {
        EXPECT_NE(*text, "v10");
    }
}

TEST(PersonaRows, FlagsReadAsBooleanTexts)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"true", true}, {"1", true}, {"TRUE", true}, {"false", false}, {"", false}, {"0", false}, {"yes", false}};
    for (const auto& [text, value] : cases) {
        TPerson person;
        ASSERT_TRUE(person.setField(TPerson::FieldEnableExpirationDate, text));
        EXPECT_EQ(Persona::fromPerson(person).expirationEnabled, value) << "'" << text << "'";
    }
}

TEST(PersonModelRows, EmptyModelHasNoCurrentPerson)
{
    PersonModel model;
    EXPECT_TRUE(model.items.empty());
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_EQ(model.currentId(), -1);
    EXPECT_EQ(model.current().id, -1);
    EXPECT_TRUE(model.current().firstName.empty());
}

TEST(PersonModelRows, AppendKeepsListOrderAndIgnoresNull)
{
    PersonModel model;
    model.append(nullptr);
    EXPECT_TRUE(model.items.empty());
    auto list = modelIds({5, 3, 9});
    model.append(list.get());
    model.append(nullptr);
    ASSERT_EQ(model.items.size(), 3u);
    EXPECT_EQ(model.items[0].id, 5);
    EXPECT_EQ(model.items[1].id, 3);
    EXPECT_EQ(model.items[2].firstName, "P9");
    EXPECT_EQ(model.currentIndex(), -1);
}

TEST(PersonModelRows, ReloadFollowsTheCurrentPersonToItsNewPlace)
{
    PersonModel model;
    auto first = modelIds({7, 1, 2, 3});
    model.reload(first.get());
    model.select(7);
    ASSERT_EQ(model.currentIndex(), 0);

    auto moved = modelIds({1, 2, 3, 7});
    model.reload(moved.get());
    EXPECT_EQ(model.currentIndex(), 3);
    EXPECT_EQ(model.current().firstName, "P7");
    EXPECT_EQ(model.items.size(), 4u);
}

TEST(PersonModelRows, ReloadWithoutTheCurrentPersonClearsTheSelection)
{
    PersonModel model;
    auto first = modelIds({7, 1});
    model.reload(first.get());
    model.select(7);
    auto without = modelIds({1, 2});
    model.reload(without.get());
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_EQ(model.currentId(), -1);
    EXPECT_EQ(model.current().id, -1);
    // Once lost, the person stays unselected even when a later list holds it again.
    model.reload(first.get());
    EXPECT_EQ(model.currentIndex(), -1);
}

TEST(PersonModelRows, ReloadEmptiesThePickedImageFiles)
{
    PersonModel model;
    auto list = modelIds({1, 2});
    model.reload(list.get());
    model.select(2);
    model.items[1].referenceImageFile = "/home/op/face.jpg";
    model.reload(list.get());
    EXPECT_EQ(model.currentId(), 2);
    EXPECT_TRUE(model.current().referenceImageFile.empty());
}

TEST(PersonModelRows, SelectTakesTheFirstOfEqualIdsAndUnknownClears)
{
    PersonModel model;
    auto list = modelList({"4;A;;;;;;;;;;;;;;;", "8;B;;;;;;;;;;;;;;;", "8;C;;;;;;;;;;;;;;;"});
    model.append(list.get());
    model.select(8);
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_EQ(model.current().firstName, "B");
    model.select(99);
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_EQ(model.current().id, -1);
}

TEST(PersonModelRows, CurrentPastTheEndGivesTheEmptyPerson)
{
    PersonModel model;
    auto list = modelIds({1});
    model.append(list.get());
    model.ryx::mvc::Model<Persona>::current = 5;
    EXPECT_EQ(model.currentId(), -1);
    EXPECT_EQ(model.current().id, -1);
    // A reload from an index past the end keeps nobody.
    model.reload(list.get());
    EXPECT_EQ(model.currentIndex(), -1);
}

TEST(PersonModelRows, ReloadsWhileAnotherThreadReplacesThePersons)
{
    auto list = modelIds({1, 2, 3});
    std::thread replacer([&list] {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::string> lines;
            for (int id = 1; id <= 3 + round % 5; ++id) {
                lines.push_back(std::to_string(id) + ";P" + std::to_string(id) + ";;;;;;;;;;;;;;;");
            }
            list->loadFromList(kova::StringList(lines));
        }
    });
    PersonModel model;
    for (int round = 0; round < 300; ++round) {
        model.reload(list.get());
        ASSERT_GE(model.items.size(), 3u);
        ASSERT_EQ(model.items[0].firstName, "P1");
    }
    replacer.join();
}

}  // namespace persons_model_test
