/*
 * Checks a record made of a name, a text and a map of named parameters, each holding its value and
 * its type as strings. Typed setters write numbers as text and typed getters convert that text
 * back, without regard to the type label. The XML form is compared with literal text and also read
 * back, and text that does not parse must leave the record alone. The remaining tests cover
 * copying, assignment over existing entries and the entry named "value".
 */
#include "common/base/parameters/named_parameters.h"
#include "common/base/xml/xml_document.h"

#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using kova::NamedParameters;

TEST(NamedParameters, SetReplacesValueAndType)
{
    NamedParameters p;
    p.setParameter("x", "integer", "1");
    p.setString("x", "a");
    ASSERT_EQ(p.parameters.size(), 1u);
    EXPECT_EQ(p.parameters.at("x").value, "a");
    EXPECT_EQ(p.parameters.at("x").type, "string");
}

TEST(NamedParameters_numbers, TypedSettersWriteLocaleFreeTexts)
{
    NamedParameters p;
    p.setInteger("i", -42);
    // The largest uint64_t: taken through a signed type it would be written as -1.
    p.setInteger("u", uint64_t{18446744073709551615ULL});
    p.setDouble("d", 0.1);
    p.setDouble("e", -1234.5);
    p.setParameter("n", "integer", 7);
    EXPECT_EQ(p.getString("i"), "-42");
    EXPECT_EQ(p.parameters.at("i").type, "integer");
    EXPECT_EQ(p.getString("u"), "18446744073709551615");
    // 0.1 has no exact binary form, so it takes 17 significant digits to read the same double
    // back; -1234.5 is exact and stays short.
    EXPECT_EQ(p.getString("d"), "0.10000000000000001");
    EXPECT_EQ(p.parameters.at("d").type, "double");
    EXPECT_EQ(p.getString("e"), "-1234.5");
    EXPECT_EQ(p.getString("n"), "7");
}

