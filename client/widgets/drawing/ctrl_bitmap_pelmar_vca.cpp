/*
 * Keeps a set of prototype shapes in step with the current analytics rule set and fills the
 * drawing with copies of them. A rule list update refreshes the prototypes for the active rule
 * type, then the ignore lines, perspective and size boxes, and finally replaces the drawing's
 * objects. The prototypes stay between updates while the copies take the mouse edits, so a drag
 * does not alter a prototype. Settings models change only the enabled flag and the form of privacy
 * masks, which a later rule list update reads. Prototype geometry is written under the drawing's
 * lock, and the copies are appended under it too.
 */
#include "client/widgets/drawing/ctrl_bitmap_pelmar_vca.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/translator/translator.h"

#include <climits>
#include <memory>

namespace kc = vms_common::kova_core;

namespace {

// Serves as a maximum point count that inserting points by double click does not reach in
// practice.
constexpr int32_t kPelmarVcaNoLimit = INT32_MAX;
constexpr int32_t kPelmarVcaIgnoreColour = 0x3333FF;
constexpr int32_t kPelmarVcaPerspectiveColour = 0x339900;
constexpr int32_t kPelmarVcaBoxColour = 0xCC9900;
constexpr int32_t kPelmarVcaBoxMinimum = 20;

// Direction arrows of a tripwire by its trigger text.
int32_t pelmarVcaLineArrows(const std::string& trigger)
{
    if (trigger == "pass clockwise") {
        return 1;
    }
    if (trigger == "pass counter clockwise") {
        return 2;
    }
    if (trigger == "both") {
        return 3;
    }
    return 0;
}

// Direction arrows of a counting line by its trigger mode; the counting module names the sides the other way.
int32_t pelmarVcaCounterArrows(const std::string& mode)
{
    if (mode == "pass clockwise") {
        return 2;
    }
    if (mode == "pass counter clockwise") {
        return 1;
    }
    if (mode == "any_direction") {
        return 3;
    }
    return 0;
}

std::string pelmarVcaNumbered(const char* word, size_t number)
{
    return std::string(word) + " " + std::to_string(number);
}

}  // namespace

// Sets the styling that does not depend on the rules. updatePerspective and updateBox later
// replace points, labels and flags but leave pens, fills and limits alone, so these values must be
// in place before the first update.
CtrlBitmapPelmarVca::CtrlBitmapPelmarVca()
{
    perspectiveObject.polygon.setPen(3, kPelmarVcaPerspectiveColour, 25);
    perspectiveObject.polygon.setFill(kPelmarVcaPerspectiveColour, 75);
    perspectiveObject.polygon.closed = true;
    perspectiveObject.polygon.filled = true;
    perspectiveObject.polygon.minPoints = 4;
    perspectiveObject.enabled = false;
    for (CtrlBitmapDrawObjectSize* box : {&minimumBox, &maximumBox}) {
        box->rectangle.setPen(3, kPelmarVcaBoxColour, 25);
        box->rectangle.setFill(kPelmarVcaBoxColour, 75);
        box->rectangle.filled = true;
        box->minimumSize = kPelmarVcaBoxMinimum;
        box->enabled = false;
    }
}

CtrlBitmapPelmarVca::~CtrlBitmapPelmarVca() = default;

