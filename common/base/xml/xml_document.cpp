#include "common/base/xml/xml_document.h"

namespace {

constexpr const char* kIndent = "\t";

pugi::xml_node appendData(pugi::xml_node element, const char* text, bool cdata)
{
    pugi::xml_node data = element.append_child(cdata ? pugi::node_cdata : pugi::node_pcdata);
    data.set_value(text);
    return data;
}

}  // namespace

void PugiXmlStringWriter::write(const void* data, size_t size)
{
    text.append(static_cast<const char*>(data), size);
}

PugiXmlDocument::PugiXmlDocument()
{
    addDeclaration("UTF-8");
}

PugiXmlDocument::PugiXmlDocument(const std::string& rootName)
{
    addDeclaration("UTF-8");
    if (!rootName.empty()) {
        root(rootName);
    }
}

PugiXmlDocument::PugiXmlDocument(const std::string& rootName, const std::string& encoding)
{
    addDeclaration(encoding);
    if (!rootName.empty()) {
        root(rootName);
    }
}

PugiXmlDocument::PugiXmlDocument(const pugi::xml_node& node)
{
    addDeclaration("UTF-8");
    if (!node) {
        return;
    }
    createRoot(node.name());
    for (pugi::xml_node child : node.children()) {
        root_.append_copy(child);
    }
}

PugiXmlDocument::PugiXmlDocument(const PugiXmlDocument& other) : pugi::xml_document()
{
    copyFrom(other);
}

PugiXmlDocument& PugiXmlDocument::operator=(const PugiXmlDocument& other)
{
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

PugiXmlDocument::~PugiXmlDocument() = default;

void PugiXmlDocument::copyFrom(const PugiXmlDocument& other)
{
    const std::string text = other.toString();
    load_string(text.c_str(), pugi::parse_default);
    root_ = first_child();
}

pugi::xml_node PugiXmlDocument::createRoot(const std::string& name)
{
    root_ = append_child(name.c_str());
    return root_;
}

pugi::xml_node PugiXmlDocument::root(const std::string& name)
{
    if (!root_) {
        root_ = child(name.c_str());
        if (!root_) {
            root_ = append_child(name.c_str());
        }
    }
    return root_;
}

pugi::xml_node PugiXmlDocument::addRootChild(const std::string& name)
{
    if (!root_) {
        return {};
    }
    return root_.append_child(name.c_str());
}

pugi::xml_node PugiXmlDocument::addElement(pugi::xml_node parent, const std::string& name)
{
    if (!parent) {
        return {};
    }
    return parent.append_child(name.c_str());
}

pugi::xml_node PugiXmlDocument::addText(pugi::xml_node parent, const std::string& name, const char* text, bool cdata)
{
    pugi::xml_node element = addElement(parent, name);
    if (element) {
        appendData(element, text ? text : "", cdata);
    }
    return element;
}

pugi::xml_node PugiXmlDocument::addString(pugi::xml_node parent, const std::string& name, const std::string& text,
                                          bool cdata)
{
    return addText(parent, name, text.c_str(), cdata);
}

pugi::xml_node PugiXmlDocument::addBool(pugi::xml_node parent, const std::string& name, bool value)
{
    pugi::xml_node element = addElement(parent, name);
    if (!element) {
        return {};
    }
    return appendData(element, value ? "true" : "false", false);
}

pugi::xml_node PugiXmlDocument::addChild(pugi::xml_node parent, const std::string& name, int32_t value, bool cdata)
{
    return addText(parent, name, std::to_string(value).c_str(), cdata);
}

pugi::xml_node PugiXmlDocument::addChild(pugi::xml_node parent, const std::string& name, uint64_t value, bool cdata)
{
    return addText(parent, name, std::to_string(value).c_str(), cdata);
}

void PugiXmlDocument::addDeclaration(const std::string& encoding)
{
    pugi::xml_node declaration = append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = encoding.c_str();
}

pugi::xml_node PugiXmlDocument::findPath(pugi::xml_node node, const std::string& name1, const std::string& name2,
                                         const std::string& name3, const std::string& name4)
{
    pugi::xml_node current = node.child(name1.c_str());
    for (const std::string* name : {&name2, &name3, &name4}) {
        if (!name->empty()) {
            current = current.child(name->c_str());
        }
    }
    return current;
}

std::string PugiXmlDocument::findPathValue(pugi::xml_node node, const std::string& name1, const std::string& name2,
                                           const std::string& name3, const std::string& name4)
{
    pugi::xml_node found = findPath(node, name1, name2, name3, name4);
    if (!found) {
        return {};
    }
    return found.child_value();
}

std::string PugiXmlDocument::toString() const
{
    return toString(pugi::format_default, pugi::encoding_utf8);
}

std::string PugiXmlDocument::toString(unsigned int formatFlags) const
{
    return toString(formatFlags, pugi::encoding_utf8);
}

std::string PugiXmlDocument::toString(pugi::xml_encoding encoding) const
{
    return toString(pugi::format_default, encoding);
}

std::string PugiXmlDocument::toString(unsigned int formatFlags, pugi::xml_encoding encoding) const
{
    PugiXmlStringWriter writer;
    save(writer, kIndent, formatFlags, encoding);
    return std::move(writer.text);
}

std::string PugiXmlDocument::nodeToString(pugi::xml_node node, unsigned int formatFlags)
{
    PugiXmlStringWriter writer;
    node.print(writer, kIndent, formatFlags, pugi::encoding_utf8, 0);
    return std::move(writer.text);
}

std::string PugiXmlDocument::nodeToString(pugi::xml_node node, pugi::xml_encoding encoding)
{
    PugiXmlStringWriter writer;
    node.print(writer, kIndent, pugi::format_default, encoding, 0);
    return std::move(writer.text);
}

pugi::xml_parse_result PugiXmlDocument::loadString(const std::string& text, unsigned int parseFlags)
{
    return reload([&] { return load_string(text.c_str(), parseFlags); });
}

pugi::xml_parse_result PugiXmlDocument::loadFile(const std::string& path, unsigned int parseFlags)
{
    return reload([&] { return load_file(path.c_str(), parseFlags, pugi::encoding_auto); });
}

pugi::xml_parse_result PugiXmlDocument::loadBuffer(const void* data, size_t size, unsigned int parseFlags)
{
    return reload([&] { return load_buffer(data, size, parseFlags, pugi::encoding_auto); });
}
