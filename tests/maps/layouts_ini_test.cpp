// The map keys of the layouts ini, read: the fixtures of tests/data/maps (generations 0, 1 and 2, and two map
// panels of generations 1 and 2 in both orders) become layout, panel, map image and map item records, each
// checked member by member against the table below, typed from the key tables.
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/config/map_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/maps/maps_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::config::LayoutConfigSet;
using vms_common::config::MapItemConfig;
using Texts = std::vector<std::string>;

// The record defaults of a map item as the members' tail after "Transparency" shows them: filled in by
// the cases below where a generation does not read a member.
std::string iniItem(const std::string& head, const std::string& points, const std::string& reference,
                    const std::string& colours, const std::string& font, const std::string& device,
                    const std::string& tail)
{
    // Joins the parts in the member order of the record text and adds the separators itself, so no
    // argument starts or ends with a bar. The bay colours, CurrentColor and BlinkDuration are
    // written here once because they are the same in every record expected below; a fixture that
    // sets one of them would need a further parameter.
    return head + "|Points=" + points + "|Reference=" + reference + "|" + colours + "|" + font +
           "|BayOkColor=#00FF00|BayOccupiedColor=#FF0000|CurrentColor=|BlinkDuration=0|" + device + "|" + tail;
}

// Expected for every item of generation 0 and for the hall camera of generation 2. The other items
// spell out their five colours, because there an absent colour reads empty instead of taking these
// values.
const char* const kIniDefaultColours =
    "IdleColor=#C2CD23|DisconnectColor=#34495e|Highlight1Color=#F1C40F|Highlight2Color=#e74c3c|"
    "Highlight3Color=#3498DB";
// The font members of every item below except the two polygons with a text of their own, "Main
// door" and "Door 1".
const char* const kIniDefaultFont = "Font=Tahoma|FontColor=#BBBBBB|FontSize=12";

// The controllers are reached through functions of maps_test and are not members of this fixture.
// TearDown therefore empties them after each case, also when an ASSERT has ended the case early,
// so that no records reach the next one.
class LayoutsIni_parser : public ::testing::Test {
protected:
    void SetUp() override { maps_test::app(); }
    void TearDown() override { maps_test::clearControllers(); }

    // uuid5 of the names by Python's own uuid module; the test fails without Python.
    Texts nameUids(const Texts& names)
    {
        // The result is read by position: uids[i] belongs to names[i], and the callers index it
        // the same way.
        const Texts uids = maps_test::pythonNameUids(names);
        for (size_t i = 0; i < names.size(); ++i) {
            // A uuid has 16 bytes. Base64 writes the first 15 as 20 characters and the last one as
            // two characters and "==", which gives 24. EXPECT is used because gtest allows ASSERT
            // only in functions that return void, and this one returns the uids.
            EXPECT_EQ(uids[i].size(), 24u) << "python3 gave no uid for " << names[i];
        }
        return uids;
    }
};

