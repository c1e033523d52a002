// The OSD styles text as the user server returns it, parsed as the style controller parses it. Nothing may
// crash, every style read holds its 14 indicators and numbers within the reading bounds, and writing the
// styles and reading them again gives the same numbers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/views/osd/osd_style_xml.h"
#include "common/base/xml/xml_document.h"

using vms_common::kova_core_client::osd::Style;

namespace {

void checkBounds(const ryx::osd::StyleList& styles)
{
    for (const Style& style : styles.items) {
        if (style.indicators.size() != 14 || style.backgroundOpacity < 0 || style.backgroundOpacity > 100 ||
            style.borderWidth < 0 || style.borderWidth > 10 || style.fontSize < 0 || style.fontSize > 36) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PugiXmlDocument document;
    document.loadBuffer(data, size);
    const ryx::osd::StyleXml xml;
    ryx::osd::StyleList styles;
    xml.read(document, styles);
    checkBounds(styles);
    if (styles.current != -1) {
        std::abort();
    }

    PugiXmlDocument written;
    xml.write(styles, written);
    PugiXmlDocument again;
    if (!again.loadString(written.toString())) {
        return 0;  // a name with characters XML cannot carry
    }
    ryx::osd::StyleList back;
    xml.read(again, back);
    if (back.items.size() != styles.items.size()) {
        std::abort();
    }
    for (size_t i = 0; i < styles.items.size(); ++i) {
        Style a = styles.items[i];
        Style b = back.items[i];
        a.name.clear();
        b.name.clear();
        if (a != b) {
            std::abort();
        }
    }
    return 0;
}
