// What this client shows, as the XML text the recording servers keep: the client's identity, its local
// monitors and, for every active monitor that shows a layout, the live and playback video panels with their
// device, selection, video state and storage state.
//
//   LayoutStatusReport report(std::to_string(clientId), clientName, addresses);
//   std::string xml = report.toXml(monitorsCtrl);
//
// Only local monitors (screens of this computer) are counted and listed; decoders and other clients'
// monitors are not. UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

class ILayoutMonitorView;
class MonitorsCtrl;
class PugiXmlDocument;
class TLayout;

class LayoutStatusReport {
public:
    // The texts are taken as they are; statusWords gets its seven video conditions.
    LayoutStatusReport(std::string kovaId, std::string name, std::string addresses);

    // The whole report over the monitors controller's list, in its order.
    std::string toXml(MonitorsCtrl& monitors) const;
    // The same over a list of monitors (what the layout controller holds).
    std::string toXml(const std::vector<ILayoutMonitorView*>& monitors) const;

    // A "monitor" element with index, monitorid, name and active.
    pugi::xml_node addMonitor(PugiXmlDocument& document, pugi::xml_node parent, ILayoutMonitorView& monitor) const;
    // A "layout" element with layoutid and name.
    pugi::xml_node addLayout(PugiXmlDocument& document, pugi::xml_node parent, const TLayout& layout) const;
    // "panels" with a "panel" per live or playback video panel and the count last.
    void addPanels(PugiXmlDocument& document, pugi::xml_node layoutElement, const TLayout& layout) const;

    std::string kovaId;
    std::string name;
    std::string addresses;
    // A video panel's condition name to the word of the report; a condition without a word reports "".
    std::map<std::string, std::string> statusWords;
};
