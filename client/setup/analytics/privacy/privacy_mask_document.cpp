#include "client/setup/analytics/privacy/privacy_mask_document.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"

using vms_common::kova_core::PelmarVcaModel;
using vms_common::kova_core::PelmarVcaSettings;
using vms_common::kova_core::VcaPoint;
using vms_common::kova_core::VcaShapeRecord;
using vms_common::network::HttpRequestPayload;

namespace {

// Length of both editor axes. It matters for "camera" documents alone; the other branch copies x
// as it is and flips y without scaling.
constexpr int32_t kEditorSpace = 10000;

// A screen dimension as the document states it: unset (-1, or 0, which no conversion can use) is 255.
int32_t privacyScreenSize(int32_t size)
{
    return size > 0 ? size : PrivacyMaskDocument::kUnsetScreenSize;
}

int32_t privacyClamped(int64_t value)
{
    // Callers subtract in 64 bits and narrow here: a height of 576 minus a y of -2147483648 gives
    // 2147484224, which becomes 2147483647 instead of overflowing.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The whole part of a document number as an int; a value beyond the int range takes its nearest end.
int32_t privacyTruncated(float value)
{
    // NaN and the infinities have no whole part, and casting them to an int is undefined, so they
    // count as 0.
    if (!std::isfinite(value)) {
        return 0;
    }
    // Double holds the int limits exactly, which float does not: 2147483647 as a float rounds up
    // to 2147483648, and casting that is out of range. "352.9" gives 352 and "-1.5" gives -1.
    const double whole = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(
        std::clamp<double>(whole, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// value on [0, inMax] scaled to [0, outMax] and rounded to the nearest whole number (halves away from
// zero). Camera documents pass through the preview's pixel grid both ways; rounding at every step, where
// truncating would lose up to a step each time, keeps a region where it is when it is read and written back,
// so that saving the page does not creep every mask towards the origin. An empty range gives 0.
int32_t privacyScaled(double value, int32_t inMax, int32_t outMax)
{
    // The first pass may snap a value to the grid, after which it stays. With a 640 pixel edge,
    // 3333 becomes pixel 213 and returns as 3328; 3328 is 212.992 pixels and rounds to 213 again,
    // where truncation would slip to 212.
    return privacyClamped(
        std::llround(kova::scaleValue(value, 0.0, static_cast<double>(inMax), 0.0, static_cast<double>(outMax))));
}

std::string privacyText(const pugi::xml_node& node, const char* name)
{
    // pugixml answers a missing child with a null node whose text is empty, so an absent element
    // and an empty one look the same to the callers, which then apply their defaults.
    return node.child(name).text().get();
}

void addPrivacyText(pugi::xml_node parent, const char* name, const std::string& text)
{
    PugiXmlDocument::addString(parent, name, text, false);
}

}  // namespace

HttpRequestPayload PrivacyMaskDocument::request(int32_t method, int32_t deviceId, const std::string& operation)
{
    HttpRequestPayload payload;
    payload.method = method;
    payload.setPathSegments("server", "devices", kova::intToStr(deviceId), "privacymask", "object", operation);
    return payload;
}

VcaPoint PrivacyMaskDocument::toDocument(const VcaPoint& point, const std::string& type,
                                         const PrivacyMaskGeometry& geometry)
{
    const int32_t width = privacyScreenSize(geometry.screenWidth);
    const int32_t height = privacyScreenSize(geometry.screenHeight);
    if (type == "camera") {
        const int32_t right = geometry.pictureRight;
        const int32_t bottom = geometry.pictureBottom;
        const int32_t px = privacyScaled(point.x, kEditorSpace, right);
        const int32_t py = privacyScaled(point.y, kEditorSpace, bottom);
        // The flip comes last, in document units. With a 640 x 480 picture and a 704 x 576 screen,
        // (5000, 2500) is pixel (320, 120), scales to (352, 144) and is written as (352, 432).
        return {privacyScaled(px, right, width), height - privacyScaled(py, bottom, height)};
    }
    // The writer refuses server documents without a known height; the header's value keeps the flip sane.
    return {point.x, privacyClamped(int64_t{height} - point.y)};
}

VcaPoint PrivacyMaskDocument::fromDocument(const char* positionX, const char* positionY, const std::string& type,
                                           const PrivacyMaskGeometry& geometry)
{
    const int32_t width = privacyScreenSize(geometry.screenWidth);
    const int32_t height = privacyScreenSize(geometry.screenHeight);
    VcaPoint point;
    // The picture edges are not checked here or in read: with both at 0, all "camera" points
    // collapse to (0, 0), so a picture has to be known before a reply is read.
    if (type == "camera") {
        const int32_t right = geometry.pictureRight;
        const int32_t bottom = geometry.pictureBottom;
        if (positionX != nullptr) {
            const int32_t px = privacyScaled(privacyTruncated(kova::strToFloat(positionX)), width, right);
            point.x = privacyScaled(px, right, kEditorSpace);
        }
        if (positionY != nullptr) {
            const int32_t py = privacyScaled(privacyTruncated(kova::strToFloat(positionY)), height, bottom);
            point.y = privacyScaled(bottom - py, bottom, kEditorSpace);
        }
        return point;
    }
    if (positionX != nullptr) {
        point.x = kova::strToIntDef(positionX, 0);
    }
    if (positionY != nullptr) {
        point.y = privacyClamped(int64_t{height} - kova::strToIntDef(positionY, 0));
    }
    return point;
}

PrivacyMaskDocument::Written PrivacyMaskDocument::write(const PelmarVcaSettings& settings,
                                                        const std::vector<PelmarVcaModel>& ruleSets,
                                                        const PrivacyMaskGeometry& geometry, int32_t maxRegionCount)
{
    Written written;
    const bool server = settings.privacyMaskType == "server";
    const bool camera = settings.privacyMaskType == "camera";
    // With the 255 fallback the flip would put an editor y of 9000 at -8745, so nothing is built.
    if (server && geometry.screenHeight <= 0) {
        written.error = "the normalized screen height is not known yet";
        return written;
    }
    // With both edges at 0 the scaling gives 0 throughout, and all corners would be written as the
    // single point (0, height).
    if (camera && (geometry.pictureRight <= 0 || geometry.pictureBottom <= 0)) {
        written.error = "the preview shows no picture yet";
        return written;
    }

    PugiXmlDocument document("PrivacyMask");
    pugi::xml_node root = document.currentRoot();
    PugiXmlDocument::addBool(root, "enabled", settings.enabled);
    // A "camera" document leaves these three out. The reader takes a missing type as "camera", so
    // the type survives the trip, but howToBlur and blurRadius come back as "color" and 10.
    if (server) {
        addPrivacyText(root, "privacymasktype", settings.privacyMaskType);
        addPrivacyText(root, "howToBlur", settings.howToBlur);
        PugiXmlDocument::addChild(root, "blurRadius", settings.blurRadius, false);
    }
    pugi::xml_node screen = PugiXmlDocument::addElement(root, "normalizedScreenSize");
    PugiXmlDocument::addChild(screen, "normalizedScreenWidth", privacyScreenSize(geometry.screenWidth), false);
    PugiXmlDocument::addChild(screen, "normalizedScreenHeight", privacyScreenSize(geometry.screenHeight), false);
    pugi::xml_node list = PugiXmlDocument::addElement(root, "PrivacyMaskRegionList");
    // The size is the region limit the caller passes in, not the number of regions that follow: a
    // limit of 4 with two regions still writes 4.
    list.append_attribute("size").set_value(kova::intToStr(maxRegionCount).c_str());
    // Rule sets are flattened into one list with nothing marking their borders; read returns such
    // a list as a single rule set.
    for (const PelmarVcaModel& ruleSet : ruleSets) {
        for (const VcaShapeRecord& region : ruleSet.privacyMasks) {
            pugi::xml_node element = PugiXmlDocument::addElement(list, "PrivacyMaskRegion");
            pugi::xml_node coordinates = PugiXmlDocument::addElement(element, "RegionCoordinatesList");
            for (const VcaPoint& point : region.points) {
                const VcaPoint converted = toDocument(point, settings.privacyMaskType, geometry);
                pugi::xml_node entry = PugiXmlDocument::addElement(coordinates, "RegionCoordinates");
                PugiXmlDocument::addChild(entry, "positionX", converted.x, false);
                PugiXmlDocument::addChild(entry, "positionY", converted.y, false);
            }
            PugiXmlDocument::addChild(element, "id", region.id, false);
            // Goes out as the region holds it at this moment, so a caller that clears the status
            // must do so after this call.
            addPrivacyText(element, "status", region.status);
            addPrivacyText(element, "enabled", "true");
            addPrivacyText(element, "privacymaskName", region.name);
            addPrivacyText(element, "maskType", region.maskType);
            // Unsigned arithmetic: a huge zoom text wraps instead of overflowing.
            const unsigned zoom = kova::strToUIntDef(region.zoomLimit, 1) * 10U;
            // The document holds ten times the editor's value: "3" is written as 30, and a text
            // that is no number counts as 1 and gives 10.
            addPrivacyText(element, "zoomdoorlimit", std::to_string(zoom));
            if (server) {
                addPrivacyText(element, "color", region.color);
            }
        }
    }
    written.ok = true;
    written.text = document.toString();
    return written;
}

bool PrivacyMaskDocument::read(const std::string& text, PelmarVcaSettings& settings, PrivacyMaskGeometry& geometry,
                               int32_t& maxRegionCount, PelmarVcaModel& ruleSet)
{
    PugiXmlDocument document;
    // pugixml keeps the part before a syntax error; a cut-off reply must not pass for a document.
    if (!document.loadString(text, pugi::parse_default)) {
        return false;
    }
    const pugi::xml_node root = document.child("PrivacyMask");
    if (!root) {
        return false;
    }
    // From here on the caller's settings change, and they stay changed even if the region list
    // turns out to be missing and the result is false.
    settings.enabled = kova::strToBool(privacyText(root, "enabled"));
    settings.privacyMaskType = privacyText(root, "privacymasktype");
    if (settings.privacyMaskType.empty()) {
        settings.privacyMaskType = "camera";
    }
    settings.howToBlur = privacyText(root, "howToBlur");
    if (settings.howToBlur.empty()) {
        settings.howToBlur = "color";
    }
    settings.blurRadius = static_cast<int32_t>(kova::strToUIntDef(privacyText(root, "blurRadius"), 10));

    // Has to precede the regions, whose points are converted with this size. If the element is
    // there but a dimension is missing or unreadable, that dimension becomes 0 and the conversions
    // use 255.
    if (const pugi::xml_node screen = root.child("normalizedScreenSize")) {
        geometry.screenWidth =
            static_cast<int32_t>(kova::strToUIntDef(privacyText(screen, "normalizedScreenWidth"), 0));
        geometry.screenHeight =
            static_cast<int32_t>(kova::strToUIntDef(privacyText(screen, "normalizedScreenHeight"), 0));
    }

    const pugi::xml_node list = root.child("PrivacyMaskRegionList");
    if (!list) {
        return false;
    }
    maxRegionCount = kova::strToIntDef(list.attribute("size").value(), 0);
    PelmarVcaModel regions;
    regions.ruleSetType = "privacymask";
    const std::string& type = settings.privacyMaskType;
    // Walks an unbroken run of siblings: the first node with another name ends the list. The
    // coordinates loop below works the same way.
    for (pugi::xml_node element = list.child("PrivacyMaskRegion");
         element && std::string(element.name()) == "PrivacyMaskRegion"; element = element.next_sibling()) {
        const pugi::xml_node coordinates = element.child("RegionCoordinatesList");
        // A region without a coordinates element is dropped, while one whose element is empty is
        // kept with no points.
        if (!coordinates) {
            continue;
        }
        VcaShapeRecord region;
        region.name = privacyText(element, "privacymaskName");
        if (region.name.empty()) {
            // Numbered by the regions kept so far: if the second of three is dropped, a nameless
            // third becomes "Privacy mask 2".
            region.name = "Privacy mask " + std::to_string(regions.privacyMasks.size() + 1);
        }
        region.maskType = privacyText(element, "maskType");
        region.id = kova::strToIntDef(privacyText(element, "id"), 0);
        // Integer division undoes the factor of ten from write and drops the remainder: 35 becomes
        // "3" and would be saved as 30.
        region.zoomLimit = std::to_string(kova::strToIntDef(privacyText(element, "zoomdoorlimit"), 0) / 10);
        region.color = privacyText(element, "color");
        region.status.clear();
        region.selected = false;
        region.enabled = true;
        for (pugi::xml_node entry = coordinates.child("RegionCoordinates");
             entry && std::string(entry.name()) == "RegionCoordinates"; entry = entry.next_sibling()) {
            const pugi::xml_node x = entry.child("positionX");
            const pugi::xml_node y = entry.child("positionY");
            // pugixml returns an empty string, not null, for a missing node, so the node itself is
            // tested to let fromDocument tell an absent coordinate from an empty one.
            region.points.push_back(
                fromDocument(x ? x.text().get() : nullptr, y ? y.text().get() : nullptr, type, geometry));
        }
        regions.privacyMasks.push_back(std::move(region));
    }
    ruleSet = std::move(regions);
    return true;
}

std::string PrivacyMaskDocument::writeSelect(int32_t regionId)
{
    PugiXmlDocument document("PrivacyMask");
    // The id sits directly under the root in an element with a small first letter. XML names are
    // case-sensitive, so this is not the "PrivacyMaskRegion" of the settings document.
    PugiXmlDocument::addChild(document.currentRoot(), "privacyMaskRegion", regionId, false);
    return document.toString();
}
