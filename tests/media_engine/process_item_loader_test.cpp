// The picture-message loader: golden messages typed in from the field table, compared member by member
// with the loaded item; the after-image of live events, audio presence, the audio codec table, fields
// that do not hold what they state; numbering of items; the client profile text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "common/media_engine/process_factory_viewer.h"
#include "common/media_engine/profile_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vms_common::kova_core_client;
using vexor::test::pictures::byteField;
using vexor::test::pictures::floatField;
using vexor::test::pictures::int32Field;
using vexor::test::pictures::int64Field;
using vexor::test::pictures::parsedMessage;
using vexor::test::pictures::timeField;
using vexor::test::pictures::valueBytes;
using vexor::test::pictures::WireField;
using vms_common::kova_core::TProcessData;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;

constexpr int64_t kNanosecond = 1;
constexpr int64_t kSecondNs = 1'000'000'000 * kNanosecond;

std::string hexLoaderBytes(const std::string& hex)
{
    std::string bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// One plate "ABC": count 1, text length 4 with its zero, confidence 987, box 10 20 110 60, value 250.
const std::string kLoaderPlate =
    hexLoaderBytes("01000000 04000000 41424300 db030000 0a000000 14000000 6e000000 3c000000 fa000000");
// One detected object: x 0, y 0, width 2147483648, height 4294967295, 4 unread bytes, 8 extra bytes.
const std::string kLoaderTarget =
    hexLoaderBytes("01000000 00000000 00000000 00000080 ffffffff 00000000 0102030405060708");
// Latitude 52.5, longitude 13.25, count 7.
const std::string kLoaderGps = valueBytes(52.5) + valueBytes(13.25) + valueBytes(int32_t{7});
// One track segment 1, 0, 0.5, 0.25, colour 0xFF, opacity 50.
const std::string kLoaderTrack = hexLoaderBytes("01000000 0000803f 00000000 0000003f 0000803e ff000000 32000000");

// A tripwire event record with the text "in".
std::string tripwireEvent(int32_t kind)
{
    std::string record = valueBytes(int32_t{12 + 16 + 3}) + valueBytes(kind) + valueBytes(int32_t{0x40060065});
    return record + std::string(16, '\x10') + std::string("in\0", 3);
}

class PictureLoader : public ::testing::Test {
protected:
    PictureLoader()
    {
        device.id->setValue(7);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    ~PictureLoader() override { factory.stopAndWait(nullptr); }

    // A new item of the display type with the message's fields loaded; the caller gives it back.
    TProcessItemViewer* load(const std::vector<WireField>& fields, uint32_t displayType, int64_t lastUse = 0)
    {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        EXPECT_NE(item, nullptr);
        item->setDisplayType(displayType);
        if (lastUse != 0) {
            item->setLastUse(lastUse);
        }
        const TNVPacket message = parsedMessage(fields);
        EXPECT_EQ(message.items().size(), fields.size());
        loadProcessItem(message, *item);
        return item;
    }

    int eventViewers(const TProcessItemViewer& item, std::vector<int32_t>* ages = nullptr)
    {
        int count = 0;
        for (const auto& data : item.processData()) {
            if (auto* event = dynamic_cast<TQuiroEventDataViewer*>(data.get())) {
                ++count;
                if (ages) {
                    ages->push_back(event->age());
                }
            }
        }
        return count;
    }

    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    TProcessFactoryViewer factory;
};

TEST_F(PictureLoader, EveryFieldOfTheTableReachesItsMember)
{
    const std::string picture = "\xff\xd8picture\xff\xd9";
    const std::string svg = "<svg viewBox=\"0 0 10 10\"/>";
    const std::vector<WireField> fields = {
        byteField(0x400D000B, 1),
        byteField(0x40110146, 1),
        {0x00090001, picture},
        {0x00080001, "grid"},
        timeField(0x40010002, 45000.5),
        timeField(0x400D0016, 45000.25),
        int64Field(0x40010003, 1234),
        timeField(0x40010009, 45000.125),
        timeField(0x4001000A, 45000.75),
        byteField(0x400D0002, 1),
        floatField(0x400D0003, 25.0f),
        floatField(0x400D0004, 12.5f),
        floatField(0x400D0005, 3.5f),
        int32Field(0x400D0008, 90),
        int32Field(0x400D0009, 40),
        int32Field(0x400D000A, 30),
        byteField(0x400D000C, 1),
        byteField(0x400D000D, 2),
        byteField(0x400D000E, 1),
        byteField(0x400D0012, 1),
        int32Field(0x400D0013, 5),
        int32Field(0x400D0014, -3),
        {0, "", 1, 4},  // an inline item of no id the loader knows: skipped
        int32Field(0x400D0015, 4),
        byteField(0x400D0017, 1),
        int32Field(0x400D0018, 2),
        int64Field(0x401100F8, 99),
        {kNVTextFieldId, std::string("name=MotionSensitivity;value=42\0", 32)},
        {0x40070001, kLoaderPlate},
        {0x40110157, kLoaderGps},
        {0x40110153, svg},
        {0x40110158, "blob"},
        {0x4011017C, "<osm/>"},
        {0x40110182, "<blur/>"},
        {0x40060001, kLoaderTarget},
        {0x40060003, kLoaderTrack},
        {0x4006006B, tripwireEvent(0x40060002)},
        {0x40130014, "g722g722"},
        int32Field(0x40110005, 6),
        {0x7FFF0001, "unknown"},
    };
    TProcessItemViewer* item = load(fields, 2);  // playback: no after-image, no motion

    const auto* frame = item->frameStream();
    EXPECT_EQ(std::string(frame->memory(), frame->size()).substr(0, picture.size()), picture);
    EXPECT_EQ(frame->size() % 4, 0u);  // the field's padding comes with it
    EXPECT_EQ(frame->frameType(), 0);
    EXPECT_EQ(frame->rotation(), 0);
    EXPECT_TRUE(frame->isHalfHeight());
    EXPECT_TRUE(frame->isInterlaced());
    EXPECT_EQ(std::string(item->auxiliaryData().memory(), item->auxiliaryData().size()), "grid");
    EXPECT_EQ(item->receiveTime().value(), 45000.5);
    EXPECT_EQ(item->frameTime().value(), 45000.25);
    EXPECT_EQ(item->requestNumber(), 1234);
    EXPECT_EQ(item->previousFrameTime().value(), 45000.125);
    EXPECT_EQ(item->nextFrameTime().value(), 45000.75);
    EXPECT_TRUE(item->displayOption());
    EXPECT_EQ(item->firstFrameRate(), 25.0f);
    EXPECT_EQ(item->secondFrameRate(), 12.5f);
    EXPECT_EQ(item->motionValue(), 3.5f);
    EXPECT_EQ(device.CameraAngle->getValue(), 90);
    EXPECT_EQ(item->messageValueA(), 40);
    EXPECT_EQ(item->messageValueB(), 30);
    EXPECT_EQ(item->displayOptionByteA(), 1);
    EXPECT_EQ(item->displayOptionByteB(), 2);
    EXPECT_TRUE(device.DewarpingEnabled->getValue());
    EXPECT_EQ(device.DewarpingRadiusCompensation->getValue(), 5);
    EXPECT_EQ(device.DewarpingCenterOffsetX->getValue(), -3);
    EXPECT_EQ(device.DewarpingCenterOffsetY->getValue(), 4);
    EXPECT_TRUE(item->smoothingSkip());
    EXPECT_EQ(item->targetContext(), 2);
    EXPECT_TRUE(item->targetContextSet());
    EXPECT_EQ(item->sequenceNumber(), 99);
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 42);
    EXPECT_EQ(settings.motionSensitivity()->getValue(), 85);  // only the item's copy changes
    EXPECT_FALSE(item->noVideo());
    EXPECT_EQ(std::string(item->audioData().memory(), item->audioData().size()), "g722g7");
    EXPECT_EQ(item->audioPayloadType(), 31u);
    EXPECT_TRUE(item->audioPresent());

    // The viewers in message order, with the loader's colours and kinds.
    const auto& data = item->processData();
    ASSERT_EQ(data.size(), 9u);
    auto* plates = dynamic_cast<TPlavikDataViewer*>(data[0].get());
    ASSERT_NE(plates, nullptr);
    ASSERT_EQ(plates->plates().size(), 1u);
    EXPECT_EQ(plates->plates()[0].text, "ABC");
    EXPECT_EQ(plates->color(), viewerLoadedColor);
    auto* gps = dynamic_cast<GPSDataViewer*>(data[1].get());
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(gps->latitude(), 52.5);
    EXPECT_EQ(gps->count(), 7);
    EXPECT_EQ(gps->color(), viewerDefaultColor);
    auto* svgViewer = dynamic_cast<SvgProcessDataViewer*>(data[2].get());
    ASSERT_NE(svgViewer, nullptr);
    EXPECT_EQ(svgViewer->text(), svg);
    EXPECT_EQ(svgViewer->time().value(), 45000.25);
    EXPECT_EQ(svgViewer->kind(), 0x40110153);
    EXPECT_EQ(item->svgData().get(), svgViewer);
    EXPECT_EQ(dynamic_cast<VcaBlobProcessDataViewer*>(data[3].get())->text(), "blob");
    EXPECT_EQ(item->vcaBlobData().get(), data[3].get());
    EXPECT_EQ(dynamic_cast<OSMProcessDataViewer*>(data[4].get())->text(), "<osm/>");
    EXPECT_EQ(item->osmData().get(), data[4].get());
    EXPECT_EQ(dynamic_cast<BlurProcessDataViewer*>(data[5].get())->kind(), 0x40110182);
    auto* objects = dynamic_cast<TQuiroDataViewer*>(data[6].get());
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->targetCount(), 1);
    EXPECT_NEAR(objects->targets()[0]->width, 0.5f, 1e-6);
    EXPECT_EQ(objects->color(), viewerLoadedColor);
    auto* tracks = dynamic_cast<TQuiroTrackingDataViewer*>(data[7].get());
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->trackCount(), 1);
    auto* event = dynamic_cast<TQuiroEventDataViewer*>(data[8].get());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind(), 0x4006006B);  // the field's id, not the record's
    EXPECT_EQ(event->text(), "Tripwire: in");
    EXPECT_EQ(event->deviceId(), 7);
    EXPECT_EQ(event->age(), 0);
    EXPECT_FALSE(event->replayCopy());
    EXPECT_EQ(event->color(), viewerLoadedColor);
    // Playback events are not remembered.
    EXPECT_TRUE(factory.pools().rememberedEvents.empty());
    item->release();
}

