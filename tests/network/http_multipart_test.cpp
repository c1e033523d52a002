#include "common/network/http/http_multipart.h"
#include "common/network/utils/network_media_receive.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using vms_common::network::HttpStreamInterrupt;
using vms_common::network::MultipartHttp;
using vms_common::network::NalUnit;
using vms_common::network::splitNalUnits;

struct Part {
    std::string contentType;
    std::string data;
    bool operator==(const Part& other) const { return contentType == other.contentType && data == other.data; }
};

// Feeds a stream in the given piece sizes (cycled) and collects the parts.
struct Collector {
    Collector()
    {
        parser.setPartHandler([this](const std::string& type, const kova::StringList&, const char* data, int length) {
            parts.push_back({type, std::string(data, static_cast<std::size_t>(length))});
        });
        parser.setChunkHandler([this](const char*, int length) { chunkSizes.push_back(length); });
    }
    bool feedAll(const std::string& stream, const std::vector<std::size_t>& sizes)
    {
        bool result = true;
        std::size_t at = 0;
        for (std::size_t i = 0; at < stream.size(); ++i) {
            const std::size_t n = std::min(sizes[i % sizes.size()], stream.size() - at);
            result = parser.feed(stream.data() + at, static_cast<int>(n));
            at += n;
        }
        return result;
    }

    MultipartHttp parser;
    std::vector<Part> parts;
    std::vector<int> chunkSizes;
};

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n";

std::string partWithLength(const std::string& type, const std::string& data)
{
    return "--frame\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(data.size()) + "\r\n\r\n" +
           data + "\r\n";
}

std::string partWithoutLength(const std::string& type, const std::string& data)
{
    return "--frame\r\nContent-Type: " + type + "\r\n\r\n" + data + "\r\n";
}

std::string chunked(const std::string& body, std::size_t chunkSize, bool upperCase)
{
    std::string out;
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        const std::size_t n = std::min(chunkSize, body.size() - at);
        std::snprintf(size, sizeof(size), upperCase ? "%zX" : "%zx", n);
        out += std::string(size) + "\r\n" + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(MultipartHttp_parser, PartsWithLengthForAnyPieceSize)
{
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        binary.push_back(static_cast<char>(i * 7));
    }
    binary += "\r\n--frame\r\n";  // a boundary inside the data of a part with a length is data
    const std::string stream = kHead + "preamble bytes\r\n" + partWithLength("image/jpeg", binary) +
                               partWithLength("text/plain", "second") + partWithLength("text/plain", "x");
    const std::vector<Part> expected = {{"image/jpeg", binary}, {"text/plain", "second"}, {"text/plain", "x"}};
    for (const std::vector<std::size_t>& sizes :
         std::vector<std::vector<std::size_t>>{{stream.size()}, {1}, {2}, {7}, {9, 1, 1}, {100}, {4096}}) {
        Collector collector;
        EXPECT_TRUE(collector.feedAll(stream, sizes));
        EXPECT_EQ(collector.parts, expected) << "piece sizes from " << sizes[0];
    }
}

TEST(MultipartHttp_parser, BoundarySplitAcrossFeedsLosesNothing)
{
    // The first part is complete in the first piece, the next boundary is cut in two.
    const std::string stream =
        kHead + partWithLength("text/plain", "one") + partWithLength("text/plain", "two") + "--frame\r\n";
    const std::size_t cut = stream.find("--frame", kHead.size() + 10) + 4;
    Collector collector;
    collector.parser.feed(stream.data(), static_cast<int>(cut));
    ASSERT_EQ(collector.parts.size(), 1u);
    collector.parser.feed(stream.data() + cut, static_cast<int>(stream.size() - cut));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"text/plain", "one"}, {"text/plain", "two"}}));
}

TEST(MultipartHttp_parser, PartsWithoutLengthWaitForTheNextBoundary)
{
    Collector collector;
    const std::string first = kHead + partWithoutLength("application/json", "{\"a\":1}");
    collector.parser.feed(first.data(), static_cast<int>(first.size()));
    EXPECT_TRUE(collector.parts.empty()) << "the end of the data is not known yet";
    const std::string next = partWithoutLength("application/json", "{\"b\":\r\n2}") + "--fr";
    collector.parser.feed(next.data(), static_cast<int>(next.size()));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"application/json", "{\"a\":1}"}}));
    const std::string rest = "ame\r\n";
    collector.parser.feed(rest.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(collector.parts,
              (std::vector<Part>{{"application/json", "{\"a\":1}"}, {"application/json", "{\"b\":\r\n2}"}}));
}

