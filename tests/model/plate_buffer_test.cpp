// Licence-plate result buffers loaded into PlavikData records.
#include "common/model/plates/plate_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>

namespace kc = vms_common::kova_core;

namespace {

// Builds buffers byte by byte, little-endian, independently of the code under test.
class BufferBuilder {
public:
    // Appends the lowest byte first: 905 is 0x389 and becomes 89 03 00 00. The unsigned copy gives
    // negative values their two's complement bytes, so -1 becomes four bytes FF.
    BufferBuilder& i32(int32_t value)
    {
        const auto word = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes_.push_back(static_cast<char>((word >> shift) & 0xFF));
        }
        return *this;
    }
    BufferBuilder& raw(const std::string& text)
    {
        bytes_ += text;
        return *this;
    }
    // One entry whose text field is the text, its zero byte and `padding` more bytes.
    BufferBuilder& entry(const std::string& text, std::array<int32_t, 6> numbers, const std::string& padding = "")
    {
        // The stored size counts the text, its zero byte and the padding: 6 for "AB123" and 1 for
        // an empty text. The numbers follow as confidence, left, top, right, bottom and value, 24
        // bytes in all.
        i32(static_cast<int32_t>(text.size() + 1 + padding.size()));
        // The zero byte is made by count, because a "\0" literal would convert to an empty string
        // and add nothing.
        raw(text).raw(std::string(1, '\0')).raw(padding);
        for (int32_t n : numbers) {
            i32(n);
        }
        return *this;
    }
    // The reference is valid only while the builder lives. A chain that starts from a temporary
    // builder has to copy or use the bytes within the same statement.
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Copies by size, so zero bytes inside the stream are kept. A stream without memory gives an empty
// string instead of a null pointer passed on.
std::string streamBytes(kc::PlavikData& data)
{
    TRyxMemoryStream& stream = data.stream();
    return std::string(stream.memory() != nullptr ? stream.memory() : "", stream.size());
}

// A copy of the bytes in a heap block of exactly their size, so the address sanitizer sees any read past
// the end.
std::unique_ptr<char[]> exactCopy(const std::string& bytes, size_t length)
{
    // A length of 0 still gets a block, so the code under test receives a valid pointer with
    // length 0, a different case from the null buffer.
    std::unique_ptr<char[]> copy(new char[length == 0 ? 1 : length]);
    std::memcpy(copy.get(), bytes.data(), length);
    return copy;
}

const std::string kTwoPlates =
    BufferBuilder().i32(2).entry("AB123", {905, 10, 20, 110, 60, 4200}).entry("", {-1, -2, -3, -4, -5, -6}).bytes();

}  // namespace

TEST(PlateBuffer_parser, LoadsEntriesIntoTheRecordOrder)
{
    // The buffer holds left, top, right, bottom; the record top, left, bottom, right.
    kc::PlavikPlate first;
    first.text = "AB123";
    first.confidence = 905;
    first.left = 10;
    first.top = 20;
    first.right = 110;
    first.bottom = 60;
    first.value = 4200;
    kc::PlavikPlate second;
    // The values are tied in the buffer's order and assigned by field name. All six differ, so two
    // fields swapped while loading would show.
    std::tie(second.confidence, second.left, second.top, second.right, second.bottom, second.value) =
        std::make_tuple(-1, -2, -3, -4, -5, -6);

    kc::PlavikData data;
    ASSERT_TRUE(kc::loadFromBuffer(data, kTwoPlates.data(), kTwoPlates.size()));
    ASSERT_EQ(data.plates().size(), 2u);
    EXPECT_TRUE(data.plates()[0] == first);
    EXPECT_TRUE(data.plates()[1] == second);
}

TEST(PlateBuffer_parser, RoundTripGivesTheSameBytes)
{
    kc::PlavikData data;
    ASSERT_TRUE(kc::loadFromBuffer(data, kTwoPlates.data(), kTwoPlates.size()));
    // Loading rebuilds the record's stream in the same layout. The bytes can be equal here because
    // neither entry has padding after its text.
    EXPECT_EQ(streamBytes(data), kTwoPlates);
}

TEST(PlateBuffer_parser, ZeroOrNegativeCountClearsThePlates)
{
    // A count of zero or less is a complete, valid buffer without plates, so loading reports
    // success. The rebuilt stream states 0 and does not repeat the negative number.
    for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
        kc::PlavikData data;  // starts with one empty plate
        const std::string bytes = BufferBuilder().i32(count).bytes();
        EXPECT_TRUE(kc::loadFromBuffer(data, bytes.data(), bytes.size())) << count;
        EXPECT_TRUE(data.plates().empty()) << count;
        EXPECT_EQ(streamBytes(data), BufferBuilder().i32(0).bytes()) << count;
    }
}

