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

// The UTF-8 text of a translation. Nearly every text is ASCII, whose UTF-8 bytes are its characters: those
// are written straight into the result, without the byte array (an allocation, a copy and two reference
// counts) of QString's own conversion, which every other text takes.
std::string translatorUtf8(const QString& text)
{
    const QChar* characters = text.constData();
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        if (characters[i].unicode() >= 0x80) {
            return text.toUtf8().toStdString();
        }
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    for (int i = 0; i < length; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(characters[i].unicode());
    }
    return bytes;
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
    return translatorUtf8(translated);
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
