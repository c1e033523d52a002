// The account fields of the user administration.
//
// ValidatorPassword is the field in which an operator types a new password: besides the base checks it
// applies the password rules, refuses a password that shares three consecutive characters with the user
// name, and (on request) one the user has had before. Screens that only take a server account's password
// turn the rules off.
//
//   password_ = ValidatorPassword(ui->password, ui->passwordErr, ui->passwordOk, true, true, true, nullptr, 1);
//   password_.setUser(user.name, user.passwordHistory);   // reconnects the live validation
//
// ValidatorUserName is a line-edit field that refuses the characters user names must not hold.
//
// Both check the current text even when it equals the loaded one, so a stored value that breaks a rule
// shows its error right after loading. UI thread only.
#pragma once

#include "client/widgets/fields/validator_kinds.h"

#include <string>
#include <vector>

// A line edit whose live validation waits for the move into the screen's member or setUser.
class ValidatorPassword : public ValidatorLineEdit {
public:
    ValidatorPassword() = default;
    // Does not connect the live validation; that comes with the move into the screen's member or setUser.
    ValidatorPassword(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required, bool checkHistory,
                      bool checkRules, UniqueCheck uniqueCheck, int32_t mode);
    ValidatorPassword(const ValidatorPassword& other);
    ValidatorPassword(ValidatorPassword&& other);
    ValidatorPassword& operator=(const ValidatorPassword& other);
    ValidatorPassword& operator=(ValidatorPassword&& other);
    ~ValidatorPassword() override;

    // The user whose password this is, and the hashes (crypto::hashPassword) of the user's earlier
    // passwords; reconnects the live validation.
    void setUser(const std::string& userName, const std::vector<std::string>& history);

    // The base checks; then, with the rules on, the broken rules (one line each, in the order length,
    // upper-case letter, number, symbol), "Password has too many similarities with username" and "Password
    // has been used previously, please choose another". Without a user name only the rules apply.
    ErrorText errorText() const override;

    const std::string& userName() const { return userName_; }
    bool checksHistory() const { return checkHistory_; }
    bool checksRules() const { return checkRules_; }

private:
    bool checkHistory_ = false;
    bool checkRules_ = true;
    std::string userName_;
    std::vector<std::string> history_;  // hashed passwords; wiped when released
};

class ValidatorUserName : public ValidatorLineEdit {
public:
    // The characters a user name must not hold, in the order the message lists them.
    static const QString& forbiddenCharacters();

    ValidatorUserName() = default;
    // A name rule worded "Username" (setNameRule; a field of another name words its own).
    ValidatorUserName(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                      UniqueCheck uniqueCheck, int32_t mode);
    ValidatorUserName(const ValidatorUserName& other) = default;
    ValidatorUserName(ValidatorUserName&& other) = default;
    ValidatorUserName& operator=(const ValidatorUserName& other) = default;
    ValidatorUserName& operator=(ValidatorUserName&& other) = default;

    // The base checks (the name rule: empty, too long, taken), then "Username can't have one of the following
    // characters <>:"\/«»?*|" when the text holds one of them.
    ErrorText errorText() const override;
};
