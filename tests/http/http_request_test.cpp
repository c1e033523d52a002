/*
 * Checks the pieces an HTTP exchange is put together from, without any network. A request gathers
 * headers and a body, and setting the body also adds its length as a header; reading then takes
 * the body in pieces from a stored offset. A response works the other way round: written bytes are
 * appended to its own body, or handed to a consumer if one is set. Both keep their bytes in the
 * same buffer type, whose offsets and stream operators are tested by themselves. The last tests
 * cover percent encoding and the builder that uses it to join address parts and query parameters
 * into one text.
 */
#include "common/http/client/http_request.h"
#include "common/http/client/http_url_builder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace vms_common::http::client;

// Copies by range and not through a C string, so zero bytes inside the buffer survive. The offset
// tests depend on that.
std::string text(const SecureBuffer& buffer)
{
    return std::string(buffer.begin(), buffer.end());
}

// The second constructor argument changes two members together: keepAlive becomes true and
// timeoutMs goes from 3000 to 0.
TEST(HttpRequest, KeepAliveSwitch)
{
    const Request plain("http://h/");
    EXPECT_EQ(plain.timeoutMs, 3000);
    EXPECT_FALSE(plain.keepAlive);
    EXPECT_EQ(plain.authType, Request::Basic);
    EXPECT_EQ(plain.method, Request::Get);
    EXPECT_FALSE(plain.insecure);

    const Request streaming("http://h/", true);
    EXPECT_EQ(streaming.timeoutMs, 0);
    EXPECT_TRUE(streaming.keepAlive);
}

TEST(HttpRequest, ConnectionHeaderSetsKeepAliveOnlyInExactCase)
{
    Request request("http://h/");
    // Here the name has the wrong case, and in the next call the value has. Neither sets the flag,
    // yet both headers are stored, so the count is 2.
    request.addHeader("connection", "keep-alive");
    request.addHeader("Connection", "Keep-Alive");
    EXPECT_FALSE(request.keepAlive);
    EXPECT_EQ(request.headers.size(), 2u);
    request.addHeader(HeaderPair("Connection", "keep-alive"));
    EXPECT_TRUE(request.keepAlive);
}

TEST(HttpRequest, BodyAndContentLength)
{
    Request empty("http://h/");
    // An empty body still adds a header with the length 0, so a request with an empty body differs
    // from one where setBody was never called.
    empty.setBody(std::string());
    EXPECT_TRUE(empty.body.empty());
    ASSERT_EQ(empty.headers.size(), 1u);
    EXPECT_EQ(empty.headers[0], HeaderPair("Content-Length", "0"));

    Request request("http://h/");
    request.setContentType("application/json");
    // The text has 12 characters, counting the space. Headers keep the order of the calls, so the
    // type comes before the length.
    request.setBody("twelve bytes");
    EXPECT_EQ(request.headers,
              (std::vector<HeaderPair>{{"Content-Type", "application/json"}, {"Content-Length", "12"}}));
    EXPECT_EQ(text(request.body), "twelve bytes");

    SecureBuffer buffer{'a', 'b', 'c'};
    Request moved("http://h/");
    // The overload for a buffer takes over its content and leaves the source empty. The length in
    // the header must be that of the content taken over, 3, and not of the emptied source.
    moved.setBody(std::move(buffer));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(text(moved.body), "abc");
    EXPECT_EQ(moved.headers.back(), HeaderPair("Content-Length", "3"));
}

TEST(HttpRequest, ReadBodyInPieces)
{
    Request request("http://h/");
    // Ten bytes read in three steps: 4 as asked, then the remaining 6 although 16 were asked for,
    // then 0 at the end. The request advances bodyOffset itself between the calls.
    request.setBody("0123456789");
    char piece[16] = {};
    EXPECT_EQ(request.readBody(piece, 4), 4u);
    EXPECT_EQ(std::string(piece, 4), "0123");
    EXPECT_EQ(request.readBody(piece, 16), 6u);
    EXPECT_EQ(std::string(piece, 6), "456789");
    EXPECT_EQ(request.readBody(piece, 16), 0u);
    // Size minus offset would be 10 - 50, which wraps to a huge number in unsigned arithmetic, so
    // the offset has to be checked before subtracting.
    request.bodyOffset = 50;  // a seek past the end reads nothing
    EXPECT_EQ(request.readBody(piece, 16), 0u);
}

TEST(HttpRequest, CopyDuplicatesEverything)
{
    Request request("http://h/");
    request.password = "secret";
    request.setBody("body");
    request.bodyOffset = 2;
    const Request copy(request);
    // Changing the original after the copy shows that the two do not share storage. The copy also
    // keeps the read position of 2 instead of starting again at 0.
    request.body[0] = 'X';
    EXPECT_EQ(text(copy.body), "body");
    EXPECT_EQ(copy.password, "secret");
    EXPECT_EQ(copy.bodyOffset, 2u);
}

