// A record of typed, named values: a name (the record kind, also its XML element name), a text and a
// name-ordered set of parameters, each a value text with a type text ("string", "integer", "double").
// It is the base of the macro building blocks; its XML form travels to the servers:
//
//   <?xml version="1.0" encoding="UTF-8"?><action><name><![CDATA[switchlayout]]></name><parameters>
//   <parameter name="layout" type="string"><![CDATA[Main]]></parameter></parameters></action>
//   (printed on one line)
//
//   kova::NamedParameters action;
//   action.name = "action";
//   action.text = "switchlayout";
//   action.setString("layout", "Main");
//   std::string xml = action.toXml();
//
// Values are always held as text; the typed getters convert and do not check the type text. A record is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pugi {
class xml_node;
}

namespace kova {

class NamedParameters {
public:
    struct Parameter {
        std::string value;
        std::string type;  // "string", "integer", "double"; an empty type is written as "string"
    };

    NamedParameters() = default;
    NamedParameters(const NamedParameters&) = default;
    // Parameters whose name this record already holds take the other's value and type into their own
    // texts, so a record assigned over one of the same kind (a pooled event) keeps its buffers instead of
    // rebuilding every entry; the others are removed or added. The result equals a plain copy.
    NamedParameters& operator=(const NamedParameters& other);
    NamedParameters(NamedParameters&&) = default;
    NamedParameters& operator=(NamedParameters&&) = default;
    virtual ~NamedParameters() = default;

    // Empties name, text and parameters; subclasses extend it.
    virtual void clear();

    // Inserts the parameter or replaces value and type of the one of that name.
    void setParameter(const std::string& parameterName, const std::string& type, const std::string& value);
    void setParameter(const std::string& parameterName, const std::string& type, int value);
    void setString(const std::string& parameterName, const std::string& value);
    void setInteger(const std::string& parameterName, int value);
    void setInteger(const std::string& parameterName, uint64_t value);
    // General notation, 17 significant digits, '.' as decimal point (0.1 -> "0.10000000000000001").
    void setDouble(const std::string& parameterName, double value);

    // Each returns false, leaving the out argument untouched, when the parameter is absent.
    bool getValue(const std::string& parameterName, std::string& value) const;
    // The value, or "" when absent.
    std::string getString(const std::string& parameterName) const;
    // The value as int (0 when the text is no number).
    bool getInteger(const std::string& parameterName, int& value) const;
    // "1", "-1", "true" (any case, trimmed), "t", "on" are true; everything else false.
    bool getBool(const std::string& parameterName, bool& value) const;
    // The leading number of the value ('.' as decimal point); 0 when the text is no number.
    bool getDouble(const std::string& parameterName, double& value) const;

    // The parameter named "value", which holds the value of an action: its text, or "" when absent.
    std::string valueText() const;
    // Inserts or replaces the parameter "value" with type "string" and the text.
    void setValueText(const std::string& text);

    // The XML form, printed without indentation or line breaks.
    std::string toXml() const;
    // Reads the XML form from an element of a parsed document. All parameters are removed first; a null
    // node ends the read there.
    void loadFromXml(const pugi::xml_node& node);
    // Parses the text (encoding detected) and reads its first node. Text that does not parse is rejected
    // and logged (or, with rejection given, its reason written there for the caller to log), and the record
    // stays as it was: false.
    bool loadFromXmlText(const std::string& xmlText, std::string* rejection = nullptr);

    std::string name;  // the kind of record; the XML element name
    std::string text;  // for an action, the action's own name; the XML child "name"
    std::map<std::string, Parameter> parameters;
};

}  // namespace kova