TEST(PlateBuffer_parser, BytesAfterTheTextsZeroAreSkipped)
{
    const std::string bytes =
        BufferBuilder().i32(2).entry("XY9", {1, 2, 3, 4, 5, 6}, "junk\0!").entry("Z", {7, 8, 9, 10, 11, 12}).bytes();
    kc::PlavikData data;
    ASSERT_TRUE(kc::loadFromBuffer(data, bytes.data(), bytes.size()));
    ASSERT_EQ(data.plates().size(), 2u);
    EXPECT_EQ(data.plates()[0].text, "XY9");
    EXPECT_EQ(data.plates()[0].value, 6);
    // The second entry is found only if the reader advances by the stored field size. Advancing by
    // the length of "XY9" would land in the padding.
    EXPECT_EQ(data.plates()[1].text, "Z");
    EXPECT_EQ(data.plates()[1].confidence, 7);
    // The rebuilt stream holds each text with its zero only.
    EXPECT_EQ(streamBytes(data),
              BufferBuilder().i32(2).entry("XY9", {1, 2, 3, 4, 5, 6}).entry("Z", {7, 8, 9, 10, 11, 12}).bytes());
}

TEST(PlateBuffer_parser, HostileCountsAndSizesKeepOnlyCompleteEntries)
{
    struct Case {
        const char* name;
        std::string bytes;
        size_t platesKept;
    };
    // The count is only an upper limit: reading stops at the first entry that does not fit, and
    // the whole entries before it stay. A text field without a zero byte is accepted and the text
    // takes the full field. "ShortCount" has two of the count's four bytes, so no entry can be
    // read.
    const Case cases[] = {
        {"HugeCount", BufferBuilder().i32(std::numeric_limits<int32_t>::max()).entry("A", {1, 2, 3, 4, 5, 6}).bytes(),
         1},
        {"CountAboveEntries", BufferBuilder().i32(3).entry("A", {1, 2, 3, 4, 5, 6}).bytes(), 1},
        {"NegativeTextSize",
         BufferBuilder().i32(2).entry("A", {1, 2, 3, 4, 5, 6}).i32(-8).raw(std::string(40, 'x')).bytes(), 1},
        {"TextSizePastTheEnd", BufferBuilder().i32(1).i32(std::numeric_limits<int32_t>::max()).raw("AB").bytes(), 0},
        {"TextWithoutZero", BufferBuilder().i32(1).i32(3).raw("ABC").i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).bytes(),
         1},
        {"ShortCount", std::string("\x01\x00", 2), 0},
        {"Empty", std::string(), 0},
    };
    for (const Case& c : cases) {
        const auto copy = exactCopy(c.bytes, c.bytes.size());
        kc::PlavikData data;
        const bool complete = kc::loadFromBuffer(data, copy.get(), c.bytes.size());
        EXPECT_EQ(data.plates().size(), c.platesKept) << c.name;
        // Only the entry without a zero byte uses up its stated count with whole entries; each
        // other case must report an incomplete load even where a plate was kept.
        EXPECT_EQ(complete, std::string(c.name) == "TextWithoutZero") << c.name;
        // The stream always states the plates it holds.
        int32_t count = -1;
        // Guards the four-byte copy below. Even after empty input the stream must hold a count,
        // namely 0.
        ASSERT_GE(data.stream().size(), 4u) << c.name;
        std::memcpy(&count, data.stream().memory(), 4);
        EXPECT_EQ(static_cast<size_t>(count), c.platesKept) << c.name;
    }
}

TEST(PlateBuffer_parser, CutAtEveryOffsetNeverReadsPastTheLength)
{
    // The entries take 4 + 9 + 24, 4 + 1 + 24 and 4 + 2 + 24 bytes. With the four bytes of the
    // count they end at 41, 70 and 100.
    const std::string whole = BufferBuilder()
                                  .i32(3)
                                  .entry("AB123", {905, 10, 20, 110, 60, 4200}, "pad")
                                  .entry("", {1, 2, 3, 4, 5, 6})
                                  .entry("Q", {0, 0, 0, 0, 0, 0})
                                  .bytes();
    // The number of whole entries that end at or before each offset.
    const size_t entryEnds[] = {4 + 4 + 9 + 24, 4 + 4 + 9 + 24 + 4 + 1 + 24, whole.size()};
    // Includes the full length, the one pass that must be complete. Lengths 0 to 3 cut the count
    // itself and must give no plates.
    for (size_t length = 0; length <= whole.size(); ++length) {
        const auto copy = exactCopy(whole, length);
        kc::PlavikData data;
        const bool complete = kc::loadFromBuffer(data, copy.get(), length);
        size_t expectedPlates = 0;
        for (size_t end : entryEnds) {
            // An entry counts once its last byte is inside the length: at 69 one plate is
            // expected, at 70 two.
            expectedPlates += end <= length ? 1 : 0;
        }
        EXPECT_EQ(data.plates().size(), expectedPlates) << "length " << length;
        EXPECT_EQ(complete, length == whole.size()) << "length " << length;
    }
}

TEST(PlateBuffer_parser, NullBufferGivesNoPlates)
{
    kc::PlavikData data;
    // The stated length of 100 must not lead to a read through the null pointer. The call fails,
    // yet it still removes the empty plate that a new record starts with.
    EXPECT_FALSE(kc::loadFromBuffer(data, nullptr, 100));
    EXPECT_TRUE(data.plates().empty());
}
