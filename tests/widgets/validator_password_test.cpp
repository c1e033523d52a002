// The account fields: the password rules with the user name and history checks, and the characters a user
// name must not hold.
#include "client/widgets/fields/validator_password.h"

#include "common/system/crypto/crypto_settings.h"
#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The table joins these texts with newlines in the order length, uppercase, number, symbol, so the
// order in which the rules report is part of what is tested. Length is counted in characters, not
// bytes: the four CJK characters below take 12 bytes in UTF-8 and are still too short.
const std::string kLength = "Password must be at least 12 characters";
const std::string kUpper = "Password must contain at least one uppercase letter";
const std::string kNumber = "Password must contain at least one number";
const std::string kSymbol = "Password must contain at least one symbol";
const std::string kSimilar = "Password has too many similarities with username";
const std::string kUsed = "Password has been used previously, please choose another";

class AccountForm : protected widgets_test::WithApp {
public:
    // The edit and the labels are children of form, which deletes them. Members are initialised in
    // declaration order, so form has to stay declared ahead of the pointers built from its
    // address.
    AccountForm() : edit(new QLineEdit(&form)), errorLabel(new QLabel(&form)), statusLabel(new QLabel(&form)) {}

    QWidget form;
    QLineEdit* edit;
    QLabel* errorLabel;
    QLabel* statusLabel;
};