// A position's fix time is the time its picture was handed out, in UTC: the items of one stream, handed
// out a moment or seconds apart and out of order, each get their own, and a fix stops counting once it is
// older than its lifetime.
TEST_F(PictureLoader, GpsFixTimeIsThePicturesHandOutTime)
{
    constexpr double nanosecondsPerDay = 86'400'000'000'000.0;
    constexpr int64_t second = 1'000'000'000;
    struct Case {
        int64_t handedOutAgo;
        bool fix;
    };
    // Within the clock pair's second, before and after it, far back (a pair read again), and back again.
    const std::vector<Case> cases = {
        {0, true},           {second / 2, true}, {3 * second, true},   {-2 * second, true},
        {6 * second, false}, {second / 4, true}, {20 * second, false}, {second / 100, true}};
    for (const Case& c : cases) {
        const int64_t handedOut = vms_common::kova_core::TProcessFactory::steadyNanoseconds() - c.handedOutAgo;
        const double before = kova::TDateTime::nowUtc().value();
        TProcessItemViewer* item = load({{0x40110157, kLoaderGps}}, 1, handedOut);
        const double after = kova::TDateTime::nowUtc().value();
        ASSERT_EQ(item->processData().size(), 1u);
        auto* gps = dynamic_cast<GPSDataViewer*>(item->processData()[0].get());
        ASSERT_NE(gps, nullptr);
        const double ago = static_cast<double>(c.handedOutAgo) / nanosecondsPerDay;
        // The clocks were read around the load; 20 ms covers a busy machine between the readings.
        const double slack = 0.02 * second / nanosecondsPerDay;
        EXPECT_GE(gps->fixTime().value(), before - ago - slack) << c.handedOutAgo;
        EXPECT_LE(gps->fixTime().value(), after - ago + slack) << c.handedOutAgo;
        EXPECT_EQ(gps->hasFix(), c.fix) << c.handedOutAgo;
        item->release();
    }
}

