/*
 * Turns clip records into NVPacket items and back, and maps status and result codes to words. An
 * item's id tells its value type, not its meaning, so several members share one id and their order
 * alone tells them apart; writeClip and readClip must therefore list the same members in the same
 * order. Reading goes through a cursor that looks for the next item of an id and remembers where
 * it found it, and the reply readers use that position to find where a clip or a result begins. No
 * state is kept between calls.
 */
#include "common/server_link/clips/event_clip_messages.h"

#include <algorithm>
#include <cstring>

#include "common/base/text/text_conversions.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core::event_clip {

namespace {

// The id has to fit the C++ type passed with it: the writers send sizeof(T) bytes and the readers
// copy sizeof(T) bytes, so a uint64_t goes with the first id and a uint32_t with the second.
constexpr uint32_t kClipFieldUInt64 = 0x40110012;
constexpr uint32_t kClipFieldUInt32 = 0x40110011;
constexpr uint32_t kClipFieldInt32 = 0x40110005;
constexpr uint32_t kClipFieldByte = 0x40110002;
constexpr uint32_t kClipFieldDouble = 0x40110004;
constexpr uint32_t kClipFieldText = 0x4011000F;

struct ClipCodeRow {
    int32_t code;
    const char* keyword;
    const char* text;
};

// Searched by code, so the order of the rows is free, but a code may stand here once, as the first
// match wins. The last row has a keyword and no text: errorKeyword(-15) gives a word where
// resultText(-15) gives "".
constexpr ClipCodeRow kClipCodeRows[] = {
    {0, "ok", "Ok"},
    {-1, "clipnotfound", "Clip not found"},
    {-2, "filenotfound", "File not found"},
    {-3, "novideodata", "No video data for timestamp"},
    {-4, "noresponse", "No response from server"},
    {-5, "pendingorbusy", "Clip is pending or busy"},
    {-6, "outputtoobig", "Output size exceeds retention size"},
    {-7, "nostoragelocation", "Storage location doesn't exist"},
    {-8, "buildfailed", "Clip build failed"},
    {-9, "invalidimagesize", "Image size is not valid"},
    {-10, "retrylimit", "Failed after multiple tries to create clip"},
    {-11, "dboffline", "Database offline"},
    {-12, "parseerror", "Parse error"},
    {-13, "clipsegmentnotfound", "Clip Segment Not Found"},
    {-14, "notenoughstoragespace", "Not enough storage space"},
    {-15, "clipisnotbuildingorpending", ""},
};

const ClipCodeRow* clipCodeRow(int32_t code)
{
    for (const ClipCodeRow& row : kClipCodeRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// T decides how many bytes go out. Passing a 4-byte value under the 8-byte id would send an item
// that clipFindValue at the other end finds too short to copy.
template <typename T>
void clipAddValue(network::TNVPacket& packet, uint32_t id, T value)
{
    packet.addField(id, &value, static_cast<int32_t>(sizeof(T)), network::Field);
}

void clipAddText(network::TNVPacket& packet, const std::string& text)
{
    // The size counts the closing zero: "ok" travels as 3 bytes and an empty text as 1, so an
    // empty member still yields an item and the order of the texts holds.
    packet.addField(kClipFieldText, text.c_str(), static_cast<int32_t>(text.size() + 1), network::Field);
}

// The first item of the id at index >= from, its bytes copied into value when it holds enough; the
// index or -1.
template <typename T>
int32_t clipFindValue(const network::TNVPacket& packet, uint32_t id, int32_t from, T& value)
{
    int32_t index = from;
    const network::NVItem* item = packet.findNextItem(id, index);
    if (item == nullptr) {
        return -1;
    }
    // An item too short for T leaves value alone, yet its index is returned, so the caller still
    // moves past it.
    if (item->data != nullptr && item->size >= static_cast<int32_t>(sizeof(T))) {
        std::memcpy(&value, item->data, sizeof(T));
    }
    return index;
}

// One step of readClip: reads the member when its item follows, then moves the position.
class ClipItemCursor {
public:
    // With startIndex -1 the search begins at item 0, and last() stays -1 until something is
    // found.
    ClipItemCursor(const network::TNVPacket& packet, int32_t startIndex)
        : packet_(packet), position_(startIndex + 1), last_(startIndex)
    {
    }

    template <typename T>
    void value(uint32_t id, T& member)
    {
        step(clipFindValue(packet_, id, position_, member));
    }

    void text(std::string& member) { step(packet_.getString(kClipFieldText, member, position_)); }

    int32_t last() const { return last_; }

private:
    void step(int32_t found)
    {
        if (found < 0) {
            // last_ is left alone, so last() names the most recent item found even when the final
            // searches miss.
            position_ = 0;
            return;
        }
        position_ = found + 1;
        last_ = found;
    }

    const network::TNVPacket& packet_;
    int32_t position_;
    int32_t last_;
};

// A missing or too short item gives 0, the same value as success, so the caller cannot tell these
// cases apart.
int32_t clipFirstResult(const network::TNVPacket& packet, int32_t from)
{
    int32_t result = 0;
    clipFindValue(packet, kClipFieldInt32, from, result);
    return result;
}

}  // namespace

const char* statusName(uint32_t status)
{
    static const char* const names[] = {"pending", "busy", "finished", "deleted", "failed", "aborted"};
    // status is unsigned, so this one comparison keeps out every value from 6 up.
    return status < sizeof(names) / sizeof(names[0]) ? names[status] : "";
}

const char* errorKeyword(int32_t code)
{
    const ClipCodeRow* row = clipCodeRow(code);
    return row != nullptr ? row->keyword : "";
}

const char* resultText(int32_t code)
{
    const ClipCodeRow* row = clipCodeRow(code);
    return row != nullptr ? row->text : "";
}

std::string statusText(const ClipRequest& clip)
{
    return kova::format("Clip: %llu, serverid: %llu, device %d, status: %s, progress: %d, size: %llu, error: %s",
                        static_cast<unsigned long long>(clip.clipId), static_cast<unsigned long long>(clip.serverId),
                        static_cast<int>(clip.deviceId), statusName(clip.status), static_cast<int>(clip.progress),
                        static_cast<unsigned long long>(clip.fileSize), errorKeyword(clip.errorCode));
}

void writeClip(network::TNVPacket& packet, const ClipRequest& clip)
{
    // Swapping two neighbours that share an id, such as clipId and serverId, would exchange their
    // values at the receiver without any error, since readClip goes by order.
    clipAddValue(packet, kClipFieldUInt64, clip.clipId);
    clipAddValue(packet, kClipFieldUInt64, clip.serverId);
    clipAddValue(packet, kClipFieldUInt32, clip.deviceId);
    clipAddValue(packet, kClipFieldDouble, clip.startDate);
    clipAddValue(packet, kClipFieldDouble, clip.endDate);
    clipAddText(packet, clip.description);
    clipAddText(packet, clip.storageLocation);
    clipAddValue(packet, kClipFieldUInt32, clip.serverValue1);
    clipAddValue(packet, kClipFieldUInt32, clip.serverValue2);
    clipAddValue(packet, kClipFieldUInt32, clip.status);
    clipAddValue(packet, kClipFieldUInt32, clip.progress);
    clipAddValue(packet, kClipFieldUInt64, clip.fileSize);
    clipAddValue(packet, kClipFieldInt32, clip.errorCode);
    clipAddText(packet, clip.uniqueId);
    clipAddValue(packet, kClipFieldByte, clip.liftPrivacyMask);
    clipAddValue(packet, kClipFieldByte, clip.serverFlag);
    clipAddText(packet, clip.osmId);
    clipAddText(packet, clip.serverText);
}

void writeClipIdRequest(network::TNVPacket& packet, uint32_t command, uint64_t clipId)
{
    packet.setCommand(command);
    clipAddValue(packet, kClipFieldUInt64, clipId);
}

void writeSegmentRequest(network::TNVPacket& packet, uint64_t clipId, uint64_t segment)
{
    writeClipIdRequest(packet, kCommandGetClipSegment, clipId);
    // Both numbers travel under the same id, so the clip id has to be appended first and the
    // segment second.
    clipAddValue(packet, kClipFieldUInt64, segment);
}

int32_t readClip(const network::TNVPacket& packet, ClipRequest& clip, int32_t startIndex)
{
    ClipItemCursor cursor(packet, startIndex);
    cursor.value(kClipFieldUInt64, clip.clipId);
    cursor.value(kClipFieldUInt64, clip.serverId);
    cursor.value(kClipFieldUInt32, clip.deviceId);
    cursor.value(kClipFieldDouble, clip.startDate);
    cursor.value(kClipFieldDouble, clip.endDate);
    cursor.text(clip.description);
    cursor.text(clip.storageLocation);
    cursor.value(kClipFieldUInt32, clip.serverValue1);
    cursor.value(kClipFieldUInt32, clip.serverValue2);
    cursor.value(kClipFieldUInt32, clip.status);
    cursor.value(kClipFieldUInt32, clip.progress);
    cursor.value(kClipFieldUInt64, clip.fileSize);
    cursor.value(kClipFieldInt32, clip.errorCode);
    cursor.text(clip.uniqueId);
    cursor.value(kClipFieldByte, clip.liftPrivacyMask);
    cursor.value(kClipFieldByte, clip.serverFlag);
    cursor.text(clip.osmId);
    cursor.text(clip.serverText);
    return cursor.last();
}

int32_t readClipAndResult(const network::TNVPacket& packet, ClipRequest& clip)
{
    const int32_t last = readClip(packet, clip);
    // The search starts behind the clip because the clip's own errorCode has the same id as the
    // result. With a full clip in items 0 to 17, last is 17 and the result is looked for from item
    // 18.
    return clipFirstResult(packet, last + 1);
}

int32_t readResultAndClip(const network::TNVPacket& packet, ClipRequest& clip)
{
    int32_t result = 0;
    const int32_t at = clipFindValue(packet, kClipFieldInt32, 0, result);
    // Without a result item, at is -1 and the clip is read from item 0. With the result in item 0,
    // reading starts at item 1, so errorCode is taken from the clip and not from the reply's
    // result.
    readClip(packet, clip, at);
    return at < 0 ? 0 : result;
}

int32_t readClipList(const network::TNVPacket& packet, std::vector<ClipRequest>& clips)
{
    uint32_t count = 0;
    const int32_t countAt = clipFindValue(packet, kClipFieldUInt32, 0, count);
    if (countAt < 0) {
        return 0;
    }
    const int32_t result = clipFirstResult(packet, countAt);
    // Example: count in item 0, result in item 1, first clip in items 2 to 19. The search for a
    // clip id starts at 1, passes over the result by its id and stops at 2; readClip then ends at
    // 19, and the second clip is looked for from 20.
    int32_t last = countAt;
    for (uint32_t i = 0; i < count; ++i) {
        // A clip starts with its id; without one after the previous clip the list has ended.
        int32_t next = last + 1;
        if (packet.findNextItem(kClipFieldUInt64, next) == nullptr) {
            break;
        }
        // A new record for each round, so that a member whose item is missing gets its default and
        // not the previous clip's value.
        ClipRequest clip;
        // A clip with items missing may take later ones from before its start: the next clip is still
        // looked for after this clip's id, so every round moves forward.
        last = std::max(readClip(packet, clip, last), next);
        clips.push_back(std::move(clip));
    }
    return result;
}

int32_t readDeleteReply(const network::TNVPacket& packet, uint64_t& clipId)
{
    // The two ids differ, so both searches can start at item 0 and the order of the items is free.
    // clipId keeps the caller's value when its item is missing.
    clipFindValue(packet, kClipFieldUInt64, 0, clipId);
    return clipFirstResult(packet, 0);
}

int32_t readCancelReply(const network::TNVPacket& packet)
{
    return clipFirstResult(packet, 0);
}

}  // namespace vms_common::kova_core::event_clip