TEST_F(LayoutsIni_parser, GenerationZeroMapsAndObjects)
{
    // The all-zero tag of "Main" and the uids of the maps and objects without a tag, derived from their
    // place in the text.
    const Texts uids = nameUids({"Main", "Main\nPanel.1.Map.1.", "Main\nPanel.1.Map.1.MapObject.1.",
                                 "Main\nPanel.1.Map.1.MapObject.2.", "Main\nPanel.1.Map.2.MapObject.1."});
    // The positions follow the list above: 0 is the layout, 1 the first map, 2 and 3 the first two
    // objects of that map, 4 the first object of the second map. The second map and the object
    // "dome3" are expected with the uids typed below, so they have no entry in the list.
    const std::string& layout = uids[0];
    // Pins the derivation to one typed value. The expected texts below are built from the same
    // helper, so a wrong helper stops the case here instead of showing as a difference in every
    // record.
    ASSERT_EQ(layout, "sTbXasdGUfWMy1gHh8WxeQ==");
    const std::string& floor1 = uids[1];
    const std::string floor2 = "Zmxvb3ItdHdvLW1hcC0wMg==";
    const std::string panel1 = "cGFuZWwtb25lLXRhZy0wMQ==";

    LayoutConfigSet set;
    set.readIni(maps_test::fixture("gen0.ini"));
    // recordTexts gives one text per record, so each comparison checks the number and the order of
    // the records as well as their members.
    EXPECT_EQ(maps_test::recordTexts(set.layouts),
              Texts({"Id=3|Uid=" + layout +
                     "|ParentUid=|Tag=|Name=Main|SubType=1|Version=2|Width=1280|Height=1024|GridSize=20|"
                     "ResolutionIndex=0|SnapToGrid=1|HasTargetMode=0|FixedResolution=0|thumbnail=|thumbnail_hover="}));
    // Both panels name the layout's derived uid as their parent, so this also shows that the uid
    // is settled by the time it is handed down to the panels.
    EXPECT_EQ(maps_test::recordTexts(set.panels),
              Texts({"Id=0|Uid=" + panel1 + "|ParentUid=" + layout +
                         "|Tag=|Name=Site plan|SubType=0|Width=640|Height=480|Left=10|Top=20",
                     "Id=0|Uid=cGFuZWwtdHdvLXRhZy0wMg==|ParentUid=" + layout +
                         "|Tag=|Name=Gate|SubType=0|Width=320|Height=240|Left=650|Top=20"}));
    EXPECT_EQ(
        maps_test::recordTexts(set.mapImages),
        Texts(
            {"Id=1|Uid=" + floor1 + "|ParentUid=" + panel1 + "|Tag=|Name=Floor 1|SubType=0|File=floor1.png|IsHome=1",
             "Id=2|Uid=" + floor2 + "|ParentUid=" + panel1 + "|Tag=|Name=Floor 2|SubType=0|File=floor2.png|IsHome=0"}));
    // The points are left;top;right;bottom, and the last two are the first two plus 30: 300 and
    // 200.5 give 330 and 230.5. A negative left stays negative, so -5 gives 25. Near 40
    // neighbouring single precision values lie about 0.0000038 apart, so 10.10000038 plus 30 lands
    // on 40.09999847. Ids start again in each map, which is why camera1 of the second floor has Id
    // 1 too. HasConversion is 1 for all of these items and 0 for those of generations 1 and 2.
    EXPECT_EQ(
        maps_test::recordTexts(set.mapItems),
        Texts({
            // "Left" 10.1 in single precision, and 30 further in single precision.
            iniItem("Id=1|Uid=" + uids[2] + "|ParentUid=" + floor1 + "|Tag=|Name=camera1|SubType=1|Transparency=100",
                    "10.10000038146973;20.00000000000000;40.09999847412109;50.00000000000000", "Bay 12",
                    kIniDefaultColours, kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=7",
                    "Angle=45|IconType=camera|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=1"),
            // A target names its map: "Floor 2" is the second map of the panel.
            iniItem("Id=2|Uid=" + uids[3] + "|ParentUid=" + floor1 + "|Tag=|Name=target2|SubType=2|Transparency=100",
                    "300.00000000000000;200.50000000000000;330.00000000000000;230.50000000000000", "",
                    kIniDefaultColours, kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=target|Text=|CurrentText=|TargetUid=" + floor2 + "|MacroUid=|HasConversion=1"),
            // "00" stays; a "Top" that is no finite number reads 0.
            iniItem("Id=3|Uid=b2JqZWN0LXRocmVlLTAwMw==|ParentUid=" + floor1 +
                        "|Tag=|Name=dome3|SubType=1|Transparency=100",
                    "-5.00000000000000;0.00000000000000;25.00000000000000;30.00000000000000", "", kIniDefaultColours,
                    kIniDefaultFont, "DeviceUid=|ServerId=00|DeviceId=3",
                    "Angle=0|IconType=dome|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=1"),
            // A map name that no map of the panel has links nowhere.
            iniItem("Id=1|Uid=" + uids[4] + "|ParentUid=" + floor2 + "|Tag=|Name=camera1|SubType=2|Transparency=100",
                    "50.00000000000000;60.00000000000000;80.00000000000000;90.00000000000000", "", kIniDefaultColours,
                    kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=270|IconType=camera|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=1"),
        }));
    // The target names are uids now: the set reads as the written generation.
    EXPECT_EQ(set.mapVersion(), 2);

    // Every read of the text names the maps and objects alike (login and layout refresh agree).
    LayoutConfigSet again;
    // A second set is used because reading into the first one would append to its records.
    again.readIni(maps_test::fixture("gen0.ini"));
    EXPECT_EQ(maps_test::recordTexts(again.mapImages), maps_test::recordTexts(set.mapImages));
    // The item texts hold ParentUid and TargetUid, so their equality also shows that the links
    // between items and maps come out the same on each read.
    EXPECT_EQ(maps_test::recordTexts(again.mapItems), maps_test::recordTexts(set.mapItems));
}

TEST_F(LayoutsIni_parser, GenerationOneIconsPolygonsAndMacroLookup)
{
    // The expected uids of this case are typed literals, so it does not depend on Python as the
    // generation 0 case does.
    const std::string layout = "bG9iYnktbGF5b3V0LXRhZw==";
    const std::string panel = "bG9iYnktcGFuZWwtdGFnMQ==";
    const std::string ground = "Z3JvdW5kLW1hcC10YWctMQ==";
    const std::string upper = "dXBwZXItbWFwLXRhZy0tMg==";
    LayoutConfigSet set;
    Texts asked;
    // The look-up has to be set before readIni, which calls it while it builds the items. It holds
    // asked by reference, so that list must live as long as the set reads.
    set.setMacroUidLookup([&asked](const std::string& key) {
        asked.push_back(key);
        return QString::fromStdString("macro of " + key);
    });
    // The two icons come first in the result and the two polygons after them. Their Ids are 5, 2,
    // 1 and 8, so an Id is a value from the text and says nothing about the position in the list.
    set.readIni(maps_test::fixture("gen1.ini"));
    EXPECT_EQ(maps_test::recordTexts(set.layouts),
              Texts({"Id=0|Uid=" + layout +
                     "|ParentUid=|Tag=|Name=Lobby|SubType=1|Version=0|Width=800|Height=600|GridSize=10|"
                     "ResolutionIndex=0|SnapToGrid=0|HasTargetMode=1|FixedResolution=0|thumbnail=|thumbnail_hover="}));
    EXPECT_EQ(maps_test::recordTexts(set.panels),
              Texts({"Id=0|Uid=" + panel + "|ParentUid=" + layout +
                     "|Tag=|Name=Lobby map|SubType=0|Width=800|Height=600|Left=0|Top=0"}));
    EXPECT_EQ(
        maps_test::recordTexts(set.mapImages),
        Texts({"Id=1|Uid=" + ground + "|ParentUid=" + panel + "|Tag=|Name=Ground|SubType=0|File=ground.jpg|IsHome=1",
               "Id=2|Uid=" + upper + "|ParentUid=" + panel + "|Tag=|Name=Upper|SubType=0|File=upper.jpg|IsHome=0"}));
    // Points hold as many x;y pairs as the item has: two for the camera, one for the target, three
    // for the door and none for the window, whose text is empty. Code that uses them must not
    // count on a rectangle. The font colour "ff8000" is expected without a "#", so the reader does
    // not bring colours into one form.
    EXPECT_EQ(
        maps_test::recordTexts(set.mapItems),
        Texts({
            // Points in percent: 2500 is 25.
            iniItem("Id=5|Uid=ZW50cmFuY2UtaWNvbi0wMQ==|ParentUid=" + ground +
                        "|Tag=|Name=Entrance cam|SubType=1|Transparency=80",
                    "25.00000000000000;10.00000000000000;30.00000000000000;15.00500000000000", "Bay A",
                    "IdleColor=#00FF00|DisconnectColor=#FF0000|Highlight1Color=#111111|Highlight2Color=#222222|"
                    "Highlight3Color=#333333",
                    kIniDefaultFont, "DeviceUid=|ServerId=12|DeviceId=4",
                    "Angle=90|IconType=dome|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=0"),
            // A target reads no device keys; absent colours and transparency read empty and 0.
            iniItem("Id=2|Uid=dXBzdGFpcnMtdGFyZ2V0MQ==|ParentUid=" + ground +
                        "|Tag=|Name=To upstairs|SubType=2|Transparency=0",
                    "0.50000000000000;0.50000000000000", "",
                    "IdleColor=|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=|CurrentText=|TargetUid=" + upper + "|MacroUid=|HasConversion=0"),
            iniItem("Id=1|Uid=ZG9vci1wb2x5Z29uLTAwMQ==|ParentUid=" + ground +
                        "|Tag=|Name=Door|SubType=3|Transparency=50",
                    "0.10000000000000;0.10000000000000;0.40000000000000;0.10000000000000;0.40000000000000;"
                    "0.35000000000000",
                    "", "IdleColor=#3498DB|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    "Font=DejaVu Sans|FontColor=ff8000|FontSize=14", "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=Main door|CurrentText=|TargetUid=|MacroUid=macro of Lobby.Panel1.Door|"
                    "HasConversion=0"),
            // A "MacroUid" key with an empty value is kept empty: the look-up is not asked.
            iniItem("Id=8|Uid=d2luZG93LXBvbHlnb24tMg==|ParentUid=" + ground +
                        "|Tag=|Name=Window|SubType=3|Transparency=0",
                    "", "", "IdleColor=|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=0"),
        }));
    // The key is made of the layout name, "Panel" with the panel's number, and the item's name;
    // the panel's own name, "Lobby map", plays no part. Comparing the whole list shows that the
    // look-up ran once, for the door, and was not called for the icons or the window.
    EXPECT_EQ(asked, Texts({"Lobby.Panel1.Door"}));
    // This is not the layout's own Version, which reads 0 above. It tells how the map records of
    // the set are to be understood, and after reading they have the form of generation 2.
    EXPECT_EQ(set.mapVersion(), 2);
}

TEST_F(LayoutsIni_parser, GenerationTwoMapsAndEveryItemKind)
{
    const std::string panel = "Y29udHJvbC1wYW5lbC0wMQ==";
    const std::string hall = "aGFsbC1tYXAtdWlkLTAwMQ==";
    const std::string store = "c3RvcmUtbWFwLXVpZC0wMg==";
    LayoutConfigSet set;
    // No macro look-up is set in this case, so the MacroUid expected for "Hall door" has to come
    // from the text itself.
    set.readIni(maps_test::fixture("gen2.ini"));
    // Here a record can carry a Tag beside its Uid, and the two are different values: the hall has
    // both, the store a uid alone. Links such as ParentUid and TargetUid use the Uid.
    EXPECT_EQ(
        maps_test::recordTexts(set.mapImages),
        Texts({"Id=1|Uid=" + hall + "|ParentUid=" + panel +
                   "|Tag=aGFsbC1tYXAtdGFnLTAwMQ==|Name=Hall|SubType=0|File=hall.png|IsHome=1",
               "Id=2|Uid=" + store + "|ParentUid=" + panel + "|Tag=|Name=Store|SubType=0|File=store.png|IsHome=0"}));
    // The items come by kind: the three icons, then the polygon, then the text. Ids count within a
    // kind, so the hall camera, the hall door and the exit sign all have Id 1 on the same map, and
    // only the Uid tells them apart. The colours show the rule for absent keys: Highlight1Color to
    // Highlight3Color are empty for "To store", while its DisconnectColor keeps the default.
    EXPECT_EQ(
        maps_test::recordTexts(set.mapItems),
        Texts({
            iniItem("Id=1|Uid=aGFsbC1jYW0tdWlkLTAwMQ==|ParentUid=" + hall +
                        "|Tag=aGFsbC1jYW0tdGFnLTAwMQ==|Name=Hall cam|SubType=1|Transparency=100",
                    "0.10000000000000;0.20000000000000;0.20000000000000;0.30000000000000", "Bay 3", kIniDefaultColours,
                    kIniDefaultFont, "DeviceUid=ZGV2aWNlLXVpZC0wMDAwMg==|ServerId=12|DeviceId=2",
                    "Angle=270|IconType=camera|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=0"),
            iniItem("Id=2|Uid=dG8tc3RvcmUtdWlkLTAwMg==|ParentUid=" + hall +
                        "|Tag=|Name=To store|SubType=2|Transparency=90",
                    "0.50000000000000;0.50000000000000;0.55000000000000;0.60000000000000", "",
                    "IdleColor=#FFFFFF|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=|CurrentText=|TargetUid=" + store + "|MacroUid=|HasConversion=0"),
            // An icon without "SubType" is a device icon, so that a save writes it back.
            iniItem("Id=3|Uid=bGVnYWN5LWljb24tMDAwMw==|ParentUid=" + hall +
                        "|Tag=|Name=Legacy icon|SubType=1|Transparency=0",
                    "", "", "IdleColor=|DisconnectColor=|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    kIniDefaultFont, "DeviceUid=|ServerId=12|DeviceId=6",
                    "Angle=0|IconType=status|Text=|CurrentText=|TargetUid=|MacroUid=|HasConversion=0"),
            iniItem("Id=1|Uid=aGFsbC1kb29yLXVpZC0wMQ==|ParentUid=" + hall +
                        "|Tag=|Name=Hall door|SubType=3|Transparency=40",
                    "0.60000000000000;0.10000000000000;0.90000000000000;0.10000000000000;0.90000000000000;"
                    "0.40000000000000;0.60000000000000;0.40000000000000",
                    "", "IdleColor=#00FF00|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    "Font=DejaVu Sans|FontColor=#BBBBBB|FontSize=16", "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=Door 1|CurrentText=|TargetUid=|MacroUid=aGFsbC1tYWNyby11aWQtMg==|"
                    "HasConversion=0"),
            iniItem("Id=1|Uid=ZXhpdC10ZXh0LXVpZC0wMQ==|ParentUid=" + hall +
                        "|Tag=|Name=Exit sign|SubType=4|Transparency=60",
                    "0.05000000000000;0.80000000000000;0.20000000000000;0.85000000000000", "",
                    "IdleColor=#FFFFFF|DisconnectColor=#34495e|Highlight1Color=|Highlight2Color=|Highlight3Color=",
                    kIniDefaultFont, "DeviceUid=|ServerId=|DeviceId=0",
                    "Angle=0|IconType=|Text=EXIT|CurrentText=|TargetUid=|MacroUid=|HasConversion=0"),
        }));
    EXPECT_EQ(set.mapVersion(), 2);
    // Kinds 1, 2 and 10 have their own lists; every other kind gives the map items, the same objects.
    EXPECT_EQ(set.objectsOfType(1), set.layouts);
    // The lists hold shared pointers, so comparing them compares addresses: a list of equal copies
    // would fail here.
    EXPECT_EQ(set.objectsOfType(2), set.panels);
    EXPECT_EQ(set.objectsOfType(10), set.mapImages);
    EXPECT_EQ(set.objectsOfType(11), set.mapItems);
    // 3 is the kind of the devices, which this set does not hold. Asking for it gives the map
    // items and not an empty list, so a caller has to pass the right kind.
    EXPECT_EQ(set.objectsOfType(3), set.mapItems);
}

// Old-format target names and new-format target uids side by side, in both panel orders: every target
// ends at the map it means, also once the controllers took the records.
TEST_F(LayoutsIni_parser, TargetLinksSurviveBothPanelOrders)
{
    for (const char* name : {"mixed_gen1_gen2.ini", "mixed_gen2_gen1.ini"}) {
        // Adds the fixture's name to each failure message, since both passes run the same checks.
        SCOPED_TRACE(name);
        LayoutConfigSet set;
        set.readIni(maps_test::fixture(name));
        // Each file holds one target of generation 1 and one of generation 2. Both are looked up
        // by uid below, so the same expectations serve for either panel order.
        ASSERT_EQ(set.mapItems.size(), 2u);
        EXPECT_EQ(set.mapVersion(), 2);
        maps_test::loadControllers(set);
        QMapItemConfigCtrl& items = maps_test::mapItems();
        EXPECT_EQ(items.data(QStringLiteral("ZzEtdGFyZ2V0LXVpZC0wMQ=="), "TargetUid", false).toString(),
                  QStringLiteral("c291dGgtbWFwLXVpZC1nMQ=="));
        EXPECT_EQ(items.data(QStringLiteral("ZzItdGFyZ2V0LXVpZC0wMg=="), "TargetUid", false).toString(),
                  QStringLiteral("d2VzdC1tYXAtdWlkLWcyYg=="));
        // Both passes ask for the same two uids. Records left over from the first file could
        // answer for the second and hide a wrong link, and TearDown comes only after the whole
        // loop.
        maps_test::clearControllers();
    }
}

// One row of the table below: an ini text and the number of records of each kind that it must
// give. The member "what" is printed when a count differs, to name the row.
struct IniEdgeCase {
    const char* what;
    const char* text;
    size_t layouts;
    size_t panels;
    size_t maps;
    size_t items;
};

TEST_F(LayoutsIni_parser, CountsStopAtTheFirstMissingPositionAndAt1024)
{
    // A count is an upper limit, and the first position without a key ends the reading before it.
    // MapObjectCount=9 with objects 1 and 2 gives two items, and IconCount=2 with icon 1 alone
    // gives one. A negative count or one that is no number gives none. The row with map 10 guards
    // the comparison of prefixes: "Panel.1.Map.1" is also the beginning of "Panel.1.Map.10", so
    // the dot after the number has to be part of the match.
    const IniEdgeCase cases[] = {
        {"empty text", "", 0, 0, 0, 0},
        {"no section", "a=1\r\nb=2\r\n", 0, 0, 0, 0},
        {"no panels", "[L]\r\ntag=x\r\n", 1, 0, 0, 0},
        // Panel 2 has no key at all: reading stops there.
        {"panel 2 missing", "[L]\r\nPanelCount=3\r\nPanel.1.Name=a\r\nPanel.3.Name=c\r\n", 1, 1, 0, 0},
        {"negative count", "[L]\r\nPanelCount=-4\r\nPanel.1.Name=a\r\n", 1, 0, 0, 0},
        {"count not a number", "[L]\r\nPanelCount=two\r\nPanel.1.Name=a\r\n", 1, 0, 0, 0},
        // "Panel.1.MapCount" itself is no key of a map.
        {"map count without maps", "[L]\r\nPanelCount=1\r\nPanel.1.MapCount=5\r\nPanel.1.Version=2\r\n", 1, 1, 0, 0},
        {"map count 0", "[L]\r\nPanelCount=1\r\nPanel.1.Version=2\r\nPanel.1.Map.1.Name=m\r\n", 1, 1, 0, 0},
        {"map 10 is not map 1",
         "[L]\r\nPanelCount=1\r\nPanel.1.MapCount=2\r\nPanel.1.Version=2\r\nPanel.1.Map.10.Name=m\r\n", 1, 1, 0, 0},
        {"keys in any case",
         "[L]\r\nPANELCOUNT=1\r\npanel.1.mapcount=1\r\nPANEL.1.VERSION=2\r\npanel.1.map.1.name=m\r\n"
         "Panel.1.Map.1.ICONCOUNT=2\r\npanel.1.map.1.icon.1.subtype=1\r\n",
         1, 1, 1, 1},
        {"generation 0 objects",
         "[L]\r\nPanelCount=1\r\nPanel.1.MapCount=1\r\nPanel.1.Map.1.MapName=m\r\nPanel.1.Map.1.MapObjectCount=9\r\n"
         "Panel.1.Map.1.MapObject.1.Left=1\r\nPanel.1.Map.1.MapObject.2.Left=2\r\n",
         1, 1, 1, 2},
    };
    for (const IniEdgeCase& c : cases) {
        // Each row needs a fresh set, because readIni adds to what is already there.
        LayoutConfigSet set;
        set.readIni(c.text);
        EXPECT_EQ(set.layouts.size(), c.layouts) << c.what;
        EXPECT_EQ(set.panels.size(), c.panels) << c.what;
        EXPECT_EQ(set.mapImages.size(), c.maps) << c.what;
        EXPECT_EQ(set.mapItems.size(), c.items) << c.what;
    }

    // 1100 panels are there, but no more than 1024 are read.
    std::string text = "[L]\r\nPanelCount=1100\r\n";
    // The positions run from 1 to 1100 without a gap, so the missing position rule cannot end the
    // reading and only the limit can.
    for (int i = 1; i <= 1100; ++i) {
        text += "Panel." + std::to_string(i) + ".Name=p\r\n";
    }
    LayoutConfigSet many;
    many.readIni(text);
    // The last 76 of the 1100 panels are left out, and the others are kept; a count above the
    // limit does not make the whole list fail.
    EXPECT_EQ(many.panels.size(), 1024u);
}

TEST_F(LayoutsIni_parser, AHugePointCountReturnsAtOnce)
{
    // Both counts are the largest value of a 32-bit int, while the text has keys for one icon and
    // one point. A loop or a reservation that trusted the count would take very long or run out of
    // memory, so the reader has to go by the keys that exist.
    const std::string text =
        "[L]\r\nPanelCount=1\r\nPanel.1.MapCount=1\r\nPanel.1.Version=2\r\nPanel.1.Map.1.Name=m\r\n"
        "Panel.1.Map.1.IconCount=2147483647\r\nPanel.1.Map.1.Icon.1.PointCount=2147483647\r\n"
        "Panel.1.Map.1.Icon.1.Points.1.x=0.5\r\nPanel.1.Map.1.Icon.1.Points.1.y=nan\r\n";
    // Measures processor time of this thread, so that other work on a loaded machine does not
    // count towards the limit of one second.
    const double before = vexor::test::threadCpuSeconds();
    LayoutConfigSet set;
    set.readIni(text);
    EXPECT_LT(vexor::test::threadCpuSeconds() - before, 1.0);
    // ASSERT, because the next check reads element 0.
    ASSERT_EQ(set.mapItems.size(), 1u);
    // The point stays although its y is "nan": a coordinate that is no finite number becomes 0,
    // and the pair is not dropped. The static cast relies on mapItems holding MapItemConfig
    // records.
    EXPECT_EQ(std::static_pointer_cast<MapItemConfig>(set.mapItems[0])->points.value,
              "0.50000000000000;0.00000000000000");
}

TEST_F(LayoutsIni_parser, ReadingAppendsAndTheZeroTagFollowsTheName)
{
    // "Lobby" and "Lobby2" carry the same tag, so their uids can differ only through the section
    // name. One name is the beginning of the other, which would show a name that is cut short or
    // matched by its beginning.
    const std::string text =
        "[Lobby]\r\ntag=AAAAAAAAAAAAAAAAAAAAAA==\r\n\r\n[Lobby2]\r\ntag=AAAAAAAAAAAAAAAAAAAAAA==\r\n"
        "\r\n[Bare]\r\nPanelCount=1\r\nPanel.1.Name=n\r\n";
    const Texts uids = nameUids({"Lobby", "Lobby2"});
    LayoutConfigSet set;
    set.readIni(text);
    // Three sections read twice give the six layouts expected next, and the one panel of "Bare"
    // gives two. Records that are already there are neither replaced nor merged, even though their
    // uids are equal.
    set.readIni(text);
    ASSERT_EQ(set.layouts.size(), 6u);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& layout : set.layouts) {
        seen.emplace_back(layout->name.value, layout->uid.value);
    }
    // Goes through the layouts of both reads, so each name has to give the same uid the second
    // time as well.
    for (const auto& [name, uid] : seen) {
        if (name == "Lobby") {
            EXPECT_EQ(uid, uids[0]);
        } else if (name == "Lobby2") {
            EXPECT_EQ(uid, uids[1]);
        } else {
            // Without "tag": no uid, and so no parent for its panels.
            EXPECT_EQ(uid, "");
        }
    }
    // One panel from each read, both from "Bare", the only section with panels.
    ASSERT_EQ(set.panels.size(), 2u);
    EXPECT_EQ(set.panels[0]->parentUid.value, "");
    // The text has no map, and the version stays 0, where the fixtures with maps give 2.
    EXPECT_EQ(set.mapVersion(), 0);
}

// A panel's values are found whatever the letter case of their keys, and never taken from the keys of a
// panel whose number begins alike (panel 1 beside panel 10), nor from a key that only begins like one.
TEST_F(LayoutsIni_parser, APanelsValuesComeFromItsOwnKeysInAnyLetterCase)
{
    std::string text = "[Wall]\r\nPanelCount=10\r\n";
    // Each value depends on the panel's number. Panel 1 has top 10, left 20, width 30 and height
    // 40, panel 10 has 100, 200, 300 and 400, so a value taken from the wrong panel shows at once.
    for (int p = 1; p <= 10; ++p) {
        const std::string key = "Panel." + std::to_string(p) + ".";
        // Panel 1 writes its top key in capitals, so the keys of one panel differ even in the case
        // of their prefix. Widths and Top2 come last and hold 999: a search that accepts a key by
        // its beginning would pick them up in place of Width or Top.
        text += (p == 1 ? "PANEL.1." : key) + "top=" + std::to_string(p * 10) + "\r\n" + key +
                "LEFT=" + std::to_string(p * 20) + "\r\n" + key + "Width=" + std::to_string(p * 30) + "\r\n" + key +
                "height=" + std::to_string(p * 40) + "\r\n" + key + "Name=n" + std::to_string(p) + "\r\n" + key +
                "TAG=t" + std::to_string(p) + "\r\n" + key + "Widths=999\r\n" + key + "Top2=999\r\n";
    }
    LayoutConfigSet set;
    set.readIni(text);
    ASSERT_EQ(set.panels.size(), 10u);
    for (int p = 1; p <= 10; ++p) {
        SCOPED_TRACE(p);
        // Panel numbers start at 1 and the list at 0, hence p - 1. The list hands out a base type,
        // and the cast is checked because a null pointer would end the whole test program at the
        // next line.
        const auto panel =
            std::dynamic_pointer_cast<vms_common::config::PanelConfig>(set.panels[static_cast<size_t>(p - 1)]);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->top.value, p * 10);
        EXPECT_EQ(panel->left.value, p * 20);
        EXPECT_EQ(panel->width.value, p * 30);
        EXPECT_EQ(panel->height.value, p * 40);
        EXPECT_EQ(panel->name.value, "n" + std::to_string(p));
        // The key TAG supplies the panel's uid, and the text is taken as it stands: "t1" is
        // accepted although it does not have the form of the other uids.
        EXPECT_EQ(panel->uid.value, "t" + std::to_string(p));
    }
}

