#include "common/model/analytics/vca/vca_rule_set.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/base/text/text_conversions.h"
#include "common/system/os/os_utilities.h"

namespace vms_common::kova_core {

namespace {

// Shapes move in steps of 5 % of the picture.
constexpr double kVcaRuleSetStep = 0.05 * 10000;
constexpr int32_t kVcaRuleSetMaxCoordinate = 10000;

// The integer part of the value, held inside the int32 range (a NaN gives 0): coordinates far outside the
// picture stay far outside instead of wrapping.
int32_t vcaRuleSetTruncate(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::clamp(value, low, high)));
}

// The template moved (c - 1) steps on both axes, each coordinate truncated; no clamping.
VcaPoints vcaRuleSetStaggered(const VcaPoints& base, size_t count)
{
    const double offset = (static_cast<double>(count) - 1.0) * kVcaRuleSetStep;
    VcaPoints points = base;
    for (VcaPoint& point : points) {
        point.x = vcaRuleSetTruncate(point.x + offset);
        point.y = vcaRuleSetTruncate(point.y + offset);
    }
    return points;
}

void vcaRuleSetStepOn(VcaPoints& points)
{
    for (VcaPoint& point : points) {
        point.x = vcaRuleSetTruncate(static_cast<double>(point.x) + 500);
        point.y = vcaRuleSetTruncate(static_cast<double>(point.y) + 500);
    }
}

// Grows list to n entries made by make(points) from the staggered template, or cuts it.
template <typename Entry, typename Make>
bool vcaRuleSetSetCount(std::vector<Entry>& list, uint32_t n, const VcaPoints& base, Make make)
{
    const size_t count = list.size();
    if (n == count) {
        return false;
    }
    if (n < count) {
        list.resize(n);
        return true;
    }
    VcaPoints points = vcaRuleSetStaggered(base, count);
    for (size_t i = count; i < n; ++i) {
        list.push_back(make(points));
        vcaRuleSetStepOn(points);
    }
    return true;
}

template <typename Entry>
bool vcaRuleSetReplace(std::vector<Entry>& list, int32_t index, const Entry& entry)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return false;
    }
    list[static_cast<size_t>(index)] = entry;
    return true;
}

const VcaPoints kVcaLineTemplate = {{3000, 2000}, {3000, 7000}};
const VcaPoints kVcaZoneTemplate = {{4000, 3000}, {7000, 3000}, {7000, 6000}, {4000, 6000}};
const VcaPoints kVcaIgnoreLineTemplate = {{2000, 2000}, {8000, 8000}};
const VcaPoints kVcaCounterLineTemplate = {{4000, 3000}, {4000, 6000}};

}  // namespace

bool PelmarVcaLine::operator==(const PelmarVcaLine& other) const
{
    return points == other.points && shapeTrigger == other.shapeTrigger && triggerPoint == other.triggerPoint &&
           eventText == other.eventText && minArea == other.minArea && maxArea == other.maxArea;
}

bool PelmarVcaZone::operator==(const PelmarVcaZone& other) const
{
    return points == other.points && shapeTime == other.shapeTime && shapeTrigger == other.shapeTrigger &&
           triggerPoint == other.triggerPoint && eventText == other.eventText && minArea == other.minArea &&
           maxArea == other.maxArea;
}

bool PelmarVcaLeftObjectZone::operator==(const PelmarVcaLeftObjectZone& other) const
{
    return points == other.points && shapeTime == other.shapeTime && triggerPoint == other.triggerPoint &&
           eventText == other.eventText && minArea == other.minArea && maxArea == other.maxArea;
}

bool PelmarVcaIgnoreLine::operator==(const PelmarVcaIgnoreLine& other) const
{
    return points == other.points && ignoreTime == other.ignoreTime && triggerMode == other.triggerMode &&
           spareText1 == other.spareText1 && spareText2 == other.spareText2;
}

bool VcaCounter::operator==(const VcaCounter& other) const
{
    return detectionType == other.detectionType && eventText == other.eventText && glueTime == other.glueTime &&
           maxEventDuration == other.maxEventDuration && triggerMode == other.triggerMode &&
           triggerPoint == other.triggerPoint && classes == other.classes && shapeType == other.shapeType &&
           points == other.points && threshold == other.threshold && thresholdTime == other.thresholdTime &&
           thresholdTimeUnit == other.thresholdTimeUnit;
}

void shiftVcaPoints(VcaPoints& points, int32_t k)
{
    if (points.empty()) {
        return;
    }
    const double step = k * kVcaRuleSetStep;
    double overX = 0;
    double overY = 0;
    for (const VcaPoint& point : points) {
        overX = std::max(overX, point.x + step - kVcaRuleSetMaxCoordinate);
        overY = std::max(overY, point.y + step - kVcaRuleSetMaxCoordinate);
    }
    for (VcaPoint& point : points) {
        point.x = vcaRuleSetTruncate(point.x + step - overX);
        point.y = vcaRuleSetTruncate(point.y + step - overY);
    }
}

