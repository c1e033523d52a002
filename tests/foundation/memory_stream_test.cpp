/*
 * Exercises a growable in-memory byte stream through its public methods and checks the state it
 * leaves: size, position, capacity, step, buffer pointer and bytes. Most tests fill a stream
 * through a small helper that leaves the position at the end, then run an operation and compare
 * the content as a string. A table of operations covers content that fills the buffer to its last
 * byte, and a seeded random run compares the stream with a plain vector after each step. The file
 * tests work in temporary folders and look at the disk as well as the stream. The last part checks
 * the static start code scan against a simple walk, then the splitting methods that cut data at
 * those codes.
 */
#include "common/base/files/file_handle.h"
#include "common/base/streams/memory_stream.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <random>
#include <string>
#include <vector>

using vexor::test::TempDir;

namespace {

// A stream that has allocated nothing has a null memory(), so the empty case returns before that
// pointer reaches std::string. The explicit length keeps zero bytes, which a plain C string
// conversion would stop at.
std::string contentOf(const TRyxMemoryStream& stream)
{
    return stream.size() == 0 ? std::string() : std::string(stream.memory(), stream.size());
}

// Takes int so that values such as 0xFE need no cast in the lists, where a braced list of char
// would reject them as narrowing. Zeros inside the list are kept, unlike in a string built from a
// literal.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// The position is left behind the last byte, so a test that wants to read or overwrite must call
// seek first. A write right after this call appends.
TRyxMemoryStream streamWith(const std::string& content)
{
    TRyxMemoryStream stream;
    stream.write(content.data(), static_cast<int>(content.size()));
    return stream;
}

TEST(MemoryStream, FreshStreamIsEmptyAndFirstByteAllocatesOneStep)
{
    TRyxMemoryStream stream;
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.memory(), nullptr);
    EXPECT_EQ(stream.capacity(), 0u);
    // 1024 is the default step; tests that expect capacities such as 3072 or 5120 without calling
    // setMemoryDelta depend on it.
    EXPECT_EQ(stream.getMemoryDelta(), 1024);
    stream.writeInt8(7);
    EXPECT_EQ(stream.capacity(), 1024u);
    EXPECT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream.position(), 1u);
}

// One row of the growth table: a single write of bytes into an empty stream whose step is step
// must end with exactly this capacity.
struct GrowthCase {
    int step;
    int bytes;
    uint64_t capacity;
};

class MemoryStreamGrowth : public ::testing::TestWithParam<GrowthCase> {};

// With no earlier buffer there is nothing to double, so the capacity is the byte count rounded up
// to the step. For step 256 and 1025 bytes, four steps give 1024, which is one byte short, so the
// fifth makes it 1280.
TEST_P(MemoryStreamGrowth, CapacityIsTheNextMultipleOfTheStep)
{
    const GrowthCase& c = GetParam();
    TRyxMemoryStream stream;
    stream.setMemoryDelta(c.step);
    std::vector<char> data(static_cast<size_t>(c.bytes), 'x');
    EXPECT_EQ(stream.write(data.data(), c.bytes), c.bytes);
    EXPECT_EQ(stream.capacity(), c.capacity);
    EXPECT_EQ(stream.size(), static_cast<uint64_t>(c.bytes));
}

// Rows with an exact multiple (1024 in steps of 1024, 50 in steps of 50) guard against rounding up
// one step too many. The step of 50 shows that it need not be a power of two, and step 1 gives an
// exact fit.
INSTANTIATE_TEST_SUITE_P(Steps, MemoryStreamGrowth,
                         ::testing::Values(GrowthCase{1024, 1025, 2048}, GrowthCase{256, 1025, 1280},
                                           GrowthCase{1024, 1024, 1024}, GrowthCase{50, 51, 100},
                                           GrowthCase{50, 50, 50}, GrowthCase{1, 3, 3}));

// Filled piece by piece, the stream doubles its buffer rather than growing it by one step a write: 4 MiB
// in 64 KiB pieces moves the buffer 7 times (64 KiB, then doubled), where growth by the step alone
// moved it at every one of the 64 writes and copied 130 MiB. The content survives every move.
TEST(MemoryStream, AppendingDoublesTheBufferAndKeepsTheContent)
{
    TRyxMemoryStream stream;
    std::vector<char> piece(64 * 1024);
    int moves = 0;
    const char* buffer = nullptr;
    for (int i = 0; i < 64; ++i) {
        std::fill(piece.begin(), piece.end(), static_cast<char>(i));
        stream.write(piece.data(), static_cast<int>(piece.size()));
        // A changed pointer counts as a move. The comparison starts from null, so the first
        // allocation is one of the 7; the others come at writes 2, 3, 5, 9, 17 and 33, when the
        // doubled buffer is full.
        moves += stream.memory() != buffer ? 1 : 0;
        buffer = stream.memory();
        ASSERT_EQ(stream.capacity() % 1024, 0u);
        // Doubling may waste at most half the buffer. The tightest moment is just after a move:
        // write 33 holds 2112 KiB in a 4096 KiB buffer, and twice the size is 4224 KiB.
        ASSERT_LE(stream.capacity(), 2 * stream.size());
    }
    EXPECT_EQ(moves, 7);
    EXPECT_EQ(stream.capacity(), 4u << 20);
    for (int i = 0; i < 64; ++i) {
        // Each piece was filled with its own index, so its first and last byte show whether a move
        // lost, shifted or cut a piece.
        ASSERT_EQ(stream.memory()[i * 65536], static_cast<char>(i)) << i;
        ASSERT_EQ(stream.memory()[i * 65536 + 65535], static_cast<char>(i)) << i;
    }
    // setSize still takes exactly the next multiple of the step.
    TRyxMemoryStream sized;
    sized.setSize(3000, true);
    // 3000 gave a capacity of 3072. Doubling that would give 6144, while rounding 5000 up to the
    // step gives 5120, so the next check tells the two growth rules apart.
    sized.setSize(5000, true);
    EXPECT_EQ(sized.capacity(), 5120u);
}

TEST(MemoryStream, GrowthStepMustBePositive)
{
    TRyxMemoryStream stream;
    // A step of zero or below is ignored and the previous one stays in force, since rounding a
    // capacity up to a multiple needs a positive step.
    stream.setMemoryDelta(0);
    stream.setMemoryDelta(-5);
    EXPECT_EQ(stream.getMemoryDelta(), 1024);
    stream.setMemoryDelta(256);
    EXPECT_EQ(stream.getMemoryDelta(), 256);
}

