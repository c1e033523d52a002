// Named scalar members and the XML converters of the records exchanged with recording servers as XML
// bodies (the counter records).
//
// A record lists its members; a converter walks them:
//   ToXml out;                      // writes <record><member><![CDATA[text]]></member>...</record>
//   record.accept(out);
//   std::string text = out.document().toString(pugi::format_raw);
//   FromXml in(text);
//   copy.accept(in);                // members whose element is missing keep their values (texts: empty)
#pragma once

#include <string>

#include "common/base/xml/xml_document.h"

namespace vms_common::nvpacket_api::reflection {

class Base {
public:
    explicit Base(std::string name) : name(std::move(name)) {}
    virtual ~Base() = default;

    virtual std::string toString() const = 0;
    virtual Base& fromString(const std::string& text) = 0;
    virtual bool lessThan(int n) const = 0;
    virtual bool greaterThan(int n) const = 0;

    std::string name;
};

template <typename T>
class Typed;

// Reads a decimal integer as strtol does (leading blanks and a sign, stops at the first other
// character); no digits or a number beyond 32 bits leaves the value unchanged.
template <>
class Typed<int> : public Base {
public:
    Typed(const std::string& name, const int& initial) : Base(name), value(initial) {}
    std::string toString() const override;
    Base& fromString(const std::string& text) override;
    bool lessThan(int n) const override { return value < n; }
    bool greaterThan(int n) const override { return value > n; }
    int value;
};

// Written with up to 16 significant digits ("0.1", "0.3333333333333333"); read as strtod reads a number,
// always with "." whatever the locale.
template <>
class Typed<double> : public Base {
public:
    Typed(const std::string& name, const double& initial) : Base(name), value(initial) {}
    std::string toString() const override;
    Base& fromString(const std::string& text) override;
    bool lessThan(int n) const override { return value < static_cast<double>(n); }
    bool greaterThan(int n) const override { return value > static_cast<double>(n); }
    double value;
};

// Written "1"/"0". Read after trimming and ignoring case: "1", "-1" and "true" give true, "0" and "false"
// false; any other number gives true when it is not zero; a text without digits leaves the value.
template <>
class Typed<bool> : public Base {
public:
    Typed(const std::string& name, const bool& initial) : Base(name), value(initial) {}
    std::string toString() const override { return value ? "1" : "0"; }
    Base& fromString(const std::string& text) override;
    bool lessThan(int n) const override { return (value ? 1 : 0) < n; }
    bool greaterThan(int n) const override { return (value ? 1 : 0) > n; }
    bool value;
};

class String : public Base {
public:
    explicit String(const std::string& name) : Base(name) {}
    std::string toString() const override { return value; }
    Base& fromString(const std::string& text) override
    {
        value = text;
        return *this;
    }
    bool lessThan(int) const override { return false; }
    bool greaterThan(int) const override { return false; }
    std::string value;
};

class IConverter {
public:
    virtual ~IConverter() = default;
    // Positions the converter inside the element; false when there is none.
    virtual bool enter(const std::string& name) = 0;
    virtual bool leave(const std::string& name) = 0;
    // Whether a further element of the name last left follows.
    virtual bool hasMore() = 0;
    virtual bool convert(Base& member) = 0;
};

class ToXml : public IConverter {
public:
    ToXml();
    bool enter(const std::string& name) override;
    bool leave(const std::string& name) override;
    bool hasMore() override { return false; }
    bool convert(Base& member) override;

    PugiXmlDocument& document() { return document_; }

private:
    PugiXmlDocument document_;
    pugi::xml_node current_;
};

class FromXml : public IConverter {
public:
    // A text that does not parse leaves the document empty: every enter then fails.
    explicit FromXml(const std::string& text);
    bool enter(const std::string& name) override;
    bool leave(const std::string& name) override;
    bool hasMore() override { return more_; }
    bool convert(Base& member) override;

private:
    PugiXmlDocument document_;
    pugi::xml_node current_;
    bool more_ = false;
};

}  // namespace vms_common::nvpacket_api::reflection
