#include "common/system/url/url_record.h"

#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct UrlCase {
    const char* text;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    uint16_t port;
    const char* path;
    const char* query;
    const char* printed;
};

// Names the case in test lists by its URL.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.text;
}

class Url_parser_numbers : public ::testing::TestWithParam<UrlCase> {};

TEST_P(Url_parser_numbers, SplitsAndPrints)
{
    const UrlCase& c = GetParam();
    ryx::Url url(c.text);
    EXPECT_EQ(url.scheme, c.scheme);
    EXPECT_EQ(url.user, c.user);
    EXPECT_EQ(url.password, c.password);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
    EXPECT_EQ(url.query, c.query);
    EXPECT_EQ(url.toString(), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Url_parser_numbers,
    ::testing::Values(
        UrlCase{"HTTPS://Host1:8443/a/b?x=1&y=two%20words", "https", "", "", "Host1", 8443, "/a/b", "x=1&y=two%20words",
                "https://Host1:8443/a/b?x=1&y=two%20words"},
        UrlCase{"wss://op:s3cret@ws.example/events", "wss", "op", "s3cret", "ws.example", 0, "/events", "",
                "wss://op:s3cret@ws.example/events"},
        UrlCase{"rtsp://viewer@camera1/stream", "rtsp", "viewer", "", "camera1", 0, "/stream", "",
                "rtsp://camera1/stream"},
        UrlCase{"camera1/p", "", "", "", "camera1", 0, "/p", "", "://camera1/p"},
        UrlCase{"camera1:abc/x", "", "", "", "camera1", 0, "/x", "", "://camera1/x"},
        UrlCase{"http://h:65535/", "http", "", "", "h", 65535, "/", "", "http://h:65535/"},
        UrlCase{"http://h:1", "http", "", "", "h", 1, "", "", "http://h:1"},
        // Ports outside 1..65535 are no port at all, never their low 16 bits (65616 would be 80).
        UrlCase{"http://h:65616/p", "http", "", "", "h", 0, "/p", "", "http://h/p"},
        UrlCase{"http://h:65536", "http", "", "", "h", 0, "", "", "http://h"},
        UrlCase{"http://h:-80/p", "http", "", "", "h", 0, "/p", "", "http://h/p"},
        UrlCase{"http://h:0/p", "http", "", "", "h", 0, "/p", "", "http://h/p"},
        // A query without a path does not end up in the host.
        UrlCase{"https://idp.example?code=1", "https", "", "", "idp.example", 0, "", "code=1",
                "https://idp.example?code=1"},
        // "@" and ":" after the host belong to the path or query.
        UrlCase{"http://h/p?mail=a@b:c", "http", "", "", "h", 0, "/p", "mail=a@b:c", "http://h/p?mail=a@b:c"},
        UrlCase{"http://u:p@h:81/x?y=1", "http", "u", "p", "h", 81, "/x", "y=1", "http://u:p@h:81/x?y=1"},
        UrlCase{"http://[::1]:8080/p", "http", "", "", "[::1]", 8080, "/p", "", "http://[::1]:8080/p"},
        UrlCase{"http://[fe80::1]/p", "http", "", "", "[fe80::1]", 0, "/p", "", "http://[fe80::1]/p"},
        UrlCase{"udp://239.1.1.1:5000", "udp", "", "", "239.1.1.1", 5000, "", "", "udp://239.1.1.1:5000"}));

TEST(Url, QueryParameters)
{
    ryx::Url url("HTTPS://Host1:8443/a/b?x=1&y=two%20words");
    EXPECT_EQ(url.parameters, (std::map<std::string, std::string>{{"x", "1"}, {"y", "two words"}}));
    url.parseQuery("a&b=&c=1=2&c=3&&=e");
    EXPECT_EQ(url.parameters, (std::map<std::string, std::string>{{"b", ""}, {"c", "3"}, {"", "e"}}));
    EXPECT_EQ(url.query, "x=1&y=two%20words");  // parseQuery leaves the text alone
}

TEST(Url, RebuildQueryFromParameters)
{
    ryx::Url url("http://h/p?k=1");
    url.parameters["k"] = "2";
    url.rebuildQuery();
    EXPECT_EQ(url.query, "k=2");
    EXPECT_EQ(url.toString(), "http://h/p?k=2");
    EXPECT_EQ(url.pathAndQuery(), "/p?k=2");
    std::ostringstream out;
    url.writePathAndQuery(out);
    EXPECT_EQ(out.str(), "/p?k=2");

    ryx::Url none("http://h/p?raw");
    none.rebuildQuery();  // no parameters: the text stays
    EXPECT_EQ(none.query, "raw");
}

// Outside text put into a parameter stays one value: it cannot add parameters, cut the query or start
// a fragment, and reads back as it was set.
TEST(Url_parser, ParameterValuesCannotChangeTheQueryStructure)
{
    ryx::Url url("http://h/hook?id=7");
    url.parameters["state"] = "x&admin=1#frag two words\r\n";
    url.parameters["a b"] = "c=d";
    url.rebuildQuery();
    EXPECT_EQ(url.query, "a%20b=c%3Dd&id=7&state=x%26admin%3D1%23frag%20two%20words%0D%0A");
    ryx::Url back(url.toString());
    EXPECT_EQ(back.parameters.size(), 3u);
    EXPECT_EQ(back.parameters["id"], "7");
    EXPECT_EQ(back.host, "h");
    EXPECT_EQ(back.path, "/hook");

    // Already encoded texts are not encoded twice.
    ryx::Url encoded("http://h/p?q=a%2Fb");
    encoded.rebuildQuery();
    EXPECT_EQ(encoded.query, "q=a%2Fb");
}

TEST(Url, EmptyTextKeepsThePreviousUrlAndNewTextReplacesEverything)
{
    ryx::Url url("http://u:p@h:81/x?y=1");
    url.assign("");
    EXPECT_EQ(url.toString(), "http://u:p@h:81/x?y=1");
    url.assign("ftp://other");
    EXPECT_EQ(url.toString(), "ftp://other");
    EXPECT_TRUE(url.parameters.empty());  // no stale parameters of the previous text
    EXPECT_TRUE(url.user.empty());
}

TEST(UrlPort_parser_numbers, DefaultPortAndOutOfRangeWarning)
{
    ryx::Url url;
    url.parse("rtsp://cam/live", 554);
    EXPECT_EQ(url.port, 554);
    url.parse("rtsp://cam:8554/live", 554);
    EXPECT_EQ(url.port, 8554);
    vexor::test::ScopedLogCapture log;
    url.parse("rtsp://cam:70000/live", 554);
    EXPECT_EQ(url.port, 554);
    EXPECT_TRUE(log->contains("warning", "out of range"));
}

}  // namespace