TEST(MemoryStream, NeverShrinksAndClearKeepsTheBuffer)
{
    TRyxMemoryStream stream;
    stream.setSize(5000, false);
    const char* buffer = stream.memory();
    EXPECT_EQ(stream.capacity(), 5120u);
    // Shrinking changes the size and leaves the allocation alone: 10 bytes still sit in the 5120
    // byte buffer.
    stream.setSize(10, true);
    EXPECT_EQ(stream.capacity(), 5120u);
    stream.clear();
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.capacity(), 5120u);
    // The same pointer, not just the same capacity, proves that clear did not free and allocate
    // again. Code that reuses a stream in a loop gains from this.
    EXPECT_EQ(stream.memory(), buffer);
    std::string text(3000, 'a');
    stream.write(text.data(), 3000);
    EXPECT_EQ(stream.memory(), buffer) << "writes within the capacity reuse the buffer";
}

TEST(MemoryStream, SetSizeKeepsContentOnlyWhenAsked)
{
    TRyxMemoryStream stream = streamWith("abcdef");
    // 3000 bytes do not fit the first 1024 byte buffer, so the old bytes must be carried into a
    // new one. The position stays at 6, because growing the size does not move it.
    stream.setSize(3000, true);
    EXPECT_EQ(std::string(stream.memory(), 6), "abcdef");
    EXPECT_EQ(stream.size(), 3000u);
    EXPECT_EQ(stream.position(), 6u);

    TRyxMemoryStream dropped = streamWith("abcdef");
    // The size outgrows the buffer while keep is false, so the old bytes are not promised to
    // survive. Just the size and the capacity are checked here.
    dropped.setSize(5000, false);
    EXPECT_EQ(dropped.size(), 5000u);
    EXPECT_EQ(dropped.capacity(), 5120u);
    // Within the capacity keep has no effect: no byte changes.
    TRyxMemoryStream within = streamWith("abcdef");
    // 100 bytes fit the 1024 already allocated, so there is no new buffer that could lose the
    // content.
    within.setSize(100, false);
    EXPECT_EQ(std::string(within.memory(), 6), "abcdef");
}

TEST(MemoryStream, SetSizeBelowThePositionPullsThePositionBack)
{
    TRyxMemoryStream stream = streamWith("0123456789");
    EXPECT_EQ(stream.position(), 10u);
    // The position must not exceed the size. Left at 10 with 4 bytes, it would make the count of
    // remaining bytes wrong for the next read.
    stream.setSize(4, true);
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(contentOf(stream), "0123");
}

TEST(MemoryStream, SeekIsClampedToTheSize)
{
    TRyxMemoryStream stream = streamWith("abc");
    // seek returns the position it really reached, so a caller can see the clamp: 13 asked for, 3
    // given. A later write therefore appends at the end and cannot leave a gap.
    EXPECT_EQ(stream.seek(13), 3u);
    char out[4] = {};
    EXPECT_EQ(stream.read(out, 4), 0);
    EXPECT_EQ(stream.seek(1), 1u);
}

TEST(MemoryStream, ReadIsCutToTheBytesRemaining)
{
    TRyxMemoryStream stream = streamWith("abcdefgh");
    stream.seek(4);
    char out[10];
    // The filler makes an overrun visible: four bytes remain behind position 4, so the fifth place
    // in out must still hold '#'.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(stream.read(out, 10), 4);
    EXPECT_EQ(std::string(out, 5), "efgh#") << "nothing is written past what the stream holds";
    EXPECT_EQ(stream.position(), 8u);
}

TEST(MemoryStream, ReadWithoutDestinationOnlyCounts)
{
    TRyxMemoryStream stream = streamWith("abcdefgh");
    stream.seek(4);
    // A null destination asks how many bytes a read of this length would give: 10 asked for, 8 - 4
    // = 4 available. The position must not move, or the real read that follows would miss those
    // bytes.
    EXPECT_EQ(stream.read(nullptr, 10), 4);
    EXPECT_EQ(stream.position(), 4u);
}

TEST(MemoryStream, NegativeReadCountReadsNothing)
{
    TRyxMemoryStream stream = streamWith("abcdefgh");
    stream.seek(0);
    char out[2] = {'#', '#'};
    // The count is signed, so -1 must be refused before it is turned into an unsigned length,
    // where it would become a huge number and copy everything left.
    EXPECT_EQ(stream.read(out, -1), 0);
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(stream.position(), 0u);
}

TEST(MemoryStream, EmptyOrInvalidWritesChangeNothing)
{
    TRyxMemoryStream stream = streamWith("abc");
    // Three ways to write nothing: a zero count, a negative count and a null source with a
    // positive count. Each returns 0 and leaves both the bytes and the position as they were.
    EXPECT_EQ(stream.write("x", 0), 0);
    EXPECT_EQ(stream.write("x", -4), 0);
    EXPECT_EQ(stream.write(nullptr, 4), 0);
    EXPECT_EQ(contentOf(stream), "abc");
    EXPECT_EQ(stream.position(), 3u);
}

TEST(MemoryStream, WriteInTheMiddleOverwritesAndAtTheEndAppends)
{
    TRyxMemoryStream stream = streamWith("abcdef");
    stream.seek(2);
    EXPECT_EQ(stream.write("XY", 2), 2);
    EXPECT_EQ(contentOf(stream), "abXYef");
    // The write crosses the end: one of its bytes replaces 'f' at offset 5 and two extend the
    // stream, so the size goes from 6 to 8.
    stream.seek(5);
    stream.write("123", 3);
    EXPECT_EQ(contentOf(stream), "abXYe123");
    EXPECT_EQ(stream.position(), 8u);
}

