// Building webhook requests from an action and the event that triggered its macro: event values stay
// inside the URL's path and query values and inside the strings of JSON and XML bodies, the query is sent
// as typed, the "%Signals%" document, the body kinds and the fields read from the parameters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/webhook/action_webhook.h"

namespace {

using vms_common::action_webhook::createUriQueueItem;
using vms_common::action_webhook::fillUrl;
using vms_common::action_webhook::replacePlaceholders;
using vms_common::action_webhook::UriQueueItem;
using vms_common::action_webhook::urlWithoutCredentials;
using vms_common::kova_core::TAction;
using EventParameters = std::map<std::string, std::string>;

// One row of the URL table: a URL as typed in the action, the event values it may draw on, and the
// exact text fillUrl must return. The name becomes the suffix of the generated test's name, so it
// has to be unique and limited to letters, digits and underscores.
struct UrlCase {
    const char* name;
    const char* url;
    EventParameters event;
    const char* expected;
};

class ActionWebhookUrl_parser : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ActionWebhookUrl_parser, ValuesStayInsidePathAndQueryValues)
{
    // fillUrl adds keys to the map it is given, so each row works on a copy; the untouched row is
    // still needed below to work out the expected size.
    EventParameters event = GetParam().event;
    EXPECT_EQ(fillUrl(GetParam().url, event), GetParam().expected);
    // Of the eight standard keys, those the event already holds are not added again, so the growth
    // is eight minus the known ones. With EventId, DeviceId and ServerId given, 3 + 8 - 3 = 8; an
    // empty event gives 0 + 8 - 0 = 8. The keys are added even when the URL has no placeholder at
    // all.
    EXPECT_EQ(
        event.size(), GetParam().event.size() + 8 -
                          [&] {
                              size_t known = 0;
                              for (const char* key : {"EventId", "EventName", "EventValue", "extravalue", "DeviceId",
                                                      "ServerId", "DeviceName", "ServerName"}) {
                                  known += GetParam().event.count(key);
                              }
                              return known;
                          }())
        << "the eight keys are added";
}

