// The person list of the live mode: the packets of the person changes typed byte for byte from the wire
// format, the copy of a server's list, the natural order of the references, and the order that sort relies on.
#include "client/app/person_list_holder.h"

#include "common/base/text/text_conversions.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/network/nvpacket_golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;
using Bytes = std::vector<uint8_t>;

// Person 5, "Ann": its text form is "5;Ann" and fifteen more ";" (seventeen values).
TPerson personAnn()
{
    TPerson person;
    person.setId(5);
    person.setField(TPerson::FieldFirstName, "Ann");
    return person;
}

TPerson personWithReference(int32_t id, const std::string& reference)
{
    TPerson person;
    person.setId(id);
    person.setField(TPerson::FieldReference, reference);
    return person;
}

class PersonListHolderTest : public ::testing::Test {
protected:
    PersonListHolderTest()
    {
        holder.sendPacket = [this](vms_common::network::TNVPacket* packet) {
            sent.push_back(vexor::test::golden::bytesOf(*packet));
        };
    }

    PersonListHolder holder;
    std::vector<Bytes> sent;
};

// The text field 0x00110006 of "5;Ann;;;;;;;;;;;;;;;;": 20 characters, the zero and three bytes of fill.
const Bytes kPersonAnnTextField = {
    0x07, 0x00, 0x00, 0x20,  // field: kind 2, 7 words (the id and six of text)
    0x06, 0x00, 0x11, 0x00,  // id 0x00110006
    0x35, 0x3B, 0x41, 0x6E,  // 5 ; A n
    0x6E, 0x3B, 0x3B, 0x3B,  // n ; ; ;
    0x3B, 0x3B, 0x3B, 0x3B,  //
    0x3B, 0x3B, 0x3B, 0x3B,  //
    0x3B, 0x3B, 0x3B, 0x3B,  // the fifteenth ";"
    0x00, 0x00, 0x00, 0x00,  // zero and fill
};

const Bytes kPersonIdFive = {
    0x02, 0x00, 0x00, 0x20,  // field: kind 2, 2 words (the id and the value)
    0x58, 0x02, 0x01, 0x40,  // id 0x40010258
    0x05, 0x00, 0x00, 0x00,  // 5
};

Bytes personPacket(Bytes head, const std::vector<const Bytes*>& fields)
{
    for (const Bytes* field : fields) {
        head.insert(head.end(), field->begin(), field->end());
    }
    return head;
}

TEST_F(PersonListHolderTest, AddSendsTheTextFormWithItsZero)
{
    const TPerson ann = personAnn();
    ASSERT_EQ(ann.toText(), "5;Ann;;;;;;;;;;;;;;;");
    holder.addPerson(&ann);
    const Bytes expected = personPacket(
        {
            0x38, 0x00, 0x00, 0x00,  // length word 56
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x20,  // command item: 9 words
            0xE6, 0x00, 0x11, 0x40,  // 0x401100E6
        },
        {&kPersonAnnTextField});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], expected);
}

TEST_F(PersonListHolderTest, UpdateSendsTheIdentifierThenTheText)
{
    const TPerson ann = personAnn();
    holder.updatePerson(&ann);
    const Bytes expected = personPacket(
        {
            0x44, 0x00, 0x00, 0x00,  // length word 68
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x20,  // command item: 12 words
            0xE7, 0x00, 0x11, 0x40,  // 0x401100E7
        },
        {&kPersonIdFive, &kPersonAnnTextField});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], expected);
}

TEST_F(PersonListHolderTest, DeleteSendsOnlyForAPersonOfTheList)
{
    holder.deletePerson(5);
    EXPECT_TRUE(sent.empty()) << "an unknown identifier sends nothing";

    TPersonList received(true);
    received.Add(new TPerson(personAnn()));
    holder.assignFrom(received);
    holder.deletePerson(6);
    EXPECT_TRUE(sent.empty());
    holder.deletePerson(5);
    const Bytes expected = personPacket(
        {
            0x24, 0x00, 0x00, 0x00,  // length word 36
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x20,  // command item: 4 words
            0xE8, 0x00, 0x11, 0x40,  // 0x401100E8
        },
        {&kPersonIdFive});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], expected);
    EXPECT_EQ(holder.persons->Count(), 1) << "a change waits for the server's new list";
}