// Dispatches on the concrete model type; a model matching none of the three casts changes nothing.
void CtrlBitmapPelmarVca::update(const GenericModel* model)
{
    if (const auto* settings = dynamic_cast<const kc::PelmarVcaSettings*>(model)) {
        setEnabled(settings->enabled);
        // Only stored here. The next rule list update uses it to choose rectangles or polygons for
        // the privacy masks, so a change has no effect on existing shapes until then.
        privacyMaskType = settings->privacyMaskType;
        return;
    }
    if (const auto* list = dynamic_cast<const ryx::mvc::Model<kc::PelmarVcaModel>*>(model)) {
        // Only the drawing is emptied; the prototypes keep their last contents and are refreshed
        // when a valid rule set becomes current.
        if (list->current < 0 || size_t(list->current) >= list->items.size()) {
            clearObjects();
            return;
        }
        const kc::PelmarVcaModel& rules = list->items[size_t(list->current)];
        const std::string& type = rules.ruleSetType;
        if (type == "line") {
            buildLineObjects(rules);
        } else if (type == "multiline") {
            buildMultilineObjects(rules);
        } else if (type == "zone") {
            buildZoneObjects(rules);
        } else if (type == "privacymask") {
            if (privacyMaskType != "server") {
                buildPrivacyRectangles(rules);
            } else {
                buildPrivacyPolygons(rules);
            }
        } else if (type == "dorsk") {
            buildDorskObjects(rules);
        } else if (type == "multizone") {
            buildMultizoneObjects(rules);
        } else if (type == "leftobject") {
            buildLeftObjects(rules);
        }
        // These steps run for every rule type, including one that matched no branch above. The
        // perspective must come before the two boxes because updateBox copies its horizon row, and
        // rebuildObjects must come last because it copies all the prototypes.
        buildIgnoreObjects(rules);
        updatePerspective(rules);
        updateMinimumBox(rules);
        updateMaximumBox(rules);
        rebuildObjects(rules);
        return;
    }
    if (const auto* objectSettings = dynamic_cast<const kc::DorskSettings*>(model)) {
        setEnabled(objectSettings->enabled);
    }
}

// Applies pen, fill and point limits to a prototype; callers hold the drawing's write lock. The
// limits steer the double click: a zone with four points can lose one, but with three it keeps
// them all.
void CtrlBitmapPelmarVca::stylePolygon(CtrlBitmapDrawPolygon& object, PolygonStyle style) const
{
    vms_common::graphics::vca::VcaRyxBitmapPolygon& shape = object.polygon;
    if (style == PolygonStyle::Ignore) {
        shape.setPen(3, kPelmarVcaIgnoreColour, 25);
    } else {
        shape.setPen(lineThickness, lineColor, lineTransparency);
    }
    switch (style) {
    case PolygonStyle::Line:
    case PolygonStyle::Ignore:
    case PolygonStyle::CountingLine:
        shape.filled = false;
        shape.closed = false;
        // An ignore line may lose all its points. A counting line has 2 as both minimum and
        // maximum, so a double click can neither add nor remove a point.
        shape.minPoints = style == PolygonStyle::Ignore ? 0 : 2;
        shape.maxPoints = style == PolygonStyle::CountingLine ? 2 : kPelmarVcaNoLimit;
        break;
    case PolygonStyle::Zone:
    case PolygonStyle::CountingZone:
        shape.setFill(fillColor, fillTransparency);
        shape.filled = true;
        shape.closed = true;
        shape.minPoints = 3;
        shape.maxPoints = kPelmarVcaNoLimit;
        break;
    // Sets the pen only. Fill, closing and limits stay as they were, and buildDorskObjects applies
    // the full style once it has looked at the counter's shape type.
    case PolygonStyle::OutlineOnly:
        break;
    }
}

