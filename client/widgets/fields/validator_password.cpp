/*
 * Judges the text of a password field and of a user name field. The password verdict runs in
 * stages, each ending the check at its first error: base checks, password rules, similarity with
 * the user name, then the hash lookup in the earlier passwords. setUser supplies the name and the
 * hashes that the last two stages need. The plain password and its hash live in local strings that
 * are wiped on scope exit, and the stored hashes are wiped before they are replaced or destroyed.
 */
#include "client/widgets/fields/validator_password.h"

#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/fields/field_rules.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/passwords/password_rules.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// Clearing the vector destroys the strings without overwriting their characters, so each one is
// wiped first.
void validatorPasswordWipe(std::vector<std::string>& texts)
{
    for (std::string& text : texts) {
        crypto::wipe(text);
    }
    texts.clear();
}

// Wipes a secret copy when the scope ends, however it ends.
class ValidatorPasswordScrub {
public:
    // Holds a reference, so the string must be declared before the scrubber: locals are destroyed
    // in reverse order, and the wipe then still finds a living string.
    explicit ValidatorPasswordScrub(std::string& text) : text_(text) {}
    ~ValidatorPasswordScrub() { crypto::wipe(text_); }
    ValidatorPasswordScrub(const ValidatorPasswordScrub&) = delete;
    ValidatorPasswordScrub& operator=(const ValidatorPasswordScrub&) = delete;

private:
    std::string& text_;
};

}  // namespace

// ---- ValidatorPassword ------------------------------------------------------------------------------

ValidatorPassword::ValidatorPassword(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                                     bool checkHistory, bool checkRules, UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorLineEdit(Unconnected{}, lineEdit, errorLabel, statusLabel, required, std::move(uniqueCheck), mode),
      checkHistory_(checkHistory), checkRules_(checkRules)
{
}

ValidatorPassword::ValidatorPassword(const ValidatorPassword& other)
    : ValidatorLineEdit(other), checkHistory_(other.checkHistory_), checkRules_(other.checkRules_),
      userName_(other.userName_), history_(other.history_)
{
}

// Base and members start in their default state, so the assignment finds an empty history_ to wipe
// and takes over everything else.
ValidatorPassword::ValidatorPassword(ValidatorPassword&& other) : ValidatorLineEdit()
{
    *this = std::move(other);
}

ValidatorPassword& ValidatorPassword::operator=(const ValidatorPassword& other)
{
    // Without this guard a self-assignment would wipe history_ and then copy the emptied list onto
    // itself.
    if (this != &other) {
        userName_ = other.userName_;
        validatorPasswordWipe(history_);
        history_ = other.history_;
        checkHistory_ = other.checkHistory_;
        checkRules_ = other.checkRules_;
    }
    // Comes after the own fields, so that the reset() ending a ValidatorWidget assignment finds
    // the new user name, history and switches in place.
    ValidatorLineEdit::operator=(other);
    return *this;
}

ValidatorPassword& ValidatorPassword::operator=(ValidatorPassword&& other)
{
    if (this != &other) {
        userName_ = std::move(other.userName_);
        // A moved-from string has an unspecified value, so the source is emptied explicitly.
        other.userName_.clear();
        validatorPasswordWipe(history_);
        history_ = std::move(other.history_);
        other.history_.clear();
        checkHistory_ = other.checkHistory_;
        checkRules_ = other.checkRules_;
    }
    ValidatorLineEdit::operator=(std::move(other));
    return *this;
}

ValidatorPassword::~ValidatorPassword()
{
    validatorPasswordWipe(history_);
}

void ValidatorPassword::setUser(const std::string& userName, const std::vector<std::string>& history)
{
    userName_ = userName;
    validatorPasswordWipe(history_);
    history_ = history;
    reset();
}

ValidatorWidget::ErrorText ValidatorPassword::errorText() const
{
    ErrorText base = ValidatorWidget::errorText();
    // A clean base verdict does not end the check: the base also gives it for text equal to the
    // reference value, and the password rules must still judge that text.
    if (base.isError || !checkRules_) {
        return base;
    }
    std::string password = value().toString().toStdString();
    const ValidatorPasswordScrub scrubPassword(password);
    if (const std::optional<std::string> broken = kova::checkPasswordRules(password, "\n")) {
        return {QString::fromStdString(*broken), true};
    }
    // Without a user name the history lookup is skipped too, even with checkHistory_ set.
    if (userName_.empty()) {
        return {};
    }
    if (kova::hasCommonTriple(userName_, password)) {
        return {QCoreApplication::translate("QObject", "Password has too many similarities with username"), true};
    }
    if (checkHistory_) {
        std::string hash = crypto::hashPassword(password);
        const ValidatorPasswordScrub scrubHash(hash);
        // Hashes are compared as whole strings, which relies on hashPassword giving equal output
        // for equal passwords.
        if (std::find(history_.begin(), history_.end(), hash) != history_.end()) {
            return {QCoreApplication::translate("QObject", "Password has been used previously, please choose another"),
                    true};
        }
    }
    return {};
}

// ---- ValidatorUserName ------------------------------------------------------------------------------

const QString& ValidatorUserName::forbiddenCharacters()
{
    // The static string lives until the program ends, so callers may keep the returned reference.
    static const QString characters = QString::fromUtf8("<>:\"\\/\u00ab\u00bb?*|");
    return characters;
}

ValidatorUserName::ValidatorUserName(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                                     UniqueCheck uniqueCheck, int32_t mode)
    : ValidatorLineEdit(lineEdit, errorLabel, statusLabel, required, std::move(uniqueCheck), mode)
{
    setNameRule(QCoreApplication::translate("QObject", "Username"));
}

ValidatorWidget::ErrorText ValidatorUserName::errorText() const
{
    ErrorText base = ValidatorLineEdit::errorText();
    if (base.isError) {
        return base;
    }
    // One bracket expression of the forbidden characters, compiled once.
    static const QRegularExpression forbidden(QStringLiteral("[") + QRegularExpression::escape(forbiddenCharacters()) +
                                              QStringLiteral("]"));
    // A match anywhere in the text is enough: "ann/b" is refused for its slash. The escaping keeps
    // the backslash a plain member of the bracket expression.
    if (value().toString().contains(forbidden)) {
        return {QCoreApplication::translate("QObject", "Username can't have one of the following characters "
                                                       "<>:\"\\/\u00ab\u00bb?*|"),
                true};
    }
    return {};
}
