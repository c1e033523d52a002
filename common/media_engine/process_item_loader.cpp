// The picture-message loader: the fields of one picture message into a process item and its overlay
// viewers. Picture messages come from recording servers, so every field is read within its own bytes: a
// time only from exactly 8 bytes, a 32-bit value only from exactly 4 (or an inline item), a record only
// as far as its field holds what it states. A field that does not fit is skipped and logged.
#include <cmath>
#include <cstring>
#include <optional>

#include "common/base/threads/thread_locks.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

using network::NVItem;
using network::NVKind;
using network::TNVPacket;

namespace {

// Field ids of a picture message that the loader handles itself; the overlay kinds, the text field
// and the event ids are matched from other constants. Two pairs lead to the same handling: both
// receive-time ids, and the half-height id with its alias.
constexpr uint32_t loaderFieldAuxiliaryData = 0x00080001;
constexpr uint32_t loaderFieldPicture = 0x00090001;
constexpr uint32_t loaderFieldReceiveTime = 0x40010002;
constexpr uint32_t loaderFieldRequestId = 0x40010003;
constexpr uint32_t loaderFieldPreviousFrameTime = 0x40010009;
constexpr uint32_t loaderFieldNextFrameTime = 0x4001000A;
constexpr uint32_t loaderFieldWholeFrame = 0x40010046;
constexpr uint32_t loaderFieldLiveReceiveTime = 0x400D0001;
constexpr uint32_t loaderFieldDisplayOption = 0x400D0002;
constexpr uint32_t loaderFieldFirstFrameRate = 0x400D0003;
constexpr uint32_t loaderFieldSecondFrameRate = 0x400D0004;
constexpr uint32_t loaderFieldMotionValue = 0x400D0005;
constexpr uint32_t loaderFieldCameraAngle = 0x400D0008;
constexpr uint32_t loaderFieldMessageValueA = 0x400D0009;
constexpr uint32_t loaderFieldMessageValueB = 0x400D000A;
constexpr uint32_t loaderFieldHalfHeight = 0x400D000B;
constexpr uint32_t loaderFieldOptionByteA = 0x400D000C;
constexpr uint32_t loaderFieldOptionByteB = 0x400D000D;
constexpr uint32_t loaderFieldAudioPresent = 0x400D000E;
constexpr uint32_t loaderFieldDewarpingEnabled = 0x400D0012;
constexpr uint32_t loaderFieldDewarpingRadius = 0x400D0013;
constexpr uint32_t loaderFieldDewarpingCenterX = 0x400D0014;
constexpr uint32_t loaderFieldDewarpingCenterY = 0x400D0015;
constexpr uint32_t loaderFieldFrameTime = 0x400D0016;
constexpr uint32_t loaderFieldSmoothingSkip = 0x400D0017;
constexpr uint32_t loaderFieldTargetContext = 0x400D0018;
constexpr uint32_t loaderFieldNoVideo = 0x400D0065;
constexpr uint32_t loaderFieldHalfHeightAlias = 0x401100F7;
constexpr uint32_t loaderFieldSequenceNumber = 0x401100F8;
constexpr uint32_t loaderFieldInterlaced = 0x40110146;
constexpr uint32_t loaderFieldAudioLength = 0x40110005;
// First and last id of the audio range, both included. The by-index id lies inside it, so it has
// to be told apart after the range test, not before.
constexpr uint32_t loaderFieldAudioFirst = 0x40130001;
constexpr uint32_t loaderFieldAudioByIndex = 0x40130009;
constexpr uint32_t loaderFieldAudioLast = 0x40130024;
// Audio counts as present while the last audio is at most this old (nanoseconds).
constexpr int64_t loaderAudioHoldNanoseconds = 1'000'000'000;
// Pictures a remembered event is replayed on after its own.
constexpr int32_t loaderReplayAgeLimit = 19;

// Seven ids share one viewer class. The attach method stores the field id as the viewer's type id,
// which keeps the kinds distinguishable afterwards.
bool loaderIsEventField(uint32_t id)
{
    return id == 0x40060002 || (id >= 0x40060069 && id <= 0x4006006D) || id == 0x401A0065;
}

// The bytes carry no terminator of their own, so the pointer is only meaningful together with the
// field's size.
const char* loaderBytes(const NVItem& field)
{
    return reinterpret_cast<const char*>(field.data);
}

// A kind-2 field holding exactly sizeof(T) bytes.
template <typename T>
bool loaderReadExact(const NVItem& field, T& value)
{
    // The size is compared as a signed number, so a negative size fails as well. On failure the
    // value is left as it was.
    if (field.kind != NVKind::Field || field.size != static_cast<int32_t>(sizeof(T)) || !field.data) {
        return false;
    }
    // Copied rather than read through a cast pointer, because a field's bytes need not be aligned
    // for T.
    std::memcpy(&value, field.data, sizeof(T));
    return true;
}

// A 32-bit value: an inline item, or a field of exactly 4 bytes.
bool loaderReadInt32(const NVItem& field, int32_t& value)
{
    // An inline item carries its value in the item itself and so has no size to check. The bits
    // are kept: 0xFFFFFFFF arrives as -1.
    if (field.kind == NVKind::Inline) {
        value = static_cast<int32_t>(network::nvItemUInt(field));
        return true;
    }
    return loaderReadExact(field, value);
}

// A time: a day count in exactly 8 bytes, a finite number.
bool loaderReadTime(const NVItem& field, kova::TDateTime& time)
{
    double day = 0;
    // The size is tested before the number, and NaN or infinity fails too. The day goes through a
    // local so that a rejected field leaves the caller's time unchanged.
    if (!loaderReadExact(field, day) || !std::isfinite(day)) {
        return false;
    }
    time.setValue(day);
    return true;
}

// Inline items are refused here, unlike in the integer reader. A non-finite number is already in
// value when the result is false, so callers may use value only after true.
bool loaderReadFloat(const NVItem& field, float& value)
{
    return loaderReadExact(field, value) && std::isfinite(value);
}

// A byte field's first byte (a field pads it to 4 bytes), or an inline value.
bool loaderReadBool(const NVItem& field, bool& value)
{
    if (field.kind == NVKind::Inline) {
        value = network::nvItemUInt(field) != 0;
        return true;
    }
    if (field.kind != NVKind::Field || field.size < 1 || !field.data) {
        return false;
    }
    // Only the first byte counts: 01 00 00 00 reads as true, 00 01 00 00 as false.
    value = field.data[0] != 0;
    return true;
}

// An empty field passes, even with a null pointer, so an empty picture or audio field replaces the
// earlier content with nothing. A negative size fails, which matters because sizes are later cast
// to unsigned types.
bool loaderHasBytes(const NVItem& field)
{
    return (field.kind == NVKind::Field || field.kind == NVKind::Raw) && field.size >= 0 && (field.data || !field.size);
}

void loaderSkipped(ProcessDataViewerPools* pools, uint32_t id, const char* why)
{
    // A broken server may send the same bad field with every picture: the first few are logged, then one
    // in a thousand.
    const uint32_t count = pools ? pools->skippedFields.fetch_add(1) : 0;
    // The count is the number before this skip, so skips 1 to 10 are logged, then the 1001st, the
    // 2001st and so on. All field ids share the one counter. Without pools the count stays 0 and
    // every skip is logged.
    if (count < 10 || count % 1000 == 0) {
        vms_common::logger::Logger::instance().warningf("%s: field 0x%08X skipped (%s), %u skipped so far",
                                                        "loadProcessItem", id, why, count + 1);
    }
}

// Writes a device parameter under the settings' write lock; false without device settings.
template <typename Apply>
bool loaderSetDeviceParameter(kova_core::TDeviceSettings* device, Apply apply)
{
    // The loader ignores this result: a well-formed field for an item without device settings is
    // dropped silently and not counted as skipped.
    if (!device) {
        return false;
    }
    // Held until the function returns, so apply runs entirely under the lock and must not take the
    // same lock again.
    kova::TWriteLocker writer(*device->lock);
    apply(*device);
    return true;
}

}  // namespace

