// The plug-in records read from the plug-in manager's XML replies: golden replies field by field, the
// reading rules of attributes, elements, numbers and flags, and what a hostile document cannot do (deep
// nesting, endless lists, declared entities, numbers beyond 32 bits).
#include "client/views/plugins/plugin_xml_reader.h"

#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

namespace {

std::string pluginFixture(const std::string& name)
{
    return vexor::test::readFile(vexor::test::dataDir() + "/client_macros/" + name);
}

// A text that does not parse is reported here together with the text itself, but the test runs on
// with the document as the parser left it: the function returns a value, so the fatal ASSERT form
// cannot be used.
pugi::xml_document pluginDocument(const std::string& text)
{
    pugi::xml_document document;
    EXPECT_TRUE(parsePluginReply(text, document)) << text;
    return document;
}

// The root element must be called setting, because the record is read from the child of that name
// and not from the document node.
reflect::PluginSetting pluginSettingFrom(const std::string& xml)
{
    pugi::xml_document document = pluginDocument(xml);
    reflect::PluginSetting setting;
    XmlDeserializer::deserialize(document.child("setting"), setting);
    return setting;
}

// Counts the warnings logged while it lives.
class PluginReaderLog {
public:
    // The logger is one instance for the whole process, so the sink has to come off again in the
    // destructor or it would go on collecting lines from later tests. The sink already exists
    // here, since member initializers run before the constructor body.
    PluginReaderLog() { vms_common::logger::Logger::instance().addSink(sink_); }
    ~PluginReaderLog() { vms_common::logger::Logger::instance().removeSink(sink_); }
    // The count runs from the construction of this object and is not reset by asking, so a second
    // check in the same test sees the earlier warnings too. The conditional binds weaker than the
    // and, so a line counts only if both its kind and its text match.
    size_t warnings(const std::string& part) const
    {
        size_t count = 0;
        for (const auto& line : sink_->lines()) {
            count += line.kind == "warning" && line.text.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

private:
    std::shared_ptr<vexor::test::RecordingLogSink> sink_ = std::make_shared<vexor::test::RecordingLogSink>();
};

// The user's locale while it lives (CI runs the number tests once more under de_DE.UTF-8).
class PluginUserLocale {
public:
    // The call with a null pointer only asks for the current locale. Its answer may be overwritten
    // by the next setlocale, so it is copied into before_ before the body switches to the locale
    // of the environment. That switch returns null when the locale is not installed, which leaves
    // ok false for the test to assert on.
    PluginUserLocale() : before_(std::setlocale(LC_ALL, nullptr)) { ok = std::setlocale(LC_ALL, "") != nullptr; }
    // The locale belongs to the process, so without this step the tests that follow would run
    // under the user's number format.
    ~PluginUserLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    bool ok = false;

private:
    std::string before_;
};

}  // namespace

TEST(PluginRecords_parser, GoldenPluginListReadsFieldByField)
{
    pugi::xml_document document = pluginDocument(pluginFixture("plugin_list.xml"));
    reflect::PluginList list;
    // The document node itself stands for the record here: its root element is the pluginlist
    // member, so passing the root element instead would look for a pluginlist one level too deep.
    XmlDeserializer::deserialize(document, list);

    // Sizes are asserted and not just expected, because the lines below index into the list and
    // would read past its end if it were shorter.
    ASSERT_EQ(list.pluginlist.size(), 5u);
    const reflect::Plugin& lights = list.pluginlist[0];
    EXPECT_EQ(lights.name, "lights");
    EXPECT_EQ(lights.settingspath, "/plugins/lights/getsettings");
    ASSERT_EQ(lights.commandlist.size(), 1u);
    EXPECT_EQ(lights.commandlist[0].type, "actions");
    EXPECT_EQ(lights.commandlist[0].get, "/plugins/lights/getactions");

    // The same fields given as child elements.
    const reflect::Plugin& lights2 = list.pluginlist[1];
    EXPECT_EQ(lights2.name, "Lights2");
    EXPECT_EQ(lights2.settingspath, "/plugins/lights2/getsettings");
    ASSERT_EQ(lights2.commandlist.size(), 2u);
    EXPECT_EQ(lights2.commandlist[0].type, "settings");
    EXPECT_EQ(lights2.commandlist[1].type, "actions");
    EXPECT_EQ(lights2.commandlist[1].get, "/plugins/lights2/getactions");
    EXPECT_EQ(lights2.commandlist[1].delete_, "remove");
    EXPECT_EQ(lights2.commandlist[1].update, "");

    const reflect::Plugin& gate = list.pluginlist[2];
    EXPECT_EQ(gate.name, "Gate");
    EXPECT_EQ(gate.settingspath, "");
    ASSERT_EQ(gate.commandlist.size(), 3u);
    EXPECT_EQ(gate.commandlist[0].get, "");
    EXPECT_EQ(gate.commandlist[2].type, "signals");
    EXPECT_EQ(list.pluginlist[4].name, "Calendar");
    EXPECT_EQ(list.pluginlist[4].commandlist.size(), 3u);

    // The base fields are never read.
    EXPECT_EQ(list.pluginlist[2].commandlist[0].id, "");
    // Command has a type of its own that hides the one inherited from Object, so the inherited one
    // is reachable only by its qualified name. The reader fills the former and leaves the latter
    // empty.
    EXPECT_EQ(list.pluginlist[2].commandlist[0].Object::type, "");
}

TEST(PluginRecords_parser, GoldenSettingsReplyReadsAfterWrapping)
{
    pugi::xml_document document = pluginDocument(pluginFixture("plugin_settings.xml"));
    const reflect::PluginSettings settings = readPluginSettingsReply(document);

    EXPECT_EQ(settings.name, "Lights actions");
    ASSERT_EQ(settings.groups.size(), 2u);
    // Groups keep the order of the reply: 5 comes before 2. The id is a number declared by the
    // group, separate from the text id in Object, which stays empty.
    EXPECT_EQ(settings.groups[0].id, 5);
    EXPECT_EQ(settings.groups[0].name, "Relays");
    EXPECT_EQ(settings.groups[0].Object::id, "");
    EXPECT_EQ(settings.groups[1].id, 2);
    ASSERT_EQ(settings.groups[0].subgroups.size(), 2u);
    ASSERT_EQ(settings.groups[1].subgroups.size(), 2u);
    EXPECT_EQ(settings.groups[0].subgroups[0].name, "SwitchOn");
    EXPECT_EQ(settings.groups[0].subgroups[0].id, 51);
    EXPECT_EQ(settings.groups[0].subgroups[1].name, "SwitchOff");
    EXPECT_EQ(settings.groups[1].subgroups[0].name, "Evening");
    EXPECT_EQ(settings.groups[1].subgroups[1].name, "Night");

    const auto& relays = settings.groups[0].subgroups[0].settings;
    ASSERT_EQ(relays.size(), 2u);
    const reflect::PluginSetting& port = relays[0];
    EXPECT_EQ(port.id_, 7);
    EXPECT_EQ(port.name, "port");
    EXPECT_EQ(port.type, "integer");
    // The value stays text even where the type says integer; only fields such as min and max are
    // turned into numbers.
    EXPECT_EQ(port.value, "8080");
    EXPECT_EQ(port.min, 1);
    EXPECT_EQ(port.max, 65535);
    EXPECT_TRUE(port.show);
    EXPECT_TRUE(port.enable);
    EXPECT_FALSE(port.wildcard);
    EXPECT_EQ(port.help, "");
    EXPECT_EQ(port.title, "");
    EXPECT_EQ(port.default_, "");
    EXPECT_TRUE(port.optionlist.empty());
    EXPECT_EQ(port.relatedsetting.name, "");
    EXPECT_TRUE(port.relatedsetting.conditions.empty());

    const reflect::PluginSetting& mode = relays[1];
    EXPECT_EQ(mode.id_, 8);
    EXPECT_EQ(mode.type, "list");
    EXPECT_EQ(mode.default_, "a");
    EXPECT_EQ(mode.help, "How the relay switches");
    EXPECT_EQ(mode.title, "Mode");
    EXPECT_TRUE(mode.show);
    EXPECT_FALSE(mode.enable);
    ASSERT_EQ(mode.optionlist.size(), 2u);
    EXPECT_EQ(mode.optionlist[1].id_, 2);
    EXPECT_EQ(mode.optionlist[1].value, "b");
    EXPECT_EQ(mode.optionlist[1].description, "Hold & keep");
    EXPECT_EQ(mode.relatedsetting.name, "duration");
    ASSERT_EQ(mode.relatedsetting.conditions.size(), 2u);
    EXPECT_EQ(mode.relatedsetting.conditions[0].value, "a");
    ASSERT_EQ(mode.relatedsetting.conditions[0].optionlist.size(), 1u);
    EXPECT_EQ(mode.relatedsetting.conditions[0].optionlist[0].description, "1 s");
    EXPECT_TRUE(mode.relatedsetting.conditions[1].optionlist.empty());

    ASSERT_EQ(settings.groups[1].subgroups[0].settings.size(), 1u);
    EXPECT_EQ(settings.groups[1].subgroups[0].settings[0].value, "Hall");
}

TEST(PluginRecords_parser, SettingsReplyWithoutSettingsElementIsEmpty)
{
    // The group sits directly in result, with no settings element around it, so it must not be
    // picked up as if it belonged to one.
    pugi::xml_document document = pluginDocument("<result><group id='1'/></result>");
    const reflect::PluginSettings settings = readPluginSettingsReply(document);
    EXPECT_EQ(settings.name, "");
    EXPECT_TRUE(settings.groups.empty());

    pugi::xml_document broken;
    // A reply cut off before its closing tags is refused, and reading the document anyway gives no
    // groups, so a caller that overlooks the false result gets an empty record and not half of
    // one.
    EXPECT_FALSE(parsePluginReply("<settings><group>", broken));
    EXPECT_TRUE(readPluginSettingsReply(broken).groups.empty());
}

TEST(PluginRecords_parser, AttributeWinsOverElementEvenWhenEmpty)
{
    // What decides is whether the attribute is there, not whether it holds text: the empty name
    // attribute hides the element with port in it, while help has no attribute and so falls back
    // to its element.
    const reflect::PluginSetting both =
        pluginSettingFrom("<setting name='' title='T'><name>port</name><title>ignored</title><help>h</help></setting>");
    EXPECT_EQ(both.name, "");
    EXPECT_EQ(both.title, "T");
    EXPECT_EQ(both.help, "h");

    // Text is kept as it is, without trimming; an element of only blanks reads empty.
    const reflect::PluginSetting blanks = pluginSettingFrom("<setting><name> a b </name><help>   </help></setting>");
    EXPECT_EQ(blanks.name, " a b ");
    EXPECT_EQ(blanks.help, "");

    // The content of a CDATA section is plain text, so the b tags arrive as characters and are not
    // taken for a child element.
    const reflect::PluginSetting cdata = pluginSettingFrom("<setting><help><![CDATA[<b>bold</b>]]></help></setting>");
    EXPECT_EQ(cdata.help, "<b>bold</b>");
}

TEST(PluginRecords_parser_numbers, IntegerTexts)
{
    PluginUserLocale locale;
    ASSERT_TRUE(locale.ok);
    struct Case {
        const char* text;
        int expected;
    };
    // Reading is decimal and stops at the first character that does not belong to the number: 3.9
    // gives 3, and 0x1F gives 0 because it ends at the x. A sign must touch its digits, so "- 4"
    // gives 0. The smallest value is written as a difference because 2147483648 by itself does not
    // fit an int.
    const Case cases[] = {
        {"-5", -5},
        {"  12", 12},
        {"+3", 3},
        {"12abc", 12},
        {"3.9", 3},
        {"0x1F", 0},
        {"abc", 0},
        {"", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"- 4", 0},
    };
    for (const Case& c : cases) {
        // The text goes unescaped between single quotes, so a new case must not contain a single
        // quote, an ampersand or a less-than sign.
        const reflect::PluginSetting setting = pluginSettingFrom(std::string("<setting min='") + c.text + "'/>");
        EXPECT_EQ(setting.min, c.expected) << c.text;
    }
}

TEST(PluginRecords_parser_numbers, NumberBeyond32BitsLeavesTheMemberAndIsLoggedOnce)
{
    PluginUserLocale locale;
    ASSERT_TRUE(locale.ok);
    PluginReaderLog log;
    reflect::ConditionalOption condition;
    pugi::xml_document wrapped = pluginDocument(
        "<c><optionlist><o id='99999999999'/><o id='2147483648'/><o id='-2147483649'/><o id='4'/></optionlist></c>");
    XmlDeserializer::deserialize(wrapped.child("c"), condition);
    ASSERT_EQ(condition.optionlist.size(), 4u);
    // The first three ids are out of range, two of them by exactly one, and their members keep the
    // initial 0 instead of being wrapped or clamped. The fourth shows that reading goes on after a
    // rejected number.
    EXPECT_EQ(condition.optionlist[0].id_, 0);
    EXPECT_EQ(condition.optionlist[1].id_, 0);
    EXPECT_EQ(condition.optionlist[2].id_, 0);
    EXPECT_EQ(condition.optionlist[3].id_, 4);
    // Three numbers were rejected but one warning is logged, because they fell within a single
    // deserialize call.
    EXPECT_EQ(log.warnings("does not fit 32 bits"), 1u);

    // A record already holding a value keeps it.
    reflect::PluginSetting setting;
    setting.max = 77;
    // The temporary document lives until the end of this statement, which is long enough for the
    // node taken from it. A node kept in a variable would outlast its document.
    XmlDeserializer::deserialize(pluginDocument("<s max='99999999999'/>").child("s"), setting);
    EXPECT_EQ(setting.max, 77);
    // The total is now 2: a new deserialize call may warn again, so the limit holds for one read
    // and not for the whole process.
    EXPECT_EQ(log.warnings("does not fit 32 bits"), 2u);
}

TEST(PluginRecords_parser, FlagTexts)
{
    // Flags read as every bool text of the client does: "1", "-1" and "true", trimmed, in any case.
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {{"true", true}, {"True", true}, {"1", true}, {" -1 ", true},
                          {"yes", false}, {"0", false},   {"", false}, {"false", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(pluginSettingFrom(std::string("<setting show='") + c.text + "'/>").show, c.expected) << c.text;
    }
}

TEST(PluginRecords_parser, ListItemsAreEveryChildWhateverItsName)
{
    const reflect::PluginSetting setting = pluginSettingFrom(
        "<setting><optionlist><option value='a'/><x value='b'/>stray<![CDATA[c]]><y value='d'/></optionlist>"
        "</setting>");
    // Five children are counted: three elements, the text "stray" and the CDATA section. The last
    // two are nodes without attributes, so they take up places 2 and 3 as records with an empty
    // value, and d lands at index 4.
    ASSERT_EQ(setting.optionlist.size(), 5u);
    EXPECT_EQ(setting.optionlist[0].value, "a");
    EXPECT_EQ(setting.optionlist[1].value, "b");
    EXPECT_EQ(setting.optionlist[2].value, "");
    EXPECT_EQ(setting.optionlist[3].value, "");
    EXPECT_EQ(setting.optionlist[4].value, "d");
}

TEST(PluginRecords_parser, MemberNamesWithUnderscoreMatchWithout)
{
    pugi::xml_document document =
        pluginDocument("<command delete_='no' type='t'><delete>yes</delete><id>9</id><href>h</href></command>");
    reflect::Command command;
    XmlDeserializer::deserialize(document.child("command"), command);
    // The name looked for is the member's without its trailing underscore. The attribute delete_
    // therefore matches nothing, although it is spelled like the member, and the delete element
    // supplies "yes". The id and href elements are present as well and still leave their members
    // empty.
    EXPECT_EQ(command.delete_, "yes");
    EXPECT_EQ(command.type, "t");
    EXPECT_EQ(command.Object::type, "");
    EXPECT_EQ(command.id, "");
    EXPECT_EQ(command.href, "");
}

TEST(PluginRecords_parser, NotificationsReadThroughTheSameReader)
{
    pugi::xml_document document = pluginDocument(
        "<result><notifications><notification sender='Lights' type='status' value='3'><message>On</message>"
        "</notification><notification type='Reload'/></notifications></result>");
    reflect::NotificationsResult result;
    XmlDeserializer::deserialize(document.child("result"), result);
    ASSERT_EQ(result.notifications.size(), 2u);
    EXPECT_EQ(result.notifications[0].sender, "Lights");
    EXPECT_EQ(result.notifications[0].message, "On");
    EXPECT_EQ(result.notifications[0].value, 3);
    EXPECT_EQ(result.notifications[1].type, "Reload");

    // This result holds a single plug-in as a nested record and not as a list, so here the element
    // name plugin matters, while the entry of its commandlist may be called c.
    pugi::xml_document one = pluginDocument("<result><plugin name='Lights'><commandlist><c type='a'/></commandlist>"
                                            "</plugin></result>");
    reflect::PluginResult pluginResult;
    XmlDeserializer::deserialize(one.child("result"), pluginResult);
    EXPECT_EQ(pluginResult.plugin.name, "Lights");
    ASSERT_EQ(pluginResult.plugin.commandlist.size(), 1u);
}

TEST(PluginRecords_parser, DeepNestingReadsWithoutHarm)
{
    // Deep enough that a reader calling itself once for each level would be likely to run out of
    // stack.
    constexpr int depth = 100000;
    std::string text = "<settings name='deep'><group><subgroup name='s'>";
    for (int i = 0; i < depth; ++i) {
        text += "<setting>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</setting>";
    }
    text += "</subgroup></group></settings>";
    pugi::xml_document document = pluginDocument(text);
    const reflect::PluginSettings settings = readPluginSettingsReply(document);
    EXPECT_EQ(settings.name, "deep");
    ASSERT_EQ(settings.groups.size(), 1u);
    ASSERT_EQ(settings.groups[0].subgroups.size(), 1u);
    // Only the outermost setting is a record; what it nests is no member of any.
    ASSERT_EQ(settings.groups[0].subgroups[0].settings.size(), 1u);
    EXPECT_EQ(settings.groups[0].subgroups[0].settings[0].name, "");
}

TEST(PluginRecords_parser, ListStopsAtTenThousandEntriesLoggedOnce)
{
    PluginReaderLog log;
    std::string text = "<pluginlist>";
    // One plug-in more than the limit, named p0 to p10000, so that exactly the last one is dropped
    // and p9999 ends the list.
    for (size_t i = 0; i < XmlDeserializer::kMaxListEntries + 1; ++i) {
        text += "<plugin name='p" + std::to_string(i) + "'><commandlist>";
        // Only the first plug-in gets an overlong list of its own, with 10005 commands. It is cut
        // to 10000 without using up room in the outer list, so the limit counts for each list
        // separately.
        if (i == 0) {
            for (size_t j = 0; j < XmlDeserializer::kMaxListEntries + 5; ++j) {
                text += "<c/>";
            }
        }
        text += "</commandlist></plugin>";
    }
    text += "</pluginlist>";
    pugi::xml_document document = pluginDocument(text);
    reflect::PluginList list;
    XmlDeserializer::deserialize(document, list);
    ASSERT_EQ(list.pluginlist.size(), XmlDeserializer::kMaxListEntries);
    EXPECT_EQ(list.pluginlist.back().name, "p9999");
    EXPECT_EQ(list.pluginlist.front().commandlist.size(), XmlDeserializer::kMaxListEntries);
    // Two lists were cut in this read, yet one warning is logged. The number is part of the
    // expected text, so a change of kMaxListEntries needs a change here and at p9999.
    EXPECT_EQ(log.warnings("stops at 10000 entries"), 1u);
}

TEST(PluginRecords_parser, DeclaredEntitiesAreNeverExpanded)
{
    // Expanding b would give eight times ten letters, 80 characters from four. The reference stays
    // as written instead, while the predefined lt and gt and the numeric reference 65, an A, are
    // decoded as usual.
    const std::string text = "<!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                             "<setting name='&b;' title='&lt;&#65;&gt;'/>";
    const reflect::PluginSetting setting = pluginSettingFrom(text);
    EXPECT_EQ(setting.name, "&b;");
    EXPECT_EQ(setting.title, "<A>");
}

TEST(PluginRecords, SettingsUpdateOrdersGroupsAndNames)
{
    reflect::PluginSettingsUpdate update;
    // The calls come in neither group nor name order, so the sorted result below cannot be an
    // accident: group 2 precedes 5 and a precedes b.
    update.set(5, "b", "1");
    update.set(2, "z", "2");
    update.set(5, "a", "3");
    // The same group and name a second time replaces the value "1" and adds no entry, so group 5
    // ends with two names.
    update.set(5, "b", "4");
    ASSERT_EQ(update.groups.size(), 2u);
    EXPECT_EQ(update.groups.begin()->first, 2);
    const auto& five = update.groups.at(5);
    ASSERT_EQ(five.size(), 2u);
    EXPECT_EQ(five.begin()->first, "a");
    EXPECT_EQ(five.at("b"), "4");
}
