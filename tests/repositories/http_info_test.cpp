// The named endpoint records of the REST unit of work and the URLs composed from them.
#include <gtest/gtest.h>

#include "common/repositories/repositories_http_info.h"

namespace {

using vms_common::unit_of_work::HttpInfo;
using vms_common::unit_of_work::HttpInfoMap;
using vms_common::unit_of_work::toUrl;

// A key that was never set reads as a default record, with empty text and port 0, and removing it
// or clearing an empty map is harmless, so callers need no check beforehand.
TEST(HttpInfoMap, KeysHoldWholeRecordsUntilRemoved)
{
    HttpInfoMap map;
    EXPECT_EQ(map.get("httpInfo").scheme, "");
    EXPECT_EQ(map.get("httpInfo").port, 0);
    map.remove("never");
    map.clear();
    EXPECT_EQ(map.size(), 0u);

    map.set("httpInfo", HttpInfo("https", "first", 443));
    map.set("httpInfo", HttpInfo("", "second", 0));  // replaces all three members
    map.set("edge", HttpInfo("http", "edge", 8080));
    const HttpInfo info = map.get("httpInfo");
    EXPECT_EQ(info.scheme, "");
    EXPECT_EQ(info.host, "second");
    EXPECT_EQ(info.port, 0);
    EXPECT_EQ(map.get("HTTPINFO").host, "");  // byte-wise keys

    // Removal touches one key only: "edge" still answers 8080 until the whole map is cleared.
    map.remove("httpInfo");
    EXPECT_EQ(map.get("httpInfo").host, "");
    EXPECT_EQ(map.get("edge").port, 8080);
    map.clear();
    EXPECT_EQ(map.get("edge").host, "");
}

struct UrlCase {
    HttpInfo info;
    const char* path;
    const char* url;
};

class HttpInfoUrl : public ::testing::TestWithParam<UrlCase> {};

// The cases pin down how the parts are joined. Port 443 is written out even for https, while port
// 0 drops the colon and number. One slash separates host and path whether or not the path brings
// its own, a slash at the end is dropped, and a default record leaves just "/edge/requests".
TEST_P(HttpInfoUrl, ComposesThroughTheUrlBuilder)
{
    EXPECT_EQ(toUrl(GetParam().info, GetParam().path), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpInfoUrl,
    ::testing::Values(UrlCase{HttpInfo("https", "users.local", 443), "edge/requests",
                              "https://users.local:443/edge/requests"},
                      UrlCase{HttpInfo("https", "users.local", 0), "edge/servers/", "https://users.local/edge/servers"},
                      UrlCase{HttpInfo("http", "10.0.0.1", 8080), "/a/b", "http://10.0.0.1:8080/a/b"},
                      UrlCase{HttpInfo(), "edge/requests", "/edge/requests"},
                      UrlCase{HttpInfo("https", "h", 443), "", "https://h:443/"}));

}  // namespace
