#include "common/translator/translator.h"

#include <QCoreApplication>
#include <QString>

#include <string>
#include <unordered_map>

namespace ryx {

namespace details {
extern const TranslatorRow kTranslatorRows[];
extern const size_t kTranslatorRowCount;
}  // namespace details

namespace {

// The keys are unique, so one hash lookup gives the same row as searching the table in its order.
const std::unordered_map<std::string_view, const char*>& translatorIndex()
{
    static const std::unordered_map<std::string_view, const char*> index = [] {
        std::unordered_map<std::string_view, const char*> built;
        built.reserve(details::kTranslatorRowCount);
        for (size_t i = 0; i < details::kTranslatorRowCount; ++i) {
            built.emplace(details::kTranslatorRows[i].key, details::kTranslatorRows[i].source);
        }
        return built;
    }();
    return index;
}

// The catalogue context of a caller's context; null when it is used as given.
const char* translatorMappedContext(std::string_view context)
{
    if (context == "function" || context == "functions") {
        return "UserGroupFunctions";
    }
    if (context == "fixedlayout" || context == "fixedLayouts") {
        return "Layout";
    }
    return nullptr;
}

}  // namespace

std::string Translator::translate(std::string_view context, const std::string& text) const
{
    const char* source = sourceText(text);
    const char* mapped = translatorMappedContext(context);
    // Qt takes the context as a C string; a view need not end where the context does.
    const std::string ownContext = mapped ? std::string() : std::string(context);
    const char* qtContext = mapped ? mapped : ownContext.c_str();
    const QString translated = QCoreApplication::translate(qtContext, source ? source : text.c_str(), nullptr, -1);
    return utf8Text(translated);
}

// The UTF-8 text of a translation. Nearly every text is ASCII, whose UTF-8 bytes are its characters: those
// are written straight into the result, without the byte array (an allocation, a copy and two reference
// counts) of QString's own conversion, which every other text takes.
std::string Translator::utf8Text(const QString& text)
{
    const auto* characters = reinterpret_cast<const char16_t*>(text.constData());
    const size_t length = static_cast<size_t>(text.size());
    std::string bytes(length, '\0');
    // One pass that narrows every character and gathers their bits, with no branch per character (so it
    // runs many characters a step); a text with any character past ASCII is converted again by Qt.
    // Written through a pointer held here: a store through the string's own accessor may change what it
    // points at, as far as the compiler knows, which made it reload the pointer for every character and
    // left the loop one character a step.
    char* const out = bytes.data();
    char16_t seen = 0;
    for (size_t i = 0; i < length; ++i) {
        const char16_t character = characters[i];
        seen |= character;
        out[i] = static_cast<char>(character);
    }
    if (seen >= 0x80) {
        return text.toUtf8().toStdString();
    }
    return bytes;
}

const char* Translator::sourceText(std::string_view text)
{
    const auto& index = translatorIndex();
    const auto found = index.find(text);
    return found == index.end() ? nullptr : found->second;
}

const TranslatorRow* Translator::rows()
{
    return details::kTranslatorRows;
}

size_t Translator::rowCount()
{
    return details::kTranslatorRowCount;
}

}  // namespace ryx
