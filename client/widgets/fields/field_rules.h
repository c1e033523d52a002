// The rules a setup field's input must keep, each as a function from the text typed to the reason it is
// refused, in the words the field shows under itself: an empty reason means the text is taken. The field
// itself is bound by FieldCheck (client/widgets/inputs/field_check.h); the rules are plain functions so that
// every kind of field (and a controller that checks before it sends) words one refusal the same way.
//
//   const FieldRule name = fieldNameRule(tr("Camera name"), kFieldNameMostCharacters,
//                                        [&](const QString& text) { return isTaken(text); });
//   name(QString());          // "Camera name can't be empty: type a name"
//   fieldPortRule(tr("Port"))(QStringLiteral("70000"));   // "Port must be a whole number from 0 to 65535"
//
// Texts are translated in the context "FieldRules". Any thread (no widget is touched).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The reason a text is refused; empty when it is taken.
using FieldRule = std::function<QString(const QString& text)>;
// Whether a name is taken by another item than the one edited.
using FieldNameTaken = std::function<bool(const QString& name)>;

// The most characters of a name or other free text where nothing narrower is set.
inline constexpr int kFieldNameMostCharacters = 256;
// The most characters of a host: a name (its labels of at most 63 characters each) or an address.
inline constexpr int kFieldHostMostCharacters = 255;
inline constexpr int64_t kFieldPortMost = 65535;

// A required name, judged as it is kept, without the blanks around it: not empty, at most `most`
// characters, and not taken when `taken` is set (asked with the trimmed name; "<what> "<name>" already
// exists: choose another"). Every name a setup page takes goes through this rule, so that one name is
// refused alike on every page.
FieldRule fieldNameRule(const QString& what, int most = kFieldNameMostCharacters, FieldNameTaken taken = {});
// An optional text of at most `most` characters, none of whose characters is in `forbidden` (their list is
// given in the reason).
FieldRule fieldTextRule(const QString& what, int most = kFieldNameMostCharacters, const QString& forbidden = {});
// A whole number from `least` to `most` (digits only, an optional leading "-" where `least` is negative);
// an empty text is refused unless `optional`.
FieldRule fieldNumberRule(const QString& what, int64_t least, int64_t most, bool optional = false);
// A TCP or UDP port: a whole number from 0 to 65535.
FieldRule fieldPortRule(const QString& what, bool optional = false);
// An IPv4 or IPv6 address, or a host name (letters, non-ASCII ones included, digits and "-" in dot-separated
// labels of at most 63 characters, none starting or ending with "-"), of at most kFieldHostMostCharacters
// characters; an empty text is refused unless `optional`.
FieldRule fieldHostRule(const QString& what, bool optional = false);
// The first of the rules that refuses the text; empty when all take it.
FieldRule fieldRules(std::vector<FieldRule> rules);

// The parts of the rules, for fields whose other checks are their own.
QString fieldEmptyReason(const QString& what);
QString fieldTooLongReason(const QString& what, int most);
QString fieldTakenReason(const QString& what, const QString& name);
QString fieldNumberReason(const QString& what, int64_t least, int64_t most);
// For a text that cannot carry a line break (a line of a settings text).
QString fieldLineBreakReason(const QString& what);
// Whether the text is an IPv4 or IPv6 address or a host name as fieldHostRule takes it.
bool fieldIsHost(const QString& text);
