/*
 * Feeds clip part messages to the readers and then looks at the files they leave on disk. Helpers
 * build a whole part, one chunk of a part, or single items, and the expected file is found again
 * through clipPartFileName. The tests do not remove the part files, so each one that reads a part
 * uses its own clip id, from 501 to 506; sharing an id could break the checks that a file does not
 * exist. Chunks additionally depend on a ClipChunkState that carries the open file and the last
 * sequence from call to call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "tests/common/test_support.h"

namespace event_clip_parts_test {

namespace clips = vms_common::kova_core::event_clip;
using vms_common::network::TNVPacket;

// The item's length is sizeof(T), so the argument's type decides the packet's layout. That is why
// callers write int32_t{0} or uint64_t{506}: a bare 506 would send 4 bytes instead of 8.
template <typename T>
void partTestAdd(TNVPacket& packet, uint32_t id, T value)
{
    packet.addField(id, &value, static_cast<int32_t>(sizeof(T)), vms_common::network::Field);
}

void partTestBlock(TNVPacket& packet, const std::string& bytes)
{
    packet.addField(0x001D0001, bytes.data(), static_cast<int32_t>(bytes.size()), vms_common::network::Field);
}

// The stated size is independent of the blocks, which lets a test claim less than it sends.
TNVPacket partTestWhole(uint64_t clipId, int64_t size, int32_t result, const std::vector<std::string>& blocks)
{
    TNVPacket packet(clips::kMessageClipPart);
    partTestAdd(packet, 0x40110012, clipId);
    partTestAdd(packet, 0x40110013, size);
    partTestAdd(packet, 0x40110005, result);
    for (const std::string& block : blocks) {
        partTestBlock(packet, block);
    }
    packet.finish();
    return TNVPacket(packet);
}

TNVPacket partTestChunk(uint64_t clipId, uint32_t sequence, int64_t size, bool last, const std::string& block)
{
    TNVPacket packet(clips::kMessageClipChunk);
    partTestAdd(packet, 0x40110012, clipId);
    // The sequence goes out as 4 bytes, under the same item id that carries the part count and
    // part index in a download status.
    partTestAdd(packet, 0x40110011, sequence);
    partTestAdd(packet, 0x40110013, size);
    partTestAdd(packet, 0x40110005, int32_t{0});
    partTestAdd(packet, 0x40110002, static_cast<uint8_t>(last ? 1 : 0));
    partTestBlock(packet, block);
    packet.finish();
    return TNVPacket(packet);
}

TEST(EventClipParts, FilesLieInAPrivateFolder)
{
    const std::string& folder = clips::clipPartFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    // lstat does not follow a link, so a symbolic link in place of the folder would fail the
    // directory check below.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(clips::clipPartFileName(7, 42, 1), folder + "/VexorClip7_42_part1.mp4");
}

TEST(EventClipParts_parser, WholePartIsCutToItsSize)
{
    clips::ClipData data;
    data.partCount = 2;
    data.partIndex = 1;
    // Three blocks make 12 bytes but the size says 7, so the file gets "abcd" and "efg". The
    // caller's partIndex of 1 picks the file name.
    EXPECT_EQ(clips::readClipPart(partTestWhole(501, 7, 0, {"abcd", "efgh", "ijkl"}), data), 0);
    EXPECT_EQ(data.clipId, 501u);
    EXPECT_EQ(vexor::test::readFile(clips::clipPartFileName(0, 501, 1)), "abcdefg");
    // The list is built from partCount, so it names part 0 as well, although just part 1 was read
    // here.
    EXPECT_EQ(data.partFiles,
              (std::vector<std::string>{clips::clipPartFileName(0, 501, 0), clips::clipPartFileName(0, 501, 1)}));
}

TEST(EventClipParts_parser, FailedPartWritesNothingButListsTheParts)
{
    clips::ClipData data;
    data.partCount = 3;
    // The server's result -1 comes back unchanged, and the four bytes sent with it must not create
    // a file.
    EXPECT_EQ(clips::readClipPart(partTestWhole(502, 4, -1, {"abcd"}), data), -1);
    EXPECT_NE(::access(clips::clipPartFileName(0, 502, 0).c_str(), F_OK), 0);
    EXPECT_EQ(data.partFiles.size(), 3u);

    data.partCount = 2000000000;  // a server's figure: the list stays bounded
    clips::readClipPart(partTestWhole(502, 0, 0, {}), data);
    EXPECT_EQ(data.partFiles.size(), static_cast<size_t>(clips::kMaxClipParts));
}

TEST(EventClipParts_parser, PlantedLinkIsNotFollowed)
{
    vexor::test::TempDir dir;
    const std::string victim = dir.file("victim");
    vexor::test::writeFile(victim, "precious");
    // The link sits exactly where the part would be written. ASSERT is needed because without the
    // link the checks below would prove nothing; symlink also fails when the name already exists.
    ASSERT_EQ(::symlink(victim.c_str(), clips::clipPartFileName(0, 503, 0).c_str()), 0);
    clips::ClipData data;
    data.partCount = 1;
    EXPECT_EQ(clips::readClipPart(partTestWhole(503, 4, 0, {"evil"}), data), -2);
    EXPECT_EQ(vexor::test::readFile(victim), "precious");

    clips::ClipChunkState state;
    state.data.clipId = 503;
    // Sequence 0 is a proper start, so the refusal is -2 for the file and not -12 for the order.
    EXPECT_EQ(clips::readClipChunk(partTestChunk(503, 0, 4, false, "evil"), state), -2);
    EXPECT_EQ(vexor::test::readFile(victim), "precious");
}

TEST(EventClipParts_parser, ChunksInOrderMakeThePart)
{
    clips::ClipChunkState state;
    state.data.partCount = 1;
    // The size 3 cuts "abcXX" to "abc". With "de" and the later "f" the file becomes "abcdef", so
    // bytes beyond the size must not reach it.
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 0, 3, false, "abcXX"), state), 0);
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 1, 2, false, "de"), state), 0);
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 3, 2, false, "zz"), state), -12) << "2 is missing";
    // The sequence 2 is the right one this time; the refusal comes from a size of 6 against 4
    // bytes present.
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 2, 6, false, "xyz"), state), -12)
        << "block too short (4 bytes with its padding)";
    EXPECT_TRUE(state.fileOpen()) << "a refused chunk changes nothing";
    // Because lastSequence stays at 1 after both refusals, a correct chunk 2 can still be accepted
    // next.
    EXPECT_EQ(state.lastSequence, 1u);
    // The last flag closes the file, which is why chunk 3 is refused below even though its number
    // follows on.
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 2, 1, true, "f"), state), 0);
    EXPECT_TRUE(state.lastChunkArrived);
    EXPECT_FALSE(state.fileOpen());
    EXPECT_EQ(vexor::test::readFile(clips::clipPartFileName(0, 504, 0)), "abcdef");
    EXPECT_EQ(state.data.partFiles, std::vector<std::string>{clips::clipPartFileName(0, 504, 0)});
    EXPECT_EQ(clips::readClipChunk(partTestChunk(504, 3, 1, false, "g"), state), -12) << "the part is closed";
}

TEST(EventClipParts_parser, ChunkOutOfOrderAtTheStartWritesNothing)
{
    clips::ClipChunkState state;
    // A fresh state has no chunk before it, so starting at 2 is out of order and must be refused
    // before the file is created.
    EXPECT_EQ(clips::readClipChunk(partTestChunk(505, 2, 1, false, "a"), state), -12);
    EXPECT_NE(::access(clips::clipPartFileName(0, 505, 0).c_str(), F_OK), 0);
}

TEST(EventClipParts_parser, DownloadStatus)
{
    TNVPacket packet(clips::kMessageDownloadStatus);
    partTestAdd(packet, 0x40110012, uint64_t{506});
    partTestAdd(packet, 0x40110005, int32_t{-13});
    // Two items share one id and are told apart by order: the first is the part count, the second
    // the part index. Swapped, they would read as count 2 and index 3.
    partTestAdd(packet, 0x40110011, uint32_t{3});
    partTestAdd(packet, 0x40110011, uint32_t{2});
    packet.finish();
    clips::ClipData data;
    clips::readDownloadStatus(TNVPacket(packet), data);
    EXPECT_EQ(data.clipId, 506u);
    EXPECT_EQ(data.result, -13);
    EXPECT_EQ(data.partCount, 3);
    EXPECT_EQ(data.partIndex, 2);
    EXPECT_EQ(data.partFiles.size(), 3u);
}

}  // namespace event_clip_parts_test