// ---- Attaching viewers

bool TProcessItemViewer::attachQuiroData(const NVItem& field)
{
    // The pools are used without a null test in all the attach methods; the loader tests them
    // first. The viewer joins the item only after its data was accepted, so a field that fails
    // leaves the item's list unchanged.
    std::shared_ptr<TQuiroDataViewer> viewer = pools_->take(pools_->quiro);
    if (!viewer->setData(loaderBytes(field), field.size)) {
        return false;
    }
    viewer->setColor(viewerLoadedColor);
    addProcessData(std::move(viewer));
    return true;
}

bool TProcessItemViewer::attachQuiroTrackingData(const NVItem& field)
{
    std::shared_ptr<TQuiroTrackingDataViewer> viewer = pools_->take(pools_->quiroTracking);
    if (!viewer->setData(loaderBytes(field), field.size)) {
        return false;
    }
    // Set on each attach, since a viewer taken from a pool may have served another picture before.
    viewer->setColor(viewerLoadedColor);
    addProcessData(std::move(viewer));
    return true;
}

bool TProcessItemViewer::attachPlavikData(const NVItem& field)
{
    std::shared_ptr<TPlavikDataViewer> viewer = pools_->take(pools_->plavik);
    if (!viewer->setData(loaderBytes(field), field.size)) {
        return false;
    }
    viewer->setColor(viewerLoadedColor);
    addProcessData(std::move(viewer));
    return true;
}

