#include "common/base/xml/xml_document.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(PugiXmlDocument, NewDocumentStartsWithDeclarationAndRoot)
{
    PugiXmlDocument doc("cfg");
    EXPECT_EQ(doc.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfg />\n");
    EXPECT_EQ(doc.toString(pugi::format_raw), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfg/>");
    EXPECT_EQ(PugiXmlDocument().toString(pugi::format_raw), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(PugiXmlDocument("r", "ISO-8859-1").toString(pugi::format_raw),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>");
}

TEST(PugiXmlDocument, IndentsWithOneTabPerLevel)
{
    PugiXmlDocument doc("cfg");
    PugiXmlDocument::addString(PugiXmlDocument::addElement(doc.addRootChild("a"), "b"), "c", "x", false);
    EXPECT_EQ(doc.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfg>\n\t<a>\n\t\t<b>\n\t\t\t<c>x</c>\n"
                              "\t\t</b>\n\t</a>\n</cfg>\n");
    EXPECT_EQ(PugiXmlDocument::nodeToString(doc.currentRoot().child("a"), pugi::format_raw), "<a><b><c>x</c></b></a>");
}

TEST(PugiXmlDocument, RootReusesExistingElementWhileCreateRootAlwaysAdds)
{
    PugiXmlDocument doc;
    ASSERT_TRUE(doc.loadString("<cfg><x/></cfg>"));
    PugiXmlDocument again;
    again.append_copy(doc.first_child());
    pugi::xml_node found = again.root("cfg");
    EXPECT_TRUE(found.child("x"));
    EXPECT_EQ(again.root("cfg"), found);

    PugiXmlDocument two("cfg");
    two.createRoot("cfg");
    EXPECT_EQ(two.toString(pugi::format_raw), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfg/><cfg/>");
}

TEST(PugiXmlDocument, FindPathSkipsEmptyNamesAndStopsAtMissingSteps)
{
    PugiXmlDocument doc("root");
    pugi::xml_node a = doc.addRootChild("a");
    PugiXmlDocument::addString(a, "c", "value", true);
    EXPECT_EQ(PugiXmlDocument::findPath(doc.currentRoot(), "a", "", "c", ""), a.child("c"));
    EXPECT_EQ(PugiXmlDocument::findPathValue(doc.currentRoot(), "a", "", "c"), "value");
    EXPECT_FALSE(PugiXmlDocument::findPath(doc.currentRoot(), "a", "missing", "c"));
    EXPECT_EQ(PugiXmlDocument::findPathValue(doc.currentRoot(), "a", "missing", "c"), "");
    EXPECT_EQ(PugiXmlDocument::findPathValue(doc.currentRoot(), "nothing"), "");
}

TEST(PugiXmlDocument, TextIsEscapedOrKeptInCdataAndReadsBack)
{
    for (bool cdata : {true, false}) {
        SCOPED_TRACE(cdata);
        PugiXmlDocument doc("r");
        PugiXmlDocument::addText(doc.currentRoot(), "t", "a<b", cdata);
        const std::string text = doc.toString(pugi::format_raw);
        EXPECT_NE(text.find(cdata ? "<t><![CDATA[a<b]]></t>" : "<t>a&lt;b</t>"), std::string::npos) << text;
        PugiXmlDocument back;
        ASSERT_TRUE(back.loadString(text));
        EXPECT_EQ(PugiXmlDocument::findPathValue(back.currentRoot(), "t"), "a<b");
    }
}

TEST(PugiXmlDocument, BoolsAndNumbersAsText)
{
    PugiXmlDocument doc("r");
    pugi::xml_node data = PugiXmlDocument::addBool(doc.currentRoot(), "on", true);
    EXPECT_EQ(data.type(), pugi::node_pcdata);
    PugiXmlDocument::addBool(doc.currentRoot(), "off", false);
    PugiXmlDocument::addChild(doc.currentRoot(), "neg", int32_t{-2147483647 - 1}, false);
    PugiXmlDocument::addChild(doc.currentRoot(), "big", uint64_t{18446744073709551615ULL}, true);
    EXPECT_EQ(doc.toString(pugi::format_raw),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><on>true</on><off>false</off><neg>-2147483648</neg>"
              "<big><![CDATA[18446744073709551615]]></big></r>");
}

TEST(PugiXmlDocument, NullNodesAddNothing)
{
    PugiXmlDocument doc;
    pugi::xml_node none = doc.addRootChild("x");
    EXPECT_FALSE(none);
    EXPECT_FALSE(PugiXmlDocument::addElement(none, "y"));
    EXPECT_FALSE(PugiXmlDocument::addString(none, "y", "v", false));
    EXPECT_FALSE(PugiXmlDocument::addBool(none, "y", true));
    EXPECT_FALSE(PugiXmlDocument::addChild(none, "y", int32_t{1}, false));
    EXPECT_EQ(doc.toString(pugi::format_raw), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

TEST(PugiXmlDocument, CopiesAreIndependentAndRememberTheirRoot)
{
    PugiXmlDocument doc("cfg");
    doc.addRootChild("a");
    PugiXmlDocument copy(doc);
    copy.addRootChild("b");
    EXPECT_TRUE(copy.currentRoot().child("a"));
    EXPECT_TRUE(copy.currentRoot().child("b"));
    EXPECT_FALSE(doc.currentRoot().child("b"));
    PugiXmlDocument assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.currentRoot().name(), "cfg");
    EXPECT_TRUE(assigned.currentRoot().child("b"));
}

TEST(PugiXmlDocument, ConstructedFromNodeCopiesItsChildren)
{
    PugiXmlDocument source;
    ASSERT_TRUE(source.loadString("<item id=\"1\"><a>x</a><b/></item>"));
    PugiXmlDocument doc(source.currentRoot());
    EXPECT_EQ(doc.toString(pugi::format_raw), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><item><a>x</a><b/></item>");
}

// Loading replaces everything, including the declaration the constructor added; a text that does not
// parse is reported by the result.
TEST(PugiXmlDocument_parser, LoadingReportsParseErrorsAndReplacesContent)
{
    PugiXmlDocument doc("old");
    EXPECT_TRUE(doc.loadString("<?xml version=\"1.0\"?><new><x/></new>"));
    EXPECT_STREQ(doc.currentRoot().name(), "new");
    EXPECT_FALSE(doc.child("old"));

    const std::string broken[] = {"", "<a><b></a>", "<a", "not xml", "<a></a><"};
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        PugiXmlDocument d;
        EXPECT_FALSE(d.loadString(text));
        EXPECT_FALSE(d.loadBuffer(text.data(), text.size()));
    }
}

TEST(PugiXmlDocument_parser, LoadFileDetectsEncoding)
{
    vexor::test::TempDir dir;
    // UTF-16 LE with a byte order mark: <r>ä</r>
    const std::string utf16("\xff\xfe<\0r\0>\0\xe4\0<\0/\0r\0>\0", 18);
    vexor::test::writeFile(dir.file("u16.xml"), utf16);
    PugiXmlDocument doc;
    ASSERT_TRUE(doc.loadFile(dir.file("u16.xml")));
    EXPECT_STREQ(doc.currentRoot().child_value(), "\xc3\xa4");
    EXPECT_FALSE(doc.loadFile(dir.file("missing.xml")));
}

}  // namespace
