// The network dome's command records, checked against records typed in by hand: eleven little-endian
// 32-bit fields (address, code, kept 1-3, p1-p6).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/devices/dome/dome_network.h"

namespace {

using vms_common::dome::TDomeNetwork;
using vms_common::dome::TZoom;
using Bytes = std::vector<uint8_t>;

// The record as the recording server reads it, built byte by byte.
Bytes record(int32_t address, int32_t code, std::vector<int32_t> fields)
{
    // The list is taken by value, so putting the address and code in front changes just this copy.
    // Callers start their list at kept 1: record(1, 26, {10, -5, 0}) becomes 1, 26, 10, -5, 0.
    fields.insert(fields.begin(), {address, code});
    // Fields the caller leaves out become zero, and values past the eleventh would be dropped
    // without notice. A caller can therefore give at most nine, and p1 sits in the fourth place
    // after three kept values.
    fields.resize(11, 0);
    Bytes bytes;
    for (int32_t field : fields) {
        // Shifting the unsigned value gives the two's complement bytes for negative numbers too:
        // -5 is 0xFFFFFFFB and goes out as FB FF FF FF.
        const auto u = static_cast<uint32_t>(field);
        bytes.push_back(static_cast<uint8_t>(u & 0xFFU));
        bytes.push_back(static_cast<uint8_t>((u >> 8U) & 0xFFU));
        bytes.push_back(static_cast<uint8_t>((u >> 16U) & 0xFFU));
        bytes.push_back(static_cast<uint8_t>((u >> 24U) & 0xFFU));
    }
    return bytes;
}

// Collects what a dome hands to its sender, in the order the calls arrive. The mutex makes the
// struct impossible to copy or move, which suits attach, as the installed lambda keeps a pointer
// to this object.
struct SentRecords {
    std::mutex mutex;
    std::vector<Bytes> records;

