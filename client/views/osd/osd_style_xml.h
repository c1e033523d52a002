// The operator's OSD styles as the XML text "osdstyles" that the user server stores:
//
//   <osdstyles>
//       <osdstyle>
//           <name>Night</name> <id>3</id> <enabled>true</enabled> <backgroundcolor>0</backgroundcolor>
//           <backgroundopacity>50</backgroundopacity> <bordercolor>0</bordercolor> <borderwidth>3</borderwidth>
//           <fontcolor>12303291</fontcolor> <fontsize>9</fontsize> <position>2</position>
//           <indicators> <iconrecord>true</iconrecord> ... <borderlatencywarning>false</borderlatencywarning>
//           </indicators>
//       </osdstyle>
//   </osdstyles>
//
// Values are written as the styles hold them; reading bounds them: background opacity to 0..100, border
// width to 0..10 (3 when missing or not a number), a font size below 0 to 6 and above 36 to 36. After the
// first "osdstyle" every sibling element is read as a style, whatever its name.
//
//   PugiXmlDocument document;
//   ryx::osd::StyleXml().write(styles, document);
//   userServer.store("osdstyles", document.toString(), "text/xml");
//
// UI thread only; holds only its constant table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "common/base/models/generic_model.h"
#include "common/media_engine/osd_style.h"

class PugiXmlDocument;

namespace ryx::osd {

using StyleList = ryx::mvc::Model<vms_common::kova_core_client::osd::Style>;

class StyleXml {
public:
    StyleXml();

    // Adds one "osdstyle" per style, in list order, to the document's root "osdstyles" (created when the
    // document has no root).
    void write(const StyleList& styles, PugiXmlDocument& document) const;
    // Replaces the list by the styles of the document and sets its current index to -1; a document without
    // the root "osdstyles" or without an "osdstyle" leaves it empty. Neither notifies nor selects.
    void read(const PugiXmlDocument& document, StyleList& styles) const;

    // The element name of each indicator key.
    const std::map<int32_t, std::string>& indicatorNames() const { return indicatorNames_; }

private:
    std::map<int32_t, std::string> indicatorNames_;
};

}  // namespace ryx::osd