// Brings one prototype list in line with its records: one object per record, in the same order, so
// that index leads back to the record. The label callback receives the zero-based position and the
// record. The lock is taken separately for each record's geometry, not for the whole call, so
// callers that need a second pass take it again themselves.
template <typename Records, typename Label>
void CtrlBitmapPelmarVca::buildPolygons(std::vector<CtrlBitmapDrawPolygon>& prototypes, const Records& records,
                                        const char* kind, PolygonStyle style, const kc::PelmarVcaModel& rules,
                                        Label&& label)
{
    // Resizing keeps the objects already there, so whatever may differ between records has to be
    // assigned again in the loop.
    prototypes.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        CtrlBitmapDrawPolygon& object = prototypes[i];
        object.kind = kind;
        object.index = static_cast<int32_t>(i);
        object.label = label(i, records[i]);
        // Both kind and index must match: selectedKind "zone" with selectedIndex 1 marks the
        // second zone and leaves an ignore line with index 1 unmarked.
        object.selected = rules.selectedKind == kind && rules.selectedIndex == static_cast<int32_t>(i);
        {
            kova::TWriteLocker writer(drawingLock());
            object.polygon.points = toBitmapPoints(records[i].points);
            stylePolygon(object, style);
            // Clears arrows left from an earlier build. Line and counter builders therefore set
            // theirs after this function has returned.
            object.polygon.arrows = 0;
        }
    }
}

void CtrlBitmapPelmarVca::buildLineObjects(const kc::PelmarVcaModel& rules)
{
    buildPolygons(lineObjects, rules.lines, "line", PolygonStyle::Line, rules,
                  [](size_t i, const kc::PelmarVcaLine&) { return pelmarVcaNumbered("line", i + 1); });
    {
        // A second pass is needed because the arrows come from a field that only tripwire records
        // are asked for, and buildPolygons has just reset them.
        kova::TWriteLocker writer(drawingLock());
        for (size_t i = 0; i < lineObjects.size(); ++i) {
            lineObjects[i].polygon.arrows = pelmarVcaLineArrows(rules.lines[i].shapeTrigger);
        }
    }
}

// Reads the same records as the single-line type but under its own kind, so a selection stored as
// "line" does not mark these. The arrows stay at 0.
void CtrlBitmapPelmarVca::buildMultilineObjects(const kc::PelmarVcaModel& rules)
{
    buildPolygons(multilineObjects, rules.lines, "multiline", PolygonStyle::Line, rules,
                  [](size_t i, const kc::PelmarVcaLine&) { return pelmarVcaNumbered("line", i + 1); });
}

void CtrlBitmapPelmarVca::buildZoneObjects(const kc::PelmarVcaModel& rules)
{
    buildPolygons(zoneObjects, rules.zones, "zone", PolygonStyle::Zone, rules,
                  [](size_t i, const kc::PelmarVcaZone&) { return pelmarVcaNumbered("zone", i + 1); });
}

void CtrlBitmapPelmarVca::buildMultizoneObjects(const kc::PelmarVcaModel& rules)
{
    buildPolygons(multizoneObjects, rules.zones, "multizone", PolygonStyle::Zone, rules,
                  [](size_t i, const kc::PelmarVcaZone&) { return pelmarVcaNumbered("zone", i + 1); });
}

void CtrlBitmapPelmarVca::buildLeftObjects(const kc::PelmarVcaModel& rules)
{
    buildPolygons(leftObjects, rules.leftObjectZones, "leftobject", PolygonStyle::Zone, rules,
                  [](size_t i, const kc::PelmarVcaLeftObjectZone&) { return pelmarVcaNumbered("leftobject", i + 1); });
}

void CtrlBitmapPelmarVca::buildIgnoreObjects(const kc::PelmarVcaModel& rules)
{
    // Labels read "ignoreline 1" while the kind is "ignore"; selection is matched against the
    // kind, not the label.
    buildPolygons(ignoreObjects, rules.ignoreLines, "ignore", PolygonStyle::Ignore, rules,
                  [](size_t i, const kc::PelmarVcaIgnoreLine&) { return pelmarVcaNumbered("ignoreline", i + 1); });
}