bool TProcessItemViewer::attachGpsData(const NVItem& field)
{
    std::shared_ptr<GPSDataViewer> viewer = pools_->take(pools_->gps);
    // The position arrived with the picture: the picture's hand-out time is its fix time.
    const kova::TDateTime fixTime = lastUse() != 0 ? pools_->utcAt(lastUse()) : kova::TDateTime::nowUtc();
    // The stamp in lastUse() is on the steady clock and has to be converted to UTC first; an item
    // whose stamp is still 0 gets the current time instead.
    if (!viewer->setData(loaderBytes(field), field.size, fixTime)) {
        return false;
    }
    // The GPS viewer keeps its own colour.
    addProcessData(std::move(viewer));
    return true;
}

bool TProcessItemViewer::attachQuiroEventData(const NVItem& field)
{
    // Reads the device id anew on every call. The loader uses the other overload with an id it has
    // already read.
    return attachQuiroEventData(field, deviceId());
}

// Builds the viewer of one event and, for a live picture, also leaves a record for
// replayQuiroEvents() to draw on later pictures. A field that fails returns before that, so a
// broken event is never replayed.
bool TProcessItemViewer::attachQuiroEventData(const NVItem& field, int32_t device)
{
    std::shared_ptr<TQuiroEventDataViewer> viewer = pools_->take(pools_->quiroEvent);
    viewer->setDeviceId(device);
    // Age 0 marks the event as belonging to this very picture.
    viewer->setAge(0);
    if (!viewer->setData(loaderBytes(field), field.size)) {
        return false;
    }
    // Separates the event's own viewer from the copies that the replay makes.
    viewer->setReplayCopy(false);
    viewer->setColor(viewerLoadedColor);
    viewer->setTypeId(static_cast<int32_t>(field.id));
    // Live: an after-image is drawn on the next pictures of this device viewer. Only a live item replays
    // the remembered events and drops the old ones, so an item of another display type remembers none: a
    // stream of them (request -1 shown in playback) grew the list by one viewer a picture without end, and
    // the next live picture then drew every one of them.
    if (requestNumber() == -1 && displayType() == 1) {
        // Has to come before the viewer is moved into the item, which leaves the pointer null. The
        // request number tested is the one held at this moment, so a request-id field affects only
        // the events after it in the message.
        pools_->remember(*viewer);
    }
    addProcessData(std::move(viewer));
    return true;
}

void TProcessItemViewer::replayQuiroEvents()
{
    replayQuiroEvents(deviceId());
}