// A layouts text enciphered with the site key set reads as the plain one; one that carries the prefix but
// does not decipher reads as nothing, never as plain text.
TEST_F(LayoutsIni_parser, AnEncipheredTextIsReadWithTheSiteKeys)
{
    vexor::test::TempDir folder;
    const crypto::KeyFileContent keys = vexor::test::testKeyFileContent(7);
    // The key file has to be written and its path set before encipherForPeer is called below,
    // since neither that call nor readIni is handed a key.
    vexor::test::writeFile(folder.file("maps.keys"), crypto::keyFileText(keys));
    crypto::setKeyFilePath(folder.file("maps.keys"));

    const std::string plain = maps_test::fixture("gen2.ini");
    const std::string stored = vms_common::kova_core::encipherForPeer(plain, "test");
    // These two checks keep the comparison meaningful: if the enciphering failed or gave back the
    // plain text, reading it would show nothing about deciphering.
    ASSERT_FALSE(stored.empty());
    ASSERT_NE(stored, plain);
    LayoutConfigSet set;
    set.readIni(stored);
    LayoutConfigSet reference;
    reference.readIni(plain);
    EXPECT_EQ(maps_test::recordTexts(set.mapItems), maps_test::recordTexts(reference.mapItems));
    // Two empty lists would also be equal, so the number of items in the fixture is checked on its
    // own.
    EXPECT_EQ(set.mapItems.size(), 5u);

    std::string broken = stored;
    // Changes one character in the middle of the text, so the prefix at its start stays and the
    // text is still taken as enciphered. XOR with a value other than 0 is certain to change the
    // character, and the length stays the same.
    broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x21);
    LayoutConfigSet none;
    none.readIni(broken);
    EXPECT_TRUE(none.layouts.empty());
    EXPECT_TRUE(none.mapItems.empty());
    // The path is a global setting and points into this case's temporary folder, so it is cleared
    // at the end.
    crypto::setKeyFilePath(std::string());
}

