// On-screen-message texts from outside: the user server's configurations and the recording server's
// message texts. The first byte chooses which; whatever the rest, reading never fails, a configuration
// read and written again reads back the same, and drawing stays inside the frame.
#include "common/base/xml/xml_document.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/model/osm/osm_drawing.h"
#include "common/model/osm/osm_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        PugiXmlDocument document;
        document.loadString(text, pugi::parse_default);
        ryx::mvc::Model<OSMModel> styles;
        readOsmXml(document, styles);
        for (const OSMModel& style : styles.items) {
            if (style.boxes.size() > 5) {
                std::abort();
            }
        }
        PugiXmlDocument written;
        writeOsmXml(styles, written, "");
        PugiXmlDocument parsed;
        parsed.loadString(written.toString(), pugi::parse_default);
        ryx::mvc::Model<OSMModel> again;
        readOsmXml(parsed, again);
        if (again.items.size() != styles.items.size()) {
            std::abort();
        }
        for (size_t i = 0; i < again.items.size(); ++i) {
            // Boxes read from a document are enabled only as written; everything stored comes back.
            if (!(again.items[i].boxes == styles.items[i].boxes) || again.items[i].name != styles.items[i].name) {
                std::abort();
            }
        }
        return 0;
    }
    static vms_common::graphics::RyxBitmap* const frame = [] {
        auto* bitmap = new vms_common::graphics::RyxBitmap();
        bitmap->resize(64, 36, false);
        return bitmap;
    }();
    OSMModel style;
    style.setBoxCount(3, false);
    style.boxes[0].textPrefix = "Gate";
    style.boxes[1].autoResize = true;
    style.boxes[1].alignment = 2 | 64;
    style.boxes[2].corners = {{-50000, -50000}, {90000, -50000}, {90000, 90000}, {-50000, 90000}};
    drawOsmBoxes(*frame, style.boxes, text, nullptr);
    return 0;
}
