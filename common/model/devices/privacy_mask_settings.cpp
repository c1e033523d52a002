#include "common/model/devices/privacy_mask_settings.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstring>

#include "common/base/files/file_functions.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"
#include "common/platform/platform_files.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* settingsFile = "blur/settings.xml";
constexpr const char* rootName = "PrivacyMask";
// A camera's masks are a few kilobytes of polygons; the file may come with a received export folder.
constexpr size_t kPrivacyMaskFileLimit = 16 * 1024 * 1024;
// Regions of a mask, and points of a region: far beyond what a camera keeps (64 regions).
constexpr size_t kPrivacyMaskMaxEntries = 1024;

std::string childText(const pugi::xml_node& node, const char* name)
{
    return node.child(name).text().get();
}

// Writes the text through a temporary file beside the target, so a failed write never leaves a
// truncated settings file.
bool saveText(const std::string& path, const std::string& text)
{
    TRyxMemoryStream stream;
    stream.setText(text);
    return stream.saveToFile(path);
}

bool parsedWithRoot(const pugi::xml_parse_result& result, const pugi::xml_document& document)
{
    return result && document.child(rootName);
}

}  // namespace

void PrivacyMaskSettings::load(const std::string& folder, std::string& xmlText)
{
    kova::ForceDirectories(folder + "blur");
    read(folder, xmlText, false);
}

void PrivacyMaskSettings::loadExisting(const std::string& folder, std::string& xmlText)
{
    read(folder, xmlText, true);
}

void PrivacyMaskSettings::read(const std::string& folder, std::string& xmlText, bool missingIsNormal)
{
    const std::string path = folder + settingsFile;
    auto& log = logger::Logger::instance();
    xmlText.clear();
    if (!kova::FileExists(path)) {
        const std::string text =
            "Privacy-mask settings \"" + path + "\" are missing; pictures that need a mask are masked whole.";
        if (missingIsNormal) {
            log.info(text);
        } else {
            log.error(text);
        }
        failed = true;
        return;
    }
    // Only a regular file of a bounded size: a received folder may hold a named pipe or a huge sparse file
    // in its place, and neither may hold the UI thread or fill the memory.
    std::string fileText;
    if (const int error = vexor::platform::readReceivedFile(path, kPrivacyMaskFileLimit, fileText)) {
        log.errorf("Privacy-mask settings \"%s\" cannot be read (%s); pictures that need a mask are masked whole.",
                   path.c_str(), error == EFBIG ? "larger than a mask file can be" : std::strerror(error));
        failed = true;
        return;
    }
    PugiXmlDocument document;
    document.reset();
    const pugi::xml_parse_result result =
        document.load_buffer(fileText.data(), fileText.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsedWithRoot(result, document)) {
        log.errorf("Privacy-mask settings \"%s\" cannot be read (%s); pictures that need a mask are masked whole.",
                   path.c_str(), result ? "no PrivacyMask element" : result.description());
        failed = true;
        return;
    }
    readXml(document);
    xmlText = document.toString();
    documentText_ = xmlText;
    documentReceived_ = false;
}

namespace {

constexpr unsigned int kReceivedParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute;

}  // namespace

void PrivacyMaskSettings::setXml(const std::string& folder, const std::string& xmlText)
{
    PugiXmlDocument document;
    const pugi::xml_parse_result result = document.loadString(xmlText, kReceivedParseOptions);
    if (!parsedWithRoot(result, document)) {
        logger::Logger::instance().errorf("Privacy-mask settings received for \"%s\" cannot be read (%s); pictures "
                                          "that need a mask are masked whole.",
                                          folder.c_str(), result ? "no PrivacyMask element" : result.description());
        failed = true;
        return;
    }
    if (!folder.empty()) {
        // Written out once, for the file and the document alike.
        documentText_ = document.toString();
        documentReceived_ = false;
        const std::string path = folder + settingsFile;
        if (!saveText(path, documentText_)) {
            logger::Logger::instance().errorf("Unable to save configuration file \"%s\".", path.c_str());
        }
    } else {
        documentText_ = xmlText;
        documentReceived_ = true;
    }
    readXml(document);
}

std::string PrivacyMaskSettings::document() const
{
    if (!documentReceived_) {
        return documentText_;
    }
    // It parsed when it was taken.
    PugiXmlDocument document;
    document.loadString(documentText_, kReceivedParseOptions);
    return document.toString();
}