    // Replaces the dome's sender. This object has to stay alive for as long as the dome may send,
    // and a test that counts records must attach before its first command.
    void attach(TDomeNetwork& dome)
    {
        dome.commandSender = [this](const uint8_t* bytes, int32_t count) {
            // Needed by the two-thread test, where both threads may reach the same vector. The
            // tests read records without the lock, after the sending threads have been joined or
            // on the one thread that sends.
            std::lock_guard<std::mutex> lock(mutex);
            // Copies the bytes, so a record stays valid whatever the dome does with its buffer
            // after the call.
            records.emplace_back(bytes, bytes + count);
        };
    }
};

// One row of the table: the call to make, the code it must send and its parameters. The kept
// values are not part of the row, because the test puts them in front of p itself.
struct RecordCase {
    const char* name;
    std::function<void(TDomeNetwork&)> call;
    int32_t code;
    std::vector<int32_t> p;  // p1 onwards
};

// Every operation that sends, with a dome whose kept values are 7, 8, 2 from an earlier move.
const std::vector<RecordCase>& recordCases()
{
    // Operations that replace the kept values, such as moveWithZoomSpeed and command35, have no
    // row here: the test expects 7, 8, 2 in the record of each row. Those are checked in the test
    // for moves below.
    static const std::vector<RecordCase> cases = {
        {"moveToPreset", [](TDomeNetwork& d) { d.moveToPreset(17); }, 9, {17}},
        {"startTour", [](TDomeNetwork& d) { d.startTour(3); }, 11, {3}},
        {"startTrace", [](TDomeNetwork& d) { d.startTrace(4); }, 40, {4}},
        {"command25", [](TDomeNetwork& d) { d.command25(); }, 25, {}},
        {"stop", [](TDomeNetwork& d) { d.stop(); }, 26, {}},
        {"ptz3D", [](TDomeNetwork& d) { d.ptz3D(1, -2, 3, -4, 5, -6); }, 49, {1, -2, 3, -4, 5, -6}},
        {"command48", [](TDomeNetwork& d) { d.command48(); }, 48, {}},
        {"stopTour", [](TDomeNetwork& d) { d.stopTour(6); }, 12, {6}},
        {"beginSequence", [](TDomeNetwork& d) { d.beginSequence(2); }, 30, {2}},
        {"addSequenceItem", [](TDomeNetwork& d) { d.addSequenceItem(0, 0, 5, 6, 7); }, 32, {0, 0, 5, 6, 7}},
        {"endSequence", [](TDomeNetwork& d) { d.endSequence(); }, 31, {}},
        {"startTraceRecording", [](TDomeNetwork& d) { d.startTraceRecording(8); }, 38, {8}},
        {"stopTraceRecording", [](TDomeNetwork& d) { d.stopTraceRecording(8); }, 39, {8}},
        {"stopTrace", [](TDomeNetwork& d) { d.stopTrace(9); }, 41, {9}},
        {"flip", [](TDomeNetwork& d) { d.flip(); }, 27, {}},
        {"zoomIn", [](TDomeNetwork& d) { d.zoomIn(); }, 4, {}},
        {"zoomInStop", [](TDomeNetwork& d) { d.zoomInStop(); }, 5, {}},
        {"zoomOut", [](TDomeNetwork& d) { d.zoomOut(); }, 6, {}},
        {"zoomOutStop", [](TDomeNetwork& d) { d.zoomOutStop(); }, 7, {}},
        {"zoomStop", [](TDomeNetwork& d) { d.zoomStop(); }, 8, {}},
        {"irisOpen", [](TDomeNetwork& d) { d.irisOpen(); }, 14, {}},
        {"irisOpenStop", [](TDomeNetwork& d) { d.irisOpenStop(); }, 15, {}},
        {"irisClose", [](TDomeNetwork& d) { d.irisClose(); }, 16, {}},
        {"irisCloseStop", [](TDomeNetwork& d) { d.irisCloseStop(); }, 17, {}},
        {"irisStop", [](TDomeNetwork& d) { d.irisStop(); }, 18, {}},
        {"focusFar", [](TDomeNetwork& d) { d.focusFar(); }, 22, {}},
        {"focusFarStop", [](TDomeNetwork& d) { d.focusFarStop(); }, 23, {}},
        {"focusNear", [](TDomeNetwork& d) { d.focusNear(); }, 20, {}},
        {"focusNearStop", [](TDomeNetwork& d) { d.focusNearStop(); }, 21, {}},
        {"focusStop", [](TDomeNetwork& d) { d.focusStop(); }, 24, {}},
        {"storePreset", [](TDomeNetwork& d) { d.storePreset(12); }, 10, {12}},
        {"startHomeReturn", [](TDomeNetwork& d) { d.startHomeReturn(); }, 34, {}},
        {"stopHomeReturn", [](TDomeNetwork& d) { d.stopHomeReturn(); }, 29, {}},
        {"setHomePreset", [](TDomeNetwork& d) { d.setHomePreset(4, 10); }, 33, {4, 10}},
        {"wiperOn", [](TDomeNetwork& d) { d.wiperOn(); }, 36, {}},
        {"wiperOff", [](TDomeNetwork& d) { d.wiperOff(); }, 37, {}},
        {"infraredOn", [](TDomeNetwork& d) { d.infraredOn(); }, 42, {}},
        {"infraredOff", [](TDomeNetwork& d) { d.infraredOff(); }, 43, {}},
        {"command28", [](TDomeNetwork& d) { d.command28(); }, 28, {}},
        {"setAutoIris", [](TDomeNetwork& d) { d.setAutoIris(true); }, 13, {1}},
        {"setAutoFocus", [](TDomeNetwork& d) { d.setAutoFocus(true); }, 19, {1}},
        {"setAutoFocusOff", [](TDomeNetwork& d) { d.setAutoFocus(false); }, 19, {0}},
        {"setZoom", [](TDomeNetwork& d) { d.setZoom(-300); }, 45, {-300}},
        {"setFocus", [](TDomeNetwork& d) { d.setFocus(301); }, 46, {301}},
        {"setIris", [](TDomeNetwork& d) { d.setIris(302); }, 47, {302}},
        {"setContinuousPolling", [](TDomeNetwork& d) { d.setContinuousPolling(true); }, 52, {1}},
        {"setPollingInterval", [](TDomeNetwork& d) { d.setPollingInterval(15); }, 53, {15}},
    };
    return cases;
}

TEST(DomeNetwork, EveryOperationSendsItsRecordWithTheKeptValues)
{
    // Each row gets a fresh dome and recorder, so no state leaks from one operation to the next.
    // The ASSERTs leave the whole test on failure, and the trace then names the row that stopped
    // it.
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        TDomeNetwork dome;
        SentRecords sent;
        sent.attach(dome);
        dome.setAddress(1);
        // This move fills the kept values and is itself recorded at index 0, which puts the
        // operation under test at index 1. ZoomOut is kept as 2, a value that differs from the
        // zero an unset field would show.
        ASSERT_EQ(dome.move(7, 8, TZoom::ZoomOut), 0);
        c.call(dome);
        ASSERT_EQ(sent.records.size(), 2U);
        // For moveToPreset(17) this gives 7, 8, 2, 17, and record() completes it to 1, 9, 7, 8, 2,
        // 17 and five zeros.
        std::vector<int32_t> fields = {7, 8, 2};
        fields.insert(fields.end(), c.p.begin(), c.p.end());
        EXPECT_EQ(sent.records[1], record(1, c.code, fields));
    }
}