// Counters mix lines and zones in one list, so the shared build applies only the outline and the
// loop below picks the style for each record.
void CtrlBitmapPelmarVca::buildDorskObjects(const kc::PelmarVcaModel& rules)
{
    const ryx::Translator translator;
    buildPolygons(dorskObjects, rules.counters, "dorsk", PolygonStyle::OutlineOnly, rules,
                  [&translator](size_t i, const kc::VcaCounter& counter) {
                      const char* word = counter.shapeType == "Line" ? "Line" : "Zone";
                      return translator.translate("Dorsk", word) + " " + std::to_string(i + 1);
                  });
    {
        kova::TWriteLocker writer(drawingLock());
        for (size_t i = 0; i < dorskObjects.size(); ++i) {
            const kc::VcaCounter& counter = rules.counters[i];
            CtrlBitmapDrawPolygon& object = dorskObjects[i];
            // A line gets arrows from its trigger mode. A zone keeps the 0 set by buildPolygons,
            // so a counter changed from line to zone loses its old arrows.
            if (counter.shapeType == "Line") {
                stylePolygon(object, PolygonStyle::CountingLine);
                object.polygon.arrows = pelmarVcaCounterArrows(counter.triggerMode);
            } else if (counter.shapeType == "Zone") {
                stylePolygon(object, PolygonStyle::CountingZone);
            }
        }
    }
}

// Used when the mask type is "server"; such masks can have any number of points from three up. The
// label is the region's own name, without a number.
void CtrlBitmapPelmarVca::buildPrivacyPolygons(const kc::PelmarVcaModel& rules)
{
    buildPolygons(privacyPolygons, rules.privacyMasks, "privacymask", PolygonStyle::Zone, rules,
                  [](size_t, const kc::VcaShapeRecord& region) { return region.name; });
}

// Counterpart of buildPrivacyPolygons for the other mask types. Rectangles are a different class,
// so the loop repeats the steps of buildPolygons rather than calling it. Both forms share the kind
// "privacymask", which lets the same stored selection work for either.
void CtrlBitmapPelmarVca::buildPrivacyRectangles(const kc::PelmarVcaModel& rules)
{
    privacyRectangles.resize(rules.privacyMasks.size());
    for (size_t i = 0; i < rules.privacyMasks.size(); ++i) {
        const kc::VcaShapeRecord& region = rules.privacyMasks[i];
        CtrlBitmapDrawRectangle& object = privacyRectangles[i];
        object.kind = "privacymask";
        object.index = static_cast<int32_t>(i);
        object.label = region.name;
        object.selected = rules.selectedKind == "privacymask" && rules.selectedIndex == static_cast<int32_t>(i);
        {
            kova::TWriteLocker writer(drawingLock());
            object.rectangle.points = toBitmapPoints(region.points);
            object.rectangle.setPen(lineThickness, lineColor, lineTransparency);
            object.rectangle.setFill(fillColor, fillTransparency);
            object.rectangle.filled = true;
            // Only the region being edited is shown; a hidden one is still found by a press, which clears the
            // selection.
            object.rectangle.visible = region.selected;
        }
    }
}

// Refreshes the trapezoid and its horizon even while perspective is switched off; updateBox and
// rebuildObjects check the flag before they use the result.
void CtrlBitmapPelmarVca::updatePerspective(const kc::PelmarVcaModel& rules)
{
    perspectiveObject.kind = "perspective";
    perspectiveObject.label = "perspective";
    perspectiveObject.index = 0;
    perspectiveObject.enabled = rules.perspectiveEnabled;
    perspectiveObject.selected = rules.selectedKind == "perspective";
    {
        kova::TWriteLocker writer(drawingLock());
        perspectiveObject.polygon.points = toBitmapPoints(rules.perspective);
        perspectiveObject.bitmapWidth = lockedWidth();
        perspectiveObject.bitmapHeight = lockedHeight();
        // Has to follow the assignment of the points, since the horizon is computed from the
        // corners and the picture size.
        perspectiveObject.updateHorizon(lockedWidth(), lockedHeight());
    }
}

