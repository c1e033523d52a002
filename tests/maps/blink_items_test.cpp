// Blinking map items on an injected clock: a write of "BlinkDuration" records a blink, each tick alternates
// "CurrentColor" between the idle colour and the colour the item had, and a finite blink ends on the first
// tick more than its duration after the write. The ticks take local time (Berlin here) and compare in UTC.
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/blink/blink_item_execute_ctrl.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/environment/client_environment.h"
#include "tests/maps/maps_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::config::MapItemConfig;
using vms_common::kova_core_client::ClientEnvironment;

class BlinkItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maps_test::app();
        ClientEnvironment::instance().setupMode = false;
        for (const char* uid : {"lamp", "door"}) {
            auto record = std::make_shared<MapItemConfig>();
            record->uid.value = uid;
            record->subType.value = 1;
            record->idleColor.value = "#00ff00";
            records.push_back(record);
        }
        maps_test::mapItems().setConfigs(records);
        blink.connectConfigCtrl(11);
    }
    void TearDown() override
    {
        ClientEnvironment::instance().setupMode = false;
        maps_test::clearControllers();
    }

    void set(const char* uid, const char* member, const QVariant& value)
    {
        maps_test::mapItems().setData(QString::fromLatin1(uid), member, value, false, false);
    }
    QString colour(const char* uid, const char* member = "CurrentColor")
    {
        return maps_test::mapItems().data(QString::fromLatin1(uid), member, false).toString();
    }
    // A tick at the given UTC time, handed over as Berlin's local time.
    void tickAt(const kova::TDateTime& utc) { blink.tick(utc.utcToLocal()); }
    static kova::TDateTime at(double seconds) { return kova::TDateTime(kStart.value() + seconds / 86400.0); }

    // Summer time: Berlin is two hours ahead of UTC.
    widgets_test::ScopedTimeZone berlin{"Europe/Berlin"};
    static inline const kova::TDateTime kStart{std::string("2024-07-01 12:00:00.000")};
    kova::TDateTime now = kStart;
    BlinkItemExecuteCtrl blink{[this] { return now; }};
    std::vector<std::shared_ptr<vms_common::config::BaseConfig>> records;
};

TEST_F(BlinkItemsTest, AFiniteBlinkAlternatesAndEndsOnItsLastColour)
{
    set("lamp", "CurrentColor", QStringLiteral("#ff0000"));
    set("lamp", "BlinkDuration", 5);
    ASSERT_EQ(blink.items().size(), 1u);
    EXPECT_EQ(blink.items()[0]->startTime, QStringLiteral("2024-07-01 12:00:00.000"));
    EXPECT_EQ(blink.items()[0]->blinkColor, QStringLiteral("#ff0000"));
    EXPECT_EQ(blink.items()[0]->idleColor, QStringLiteral("#00ff00"));

    QStringList shown;
    for (int step = 1; step <= 24; ++step) {
        tickAt(at(0.2 * step));
        shown << colour("lamp");
    }
    // 200 ms a toggle: idle, blink, idle ... while the 5 seconds last.
    ASSERT_EQ(shown.size(), 24);
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], i % 2 == 0 ? QStringLiteral("#00ff00") : QStringLiteral("#ff0000")) << i;
    }
    ASSERT_EQ(blink.items().size(), 1u);
    set("lamp", "IdleColor", QStringLiteral("#0000ff"));
    tickAt(at(5.2));
    EXPECT_TRUE(blink.items().empty());
    // Ended: the colour of the last toggle (the blink colour) stays, the recorded idle colour comes back.
    EXPECT_EQ(colour("lamp"), QStringLiteral("#ff0000"));
    EXPECT_EQ(colour("lamp", "IdleColor"), QStringLiteral("#00ff00"));
}

// The colour-change macro writes a colour and a duration of 0: the next tick ends the blink and leaves the
// new colour.
TEST_F(BlinkItemsTest, DurationZeroKeepsTheNewColour)
{
    set("lamp", "CurrentColor", QStringLiteral("#ff8000"));
    set("lamp", "BlinkDuration", 0);
    tickAt(at(0.2));
    EXPECT_TRUE(blink.items().empty());
    EXPECT_EQ(colour("lamp"), QStringLiteral("#ff8000"));
}

TEST_F(BlinkItemsTest, AnEndlessBlinkEndsAfterAFiniteWrite)
{
    set("lamp", "CurrentColor", QStringLiteral("#ff0000"));
    set("lamp", "BlinkDuration", -1);
    for (int step = 1; step <= 100; ++step) {
        tickAt(at(3600.0 * step));
    }
    ASSERT_EQ(blink.items().size(), 1u) << "still blinking after 100 hours";
    // A finite write restarts the record with that duration from now.
    now = at(360000);
    set("lamp", "BlinkDuration", 2);
    ASSERT_EQ(blink.items().size(), 1u);
    EXPECT_EQ(blink.items()[0]->duration, 2);
    tickAt(at(360001.8));
    EXPECT_EQ(blink.items().size(), 1u);
    tickAt(at(360002.2));
    EXPECT_TRUE(blink.items().empty());
}

TEST_F(BlinkItemsTest, ItemsBlinkIndependentlyAndNotInSetupMode)
{
    set("lamp", "CurrentColor", QStringLiteral("#ff0000"));
    set("lamp", "BlinkDuration", -1);
    set("door", "CurrentColor", QStringLiteral("#ffff00"));
    set("door", "BlinkDuration", 1);
    // A second write to one item changes its record, not the count.
    set("door", "BlinkDuration", 1);
    ASSERT_EQ(blink.items().size(), 2u);
    tickAt(at(0.2));
    EXPECT_EQ(colour("lamp"), QStringLiteral("#00ff00"));
    EXPECT_EQ(colour("door"), QStringLiteral("#00ff00"));
    ClientEnvironment::instance().setupMode = true;
    tickAt(at(0.4));
    tickAt(at(3));
    EXPECT_EQ(colour("lamp"), QStringLiteral("#00ff00"));
    EXPECT_EQ(blink.items().size(), 2u);
    ClientEnvironment::instance().setupMode = false;
    // The time ran on in setup mode: the door's second has passed.
    tickAt(at(3.2));
    ASSERT_EQ(blink.items().size(), 1u);
    EXPECT_EQ(blink.items()[0]->uid, QStringLiteral("lamp"));
    EXPECT_EQ(colour("lamp"), QStringLiteral("#ff0000"));
    // Other cells record nothing; an item that went writes nothing.
    set("door", "CurrentColor", QStringLiteral("#123456"));
    EXPECT_EQ(blink.items().size(), 1u);
    maps_test::mapItems().setConfigs({});
    tickAt(at(3.4));
    EXPECT_EQ(blink.items().size(), 1u);
}

// A duration written alone while the item shows its idle colour blinks between two equal colours.
TEST_F(BlinkItemsTest, ADurationAloneBlinksBetweenEqualColours)
{
    set("lamp", "CurrentColor", QStringLiteral("#00ff00"));
    set("lamp", "BlinkDuration", 3);
    for (int step = 1; step <= 4; ++step) {
        tickAt(at(0.2 * step));
        EXPECT_EQ(colour("lamp"), QStringLiteral("#00ff00")) << step;
    }
}

}  // namespace
