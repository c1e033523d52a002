#include "common/base/logging/base_log.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_text.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <thread>
#include <vector>

using vexor::test::RecordingLogSink;
using vms_common::logger::Logger;

namespace {

struct LoggerTest : ::testing::Test {
    Logger logger;
    std::shared_ptr<RecordingLogSink> first = std::make_shared<RecordingLogSink>();
    std::shared_ptr<RecordingLogSink> second = std::make_shared<RecordingLogSink>();
};

TEST_F(LoggerTest, CallsWithoutSinksDoNothing)
{
    logger.errorf("%s", "nobody hears this");
    logger.flush();
    EXPECT_EQ(logger.sinkCount(), 0u);
    logger.addSink(first);
    logger.removeSink(first);
    logger.info("after removal");
    EXPECT_TRUE(first->lines().empty());
}

TEST_F(LoggerTest, SameSinkIsRegisteredOnceAndUnknownRemovalChangesNothing)
{
    logger.addSink(first);
    logger.addSink(first);
    EXPECT_EQ(logger.sinkCount(), 1u);
    logger.removeSink(second);
    EXPECT_EQ(logger.sinkCount(), 1u);
    logger.addSink(second);
    logger.removeSink(first);
    ASSERT_EQ(logger.sinkCount(), 1u);
    logger.debug("x");
    EXPECT_TRUE(first->lines().empty());
    EXPECT_EQ(second->lines().size(), 1u);
}

TEST_F(LoggerTest, EveryKindReachesItsSinkOperation)
{
    logger.addSink(first);
    logger.debugf("a%d", 1);
    logger.normalDebugf("b%d", 2);
    logger.infof("c%d", 3);
    logger.warningf("d%d", 4);
    logger.errorf("e%d", 5);
    logger.criticalf("f%d", 6);
    logger.userf("g%d", 7);
    logger.user("h");
    const auto lines = first->lines();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"debug", "a1"}, {"normalDebug", "b2"}, {"info", "c3"}, {"warning", "d4"},
        {"error", "e5"}, {"critical", "f6"},    {"user", "g7"}, {"user", "h"}};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].kind, expected[i].first);
        EXPECT_EQ(lines[i].text, expected[i].second);
    }
}

TEST_F(LoggerTest, FormatsWithC99RulesAndNoLengthLimit)
{
    logger.addSink(first);
    logger.addSink(second);
    logger.warningf("Not enough space available. free space: %llu, Space needed: %llu", 18446744073709551615ULL,
                    4294967296ULL);
    logger.infof("100%% done");
    logger.debugf("%zu %.04x", size_t{42}, 0xab);
    const std::string big(300 * 1024, 'x');
    logger.errorf("[%s]", big.c_str());

    const auto a = first->lines();
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].text, "Not enough space available. free space: 18446744073709551615, Space needed: 4294967296");
    EXPECT_EQ(a[1].text, "100% done");
    EXPECT_EQ(a[2].text, "42 00ab");
    EXPECT_EQ(a[3].text.size(), big.size() + 2);
    // Both sinks receive the same texts.
    const auto b = second->lines();
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
    }
}

TEST_F(LoggerTest, FirstRegisteredSinkHearsFirst)
{
    std::vector<int> order;
    struct OrderSink : RecordingLogSink {
        OrderSink(std::vector<int>& o, int id) : order(o), id(id) {}
        void info(const std::string&) override { order.push_back(id); }
        std::vector<int>& order;
        int id;
    };
    logger.addSink(std::make_shared<OrderSink>(order, 1));
    logger.addSink(std::make_shared<OrderSink>(order, 2));
    logger.info("x");
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(LoggerTest, FlushReachesEverySink)
{
    logger.addSink(first);
    logger.addSink(second);
    logger.flush();
    EXPECT_EQ(first->flushes, 1);
    EXPECT_EQ(second->flushes, 1);
}

// A sink added or removed while other threads log must neither crash a logging thread nor lose a line for a
// sink that stays registered the whole time (run under the thread sanitizer too).
TEST_F(LoggerTest, SinksChangeWhileOtherThreadsLog)
{
    struct CountingSink : RecordingLogSink {
        void info(const std::string&) override { ++count; }
        std::atomic<int> count{0};
    };
    auto steady = std::make_shared<CountingSink>();
    logger.addSink(steady);
    constexpr int kThreads = 3;
    constexpr int kLines = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kLines; ++i) {
                logger.infof("line %d", i);
            }
        });
    }
    go = true;
    // Each change makes the list grow past its room or shrink under the writers' loops.
    for (int round = 0; round < 500; ++round) {
        std::vector<std::shared_ptr<CountingSink>> passing(8);
        for (auto& sink : passing) {
            sink = std::make_shared<CountingSink>();
            logger.addSink(sink);
        }
        for (auto& sink : passing) {
            logger.removeSink(sink);
        }
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(steady->count.load(), kThreads * kLines);
    EXPECT_EQ(logger.sinkCount(), 1u);
}