void CtrlBitmapPelmarVca::updateBox(CtrlBitmapDrawObjectSize& box, const char* kind, const char* label, bool on,
                                    const kc::VcaPoints& points, const kc::PelmarVcaModel& rules)
{
    box.kind = kind;
    box.label = label;
    box.index = 0;
    box.enabled = on;
    box.selected = rules.selectedKind == kind;
    // With perspective on and a horizon at row 120, both boxes get 120 and scale as they move.
    // With it off they get -1 and move as plain rectangles, whatever row the trapezoid last
    // computed.
    box.horizonRow = rules.perspectiveEnabled ? perspectiveObject.horizonRow : -1;
    {
        kova::TWriteLocker writer(drawingLock());
        box.rectangle.points = toBitmapPoints(points);
    }
}

void CtrlBitmapPelmarVca::updateMinimumBox(const kc::PelmarVcaModel& rules)
{
    updateBox(minimumBox, "minobject", "min", rules.minObjectEnabled, rules.minObjectBox, rules);
}

void CtrlBitmapPelmarVca::updateMaximumBox(const kc::PelmarVcaModel& rules)
{
    updateBox(maximumBox, "maxobject", "max", rules.maxObjectEnabled, rules.maxObjectBox, rules);
}

// Puts an independent heap copy into the drawing, which then owns it. The caller must hold the
// drawing's write lock. Copying through the exact prototype type keeps overrides such as the
// scaling move of the size boxes; a copy through the base class would lose them.
template <typename Prototype>
void CtrlBitmapPelmarVca::appendCopy(const Prototype& prototype)
{
    auto copy = std::make_unique<Prototype>(prototype);
    // Picture size and editable state are taken from the drawing at this moment, so prototypes
    // need not carry current values for them.
    copy->bitmapWidth = lockedWidth();
    copy->bitmapHeight = lockedHeight();
    copy->editable = lockedEditable();
    appendObject(std::move(copy));
}

// The branches must pair each rule type with the list that update has just built for it, including
// the "server" test. Otherwise the drawing would show shapes left from an earlier rule set. An
// unknown type adds nothing.
void CtrlBitmapPelmarVca::appendTypeCopies(const kc::PelmarVcaModel& rules)
{
    const std::string& type = rules.ruleSetType;
    auto appendAll = [this](const auto& prototypes) {
        for (const auto& prototype : prototypes) {
            appendCopy(prototype);
        }
    };
    if (type == "line") {
        appendAll(lineObjects);
    } else if (type == "multiline") {
        appendAll(multilineObjects);
    } else if (type == "zone") {
        appendAll(zoneObjects);
    } else if (type == "privacymask") {
        if (privacyMaskType != "server") {
            appendAll(privacyRectangles);
        } else {
            appendAll(privacyPolygons);
        }
    } else if (type == "dorsk") {
        appendAll(dorskObjects);
    } else if (type == "multizone") {
        appendAll(multizoneObjects);
    } else if (type == "leftobject") {
        appendAll(leftObjects);
    }
}

// Replaces all objects in a fixed list order: shapes of the rule type, ignore lines, perspective,
// minimum box, maximum box. The old objects are cleared before the lock is taken, and all the
// copies are then added under a single lock.
void CtrlBitmapPelmarVca::rebuildObjects(const kc::PelmarVcaModel& rules)
{
    clearObjects();
    {
        kova::TWriteLocker writer(drawingLock());
        appendTypeCopies(rules);
        // update builds the ignore lines for these two types as well, but they are left out of the
        // drawing here.
        if (rules.ruleSetType != "multizone" && rules.ruleSetType != "leftobject") {
            for (const auto& prototype : ignoreObjects) {
                appendCopy(prototype);
            }
        }
        // The perspective and size boxes are left out altogether when switched off, so they can be
        // neither seen nor hit.
        if (rules.perspectiveEnabled) {
            appendCopy(perspectiveObject);
        }
        if (rules.minObjectEnabled) {
            appendCopy(minimumBox);
        }
        if (rules.maxObjectEnabled) {
            appendCopy(maximumBox);
        }
    }
}
