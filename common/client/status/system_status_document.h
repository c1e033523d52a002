// A recording server's system status document, as far as this client reads it so far: the document is
// loaded from the server's text and the "kovaconnections" section (the clients connected to the server)
// is handed out. The other sections are read by the server administration screens.
//
//   SystemStatusDocument document;
//   document.load(statusText);
//   readClientConnections(document.kovaConnections(), entries);
#pragma once

#include <string>

#include <pugixml.hpp>

namespace vms_common::kova_core {

class SystemStatusDocument {
public:
    // Parses the text with the XML library's default options; a broken text leaves whatever could be
    // built, often nothing. The root is the document's first element.
    void load(const std::string& text);
    // The "kovaconnections" child of the root; an empty handle when absent.
    pugi::xml_node kovaConnections() const { return kovaConnections_; }

private:
    pugi::xml_document document_;
    pugi::xml_node kovaConnections_;
};

}  // namespace vms_common::kova_core
