// The analytics rule-set model: defaults, trigger types, growing and cutting the shape lists, removal and
// the selection, privacy-mask ids, the shape shift, counting shapes and the rule set's file name.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "tests/model/vca_golden_models.h"

namespace vca_rule_set_test {

using namespace vms_common::kova_core;

VcaShapeRecord vcaRegionWithId(int32_t id)
{
    VcaShapeRecord region;
    region.id = id;
    return region;
}

bool vcaInsidePicture(const VcaPoints& points)
{
    for (const VcaPoint& point : points) {
        if (point.x < 0 || point.x > 10000 || point.y < 0 || point.y > 10000) {
            return false;
        }
    }
    return true;
}

TEST(VcaRuleSetModel, DefaultRuleSet)
{
    const PelmarVcaModel rules;
    EXPECT_EQ(rules.ruleSetType, "line");
    EXPECT_EQ(rules.triggerType, "disabled");
    EXPECT_TRUE(rules.lines.empty() && rules.zones.empty() && rules.counters.empty() && rules.leftObjectZones.empty() &&
                rules.ignoreLines.empty() && rules.privacyMasks.empty());
    EXPECT_EQ(rules.selectedIndex, -1);
    EXPECT_EQ(rules.selectedKind, "");
    EXPECT_FALSE(rules.perspectiveEnabled || rules.minObjectEnabled || rules.maxObjectEnabled);
    EXPECT_EQ(rules.perspective, (VcaPoints{{3000, 6000}, {7000, 6000}, {8000, 9000}, {2000, 9000}}));
    EXPECT_EQ(rules.maxObjectBox, (VcaPoints{{2000, 6000}, {4000, 6000}, {4000, 8000}, {2000, 8000}}));
    EXPECT_EQ(rules.maxEventDuration, 300);
    EXPECT_FLOAT_EQ(rules.glueTime, 1.0f);
    EXPECT_FLOAT_EQ(rules.objectLifeMin, 0.1f);
    EXPECT_TRUE(rules.parsed);
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.xml");
    EXPECT_TRUE(std::regex_match(rules.fileName, form)) << rules.fileName;
    EXPECT_EQ(rules.fileName.size(), 40u);
}

TEST(VcaRuleSetModel, FileNamesAreNewForEveryRuleSetAndKeptByCopies)
{
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        names.insert(PelmarVcaModel().fileName);
    }
    EXPECT_EQ(names.size(), 100u);
    PelmarVcaModel rules;
    rules.name = "Gate";
    PelmarVcaModel copy = rules;
    EXPECT_EQ(copy, rules);
    copy.assignNewFileName();
    EXPECT_NE(copy.fileName, rules.fileName);
}

TEST(VcaRuleSetModel, TriggerTypeSwitchesBetweenSingleAndMultiKinds)
{
    struct Case {
        std::string kind;
        std::vector<std::string> triggers;
        std::vector<std::string> kinds;  // after each trigger
    };
    const std::vector<Case> cases = {
        {"zone", {"forward", "disabled"}, {"multizone", "zone"}},
        {"line", {"both", "all", "disabled"}, {"multiline", "multiline", "line"}},
        {"leftobject", {"forward", "disabled"}, {"leftobject", "leftobject"}},
        {"multizone", {"disabled"}, {"multizone"}},  // the same text as before: nothing happens
        {"dorsk", {"reverse", "disabled"}, {"dorsk", "dorsk"}},
    };
    for (const Case& c : cases) {
        PelmarVcaModel rules;
        rules.ruleSetType = c.kind;
        for (size_t i = 0; i < c.triggers.size(); ++i) {
            rules.setTriggerType(c.triggers[i]);
            EXPECT_EQ(rules.triggerType, c.triggers[i]);
            EXPECT_EQ(rules.ruleSetType, c.kinds[i]) << c.kind << " " << c.triggers[i];
        }
    }
}