TEST(DomeNetwork, MovesKeepTheirValuesForLaterRecords)
{
    TDomeNetwork dome;
    SentRecords sent;
    sent.attach(dome);
    dome.setAddress(1);
    // ZoomIn is kept as 0, so the third kept value of the next records is zero although a zoom was
    // given.
    EXPECT_EQ(dome.move(10, -5, TZoom::ZoomIn), 0);
    EXPECT_EQ(dome.storePreset(3), 0);
    dome.stop();
    // Replaces all three kept values, the zoom place now holding the speed -3 instead of a
    // direction.
    EXPECT_EQ(dome.moveWithZoomSpeed(-1, 2, -3), 0);
    // Its three arguments also land in the kept fields and not in p1 to p3; the flip after it
    // proves that they stay there.
    EXPECT_EQ(dome.command35(4, 5, 6), 0);
    dome.flip();
    // Must be an ASSERT, because the lines below index up to 5.
    ASSERT_EQ(sent.records.size(), 6U);
    // Typed in full for the first two: little-endian, negative numbers in two's complement.
    EXPECT_EQ(sent.records[0], (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0}));
    // The two tens are different fields: bytes 4 to 7 hold the code of storePreset, bytes 8 to 11
    // the kept pan of the move. The preset number 3 is p1 and starts at byte 20.
    EXPECT_EQ(sent.records[1], (Bytes{1, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 3, 0,
                                      0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0}));
    // stop does not go through move: its own code, the kept values as the move left them.
    EXPECT_EQ(sent.records[2], record(1, 26, {10, -5, 0}));
    EXPECT_EQ(sent.records[3], record(1, 44, {-1, 2, -3}));
    EXPECT_EQ(sent.records[4], record(1, 35, {4, 5, 6}));
    EXPECT_EQ(sent.records[5], record(1, 27, {4, 5, 6}));
}

TEST(DomeNetwork, WithoutASenderNothingIsSentAndTheOperationsStillSucceed)
{
    TDomeNetwork dome;
    // Success here means just that the values were kept; a missing sender is no error.
    EXPECT_EQ(dome.move(1, 2, TZoom::ZoomIn), 0);
    EXPECT_EQ(dome.zoomIn(), 0);
    dome.stop();
    // Installed later, the sender gets the next record with the values kept meanwhile.
    SentRecords sent;
    sent.attach(dome);
    dome.zoomStop();
    // One record, not four: the three commands given before the sender was attached are not queued
    // for later.
    ASSERT_EQ(sent.records.size(), 1U);
    // The address is still its default 0, as this test never sets one.
    EXPECT_EQ(sent.records[0], record(0, 8, {1, 2, 0}));
}