TEST_F(PictureLoader, HalfHeightBeforeAndAfterThePicture)
{
    struct Case {
        const char* name;
        std::vector<WireField> fields;
        bool halfHeight;
    };
    const Case cases[] = {
        {"before", {byteField(0x400D000B, 1), {0x00090001, "pic"}}, true},
        {"after: the picture clears it first", {{0x00090001, "pic"}, byteField(0x401100F7, 1)}, true},
        {"before, then cleared", {byteField(0x400D000B, 1), byteField(0x400D000B, 0), {0x00090001, "pic"}}, false},
        {"none", {{0x00090001, "pic"}}, false},
    };
    for (const Case& c : cases) {
        TProcessItemViewer* item = load(c.fields, 1);
        EXPECT_EQ(item->frameStream()->isHalfHeight(), c.halfHeight) << c.name;
        EXPECT_FALSE(item->frameStream()->isInterlaced()) << c.name;
        item->release();
    }
}

TEST_F(PictureLoader, NoVideoHoldsOnLiveItemsOnly)
{
    TProcessItemViewer* playback = load({{0x00090001, "pic"}, byteField(0x400D0065, 1)}, 2);
    EXPECT_FALSE(playback->noVideo());
    EXPECT_FALSE(factory.noVideo());
    playback->release();
    TProcessItemViewer* live = load({{0x00090001, "pic"}, byteField(0x400D0065, 1)}, 1);
    EXPECT_TRUE(live->noVideo());
    EXPECT_EQ(live->frameStream()->size(), 0u);
    EXPECT_TRUE(factory.noVideo());
    live->release();
}

TEST_F(PictureLoader, MotionIsReadOnLiveItemsInTheFormOfTheNextField)
{
    // Cell form: 2 x 2 cells, then columns and rows. As the last field it is read in form 1.
    const std::string cells = std::string("\x08\x00\x00\x08", 4) + valueBytes(int32_t{2}) + valueBytes(int32_t{2});
    TProcessItemViewer* last = load({{0x00090001, "pic"}, {0x400A0003, cells}}, 1);
    ASSERT_EQ(last->processData().size(), 1u);
    auto* motion = dynamic_cast<TMotionDataViewer*>(last->processData()[0].get());
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->columns(), 2);
    EXPECT_EQ(motion->cells()[3], 8);
    EXPECT_TRUE(motion->isValid());
    EXPECT_EQ(motion->color(), viewerLoadedColor);
    last->release();

    // Packed form given by the next field: 16 cells, the first and the last set.
    const std::string packed = valueBytes(int32_t{4}) + valueBytes(int32_t{4}) + std::string("\x80\x01", 2);
    TProcessItemViewer* item = load({{0x400A0003, packed}, int32Field(0x400A0004, 2)}, 1);
    ASSERT_EQ(item->processData().size(), 1u);
    motion = dynamic_cast<TMotionDataViewer*>(item->processData()[0].get());
    EXPECT_EQ(motion->motionCount(), 2);
    item->release();

    TProcessItemViewer* playback = load({{0x400A0003, packed}, int32Field(0x400A0004, 2)}, 2);
    EXPECT_TRUE(playback->processData().empty());
    playback->release();
}