TEST(VcaRuleSetModel, GrowingListsStaggersFromTheTemplate)
{
    PelmarVcaModel rules;
    ASSERT_TRUE(rules.setLineCount(1, true));
    EXPECT_EQ(rules.lines[0].points, (VcaPoints{{2500, 1500}, {2500, 6500}}));
    EXPECT_EQ(rules.selectedIndex, 0);
    EXPECT_EQ(rules.selectedKind, "line");
    ASSERT_TRUE(rules.setLineCount(3, false));
    EXPECT_EQ(rules.lines[1].points, (VcaPoints{{3000, 2000}, {3000, 7000}}));
    EXPECT_EQ(rules.lines[2].points, (VcaPoints{{3500, 2500}, {3500, 7500}}));
    EXPECT_EQ(rules.selectedIndex, 0);  // without select the selection stays
    EXPECT_FALSE(rules.setLineCount(3, true));
    EXPECT_EQ(rules.lines[2].shapeTrigger, "touch");
    EXPECT_EQ(rules.lines[2].maxArea, -1);

    struct Case {
        const char* kind;
        std::function<bool(PelmarVcaModel&, uint32_t)> grow;
        std::function<VcaPoints(const PelmarVcaModel&, size_t)> points;
        VcaPoints first;
    };
    const std::vector<Case> cases = {
        {"zone",
         [](PelmarVcaModel& m, uint32_t n) { return m.setZoneCount(n, true); },
         [](const PelmarVcaModel& m, size_t i) { return m.zones[i].points; },
         {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}},
        {"leftobject",
         [](PelmarVcaModel& m, uint32_t n) { return m.setLeftObjectZoneCount(n, true); },
         [](const PelmarVcaModel& m, size_t i) { return m.leftObjectZones[i].points; },
         {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}},
        {"ignore",
         [](PelmarVcaModel& m, uint32_t n) { return m.setIgnoreLineCount(n, true); },
         [](const PelmarVcaModel& m, size_t i) { return m.ignoreLines[i].points; },
         {{1500, 1500}, {7500, 7500}}},
        {"privacymask",
         [](PelmarVcaModel& m, uint32_t n) { return m.setPrivacyMaskCount(n, true); },
         [](const PelmarVcaModel& m, size_t i) { return m.privacyMasks[i].points; },
         {{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}},
    };
    for (const Case& c : cases) {
        PelmarVcaModel model;
        ASSERT_TRUE(c.grow(model, 2)) << c.kind;
        EXPECT_EQ(c.points(model, 0), c.first) << c.kind;
        VcaPoints second = c.first;
        for (VcaPoint& point : second) {
            point.x += 500;
            point.y += 500;
        }
        EXPECT_EQ(c.points(model, 1), second) << c.kind;
        EXPECT_EQ(model.selectedIndex, 1) << c.kind;
        EXPECT_EQ(model.selectedKind, c.kind);
        EXPECT_FALSE(c.grow(model, 2)) << c.kind;
        // Cutting leaves the selection to the caller.
        EXPECT_TRUE(c.grow(model, 0)) << c.kind;
        EXPECT_EQ(model.selectedIndex, 1) << c.kind;
    }
    PelmarVcaModel defaults;
    defaults.setLeftObjectZoneCount(1, false);
    EXPECT_FLOAT_EQ(defaults.leftObjectZones[0].shapeTime, 30.0f);
    defaults.setIgnoreLineCount(1, false);
    EXPECT_FLOAT_EQ(defaults.ignoreLines[0].ignoreTime, 1.0f);
    EXPECT_EQ(defaults.selectedIndex, -1);
}

TEST(VcaRuleSetModel, RemovalPassesTheSelectionToThePreviousEntry)
{
    PelmarVcaModel rules;
    rules.setZoneCount(1, true);
    EXPECT_TRUE(rules.removeZone(0));
    EXPECT_EQ(rules.selectedIndex, -1);
    EXPECT_EQ(rules.selectedKind, "");

    rules.setZoneCount(3, true);
    EXPECT_TRUE(rules.removeZone(2));
    EXPECT_EQ(rules.selectedIndex, 1);
    EXPECT_EQ(rules.selectedKind, "zone");
    EXPECT_TRUE(rules.removeZone(0));
    EXPECT_EQ(rules.selectedIndex, 0);
    EXPECT_FALSE(rules.removeZone(1));
    EXPECT_FALSE(rules.removeZone(-1));
    EXPECT_EQ(rules.zones.size(), 1u);

    // Privacy regions leave the selection alone.
    rules.setPrivacyMaskCount(2, true);
    EXPECT_TRUE(rules.removePrivacyMask(1));
    EXPECT_EQ(rules.selectedIndex, 1);
    EXPECT_EQ(rules.selectedKind, "privacymask");
    EXPECT_FALSE(rules.removePrivacyMask(1));

    rules.addCounterShape("Line", true);
    rules.addCounterShape("Zone", true);
    EXPECT_TRUE(rules.removeCounter(1));
    EXPECT_EQ(rules.selectedIndex, 0);
    EXPECT_EQ(rules.selectedKind, "dorsk");
}

TEST(VcaRuleSetModel, SetReplacesWithinTheListOnly)
{
    PelmarVcaModel rules;
    rules.setIgnoreLineCount(1, false);
    PelmarVcaIgnoreLine line;
    line.points = {{1, 2}};
    line.ignoreTime = 4.5f;
    line.triggerMode = "cover";
    line.spareText1 = "a";
    EXPECT_TRUE(rules.setIgnoreLine(0, line));
    EXPECT_EQ(rules.ignoreLines[0], line);
    EXPECT_FALSE(rules.setIgnoreLine(1, line));
    EXPECT_FALSE(rules.setLine(0, PelmarVcaLine()));
    EXPECT_FALSE(rules.setCounter(-1, VcaCounter()));
    // A copy of a record is its own: changing it leaves the rule set as it was until it is set.
    PelmarVcaIgnoreLine copy = rules.ignoreLines[0];
    copy.points[0].x = 99;
    EXPECT_EQ(rules.ignoreLines[0].points[0].x, 1);
}

TEST(VcaRuleSetModel, SelectionOperationsTellWhetherAnythingChanged)
{
    PelmarVcaModel rules;
    EXPECT_FALSE(rules.clearSelection());
    EXPECT_TRUE(rules.setSelection(0, "zone"));
    EXPECT_FALSE(rules.setSelection(0, "zone"));
    EXPECT_TRUE(rules.setSelection(0, "line"));
    EXPECT_TRUE(rules.clearSelection());
    EXPECT_FALSE(rules.clearSelection());
}

TEST(VcaRuleSetModel, PrivacyMaskIdsAreTheSmallestFree)
{
    struct Case {
        std::vector<int32_t> ids;
        int32_t next;
    };
    const std::vector<Case> cases = {
        {{}, 1}, {{1, 2, 3}, 4}, {{3}, 1}, {{1, 3}, 2}, {{2, 2, 1}, 3}, {{5, 4, 1, 2}, 3}, {{-4, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        PelmarVcaModel rules;
        for (const int32_t id : c.ids) {
            rules.privacyMasks.push_back(vcaRegionWithId(id));
        }
        EXPECT_EQ(rules.nextPrivacyMaskId(), c.next) << ::testing::PrintToString(c.ids);
    }

    // Removing regions and adding new ones never gives two live regions the same id.
    PelmarVcaModel rules;
    rules.setPrivacyMaskCount(4, false);
    rules.removePrivacyMask(0);
    rules.removePrivacyMask(1);  // ids 2 and 4 are left
    rules.setPrivacyMaskCount(4, false);
    std::set<int32_t> ids;
    for (const VcaShapeRecord& region : rules.privacyMasks) {
        ids.insert(region.id);
    }
    EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3, 4}));
}

