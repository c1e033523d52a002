// The name rule of the validated fields (setNameRule, setTextRule): a name is judged without its blanks, may
// not be empty, longer than its most characters or another item's, each refused with the shared reason under
// the field; a refused name is never handed on as a change; copies and moves keep the rule; a text rule
// (a host) words its own empty text.
#include "client/widgets/fields/field_rules.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"

#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A name field of a list that holds "Door" (whatever the case), loaded with "Gate".
class NameRuleForm : protected widgets_test::WithApp {
public:
    NameRuleForm()
    {
        edit = new QLineEdit(&form);
        errorLabel = new QLabel(&form);
        statusLabel = new QLabel(&form);
    }

    static bool unique(const std::string& name)
    {
        asked.push_back(name);
        return QString::fromStdString(name).compare(QStringLiteral("Door"), Qt::CaseInsensitive) != 0;
    }

    // Typed as the operator types it, then left: the field hands on a valid change.
    void typeAndLeave(const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }

    QWidget form;
    QLineEdit* edit;
    QLabel* errorLabel;
    QLabel* statusLabel;
    static std::vector<std::string> asked;
};

std::vector<std::string> NameRuleForm::asked;

struct NameRuleCase {
    const char* name;
    QString typed;
    const char* reason;  // "" = taken and handed on
};

TEST(ValidatorNameRule, EveryNameIsRefusedWithTheSharedReasonAndNotHandedOn)
{
    const std::vector<NameRuleCase> cases = {
        {"a free name", QStringLiteral("Hall"), ""},
        {"empty", QString(), "Group name can't be empty: type a name"},
        {"blanks only", QStringLiteral("   "), "Group name can't be empty: type a name"},
        {"another item's", QStringLiteral("Door"), "Group name \"Door\" already exists: choose another"},
        {"another item's in other letters", QStringLiteral("dOOR"),
         "Group name \"dOOR\" already exists: choose another"},
        {"another item's with blanks around it", QStringLiteral("  Door "),
         "Group name \"Door\" already exists: choose another"},
        {"the most characters", QString(256, QLatin1Char('n')), ""},
        {"the most characters with blanks around them", QStringLiteral(" ") + QString(256, 'n') + " ", ""},
        {"one character too many", QString(257, QLatin1Char('n')), "Group name is too long: at most 256 characters"},
        {"a pasted page", QString(10000, QLatin1Char('n')), "Group name is too long: at most 256 characters"},
    };
    for (const NameRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        NameRuleForm form;
        ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, true, &NameRuleForm::unique, 1);
        field.setNameRule(QStringLiteral("Group name"));
        field.setValue(QStringLiteral("Gate"));
        std::vector<QString> handedOn;
        field.onChanged([&handedOn](const QVariant& value) { handedOn.push_back(value.toString()); });
        form.typeAndLeave(c.typed);
        EXPECT_EQ(form.errorLabel->text().toStdString(), c.reason);
        EXPECT_EQ(field.errorText().isError, *c.reason != '\0');
        EXPECT_EQ(handedOn.size(), *c.reason == '\0' ? 1U : 0U) << "a refused name is never handed on";
    }
}

TEST(ValidatorNameRule, TheUniquenessCheckIsAskedWithTheTrimmedNameOnly)
{
    NameRuleForm form;
    NameRuleForm::asked.clear();
    ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, true, &NameRuleForm::unique, 1);
    field.setNameRule(QStringLiteral("Name"));
    form.typeAndLeave(QStringLiteral("  Hall  "));
    form.typeAndLeave(QString(10000, QLatin1Char('n')));
    form.typeAndLeave(QStringLiteral(" "));
    // Neither the pasted page nor the blank reached the check: the list is never searched for them.
    EXPECT_EQ(NameRuleForm::asked, std::vector<std::string>{"Hall"});
}

TEST(ValidatorNameRule, CopiesAndMovesKeepTheRule)
{
    NameRuleForm form;
    ValidatorLineEdit member;
    {
        ValidatorLineEdit made(form.edit, form.errorLabel, form.statusLabel, true, &NameRuleForm::unique, 1);
        made.setNameRule(QStringLiteral("Cluster name"), 8);
        ValidatorLineEdit copy(made);
        member = std::move(copy);
    }
    form.edit->setText(QStringLiteral("123456789"));
    EXPECT_EQ(form.errorLabel->text().toStdString(), "Cluster name is too long: at most 8 characters");
}

TEST(ValidatorNameRule, AHostRuleWordsTheEmptyAndTheOverlongHost)
{
    // Four labels of the most characters a label holds and their three dots: 255 characters.
    const QString kMostHost =
        QString(63, 'a') + "." + QString(63, 'b') + "." + QString(63, 'c') + "." + QString(63, 'd');
    ASSERT_EQ(kMostHost.size(), 255);
    const std::vector<NameRuleCase> cases = {
        {"an address", QStringLiteral("10.0.0.7"), ""},
        {"a name", QStringLiteral("citilog.example"), ""},
        {"empty", QString(), "Citilog host can't be empty: type an address"},
        {"a name of the most characters", kMostHost, ""},
        {"one character too many", kMostHost + "e", "Citilog host is too long: at most 255 characters"},
        {"a pasted page", QString(10000, QLatin1Char('a')), "Citilog host is too long: at most 255 characters"},
        {"no host", QStringLiteral("citilog host"),
         "Citilog host is not a valid address: type an IP address or a host name"},
    };
    for (const NameRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        NameRuleForm form;
        ValidatorLineEdit field(
            form.edit, form.errorLabel, form.statusLabel, true, [](const std::string&) { return true; }, 1);
        field.setTextRule(fieldHostRule(QStringLiteral("Citilog host")));
        field.setValue(QStringLiteral("127.0.0.1"));
        std::vector<QString> handedOn;
        field.onChanged([&handedOn](const QVariant& value) { handedOn.push_back(value.toString()); });
        form.typeAndLeave(c.typed);
        EXPECT_EQ(form.errorLabel->text().toStdString(), c.reason);
        EXPECT_EQ(handedOn.size(), *c.reason == '\0' ? 1U : 0U);
    }
}

// A user name field says whose name is taken in the shared words, and refuses an overlong one by the same
// rule as every other name.
TEST(ValidatorNameRule, AUserNameFieldSharesTheRule)
{
    NameRuleForm form;
    ValidatorUserName field(form.edit, form.errorLabel, form.statusLabel, true, &NameRuleForm::unique, 1);
    form.edit->setText(QStringLiteral("door"));
    EXPECT_EQ(form.errorLabel->text().toStdString(), "Username \"door\" already exists: choose another");
    form.edit->setText(QString(257, QLatin1Char('u')));
    EXPECT_EQ(form.errorLabel->text().toStdString(), "Username is too long: at most 256 characters");
    form.edit->setText(QStringLiteral("a?b"));
    EXPECT_EQ(form.errorLabel->text().toStdString(),
              "Username can't have one of the following characters <>:\"\\/\u00ab\u00bb?*|");
}

}  // namespace
