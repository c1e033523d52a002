// kova::TDateTime::toString and the user's locale items it uses. The patterns and the AM/PM designators
// come from ICU for the user's default locale; ICU's pattern letters are translated into the letters
// toString reads (ICU "a" is the designator "tt").
#include "common/system/datetime/date_time.h"

#include "common/system/datetime/date_time_civil.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace kova {

namespace {

constexpr int kLocaleMaxPatternRuns = 64;
const char kUnreadableItem[] = "----";
// U+202F in UTF-8.
const char kNarrowNoBreakSpace[] = "\xE2\x80\xAF";

std::string toUtf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// ICU's pattern letters in the letters of the user's locale patterns that toString reads. Quoted parts
// stay as they are.
std::string translateIcuPattern(const std::string& icu)
{
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < icu.size(); ++i) {
        const char c = icu[i];
        if (c == '\'') {
            quoted = !quoted;
            out.push_back(c);
            continue;
        }
        if (quoted) {
            out.push_back(c);
            continue;
        }
        // Newer locale data puts a narrow no-break space before the day half ("5:56:40\u202FAM"). Many
        // fonts, the pictures' own text among them, have no glyph for it, and texts written to files and
        // sent to peers keep the plain space their readers expect.
        if (icu.compare(i, sizeof(kNarrowNoBreakSpace) - 1, kNarrowNoBreakSpace) == 0) {
            out.push_back(' ');
            i += sizeof(kNarrowNoBreakSpace) - 2;
            continue;
        }
        switch (c) {
        case 'a':
        case 'b':
        case 'B':
            // One designator field, however many letters ICU uses.
            while (i + 1 < icu.size() && icu[i + 1] == c) {
                ++i;
            }
            out += "tt";
            break;
        case 'L':
            out.push_back('M');
            break;
        case 'k':
            out.push_back('H');
            break;
        case 'K':
            out.push_back('h');
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

std::string icuPattern(const icu::DateFormat* format)
{
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format);
    if (!simple) {
        return kUnreadableItem;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return translateIcuPattern(toUtf8(pattern));
}

struct LocalePatterns {
    std::string am;
    std::string pm;
    std::string byKind[5];
};

// Read once, at first use, and only read afterwards.
const LocalePatterns& localePatterns()
{
    static const LocalePatterns patterns = [] {
        LocalePatterns p;
        p.am = localeInfo(LOCALE_ITEM_AM);
        p.pm = localeInfo(LOCALE_ITEM_PM);
        const std::string shortDate = localeInfo(LOCALE_ITEM_SHORT_DATE);
        const std::string time = localeInfo(LOCALE_ITEM_TIME_FORMAT);
        if (shortDate.empty() && time.empty()) {
            return p;
        }
        p.byKind[0] = shortDate + " " + time;
        p.byKind[1] = withMilliseconds(p.byKind[0]);
        p.byKind[2] = shortDate;
        p.byKind[3] = time;
        p.byKind[4] = withMilliseconds(time);
        return p;
    }();
    return patterns;
}

// Length of the UTF-8 sequence that starts with the byte c (1 for stray bytes).
size_t utf8Length(unsigned char c)
{
    if (c >= 0xF0 && c < 0xF8) {
        return 4;
    }
    if (c >= 0xE0) {
        return c < 0xF0 ? 3 : 1;
    }
    if (c >= 0xC0) {
        return 2;
    }
    return 1;
}

// The first `count` characters (not bytes) of a UTF-8 text.
std::string firstCharacters(const std::string& text, size_t count)
{
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) {
        pos += utf8Length(static_cast<unsigned char>(text[pos]));
    }
    return text.substr(0, std::min(pos, text.size()));
}

}  // namespace

std::string localeInfo(uint32_t item)
{
    const icu::Locale& locale = icu::Locale::getDefault();
    if (locale.isBogus() || locale.getName()[0] == '\0') {
        return std::string();
    }
    UErrorCode status = U_ZERO_ERROR;
    switch (item) {
    case LOCALE_ITEM_AM:
    case LOCALE_ITEM_PM: {
        icu::DateFormatSymbols symbols(locale, status);
        if (U_FAILURE(status)) {
            return kUnreadableItem;
        }
        int32_t count = 0;
        const icu::UnicodeString* designators = symbols.getAmPmStrings(count);
        const int32_t index = item == LOCALE_ITEM_AM ? 0 : 1;
        return designators && count > index ? toUtf8(designators[index]) : std::string(kUnreadableItem);
    }
    case LOCALE_ITEM_SHORT_DATE: {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
        return icuPattern(format.get());
    }
    case LOCALE_ITEM_TIME_FORMAT: {
        std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
        return icuPattern(format.get());
    }
    default:
        return kUnreadableItem;
    }
}

namespace details {

std::string formatWithLocalePattern(const TDateTime& value, const std::string& pattern, const std::string& am,
                                    const std::string& pm)
{
    std::string out;
    formatWithLocalePatternInto(out, value, pattern, am, pm);
    return out;
}

void formatWithLocalePatternInto(std::string& out, const TDateTime& value, const std::string& pattern,
                                 const std::string& am, const std::string& pm)
{
    out.clear();
    bool literal = false;
    size_t pos = 0;
    int entries = 0;
    while (pos < pattern.size() && entries < kLocaleMaxPatternRuns) {
        const char c = pattern[pos];
        if (c == '\'') {
            literal = !literal;
            ++pos;
            continue;
        }
        const size_t charLength = std::min(utf8Length(static_cast<unsigned char>(c)), pattern.size() - pos);
        ++entries;
        if (literal) {
            out.append(pattern, pos, charLength);
            pos += charLength;
            continue;
        }
        // A run of equal characters (a multi-byte character counts as one).
        size_t k = 1;
        while (pos + (k + 1) * charLength <= pattern.size() &&
               pattern.compare(pos + k * charLength, charLength, pattern, pos, charLength) == 0) {
            ++k;
        }
        const std::string character = pattern.substr(pos, charLength);
        pos += k * charLength;
        if (charLength != 1) {
            out += character;
            continue;
        }
        switch (c) {
        case 'H':
            civil::appendPaddedNumber(out, value.hour(), k);
            break;
        case 'h': {
            const int32_t h = value.hour() % 12;
            civil::appendPaddedNumber(out, h == 0 ? 12 : h, k);
            break;
        }
        case 'M':
            civil::appendPaddedNumber(out, value.month(), k == 3 ? 2 : k);
            break;
        case 'd':
            civil::appendPaddedNumber(out, value.day(), k);
            break;
        case 'm':
            civil::appendPaddedNumber(out, value.minute(), k);
            break;
        case 's':
            civil::appendPaddedNumber(out, value.second(), k);
            break;
        case 'z':
            civil::appendPaddedNumber(out, value.millisecond(), k);
            break;
        case 'y':
            civil::appendPaddedNumber(out, k == 2 ? value.year() % 100 : value.year(), k);
            break;
        case 't': {
            const std::string& designator = value.hour() < 12 ? am : pm;
            out += firstCharacters(designator, k == 1 ? 1 : 8);
            break;
        }
        default:
            out.push_back(c);
            break;
        }
    }
}

}  // namespace details

std::string TDateTime::toString(int kind) const
{
    if (kind < 0 || kind > 4) {
        return std::string();
    }
    const LocalePatterns& patterns = localePatterns();
    return details::formatWithLocalePattern(*this, patterns.byKind[kind], patterns.am, patterns.pm);
}

void TDateTime::toStringInto(std::string& out, int kind) const
{
    if (kind < 0 || kind > 4) {
        out.clear();
        return;
    }
    const LocalePatterns& patterns = localePatterns();
    details::formatWithLocalePatternInto(out, *this, patterns.byKind[kind], patterns.am, patterns.pm);
}

}  // namespace kova