// Counts the bytes and keeps none of them. Returning the full length tells the caller that
// everything was taken.
struct ResponseTestConsumer : stream::IConsumer {
    std::size_t write(const void*, std::size_t length) override
    {
        total += length;
        return length;
    }
    std::size_t total = 0;
};

TEST(HttpResponse, WriteAndReset)
{
    Response response;
    EXPECT_EQ(response.write("abc", 3), 3u);
    EXPECT_EQ(response.write("de", 2), 2u);
    EXPECT_EQ(text(response.body), "abcde");
    EXPECT_EQ(response.writeOffset, 5u);
    response.status = 200;
    response.addHeader(HeaderPair("a", "b"));
    // Clears status, headers, body and the write offset together. An offset left at 5 would no
    // longer match the emptied body.
    response.reset();
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.headers.empty());
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(response.writeOffset, 0u);

    auto consumer = std::make_shared<ResponseTestConsumer>();
    // From here on write passes the bytes to the consumer, and the response's own body stays
    // empty.
    response.consumer = consumer;
    EXPECT_EQ(response.write("xyz", 3), 3u);
    EXPECT_EQ(consumer->total, 3u);
    EXPECT_TRUE(response.body.empty());
    // The consumer outlives a reset, unlike the members checked above, so a response can be reused
    // without setting it again.
    response.reset();
    EXPECT_EQ(response.consumer, consumer);
}

TEST(HttpSecureBuffer, OffsetsAndStreams)
{
    SecureBuffer buffer;
    // The result is the position after the last byte written, 3 + 2 = 5, and not the number of
    // bytes. The gap before offset 3 is filled with zeros.
    EXPECT_EQ(buffer.writeAt("xy", 2, 3), 5u);
    EXPECT_EQ(text(buffer), std::string("\0\0\0xy", 5));
    EXPECT_EQ(buffer.writeAt("A", 1, 0), 1u);
    EXPECT_EQ(buffer.size(), 5u);  // never shrinks

    char out[8] = {};
    // Reading returns an end position too: 8 bytes are asked for from offset 3, 2 are there, so
    // the result is 5. Starting at 9, past the end, gives back 9, which means nothing was read.
    EXPECT_EQ(buffer.readAt(out, 8, 3), 5u);
    EXPECT_EQ(std::string(out, 2), "xy");
    EXPECT_EQ(buffer.readAt(out, 8, 9), 9u);

    std::ostringstream written;
    written << buffer;
    EXPECT_EQ(written.str(), std::string("A\0\0xy", 5));

    std::istringstream source("more");
    // Extraction appends to what is there instead of replacing it: 5 old bytes and 4 new ones make
    // 9. The explicit length in the expected text is needed because a plain literal would end at
    // its first zero byte.
    source >> buffer;
    EXPECT_EQ(text(buffer), std::string("A\0\0xymore", 9));

    SecureBuffer cursorTarget;
    // Writer and reader each carry their own position. The second write continues after the first,
    // and readAll starts at offset 1, returns the 3 remaining bytes and leaves the offset at 4.
    BufferWriter writer(cursorTarget);
    writer.write("ab");
    writer.write("cd");
    EXPECT_EQ(text(cursorTarget), "abcd");
    BufferReader reader(cursorTarget);
    reader.offset = 1;
    std::string all;
    reader.readAll(all);
    EXPECT_EQ(all, "bcd");
    EXPECT_EQ(reader.offset, 4u);
}

TEST(HttpUrlEncode, Table)
{
    // A space becomes %20 and not a plus sign, and a slash is encoded too, so an encoded text can
    // stand as a single path segment.
    EXPECT_EQ(urlEncode("a b/c"), "a%20b%2Fc");
    EXPECT_EQ(urlEncode("-._~AZaz09"), "-._~AZaz09");
    EXPECT_EQ(urlEncode(""), "");
    EXPECT_EQ(urlEncode("*&=?#"), "%2A%26%3D%3F%23");
    // Works byte by byte: a character of two UTF-8 bytes gives two escapes, and a zero byte is
    // encoded instead of ending the text.
    EXPECT_EQ(urlEncode(std::string("\xC3\xA4\x00", 3)), "%C3%A4%00");
}

// ---- UrlBuilder

