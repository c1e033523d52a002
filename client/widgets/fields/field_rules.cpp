/*
 * Builds small closures that judge a field's text and answer with a translated reason, or with a
 * null QString when the text passes. The factory functions capture their limits by value, so a
 * rule can outlive the call that made it. Number checks go through one strict digit parser, which
 * the IPv4 branch of the host check uses too. Host text is sorted by its characters first: a colon
 * means IPv6, digits and dots alone mean IPv4, and the rest is split into name labels. Nothing
 * here keeps state between calls.
 */
#include "client/widgets/fields/field_rules.h"

#include <QCoreApplication>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <utility>

namespace {

QString fieldRulesTr(const char* text)
{
    return QCoreApplication::translate("FieldRules", text);
}

// A whole number of digits, with a leading "-" where negatives are allowed; false for anything else (blanks,
// "+", a decimal point, more digits than a 64-bit number holds).
bool fieldRulesParse(const QString& text, bool negative, int64_t& value)
{
    // Nineteen digits are the most a signed 64-bit value has; longer input is refused even when
    // the extra digits are leading zeros.
    if (text.isEmpty() || text.size() > 19 + (negative ? 1 : 0)) {
        return false;
    }
    int start = 0;
    if (negative && text.at(0) == QLatin1Char('-')) {
        start = 1;
    }
    // Refuses a lone "-".
    if (start == text.size()) {
        return false;
    }
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) {
            return false;
        }
    }
    // The loop above is needed because toLongLong itself tolerates surrounding blanks and a "+".
    // What remains for ok to catch is overflow: 9223372036854775808 has 19 digits but is one too
    // large.
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

bool fieldRulesIsLabel(const QString& label)
{
    // An empty label is refused here, which is how "a..b" fails after the split.
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
        label.endsWith(QLatin1Char('-'))) {
        return false;
    }
    for (const QChar c : label) {
        // An internationalised name is typed in its own letters; the resolver takes its encoded form.
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                            (c.unicode() > 0x7f && c.isLetterOrNumber());
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !digit && c != QLatin1Char('-')) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString fieldEmptyReason(const QString& what)
{
    return fieldRulesTr("%1 can't be empty: type a name").arg(what);
}

QString fieldTooLongReason(const QString& what, int most)
{
    return fieldRulesTr("%1 is too long: at most %2 characters").arg(what).arg(most);
}

QString fieldTakenReason(const QString& what, const QString& name)
{
    // The two-argument arg() fills both places in one pass, so a typed name containing "%1" is
    // shown as typed.
    return fieldRulesTr("%1 \"%2\" already exists: choose another").arg(what, name);
}

QString fieldNumberReason(const QString& what, int64_t least, int64_t most)
{
    return fieldRulesTr("%1 must be a whole number from %2 to %3").arg(what).arg(least).arg(most);
}

QString fieldLineBreakReason(const QString& what)
{
    return fieldRulesTr("%1 can't hold a line break").arg(what);
}

bool fieldIsHost(const QString& text)
{
    // Blanks at either end are refused, not trimmed as in fieldNameRule.
    if (text.isEmpty() || text.trimmed() != text) {
        return false;
    }
    // An IPv6 address in its text form, as the system reads it.
    if (text.contains(QLatin1Char(':'))) {
        // Characters outside Latin-1 turn into "?", which inet_pton refuses. The check for '\0'
        // matters because inet_pton stops at the first one and would judge only the text before
        // it.
        const QByteArray bytes = text.toLatin1();
        in6_addr address{};
        return text.size() <= 45 && !bytes.contains('\0') && inet_pton(AF_INET6, bytes.constData(), &address) == 1;
    }
    // A text of digits and dots is an IPv4 address: four numbers of 0 to 255 without leading zeros.
    bool numeric = true;
    for (const QChar c : text) {
        numeric = numeric && (c.isDigit() || c == QLatin1Char('.'));
    }
    if (numeric) {
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() != 4) {
            return false;
        }
        for (const QString& part : parts) {
            int64_t value = 0;
            // Split keeps empty parts, so "1..2.3" gets as far as this and fails in the parser.
            // "0" passes, "010" does not.
            if (!fieldRulesParse(part, false, value) || value > 255 || (part.size() > 1 && part.startsWith('0'))) {
                return false;
            }
        }
        return true;
    }
    if (text.size() > kFieldHostMostCharacters) {
        return false;
    }
    // One closing dot, as in "example.com.", is dropped before the split. A lone "." leaves one
    // empty label and is refused.
    const QString name = text.endsWith(QLatin1Char('.')) ? text.left(text.size() - 1) : text;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (!fieldRulesIsLabel(label)) {
            return false;
        }
    }
    return true;
}

FieldRule fieldNameRule(const QString& what, int most, FieldNameTaken taken)
{
    return [what, most, taken = std::move(taken)](const QString& text) {
        const QString name = text.trimmed();
        if (name.isEmpty()) {
            return fieldEmptyReason(what);
        }
        if (name.size() > most) {
            return fieldTooLongReason(what, most);
        }
        // Asked last, so the callback sees only a non-empty name within the limit. Whatever it
        // captured by reference must live as long as the rule.
        if (taken && taken(name)) {
            return fieldTakenReason(what, name);
        }
        return QString();
    };
}

FieldRule fieldTextRule(const QString& what, int most, const QString& forbidden)
{
    return [what, most, forbidden](const QString& text) {
        if (text.size() > most) {
            return fieldTooLongReason(what, most);
        }
        // With an empty forbidden list only the length is checked.
        for (const QChar c : text) {
            if (forbidden.contains(c)) {
                return fieldRulesTr("%1 can't hold any of %2").arg(what, forbidden);
            }
        }
        return QString();
    };
}

FieldRule fieldNumberRule(const QString& what, int64_t least, int64_t most, bool optional)
{
    return [what, least, most, optional](const QString& text) {
        if (text.isEmpty() && optional) {
            return QString();
        }
        int64_t value = 0;
        // The parser runs first, so value is compared only once it holds a parsed number. With
        // least at 0 a "-" is refused outright, even in "-0".
        if (!fieldRulesParse(text, least < 0, value) || value < least || value > most) {
            return fieldNumberReason(what, least, most);
        }
        return QString();
    };
}

FieldRule fieldPortRule(const QString& what, bool optional)
{
    return fieldNumberRule(what, 0, kFieldPortMost, optional);
}

FieldRule fieldHostRule(const QString& what, bool optional)
{
    return [what, optional](const QString& text) {
        if (text.isEmpty()) {
            return optional ? QString() : fieldRulesTr("%1 can't be empty: type an address").arg(what);
        }
        // Tested ahead of fieldIsHost, which would also refuse the text, so that the user reads
        // about the length.
        if (text.size() > kFieldHostMostCharacters) {
            return fieldTooLongReason(what, kFieldHostMostCharacters);
        }
        if (!fieldIsHost(text)) {
            return fieldRulesTr("%1 is not a valid address: type an IP address or a host name").arg(what);
        }
        return QString();
    };
}

FieldRule fieldRules(std::vector<FieldRule> rules)
{
    return [rules = std::move(rules)](const QString& text) {
        for (const FieldRule& rule : rules) {
            // Calling an empty std::function throws, so unset entries are skipped. Order matters:
            // the earliest refusal is the one shown.
            if (rule) {
                QString reason = rule(text);
                if (!reason.isEmpty()) {
                    return reason;
                }
            }
        }
        return QString();
    };
}
