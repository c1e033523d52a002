// The client macro actions on map panels. Each acts on the selected panel of the selected monitor's current
// layout, through the map views that the layout controller's map panel controller keeps for that panel's tag
// (a panel has them while its layout is shown), and writes map items through the map item controller (kind
// 11) of the configuration registry.
//
//   MapPanelMacroActions maps(layouts);
//   if (MapPanelMacroActions::handles(name)) {
//       ok = maps.execute(name, action.getString("value"));
//   }
//   ok = maps.setItemText(action.getString("value"), eventParameters) || ...the button panel's caption...;
//
// Results: "selectmapimage" and "selectmapitem" report false when the selected panel has no such view;
// "mapitemchangecolor", "mapitemblink" and "mapitemblinkduration" report false without the map item
// controller or without the item view, and true otherwise (also when no item is current, which changes
// nothing). UI thread only.
#pragma once

#include <QString>

#include <map>
#include <string>

class TCtrlLayout;

class MapPanelMacroActions {
public:
    // Not owned; it outlives this object.
    explicit MapPanelMacroActions(TCtrlLayout& layouts);

    // Whether the action name (lower case, as the action table keys it) is one of the five map actions.
    static bool handles(const std::string& name);
    // Runs one of the five with the action's "value"; false for any other name.
    bool execute(const std::string& name, const std::string& value);

    // "selectmapimage": the map image of that uid is shown in the panel (its list and items follow).
    bool selectMapImage(const QString& imageUid);
    // "selectmapitem": the map item of that uid becomes the panel's current item.
    bool selectMapItem(const QString& itemUid);
    // "mapitemchangecolor" (duration 0) and "mapitemblink" (-1: without end): "CurrentColor" of the current
    // item becomes the value of its member of that name ("IdleColor", "Highlight1Color"...), then
    // "BlinkDuration" the duration.
    bool changeItemColor(const std::string& colorMember, int blinkDuration);
    // "mapitemblinkduration": "BlinkDuration" of the current item; a value that is no whole number is 0.
    bool setItemBlinkDuration(const std::string& value);
    // The map part of "settext": "CurrentText" of the current item becomes the value with its placeholders
    // replaced (replaceTextPlaceholders); false without the map item controller or the item view, which
    // leaves the text to a button panel.
    bool setItemText(const std::string& value, const std::map<std::string, std::string>& eventParameters);

    // The tag text of the selected panel of the selected monitor's current layout; empty when there is none.
    QString selectedPanelTag() const;

private:
    TCtrlLayout& layouts_;
};

// "%EventId%", "%EventName%", "%EventValue%", "%EventExtraValue%", "%DeviceId%", "%ServerId%",
// "%DeviceName%" and "%ServerName%" (case-sensitive, in that order) become the event's "EventId",
// "EventName", "EventValue", "extravalue", "DeviceId", "ServerId", "DeviceName" and "ServerName" (empty
// when the event has none). The texts are UTF-8.
QString replaceTextPlaceholders(const std::string& value, const std::map<std::string, std::string>& eventParameters);
