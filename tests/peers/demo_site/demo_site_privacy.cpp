#include "tests/peers/demo_site/demo_site_privacy.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/recording_server_camera_analytics.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace vexor::demo {

namespace {

constexpr uint32_t kPrivacyCommand = 0x401C0001;
// The normalized screen the site's documents give their points in: the editor's own frame.
constexpr int kPrivacyScreen = 10000;

std::vector<std::string> privacySegments(const std::string& path)
{
    std::vector<std::string> segments;
    std::string segment;
    std::istringstream in(path);
    while (std::getline(in, segment, '/')) {
        segments.push_back(segment);
    }
    return segments;
}

std::string privacyText(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void privacyElement(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).text().set(text.c_str());
}

pugi::xml_document privacyDocument(bool enabled, const std::string& type)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("PrivacyMask");
    privacyElement(root, "enabled", enabled ? "true" : "false");
    privacyElement(root, "privacymasktype", type);
    privacyElement(root, "howToBlur", "color");
    privacyElement(root, "blurRadius", "10");
    pugi::xml_node screen = root.append_child("normalizedScreenSize");
    privacyElement(screen, "normalizedScreenWidth", std::to_string(kPrivacyScreen));
    privacyElement(screen, "normalizedScreenHeight", std::to_string(kPrivacyScreen));
    root.append_child("PrivacyMaskRegionList").append_attribute("size") = kDemoPrivacyMostRegions;
    return document;
}

// Camera 2's door keypad: a rectangle right of the door, in the editor's frame (y downwards), written with
// the document's y axis upwards.
std::string privacyKeypadDocument()
{
    pugi::xml_document document = privacyDocument(false, "server");
    pugi::xml_node region =
        document.child("PrivacyMask").child("PrivacyMaskRegionList").append_child("PrivacyMaskRegion");
    pugi::xml_node points = region.append_child("RegionCoordinatesList");
    for (const auto& [x, y] : {std::pair{7000, 3000}, {8500, 3000}, {8500, 5000}, {7000, 5000}}) {
        pugi::xml_node point = points.append_child("RegionCoordinates");
        privacyElement(point, "positionX", std::to_string(x));
        privacyElement(point, "positionY", std::to_string(kPrivacyScreen - y));
    }
    privacyElement(region, "id", "1");
    privacyElement(region, "status", "");
    privacyElement(region, "enabled", "true");
    privacyElement(region, "privacymaskName", kDemoPrivacyRegionName);
    privacyElement(region, "maskType", "blue");
    privacyElement(region, "zoomdoorlimit", "10");
    privacyElement(region, "color", "#000000");
    return privacyText(document);
}

}  // namespace

DemoPrivacyMasks::DemoPrivacyMasks(int cameraCount, Stored onStored)
    : cameraCount_(cameraCount), onStored_(std::move(onStored))
{
    for (int camera = 1; camera <= cameraCount_; ++camera) {
        documents_[camera] = camera == kDemoPrivacyCamera ? privacyKeypadDocument() : emptyDocument(false, "server");
    }
}

std::string DemoPrivacyMasks::emptyDocument(bool enabled, const std::string& type)
{
    return privacyText(privacyDocument(enabled, type));
}

std::string DemoPrivacyMasks::stored(const std::string& written)
{
    pugi::xml_document document;
    if (!document.load_string(written.c_str()) || !document.child("PrivacyMask")) {
        return std::string();
    }
    pugi::xml_node list = document.child("PrivacyMask").child("PrivacyMaskRegionList");
    for (pugi::xml_node region = list.child("PrivacyMaskRegion"); region;) {
        const pugi::xml_node next = region.next_sibling("PrivacyMaskRegion");
        if (std::string(region.child("status").text().get()) == "removed") {
            list.remove_child(region);
        } else if (pugi::xml_node status = region.child("status")) {
            status.text().set("");
        }
        region = next;
    }
    if (!document.first_child() || document.first_child().type() != pugi::node_declaration) {
        pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
    }
    return privacyText(document);
}

std::string DemoPrivacyMasks::withType(const std::string& text, const std::string& type)
{
    pugi::xml_document document;
    if (!document.load_string(text.c_str()) || !document.child("PrivacyMask")) {
        return text;
    }
    pugi::xml_node root = document.child("PrivacyMask");
    pugi::xml_node element = root.child("privacymasktype");
    if (!element) {
        element = root.insert_child_after("privacymasktype", root.child("enabled"));
    }
    element.text().set(type.c_str());
    return privacyText(document);
}

std::optional<std::vector<vexor::test::NvRecordingServer::Answer>>
DemoPrivacyMasks::answer(const vms_common::network::TNVPacket& packet)
{
    if (packet.commandId() != kPrivacyCommand) {
        return std::nullopt;
    }
    const vexor::test::CameraAnalytics::Request request = vexor::test::CameraAnalytics::readRequest(packet);
    const std::vector<std::string> segments = privacySegments(request.path);
    if (segments.size() != 6 || segments[0] != "server" || segments[1] != "devices" || segments[3] != "privacymask" ||
        segments[4] != "object") {
        return std::nullopt;
    }
    const int camera = std::atoi(segments[2].c_str());
    const std::string& operation = segments[5];
    if (camera < 1 || camera > cameraCount_ ||
        (operation != "settings" && operation != "enable" && operation != "select")) {
        return std::nullopt;
    }
    std::vector<vexor::test::NvRecordingServer::Answer> answers;
    if (operation == "select") {
        return answers;
    }
    const size_t length = request.contentLength < 0
                              ? request.body.size()
                              : std::min(request.body.size(), static_cast<size_t>(request.contentLength));
    // The counted body ends in a zero byte of its own.
    std::string body = request.body.substr(0, length);
    while (!body.empty() && body.back() == '\0') {
        body.pop_back();
    }
    std::string document;
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string& kept = documents_[camera];
        if (request.method == "PUT" && operation == "settings") {
            const std::string next = stored(body);
            if (!next.empty()) {
                kept = next;
                changed = true;
            }
        } else if (request.method == "PUT" && operation == "enable" && (body == "server" || body == "camera")) {
            kept = withType(kept, body);
            changed = true;
        }
        document = kept;
    }
    if (changed && onStored_) {
        onStored_(camera, document);
    }
    answers.push_back({vexor::test::NvRecordingServer::Channel::Command,
                       vexor::test::CameraAnalytics::answer(request.method, request.path, document)});
    return answers;
}

std::string DemoPrivacyMasks::document(int camera) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = documents_.find(camera);
    return it == documents_.end() ? std::string() : it->second;
}

}  // namespace vexor::demo