TEST(MemoryStream, CopyFromWholeStreamOrFromItsPosition)
{
    TRyxMemoryStream source = streamWith("hello");
    TRyxMemoryStream target = streamWith(">");
    // A count of 0 means the whole source from its first byte, wherever its position is; here it
    // stood at 5, the end. This form leaves the source rewound to 0.
    EXPECT_EQ(target.copyFrom(source, 0), 5);
    EXPECT_EQ(contentOf(target), ">hello");
    EXPECT_EQ(source.position(), 0u);

    source.seek(2);
    TRyxMemoryStream part;
    // A positive count copies from the source's position and is cut to what remains: 5 asked for
    // at offset 2 of 5 bytes gives 3. Unlike the whole-stream form, it leaves the source's
    // position alone.
    EXPECT_EQ(part.copyFrom(source, 5), 3);
    EXPECT_EQ(contentOf(part), "llo");
    EXPECT_EQ(source.position(), 2u);
    EXPECT_EQ(part.copyFrom(source, -3), 0);
}

TEST(MemoryStream, CopyIntoItselfDoublesTheContent)
{
    TRyxMemoryStream stream;
    std::string text(1000, 'q');
    stream.write(text.data(), 1000);
    // 2000 bytes do not fit the first 1024, so the buffer being read is also the one being
    // replaced. The old bytes must stay readable until they are copied.
    stream.writeStream(stream);  // grows past the first buffer while reading from it
    EXPECT_EQ(contentOf(stream), text + text);
}

TEST(MemoryStream, LoadFromStreamReplacesFromTheStartAndKeepsThePosition)
{
    TRyxMemoryStream source = streamWith("0123456789");
    TRyxMemoryStream target = streamWith("abcdefghijklmnop");
    target.seek(5);
    // The 16 old bytes are replaced by 10, and position 5 still lies inside them, so it is kept.
    // The source is read from its start although its position is at the end.
    target.loadFromStream(source);
    EXPECT_EQ(contentOf(target), "0123456789");
    EXPECT_EQ(target.position(), 5u);
    EXPECT_EQ(source.position(), 10u);

    TRyxMemoryStream shorter = streamWith("xy");
    target.seek(8);
    // Position 8 lies beyond the 2 new bytes and is pulled back to 2, the same rule as in setSize.
    target.loadFromStream(shorter);
    EXPECT_EQ(target.position(), 2u);
}

TEST(MemoryStream, WriteStreamLeavesTheOtherPosition)
{
    TRyxMemoryStream other = streamWith("abc");
    other.seek(1);
    TRyxMemoryStream stream = streamWith("-");
    // The whole content is appended, including the 'a' that lies before the other stream's
    // position of 1.
    stream.writeStream(other);
    EXPECT_EQ(contentOf(stream), "-abc");
    EXPECT_EQ(other.position(), 1u);
}

TEST(MemoryStream, SetTextLeavesTheStreamReadyForReading)
{
    TRyxMemoryStream stream;
    // Unlike write, which leaves the position behind the last byte, this rewinds to 0, so no seek
    // is needed before reading.
    stream.setText("payload");
    EXPECT_EQ(contentOf(stream), "payload");
    EXPECT_EQ(stream.position(), 0u);
}