TEST_F(PictureLoader, LiveEventsAreReplayedNineteenTimesThenDropped)
{
    TProcessItemViewer* first = load({{0x40060002, tripwireEvent(0x40060002)}}, 1);
    std::vector<int32_t> ages;
    EXPECT_EQ(eventViewers(*first, &ages), 2);
    EXPECT_EQ(ages, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(factory.pools().rememberedEvents.size(), 1u);
    first->release();
    for (int32_t picture = 1; picture <= 19; ++picture) {
        TProcessItemViewer* item = load({{0x00090001, "pic"}}, 1);
        ages.clear();
        ASSERT_EQ(eventViewers(*item, &ages), 1) << picture;
        EXPECT_EQ(ages[0], picture);
        auto* copy = dynamic_cast<TQuiroEventDataViewer*>(item->processData()[0].get());
        EXPECT_EQ(copy->text(), "Tripwire: in");
        item->release();
    }
    TProcessItemViewer* twentieth = load({{0x00090001, "pic"}}, 1);
    EXPECT_EQ(eventViewers(*twentieth), 0);
    EXPECT_TRUE(factory.pools().rememberedEvents.empty());
    twentieth->release();

    // An event of another device's item is dropped from the list at the next live picture.
    TProcessItemViewer* again = load({{0x40060002, tripwireEvent(0x40060002)}}, 1);
    again->release();
    device.id->setValue(8);
    TProcessItemViewer* other = load({{0x00090001, "pic"}}, 1);
    EXPECT_EQ(eventViewers(*other), 0);
    EXPECT_TRUE(factory.pools().rememberedEvents.empty());
    other->release();
}

// A tripwire record whose line and text are its own, so that one event's bytes cannot pass for another's.
std::string numberedTripwire(int32_t number)
{
    const std::string text = "in" + std::to_string(number) + std::string(1, '\0');
    std::string record = valueBytes(static_cast<int32_t>(12 + 16 + text.size())) + valueBytes(int32_t{0x40060002}) +
                         valueBytes(int32_t{0x40060065});
    for (int32_t coordinate = 0; coordinate < 4; ++coordinate) {
        record += valueBytes(static_cast<int32_t>(0x01000000 * (number + 1) + coordinate));
    }
    return record + text;
}

// What a painter reads of an event viewer.
struct ShownEvent {
    std::string bytes;
    std::string text;
    int32_t age = 0;
    bool valid = false;

    bool operator==(const ShownEvent& other) const
    {
        return bytes == other.bytes && text == other.text && age == other.age && valid == other.valid;
    }
};

ShownEvent shownEvent(const TQuiroEventDataViewer& viewer)
{
    return {std::string(viewer.data(), static_cast<size_t>(viewer.size())), viewer.text(), viewer.age(),
            viewer.isValid()};
}

// What a copy of a remembered event shows: its viewer's event at the list's age.
ShownEvent shownEvent(const vms_common::kova_core_client::RememberedQuiroEvent& remembered)
{
    ShownEvent shown = shownEvent(*remembered.viewer);
    shown.age = remembered.age;
    return shown;
}

std::vector<ShownEvent> shownEvents(const TProcessItemViewer& item)
{
    std::vector<ShownEvent> shown;
    for (const auto& data : item.processData()) {
        if (auto* event = dynamic_cast<TQuiroEventDataViewer*>(data.get())) {
            shown.push_back(shownEvent(*event));
        }
    }
    return shown;
}

// Every remembered event reaches the next live picture as a copy of its own, byte for byte and at its age,
// while the remembered list keeps changing; a copy stays whole after its original is dropped and its
// viewer reused, and the copies go back together only when the last holder lets go.
TEST_F(PictureLoader, ReplayCopiesShowEachRememberedEventAndOutliveIt)
{
    constexpr int32_t events = 3;
    for (int32_t number = 0; number < events; ++number) {
        load({{0x40060002, numberedTripwire(number)}}, 1)->release();
    }
    ASSERT_EQ(factory.pools().rememberedEvents.size(), static_cast<size_t>(events));
    std::vector<ShownEvent> expected;
    for (const auto& entry : factory.pools().rememberedEvents) {
        expected.push_back(shownEvent(entry));
    }
    EXPECT_EQ(expected[0].text, "Tripwire: in0");
    // Each event was replayed on its own picture too; the oldest on every picture since.
    EXPECT_EQ(expected[2].age, 1);
    EXPECT_EQ(expected[0].age, 3);

    TProcessItemViewer* held = load({{0x00090001, "pic"}}, 1);
    ASSERT_EQ(shownEvents(*held), expected);
    for (const auto& data : held->processData()) {
        auto* copy = dynamic_cast<TQuiroEventDataViewer*>(data.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->replayCopy());
        for (const auto& entry : factory.pools().rememberedEvents) {
            EXPECT_NE(copy, entry.viewer.get());
        }
    }
    // The originals aged for the next picture; the copies already handed out did not.
    EXPECT_EQ(factory.pools().rememberedEvents[2].age, 2);
    std::shared_ptr<TProcessData> kept = held->processData()[1];

    // Another device's picture drops the originals; new events then reuse their viewers.
    device.id->setValue(8);
    load({{0x00090001, "pic"}}, 1)->release();
    ASSERT_TRUE(factory.pools().rememberedEvents.empty());
    for (int32_t number = 10; number < 10 + events; ++number) {
        load({{0x40060002, numberedTripwire(number)}}, 1)->release();
    }
    EXPECT_EQ(shownEvents(*held), expected);

    held->release();
    // The copy taken out of the item still holds its event, and keeps the copies out of their pool.
    EXPECT_EQ(shownEvent(dynamic_cast<TQuiroEventDataViewer&>(*kept)), expected[1]);
    EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), factory.pools().quiroEventReplay.createdCount() - 1);
    kept.reset();
    EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), factory.pools().quiroEventReplay.createdCount());

    // A reused set hands out only this picture's copies, reset and refilled.
    const size_t sets = factory.pools().quiroEventReplay.createdCount();
    device.id->setValue(9);
    load({{0x40060002, numberedTripwire(20)}}, 1)->release();
    TProcessItemViewer* next = load({{0x00090001, "pic"}}, 1);
    ASSERT_EQ(shownEvents(*next).size(), 1u);
    EXPECT_EQ(shownEvents(*next)[0].text, "Tripwire: in20");
    EXPECT_EQ(shownEvents(*next)[0].age, 1);
    next->release();
    EXPECT_EQ(factory.pools().quiroEventReplay.createdCount(), sets);
}