// Filling depends on where a placeholder stands. In the path and in query values the event value
// is percent-encoded, so "a&admin=1" becomes "a%26admin%3D1" and remains one value of q. Scheme,
// user, host, query names, flags without "=" and the fragment keep the placeholder text. Id keys
// take digits only: "12" is inserted, while "3&x=1" and "-4" leave nothing behind. What was typed
// in the query is not re-encoded, reordered or merged, so "%2F" and both "a" entries survive; just
// the scheme is lowered to "http".
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionWebhookUrl_parser,
    ::testing::Values(
        UrlCase{"query_value_encoded",
                "http://127.0.0.1:8080/hook?door=%EventName%&x=1",
                {{"EventName", "Front door"}},
                "http://127.0.0.1:8080/hook?door=Front%20door&x=1"},
        UrlCase{"hostile_value",
                "http://127.0.0.1/in/%EventValue%/end?v=%EventValue%",
                {{"EventValue", "x/../y?a#b@evil"}},
                "http://127.0.0.1/in/x%2F..%2Fy%3Fa%23b%40evil/end?v=x%2F..%2Fy%3Fa%23b%40evil"},
        UrlCase{"value_cannot_add_parameters",
                "http://h/p?q=%EventName%",
                {{"EventName", "a&admin=1"}},
                "http://h/p?q=a%26admin%3D1"},
        UrlCase{"query_as_typed", "HTTP://h/p?b=%2F&a=1&a=2&flag&c=%20", {}, "http://h/p?b=%2F&a=1&a=2&flag&c=%20"},
        UrlCase{"names_not_filled",
                "http://h/p?%EventName%=1&flag%EventName%",
                {{"EventName", "n"}},
                "http://h/p?%EventName%=1&flag%EventName%"},
        UrlCase{"host_never_filled", "http://%EventName%/x", {{"EventName", "evil.example"}}, "http://%EventName%/x"},
        UrlCase{"user_never_filled", "http://%EventName%@h:81/x", {{"EventName", "evil"}}, "http://%EventName%@h:81/x"},
        UrlCase{"id_digits_only",
                "http://h/e/%EventId%?d=%DeviceId%&s=%ServerId%",
                {{"EventId", "12"}, {"DeviceId", "3&x=1"}, {"ServerId", "-4"}},
                "http://h/e/12?d=&s="},
        UrlCase{"missing_key_empty", "http://h/?n=%extravalue%", {}, "http://h/?n="},
        UrlCase{"no_scheme", "host/path", {}, "://host/path"}, UrlCase{"empty", "", {}, "://"},
        UrlCase{"fragment_kept_unfilled", "http://h/p#%EventName%", {{"EventName", "x"}}, "http://h/p#%EventName%"},
        UrlCase{"own_placeholder_not_expanded",
                "http://h/%EventName%",
                {{"EventName", "%EventName%"}},
                "http://h/%25EventName%25"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// Credentials are what stands before "@" in the host part. An "@" in the path or the query is
// ordinary text and must survive, so the search has to end where the path begins. The port is
// kept, and the bare "://" of an empty URL passes through unchanged.
TEST(ActionWebhookUrl_parser, LoggedUrlLeavesOutTheCredentials)
{
    EXPECT_EQ(urlWithoutCredentials("https://user:secret@h:8443/p?a=b@c"), "https://h:8443/p?a=b@c");
    EXPECT_EQ(urlWithoutCredentials("http://h/p@x"), "http://h/p@x");
    EXPECT_EQ(urlWithoutCredentials("://"), "://");
}

// Keys compare case-sensitively, so "%eventname%" stays as typed. An inserted value is not scanned
// again: a server called "%ServerName%" would otherwise be replaced by itself over and over.
TEST(ActionWebhook, PlaceholdersArePercentEncodedOrPlainAndNeverExpandedTwice)
{
    EventParameters event{{"EventName", "Front door"}, {"EventId", "42"}, {"ServerName", "%ServerName%"}};
    std::string text = "%EventId% %EventName% %ServerName% %eventname%";
    replacePlaceholders(text, event);
    EXPECT_EQ(text, "42 Front%20door %25ServerName%25 %eventname%");
    // The text is replaced in place, so it is set afresh for the plain form. The same map goes in
    // a second time, now already completed by the first call.
    text = "%EventName%/%ServerName%";
    replacePlaceholders(text, event, vms_common::action_webhook::PlaceholderForm::Plain);
    EXPECT_EQ(text, "Front door/%ServerName%");
    // Three keys were given and the first call added the other five; the second call found all
    // eight and added none.
    EXPECT_EQ(event.size(), 8u);
}

// One row of the body table. The method is also the kind of the action, and an empty expectedType
// goes with an empty expectedBody: the request then carries neither.
struct BodyCase {
    const char* name;
    const char* method;
    const char* body;
    EventParameters event;
    const char* expectedBody;
    const char* expectedType;
};

class ActionWebhookBody_parser : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ActionWebhookBody_parser, BodyKinds)
{
    const BodyCase& c = GetParam();
    // The action's kind doubles as the HTTP method, spelled exactly as in the row; the last row of
    // the table depends on that spelling.
    TAction action(c.method, false);
    action.setString("value", "http://127.0.0.1/hook");
    action.setString("Body", c.body);
    // The macro's name travels as a parameter of the action and comes back as "macro" in the
    // signals document.
    action.setString("macroname", "Door macro");
    EventParameters event = c.event;
    const UriQueueItem item = createUriQueueItem(action, event);
    EXPECT_EQ(item.body, c.expectedBody);
    EXPECT_EQ(item.contentType, c.expectedType);
    // With exceptions turned off, parse returns a discarded value for malformed text, so a bad
    // body fails this one expectation instead of throwing out of the test.
    if (item.contentType == "application/json") {
        EXPECT_FALSE(nlohmann::json::parse(item.body, nullptr, false).is_discarded());
    }
}

// The body kind is judged on the filled text. An EventId of 1,"x":2 is not all digits and is
// dropped, leaving {"id":}, which does not parse and so goes out as text/plain. "%Signals%" counts
// only as the whole body; one leading space turns it into plain text. Its document lists all eight
// keys, empty where the event has none, and an invalid UTF-8 byte becomes the replacement
// character EF BF BD. JSON is rewritten compactly with sorted keys. In plain text a typed
// backslash and n become a line feed. "Post" gets no body, because the method compares by case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionWebhookBody_parser,
    ::testing::Values(
        BodyCase{"signals",
                 "POST",
                 "%Signals%",
                 {{"EventName", "Front door"}, {"EventId", "5"}, {"signaltimestamp", "45000.5"}},
                 R"({"macro":"Door macro","signals":[{"DeviceId":"","DeviceName":"","EventId":"5",)"
                 R"("EventName":"Front door","EventValue":"","ServerId":"","ServerName":"","extravalue":"",)"
                 R"("signaltimestamp":"45000.5"}]})",
                 "application/json"},
        BodyCase{"signals_invalid_utf8",
                 "PUT",
                 "%Signals%",
                 {{"EventValue", "a\xff"}},
                 R"({"macro":"Door macro","signals":[{"DeviceId":"","DeviceName":"","EventId":"","EventName":"",)"
                 "\"EventValue\":\"a\xef\xbf\xbd\",\"ServerId\":\"\",\"ServerName\":\"\",\"extravalue\":\"\"}]}",
                 "application/json"},
        BodyCase{"signals_with_space_is_text", "POST", " %Signals%", {}, " %Signals%", "text/plain"},
        BodyCase{"bare_number", "POST", "42", {}, "42", "application/json"},
        BodyCase{"json_compact_sorted",
                 "UPDATE",
                 "{ \"b\": 1, \"a\": [true, null] }",
                 {},
                 R"({"a":[true,null],"b":1})",
                 "application/json"},
        BodyCase{"json_keeps_escapes",
                 "POST",
                 R"({"text":"a\nb","path":"C:\\new"})",
                 {},
                 R"({"path":"C:\\new","text":"a\nb"})",
                 "application/json"},
        BodyCase{"json_values_escaped",
                 "POST",
                 R"({"name":"%EventName%","id":%EventId%,"device":"%DeviceName% at %ServerName%"})",
                 {{"EventName", "say \"hi\"\n}"}, {"EventId", "7"}, {"DeviceName", "Cam\\1"}, {"ServerName", "S"}},
                 R"({"device":"Cam\\1 at S","id":7,"name":"say \"hi\"\n}"})",
                 "application/json"},
        BodyCase{"json_id_not_digits",
                 "POST",
                 R"({"id":%EventId%})",
                 {{"EventId", "1,\"x\":2"}},
                 R"({"id":})",
                 "text/plain"},
        BodyCase{
            "xml_values_escaped",
            "POST",
            R"(<?xml version="1.0"?><!-- c --><event name="%EventName%"><value>%EventValue%</value></event>)",
            {{"EventName", "\"<&>"}, {"EventValue", "</value><x>"}},
            "<?xml version=\"1.0\"?>\n<event name=\"&quot;&lt;&amp;>\">\n\t<value>&lt;/value&gt;&lt;x&gt;</value>\n"
            "</event>\n",
            "application/xml"},
        BodyCase{"text_line_feeds_and_plain_values",
                 "POST",
                 R"(Door %EventName%\nopened %EventId%)",
                 {{"EventName", "Front door"}, {"EventId", "3"}},
                 "Door Front door\nopened 3",
                 "text/plain"},
        BodyCase{"empty", "POST", "", {}, "", ""}, BodyCase{"delete_sends_no_body", "DELETE", "42", {}, "", ""},
        BodyCase{"get_sends_no_body", "GET", "42", {}, "", ""},
        BodyCase{"lower_case_post_is_no_body_method", "Post", "42", {}, "", ""}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// Each field of the queue item is read from a named parameter of the action. The first half sets