TEST(MemoryStream, StringsRoundTripWithTheirTerminator)
{
    TRyxMemoryStream stream;
    stream.writeString(std::string("ab"));
    stream.writeString("cd");
    // A null pointer is written as an empty string: one terminator and no text. That is the
    // seventh byte in the comparison below.
    stream.writeString(static_cast<const char*>(nullptr));
    EXPECT_EQ(contentOf(stream), bytes({'a', 'b', 0, 'c', 'd', 0, 0}));
    stream.seek(0);
    std::string text;
    EXPECT_TRUE(stream.readString(text));
    EXPECT_EQ(text, "ab");
    // The terminator is consumed but not returned: two letters and the zero move the position to
    // 3, where the next string begins.
    EXPECT_EQ(stream.position(), 3u);
    EXPECT_TRUE(stream.readString(text));
    EXPECT_EQ(text, "cd");
    // The lone terminator reads as an empty string with true. Just the return value tells this
    // apart from the end of the stream, where the next call gives false.
    EXPECT_TRUE(stream.readString(text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(stream.readString(text)) << "nothing left to read";
}

TEST(MemoryStream, ReadStringWithoutTerminatorStopsAtTheEnd)
{
    TRyxMemoryStream stream = streamWith("abc");
    stream.seek(1);
    std::string text;
    // The end of the stream counts as the end of the string, so the last text is returned with
    // true even though no zero follows it.
    EXPECT_TRUE(stream.readString(text));
    EXPECT_EQ(text, "bc");
    EXPECT_EQ(stream.position(), 3u);
}

TEST(MemoryStream, CopyConstructionPutsThePositionAtTheEnd)
{
    TRyxMemoryStream source;
    source.setMemoryDelta(50);
    source.write("abcdef", 6);
    source.seek(2);
    // The copy takes over the content and the step, but its position goes to the end and not to
    // the source's 2. The capacity of 50 is six bytes rounded up to the copied step.
    TRyxMemoryStream copy(source);
    EXPECT_EQ(contentOf(copy), "abcdef");
    EXPECT_EQ(copy.position(), 6u);
    EXPECT_EQ(copy.getMemoryDelta(), 50);
    EXPECT_EQ(copy.capacity(), 50u);
    EXPECT_NE(copy.memory(), source.memory());

    // Copying a stream without a buffer must not allocate one for the copy.
    TRyxMemoryStream empty;
    TRyxMemoryStream emptyCopy(empty);  // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
    EXPECT_EQ(emptyCopy.memory(), nullptr);
}

TEST(MemoryStream, CopyAssignmentReplacesTheContentAndKeepsTheCapacity)
{
    TRyxMemoryStream target;
    target.setSize(4000, false);
    TRyxMemoryStream source;
    source.setMemoryDelta(256);
    source.write("xyz", 3);
    // Three bytes fit the target's 4096 byte buffer, so it is reused. The step is taken from the
    // source at the same time, which is why the capacity and the step come from different streams
    // afterwards.
    target = source;
    EXPECT_EQ(contentOf(target), "xyz");
    EXPECT_EQ(target.position(), 3u);
    EXPECT_EQ(target.capacity(), 4096u);
    EXPECT_EQ(target.getMemoryDelta(), 256);
    // The reference names the same object, so this is a self-assignment; clearing the target
    // before copying would lose the content.
    const auto& self = target;
    target = self;
    EXPECT_EQ(contentOf(target), "xyz");
}

TEST(MemoryStream, MoveLeavesTheSourceFresh)
{
    TRyxMemoryStream source;
    source.setMemoryDelta(50);
    source.write("abc", 3);
    source.seek(1);
    const char* buffer = source.memory();
    // The move hands over the buffer itself, with the position and the step. Unlike a copy, it
    // keeps the position where it was. The source falls back to the default step of 1024, not to
    // the 50 it had.
    TRyxMemoryStream moved(std::move(source));
    EXPECT_EQ(moved.memory(), buffer);
    EXPECT_EQ(moved.position(), 1u);
    EXPECT_EQ(moved.getMemoryDelta(), 50);
    // The moved-from state is what is tested.
    EXPECT_EQ(source.memory(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.getMemoryDelta(), 1024);

    TRyxMemoryStream other = streamWith("old");
    // The target already owns a buffer with "old" in it; afterwards it holds the moved content and
    // the source owns nothing.
    other = std::move(moved);
    EXPECT_EQ(contentOf(other), "abc");
    EXPECT_EQ(moved.capacity(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is tested
}

TEST(MemoryStream, FixedWidthValuesAreLittleEndian)
{
    TRyxMemoryStream stream;
    // The values are packed without padding: 1 + 2 + 2 + 4 + 8 = 17 bytes, low byte first, so
    // 0x0102 becomes 02 01 and -2 becomes FE.
    stream.writeInt8(-2);
    stream.writeInt16(0x0102);
    stream.writeUInt16(0xFEDC);
    stream.writeInt32(0x01020304);
    stream.writeInt64(0x0102030405060708LL);
    EXPECT_EQ(contentOf(stream), bytes({0xFE, 0x02, 0x01, 0xDC, 0xFE, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,
                                        0x04, 0x03, 0x02, 0x01}));
}

TEST(MemoryStream, FixedWidthValuesRoundTrip)
{
    TRyxMemoryStream stream;
    stream.writeInt32(-123456);
    stream.writeInt64(static_cast<int64_t>(0xFEDCBA9876543210ULL));
    // Some values are written as signed and read back below as unsigned of the same width. The bit
    // pattern has to survive, so 0xDEADBEEF must come back without sign extension.
    stream.writeInt32(static_cast<int32_t>(0xDEADBEEF));
    stream.writeDouble(-2.5e300);
    stream.writeInt8(static_cast<int8_t>(0xAB));
    stream.writeFloat(1.5f);
    stream.seek(0);
    int32_t i32 = 0;
    uint64_t u64 = 0;
    uint32_t u32 = 0;
    double d = 0;
    uint8_t u8 = 0;
    EXPECT_EQ(stream.readInt32(i32), 4);
    EXPECT_EQ(stream.readUInt64(u64), 8);
    EXPECT_EQ(stream.readUInt32(u32), 4);
    EXPECT_EQ(stream.readDouble(d), 8);
    EXPECT_EQ(stream.readUInt8(u8), 1);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(u64, 0xFEDCBA9876543210ULL);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(d, -2.5e300);
    EXPECT_EQ(u8, 0xAB);
    float f = 0;
    // There is a float write but this reads it as a plain block: the four bytes in the stream are
    // the float's own representation.
    EXPECT_EQ(stream.read(&f, 4), 4);
    EXPECT_EQ(f, 1.5f);
}

TEST(MemoryStream, FixedWidthValueAtTheCapacityGrowsTheBufferAndKeepsTheContent)
{
    TRyxMemoryStream stream;
    stream.setMemoryDelta(8);
    stream.write("abcdef", 6);
    ASSERT_EQ(stream.capacity(), 8u);
    // Ten bytes are needed where the buffer holds 8, so the capacity becomes 16. The low byte 0x31
    // is stored first, hence "1234" in that order.
    stream.writeInt32(0x34333231);  // "1234": two bytes fit, two do not
    EXPECT_EQ(contentOf(stream), "abcdef1234");
    EXPECT_EQ(stream.position(), 10u);
    EXPECT_EQ(stream.capacity(), 16u);
    stream.seek(2);
    stream.writeInt16(0x5958);  // "XY" over "cd": the size stays
    EXPECT_EQ(contentOf(stream), "abXYef1234");
    EXPECT_EQ(stream.position(), 4u);
    stream.seek(8);
    // The size is 10 and the write starts at 8: '7' and '8' replace "34", and the two high zero
    // bytes extend the stream to 12.
    stream.writeInt32(0x3837);  // "78\0\0": two bytes over the end
    EXPECT_EQ(contentOf(stream), bytes({'a', 'b', 'X', 'Y', 'e', 'f', '1', '2', '7', '8', 0, 0}));
}

// Values written past the end grow the size: every operation after them sees the grown content.
TEST(MemoryStream, ValuesWrittenPastTheEndAreSeenByEveryOperation)
{
    // Builds "ab" + "abcd" + "ef", 8 bytes in a buffer of exactly 8 with the position at the end.
    // One more byte needs a larger buffer, so the cases cover both sides of that border.
    const auto filled = [] {
        TRyxMemoryStream stream;
        stream.setMemoryDelta(8);
        stream.write("ab", 2);
        stream.writeInt32(0x64636261);  // "abcd"
        stream.writeInt16(0x6665);  // "ef"
        return stream;
    };
    // Each row gives the content and the position expected after its operation has run on a newly
    // filled stream; what labels the row in a failure message.
    const struct {
        const char* what;
        std::function<void(TRyxMemoryStream&)> operation;
        std::string content;
        uint64_t position;
    } cases[] = {
        {"nothing", [](TRyxMemoryStream&) {}, "ababcdef", 8},
        {"seek far", [](TRyxMemoryStream& s) { s.seek(100); }, "ababcdef", 8},
        {"seek back and read",
         [](TRyxMemoryStream& s) {
             s.seek(0);
             char out[16];
             // ASSERT leaves just this lambda when it fails, which is why it must return void. The
             // checks in the loop below still run.
             ASSERT_EQ(s.read(out, 16), 8);
         },
         "ababcdef", 8},
        {"cut", [](TRyxMemoryStream& s) { s.setSize(4, true); }, "abab", 4},
        {"grow keeping",
         [](TRyxMemoryStream& s) {
             // Growing to 100 replaces the 8 byte buffer, so the values written before must be
             // carried over. Cutting back to 8 then hides the undefined bytes behind them.
             s.setSize(100, true);
             s.setSize(8, true);
         },
         "ababcdef", 8},
        {"block write", [](TRyxMemoryStream& s) { s.write("gh", 2); }, "ababcdefgh", 10},
        {"block write growing", [](TRyxMemoryStream& s) { s.write("0123456789", 10); }, "ababcdef0123456789", 18},
        {"copy",
         [](TRyxMemoryStream& s) {
             TRyxMemoryStream copy(s);
             s = streamWith(contentOf(copy));
         },
         "ababcdef", 8},
        {"assigned",
         [](TRyxMemoryStream& s) {
             TRyxMemoryStream other;
             other = s;
             s.clear();
             s.writeStream(other);
         },
         "ababcdef", 8},
        {"moved",
         [](TRyxMemoryStream& s) {
             TRyxMemoryStream moved(std::move(s));
             // The stream has given up its buffer in the line before and must still accept an
             // assignment.
             s = std::move(moved);
         },
         "ababcdef", 8},
        {"overwrite inside",
         [](TRyxMemoryStream& s) {
             s.seek(1);
             s.writeInt8('X');
         },
         "aXabcdef", 2},
        {"clear",
         [](TRyxMemoryStream& s) {
             s.clear();
             s.writeInt8('z');
         },
         "z", 1},
    };
    for (const auto& c : cases) {
        TRyxMemoryStream stream = filled();
        c.operation(stream);
        EXPECT_EQ(stream.size(), c.content.size()) << c.what;
        EXPECT_EQ(contentOf(stream), c.content) << c.what;
        EXPECT_EQ(stream.position(), c.position) << c.what;
    }
}

TEST(MemoryStream, ShortReadReportsItAndKeepsTheRestOfTheValue)
{
    TRyxMemoryStream stream = streamWith(bytes({0x11, 0x22}));
    stream.seek(0);
    uint32_t value = 0xAAAAAAAAu;
    // Two of four bytes are there. They go into the low half of the value, 0x2211, and the high
    // half keeps its 0xAAAA. The returned count is the sign that the value is incomplete.
    EXPECT_EQ(stream.readUInt32(value), 2);
    EXPECT_EQ(value, 0xAAAA2211u);
    uint8_t byte = 0x5A;
    EXPECT_EQ(stream.readUInt8(byte), 0);
    EXPECT_EQ(byte, 0x5A);
    int32_t i32 = 9;
    EXPECT_EQ(stream.readInt32(i32), 0);
    EXPECT_EQ(i32, 9);
}

TEST(MemoryStream, ResetPolicyEmptiesAndKeepsTheBuffer)
{
    TRyxMemoryStream stream;
    std::string text(3000, 'z');
    stream.write(text.data(), 3000);
    const char* buffer = stream.memory();
    // 3000 bytes in steps of 1024 had taken 3072, and that buffer must still be there after the
    // reset, at the same address.
    RyxMemoryStreamResetPolicy().reset(&stream);
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);
    EXPECT_EQ(stream.capacity(), 3072u);
    EXPECT_EQ(stream.memory(), buffer);
    // A null pointer must be accepted and do nothing.
    RyxMemoryStreamResetPolicy().reset(nullptr);
}

// Random operations against a plain byte vector as the model: the stream must agree on every byte,
// size and position, and never report bytes it does not hold.
TEST(MemoryStream, AgreesWithAPlainVectorUnderRandomOperations)
{
    // The fixed seed makes the run repeatable: a failure comes back at the same step.
    std::mt19937 random(20240611);
    TRyxMemoryStream stream;
    stream.setMemoryDelta(64);
    std::vector<char> model;
    uint64_t position = 0;
    uint64_t highestCapacity = 0;
    for (int step = 0; step < 5000; ++step) {
        // Values 0 to 3 and 5 have their own branches; 4 falls through to the last one, which
        // reads a 32-bit value.
        const int op = static_cast<int>(random() % 6);
        // Gives -20 to 279, so some reads and writes get a zero or negative count. The upper end
        // stays below the 300 bytes of the read buffer, which leaves room for the marker checked
        // behind the last byte read.
        const int count = static_cast<int>(random() % 300) - 20;
        if (op == 0) {
            std::string data(static_cast<size_t>(std::max(count, 0)), '\0');
            for (char& c : data) {
                c = static_cast<char>(random());
            }
            const int written = stream.write(data.data(), count);
            ASSERT_EQ(written, std::max(count, 0));
            if (count > 0) {
                // The model follows the stream's rule for a write: overwrite from the position and
                // grow just by what crosses the end. At position 90 of 100, 30 bytes give a size
                // of 120.
                if (position + count > model.size()) {
                    model.resize(position + count);
                }
                std::memcpy(model.data() + position, data.data(), data.size());
                position += count;
            }
        } else if (op == 1) {
            std::vector<char> out(300, '#');
            const int got = stream.read(out.data(), count);
            const int expected = count <= 0 ? 0 : static_cast<int>(std::min<uint64_t>(count, model.size() - position));
            ASSERT_EQ(got, expected);
            ASSERT_EQ(std::string(out.data(), got), std::string(model.data() + position, got));
            ASSERT_EQ(out[got], '#');
            position += got;
        } else if (op == 2) {
            // Up to 39 past the end, so the clamp is used too. The added 40 also keeps the divisor
            // above zero when the model is empty.
            const uint64_t target = random() % (model.size() + 40);
            stream.seek(target);
            position = std::min<uint64_t>(target, model.size());
        } else if (op == 3) {
            const uint64_t newSize = random() % (model.size() + 200);
            stream.setSize(newSize, true);
            model.resize(newSize, '\0');
            position = std::min(position, newSize);
            // Bytes beyond the old size are undefined: copy them into the model.
            if (newSize > 0) {
                std::memcpy(model.data(), stream.memory(), newSize);
            }
        } else if (op == 5) {
            // Fixed-width values of every width, in the middle, across the end and across the capacity.
            const uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
            size_t width = 0;
            switch (random() % 4) {
            case 0:
                stream.writeInt8(static_cast<int8_t>(bits));
                width = 1;
                break;
            case 1:
                stream.writeUInt16(static_cast<uint16_t>(bits));
                width = 2;
                break;
            case 2:
                stream.writeInt32(static_cast<int32_t>(bits));
                width = 4;
                break;
            default:
                stream.writeInt64(static_cast<int64_t>(bits));
                width = 8;
                break;
            }
            if (position + width > model.size()) {
                model.resize(position + width);
            }
            // Copies the low width bytes of bits, which are its first bytes on a little-endian
            // machine. That matches the order the stream stores, and the same bits serve for all
            // four widths.
            std::memcpy(model.data() + position, &bits, width);
            position += width;
        } else {
            int32_t value = 0x5A5A5A5A;
            const int got = stream.readInt32(value);
            ASSERT_EQ(got, static_cast<int>(std::min<uint64_t>(4, model.size() - position)));
            position += got;
        }
        // These checks run after each operation, so a failure points at the step that caused it
        // and not at a later one that met the damage.
        ASSERT_EQ(stream.size(), model.size());
        ASSERT_EQ(stream.position(), position);
        ASSERT_LE(stream.size(), stream.capacity());
        ASSERT_EQ(stream.capacity() % 64, 0u);
        ASSERT_GE(stream.capacity(), highestCapacity) << "capacity never shrinks";
        highestCapacity = stream.capacity();
        if (!model.empty()) {
            ASSERT_EQ(std::memcmp(stream.memory(), model.data(), model.size()), 0);
        }
    }
}

// Files.

std::vector<std::string> namesIn(const std::string& folder)
{
    // A folder that cannot be opened gives an empty list. The names come in the order of readdir;
    // the tests expect a single name, so they need no sorting.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

TEST(MemoryStreamFiles, SaveAndLoadRoundTrip)
{
    TempDir dir;
    std::string content;
    for (int i = 0; i < 70000; ++i) {
        // Since 7 is odd, the low byte of i * 7 runs through all 256 values before it repeats, so
        // zeros and bytes above 127 are in the file as well.
        content.push_back(static_cast<char>(i * 7));
    }
    TRyxMemoryStream stream = streamWith(content);
    // saveToFile must write from the first byte whatever the position is, and must leave the
    // position where it was.
    stream.seek(3);
    ASSERT_TRUE(stream.saveToFile(dir.file("data.bin")));
    EXPECT_EQ(stream.position(), 3u);
    EXPECT_EQ(vexor::test::readFile(dir.file("data.bin")), content);

    TRyxMemoryStream loaded = streamWith("old content");
    // Loading replaces the old content and rewinds to 0, where loadFromStream keeps the position.
    ASSERT_TRUE(loaded.loadFromFile(dir.file("data.bin")));
    EXPECT_EQ(contentOf(loaded), content);
    EXPECT_EQ(loaded.position(), 0u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"data.bin"}) << "no temporary file left";
}

TEST(MemoryStreamFiles, SaveReplacesAnExistingFileAndKeepsItsMode)
{
    TempDir dir;
    const std::string path = dir.file("keep.bin");
    vexor::test::writeFile(path, "a much longer old content than the new one");
    // The old file is longer than the new content and has its own mode. The save must leave
    // neither a tail of old bytes nor a different mode.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    TRyxMemoryStream stream = streamWith("new");
    ASSERT_TRUE(stream.saveToFile(path));
    EXPECT_EQ(vexor::test::readFile(path), "new");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permission bits, including
    // setuid, setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(MemoryStreamFiles, SavingAnEmptyStreamCreatesAnEmptyFile)
{
    TempDir dir;
    TRyxMemoryStream stream;
    // A stream without a buffer is a valid thing to save: the result is a file of 0 bytes and not
    // a failure.
    ASSERT_TRUE(stream.saveToFile(dir.file("empty.bin")));
    struct stat info {};
    ASSERT_EQ(stat(dir.file("empty.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
}

TEST(MemoryStreamFiles, FailedSaveReportsFalseAndLeavesNoTemporaryFile)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("target").c_str(), 0700), 0);
    TRyxMemoryStream stream = streamWith("data");
    EXPECT_FALSE(stream.saveToFile(dir.file("target")));  // a folder cannot be replaced by a file
    // After the failed save the folder must hold just what was there before, so anything written
    // on the way has to be removed again.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target"});
    // Here the parent folder does not exist, so the save fails before there is a file to write
    // into.
    EXPECT_FALSE(stream.saveToFile(dir.file("missing/file.bin")));
}

TEST(MemoryStreamFiles, LoadingAMissingFileFailsAndKeepsTheContent)
{
    TempDir dir;
    TRyxMemoryStream stream = streamWith("keep me");
    // When there is no file to open, the stream is left untouched. A load that fails while reading
    // ends differently: it empties the stream.
    EXPECT_FALSE(stream.loadFromFile(dir.file("nothing-here")));
    EXPECT_EQ(contentOf(stream), "keep me");
}

TEST(MemoryStreamFiles, LoadingAnEmptyFileGivesAnEmptyStream)
{
    TempDir dir;
    vexor::test::writeFile(dir.file("empty"), "");
    TRyxMemoryStream stream = streamWith("old");
    // Zero bytes read is a success for an empty file, and the old content must be gone. The return
    // value separates this from a failed load.
    EXPECT_TRUE(stream.loadFromFile(dir.file("empty")));
    EXPECT_EQ(stream.size(), 0u);
}

TEST(MemoryStreamFiles, LoadsFilesThatReportNoSize)
{
    // /proc files report size 0 but have content: the stream reads to the end of the file.
    TRyxMemoryStream stream;
    ASSERT_TRUE(stream.loadFromFile("/proc/self/status"));
    EXPECT_NE(contentOf(stream).find("Name:"), std::string::npos);
}

TEST(MemoryStreamFiles, LoadingAFolderFails)
{
    TempDir dir;
    TRyxMemoryStream stream = streamWith("x");
    EXPECT_FALSE(stream.loadFromFile(dir.path()));
    EXPECT_EQ(stream.size(), 0u) << "a read that fails leaves no stale bytes as data";
}

TEST(MemoryStreamFiles, WriteFromFileInsertsAtThePosition)
{
    TempDir dir;
    vexor::test::writeFile(dir.file("part"), "XYZ");
    TRyxMemoryStream stream = streamWith("abcdef");
    stream.seek(2);
    // The three bytes replace "cde" and the 'f' behind them stays: the file content overwrites
    // like write does and does not shift what follows.
    EXPECT_EQ(stream.writeFromFile(dir.file("part")), 3);
    EXPECT_EQ(contentOf(stream), "abXYZf");
    EXPECT_EQ(stream.position(), 5u);
    stream.seek(5);
    // Starting at 5 of 6 bytes, 'X' replaces 'f' and the other two are appended, giving a size of
    // 8.
    EXPECT_EQ(stream.writeFromFile(dir.file("part")), 3);
    EXPECT_EQ(contentOf(stream), "abXYZXYZ");
    EXPECT_EQ(stream.writeFromFile(dir.file("missing")), 0);
    EXPECT_EQ(contentOf(stream), "abXYZXYZ");
}

TEST(MemoryStreamFiles, WriteFromHandleKeepsOnlyTheBytesThatCame)
{
    TempDir dir;
    vexor::test::writeFile(dir.file("part"), "XYZ");
    kova::FileHandle file = kova::fileOpen(dir.file("part"), "rb");
    ASSERT_NE(file, nullptr);
    // Moves the handle past 'X', so the stream must take the bytes from the handle's current place
    // and not from the start of the file.
    ASSERT_EQ(kova::fileSeek(file, 1, 0), 1);
    TRyxMemoryStream stream = streamWith("ab");
    // Ten bytes are requested and two arrive. The size must end at 2 + 2 = 4 and not at the 12
    // that the request would have needed.
    EXPECT_EQ(stream.writeFromHandle(file, 10), 2);
    EXPECT_EQ(contentOf(stream), "abYZ") << "no unread bytes become data";
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(stream.writeFromHandle(file, 10), 0) << "at the end of the file";
    EXPECT_EQ(contentOf(stream), "abYZ");
    kova::fileClose(file);
    EXPECT_EQ(stream.writeFromHandle(nullptr, 10), 0);
    EXPECT_EQ(contentOf(stream), "abYZ");
}

TEST(MemoryStreamFiles, WriteFromAFolderDeliversNothing)
{
    TempDir dir;
    TRyxMemoryStream stream = streamWith("abc");
    // Unlike loadFromFile on a folder, which empties the stream, a failed insert leaves the
    // existing content and the position alone.
    EXPECT_EQ(stream.writeFromFile(dir.path()), 0);
    EXPECT_EQ(contentOf(stream), "abc");
    EXPECT_EQ(stream.position(), 3u);
}

// Start codes.

struct FindCase {
    // Becomes part of the test's name through the generator at the end of the table, so it must be
    // unique there and use just letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::string data;
    // Offset where the scan begins. A negative value counts as 0, and one beyond the data finds
    // nothing.
    int from;
    // Upper limit for the number of codes reported; 0 reports none.
    int maximum;
    // Offsets of the first zero of each code, in rising order.
    std::vector<int> expected;
};

class MemoryStreamStartCodes_parser : public ::testing::TestWithParam<FindCase> {};

TEST_P(MemoryStreamStartCodes_parser, FindsTheCodes)
{
    const FindCase& c = GetParam();
    std::vector<int> positions{-7};  // results are appended
    // The vector already holds -7, so the comparison shows that results are added behind existing
    // entries. The return value counts the new ones and leaves the old entry out.
    const int found =
        TRyxMemoryStream::findStartCodes(c.from, c.data.data(), static_cast<int>(c.data.size()), positions, c.maximum);
    std::vector<int> expected{-7};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(found, static_cast<int>(c.expected.size()));
}

// A code is 00 00 01 or 00 00 00 01, and its offset is that of its first zero. In a longer run
// just the last three zeros belong to it: with five zeros before the 1, the code starts at offset
// 2. Codes may also touch the end of the data, as in AA 00 00 01, which gives offset 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStreamStartCodes_parser,
    ::testing::Values(FindCase{"ThreeAndFourByte", bytes({0, 0, 1, 0x65, 0, 0, 0, 1, 0x41}), 0, 10, {0, 4}},
                      FindCase{"ZerosOnly", bytes({0, 0, 0}), 0, 10, {}},
                      FindCase{"FourByteCodeNeedsItsLastByte", bytes({0xAA, 0, 0, 0}), 0, 10, {}},
                      FindCase{"CodeAtTheVeryEnd", bytes({0xAA, 0, 0, 1}), 0, 10, {1}},
                      FindCase{"FourByteCodeAtTheVeryEnd", bytes({0xAA, 0, 0, 0, 1}), 0, 10, {1}},
                      FindCase{"TooShort", bytes({0, 0}), 0, 10, {}}, FindCase{"Empty", std::string(), 0, 10, {}},
                      FindCase{"MaximumStopsTheScan", bytes({0, 0, 1, 9, 0, 0, 1, 9, 0, 0, 1}), 0, 2, {0, 4}},
                      FindCase{"ZeroMaximum", bytes({0, 0, 1}), 0, 0, {}},
                      FindCase{"FromSkipsEarlierCodes", bytes({0, 0, 1, 9, 0, 0, 1, 9, 0, 0, 1}), 1, 10, {4, 8}},
                      FindCase{"NegativeFromStartsAtZero", bytes({0, 0, 1}), -5, 10, {0}},
                      FindCase{"FromBeyondTheEnd", bytes({0, 0, 1}), 50, 10, {}},
                      FindCase{"LongZeroRunIsOneCode", bytes({0, 0, 0, 0, 0, 1, 7}), 0, 10, {2}},
                      FindCase{"ScanResumesBehindTheCode", bytes({0, 0, 1, 0, 0, 1}), 0, 10, {0, 3}},
                      FindCase{"ManyCodes",
                               [] {
                                   std::string s;
                                   // Each round adds four bytes, so the codes lie at 0, 4, 8 and
                                   // so on up to 396, as the expected list below builds them.
                                   for (int i = 0; i < 100; ++i) {
                                       s += bytes({0, 0, 1, 0x41});
                                   }
                                   return s;
                               }(),
                               0, 1000,
                               [] {
                                   std::vector<int> v;
                                   for (int i = 0; i < 100; ++i) {
                                       v.push_back(i * 4);
                                   }
                                   return v;
                               }()}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// The scan jumps ahead where it can; it must find exactly what a byte-by-byte walk finds.
std::vector<int> walkStartCodes(int from, const std::string& data, int maximum)
{
    std::vector<int> out;
    const int n = static_cast<int>(data.size());
    // The cast to unsigned char makes the bytes compare as 0 to 255 whether or not plain char is
    // signed.
    auto at = [&data](int i) { return static_cast<unsigned char>(data[static_cast<size_t>(i)]); };
    int i = std::max(from, 0);
    // The shortest code needs three bytes from i on. n is signed, so n - 2 is negative for very
    // short data and the loop does not start.
    while (i < n - 2 && static_cast<int>(out.size()) < maximum) {
        if (at(i) == 0 && at(i + 1) == 0) {
            if (at(i + 2) == 1) {
                out.push_back(i);
                i += 3;
                continue;
            }
            // The fourth byte is read just when it exists: 00 00 00 at the very end is no code.
            // Testing from the first zero on reports a four-byte code at its own start, not one
            // byte later as a three-byte code.
            if (i < n - 3 && at(i + 2) == 0 && at(i + 3) == 1) {
                out.push_back(i);
                // The walk goes on behind the code, so its bytes cannot be counted again as part
                // of another one.
                i += 4;
                continue;
            }
        }
        ++i;
    }
    return out;
}

TEST(MemoryStreamSplit_parser, ScanAgreesWithAByteByByteWalk)
{
    std::mt19937 random(99);
    for (int round = 0; round < 20000; ++round) {
        // Lengths of 0 to 39 include empty data and data too short for a code; from can lie beyond
        // the end of the short ones, and maximum can be 0.
        std::string data(random() % 40, '\0');
        for (char& c : data) {
            const unsigned pick = random() % 8;  // mostly zeros and ones, so codes are frequent
            c = static_cast<char>(pick < 4 ? 0 : pick < 6 ? 1 : random() % 256);
        }
        const int from = static_cast<int>(random() % 6);
        const int maximum = static_cast<int>(random() % 12);
        std::vector<int> positions;
        TRyxMemoryStream::findStartCodes(from, data.data(), static_cast<int>(data.size()), positions, maximum);
        ASSERT_EQ(positions, walkStartCodes(from, data, maximum)) << "round " << round;
    }
}

TEST(MemoryStreamSplit_parser, NullDataHasNoCodes)
{
    std::vector<int> positions;
    // The length of 100 must not be acted on when the pointer is null.
    EXPECT_EQ(TRyxMemoryStream::findStartCodes(0, nullptr, 100, positions, 10), 0);
    EXPECT_EQ(TRyxMemoryStream::secondStartCode(nullptr, 100), 0);
}

TEST(MemoryStreamSplit_parser, SecondAndNextStartCode)
{
    const std::string data = bytes({0, 0, 1, 0x67, 0, 0, 0, 1, 0x68, 0, 0, 1, 0x65});
    const int length = static_cast<int>(data.size());
    // The codes lie at 0, 4 and 9, the middle one with four bytes. With a length of 4 just the
    // first is visible, and the result 0 then means that there is no second one.
    EXPECT_EQ(TRyxMemoryStream::secondStartCode(data.data(), length), 4);
    EXPECT_EQ(TRyxMemoryStream::secondStartCode(data.data(), 4), 0);
    EXPECT_EQ(TRyxMemoryStream::nextStartCode(data.data(), length, 0), 4);
    EXPECT_EQ(TRyxMemoryStream::nextStartCode(data.data(), length, 4), 9);
    // The result is the second code at or after the offset, not the first. From 1 the scan meets 4
    // and then 9, so it gives 9.
    EXPECT_EQ(TRyxMemoryStream::nextStartCode(data.data(), length, 1), 9);
    // From 6 the middle code has lost two of its zeros and is no longer recognised, which leaves
    // the one at 9. Without a second code the offset itself comes back.
    EXPECT_EQ(TRyxMemoryStream::nextStartCode(data.data(), length, 6), 6) << "only one code left";
}

TEST(MemoryStreamSplit_parser, SplitGivesFirstUnitAndTheRest)
{
    const std::string data = bytes({0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB});
    TRyxMemoryStream a = streamWith("stale");
    TRyxMemoryStream b = streamWith("stale");
    // The stream it is called on takes the bytes from the first code up to the second, and the
    // argument takes the rest. Both parts keep their start code, and the earlier content of both
    // is replaced.
    a.splitStartCodes(b, data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(contentOf(a), bytes({0, 0, 1, 0x67, 0xAA}));
    EXPECT_EQ(contentOf(b), bytes({0, 0, 1, 0x68, 0xBB}));
}

TEST(MemoryStreamSplit_parser, SplitDropsLeadingBytesAndNeedsTwoCodes)
{
    const std::string lead = bytes({9, 9, 0, 0, 1, 0x67, 0, 0, 1, 0x68});
    TRyxMemoryStream a;
    TRyxMemoryStream b;
    // The codes lie at 2 and 6, so the two bytes 9 before the first code end up in neither stream.
    a.splitStartCodes(b, lead.data(), static_cast<int>(lead.size()));
    EXPECT_EQ(contentOf(a), bytes({0, 0, 1, 0x67}));
    EXPECT_EQ(contentOf(b), bytes({0, 0, 1, 0x68}));

    const std::string one = bytes({0, 0, 1, 0x67, 0xAA});
    // With a single code there is nothing to split, and both streams are emptied. The units left
    // from the call before must not look like a new result.
    a.splitStartCodes(b, one.data(), static_cast<int>(one.size()));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.size(), 0u);
}

TEST(MemoryStreamSplit_parser, SplitThreeGivesTwoUnitsAndTheThirdPosition)
{
    const std::string data = bytes({7, 0, 0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65, 3});
    const int length = static_cast<int>(data.size());
    TRyxMemoryStream sps;
    TRyxMemoryStream pps;
    // The codes lie at 1, 7 and 12. The two streams take the bytes 1 to 6 and 7 to 11, and the
    // result 12 is where the third unit begins, so a caller can go on from there.
    EXPECT_EQ(sps.splitThreeStartCodes(pps, data.data(), length, 0), 12);
    EXPECT_EQ(contentOf(sps), bytes({0, 0, 0, 1, 0x67, 1}));
    EXPECT_EQ(contentOf(pps), bytes({0, 0, 1, 0x68, 2}));

    // Offset 3 falls inside the first code and leaves one zero before its 1, so just the codes at
    // 7 and 12 are found. Getting the start offset back says that the split failed, and both
    // streams are emptied.
    EXPECT_EQ(sps.splitThreeStartCodes(pps, data.data(), length, 3), 3) << "only two codes from offset 3";
    EXPECT_EQ(sps.size(), 0u);
    EXPECT_EQ(pps.size(), 0u);
}

}  // namespace