// A set that comes back keeps what its copies hold and hands the same event's copy out again without its
// bytes: over a stream of live pictures with new events, events dropped by another device's picture and
// items held across the next picture (so that the next takes another set, one picture older), every
// picture's copies are its remembered events byte for byte, at their age.
TEST_F(PictureLoader, ReusedReplaySetsShowEachPicturesRememberedEvents)
{
    TProcessItemViewer* held = nullptr;
    for (int32_t picture = 0; picture < 40; ++picture) {
        if (picture == 17) {
            device.id->setValue(8);
        }
        std::vector<WireField> fields = {{0x00090001, "pic"}};
        if (picture % 4 != 3) {
            fields.push_back({0x40060002, numberedTripwire(picture % 9)});
        }
        TProcessItemViewer* item = load(fields, 1);
        std::vector<ShownEvent> expected;
        for (const auto& entry : factory.pools().rememberedEvents) {
            ShownEvent shown = shownEvent(entry);
            // Replayed at the age it had, then aged for the next picture.
            --shown.age;
            expected.push_back(shown);
        }
        std::vector<ShownEvent> copies = shownEvents(*item);
        if (picture % 4 != 3) {
            ASSERT_FALSE(copies.empty()) << picture;
            copies.erase(copies.begin());  // the picture's own event
        }
        ASSERT_EQ(copies, expected) << picture;
        if (held != nullptr) {
            held->release();
            held = nullptr;
        }
        if (picture % 3 == 0) {
            held = item;
        } else {
            item->release();
        }
    }
    if (held != nullptr) {
        held->release();
    }
    EXPECT_GE(factory.pools().quiroEventReplay.createdCount(), 2u);
}

// Copies handed to items on other threads come back whole: each item's copies keep their own event while
// the loader fills the next items.
TEST_F(PictureLoader, ReplayCopiesOfManyItemsStayApartAcrossThreads)
{
    load({{0x40060002, numberedTripwire(1)}}, 1)->release();
    std::vector<TProcessItemViewer*> items;
    for (int picture = 0; picture < 8; ++picture) {
        items.push_back(load({{0x00090001, "pic"}}, 1));
    }
    std::vector<std::thread> releasers;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::vector<ShownEvent> shown = shownEvents(*items[i]);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].age, static_cast<int32_t>(i) + 1);
        EXPECT_EQ(shown[0].text, "Tripwire: in1");
        releasers.emplace_back([item = items[i]] { item->release(); });
    }
    for (std::thread& releaser : releasers) {
        releaser.join();
    }
    EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), factory.pools().quiroEventReplay.createdCount());
    EXPECT_EQ(factory.pools().quiroEventReplay.createdCount(), items.size());
}

// Over a live stream where every picture brings an event of its own, each picture replays the events of the
// last twenty pictures, its own included, oldest first, each byte for byte at the pictures since its own; some
// items are held across the next picture, so that two sets take turns.
TEST_F(PictureLoader, AfterImagesOfTheLastTwentyPicturesComeInOrderAtTheirAges)
{
    TProcessItemViewer* held = nullptr;
    for (int32_t picture = 0; picture < 45; ++picture) {
        TProcessItemViewer* item = load({{0x00090001, "pic"}, {0x40060002, numberedTripwire(picture)}}, 1);
        std::vector<const TQuiroEventDataViewer*> events;
        for (const auto& data : item->processData()) {
            if (auto* event = dynamic_cast<const TQuiroEventDataViewer*>(data.get())) {
                events.push_back(event);
            }
        }
        const int32_t first = std::max(0, picture - 19);
        // The picture's own event, then its after-images.
        ASSERT_EQ(events.size(), static_cast<size_t>(1 + picture - first + 1)) << picture;
        EXPECT_EQ(events[0]->age(), 0);
        for (size_t k = 1; k < events.size(); ++k) {
            const int32_t number = first + static_cast<int32_t>(k) - 1;
            const std::string record = numberedTripwire(number);
            EXPECT_EQ(std::string(events[k]->data(), static_cast<size_t>(events[k]->size())), record)
                << picture << " " << k;
            EXPECT_EQ(events[k]->text(), "Tripwire: in" + std::to_string(number)) << picture << " " << k;
            EXPECT_EQ(events[k]->age(), picture - number) << picture << " " << k;
        }
        if (held != nullptr) {
            held->release();
            held = nullptr;
        }
        if (picture % 5 == 2) {
            held = item;
        } else {
            item->release();
        }
    }
    if (held != nullptr) {
        held->release();
    }
    EXPECT_EQ(factory.pools().quiroEventReplay.createdCount(), 2u);
    EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), 2u);
}