TEST(NamedParameters_numbers, TypedGettersConvertWhateverTheType)
{
    NamedParameters p;
    p.setString("abc", "abc");
    p.setString("num", "12");
    p.setString("real", "2.5");
    int i = 99;
    // The return value tells whether the parameter exists, not whether its text is a number: "abc"
    // gives true and overwrites 99 with 0.
    EXPECT_TRUE(p.getInteger("abc", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(p.getInteger("num", i));
    EXPECT_EQ(i, 12);
    i = 99;
    // An absent parameter leaves the variable alone, so a caller can put its default there first.
    EXPECT_FALSE(p.getInteger("absent", i));
    EXPECT_EQ(i, 99);

    double d = 5;
    EXPECT_TRUE(p.getDouble("real", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(p.getDouble("abc", d));
    EXPECT_EQ(d, 0);
    d = 5;
    EXPECT_FALSE(p.getDouble("absent", d));
    EXPECT_EQ(d, 5);

    std::string s = "keep";
    EXPECT_FALSE(p.getValue("absent", s));
    EXPECT_EQ(s, "keep");
    // getString cannot report absence: a missing parameter reads the same as an empty one.
    EXPECT_EQ(p.getString("absent"), "");
}

TEST(NamedParameters, GetBoolFollowsTheProjectBoolTexts)
{
    // Not every non-zero number counts as true: "1" and "-1" do, "2" does not. "yes" is false as
    // well, while " True " shows that case and surrounding spaces are ignored.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"1", true},  {"-1", true}, {"true", true},   {"TRUE", true}, {" True ", true}, {"t", true},
                 {"on", true}, {"0", false}, {"false", false}, {"yes", false}, {"", false},      {"2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NamedParameters p;
        p.setString("b", c.text);
        // Starting from the opposite of the expected value catches a getBool that returns true
        // without writing anything.
        bool value = !c.expected;
        ASSERT_TRUE(p.getBool("b", value));
        EXPECT_EQ(value, c.expected);
    }
    NamedParameters empty;
    bool untouched = true;
    EXPECT_FALSE(empty.getBool("b", untouched));
    EXPECT_TRUE(untouched);
}

TEST(NamedParameters, XmlFormIsOneLineWithCdata)
{
    NamedParameters action;
    action.name = "action";
    action.text = "switchlayout";
    action.setString("layout", "Main");
    // The record's name becomes the root element, while its text goes into the child element
    // called name.
    EXPECT_EQ(action.toXml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><action><name><![CDATA[switchlayout]]></name><parameters>"
              "<parameter name=\"layout\" type=\"string\"><![CDATA[Main]]></parameter></parameters></action>");

    NamedParameters none;
    none.name = "signal";
    EXPECT_EQ(none.toXml(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><signal><name><![CDATA[]]></name><parameters/></signal>");
    // Without a name there is no root element to write, so only the declaration is left.
    NamedParameters nameless;
    EXPECT_EQ(nameless.toXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

TEST(NamedParameters_parser, ValuesSurviveTheXmlRoundTrip)
{
    NamedParameters p;
    p.name = "action";
    p.text = "a & <b>";
    // Values that plain XML would change or break: "]]>" ends a CDATA section early, and a parser
    // turns a raw "\r\n" into "\n".
    const std::string values[] = {
        "<", "&amp;", "line\nbreak", "crlf\r\nbreak", "end ]]> of cdata", "\"quoted\"", "\xc3\xa4\xe2\x82\xac", ""};
    int n = 0;
    for (const std::string& v : values) {
        p.setString("v" + std::to_string(n++), v);
    }
    p.setParameter("untyped", "", "x");

    NamedParameters back;
    ASSERT_TRUE(back.loadFromXmlText(p.toXml()));
    EXPECT_EQ(back.name, "action");
    EXPECT_EQ(back.text, "a & <b>");
    // The counter restarts so that v0 to v7 meet the same values in the same order as when they
    // were set.
    n = 0;
    for (const std::string& v : values) {
        EXPECT_EQ(back.getString("v" + std::to_string(n++)), v);
    }
    // An empty type comes back as "string", whereas an element with no type attribute at all loads
    // with an empty type.
    EXPECT_EQ(back.parameters.at("untyped").type, "string");
}

TEST(NamedParameters_parser, ParametersStartAtTheFirstParameterElement)
{
    NamedParameters p;
    ASSERT_TRUE(p.loadFromXmlText(
        "<action><name>run</name><parameters><skip name=\"s\"/><parameter name=\"a\" type=\"integer\">1</parameter>"
        "<other name=\"b\">2</other><parameter name=\"a\">3</parameter><parameter>4</parameter></parameters>"
        "</action>"));
    EXPECT_EQ(p.name, "action");
    EXPECT_EQ(p.text, "run");
    // "skip" comes before the first "parameter" and is not read; later siblings are, whatever their name.
    ASSERT_EQ(p.parameters.size(), 3u);
    // The second "a" replaces the first one whole: the value becomes 3, and the type "integer" is
    // gone because the later element has none.
    EXPECT_EQ(p.getString("a"), "3");
    EXPECT_EQ(p.parameters.at("a").type, "");
    EXPECT_EQ(p.getString("b"), "2");
    // An element without a name attribute is kept under the empty name, which makes it the third
    // entry beside "a" and "b".
    EXPECT_EQ(p.getString(""), "4");
    EXPECT_EQ(p.parameters.count("s"), 0u);
}

TEST(NamedParameters_parser, NullNodeClearsParametersButKeepsNameAndText)
{
    NamedParameters p;
    p.name = "action";
    p.text = "x";
    p.setString("k", "v");
    // A default-constructed xml_node is the null node of pugixml. Loading it empties the map,
    // unlike a text that fails to parse, which leaves the parameters in place.
    p.loadFromXml(pugi::xml_node());
    EXPECT_TRUE(p.parameters.empty());
    EXPECT_EQ(p.name, "action");
    EXPECT_EQ(p.text, "x");
}

// Text from a server that does not parse is rejected whole, logged, and leaves the record as it was.
TEST(NamedParameters_parser, TextThatDoesNotParseIsRejectedAndLogged)
{
    // The second text breaks off after a complete parameter, so a loader that filled the record
    // while parsing would show up as a changed name.
    const std::string broken[] = {"", "<action><name>x</name><parameters><parameter name=\"a\">1</parameter>",
                                  "<action><name>x</nam></action>", "garbage"};
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        NamedParameters p;
        p.name = "before";
        p.setString("k", "v");
        // A new capture for each text, so that a warning from an earlier one cannot satisfy the
        // check.
        vexor::test::ScopedLogCapture log;
        EXPECT_FALSE(p.loadFromXmlText(text));
        EXPECT_EQ(p.name, "before");
        EXPECT_EQ(p.getString("k"), "v");
        EXPECT_TRUE(log->contains("warning", "rejected XML text"));
    }
}

TEST(NamedParameters, CopiesAreDeepAndClearEmptiesAll)
{
    NamedParameters a;
    a.name = "n";
    a.text = "t";
    a.setString("k", "1");
    NamedParameters b(a);
    b.setString("k", "2");
    EXPECT_EQ(a.getString("k"), "1");
    NamedParameters c;
    c = a;
    EXPECT_EQ(c.getString("k"), "1");
    c.clear();
    EXPECT_TRUE(c.name.empty());
    EXPECT_TRUE(c.text.empty());
    EXPECT_TRUE(c.parameters.empty());
}

// Assignment over a record that holds other parameters gives exactly what a plain copy gives, whatever the
// two name sets: the same, fewer, more, disjoint, interleaved, one of them empty.
TEST(NamedParameters, AssignmentOverOtherParametersEqualsACopy)
{
    using Names = std::vector<std::string>;
    // Each pair holds the names present before the assignment, then the names in the source.
    const std::vector<std::pair<Names, Names>> cases = {
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"a", "b", "c"}, {"b"}},
        {{"b"}, {"a", "b", "c"}},
        {{"a", "c", "e"}, {"b", "d", "f"}},
        {{"a", "c", "e"}, {"a", "d"}},
        {{}, {"a", "b"}},
        {{"a", "b"}, {}},
        {{"z"}, {"a"}},
        {{"a"}, {"z"}},
    };
    for (const auto& [before, source] : cases) {
        NamedParameters from;
        from.name = "signal";
        from.text = "Motion";
        for (const std::string& key : source) {
            from.setParameter(key, "string", "value of " + key + " long enough to leave the small buffer");
        }
        NamedParameters to;
        to.name = "action";
        for (const std::string& key : before) {
            // Both type and value differ from the source's, so an entry updated only in part is
            // noticed.
            to.setParameter(key, "integer", "old");
        }
        to = from;
        EXPECT_EQ(to.name, "signal");
        EXPECT_EQ(to.text, "Motion");
        // Equal sizes, together with every source name being found below, leave no room for a
        // leftover name.
        ASSERT_EQ(to.parameters.size(), from.parameters.size()) << before.size() << " " << source.size();
        for (const auto& [key, parameter] : from.parameters) {
            ASSERT_EQ(to.parameters.count(key), 1u) << key;
            EXPECT_EQ(to.parameters.at(key).value, parameter.value) << key;
            EXPECT_EQ(to.parameters.at(key).type, "string") << key;
        }
    }
    NamedParameters self;
    self.setString("k", "v");
    const NamedParameters& alias = self;
    // Still a self-assignment, though through a reference: an operator that cleared its target
    // first would lose "k" here.
    self = alias;
    EXPECT_EQ(self.getString("k"), "v");
}

// Action handlers read an action's value through valueText; setValueText always leaves a string.
TEST(NamedParameters, ValueTextIsTheParameterNamedValue)
{
    NamedParameters action;
    action.name = "action";
    action.text = "switchlayout";
    EXPECT_EQ(action.valueText(), "");
    action.setInteger("value", 5);
    EXPECT_EQ(action.valueText(), "5");
    action.setValueText("Main layout");
    EXPECT_EQ(action.valueText(), "Main layout");
    EXPECT_EQ(action.parameters.at("value").type, "string");
    // An empty text keeps the entry instead of removing it, and the entry with its type also
    // survives the XML round trip below.
    action.setValueText("");
    EXPECT_EQ(action.parameters.size(), 1u);
    EXPECT_EQ(action.valueText(), "");
    action.setString("Value", "other");  // names are case-sensitive
    EXPECT_EQ(action.valueText(), "");
    const std::string xml = action.toXml();
    NamedParameters back;
    ASSERT_TRUE(back.loadFromXmlText(xml));
    EXPECT_EQ(back.parameters.at("value").type, "string");
    EXPECT_EQ(back.getString("Value"), "other");
}

}  // namespace