void PrivacyMaskSettings::readXml(const pugi::xml_document& document)
{
    regions.clear();
    failed = false;
    const pugi::xml_node root = document.child(rootName);
    enabled = kova::strToBool(childText(root, "enabled"));
    privacyMaskType = childText(root, "privacymasktype");
    howToBlur = childText(root, "howToBlur");
    blurRadius = kova::strToIntDef(childText(root, "blurRadius"), 0);
    if (const pugi::xml_node size = root.child("normalizedScreenSize")) {
        normalizedScreenWidth = static_cast<int32_t>(kova::strToUIntDef(childText(size, "normalizedScreenWidth"), 0));
        normalizedScreenHeight = static_cast<int32_t>(kova::strToUIntDef(childText(size, "normalizedScreenHeight"), 0));
    }
    const pugi::xml_node list = root.child("PrivacyMaskRegionList");
    if (!list) {
        return;
    }
    regionListSize = list.attribute("size").as_int();
    // The regions (and below, the vertices) run from the first element of their name up to the first
    // sibling of another name.
    for (pugi::xml_node region = list.child("PrivacyMaskRegion");
         region && std::string(region.name()) == "PrivacyMaskRegion"; region = region.next_sibling()) {
        // A region left out would show what it hides: a list longer than any camera keeps is not cut but
        // refused whole, and pictures that need a mask are masked whole.
        if (regions.size() >= kPrivacyMaskMaxEntries) {
            logger::Logger::instance().errorf(
                "Privacy-mask settings hold more than %zu regions; pictures that need a mask are masked whole.",
                kPrivacyMaskMaxEntries);
            regions.clear();
            failed = true;
            return;
        }
        const pugi::xml_node coordinates = region.child("RegionCoordinatesList");
        if (!coordinates) {
            continue;
        }
        VcaShapeRecord shape;
        shape.name = childText(region, "privacymaskName");
        shape.maskType = childText(region, "maskType");
        shape.id = kova::strToIntDef(childText(region, "id"), 0);
        // The record holds a tenth of the file's value; the division truncates toward zero.
        shape.zoomLimit = kova::intToStr(kova::strToIntDef(childText(region, "zoomdoorlimit"), 0) / 10);
        shape.color = childText(region, "color");
        shape.enabled = kova::strToBool(childText(region, "enabled"));
        for (pugi::xml_node vertex = coordinates.child("RegionCoordinates");
             vertex && std::string(vertex.name()) == "RegionCoordinates"; vertex = vertex.next_sibling()) {
            if (shape.points.size() >= kPrivacyMaskMaxEntries) {
                logger::Logger::instance().errorf(
                    "Privacy-mask region '%s' has more than %zu points; pictures that need a mask are masked whole.",
                    shape.name.c_str(), kPrivacyMaskMaxEntries);
                regions.clear();
                failed = true;
                return;
            }
            shape.points.push_back(VcaPoint{kova::strToIntDef(childText(vertex, "positionX"), 0),
                                            kova::strToIntDef(childText(vertex, "positionY"), 0)});
        }
        regions.push_back(std::move(shape));
    }
}

bool PrivacyMaskSettings::writeDefaultFile(const std::string& path) const
{
    PugiXmlDocument document(rootName);
    pugi::xml_node root = document.currentRoot();
    root.append_child("enabled").text().set("false");
    root.append_child("privacymasktype").text().set("server");
    root.append_child("howToBlur").text().set("color");
    root.append_child("blurRadius").text().set(kova::intToStr(blurRadius).c_str());
    pugi::xml_node size = root.append_child("normalizedScreenSize");
    size.append_child("normalizedScreenWidth").text().set(kova::intToStr(normalizedScreenWidth).c_str());
    size.append_child("normalizedScreenHeight").text().set(kova::intToStr(normalizedScreenHeight).c_str());
    root.append_child("PrivacyMaskRegionList")
        .append_attribute("size")
        .set_value(kova::intToStr(regionListSize).c_str());
    if (!saveText(path, document.toString())) {
        logger::Logger::instance().infof("Unable to save configuration file \"%s\".", path.c_str());
        return false;
    }
    return true;
}

bool PrivacyMaskSettings::operator==(const PrivacyMaskSettings& other) const
{
    return enabled == other.enabled && privacyMaskType == other.privacyMaskType && howToBlur == other.howToBlur &&
           blurRadius == other.blurRadius && normalizedScreenWidth == other.normalizedScreenWidth &&
           normalizedScreenHeight == other.normalizedScreenHeight && regionListSize == other.regionListSize &&
           regions == other.regions && failed == other.failed;
}

}  // namespace vms_common::kova_core