// Each call counts as one picture for the remembered events: it first drops what is too old or of
// another device, then attaches a copy of the rest and ages them. It should therefore run once per
// live picture.
void TProcessItemViewer::replayQuiroEvents(int32_t device)
{
    std::vector<RememberedQuiroEvent>& remembered = pools_->rememberedEvents;
    // The entries that stay move up over the dropped ones in one pass; the dropped ones' viewers are kept
    // for the next events to remember.
    size_t kept = 0;
    // With entries A (too old), B and C, A's viewer is given up, B moves to place 0 and C to place
    // 1, and kept ends at 2. The order of the events is preserved.
    for (size_t i = 0; i < remembered.size(); ++i) {
        RememberedQuiroEvent& entry = remembered[i];
        // An entry of age 19 is replayed one last time and becomes 20; the next call drops it.
        // Entries of another device are removed for good, not just passed over.
        if (entry.age > loaderReplayAgeLimit || entry.deviceId != device) {
            pools_->forget(std::move(entry.viewer));
            continue;
        }
        // Avoids moving an entry onto itself, which could empty its viewer.
        if (kept != i) {
            remembered[kept] = std::move(remembered[i]);
        }
        ++kept;
    }
    // Cuts off the tail, whose entries have been moved from or have given up their viewers.
    remembered.resize(kept);
    if (kept == 0) {
        // A picture without after-images takes no set.
        return;
    }
    // One set is taken for the whole picture, however many events are replayed, instead of one
    // pooled viewer per event.
    std::shared_ptr<QuiroEventReplaySet> copies = pools_->take(pools_->quiroEventReplay);
    for (RememberedQuiroEvent& entry : remembered) {
        // The item receives a pointer to this copy while further copies are still being added, so
        // the set must not relocate earlier copies.
        TQuiroEventDataViewer& copy = copies->addCopyOf(entry);
        // Each copy shares the set's ownership: the set goes back once the item lets go of all of them.
        addProcessData(std::shared_ptr<kova_core::TProcessData>(copies, &copy));
        // Aged only after the copy was made, so the copy is taken from the entry as it stood for
        // this picture.
        ++entry.age;
    }
}

// Takes the message and an index instead of the field alone because the grid's form is stored in
// the following item.
bool TProcessItemViewer::attachMotionData(const TNVPacket& message, int32_t index)
{
    const std::vector<NVItem>& fields = message.items();
    if (index < 0 || static_cast<size_t>(index) >= fields.size()) {
        return false;
    }
    const NVItem& field = fields[static_cast<size_t>(index)];
    // The form is the value of the field after the motion field, whatever its id; 1 when there is none.
    int32_t form = kova_core::motionCellForm;
    // When the motion field is the last one, the default form stays. A following field that is not
    // a 32-bit value rejects the motion data before a viewer is taken.
    if (static_cast<size_t>(index) + 1 < fields.size() &&
        !loaderReadInt32(fields[static_cast<size_t>(index) + 1], form)) {
        return false;
    }
    std::shared_ptr<TMotionDataViewer> viewer = pools_->take(pools_->motion);
    viewer->setData(loaderBytes(field), field.size, form);
    viewer->setColor(viewerLoadedColor);
    viewer->setValid(true);
    addProcessData(std::move(viewer));
    return true;
}

namespace {

// The SVG-holding kinds: the text is the field's bytes, the time the item's frame time.
template <typename V>
void loaderAttachText(TProcessItemViewer& item, ViewerPool<V>& pool, const NVItem& field)
{
    // The kind of each of these viewers is its field's id.
    std::shared_ptr<V> viewer = item.pools()->take(pool);
    viewer->setData(loaderBytes(field), field.size);
    // This is the frame time known so far: a frame-time field further on in the message does not
    // change viewers already attached.
    viewer->setTime(item.frameTime());
    item.addProcessData(std::move(viewer));
}

}  // namespace

// This and the next three methods differ only in the pool they pass, whose type decides the viewer
// class.
void TProcessItemViewer::attachSvgData(const NVItem& field)
{
    loaderAttachText(*this, pools_->svg, field);
}

void TProcessItemViewer::attachVcaBlobData(const NVItem& field)
{
    loaderAttachText(*this, pools_->vcaBlob, field);
}

void TProcessItemViewer::attachBlurData(const NVItem& field)
{
    loaderAttachText(*this, pools_->blur, field);
}

void TProcessItemViewer::attachOsmData(const NVItem& field)
{
    loaderAttachText(*this, pools_->osm, field);
}

// ---- Audio