std::string upper(std::string text)
{
    // The parameter is an unsigned char because std::toupper is undefined for negative values,
    // which a plain char above 127 can give.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace

TEST(ValidatorPassword, RulesNameAndHistoryTable)
{
    // 15 characters with uppercase letters, digits and dashes: it passes all four rules, so only
    // the history can refuse it.
    const std::string used = "Old-Secret-2023";
    const struct {
        const char* name;
        // "Abcdefghij1" plus ë is exactly 12 characters, the least allowed, and its only symbol is
        // the ë.
        std::string password;
        // "operator" contains "rat", so three characters in a row shared with the password are
        // enough to refuse it. The comparison respects case: "RAT" passes.
        std::string userName;
        // Holds hashes, not passwords. The entry "ab" ahead of the matching hash shows that an
        // entry which does not match is passed over and the search goes on.
        std::vector<std::string> history;
        bool checkHistory;
        // Turning this off also silences the similarity and history checks: the last row has a
        // matching hash and checkHistory set, and is still accepted.
        bool checkRules;
        std::string expected;  // "" = accepted
    } cases[] = {
        {"empty breaks all four rules in order",
         "",
         "",
         {},
         false,
         true,
         kLength + "\n" + kUpper + "\n" + kNumber + "\n" + kSymbol},
        {"lower-case letters only", "abcdefghijklmn", "", {}, false, true, kUpper + "\n" + kNumber + "\n" + kSymbol},
        {"a non-ASCII letter is a symbol", "Abcdefghij1\xc3\xab", "", {}, false, true, ""},
        {"four CJK characters are too short",
         "\xe5\xaf\x86\xe7\xa0\x81\xe5\xae\x89\xe5\x85\xa8",
         "",
         {},
         false,
         true,
         kLength + "\n" + kUpper + "\n" + kNumber},
        {"three characters of the user name", "Xx-rat-1234!", "operator", {}, false, true, kSimilar},
        {"the same characters in another case", "Xx-RAT-1234!", "operator", {}, false, true, ""},
        {"used before", used, "ann", {"ab", crypto::hashPassword(used)}, true, true, kUsed},
        {"history kept in another case does not match",
         used,
         "ann",
         {upper(crypto::hashPassword(used))},
         true,
         true,
         ""},
        {"history not asked for", used, "ann", {crypto::hashPassword(used)}, false, true, ""},
        {"no user name: neither similarity nor history", used, "", {crypto::hashPassword(used)}, true, true, ""},
        {"rules off: nothing password-specific", "op", "operator", {crypto::hashPassword("op")}, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountForm form;
        ValidatorPassword field;
        // Built as a temporary and assigned, because the constructor alone connects nothing and
        // the label would stay blank while typing. The field is not required, so that an empty
        // password reaches the password rules instead of stopping at the base check for empty
        // input.
        field = ValidatorPassword(form.edit, form.errorLabel, form.statusLabel, false, c.checkHistory, c.checkRules,
                                  nullptr, 1);
        // The name and history must be in place before the text is set, as the live validation
        // judges against them.
        field.setUser(c.userName, c.history);
        // QLineEdit signals a text change only when the text differs. The edit starts empty, so
        // without this first text the empty password would never be validated live.
        form.edit->setText(QString::fromStdString(c.password) + QStringLiteral("!"));
        form.edit->setText(QString::fromStdString(c.password));
        const ValidatorWidget::ErrorText verdict = field.errorText();
        EXPECT_EQ(verdict.message.toStdString(), c.expected);
        EXPECT_EQ(verdict.isError, !c.expected.empty());
        EXPECT_EQ(form.errorLabel->text().toStdString(), c.expected) << "shown while typing";
    }
}

TEST(ValidatorPassword, BaseChecksComeFirstAndRulesApplyToTheLoadedValue)
{
    AccountForm form;
    ValidatorPassword field(form.edit, form.errorLabel, form.statusLabel, true, false, true, nullptr, 1);
    field = ValidatorPassword(field);  // the live connection comes with the assignment
    field.setValue(QStringLiteral("Valid-Password-1"));
    form.edit->setText(QString());
    // Only the base message appears. The same empty text in a field that is not required gives the
    // four rule messages.
    EXPECT_EQ(field.errorText().message, QStringLiteral("Input can't be empty"));
    // A stored password that breaks a rule shows it at once, although it equals the loaded value.
    field.setValue(QStringLiteral("short"));
    EXPECT_EQ(form.errorLabel->text().toStdString(), kLength + "\n" + kUpper + "\n" + kNumber + "\n" + kSymbol);
}

TEST(ValidatorPassword, LiveValidationComesWithTheMoveOrSetUser)
{
    AccountForm form;
    ValidatorPassword built(form.edit, form.errorLabel, form.statusLabel, false, true, true, nullptr, 1);
    form.edit->setText(QStringLiteral("x"));
    EXPECT_FALSE(built.isChanged()) << "the constructor connects nothing";
    // setUser makes the live connection too, so a field that is never assigned still validates
    // once its user is known.
    built.setUser("ann", {});
    // The text has to differ from "x", or no change would be signalled.
    form.edit->setText(QStringLiteral("xy"));
    EXPECT_TRUE(built.isChanged());

    ValidatorPassword member;
    member = std::move(built);
    EXPECT_EQ(member.userName(), "ann");
    // The moved-from field's state is defined: no user, no widget.
    EXPECT_EQ(built.userName(), "");  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(built.widget(), nullptr);
    EXPECT_TRUE(member.checksHistory());
    std::vector<QVariant> written;
    member.onChanged([&written](const QVariant& value) { written.push_back(value); });
    // Meets all four rules, shares nothing with "ann" and has no history to match, so the change
    // is valid and is handed on.
    form.edit->setText(QStringLiteral("Quite-Long-Secret-9"));
    // setText never emits editingFinished, so leaving the edit is signalled by hand.
    emit form.edit->editingFinished();
    EXPECT_EQ(written, std::vector<QVariant>{QStringLiteral("Quite-Long-Secret-9")});
}

TEST(ValidatorUserName, ForbiddenCharactersAreRefused)
{
    const std::string message = "Username can't have one of the following characters <>:\"\\/\xc2\xab\xc2\xbb?*|";
    // Accented letters test that characters are compared, not bytes: ë is C3 AB and « is C2 AB,
    // sharing their last byte. The literals are split because a hex escape takes in every hex
    // digit after it, so the "a" of "ann" would become part of it.
    const std::pair<const char*, bool> cases[] = {
        {"ann", true},
        {"z\xc3\xab"
         "ll\xc3\xbb",
         true},  // ë and û are letters
        {"\xc2\xab"
         "ann",
         false},
        {"ann\xc2\xbb", false},
        {"a<b", false},
        {"a>b", false},
        {"dom:ann", false},
        {"\"ann\"", false},
        {"dom\\ann", false},
        {"dom/ann", false},
        {"ann?", false},
        {"a*", false},
        {"a|b", false},
        {"a[b]", true},
    };
    for (const auto& [name, accepted] : cases) {
        SCOPED_TRACE(name);
        AccountForm form;
        // Unlike the password field, this one validates live straight from its constructor.
        ValidatorUserName field(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
        form.edit->setText(QString::fromUtf8(name));
        EXPECT_EQ(field.errorText().message.toStdString(), accepted ? "" : message);
        EXPECT_EQ(form.errorLabel->text().toStdString(), accepted ? "" : message);
    }
    EXPECT_EQ(ValidatorUserName::forbiddenCharacters().size(), 11);
}

TEST(ValidatorUserName, AStoredNameWithAForbiddenCharacterShowsItsErrorOnLoad)
{
    AccountForm form;
    ValidatorUserName field(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
    // The check runs even though the text equals the loaded value.
    field.setValue(QStringLiteral("dom\\ann"));
    EXPECT_TRUE(field.errorText().isError);
    EXPECT_EQ(form.errorLabel->property("type").toString(), QStringLiteral("error"));
    // The base checks (the name rule) come first.
    form.edit->setText(QString());
    EXPECT_EQ(field.errorText().message, QStringLiteral("Username can't be empty: type a name"));
}

namespace {

// A name past 256 characters is refused with its reason, and the edit is not committed.
TEST(ValidatorUserName, ANameOfMoreThan256CharactersIsRefused)
{
    AccountForm form;
    ValidatorUserName field(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
    std::vector<QVariant> committed;
    field.onChanged([&committed](const QVariant& value) { committed.push_back(value); });
    form.edit->setText(QString(256, QLatin1Char('n')));
    EXPECT_FALSE(field.errorText().isError);
    form.edit->setText(QString(10000, QLatin1Char('n')));
    EXPECT_EQ(field.errorText().message.toStdString(), "Username is too long: at most 256 characters");
    EXPECT_EQ(form.errorLabel->text().toStdString(), "Username is too long: at most 256 characters");
    // Leaving the edit is what commits a change; the refused text must not reach the callback.
    emit form.edit->editingFinished();
    EXPECT_TRUE(committed.empty());
}

}  // namespace
