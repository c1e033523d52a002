// Event texts shown translated (search results, the timeline's event tooltips): a text has the form
// name(details); the name is translated in the context "Signal", the analytics words inside the details (Line,
// Zone, Left Object, and an object type after "Type=") through "Signal" and "Dorsk", and then the details as a
// whole through "Signal".
//
//   translateEventText(translator, "Motion(Line 1)");    // "Bewegung(Linie 1)" with a German catalogue
//   translateEventDetails(translator, "Line 1 Type=Person");
//
// Text a catalogue does not know stays as it is. Linear in the text's length. Call it where the translator
// may run (the UI thread for ryx::Translator).
#pragma once

#include <string>

namespace vms_common::kova_core_client {
class ITranslator;
}

// The whole text: name and, after its first "(", the details up to the last ")" (or the end).
std::string translateEventText(const vms_common::kova_core_client::ITranslator& translator, const std::string& text);
// The details of an event (also an event value of the search results).
std::string translateEventDetails(const vms_common::kova_core_client::ITranslator& translator,
                                  const std::string& details);
// Replaces, in place, the object type named after "Type=" and the words "Text" and "Type" by their
// translations in the context "Dorsk".
void translateObjectType(const vms_common::kova_core_client::ITranslator& translator, std::string& text);