int32_t audioFormatOfStorageCode(int32_t index)
{
    // The mapping is one to one: indexes 2 to 35 give each code from 1 to 34 exactly once, which
    // leaves 0 free to mean an unknown kind. A change to one range must keep the others from
    // overlapping it.
    if (index == 2) {
        return 1;
    }
    if (index >= 3 && index <= 8) {
        return index;
    }
    // Shifted up by one because code 9 belongs to index 20: 9 gives 10 and 16 gives 17.
    if (index >= 9 && index <= 16) {
        return index + 1;
    }
    // These four break the runs and fill the codes the ranges leave open: 30, 2, 31 and 9.
    switch (index) {
    case 17:
        return 30;
    case 18:
        return 2;
    case 19:
        return 31;
    case 20:
        return 9;
    default:
        break;
    }
    // 21 gives 18 and 32 gives 29, continuing after the 17 of index 16.
    if (index >= 21 && index <= 32) {
        return index - 3;
    }
    // 33 gives 32 and 35 gives 34; codes 30 and 31 are already taken by indexes 17 and 19.
    if (index >= 33 && index <= 35) {
        return index - 1;
    }
    return 0;
}

int32_t audioCodecOfFieldId(uint32_t fieldId)
{
    // The upper half must match exactly; only then is the lower half looked at as a number.
    if ((fieldId & 0xFFFF0000u) != 0x40130000u) {
        return -1;
    }
    const int32_t low = static_cast<int32_t>(fieldId & 0xFFFF);
    if (low >= 2 && low <= 8) {
        return audioFormatOfStorageCode(low);
    }
    // Id 0x40130009 names no codec itself, so the ids after it run one ahead of the index. 0x0A is
    // index 9 and code 10; 0x12 is index 17 and code 30; 0x24 is index 35 and code 34.
    if (low >= 0x0A && low <= 0x24) {
        return audioFormatOfStorageCode(low - 1);
    }
    return -1;
}

// Both audio setters come here after checking the field's bytes, which this method relies on. The
// earlier audio is replaced, so with several audio fields in a message the last one stays.
void TProcessItemViewer::takeAudio(const NVItem& field, const NVItem* lengthField)
{
    TRyxMemoryStream& audio = audioData();
    audio.clear();
    audio.write(field.data, field.size);
    // A field pads its bytes to a multiple of four; the length field gives the audio's own length.
    int32_t length = 0;
    // The id is compared first, so a neighbour of another kind is neither read nor reported and
    // the audio keeps its padded size.
    if (lengthField && lengthField->id == loaderFieldAudioLength && loaderReadInt32(*lengthField, length)) {
        // A 164-byte field with length 161 is cut to 161 bytes. Length 200 would reach past the
        // field, so all 164 bytes stay and the length is logged. Length 0 is valid and leaves no
        // audio.
        if (length >= 0 && length <= field.size) {
            audio.setSize(static_cast<uint64_t>(length), true);
        } else {
            loaderSkipped(pools_, lengthField->id, "audio length outside the audio field");
        }
    }
}

bool TProcessItemViewer::setAudioByFieldId(const NVItem& field, const NVItem* next)
{
    // Tested before anything is cleared, so a bad field leaves the item's present audio alone.
    if (!loaderHasBytes(field)) {
        return false;
    }
    takeAudio(field, next);
    const int32_t code = audioCodecOfFieldId(field.id);
    // Id 0x40130001 gives -1 here: its bytes are taken, but the payload type set before remains.
    if (code >= 0) {
        setAudioPayloadType(static_cast<uint32_t>(code));
    }
    return true;
}

bool TProcessItemViewer::setAudioByCodecIndex(const NVItem& field, const NVItem* next, const NVItem* afterNext)
{
    int32_t index = 0;
    // The index is read before the audio is replaced; without a readable index the old audio and
    // its type both stay.
    if (!next || !loaderHasBytes(field) || !loaderReadInt32(*next, index)) {
        return false;
    }
    takeAudio(field, afterNext);
    // An index outside 2 to 35 sets type 0, whereas the field-id form keeps the previous type when
    // it finds no code.
    setAudioPayloadType(static_cast<uint32_t>(audioFormatOfStorageCode(index)));
    return true;
}

// ---- The loader

