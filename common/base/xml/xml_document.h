// The program's XML document: a pugixml document that starts with an XML declaration, remembers one
// root element and offers short helpers to build, search, print and parse it. Parsing and printing are
// pugixml's own; nothing here changes their rules.
//
//   PugiXmlDocument doc("cfg");                       // <?xml version="1.0" encoding="UTF-8"?><cfg/>
//   PugiXmlDocument::addString(doc.addRootChild("server"), "host", host, false);
//   std::string text = doc.toString(pugi::format_raw);
//
//   PugiXmlDocument in;
//   if (!in.loadString(text, pugi::parse_default)) { ...reject and log... }
//   std::string host = PugiXmlDocument::findPathValue(in.currentRoot(), "server", "host");
//
// Every operation given a null node returns a null node or does nothing. Text that comes from outside
// is only ever put into nodes and attributes, so it is escaped (or kept in CDATA) by pugixml.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

// Collects saved XML in a text.
class PugiXmlStringWriter : public pugi::xml_writer {
public:
    ~PugiXmlStringWriter() override = default;
    void write(const void* data, size_t size) override;

    std::string text;
};

class PugiXmlDocument : public pugi::xml_document {
public:
    // An empty document holding only the declaration (version "1.0", encoding "UTF-8"); no root.
    PugiXmlDocument();
    // The same, then root(rootName) unless the name is empty.
    explicit PugiXmlDocument(const std::string& rootName);
    // With the given encoding text in the declaration.
    PugiXmlDocument(const std::string& rootName, const std::string& encoding);
    // A root element named like the node, holding deep copies of the node's children in order.
    explicit PugiXmlDocument(const pugi::xml_node& node);
    // Copies print the other document and parse the text again; root is then the first node.
    PugiXmlDocument(const PugiXmlDocument& other);
    PugiXmlDocument& operator=(const PugiXmlDocument& other);
    ~PugiXmlDocument();

    // Appends a new element to the document and remembers it as root.
    pugi::xml_node createRoot(const std::string& name);
    // The remembered root; else the first top-level element of that name; else a new one. Remembered.
    pugi::xml_node root(const std::string& name);
    // The remembered root (null when none).
    pugi::xml_node currentRoot() const { return root_; }
    // Appends an element to the remembered root; null when there is no root.
    pugi::xml_node addRootChild(const std::string& name);

    // Appends an element to the parent; null when the parent is null.
    static pugi::xml_node addElement(pugi::xml_node parent, const std::string& name);
    // Appends an element holding the text as one CDATA section (cdata) or plain character data, and
    // returns the element.
    static pugi::xml_node addText(pugi::xml_node parent, const std::string& name, const char* text, bool cdata);
    static pugi::xml_node addString(pugi::xml_node parent, const std::string& name, const std::string& text,
                                    bool cdata);
    // Appends an element holding "true" or "false" and returns its character-data node.
    static pugi::xml_node addBool(pugi::xml_node parent, const std::string& name, bool value);
    // Appends an element holding the value in plain decimal; returns the element (null for a null parent).
    static pugi::xml_node addChild(pugi::xml_node parent, const std::string& name, int32_t value, bool cdata);
    static pugi::xml_node addChild(pugi::xml_node parent, const std::string& name, uint64_t value, bool cdata);
    // Appends a declaration node with version "1.0" and the given encoding.
    void addDeclaration(const std::string& encoding);

    // The child name1 of the node, then for each further name that is not empty the child of that name;
    // null as soon as a step is missing.
    static pugi::xml_node findPath(pugi::xml_node node, const std::string& name1, const std::string& name2 = "",
                                   const std::string& name3 = "", const std::string& name4 = "");
    // The character data (first plain or CDATA child) of the node findPath reaches; "" when none.
    static std::string findPathValue(pugi::xml_node node, const std::string& name1, const std::string& name2 = "",
                                     const std::string& name3 = "", const std::string& name4 = "");

    // The document printed with one tab per level (pugixml's indented format) as UTF-8, or with the
    // given format flags and/or output encoding.
    std::string toString() const;
    std::string toString(unsigned int formatFlags) const;
    std::string toString(pugi::xml_encoding encoding) const;
    std::string toString(unsigned int formatFlags, pugi::xml_encoding encoding) const;
    // One node and its subtree, printed from depth 0.
    static std::string nodeToString(pugi::xml_node node, unsigned int formatFlags);
    static std::string nodeToString(pugi::xml_node node, pugi::xml_encoding encoding);

    // Each empties the document first; root is the document's first node afterwards. The result tells
    // whether the text parsed: callers reject what did not.
    pugi::xml_parse_result loadString(const std::string& text, unsigned int parseFlags = pugi::parse_default);
    pugi::xml_parse_result loadFile(const std::string& path, unsigned int parseFlags = pugi::parse_default);
    pugi::xml_parse_result loadBuffer(const void* data, size_t size, unsigned int parseFlags = pugi::parse_default);

private:
    void copyFrom(const PugiXmlDocument& other);
    template <typename Parse>
    pugi::xml_parse_result reload(Parse parse)
    {
        reset();
        pugi::xml_parse_result result = parse();
        root_ = first_child();
        return result;
    }

    pugi::xml_node root_;
};