TEST(HttpUrlBuilder, Examples)
{
    EXPECT_EQ(UrlBuilder().setScheme("https").setHost("H").setPort(443).setPath("/authentication/v1/basic").str(),
              "https://H:443/authentication/v1/basic");
    EXPECT_EQ(UrlBuilder().setScheme("https").setHost("H").str(), "https://H/");

    UrlBuilder query;
    // Contains puts a star on both sides of the value before encoding, so jo becomes %2Ajo%2A.
    // With no host or path set, the result starts at the question mark.
    query.page(0, 10000).filter("name", "jo", UrlBuilder::Contains).expand("roles");
    EXPECT_EQ(query.str(), "?offset=0&limit=10000&name=%2Ajo%2A&expand=roles");

    UrlBuilder order;
    // Repeated calls add up in one parameter, joined by a plain comma. The flag true appends desc,
    // while false appends nothing.
    order.orderBy("name", true).orderBy("date", false);
    EXPECT_EQ(order.str(), "?orderBy=name%20desc,date");

    EXPECT_EQ(UrlBuilder().setHost("H").setService(1, "usermanagement").str(), "H/usermanagement/v1/");
    EXPECT_EQ(UrlBuilder().setHost("H").setId("7").str(), "H/7/");
}

TEST(HttpUrlBuilder, Parts)
{
    struct Case {
        const char* name;
        std::string url;
        std::string expected;
    };
    // Each row gets a fresh builder, so no part set by one row can leak into the next. The
    // finished string is returned, not the builder.
    const auto build = [](auto&& steps) {
        UrlBuilder builder;
        steps(builder);
        return builder.str();
    };
    const Case cases[] = {
        {"empty texts keep earlier values", build([](UrlBuilder& b) {
             // An empty scheme, host, user or password is ignored. The path differs: an empty one
             // clears what was set, as a later row shows.
             b.setScheme("http").setScheme("").setHost("h").setHost("").setUser("u").setUser("").setPassword("p");
             b.setPassword("").setPath("/x");
         }),
         "http://u:p@h/x"},
        {"user without password writes no user information",
         build([](UrlBuilder& b) { b.setScheme("http").setUser("u").setHost("h").setPath("x"); }), "http://h/x"},
        {"port 0 writes no colon", build([](UrlBuilder& b) { b.setHost("h").setPort(8080).setPort(0).setPath("/a"); }),
         "h/a"},
        {"path gets a slash and loses one trailing slash",
         build([](UrlBuilder& b) { b.setHost("h").setPath("authentication/v1/basic/"); }), "h/authentication/v1/basic"},
        {"only one trailing slash goes", build([](UrlBuilder& b) { b.setHost("h").setPath("a//"); }), "h/a/"},
        {"a lone slash path gives one slash", build([](UrlBuilder& b) { b.setHost("h").setPath("/"); }), "h/"},
        {"empty path clears", build([](UrlBuilder& b) { b.setHost("h").setPath("/a").setPath(""); }), "h/"},
        {"url replaces the parts",
         build([](UrlBuilder& b) { b.setScheme("http").setHost("h").setPath("/p").setUrl("https://x/base"); }),
         "https://x/base"},
        {"url keeps resource and id",
         build([](UrlBuilder& b) { b.setUrl("https://x").setResource("users").setId("5"); }), "https://x/users/5"},
        {"id is one encoded segment", build([](UrlBuilder& b) { b.setHost("h").setResource("r").setId("a/b?c"); }),
         "h/r/a%2Fb%3Fc"},
        {"page with limit 0 keeps the earlier paging", build([](UrlBuilder& b) { b.page(5, 10).page(7, 0); }),
         "?offset=5&limit=10"},
        {"second page replaces", build([](UrlBuilder& b) { b.page(5, 10).page(20, 30); }), "?offset=20&limit=30"},
        {"filter with empty value adds nothing",
         build([](UrlBuilder& b) { b.filter("a", "", UrlBuilder::Exact).filter("b", "1", UrlBuilder::Exact); }),
         "?b=1"},
        {"filter kinds", build([](UrlBuilder& b) {
             // The star stands where the text may vary: EndsWith gives *v and StartsWith gives v*.
             // The cast value 9 leaves v unchanged, as Exact does.
             b.filter("e", "v", UrlBuilder::EndsWith).filter("s", "v", UrlBuilder::StartsWith);
             b.filter("o", "v", static_cast<UrlBuilder::FilterMatch>(9));
         }),
         "?e=%2Av&s=v%2A&o=v"},
        {"query parts in fixed order", build([](UrlBuilder& b) {
             // The calls are deliberately out of order. The result always has paging first, then
             // orderBy, the filter and expand, and the empty orderBy adds nothing.
             b.expand("x").expand("y z").filter("n", "a&b", UrlBuilder::Exact).orderBy("", true).orderBy("d", false);
             b.page(1, 2).setHost("h").setPath("/c");
         }),
         "h/c?offset=1&limit=2&orderBy=d&n=a%26b&expand=x,y%20z"},
    };
    for (const Case& c : cases) {
        // EXPECT lets the loop go on after a mismatch, and the row's name in the message tells
        // which one failed.
        EXPECT_EQ(c.url, c.expected) << c.name;
    }
}

}  // namespace
