// Object and vector wrappers: accessors, element removal, appending with defaults, release on throw.
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "tests/marshalling/marshalling_test_records.h"

namespace vexor::test {
namespace {

struct OnlyId {
    std::string id;
    std::string line;
    void accept(IVisitor& visitor) { visitor.visitString("line", line, Attributes<std::string>(kContextIdentity, 0)); }
};

TEST(ObjectWrapper, AccessorsGiveMembersOrPresentEmptyTexts)
{
    OnlyId record{"42", "text"};
    ObjectWrapper<OnlyId> wrapper(record);
    ASSERT_TRUE(wrapper.id().has_value());
    EXPECT_EQ(*wrapper.id(), "42");
    ASSERT_TRUE(wrapper.href().has_value());
    EXPECT_EQ(*wrapper.href(), "");
    ASSERT_TRUE(wrapper.type().has_value());
    EXPECT_EQ(*wrapper.type(), "");
}

TEST(VectorWrapper, RemoveItemTakesOnlyTheFirstMatch)
{
    const struct {
        std::vector<std::string> before;
        std::string id;
        bool removed;
        std::vector<std::string> after;
    } cases[] = {
        {{"a", "b", "a"}, "a", true, {"b", "a"}},
        {{"a", "b"}, "c", false, {"a", "b"}},
        {{"A"}, "a", false, {"A"}},
        {{}, "", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts = c.before;
        VectorWrapper<std::string> wrapper(texts);
        EXPECT_EQ(wrapper.removeItem(c.id), c.removed) << c.id;
        EXPECT_EQ(texts, c.after) << c.id;
    }
    std::vector<Inner> records(3);
    records[0].id = "x";
    records[1].id = "y";
    records[2].id = "y";
    records[2].name = "last";
    VectorWrapper<Inner> wrapper(records);
    EXPECT_TRUE(wrapper.removeItem("y"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, "last");
}

// Counts calls and fills nothing.
struct CountingVisitor : IVisitor {
    int objects = 0;
    int strings = 0;
    uint32_t lastContexts = 99;
    void visitObject(const std::string& name, IObject& object, const Attributes<std::string>& a) override
    {
        EXPECT_EQ(name, "item");
        lastContexts = a.contexts;
        ++objects;
    }
    void visitString(const std::string& name, std::string& value, const Attributes<std::string>& a) override
    {
        EXPECT_EQ(name, "item");
        lastContexts = a.contexts;
        ++strings;
    }
};

TEST(VectorWrapper, AppendItemAddsADefaultElementWhateverTheVisitorDid)
{
    std::vector<Inner> records;
    VectorWrapper<Inner> wrapper(records);
    CountingVisitor visitor;
    wrapper.appendItem(visitor);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "inner");
    EXPECT_EQ(visitor.lastContexts, 0u);
    wrapper.acceptItems(visitor);
    EXPECT_EQ(visitor.objects, 2);
    EXPECT_EQ(visitor.lastContexts, kWrittenElementContexts);
    std::vector<std::string> empty;
    VectorWrapper<std::string> texts(empty);
    texts.acceptItems(visitor);
    EXPECT_EQ(visitor.strings, 0);
}

struct ThrowingVisitor : IVisitor {
    IVectorWrapper* seen = nullptr;
    void visitArray(const std::string&, std::unique_ptr<IVectorWrapper>& array, const Attributes<std::string>&) override
    {
        seen = array.get();
        throw std::runtime_error("stop");
    }
    void visitObject(const std::string& name, IObject&, const Attributes<std::string>&) override
    {
        if (name == "item") {
            throw std::runtime_error("element");
        }
    }
};

TEST(VectorWrapper, ThrowingVisitLeavesTheListUnchanged)
{
    AllKinds record;
    record.items.resize(1);
    ThrowingVisitor visitor;
    ObjectWrapper<AllKinds> wrapper(record);
    EXPECT_THROW(visitor.visit(wrapper), std::runtime_error);
    EXPECT_NE(visitor.seen, nullptr);
    std::vector<Inner> list(2);
    VectorWrapper<Inner> vector(list);
    EXPECT_THROW(vector.appendItem(visitor), std::runtime_error);
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace vexor::test