// Text from outside holding line breaks and other control characters stays within one line: every entry
// point escapes them before a sink sees the text, whoever calls; other bytes (UTF-8 included) pass as they
// are.
TEST_F(LoggerTest, EveryEntryPointEscapesControlCharacters)
{
    struct EscapeCase {
        std::string in;
        std::string out;
    };
    const EscapeCase cases[] = {
        {"user x\r\n(0001) (INFO) user admin logged in", "user x\\r\\n(0001) (INFO) user admin logged in"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {"caf\xc3\xa9 \\n stays", "caf\xc3\xa9 \\n stays"},
        {"plain", "plain"},
    };
    logger.addSink(first);
    for (const EscapeCase& c : cases) {
        first->clear();
        logger.debugf("%s", c.in.c_str());
        logger.normalDebugf("%.*s", static_cast<int>(c.in.size()), c.in.data());
        logger.infof("%.*s", static_cast<int>(c.in.size()), c.in.data());
        logger.warning(c.in);
        logger.error(c.in);
        logger.critical(c.in);
        logger.userf("%.*s", static_cast<int>(c.in.size()), c.in.data());
        const auto lines = first->lines();
        ASSERT_EQ(lines.size(), 7u);
        // The printf forms stop at a zero byte; the text forms take the whole text.
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool printf = lines[i].kind != "warning" && lines[i].kind != "error" && lines[i].kind != "critical";
            const std::string expected = printf && c.in.find('\0') != std::string::npos ? "nul" : c.out;
            EXPECT_EQ(lines[i].text, expected) << lines[i].kind;
        }
        EXPECT_EQ(vms_common::logger::escapeControlCharacters(c.in), c.out);
    }
}

// An outside value is cut at its limit, never inside a UTF-8 character, with its whole size after it.
TEST(LoggerOutsideValue, IsCutAtItsLimitOnACharacterBoundary)
{
    using vms_common::logger::outsideValue;
    struct CutCase {
        std::string in;
        std::string out;
    };
    const CutCase cases[] = {
        {"", ""},
        {std::string(256, 'a'), std::string(256, 'a')},
        {std::string(257, 'a'), std::string(256, 'a') + "...(257 bytes)"},
        {std::string(8 * 1024 * 1024, 'u'), std::string(256, 'u') + "...(8388608 bytes)"},
        {std::string(255, 'a') + "\xc3\xa9" + "z", std::string(255, 'a') + "...(258 bytes)"},
        {std::string(254, 'a') + "\xc3\xa9" + "z", std::string(254, 'a') + "\xc3\xa9" + "...(257 bytes)"},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(outsideValue(c.in), c.out) << c.in.size();
    }
    EXPECT_EQ(outsideValue("abcdef", 3), "abc...(6 bytes)");
}

// The foundation's own messages pass through the same escaping.
TEST(BaseLog, EscapesControlCharactersToo)
{
    auto sink = std::make_shared<RecordingLogSink>();
    Logger::instance().addSink(sink);
    kova::base_log::warningf("%s", "a\r\nb");
    Logger::instance().removeSink(sink);
    const auto lines = sink->lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "a\\r\\nb");
}

TEST(LoggerInstance, IsOneObject)
{
    EXPECT_EQ(&Logger::instance(), &Logger::instance());
}

// The lower half of the foundation logs through its own entry points; each level must arrive at the
// process logger's sinks as the matching kind, formatted,.
TEST(BaseLog, ReachesTheProcessLoggerAtEachLevel)
{
    auto sink = std::make_shared<RecordingLogSink>();
    Logger::instance().addSink(sink);
    kova::base_log::debugf("a%d", 1);
    kova::base_log::warningf("b%s", "2");
    kova::base_log::errorf("c%zu", size_t{3});
    kova::base_log::criticalf("%s", std::string(70000, 'd').c_str());
    Logger::instance().removeSink(sink);

    const auto lines = sink->lines();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"debug", "a1"}, {"warning", "b2"}, {"error", "c3"}, {"critical", std::string(70000, 'd')}};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i].kind, expected[i].first);
        EXPECT_EQ(lines[i].text, expected[i].second);
    }
}

}  // namespace