// The copies of one picture share their set's ownership: each copy kept after the item let go holds the set
// out of its pool on its own, whichever goes last and on whatever thread, and still shows its event; the set
// then serves the next pictures.
TEST_F(PictureLoader, EveryKeptCopyHoldsItsSetWhicheverGoesLast)
{
    constexpr int32_t events = 6;
    for (int32_t number = 0; number < events; ++number) {
        load({{0x40060002, numberedTripwire(number)}}, 1)->release();
    }
    ASSERT_EQ(factory.pools().quiroEventReplay.createdCount(), 1u);
    // Each round keeps the copies of another choice of indices, neighbours and not, and lets them go in
    // another order.
    const std::vector<std::vector<size_t>> rounds = {{0}, {1}, {3}, {0, 1, 2, 3}, {5, 2}, {4, 0, 3}, {1, 5, 2, 0}};
    for (size_t round = 0; round < rounds.size(); ++round) {
        TProcessItemViewer* item = load({{0x00090001, "pic"}}, 1);
        const std::vector<ShownEvent> expected = shownEvents(*item);
        ASSERT_EQ(expected.size(), static_cast<size_t>(events)) << round;
        std::vector<std::shared_ptr<TProcessData>> kept;
        for (size_t index : rounds[round]) {
            kept.push_back(item->processData()[index]);
        }
        item->release();
        for (size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(shownEvent(dynamic_cast<TQuiroEventDataViewer&>(*kept[k])), expected[rounds[round][k]])
                << round << " " << k;
        }
        // All but the last go on threads of their own; the set stays out while any copy is held.
        std::vector<std::thread> releasers;
        for (size_t k = 0; k + 1 < kept.size(); ++k) {
            releasers.emplace_back([copy = std::move(kept[k])]() mutable { copy.reset(); });
        }
        for (std::thread& releaser : releasers) {
            releaser.join();
        }
        EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), 0u) << round;
        EXPECT_EQ(shownEvent(dynamic_cast<TQuiroEventDataViewer&>(*kept.back())), expected[rounds[round].back()])
            << round;
        kept.back().reset();
        EXPECT_EQ(factory.pools().quiroEventReplay.freeCount(), 1u) << round;
    }
    EXPECT_EQ(factory.pools().quiroEventReplay.createdCount(), 1u);
}

// An item given back after a large picture with times, events and a text, and handed out again for a small
// picture without them, holds nothing of the first: not its bytes past the small picture's, not its times
// (nor their calendar fields), not its viewers.
TEST_F(PictureLoader, AReusedItemHoldsNothingOfItsLastPicture)
{
    TProcessItemViewer* first = load({timeField(0x40010002, 45000.5),
                                      timeField(0x400D0016, 45000.25),
                                      timeField(0x40010009, 45000.125),
                                      timeField(0x4001000A, 45000.75),
                                      {0x00090001, std::string(65536, 'L')},
                                      {0x40060002, numberedTripwire(1)}},
                                     1);
    ASSERT_EQ(first->frameStream()->size(), 65536u);
    ASSERT_EQ(first->receiveTime().year(), 2023);
    ASSERT_EQ(first->nextFrameTime().year(), 2023);
    first->release();

    TProcessItemViewer* second = load({{0x00090001, "smallpic"}}, 2);
    EXPECT_EQ(second, first);
    EXPECT_EQ(std::string(second->frameStream()->memory(), second->frameStream()->size()), "smallpic");
    char past = 0;
    EXPECT_EQ(second->frameStream()->read(&past, 1), 0);
    const kova::TDateTime zero(0.0);
    for (const kova::TDateTime* time :
         {&second->receiveTime(), &second->ownFrameTime(), &second->nextFrameTime(), &second->previousFrameTime()}) {
        EXPECT_EQ(time->value(), 0.0);
        EXPECT_EQ(time->year(), zero.year());
        EXPECT_EQ(time->month(), zero.month());
        EXPECT_EQ(time->day(), zero.day());
    }
    EXPECT_EQ(second->frameTime().value(), 0.0);
    // The event of the first picture is remembered for live pictures only; this one shows no viewer.
    EXPECT_TRUE(second->processData().empty());
    second->release();
}

// Pictures of a live stream (request -1) shown by an item of another display type never replay their
// events, so they leave none behind: a thousand of them keep the list empty, and the next live picture draws
// its own event and its after-image only.
TEST_F(PictureLoader, EventsOfOtherDisplayTypesOnALiveStreamAreNotRemembered)
{
    for (int picture = 0; picture < 1000; ++picture) {
        TProcessItemViewer* item = load({int64Field(0x40010003, -1), {0x40060002, tripwireEvent(0x40060002)}}, 2);
        ASSERT_EQ(item->requestNumber(), -1);
        ASSERT_EQ(eventViewers(*item), 1) << picture;
        item->release();
    }
    EXPECT_TRUE(factory.pools().rememberedEvents.empty());
    TProcessItemViewer* live = load({int64Field(0x40010003, -1), {0x40060002, tripwireEvent(0x40060002)}}, 1);
    EXPECT_EQ(eventViewers(*live), 2);
    EXPECT_EQ(factory.pools().rememberedEvents.size(), 1u);
    live->release();
}

TEST_F(PictureLoader, AudioPresenceLastsOneSecondAfterTheLastAudio)
{
    const int64_t start = TProcessFactoryViewer::steadyNanoseconds();
    TProcessItemViewer* withAudio = load({{0x40130003, "pcm!"}}, 1, start);
    EXPECT_TRUE(withAudio->audioPresent());
    EXPECT_EQ(factory.lastAudioTime().load(), start);
    withAudio->release();
    TProcessItemViewer* halfSecond = load({{0x00090001, "pic"}}, 1, start + kSecondNs / 2);
    EXPECT_TRUE(halfSecond->audioPresent());
    halfSecond->release();
    TProcessItemViewer* later = load({{0x00090001, "pic"}}, 1, start + kSecondNs * 3 / 2);
    EXPECT_FALSE(later->audioPresent());
    EXPECT_EQ(factory.lastAudioTime().load(), 0);
    later->release();
    // With no audio heard yet the message's own flag stands.
    TProcessItemViewer* flagged = load({byteField(0x400D000E, 1)}, 1, start + kSecondNs * 5);
    EXPECT_TRUE(flagged->audioPresent());
    flagged->release();
}

