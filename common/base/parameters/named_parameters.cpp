/*
 * Keeps a record's parameters as text in a sorted map and converts only at the edges: typed
 * setters format into setParameter, typed getters parse what getValue finds. toXml writes the
 * record as one element, and loadFromXmlText parses such text and passes its root element to
 * loadFromXml, which fills the map through setParameter again. Numbers are written and read
 * independently of the global locale where streams are used.
 */
#include "common/base/parameters/named_parameters.h"

#include "common/base/logging/base_log.h"
#include "common/base/text/text_conversions.h"
#include "common/base/xml/xml_document.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace kova {

namespace {

// The character data of an element. A value holding "]]>" is printed as two CDATA sections, so all
// of them are joined rather than taking the first alone.
std::string characterData(const pugi::xml_node& element)
{
    std::string value;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            value += child.value();
        }
    }
    return value;
}

// Steps over text and other non-element siblings; gives a null node at the end, which stops the
// caller's loop.
pugi::xml_node nextElement(pugi::xml_node node)
{
    do {
        node = node.next_sibling();
    } while (node && node.type() != pugi::node_element);
    return node;
}

}  // namespace

void NamedParameters::clear()
{
    name.clear();
    text.clear();
    parameters.clear();
}

NamedParameters& NamedParameters::operator=(const NamedParameters& other)
{
    if (this == &other) {
        return *this;
    }
    name = other.name;
    text = other.text;
    // Both maps in name order, walked once side by side.
    auto mine = parameters.begin();
    // With a, c, d here and b, c in other: a is erased, b is inserted before c, c takes the new
    // value and type in place, and d is left for the final erase. Both maps must share the same
    // ordering for this to work.
    for (const auto& [parameterName, parameter] : other.parameters) {
        while (mine != parameters.end() && mine->first < parameterName) {
            mine = parameters.erase(mine);
        }
        if (mine != parameters.end() && mine->first == parameterName) {
            mine->second.value = parameter.value;
            mine->second.type = parameter.type;
        } else {
            // mine is the first entry past the new name, so it is the exact hint; the result
            // points at the new entry, and the step below returns to the one after it.
            mine = parameters.emplace_hint(mine, parameterName, parameter);
        }
        ++mine;
    }
    // Whatever remains sorts after the last name in other, or is everything when other has no
    // parameters.
    parameters.erase(mine, parameters.end());
    return *this;
}

void NamedParameters::setParameter(const std::string& parameterName, const std::string& type, const std::string& value)
{
    Parameter& p = parameters[parameterName];
    p.value = value;
    p.type = type;
}

void NamedParameters::setParameter(const std::string& parameterName, const std::string& type, int value)
{
    setParameter(parameterName, type, kova::intToStr(value));
}

void NamedParameters::setString(const std::string& parameterName, const std::string& value)
{
    setParameter(parameterName, "string", value);
}

void NamedParameters::setInteger(const std::string& parameterName, int value)
{
    setParameter(parameterName, "integer", kova::intToStr(value));
}

void NamedParameters::setInteger(const std::string& parameterName, uint64_t value)
{
    setParameter(parameterName, "integer", std::to_string(value));
}

void NamedParameters::setDouble(const std::string& parameterName, double value)
{
    std::ostringstream out;
    // A new stream takes the global locale, which could write a decimal comma or group digits.
    out.imbue(std::locale::classic());
    out << std::setprecision(17) << value;
    setParameter(parameterName, "double", out.str());
}

bool NamedParameters::getValue(const std::string& parameterName, std::string& value) const
{
    auto it = parameters.find(parameterName);
    if (it == parameters.end()) {
        return false;
    }
    value = it->second.value;
    return true;
}

std::string NamedParameters::getString(const std::string& parameterName) const
{
    // getValue leaves this empty string alone when the name is absent, so its result need not be
    // checked.
    std::string value;
    getValue(parameterName, value);
    return value;
}

bool NamedParameters::getInteger(const std::string& parameterName, int& value) const
{
    std::string text;
    if (!getValue(parameterName, text)) {
        return false;
    }
    // True means only that the parameter exists; text that is no number also returns true, with 0.
    value = kova::strToIntDef(text, 0);
    return true;
}

bool NamedParameters::getBool(const std::string& parameterName, bool& value) const
{
    std::string text;
    if (!getValue(parameterName, text)) {
        return false;
    }
    value = kova::strToBool(text);
    return true;
}

bool NamedParameters::getDouble(const std::string& parameterName, double& value) const
{
    std::string text;
    if (!getValue(parameterName, text)) {
        return false;
    }
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    // Reading stops after the leading number, so "3.5 s" gives 3.5, while "abc" or an out-of-range
    // "1e999" sets the fail state and gives 0.
    value = in.fail() ? 0 : parsed;
    return true;
}

std::string NamedParameters::valueText() const
{
    return getString("value");
}

void NamedParameters::setValueText(const std::string& text)
{
    setParameter("value", "string", text);
}

std::string NamedParameters::toXml() const
{
    PugiXmlDocument doc(name);
    pugi::xml_node root = doc.currentRoot();
    if (root) {
        PugiXmlDocument::addString(root, "name", text, true);
        pugi::xml_node list = PugiXmlDocument::addElement(root, "parameters");
        for (const auto& [parameterName, p] : parameters) {
            pugi::xml_node element = list.append_child("parameter");
            element.append_attribute("name") = parameterName.c_str();
            // An empty type does not survive a round trip: it is read back as "string".
            element.append_attribute("type") = p.type.empty() ? "string" : p.type.c_str();
            element.append_child(pugi::node_cdata).set_value(p.value.c_str());
        }
    }
    return doc.toString(pugi::format_raw, pugi::encoding_utf8);
}

void NamedParameters::loadFromXml(const pugi::xml_node& node)
{
    // Cleared before the null check, so a null node leaves name and text as they were but no
    // parameters.
    parameters.clear();
    if (!node) {
        return;
    }
    name = node.name();
    text = characterData(node.child("name"));
    // Lookups on a null pugi node give null again, so a missing list simply yields no parameters.
    // The first entry is found by its tag, later ones are any element siblings; when a name
    // repeats, the last one wins.
    for (pugi::xml_node p = node.child("parameters").child("parameter"); p; p = nextElement(p)) {
        setParameter(p.attribute("name").value(), p.attribute("type").value(), characterData(p));
    }
}

bool NamedParameters::loadFromXmlText(const std::string& xmlText, std::string* rejection)
{
    PugiXmlDocument doc;
    // Line breaks inside values stay as they were sent.
    const pugi::xml_parse_result result =
        doc.loadBuffer(xmlText.data(), xmlText.size(), pugi::parse_default & ~pugi::parse_eol);
    // Parsing fills a local document, so both failure exits come before the record is touched. A
    // caller that passes rejection gets the reason there and nothing is logged here.
    if (!result && rejection != nullptr) {
        *rejection = std::string(result.description()) + " at offset " + std::to_string(result.offset);
        return false;
    }
    if (!result) {
        kova::base_log::warningf("%s: rejected XML text (%zu bytes): %s at offset %lld",
                                 "NamedParameters::loadFromXmlText", xmlText.size(), result.description(),
                                 static_cast<long long>(result.offset));
        return false;
    }
    // The parse flags leave out the XML declaration and comments, so the first child is the root
    // element even when the text starts with a declaration.
    loadFromXml(doc.first_child());
    return true;
}

}  // namespace kova
