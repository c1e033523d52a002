// Random bytes into the memory stream's readers and the start-code helpers. The first byte splits the
// input: the part before the split is a program of read operations, the rest is the stream's content
// and the data scanned for start codes. Any read past the data, a broken invariant or a start code the
// scan reports where there is none stops the run.
#include "common/base/streams/memory_stream.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds between any two operations. With a delta of 11, for example, 20 bytes of content need a
// capacity of 22, 33 or another multiple of 11.
void checkInvariants(const TRyxMemoryStream& stream)
{
    fuzzCheck(stream.position() <= stream.size());
    fuzzCheck(stream.size() <= stream.capacity());
    fuzzCheck(stream.capacity() % static_cast<uint64_t>(stream.getMemoryDelta()) == 0);
}

// An independent, plain definition to compare the scan with: 00 00 01 or 00 00 00 01 starting
// exactly at the index. In 00 00 00 01 both index 0 and index 1 qualify.
bool isStartCodeAt(const uint8_t* data, int length, int at)
{
    // The bounds come first, so no byte outside the data is read.
    if (at < 0 || at + 2 >= length || data[at] != 0 || data[at + 1] != 0) {
        return false;
    }
    return data[at + 2] == 1 || (at + 3 < length && data[at + 2] == 0 && data[at + 3] == 1);
}

// Each program byte is one operation: the remainder by 9 selects it, and some cases use the byte's
// value as an operand too. Cases that break share the checks after the switch; those that continue
// have their own or none.
void exerciseReaders(TRyxMemoryStream& stream, const uint8_t* program, size_t programSize)
{
    for (size_t pc = 0; pc < programSize; ++pc) {
        const uint8_t op = program[pc];
        const uint64_t before = stream.position();
        // Relies on the position never passing the size; otherwise the unsigned result would wrap
        // and the limits below would mean nothing.
        const uint64_t remaining = stream.size() - before;
        int got = 0;
        switch (op % 9) {
        case 0: {
            int32_t value = 0;
            got = stream.readInt32(value);
            // A short read is reported by its length: with 3 bytes left, 3 is expected.
            fuzzCheck(got == static_cast<int>(remaining < 4 ? remaining : 4));
            break;
        }
        case 1: {
            uint64_t value = 0;
            got = stream.readUInt64(value);
            fuzzCheck(got == static_cast<int>(remaining < 8 ? remaining : 8));
            break;
        }
        case 2: {
            uint32_t value = 0;
            got = stream.readUInt32(value);
            break;
        }
        case 3: {
            double value = 0;
            got = stream.readDouble(value);
            break;
        }
        case 4: {
            uint8_t value = 0;
            got = stream.readUInt8(value);
            break;
        }
        case 5: {
            std::string text;
            const bool read = stream.readString(text);
            // A text needs no terminator: one remaining byte is enough for success, and the text
            // may then run to the end of the data.
            fuzzCheck(read == (remaining > 0));
            fuzzCheck(text.size() <= remaining);
            fuzzCheck(text.find('\0') == std::string::npos);
            continue;
        }
        case 6:
            // Targets are multiples of 3 from 0 to 81, so they can lie beyond a short content.
            stream.seek(op / 9u * 3u);
            continue;
        case 7: {
            char buffer[64];
            // Bytes reaching this case give counts from -193 (byte 7) to 50 (byte 250).
            const int count = static_cast<int>(op) - 200;  // negative counts too
            got = stream.read(buffer, count > 64 ? 64 : count);
            fuzzCheck(count > 0 || got == 0);
            break;
        }
        default:
            // Without a buffer the call must leave the position alone. A negative result would
            // turn into a huge unsigned number and fail the second check.
            got = stream.read(nullptr, op);
            fuzzCheck(stream.position() == before);
            fuzzCheck(static_cast<uint64_t>(got) <= remaining);
            continue;
        }
        fuzzCheck(got >= 0 && static_cast<uint64_t>(got) <= remaining);
        fuzzCheck(stream.position() == before + static_cast<uint64_t>(got));
        checkInvariants(stream);
    }
}

void exerciseStartCodes(const uint8_t* data, int length)
{
    std::vector<int> positions;
    TRyxMemoryStream::findStartCodes(0, data, length, positions, 1 << 20);
    for (size_t i = 0; i < positions.size(); ++i) {
        fuzzCheck(isStartCodeAt(data, length, positions[i]));
        // Reported codes are at least 3 bytes apart, so the four-byte form is not reported again
        // at its second zero.
        fuzzCheck(i == 0 || positions[i] > positions[i - 1] + 2);
    }
    const int second = TRyxMemoryStream::secondStartCode(data, length);
    // 0 can mean "no second code" because a real second position is at least 3.
    fuzzCheck(second == (positions.size() >= 2 ? positions[1] : 0));
    // Any index from 0 to length itself: with 9 bytes and a first byte of 25, 25 % 10 gives 5.
    const int from = length > 0 ? data[0] % (length + 1) : 0;
    const int next = TRyxMemoryStream::nextStartCode(data, length, from);
    // Getting the starting index back is accepted even if no code is there.
    fuzzCheck(next == from || isStartCodeAt(data, length, next));

    TRyxMemoryStream first;
    TRyxMemoryStream rest;
    first.splitStartCodes(rest, data, length);
    // Bytes before the first code go to neither stream. For 00 00 01 41 00 00 01 42 43 the
    // positions are 0 and 4, so first gets 4 bytes and rest 5.
    if (positions.size() >= 2) {
        fuzzCheck(first.size() == static_cast<uint64_t>(positions[1] - positions[0]));
        fuzzCheck(rest.size() == static_cast<uint64_t>(length - positions[1]));
        fuzzCheck(std::memcmp(first.memory(), data + positions[0], first.size()) == 0);
        fuzzCheck(std::memcmp(rest.memory(), data + positions[1], rest.size()) == 0);
    } else {
        fuzzCheck(first.size() == 0 && rest.size() == 0);
    }
    // Both streams still hold the previous split, so the sum checked below also covers replacing
    // old content.
    const int third = first.splitThreeStartCodes(rest, data, length, from);
    fuzzCheck(third == from || isStartCodeAt(data, length, third));
    fuzzCheck(first.size() + rest.size() <= static_cast<uint64_t>(length));
    checkInvariants(first);
    checkInvariants(rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    // The program gets at most 31 bytes and never more than there are. Size 10 with first byte 40
    // gives split 9: 8 program bytes, 1 content byte.
    const size_t split = 1 + (data[0] % 32 < size - 1 ? data[0] % 32 : size - 1);
    const uint8_t* program = data + 1;
    const size_t programSize = split - 1;
    const uint8_t* content = data + split;
    const int length = static_cast<int>(size - split);

    TRyxMemoryStream stream;
    // Ranges from 1 to 64; zero would break the division in checkInvariants.
    stream.setMemoryDelta(1 + data[0] % 64);
    stream.write(content, length);
    checkInvariants(stream);
    fuzzCheck(stream.size() == static_cast<uint64_t>(length));
    stream.seek(0);
    exerciseReaders(stream, program, programSize);

    TRyxMemoryStream copy(stream);
    // The copy stands at its end, wherever the readers left the source.
    fuzzCheck(copy.size() == stream.size() && copy.position() == copy.size());
    if (length > 0) {
        fuzzCheck(std::memcmp(copy.memory(), stream.memory(), static_cast<size_t>(length)) == 0);
    }

    exerciseStartCodes(content, length);
    return 0;
}