TEST(VcaRuleSetModel, NewPrivacyMaskRegion)
{
    PelmarVcaModel rules;
    ASSERT_TRUE(rules.setPrivacyMaskCount(1, true));
    const VcaShapeRecord& region = rules.privacyMasks[0];
    EXPECT_EQ(region.id, 1);
    EXPECT_EQ(region.name, "Privacy Mask 1");
    EXPECT_EQ(region.status, "added");
    EXPECT_EQ(region.maskType, "blue");
    EXPECT_EQ(region.zoomLimit, "1");
    EXPECT_EQ(region.color, "#000000");
    EXPECT_TRUE(region.selected);
    EXPECT_TRUE(region.enabled);
    EXPECT_EQ(region.points, (VcaPoints{{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}));

    VcaShapeRecord added;
    added.id = 9;
    EXPECT_TRUE(rules.addPrivacyMask(added));
    EXPECT_EQ(rules.selectedIndex, 1);
    EXPECT_EQ(rules.selectedKind, "privacymask");
}

TEST(VcaRuleSetModel, ShiftMovesTheShapeAndPullsItBackAtTheHighEnd)
{
    struct Case {
        VcaPoints points;
        int32_t k;
        VcaPoints expected;
    };
    const std::vector<Case> cases = {
        {{{9800, 5000}, {9000, 1000}}, 1, {{10000, 5500}, {9200, 1500}}},
        {{{100, 200}}, -1, {{-400, -300}}},  // nothing is pulled back at the low end
        {{{9000, 9000}, {9900, 9990}}, 3, {{9100, 9010}, {10000, 10000}}},
        {{}, 5, {}},
        {{{0, 0}}, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        VcaPoints points = c.points;
        shiftVcaPoints(points, c.k);
        EXPECT_EQ(points, c.expected) << c.k;
    }
}

TEST(VcaRuleSetModel, CountingShapesStayInsideThePicture)
{
    PelmarVcaModel rules;
    EXPECT_TRUE(rules.addCounterShape("Zone", true));
    EXPECT_EQ(rules.counters[0].detectionType, "counter");
    EXPECT_EQ(rules.counters[0].shapeType, "Zone");
    EXPECT_EQ(rules.counters[0].points, (VcaPoints{{3500, 2500}, {6500, 2500}, {6500, 5500}, {3500, 5500}}));
    EXPECT_EQ(rules.selectedIndex, 0);
    EXPECT_EQ(rules.selectedKind, "dorsk");
    rules.addCounterLine();
    EXPECT_EQ(rules.counters[1].detectionType, "tracking");
    EXPECT_EQ(rules.counters[1].shapeType, "Line");
    EXPECT_EQ(rules.counters[1].points, (VcaPoints{{4000, 3000}, {4000, 6000}}));
    EXPECT_EQ(rules.counters[1].classes, "person");
    EXPECT_EQ(rules.selectedIndex, 0);  // adding without select keeps the selection
    EXPECT_TRUE(rules.addCounterShape("Line", false));
    EXPECT_EQ(rules.counters[2].points, (VcaPoints{{4500, 3500}, {4500, 6500}}));

    // Sixty-four counters of either kind, as many as an editor allows, all lie inside the picture.
    PelmarVcaModel many;
    for (int i = 0; i < 64; ++i) {
        if (i % 2 == 0) {
            many.addCounterLine();
        } else {
            many.addCounterZone();
        }
    }
    for (const VcaCounter& counter : many.counters) {
        EXPECT_TRUE(vcaInsidePicture(counter.points)) << ::testing::PrintToString(counter.points.back().x);
    }
    EXPECT_EQ(many.counters[20].points, (VcaPoints{{10000, 7000}, {10000, 10000}}));
}

TEST(VcaRuleSetModel, CountOperationsOnTheSameCountChangeNothing)
{
    PelmarVcaModel rules;
    rules.setZoneCount(2, true);
    const PelmarVcaModel before = rules;
    EXPECT_FALSE(rules.setZoneCount(2, false));
    EXPECT_FALSE(rules.setLineCount(0, true));
    EXPECT_FALSE(rules.setPrivacyMaskCount(0, true));
    EXPECT_EQ(rules, before);
}

TEST(VcaSettingsModels, ConstructionAndReset)
{
    PelmarVcaSettings vca;
    EXPECT_EQ(vca.framerateFactor, 1);
    EXPECT_EQ(vca.howToBlur, "color");
    EXPECT_EQ(vca.blurRadius, 1);
    EXPECT_FALSE(vca.enabled || vca.edgeVcaEnabled || vca.showDetectedObjects || vca.showAlarms);
    EXPECT_EQ(vca.activeRuleSet, "");
    EXPECT_EQ(vca.privacyMaskType, "");
    vca.enabled = vca.edgeVcaEnabled = vca.showAlarms = vca.showDetectedObjects = true;
    vca.framerateFactor = 5;
    vca.activeRuleSet = "x.xml";
    vca.howToBlur = "haze";
    vca.privacyMaskType = "camera";
    vca.blurRadius = 30;
    vca.reset();
    EXPECT_FALSE(vca.enabled || vca.edgeVcaEnabled || vca.showDetectedObjects || vca.showAlarms);
    EXPECT_EQ(vca.framerateFactor, 1);
    EXPECT_EQ(vca.activeRuleSet, "");
    // The privacy-mask settings are not the analytics' to reset.
    EXPECT_EQ(vca.howToBlur, "haze");
    EXPECT_EQ(vca.privacyMaskType, "camera");
    EXPECT_EQ(vca.blurRadius, 30);

    DorskSettings dorsk;
    EXPECT_EQ(dorsk.algorithm, "yolov3");
    EXPECT_EQ(dorsk.cfgFile, "darknet53_coco.cfg");
    EXPECT_EQ(dorsk.weightsFile, "darknet53.weights");
    EXPECT_FLOAT_EQ(dorsk.threshold, 0.2f);
    EXPECT_EQ(dorsk.framerateFactor, 1);
    dorsk.enabled = true;
    dorsk.threshold = 50;
    dorsk.debug = 4;
    dorsk.reset();
    EXPECT_EQ(dorsk.algorithm, "yolo");
    EXPECT_EQ(dorsk.cfgFile, "yolov7.cfg");
    EXPECT_EQ(dorsk.weightsFile, "yolov7.weights");
    EXPECT_FLOAT_EQ(dorsk.threshold, 0.2f);
    EXPECT_FALSE(dorsk.enabled);
    EXPECT_EQ(dorsk.debug, 0);
}

TEST(VcaSettingsModels, ViewsHearOfChangesOnlyWhenNotified)
{
    struct CountingView : GenericView {
        void update(const GenericModel* model) override { seen.push_back(model); }
        std::vector<const GenericModel*> seen;
    };
    CountingView view;
    PelmarVcaSettings vca;
    DorskSettings dorsk;
    vca.addView(&view);
    dorsk.addView(&view);
    vca.reset();
    EXPECT_TRUE(view.seen.empty());
    vca.notifyViews();
    dorsk.notifyViews();
    EXPECT_EQ(view.seen, (std::vector<const GenericModel*>{&vca, &dorsk}));
    // Copies start without views.
    PelmarVcaSettings copy = vca;
    EXPECT_TRUE(copy.registeredViews().empty());
}

}  // namespace vca_rule_set_test
