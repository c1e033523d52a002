#include "client/views/search/event_text_translation.h"

#include <QRegularExpression>
#include <QString>

#include "common/base/text/text_conversions.h"
#include "common/translator/translator_interface.h"

namespace {

// QRegularExpression rather than std::regex: libstdc++'s matcher recurses once per character, so a long
// outside text could exhaust the stack.
const QRegularExpression& eventTextObjectTypePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(Line|Zone|Left Object).*Type"));
    return pattern;
}

const QRegularExpression& eventTextAnalyticsWordPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(Line|Zone|Left Object)"));
    return pattern;
}

}  // namespace

void translateObjectType(const vms_common::kova_core_client::ITranslator& translator, std::string& text)
{
    const std::string marker = "Type=";
    const size_t found = text.find(marker);
    if (found != std::string::npos) {
        const size_t start = found + marker.size();
        const size_t comma = text.find(',', start);
        const std::string type = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        kova::stringReplaceInPlace(text, type, translator.translate("Dorsk", type), true);
    }
    kova::stringReplaceInPlace(text, "Text", translator.translate("Dorsk", "Text"), true);
    kova::stringReplaceInPlace(text, "Type", translator.translate("Dorsk", "Type"), true);
}

std::string translateEventDetails(const vms_common::kova_core_client::ITranslator& translator,
                                  const std::string& details)
{
    std::string translated = details;
    if (eventTextObjectTypePattern().match(QString::fromStdString(translated)).hasMatch()) {
        translateObjectType(translator, translated);
    }
    const QRegularExpressionMatch word = eventTextAnalyticsWordPattern().match(QString::fromStdString(translated));
    if (word.hasMatch()) {
        const std::string group = word.captured(1).toStdString();
        kova::stringReplaceInPlace(translated, group, translator.translate("Signal", group), true);
    }
    return translator.translate("Signal", translated);
}

std::string translateEventText(const vms_common::kova_core_client::ITranslator& translator, const std::string& text)
{
    const size_t open = text.find('(');
    const std::string name = text.substr(0, open);
    std::string result = translator.translate("Signal", name);
    if (open == std::string::npos) {
        return result;
    }
    // The details run from the first "(" to the last ")" after it, or to the end; what follows stays.
    const size_t close = text.rfind(')');
    const size_t end = close != std::string::npos && close > open ? close : text.size();
    result += '(';
    result += translateEventDetails(translator, text.substr(open + 1, end - open - 1));
    result += text.substr(end);
    return result;
}