TEST(DomeNetwork, StoredStateAndOperationsThatSendNothing)
{
    TDomeNetwork dome;
    SentRecords sent;
    sent.attach(dome);
    EXPECT_EQ(dome.address(), 0);
    dome.setAddress(5);
    EXPECT_EQ(dome.address(), 5);
    EXPECT_FALSE(dome.getAutoIris());
    dome.setAutoIris(true);
    EXPECT_TRUE(dome.getAutoIris());
    EXPECT_EQ(dome.setHomePreset(4, 10), 0);
    EXPECT_EQ(dome.homePreset(), 4);
    EXPECT_EQ(dome.homeReturnMinutes(), 10);
    // Setting the address and the getters send nothing, so the two records come from setAutoIris
    // and setHomePreset, which store their value and also send it.
    ASSERT_EQ(sent.records.size(), 2U);
    // No move came first, so the three kept fields are zero and the parameter follows them as p1.
    EXPECT_EQ(sent.records[0], record(5, 13, {0, 0, 0, 1}));
    EXPECT_EQ(sent.records[1], record(5, 33, {0, 0, 0, 4, 10}));
    // Base defaults that the network dome keeps: nothing sent, the default status.
    EXPECT_EQ(dome.extraOperation2(), 0);
    // The default status is not the same for each operation: extraOperation2 gives 0,
    // extraOperation1 gives -1 and the others here give 1.
    EXPECT_EQ(dome.cancelSequence(), 1);
    EXPECT_EQ(dome.auxFunction1(3), 1);
    EXPECT_EQ(dome.auxFunctionPair(1, 2), 1);
    EXPECT_EQ(dome.extraOperation1(), -1);
    int32_t pan = 0;
    int32_t tilt = 0;
    int32_t zoom = 0;
    EXPECT_EQ(dome.readPanTiltZoom(pan, tilt, zoom), 1);
    EXPECT_EQ(sent.records.size(), 2U);
}

TEST(DomeNetwork, GotoPresetSendsEveryTimeAndKeepsThePresetBookkeeping)
{
    TDomeNetwork dome;
    SentRecords sent;
    sent.attach(dome);
    dome.setAddress(1);
    // Until a first gotoPreset, -1 stands for no preset.
    EXPECT_EQ(dome.currentPreset(), -1);
    EXPECT_EQ(dome.previousPreset(), -1);
    dome.gotoPreset(2);
    // Repeating the preset sends a second record but does not shift the bookkeeping: the previous
    // preset stays -1 instead of becoming 2.
    dome.gotoPreset(2);
    ASSERT_EQ(sent.records.size(), 2U);
    EXPECT_EQ(sent.records[0], record(1, 9, {0, 0, 0, 2}));
    EXPECT_EQ(sent.records[1], record(1, 9, {0, 0, 0, 2}));
    EXPECT_EQ(dome.currentPreset(), 2);
    EXPECT_EQ(dome.previousPreset(), -1);
    // Names preset 5 as home, so going there next makes atHome true and moves 2 into the previous
    // preset.
    dome.setHomePreset(5, 0);
    dome.gotoPreset(5);
    EXPECT_EQ(dome.previousPreset(), 2);
    EXPECT_TRUE(dome.atHome());
    // Every later command leaves home.
    dome.zoomIn();
    EXPECT_FALSE(dome.atHome());
}

TEST(DomeNetwork, CapabilitiesAfterInit)
{
    TDomeNetwork dome;
    // Before initCapabilities all five flags of all five axes are false; the call below then sets
    // the first and fourth on each axis, and the fifth for focus and iris alone.
    EXPECT_EQ(dome.capabilityText(), "pan:false,false,false,false,false;tilt:false,false,false,false,false;"
                                     "zoom:false,false,false,false,false;focus:false,false,false,false,false;"
                                     "iris:false,false,false,false,false");
    EXPECT_EQ(dome.initCapabilities(), 0);
    EXPECT_EQ(dome.capabilityText(), "pan:true,false,false,true,false;tilt:true,false,false,true,false;"
                                     "zoom:true,false,false,true,false;focus:true,false,false,true,true;"
                                     "iris:true,false,false,true,true");
    // No axis can be read back: every position is -1, and no getter is asked.
    int32_t values[5] = {0, 0, 0, 0, 0};
    // The values start at 0, so a -1 in each proves that the call wrote it.
    dome.queryPosition(values[0], values[1], values[2], values[3], values[4]);
    for (int32_t value : values) {
        EXPECT_EQ(value, -1);
    }
}