PelmarVcaModel::PelmarVcaModel()
{
    assignNewFileName();
}

void PelmarVcaModel::setTriggerType(const std::string& text)
{
    if (text == triggerType) {
        return;
    }
    triggerType = text;
    if (text != "disabled") {
        if (ruleSetType == "line") {
            ruleSetType = "multiline";
        } else if (ruleSetType == "zone") {
            ruleSetType = "multizone";
        }
    } else if (ruleSetType == "multiline") {
        ruleSetType = "line";
    } else if (ruleSetType == "multizone") {
        ruleSetType = "zone";
    }
}

bool PelmarVcaModel::setLine(int32_t index, const PelmarVcaLine& line)
{
    return vcaRuleSetReplace(lines, index, line);
}

bool PelmarVcaModel::setZone(int32_t index, const PelmarVcaZone& zone)
{
    return vcaRuleSetReplace(zones, index, zone);
}

bool PelmarVcaModel::setLeftObjectZone(int32_t index, const PelmarVcaLeftObjectZone& zone)
{
    return vcaRuleSetReplace(leftObjectZones, index, zone);
}

bool PelmarVcaModel::setIgnoreLine(int32_t index, const PelmarVcaIgnoreLine& line)
{
    return vcaRuleSetReplace(ignoreLines, index, line);
}

bool PelmarVcaModel::setCounter(int32_t index, const VcaCounter& counter)
{
    return vcaRuleSetReplace(counters, index, counter);
}

bool PelmarVcaModel::setPrivacyMask(int32_t index, const VcaShapeRecord& region)
{
    return vcaRuleSetReplace(privacyMasks, index, region);
}

namespace {

template <typename Entry>
bool vcaRuleSetRemove(std::vector<Entry>& list, int32_t index, int32_t& selectedIndex, std::string& selectedKind)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return false;
    }
    list.erase(list.begin() + index);
    if (index > 0) {
        selectedIndex = index - 1;
    } else if (!list.empty()) {
        selectedIndex = 0;
    } else {
        selectedIndex = -1;
        selectedKind.clear();
    }
    return true;
}

}  // namespace

bool PelmarVcaModel::removeLine(int32_t index)
{
    return vcaRuleSetRemove(lines, index, selectedIndex, selectedKind);
}

bool PelmarVcaModel::removeZone(int32_t index)
{
    return vcaRuleSetRemove(zones, index, selectedIndex, selectedKind);
}

bool PelmarVcaModel::removeLeftObjectZone(int32_t index)
{
    return vcaRuleSetRemove(leftObjectZones, index, selectedIndex, selectedKind);
}

bool PelmarVcaModel::removeIgnoreLine(int32_t index)
{
    return vcaRuleSetRemove(ignoreLines, index, selectedIndex, selectedKind);
}

bool PelmarVcaModel::removeCounter(int32_t index)
{
    return vcaRuleSetRemove(counters, index, selectedIndex, selectedKind);
}

bool PelmarVcaModel::removePrivacyMask(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= privacyMasks.size()) {
        return false;
    }
    privacyMasks.erase(privacyMasks.begin() + index);
    return true;
}

bool PelmarVcaModel::setLineCount(uint32_t n, bool select)
{
    const size_t before = lines.size();
    const bool changed = vcaRuleSetSetCount(lines, n, kVcaLineTemplate, [](const VcaPoints& points) {
        PelmarVcaLine line;
        line.points = points;
        return line;
    });
    if (changed && select && n > before) {
        setSelection(static_cast<int32_t>(n) - 1, "line");
    }
    return changed;
}

bool PelmarVcaModel::setZoneCount(uint32_t n, bool select)
{
    const size_t before = zones.size();
    const bool changed = vcaRuleSetSetCount(zones, n, kVcaZoneTemplate, [](const VcaPoints& points) {
        PelmarVcaZone zone;
        zone.points = points;
        return zone;
    });
    if (changed && select && n > before) {
        setSelection(static_cast<int32_t>(n) - 1, "zone");
    }
    return changed;
}

bool PelmarVcaModel::setLeftObjectZoneCount(uint32_t n, bool select)
{
    const size_t before = leftObjectZones.size();
    const bool changed = vcaRuleSetSetCount(leftObjectZones, n, kVcaZoneTemplate, [](const VcaPoints& points) {
        PelmarVcaLeftObjectZone zone;
        zone.points = points;
        return zone;
    });
    if (changed && select && n > before) {
        setSelection(static_cast<int32_t>(n) - 1, "leftobject");
    }
    return changed;
}

bool PelmarVcaModel::setIgnoreLineCount(uint32_t n, bool select)
{
    const size_t before = ignoreLines.size();
    const bool changed = vcaRuleSetSetCount(ignoreLines, n, kVcaIgnoreLineTemplate, [](const VcaPoints& points) {
        PelmarVcaIgnoreLine line;
        line.points = points;
        return line;
    });
    if (changed && select && n > before) {
        setSelection(static_cast<int32_t>(n) - 1, "ignore");
    }
    return changed;
}

