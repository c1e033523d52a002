// The privacy-mask requests of a camera through its recording server and the XML documents they carry:
// the "PrivacyMask" settings document both ways, with the conversion between the editor's frame (0..10000,
// origin top left, y downwards) and the document's normalised screen (y upwards), and the select document.
//
//   PrivacyMaskGeometry geometry;                 // -1 x -1 until a document gives the screen size
//   geometry.pictureRight = right;                // the preview picture, for "camera" documents
//   PrivacyMaskDocument::Written out = PrivacyMaskDocument::write(settings, ruleSets, geometry, maxRegions);
//   if (out.ok) { payload.setBody(out.text, "text/xml"); ...send, then clear the regions' marks... }
//
//   PelmarVcaModel regions;
//   if (PrivacyMaskDocument::read(reply.getBody(), settings, geometry, maxRegions, regions)) list.add(regions);
//
// Plain functions over the models; no state, no lock. The reader takes any text (a reply of the camera):
// missing parts give defaults, nothing it reads can make a conversion divide by an empty range or
// overflow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/server_link/http/http_request_payload.h"

struct PrivacyMaskGeometry {
    // The document's normalised screen; -1 while no document gave it (0 counts as unset too).
    int32_t screenWidth = -1;
    int32_t screenHeight = -1;
    // The right and bottom edges, in pixels, of the preview's picture: "camera" documents pass through
    // that pixel grid.
    int32_t pictureRight = 0;
    int32_t pictureBottom = 0;
};

class PrivacyMaskDocument {
public:
    // The value written for an unset screen dimension.
    static constexpr int32_t kUnsetScreenSize = 255;

    // method (HttpMessage::Get / Put) on "server/devices/<id>/privacymask/object/<operation>", no body.
    static vms_common::network::HttpRequestPayload request(int32_t method, int32_t deviceId,
                                                           const std::string& operation);

    struct Written {
        bool ok = false;
        std::string text;
        // Why nothing could be written (ok false).
        std::string error;
    };
    // The settings document of every region of every rule set, in list order. Refused (ok false) when a
    // flip or scale would have to guess: a "server" document while the screen height is unset, a "camera"
    // document while the preview shows no picture (an unset screen size is written as 255 there); the
    // caller keeps the change pending.
    static Written write(const vms_common::kova_core::PelmarVcaSettings& settings,
                         const std::vector<vms_common::kova_core::PelmarVcaModel>& ruleSets,
                         const PrivacyMaskGeometry& geometry, int32_t maxRegionCount);
    // Reads a settings document: settings, screen size (kept when absent) and, when the document has a
    // region list, its "size" into maxRegionCount and its regions into a fresh "privacymask" rule set.
    // True when a region list was there (ruleSet then holds it); false leaves ruleSet alone. Text that
    // does not parse or lacks the root changes nothing.
    static bool read(const std::string& text, vms_common::kova_core::PelmarVcaSettings& settings,
                     PrivacyMaskGeometry& geometry, int32_t& maxRegionCount,
                     vms_common::kova_core::PelmarVcaModel& ruleSet);
    // The select document naming one region.
    static std::string writeSelect(int32_t regionId);

    // Editor frame to document and back, for the type given ("camera" or anything else); a null text is a
    // missing coordinate, read as 0.
    static vms_common::kova_core::VcaPoint toDocument(const vms_common::kova_core::VcaPoint& point,
                                                      const std::string& type, const PrivacyMaskGeometry& geometry);
    static vms_common::kova_core::VcaPoint fromDocument(const char* positionX, const char* positionY,
                                                        const std::string& type, const PrivacyMaskGeometry& geometry);
};