TEST_F(PersonListHolderTest, WithoutSenderNothingIsSentAndNullIsIgnored)
{
    holder.addPerson(nullptr);
    holder.updatePerson(nullptr);
    EXPECT_TRUE(sent.empty());
    PersonListHolder silent;
    const TPerson ann = personAnn();
    silent.addPerson(&ann);
    silent.updatePerson(&ann);
    SUCCEED() << "the packets were built and dropped";
}

TEST_F(PersonListHolderTest, AssignFromReplacesTheCopyWithCopies)
{
    TPersonList first(true);
    first.Add(new TPerson(personWithReference(1, "a")));
    first.Add(new TPerson(personWithReference(2, "b")));
    holder.assignFrom(first);
    ASSERT_EQ(holder.persons->Count(), 2);
    EXPECT_NE((*holder.persons)[0], first[0]) << "the holder keeps copies of its own";

    TPersonList second(true);
    second.Add(new TPerson(personWithReference(9, "z")));
    holder.assignFrom(second);
    ASSERT_EQ(holder.persons->Count(), 1);
    EXPECT_EQ((*holder.persons)[0]->id(), 9);
    EXPECT_EQ((*holder.persons)[0]->fieldByName("reference"), "z");
    holder.clear();
    EXPECT_EQ(holder.persons->Count(), 0);
}

TEST_F(PersonListHolderTest, ReferencesSortInNaturalOrder)
{
    TPersonList received(true);
    for (const auto& [id, reference] : std::vector<std::pair<int, std::string>>{
             {1, "item10"}, {2, "item2"}, {3, "Item1"}, {4, "item2"}, {5, "b"}, {6, ""}}) {
        received.Add(new TPerson(personWithReference(id, reference)));
    }
    holder.assignFrom(received);
    TPersonList* sorted = holder.sortedByReference();
    ASSERT_EQ(sorted, holder.persons.get());
    std::vector<int> ids;
    for (const TPerson* person : *sorted) {
        ids.push_back(person->id());
    }
    // "" first, then "b" before "item..." (letters without regard to case), "Item1", the two "item2" as they
    // came, "item10".
    EXPECT_EQ(ids, (std::vector<int>{6, 5, 3, 2, 4, 1}));
}

// The sort needs a strict weak order: irreflexive, asymmetric, transitive, and equivalence (neither before
// the other) transitive too. Checked over every triple of random texts made of case pairs, digit runs (long
// ones too, which saturate), other bytes and separators.
TEST(NaturalOrder, IsAStrictWeakOrderOverRandomTexts)
{
    std::mt19937 random(20240611);
    const std::string alphabet = "aAbB09 1-_.\x80\xfe";
    std::vector<std::string> texts = {"", "0", "00", "a", "A", "item2", "item02", "99999999999999999999999"};
    while (texts.size() < 64) {
        std::string text;
        const int length = static_cast<int>(random() % 7);
        for (int i = 0; i < length; ++i) {
            if (random() % 9 == 0) {
                text += std::string(20 + random() % 5, static_cast<char>('1' + random() % 9));
            } else {
                text += alphabet[random() % alphabet.size()];
            }
        }
        texts.push_back(text);
    }
    const auto less = [](const std::string& a, const std::string& b) { return kova::naturalLess(a, b); };
    const auto equivalent = [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); };
    for (const std::string& a : texts) {
        ASSERT_FALSE(less(a, a)) << a;
        for (const std::string& b : texts) {
            ASSERT_FALSE(less(a, b) && less(b, a)) << a << " / " << b;
            for (const std::string& c : texts) {
                if (less(a, b) && less(b, c)) {
                    ASSERT_TRUE(less(a, c)) << a << " < " << b << " < " << c;
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    ASSERT_TRUE(equivalent(a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

}  // namespace