void loadProcessItem(const TNVPacket& message, TProcessItemViewer& item)
{
    const std::vector<NVItem>& fields = message.items();
    ProcessDataViewerPools* pools = item.pools();
    graphics::TVideoDataStream& frame = *item.frameStream();
    kova_core::TDeviceSettings* device = item.device();
    // Decided once, before any field is read. It controls the motion grids, the replay of events
    // and the no-video flag.
    const bool live = item.displayType() == 1;
    // The half-height and interlaced fields may come on either side of the picture field. Values
    // read earlier are kept in these two locals and applied when the picture is stored; later ones
    // go straight to the frame. Without such a field the picture is stored with both off.
    bool halfHeight = false;
    bool interlaced = false;
    // The device's id, read under its settings' lock once for the picture's events and after-images rather
    // than for each: the read-lock pair cost about as much as attaching a viewer.
    std::optional<int32_t> deviceIdOfPicture;
    // Read on first need, so a non-live message without events never takes the settings' lock for
    // it.
    const auto pictureDeviceId = [&item, &deviceIdOfPicture] {
        if (!deviceIdOfPicture) {
            deviceIdOfPicture = item.deviceId();
        }
        return *deviceIdOfPicture;
    };

    // Each time field is read into it before it is used.
    kova::TDateTime time;
    for (size_t index = 0; index < fields.size(); ++index) {
        const NVItem& field = fields[index];
        // Looking ahead consumes nothing: the neighbours get their own turn in the loop. An audio
        // length field then ends in the default case without being reported.
        const NVItem* next = index + 1 < fields.size() ? &fields[index + 1] : nullptr;
        const NVItem* afterNext = index + 2 < fields.size() ? &fields[index + 2] : nullptr;
        const uint32_t id = field.id;
        // Fresh for every field, so a failed read cannot pass on an earlier field's value. read
        // starts as true so that unknown ids are not logged as skipped.
        int32_t value = 0;
        int64_t wide = 0;
        float number = 0;
        bool flag = false;
        bool read = true;

        if (id >= loaderFieldAudioFirst && id <= loaderFieldAudioLast) {
            read = id == loaderFieldAudioByIndex ? item.setAudioByCodecIndex(field, next, afterNext)
                                                 : item.setAudioByFieldId(field, next);
        } else if (loaderIsEventField(id)) {
            // The order of the tests matters: attaching uses the pools and the bytes unchecked,
            // and the device id is fetched only once both are there.
            read = pools && loaderHasBytes(field) && item.attachQuiroEventData(field, pictureDeviceId());
        } else {
            switch (id) {
            case loaderFieldAuxiliaryData:
                // The assignment inside the condition is intended: it records the outcome for the
                // log after the switch. The cases below use the same form.
                if ((read = loaderHasBytes(field))) {
                    item.auxiliaryData().clear();
                    item.auxiliaryData().write(field.data, field.size);
                }
                break;
            case loaderFieldPicture:
                if ((read = loaderHasBytes(field))) {
                    // The old content is dropped and the position set to the start before writing,
                    // so a shorter picture keeps no bytes of a longer one before it.
                    frame.setSize(0, false);
                    frame.seek(0);
                    frame.write(field.data, field.size);
                    frame.setFrameType(0);
                    frame.setRotation(0);
                    frame.setHalfHeight(halfHeight);
                    frame.setInterlaced(interlaced);
                }
                break;
            case network::kNVTextFieldId:
                if ((read = loaderHasBytes(field)) && field.size > 0) {
                    const char* text = loaderBytes(field);
                    const void* zero = std::memchr(text, 0, static_cast<size_t>(field.size));
                    // The text ends at the first zero byte, or at the field's end when there is
                    // none: the four bytes "a=1" plus zero give length 3. An empty text leaves the
                    // settings untouched.
                    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                                               : static_cast<size_t>(field.size);
                    if (length > 0) {
                        item.settings().fromText(std::string(text, length));
                    }
                }
                break;
            case loaderFieldReceiveTime:
            case loaderFieldLiveReceiveTime:
                if ((read = loaderReadTime(field, time))) {
                    item.setReceiveTime(time);
                }
                break;
            case loaderFieldRequestId:
                // An exact 8-byte number, with no inline form. Any value but -1 also stops later
                // events of this message from being remembered.
                if ((read = loaderReadExact(field, wide))) {
                    item.setRequestNumber(wide);
                }
                break;
            case loaderFieldPreviousFrameTime:
                if ((read = loaderReadTime(field, time))) {
                    item.setPreviousFrameTime(time);
                }
                break;
            case loaderFieldNextFrameTime:
                if ((read = loaderReadTime(field, time))) {
                    item.setNextFrameTime(time);
                }
                break;
            case loaderFieldWholeFrame:
                if ((read = loaderHasBytes(field))) {
                    // The bytes are handed over as they stand: frame type, rotation and the two
                    // flags read so far are not applied afterwards, unlike for the picture field.
                    frame.assignRaw(field.data, static_cast<uint64_t>(field.size));
                }
                break;
            case kova_core::kindQuiroData:
                read = pools && loaderHasBytes(field) && item.attachQuiroData(field);
                break;
            case kova_core::kindQuiroTrackingData:
                read = pools && loaderHasBytes(field) && item.attachQuiroTrackingData(field);
                break;
            case kova_core::kindPlavikData:
                read = pools && loaderHasBytes(field) && item.attachPlavikData(field);
                break;
            case kova_core::kindMotionData:
                // Motion grids are drawn in live view only.
                if (live) {
                    // For other display types read stays true, so a motion field passed over there
                    // is not logged as bad.
                    read =
                        pools && loaderHasBytes(field) && item.attachMotionData(message, static_cast<int32_t>(index));
                }
                break;
            case loaderFieldDisplayOption:
                if ((read = loaderReadBool(field, flag))) {
                    item.setDisplayOption(flag);
                }
                break;
            case loaderFieldFirstFrameRate:
                if ((read = loaderReadFloat(field, number))) {
                    item.setFirstFrameRate(number);
                }
                break;
            case loaderFieldSecondFrameRate:
                if ((read = loaderReadFloat(field, number))) {
                    item.setSecondFrameRate(number);
                }
                break;
            case loaderFieldMotionValue:
                if ((read = loaderReadFloat(field, number))) {
                    item.setMotionValue(number);
                }
                break;
            case loaderFieldCameraAngle:
                if ((read = loaderReadInt32(field, value))) {
                    // This and the dewarping fields change the settings of the device rather than
                    // the item, so their effect lasts beyond this picture.
                    loaderSetDeviceParameter(device,
                                             [&](kova_core::TDeviceSettings& d) { d.CameraAngle->setValue(value); });
                }
                break;
            case loaderFieldMessageValueA:
                if ((read = loaderReadInt32(field, value))) {
                    item.setMessageValueA(value);
                }
                break;
            case loaderFieldMessageValueB:
                if ((read = loaderReadInt32(field, value))) {
                    item.setMessageValueB(value);
                }
                break;
            case loaderFieldHalfHeight:
            case loaderFieldHalfHeightAlias:
                if ((read = loaderReadBool(field, flag))) {
                    frame.setHalfHeight(flag);
                    // Taken back from the frame rather than from the field, so a later picture
                    // field reapplies what the frame actually holds.
                    halfHeight = frame.isHalfHeight();
                }
                break;
            case loaderFieldOptionByteA:
            case loaderFieldOptionByteB:
                if ((read = loaderReadBool(field, flag))) {
                    // A field keeps its whole first byte, so 3 stays 3, while an inline value is
                    // reduced to 0 or 1. The successful read above guarantees that data[0] exists.
                    const uint8_t byte = field.kind == NVKind::Inline ? (flag ? 1 : 0) : field.data[0];
                    if (id == loaderFieldOptionByteA) {
                        item.setDisplayOptionByteA(byte);
                    } else {
                        item.setDisplayOptionByteB(byte);
                    }
                }
                break;
            case loaderFieldAudioPresent:
                if ((read = loaderReadBool(field, flag))) {
                    item.setAudioPresent(flag);
                }
                break;
            case loaderFieldDewarpingEnabled:
                if ((read = loaderReadBool(field, flag))) {
                    loaderSetDeviceParameter(
                        device, [&](kova_core::TDeviceSettings& d) { d.DewarpingEnabled->setValue(flag); });
                }
                break;
            case loaderFieldDewarpingRadius:
                if ((read = loaderReadInt32(field, value))) {
                    loaderSetDeviceParameter(
                        device, [&](kova_core::TDeviceSettings& d) { d.DewarpingRadiusCompensation->setValue(value); });
                }
                break;
            case loaderFieldDewarpingCenterX:
                if ((read = loaderReadInt32(field, value))) {
                    loaderSetDeviceParameter(
                        device, [&](kova_core::TDeviceSettings& d) { d.DewarpingCenterOffsetX->setValue(value); });
                }
                break;
            case loaderFieldDewarpingCenterY:
                if ((read = loaderReadInt32(field, value))) {
                    loaderSetDeviceParameter(
                        device, [&](kova_core::TDeviceSettings& d) { d.DewarpingCenterOffsetY->setValue(value); });
                }
                break;
            case loaderFieldFrameTime:
                if ((read = loaderReadTime(field, time))) {
                    item.setFrameTime(time);
                }
                break;
            case loaderFieldSmoothingSkip:
                if ((read = loaderReadBool(field, flag))) {
                    item.setSmoothingSkip(flag);
                }
                break;
            case loaderFieldTargetContext:
                if ((read = loaderReadInt32(field, value))) {
                    item.setTargetContext(value);
                }
                break;
            case loaderFieldNoVideo:
                if ((read = loaderReadBool(field, flag))) {
                    item.setNoVideo(flag);
                }
                break;
            case loaderFieldSequenceNumber:
                if ((read = loaderReadExact(field, wide))) {
                    // Frames are ordered for the decoder set by this number, so a message that
                    // brings one influences decoding.
                    item.setSequenceNumber(wide);
                }
                break;
            case loaderFieldInterlaced:
                if ((read = loaderReadBool(field, flag))) {
                    frame.setInterlaced(flag);
                    interlaced = frame.isInterlaced();
                }
                break;
            case kova_core::kindSvgProcessData:
                // The attach method reports nothing, so only the missing pools or bytes can make
                // this field count as skipped.
                if ((read = pools && loaderHasBytes(field))) {
                    item.attachSvgData(field);
                }
                break;
            case kova_core::kindGpsData:
                read = pools && loaderHasBytes(field) && item.attachGpsData(field);
                break;
            case kova_core::kindVcaBlobProcessData:
                if ((read = pools && loaderHasBytes(field))) {
                    item.attachVcaBlobData(field);
                }
                break;
            case kova_core::kindOsmProcessData:
                if ((read = pools && loaderHasBytes(field))) {
                    item.attachOsmData(field);
                }
                break;
            case kova_core::kindBlurProcessData:
                if ((read = pools && loaderHasBytes(field))) {
                    item.attachBlurData(field);
                }
                break;
            default:
                // Fields of other ids are not the loader's.
                break;
            }
        }
        if (!read) {
            loaderSkipped(pools, id, "does not hold what its kind needs");
        }
    }

    if (live) {
        if (pools) {
            // Done after the loop, when all events of this picture have been handled, and also for
            // pictures without any event, since this call is what ages the remembered ones.
            item.replayQuiroEvents(pictureDeviceId());
        }
    } else {
        // Outside live view the flag is cleared even when the message set it.
        item.setNoVideo(false);
    }

    std::atomic<int64_t>* lastAudio = item.lastAudioTime();
    if (!lastAudio) {
        return;
    }
    // Judged by the size after any trimming, so audio of stated length 0 counts as none. The stamp
    // stored is the item's hand-out time, the same clock the comparison below uses.
    if (item.audioData().size() > 0) {
        item.setAudioPresent(true);
        lastAudio->store(item.lastUse());
    } else if (const int64_t last = lastAudio->load(); last != 0) {
        // With the last audio at 5.0 s, a silent picture at 5.8 s still counts as having audio;
        // one at 6.2 s does not. Exactly one second is still within the hold.
        if (item.lastUse() - last <= loaderAudioHoldNanoseconds) {
            item.setAudioPresent(true);
        } else {
            // With the time back at 0, later silent pictures skip this branch and keep the audio
            // flag their own message gave; only the picture that ends the hold has it forced off.
            lastAudio->store(0);
            item.setAudioPresent(false);
        }
    }
}

}  // namespace vms_common::kova_core_client