// Under a German locale (maps_numbers_de_DE sets LC_ALL=de_DE.UTF-8) the C library writes decimal commas;
// the points keep their decimal points, and "10.1" is still read as ten point one.
TEST(LayoutsIni_parser_numbers, PointsKeepTheirDecimalPointInAnyLocale)
{
    // This suite does not use the fixture above, so it asks for the application itself. It loads
    // no controllers and has none to clear.
    maps_test::app();
    // With a null pointer setlocale only reports the current locale. The text is copied because a
    // later call may overwrite the buffer it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // An empty name takes the locale from the environment. The result is null when that locale is
    // not installed, and the case then fails instead of passing under the old one.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    const char* wanted = std::getenv("LC_ALL");
    if (wanted != nullptr && std::string(wanted) == "de_DE.UTF-8") {
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.1f", 0.5);
        // Proves that the decimal comma is in force. Without this check the case could pass in a
        // locale that writes points and show nothing. Other environments skip it and run the same
        // reading below.
        ASSERT_STREQ(printed, "0,5");
    }
    LayoutConfigSet set;
    set.readIni(maps_test::fixture("gen0.ini"));
    LayoutConfigSet percent;
    // The two fixtures take different ways to their points: generation 0 adds 30 to a corner,
    // generation 1 converts percentages, so both are read under the changed locale.
    percent.readIni(maps_test::fixture("gen1.ini"));
    // Set back before the checks below, so that an ASSERT ending the case there does not leave the
    // changed locale to other cases.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_FALSE(set.mapItems.empty());
    ASSERT_FALSE(percent.mapItems.empty());
    // With a decimal comma a reader that follows the locale would stop at the point of "10.1" and
    // give 10, and a printf would write "10,10000038146973". The expected text rules out both.
    EXPECT_EQ(std::static_pointer_cast<MapItemConfig>(set.mapItems[0])->points.value,
              "10.10000038146973;20.00000000000000;40.09999847412109;50.00000000000000");
    EXPECT_EQ(std::static_pointer_cast<MapItemConfig>(percent.mapItems[0])->points.value,
              "25.00000000000000;10.00000000000000;30.00000000000000;15.00500000000000");
}

}  // namespace
