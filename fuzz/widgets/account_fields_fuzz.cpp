// What an operator types into the account fields, and date-time texts loaded from stored records: any bytes
// reach the password rules, the user-name similarity check, both account fields and the date-time field
// without a crash or a read past the text, and the verdicts agree with the rules they state.
#include "client/widgets/fields/validator_password.h"
#include "common/system/passwords/password_rules.h"
#include "fuzz/fuzz_widgets_application.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct AccountFuzzForm {
    QLineEdit passwordEdit;
    QLineEdit nameEdit;
    QDateTimeEdit dateTimeEdit;
    QLabel error;
    QLabel status;
    ValidatorPassword password{&passwordEdit, &error, &status, false, true, true, nullptr, 1};
    ValidatorUserName userName{&nameEdit, &error, &status, false, nullptr, 1};
    ValidatorDateTimeEdit dateTime{&dateTimeEdit, &error, &status};
};

}  // namespace

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends; the
// leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static AccountFuzzForm* form = new AccountFuzzForm;  // built once: the widgets are what is costly

    const std::string text(reinterpret_cast<const char*>(data), size);
    // The first half plays the user name, the whole text the password.
    const std::string name = text.substr(0, size / 2);

    const std::optional<std::string> broken = kova::checkPasswordRules(text, "\n");
    if (!broken && size < 12) {
        std::abort();  // fewer bytes than 12 are fewer characters than 12
    }
    const bool similar = kova::hasCommonTriple(name, text);
    if (name.size() >= 3 && !similar) {
        std::abort();  // the name is the password's own prefix
    }

    form->password.setUser(name, {});
    form->password.setValue(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    // The field judges its own text: invalid UTF-8 reached it as replacement characters.
    const std::string shown = form->passwordEdit.text().toStdString();
    if (kova::checkPasswordRules(shown, "\n") && !form->password.errorText().isError) {
        std::abort();
    }

    const QString typed = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    form->userName.setValue(typed);
    const bool forbidden =
        std::any_of(ValidatorUserName::forbiddenCharacters().begin(), ValidatorUserName::forbiddenCharacters().end(),
                    [&](QChar c) { return form->nameEdit.text().contains(c); });
    if (forbidden && !form->userName.errorText().isError) {
        std::abort();
    }

    form->dateTime.setValue(typed);
    if (form->dateTime.referenceValue() != QVariant(typed)) {
        std::abort();
    }
    if (!QDateTime::fromString(form->dateTime.value().toString(), QString::fromLatin1(ValidatorDateTimeEdit::kFormat))
             .isValid()) {
        std::abort();
    }
    form->password.clear();
    form->userName.clear();
    form->dateTime.clear();
    return 0;
}