TEST_F(PictureLoader, AudioCodecsByFieldIdAndByCodecIndex)
{
    const std::pair<uint32_t, int32_t> byField[] = {
        {0x40130002, 1},  {0x40130003, 3},  {0x40130008, 8},  {0x4013000A, 10}, {0x40130011, 17},
        {0x40130012, 30}, {0x40130013, 2},  {0x40130014, 31}, {0x40130015, 9},  {0x40130016, 18},
        {0x40130021, 29}, {0x40130022, 32}, {0x40130024, 34}, {0x40130001, -1}, {0x40130025, -1},
    };
    for (const auto& [id, code] : byField) {
        EXPECT_EQ(audioCodecOfFieldId(id), code) << std::hex << id;
    }
    const std::pair<int32_t, int32_t> byIndex[] = {{2, 1},   {3, 3},   {8, 8},  {9, 10},  {16, 17}, {17, 30},
                                                   {18, 2},  {19, 31}, {20, 9}, {21, 18}, {32, 29}, {33, 32},
                                                   {35, 34}, {1, 0},   {36, 0}, {-5, 0}};
    for (const auto& [index, code] : byIndex) {
        EXPECT_EQ(audioFormatOfStorageCode(index), code) << index;
    }

    struct Case {
        const char* name;
        std::vector<WireField> fields;
        std::string audio;
        uint32_t code;
    };
    const Case cases[] = {
        {"field id 0x40130014", {{0x40130014, "abcd"}}, "abcd", 31},
        {"codec index 19", {{0x40130009, "abcd"}, int32Field(0x40110099, 19)}, "abcd", 31},
        {"codec index and length", {{0x40130009, "abcdef"}, int32Field(1, 19), int32Field(0x40110005, 5)}, "abcde", 31},
        {"index outside the table", {{0x40130009, "abcd"}, int32Field(1, 40)}, "abcd", 0},
        {"by index as the last field: ignored", {{0x40130009, "abcd"}}, "", 0},
        {"0x40130001 keeps the previous code", {{0x40130014, "ab"}, {0x40130001, "cd"}}, std::string("cd\0\0", 4), 31},
        {"length beyond the audio: ignored",
         {{0x40130003, "ab"}, int32Field(0x40110005, 9)},
         std::string("ab\0\0", 4),
         3},
        {"negative length: ignored", {{0x40130003, "ab"}, int32Field(0x40110005, -1)}, std::string("ab\0\0", 4), 3},
    };
    for (const Case& c : cases) {
        TProcessItemViewer* item = load(c.fields, 2);
        EXPECT_EQ(std::string(item->audioData().memory() ? item->audioData().memory() : "", item->audioData().size()),
                  c.audio)
            << c.name;
        EXPECT_EQ(item->audioPayloadType(), c.code) << c.name;
        item->release();
    }
}

TEST_F(PictureLoader, FieldsThatDoNotHoldWhatTheyStateAreSkipped)
{
    std::string longEvent = tripwireEvent(0x40060002);
    const int32_t claimed = 400;
    std::memcpy(&longEvent[0], &claimed, 4);
    const std::vector<WireField> fields = {
        timeField(0x40010002, 45000.5),
        {0x40010002, valueBytes(int32_t{7})},  // a time in 4 bytes
        timeField(0x400D0016, std::numeric_limits<double>::quiet_NaN()),
        timeField(0x400D0016, std::numeric_limits<double>::infinity()),
        {0x400D0018, valueBytes(int64_t{3})},  // a 32-bit value in 8 bytes
        {0x40010003, valueBytes(int32_t{5})},  // a 64-bit value in 4 bytes
        floatField(0x400D0003, std::nanf("")),
        {0x400D0002, ""},  // a byte field without its byte
        {0x40060002, longEvent},
        {0x40070001, kLoaderPlate.substr(0, kLoaderPlate.size() - 4)},
        {0x40110157, kLoaderGps.substr(0, 16)},
        {0x40060001, kLoaderTarget.substr(0, 20)},
        {0x40060003, kLoaderTrack.substr(0, 24)},
        {0x40010046, "short"},  // fewer bytes than a frame header: an empty frame
    };
    TProcessItemViewer* item = load(fields, 1);
    EXPECT_EQ(item->receiveTime().value(), 45000.5);
    EXPECT_EQ(item->frameTime().value(), 45000.5);
    EXPECT_FALSE(item->targetContextSet());
    EXPECT_EQ(item->requestNumber(), -1);
    EXPECT_EQ(item->firstFrameRate(), 0.0f);
    EXPECT_FALSE(item->displayOption());
    EXPECT_TRUE(item->processData().empty());
    EXPECT_TRUE(factory.pools().rememberedEvents.empty());
    EXPECT_EQ(item->frameStream()->size(), 0u);
    EXPECT_GE(factory.pools().skippedFields.load(), 12u);
    item->release();
}

TEST_F(PictureLoader, WholeFramesReplaceTheFrameStream)
{
    vms_common::graphics::TVideoDataStream frame;
    frame.setFrameType(12);
    frame.setRotation(90);
    frame.write("hevc", 4);
    const std::string raw(frame.rawData(), frame.rawSize());
    TProcessItemViewer* item = load({{0x40010046, raw}}, 1);
    EXPECT_EQ(item->frameStream()->frameType(), 12);
    EXPECT_TRUE(item->frameStream()->isKeyFrame());
    EXPECT_EQ(item->frameStream()->rotation(), 90);
    EXPECT_EQ(std::string(item->frameStream()->memory(), 4), "hevc");
    item->release();
}