// The live controls and a keyboard may steer one dome from two threads: every record stays whole, a record
// carries the kept values of a move that was actually sent, and a tour started on one thread while the
// other moves leaves the dome's bookkeeping sound (the thread sanitizer watches it).
TEST(DomeNetwork, TwoThreadsSendingMixedCommandsGetWholeRecords)
{
    TDomeNetwork dome;
    SentRecords sent;
    sent.attach(dome);
    dome.setAddress(1);
    constexpr int kPerThread = 5000;
    // The sign marks which thread a record came from: 11, 22 from the first and -11, -22 from the
    // second. With i % 4 each thread sends 1250 commands of each kind, starting with a move.
    auto steer = [&dome](int32_t sign) {
        for (int i = 0; i < kPerThread; ++i) {
            switch (i % 4) {
            case 0:
                dome.move(sign * 11, sign * 22, TZoom::ZoomIn);
                break;
            case 1:
                dome.storePreset(sign > 0 ? 100 : 200);
                break;
            case 2:
                dome.ptz3D(sign, sign, sign, sign, sign, sign);
                break;
            default:
                // A tour start marks the dome busy around its record (the home-return countdown stops),
                // while the other thread's commands keep coming.
                if (sign > 0) {
                    dome.startTourGuarded(5);
                } else {
                    dome.stop();
                }
                break;
            }
        }
    };
    std::thread first(steer, 1);
    std::thread second(steer, -1);
    // Both joins must come before records is read, since the checks below take no lock.
    first.join();
    second.join();
    // Each pass of the loop sends exactly one record, so 10000 are expected; fewer would mean a
    // lost command.
    ASSERT_EQ(sent.records.size(), static_cast<size_t>(2 * kPerThread));
    const Bytes moveA = record(1, 1, {11, 22, 0});
    const Bytes moveB = record(1, 1, {-11, -22, 0});
    // The zeros in the kept places are fillers: just the parameter bytes, 20 to 44, are compared
    // with these two.
    const Bytes ptzA = record(1, 49, {0, 0, 0, 1, 1, 1, 1, 1, 1});
    const Bytes ptzB = record(1, 49, {0, 0, 0, -1, -1, -1, -1, -1, -1});
    // Cuts by byte offset, the end excluded. At four bytes a field, 8 to 20 are the three kept
    // values and 20 to 44 are p1 to p6.
    auto slice = [](const Bytes& bytes, size_t from, size_t to) {
        return Bytes(bytes.begin() + from, bytes.begin() + to);
    };
    for (const Bytes& r : sent.records) {
        ASSERT_EQ(r.size(), 44U);
        const Bytes kept = slice(r, 8, 20);
        // Either thread's move may be the latest, so a storePreset of the first thread can rightly
        // carry -11, -22. All zeros would be wrong, because each thread moves before it sends
        // anything else, and so would a mix such as 11, -22.
        ASSERT_TRUE(kept == slice(moveA, 8, 20) || kept == slice(moveB, 8, 20));
        // Reads just the low byte of the code, which is enough to tell these five apart.
        const int32_t code = r[4];
        ASSERT_TRUE(code == 1 || code == 10 || code == 49 || code == 26 || code == 11) << code;
        if (code == 1) {
            // A move record carries its own values whole.
            ASSERT_TRUE(r == moveA || r == moveB);
        }
        if (code == 49) {
            const Bytes parameters = slice(r, 20, 44);
            ASSERT_TRUE(parameters == slice(ptzA, 20, 44) || parameters == slice(ptzB, 20, 44));
        }
    }
}

}  // namespace