bool PelmarVcaModel::setPrivacyMaskCount(uint32_t n, bool select)
{
    const size_t count = privacyMasks.size();
    if (n == count) {
        return false;
    }
    if (n < count) {
        privacyMasks.resize(n);
        return true;
    }
    VcaPoints points = kVcaZoneTemplate;
    shiftVcaPoints(points, static_cast<int32_t>(count) - 1);
    for (size_t i = count; i < n; ++i) {
        VcaShapeRecord region;
        region.id = nextPrivacyMaskId();
        region.points = points;
        region.name = kova::format("Privacy Mask %d", region.id);
        region.maskType = "blue";
        region.zoomLimit = "1";
        region.status = "added";
        region.color = "#000000";
        region.selected = true;
        region.enabled = true;
        privacyMasks.push_back(std::move(region));
        shiftVcaPoints(points, 1);
    }
    if (select) {
        setSelection(static_cast<int32_t>(n) - 1, "privacymask");
    }
    return true;
}

bool PelmarVcaModel::addPrivacyMask(const VcaShapeRecord& region)
{
    privacyMasks.push_back(region);
    setSelection(static_cast<int32_t>(privacyMasks.size()) - 1, "privacymask");
    return true;
}

bool PelmarVcaModel::addCounter(const VcaCounter& counter)
{
    counters.push_back(counter);
    setSelection(static_cast<int32_t>(counters.size()) - 1, "dorsk");
    return true;
}

void PelmarVcaModel::addCounterLine()
{
    VcaCounter counter;
    counter.detectionType = "tracking";
    counter.shapeType = "Line";
    counter.points = kVcaCounterLineTemplate;
    // Moved like a counting zone, so that the 64 counters an editor allows all stay inside the picture.
    shiftVcaPoints(counter.points, static_cast<int32_t>(counters.size()) - 1);
    counters.push_back(std::move(counter));
}

void PelmarVcaModel::addCounterZone()
{
    VcaCounter counter;
    counter.detectionType = "counter";
    counter.shapeType = "Zone";
    counter.points = kVcaZoneTemplate;
    shiftVcaPoints(counter.points, static_cast<int32_t>(counters.size()) - 1);
    counters.push_back(std::move(counter));
}

bool PelmarVcaModel::addCounterShape(const std::string& shapeType, bool select)
{
    if (shapeType == "Line") {
        addCounterLine();
    } else {
        addCounterZone();
    }
    if (select) {
        setSelection(static_cast<int32_t>(counters.size()) - 1, "dorsk");
    }
    return true;
}

bool PelmarVcaModel::setSelection(int32_t index, const std::string& kind)
{
    const bool changed = index != selectedIndex || kind != selectedKind;
    selectedIndex = index;
    selectedKind = kind;
    return changed;
}

bool PelmarVcaModel::clearSelection()
{
    return setSelection(-1, std::string());
}

int32_t PelmarVcaModel::nextPrivacyMaskId() const
{
    // The smallest positive id not in use, so that removing regions and adding new ones never gives two
    // live regions the same id.
    std::vector<int32_t> ids;
    ids.reserve(privacyMasks.size());
    for (const VcaShapeRecord& region : privacyMasks) {
        if (region.id > 0) {
            ids.push_back(region.id);
        }
    }
    std::sort(ids.begin(), ids.end());
    int32_t next = 1;
    for (const int32_t id : ids) {
        if (id == next) {
            ++next;
        } else if (id > next) {
            break;
        }
    }
    return next;
}

void PelmarVcaModel::assignNewFileName()
{
    fileName = kova::createCanonicalUuid() + ".xml";
}

bool PelmarVcaModel::operator==(const PelmarVcaModel& other) const
{
    return debugLevel == other.debugLevel && maxEventDuration == other.maxEventDuration && glueTime == other.glueTime &&
           objectLifeMin == other.objectLifeMin && ruleSetType == other.ruleSetType &&
           triggerType == other.triggerType && lines == other.lines && zones == other.zones &&
           counters == other.counters && leftObjectZones == other.leftObjectZones && ignoreLines == other.ignoreLines &&
           privacyMasks == other.privacyMasks && perspectiveEnabled == other.perspectiveEnabled &&
           perspective == other.perspective && minObjectEnabled == other.minObjectEnabled &&
           minObjectBox == other.minObjectBox && maxObjectEnabled == other.maxObjectEnabled &&
           maxObjectBox == other.maxObjectBox && selectedIndex == other.selectedIndex &&
           selectedKind == other.selectedKind && name == other.name && fileName == other.fileName &&
           parsed == other.parsed && originalText == other.originalText;
}

}  // namespace vms_common::kova_core