TEST(MultipartHttp_parser, BoundaryForms)
{
    struct Case {
        std::string contentType;
        std::string boundary;
    };
    const Case cases[] = {
        {"multipart/x-mixed-replace;boundary=ffmpeg", "--ffmpeg\r\n"},
        {"multipart/mixed; boundary=--already", "--already\r\n"},
        {"multipart/mixed; boundary=\"quoted\"", "--quoted\r\n"},
        {"multipart/mixed; charset=x; boundary=late", ""},  // "boundary" after the first '='
        {"text/plain; boundary=x", ""},
    };
    for (const Case& c : cases) {
        MultipartHttp parser;
        const std::string head = "HTTP/1.1 200 OK\r\ncontent-type: " + c.contentType + "\r\n\r\n";
        EXPECT_EQ(parser.feed(head.data(), static_cast<int>(head.size())), !c.boundary.empty()) << c.contentType;
        EXPECT_EQ(parser.isMultipart(), !c.boundary.empty());
        if (!c.boundary.empty()) {
            EXPECT_EQ(parser.boundary(), c.boundary);
        }
    }
}

TEST(MultipartHttp_parser, ChunkedBodies)
{
    const std::string body =
        partWithLength("image/jpeg", std::string(5000, 'j')) + partWithoutLength("text/plain", "t") + "--frame\r\n";
    for (const bool upper : {false, true}) {
        for (const std::size_t chunkSize : {std::size_t(1), std::size_t(13), std::size_t(4096), std::size_t(100000)}) {
            const std::string stream = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n" +
                                       chunked(body, chunkSize, upper);
            for (const std::size_t piece : {std::size_t(1), std::size_t(5), stream.size()}) {
                Collector collector;
                EXPECT_TRUE(collector.feedAll(stream, {piece}));
                ASSERT_EQ(collector.parts.size(), 2u) << chunkSize << " " << piece;
                EXPECT_EQ(collector.parts[0].data, std::string(5000, 'j'));
                EXPECT_EQ(collector.parts[1], (Part{"text/plain", "t"}));
                ASSERT_FALSE(collector.chunkSizes.empty());
                EXPECT_EQ(collector.chunkSizes.back(), 0) << "the last chunk reaches the handler";
            }
        }
    }
}

TEST(MultipartHttp_parser, ChunkExtensionsAndBrokenFraming)
{
    Collector collector;
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed;boundary=frame\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n";
    const std::string part = partWithLength("a/b", "xyz") + "--frame\r\n";
    char size[16];
    std::snprintf(size, sizeof(size), "%zx", part.size());
    const std::string stream = good + size + ";name=value\r\n" + part + "\r\n";
    EXPECT_TRUE(collector.feedAll(stream, {3}));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"a/b", "xyz"}}));

    // A chunk size line that is no size: the response is given up until reset.
    const std::string broken = "zz\r\nwhatever\r\n";
    EXPECT_FALSE(collector.parser.feed(broken.data(), static_cast<int>(broken.size())));
    collector.parser.reset();
    const std::string fresh = kHead + partWithLength("c/d", "again") + "--frame\r\n";
    EXPECT_TRUE(collector.feedAll(fresh, {fresh.size()}));
    EXPECT_EQ(collector.parts.back(), (Part{"c/d", "again"}));
}

TEST(MultipartHttp_parser, BadPartHeaderIsSkipped)
{
    Collector collector;
    const std::string stream = kHead + "--frame\r\nX-Long: " + std::string(5000, 'l') +
                               "\r\nContent-Length: 3\r\n\r\nbad\r\n" + partWithLength("text/plain", "good") +
                               "--frame\r\n";
    EXPECT_FALSE(collector.feedAll(stream, {stream.size()})) << "the refused header is reported";
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"text/plain", "good"}}));
    // The stream so far ended with the next boundary line.
    const std::string more = partWithLength("text/plain", "later").substr(9) + "--frame\r\n";
    EXPECT_TRUE(collector.parser.feed(more.data(), static_cast<int>(more.size())));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"text/plain", "good"}, {"text/plain", "later"}}));
}

TEST(MultipartHttp_parser, NotMultipartIsIgnoredUntilReset)
{
    Collector collector;
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html>--frame\r\n";
    EXPECT_FALSE(collector.parser.feed(head.data(), static_cast<int>(head.size())));
    const std::string more(100000, 'm');
    EXPECT_FALSE(collector.parser.feed(more.data(), static_cast<int>(more.size())));
    collector.parser.reset();
    const std::string stream = kHead + partWithLength("x/y", "z") + "--frame\r\n";
    EXPECT_TRUE(collector.feedAll(stream, {4}));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"x/y", "z"}}));
}