TEST_F(PictureLoader, ItemsAreNumberedOnlyWhenHandedOut)
{
    factory.setItemLimit(2);
    TProcessItemViewer* first = factory.NewSequencedProcessItem();
    TProcessItemViewer* second = factory.NewSequencedProcessItem();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sequenceNumber(), first->sequenceNumber() + 1);
    EXPECT_EQ(factory.NewSequencedProcessItem(), nullptr);
    const int64_t next = factory.sequenceCounter();
    first->release();
    TProcessItemViewer* third = factory.NewSequencedProcessItem();
    EXPECT_EQ(third->sequenceNumber(), next);
    second->release();
    third->release();
}

TEST_F(PictureLoader, ViewersComeBackResetWhenItemsAreReleasedOnOtherThreads)
{
    for (int round = 0; round < 3; ++round) {
        TProcessItemViewer* item = load({{0x40060002, tripwireEvent(0x40060002)}, {0x40070001, kLoaderPlate}}, 1);
        std::thread([item] { item->release(); }).join();
    }
    // One plate viewer serves every round; the event viewers are all back (the remembered events are
    // copies of the loader's own).
    EXPECT_EQ(factory.pools().plavik.createdCount(), 1u);
    EXPECT_EQ(factory.pools().plavik.freeCount(), 1u);
    EXPECT_EQ(factory.pools().quiroEvent.createdCount(), factory.pools().quiroEvent.freeCount());
    EXPECT_EQ(factory.pools().rememberedEvents.size(), 3u);
    auto viewer = factory.pools().take(factory.pools().quiroEvent);
    EXPECT_FALSE(viewer->replayCopy());
    EXPECT_FALSE(viewer->isValid());
}

class OtherSvgKind : public TProcessData {
public:
    OtherSvgKind() : TProcessData(0x40110153) {}
    bool saveTo(const kova::TDateTime&, vms_common::kova_core::IProcessDataWriter&) override { return false; }
};

TEST_F(PictureLoader, TypedLookupsRefuseDataOfAnotherClass)
{
    TProcessItemViewer* item = factory.NewSequencedProcessItem();
    auto other = std::make_shared<OtherSvgKind>();
    item->addProcessData(other);
    EXPECT_EQ(item->findProcessData(0x40110153), other);
    EXPECT_EQ(item->svgData(), nullptr);
    EXPECT_EQ(item->osmData(), nullptr);
    EXPECT_EQ(item->findProcessData(0x40110158), nullptr);
    item->release();
}

TEST_F(PictureLoader, ResetGivesAViewerItemItsStartValues)
{
    int times = 0;
    kova::TDateTime lastTime;
    factory.setTimeCallback([&](const kova::TDateTime& time) {
        ++times;
        lastTime = time;
    });
    factory.setStreamRecord(StreamRecord{5, 1});
    factory.preCreate(1);  // made after the callback was set
    TProcessItemViewer* item = factory.NewSequencedProcessItem();
    ASSERT_TRUE(item->streamRecord().has_value());
    EXPECT_EQ(item->streamRecord()->value, 5);
    item->setReceiveTime(kova::TDateTime(45000.5));
    EXPECT_EQ(lastTime.value(), 45000.5);
    item->setFrameTime(kova::TDateTime(45000.25));
    EXPECT_EQ(lastTime.value(), 45000.25);
    EXPECT_EQ(times, 2);
    item->addText("12 fps");
    item->addText("640x480");
    EXPECT_EQ(item->joinedTexts(), "12 fps,640x480");
    item->setRequestNumber(3);
    item->setDisplayFlag(0);
    item->setFlushFlag(true);
    item->setStillFlag(true);
    item->setAudioOn(true);
    item->addExtraBitmap(nullptr, vms_common::kova_core::TProcessItem::acquireBitmap());
    item->reset();
    EXPECT_TRUE(item->texts().lines.empty());
    EXPECT_EQ(item->requestNumber(), -1);
    EXPECT_EQ(item->displayFlag(), 1);
    EXPECT_FALSE(item->flushFlag());
    EXPECT_FALSE(item->stillFlag());
    EXPECT_FALSE(item->audioOn());
    EXPECT_FALSE(item->streamRecord().has_value());
    EXPECT_TRUE(item->extraBitmaps().empty());
    EXPECT_EQ(item->decodeResult(), vms_common::kova_core::notDecoded);
    factory.release(item);
    factory.setTimeCallback(nullptr);
}

TEST(ProfileViewer_parser, ReadsTheProfileText)
{
    TProfileViewer profile;
    EXPECT_TRUE(profile.name().empty());
    profile.load("[profile]\r\nid=4\r\nname=Night\r\nactive=1\r\ncolor=255\r\nplavikChannels=2\r\n");
    EXPECT_EQ(profile.id(), 4);
    EXPECT_EQ(profile.name(), "Night");
    EXPECT_TRUE(profile.isActive());
    EXPECT_EQ(profile.color(), 255);
    EXPECT_EQ(profile.plavikChannelCount(), 2);
    profile.load("[other]\r\nid=9\r\n");
    EXPECT_EQ(profile.id(), 0);
    EXPECT_TRUE(profile.name().empty());
    EXPECT_FALSE(profile.isActive());
    EXPECT_EQ(profile.plavikChannelCount(), 0);
    profile.load("[profile]\nactive=0\nid=x\n");
    EXPECT_FALSE(profile.isActive());
    EXPECT_EQ(profile.id(), 0);
}

}  // namespace