// them all, the second sets none and shows the defaults.
TEST(ActionWebhook, FieldsFromTheParametersAndTheirDefaults)
{
    TAction action("UPDATE", false);
    // The scheme is typed in capitals to show that the item carries the rebuilt URL, with "https"
    // in lower case, and not the text of the parameter.
    action.setString("value", "HTTPS://h/x");
    action.setString("Username", "user");
    action.setString("Password", "pass");
    action.setString("macroname", "M");
    action.setString("macroid", "12");
    action.setString("Skip certificate verification", "on");
    EventParameters event;
    UriQueueItem item = createUriQueueItem(action, event);
    EXPECT_EQ(item.uri, "https://h/x");
    EXPECT_EQ(item.method, "UPDATE");
    EXPECT_EQ(item.username, "user");
    EXPECT_EQ(item.password, "pass");
    EXPECT_EQ(item.macroName, "M");
    EXPECT_EQ(item.macroId, 12);
    EXPECT_TRUE(item.skipCertificateVerification);

    // Without any parameter the URL is built from an empty scheme and an empty host, which leaves
    // just the separator "://"; the id falls back to 0 and the texts to empty.
    TAction bare("GET", false);
    item = createUriQueueItem(bare, event);
    EXPECT_EQ(item.uri, "://");
    EXPECT_EQ(item.macroId, 0);
    EXPECT_FALSE(item.skipCertificateVerification);
    EXPECT_TRUE(item.username.empty() && item.password.empty() && item.macroName.empty());
    // Skipping the certificate check needs an explicit yes. Of the spellings tried in this test
    // "on" gives it, while other texts, even "yes" and "2", leave the check in force. Each pass
    // overwrites the same parameter.
    for (const char* text : {"yes", "false", "0", "2"}) {
        bare.setString("Skip certificate verification", text);
        EXPECT_FALSE(createUriQueueItem(bare, event).skipCertificateVerification) << text;
    }
}

// The macro must not fill these two parameters itself, because it inserts values plainly. "a/b"
// put into the URL at that stage would become two path segments, and the webhook could no longer
// tell the value from the typed text.
TEST(ActionWebhook, MacroLeavesTheWebhookUrlAndBodyToTheWebhook)
{
    vms_common::kova_core::TMacro macro;
    macro.eventParameters = {{"EventName", "a/b"}};
    // Here the kind is recognised in any letter case, unlike the choice of a body in
    // createUriQueueItem, where "Post" gets none.
    for (const char* kind : {"POST", "get", "Update", "DELETE", "put"}) {
        TAction action(kind, false);
        action.setString("value", "http://h/%EventName%");
        action.setString("Body", "%EventName%");
        // A parameter that the webhook does not encode itself is still filled by the macro, with
        // the plain value.
        action.setString("note", "%EventName%");
        macro.fillPlaceholders(action);
        EXPECT_EQ(action.getString("value"), "http://h/%EventName%") << kind;
        EXPECT_EQ(action.getString("Body"), "%EventName%") << kind;
        EXPECT_EQ(action.getString("note"), "a/b") << kind;
    }
    // An action that is no webhook has its value filled by the macro like any other parameter.
    TAction other("Popup", false);
    other.setString("value", "%EventName%");
    macro.fillPlaceholders(other);
    EXPECT_EQ(other.valueText(), "a/b");
}

}  // namespace