TEST(MultipartHttp_parser, OversizedPartsAreSkippedWithBoundedMemory)
{
    Collector collector;
    const std::string head =
        kHead + "--frame\r\nContent-Length: " + std::to_string(MultipartHttp::kMaxPartSize + 1) + "\r\n\r\n";
    EXPECT_FALSE(collector.feedAll(head, {head.size()}));
    // The announced part streams by without being kept.
    const std::string filler(1 << 20, 'f');
    for (int i = 0; i < 20; ++i) {
        collector.parser.feed(filler.data(), static_cast<int>(filler.size()));
    }
    const std::string next = "\r\n" + partWithLength("text/plain", "after") + "--frame\r\n";
    collector.parser.feed(next.data(), static_cast<int>(next.size()));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"text/plain", "after"}}));

    // Without a length, data that never meets a boundary is not kept either.
    Collector endless;
    const std::string start = kHead + "--frame\r\nContent-Type: a/b\r\n\r\n";
    endless.parser.feed(start.data(), static_cast<int>(start.size()));
    for (int i = 0; i < 20; ++i) {
        endless.parser.feed(filler.data(), static_cast<int>(filler.size()));
    }
    const std::string end = "\r\n" + partWithLength("text/plain", "after") + "--frame\r\n";
    endless.parser.feed(end.data(), static_cast<int>(end.size()));
    EXPECT_EQ(endless.parts, (std::vector<Part>{{"text/plain", "after"}}));
}

TEST(MultipartHttp_parser, NegativeDataLengthIsLogged)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    Collector collector;
    // The next boundary follows the empty line at once: no CR LF in front of it.
    const std::string stream = kHead + "--frame\r\nContent-Type: a/b\r\n\r\n--frame\r\nContent-Length: 1\r\n\r\nq\r\n";
    collector.feedAll(stream, {stream.size()});
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_TRUE(sink->contains("MultipartHttp DataLength is negative (<0)"));
    EXPECT_EQ(collector.parts, (std::vector<Part>{{"", "q"}}));
}

TEST(MultipartHttp_parser, RandomChunkingsGiveTheSameParts)
{
    std::mt19937 random(17);
    std::string body;
    std::vector<Part> expected;
    for (int i = 0; i < 40; ++i) {
        std::string data(random() % 3000, '\0');
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        if (i % 3 == 0 && data.find("--frame") == std::string::npos) {
            body += partWithoutLength("t/" + std::to_string(i), data);
        } else {
            body += partWithLength("t/" + std::to_string(i), data);
        }
        if (!data.empty()) {
            expected.push_back({"t/" + std::to_string(i), data});
        }
    }
    body += "--frame\r\n";
    for (int round = 0; round < 20; ++round) {
        const bool isChunked = round % 2 == 1;
        const std::string stream = isChunked ? "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed;boundary=frame\r\n"
                                               "Transfer-Encoding: chunked\r\n\r\n" +
                                                   chunked(body, 1 + random() % 5000, round % 4 == 1)
                                             : kHead + body;
        std::vector<std::size_t> sizes;
        for (int i = 0; i < 50; ++i) {
            sizes.push_back(1 + random() % 3000);
        }
        Collector collector;
        collector.feedAll(stream, sizes);
        EXPECT_EQ(collector.parts, expected) << "round " << round;
    }
}

// ---- Annex-B and the stream interrupt

TEST(SplitNalUnits_parser, Table)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> startAndPayload;
        std::vector<int64_t> lengths;
    };
    const Case cases[] = {
        {{0, 0, 1, 0x41, 0xAA, 0xBB}, {{0, 3}}, {3}},
        {{0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB}, {{0, 4}, {6, 9}}, {2, 2}},
        {{0xAA, 0xBB, 0, 0, 1, 0x65}, {{2, 5}}, {1}},
        {{}, {}, {}},
        {{0xAA, 0, 1, 0, 0, 2}, {}, {}},
        {{0, 0, 0, 0, 1, 0x09}, {{1, 5}}, {1}},  // the extra zero is no start code
        {{0, 0, 1}, {{0, 3}}, {0}},
        {{0, 0, 1, 0, 0, 1}, {{0, 3}, {3, 6}}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<NalUnit> units = splitNalUnits(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(units.size(), c.startAndPayload.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].startCode - c.bytes.data(), c.startAndPayload[i].first);
            EXPECT_EQ(units[i].payload - c.bytes.data(), c.startAndPayload[i].second);
            EXPECT_EQ(units[i].payloadLength, c.lengths[i]);
            EXPECT_EQ(units[i].type, 0u);
        }
    }
    EXPECT_TRUE(splitNalUnits(nullptr, 5).empty());
}

TEST(HttpStreamInterrupt, StopAndTimeLimit)
{
    HttpStreamInterrupt interrupt;
    interrupt.activityTick = 1000;
    EXPECT_EQ(interrupt.test(1000 + 3000), 0);
    EXPECT_EQ(interrupt.test(1000 + 3001), 1);
    interrupt.activityTick = 0xFFFFFF00u;  // across the 32-bit wrap
    EXPECT_EQ(interrupt.test(0x100), 0);
    EXPECT_EQ(interrupt.test(0xFFFFFF00u + 3001), 1);
    interrupt.stop = true;
    EXPECT_EQ(interrupt.test(0xFFFFFF00u), 1);

    HttpStreamInterrupt live;
    live.touch();
    EXPECT_EQ(vms_common::network::httpStreamInterruptCallback(&live), 0);
    live.stop = true;
    EXPECT_EQ(vms_common::network::httpStreamInterruptCallback(&live), 1);
}

}  // namespace
