// The program's general list of text lines: line-oriented texts and files, delimiter-separated values,
// name=value settings and sorted lists of names. Texts are byte strings (UTF-8 by convention); the list
// converts no character sets. Not synchronised: one thread uses a list at a time.
//
//   kova::StringList list(kova::StringList::LowerCaseNames);
//   list.loadFromFile(path);                 // appends the file's lines
//   int port = 0;
//   if (list.getInteger("port", port)) ...   // finds "Port = 554" as well
//   list.setValue("port", 555);              // the changed line moves to the end
//   list.saveToFile(path);                   // waits for other lockers; never leaves a truncated file
//
// Line splitting: CR, LF and any pair of them (CR LF, LF CR, LF LF, CR CR) end a line; a break at the
// very end adds no empty line; the text ends at its first NUL byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova {

class StringList {
public:
    // Bit of `flags`: names of name=value lines are stored and compared in lower case.
    static constexpr int32_t LowerCaseNames = 1;

    std::vector<std::string> lines;
    std::string delimiter;  // used by setDelimitedText and join when given none
    std::string lineBreak = "\r\n";  // written between lines and after the last one by getText
    char nameValueSeparator = '=';
    int32_t flags = 0;

    StringList() = default;
    explicit StringList(int32_t flags);
    // Takes the lines as they are (no folding).
    explicit StringList(std::vector<std::string> lines);
    // Fills from the text: split at the delimiter as setDelimitedText does when it is not empty,
    // otherwise into lines as setText does.
    StringList(std::string_view text, std::string delimiter, int32_t flags = 0);
    StringList(const StringList& other) = default;
    StringList& operator=(const StringList& other) = default;
    // The source is left empty with the default settings.
    StringList(StringList&& other) noexcept;
    StringList& operator=(StringList&& other) noexcept;
    virtual ~StringList() = default;

    int count() const { return static_cast<int>(lines.size()); }

    // ---- Lines
    // Appends the line; with LowerCaseNames the part before the first separator is lower-cased.
    void add(std::string line);
    // Inserts before the index (count appends); no folding. An index outside 0..count is ignored.
    void insert(int index, const std::string& line);
    // Removes the line at the index; an index outside the list is ignored.
    void remove(int index);
    // Index of the first line equal to the text, byte for byte; -1 when none.
    int indexOf(const std::string& text) const;
    bool contains(const std::string& text) const { return indexOf(text) != -1; }
    // Every line equal to the old text becomes the new text.
    void replace(const std::string& oldText, const std::string& newText);
    // The first non-empty line containing the text; empty when none.
    std::string findContaining(const std::string& text) const;
    // Ascending by C-string comparison (unsigned bytes, up to a NUL byte).
    void sort();
    // Ascending by kova::naturalLess (digit runs by value, letters without regard to case).
    void naturalSort();

    // ---- Text
    // The lines, each followed by lineBreak; an empty list gives lineBreak alone.
    std::string getText() const;
    // The lines with the separator between them (`delimiter` when the separator is empty).
    std::string join(const std::string& separator = std::string()) const;
    void setText(std::string_view text);
    void addText(std::string_view text);
    // Fills the list with the trimmed pieces between delimiters (splitToStringList); an empty delimiter
    // means the list's own.
    void setDelimitedText(std::string_view text, const std::string& delimiter = std::string());

    // ---- Name=value
    // The name part of the line (lower-cased with LowerCaseNames), untrimmed; empty outside the list.
    std::string getName(int index) const;
    // (name, value) of the line; two empty texts outside the list.
    std::pair<std::string, std::string> getNameValue(int index) const;
    // Index of the first line whose getName equals the name, byte for byte; -1 when none.
    int indexOfName(const std::string& name) const;
    // Value of the first line whose trimmed name matches (lower-cased with LowerCaseNames); the value is
    // everything after the first separator, untrimmed. Empty when none.
    std::string getValue(const std::string& name) const;
    // True and the value when it is found and not empty; otherwise false and `value` untouched.
    bool getValue(const std::string& name, std::string& value) const;
    // True and the converted value when a non-empty value is found (a text that is no number converts
    // to 0); otherwise false and 0.
    bool getInteger(const std::string& name, int32_t& value) const;
    bool getUInt64(const std::string& name, uint64_t& value) const;
    bool getFloat(const std::string& name, float& value) const;
    // Appends name + separator + value (the name lower-cased with LowerCaseNames).
    void addNameValue(const std::string& name, const std::string& value);
    // Removes the first line indexOfName finds for the name and appends the new line at the end.
    void setValue(const std::string& name, const std::string& value);
    void setValue(const std::string& name, const char* value);
    void setValue(const std::string& name, int32_t value);
    void setValue(const std::string& name, uint64_t value);
    void setValue(const std::string& name, bool value);  // "true" / "false"
    void setValue(const std::string& name, float value);  // six decimals

    // ---- Files
    // Appends the lines of the whole file, read under the exclusive lock. lineBreak becomes "\r\n" when
    // the file's first line break is CR LF, else "\n". False (list unchanged) for a missing, unreadable
    // or empty file.
    bool loadFromFile(const std::string& path);
    // Replaces the file with getText() under the exclusive lock (waiting for other holders). False when
    // any byte could not be written; the old file then stays as it was.
    bool saveToFile(const std::string& path) const;
};

// Clears the list and adds the pieces of the text between occurrences of the separator, each trimmed of
// blanks, empty ones included; the rest after the last separator only when it is not empty. An empty
// separator gives the whole trimmed text (when not empty). ",a,,b," gives "", "a", "", "b".
void splitToStringList(std::string_view text, StringList& list, const std::string& separator);

// The lines with the separator between neighbours; no lines give the empty text.
std::string joinStrings(const StringList& list, const std::string& separator);

}  // namespace kova
