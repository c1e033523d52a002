// The add-person dialog offscreen with a fixed clock: the rules in their order (dates by day, names,
// the refused ";" and line breaks), the expiration presets, the person built from the form (the stored
// last-name prefix kept), the refill from the model while hidden, a run typed like an operator and the
// picture of the form.
#include "client/search/persons/add_person_dialog.h"

#include "client/search/persons/person_model.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include "tests/widgets/widgets_test_support.h"

#include "ui_add_person_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace persons_add_dialog_test {

using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

const QDateTime kAddNow(QDate(2026, 3, 10), QTime(12, 0));

class AddPersonDialog : public ::testing::Test, protected widgets_test::WithApp {
protected:
    AddPersonDialog()
    {
        dialog.now = [] { return kAddNow; };
        dialog.init();
        dialog.clearFields();
    }

    Ui_foAddPerson& f() { return dialog.form(); }
    QString warning() { return f().laWarning->text(); }
    bool okEnabled() { return f().btOk->isEnabled(); }

    // Days from the clock's day; "Never Expire" unchecked switches a date on.
    void setDates(bool expirationOn, int expirationDays, bool accessOn, int accessDays)
    {
        f().cxEnableExpirationDate->setChecked(!expirationOn);
        f().cxEnableAccessExpirationDate->setChecked(!accessOn);
        f().dtExpirationDate->setDateTime(kAddNow.addDays(expirationDays));
        f().dtAccessExpirationDate->setDateTime(kAddNow.addDays(accessDays));
    }

    TfoAddPerson dialog;
};

struct ValidateCase {
    const char* name;
    bool expirationOn;
    int expirationDays;
    bool accessOn;
    int accessDays;
    const char* firstName;
    const char* lastName;
    const char* address;
    const char* notes;
    const char* warning;  // null: passes
};

TEST_F(AddPersonDialog, ValidateTable)
{
    const ValidateCase cases[] = {
        {"expiration yesterday", true, -1, false, 0, "Ann", "", "", "", TfoAddPerson::kPastWarning},
        {"expiration today, same day later hour", true, 0, false, 0, "Ann", "", "", "", nullptr},
        {"expiration off, in the past", false, -10, false, 0, "Ann", "", "", "", nullptr},
        {"access after expiration", true, 5, true, 6, "Ann", "", "", "", TfoAddPerson::kAccessWarning},
        {"access on the expiration day", true, 5, true, 5, "Ann", "", "", "", nullptr},
        {"access after an expiration that is off", false, 5, true, 6, "Ann", "", "", "", nullptr},
        {"access alone in the past", false, 5, true, -30, "Ann", "", "", "", nullptr},
        {"past wins over names", true, -1, false, 0, "", "", "", "", TfoAddPerson::kPastWarning},
        {"no names", false, 0, false, 0, "", "", "", "", TfoAddPerson::kNameWarning},
        {"last name only", false, 0, false, 0, "", "Lee", "", "", nullptr},
        {"names of blanks", false, 0, false, 0, "  ", "", "", "", nullptr},
        {"separator in the address", false, 0, false, 0, "Ann", "", "Main St; 4", "", TfoAddPerson::kSeparatorWarning},
        {"separator in a name", false, 0, false, 0, "A;nn", "", "", "", TfoAddPerson::kSeparatorWarning},
        {"line break in the notes", false, 0, false, 0, "Ann", "", "", "one\ntwo", TfoAddPerson::kSeparatorWarning},
    };
    for (const ValidateCase& c : cases) {
        dialog.clearFields();
        setDates(c.expirationOn, c.expirationDays, c.accessOn, c.accessDays);
        f().edFirstName->setText(QString::fromUtf8(c.firstName));
        f().edLastName->setText(QString::fromUtf8(c.lastName));
        f().edAddress->setText(QString::fromUtf8(c.address));
        f().meNotes->setPlainText(QString::fromUtf8(c.notes));
        EXPECT_EQ(dialog.validate(), c.warning == nullptr) << c.name;
        EXPECT_EQ(okEnabled(), c.warning == nullptr) << c.name;
        EXPECT_EQ(warning().toStdString(), c.warning ? c.warning : "") << c.name;
    }
}

TEST_F(AddPersonDialog, TypingAForbiddenSeparatorAnywhereDisablesOk)
{
    QTest::keyClicks(f().edFirstName, "Ann");
    ASSERT_TRUE(okEnabled());
    QTest::keyClicks(f().edCity, "Ri;ga");
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(warning(), TfoAddPerson::kSeparatorWarning);
    QTest::keyClick(f().edCity, Qt::Key_Backspace);
    QTest::keyClick(f().edCity, Qt::Key_Backspace);
    QTest::keyClick(f().edCity, Qt::Key_Backspace);
    EXPECT_TRUE(okEnabled());
    EXPECT_EQ(warning(), "");
}

TEST_F(AddPersonDialog, ClearedFormAndTheExpirationPresets)
{
    const QDate tomorrow = kAddNow.date().addDays(1);
    dialog.presetExpiration(0);
    EXPECT_EQ(f().dtExpirationDate->date(), tomorrow);
    EXPECT_EQ(f().dtAccessExpirationDate->date(), tomorrow);
    EXPECT_TRUE(f().cxEnableExpirationDate->isChecked());
    EXPECT_TRUE(f().cxEnableAccessExpirationDate->isChecked());
    EXPECT_FALSE(f().dtExpirationDate->isEnabled());
    EXPECT_EQ(f().laIdValue->text(), "-");
    EXPECT_EQ(warning(), TfoAddPerson::kNameWarning);
    EXPECT_FALSE(okEnabled());

    dialog.presetExpiration(30);
    EXPECT_EQ(f().dtExpirationDate->date(), kAddNow.date().addDays(30));
    EXPECT_TRUE(f().dtExpirationDate->isEnabled());
    EXPECT_FALSE(f().cxEnableExpirationDate->isChecked());
    EXPECT_TRUE(f().cxEnableAccessExpirationDate->isChecked());
    EXPECT_EQ(f().dtAccessExpirationDate->date(), tomorrow);
    // The names are still empty: Ok waits for one.
    EXPECT_FALSE(okEnabled());
    QTest::keyClicks(f().edLastName, "Lee");
    EXPECT_TRUE(okEnabled());
}

TEST_F(AddPersonDialog, UncheckingNeverExpireOfTheAccessDateChecksItAgainstTheExpiration)
{
    QTest::keyClicks(f().edFirstName, "Ann");
    dialog.presetExpiration(5);
    f().dtAccessExpirationDate->setDateTime(kAddNow.addDays(9));
    ASSERT_TRUE(okEnabled());
    f().cxEnableAccessExpirationDate->click();
    EXPECT_TRUE(f().dtAccessExpirationDate->isEnabled());
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(warning(), TfoAddPerson::kAccessWarning);
    // Switching the expiration off lifts the comparison.
    f().cxEnableExpirationDate->click();
    EXPECT_FALSE(f().dtExpirationDate->isEnabled());
    EXPECT_TRUE(okEnabled());
}

TEST_F(AddPersonDialog, ThePersonBuiltFromTheForm)
{
    f().edFirstName->setText("John");
    f().edLastName->setText("Doe");
    f().edCity->setText(QString::fromUtf8("Zürich"));
    f().meNotes->setPlainText("VIP");
    f().dtAccessExpirationDate->setDateTime(QDateTime(QDate(2026, 4, 1), QTime(8, 30, 15, 250)));
    const std::unique_ptr<TPerson> person = dialog.toPerson(12);
    EXPECT_EQ(person->id(), 12);
    EXPECT_EQ(person->field(TPerson::FieldId), "12");
    EXPECT_EQ(person->field(TPerson::FieldFirstName), "John");
    EXPECT_EQ(person->field(TPerson::FieldCity), "Zürich");
    EXPECT_EQ(person->field(TPerson::FieldNotes), "VIP");
    EXPECT_EQ(person->field(TPerson::FieldLastNamePrefix), "");
    // "Never Expire" checked: the flag is "false", the date shown still goes with it.
    EXPECT_EQ(person->field(TPerson::FieldEnableExpirationDate), "false");
    EXPECT_EQ(person->field(TPerson::FieldExpirationDate), "2026-03-11 12:00:00.000");
    EXPECT_EQ(person->field(TPerson::FieldAccessExpirationDate), "2026-04-01 08:30:15.250");
    f().cxEnableExpirationDate->click();
    EXPECT_EQ(dialog.toPerson(0)->field(TPerson::FieldEnableExpirationDate), "true");
    EXPECT_EQ(dialog.fieldText(17), "");
    EXPECT_EQ(dialog.fieldText(-1), "");
    EXPECT_EQ(dialog.fieldText(TPerson::FieldLastNamePrefix), "");
}

TEST_F(AddPersonDialog, AnEditKeepsTheStoredLastNamePrefix)
{
    TPerson stored;
    stored.fromText("7;Jan;Berg;;;;;;;;van;;;;;;");
    ASSERT_EQ(stored.field(TPerson::FieldLastNamePrefix), "van");
    f().edFirstName->setText("Jan");
    f().edLastName->setText("Bergen");
    dialog.fillPerson(&stored);
    EXPECT_EQ(stored.id(), 7);
    EXPECT_EQ(stored.field(TPerson::FieldLastName), "Bergen");
    EXPECT_EQ(stored.field(TPerson::FieldLastNamePrefix), "van");
    dialog.fillPerson(nullptr);
}

TEST_F(AddPersonDialog, TheModelRefillsTheHiddenFormOnly)
{
    auto list = std::make_unique<TPersonList>(true);
    list->loadFromList(kova::StringList(std::vector<std::string>{
        "3;Ann;Lee;Main 1;1000;Riga;111;222;333;AB-12;;line one;R7;2026-05-01 10:00:00.000;true;garbage;false",
        "4;Bob;;;;;;;;;;;;;;;"}));
    PersonModel model;
    model.addView(&dialog);
    model.reload(list.get());
    model.select(3);
    model.notifyViews(1);
    EXPECT_EQ(f().laIdValue->text(), "3");
    EXPECT_EQ(f().edFirstName->text(), "Ann");
    EXPECT_EQ(f().edLastName->text(), "Lee");
    EXPECT_EQ(f().edLicensePlate->text(), "AB-12");
    EXPECT_EQ(f().edReference->text(), "R7");
    EXPECT_EQ(f().meNotes->toPlainText(), "line one");
    EXPECT_EQ(f().dtExpirationDate->dateTime(), QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    EXPECT_TRUE(f().dtExpirationDate->isEnabled());
    EXPECT_FALSE(f().cxEnableExpirationDate->isChecked());
    // An unreadable date shows day 0.
    EXPECT_EQ(f().dtAccessExpirationDate->date(), QDate(1899, 12, 30));
    EXPECT_TRUE(f().cxEnableAccessExpirationDate->isChecked());
    EXPECT_TRUE(okEnabled());

    // No current person: the empty person with id -1.
    model.select(99);
    model.notifyViews(3);
    EXPECT_EQ(f().laIdValue->text(), "-1");
    EXPECT_EQ(f().edFirstName->text(), "");
    EXPECT_FALSE(okEnabled());

    // Shown, the dialog keeps what the operator typed.
    dialog.show();
    f().edFirstName->setText("typed");
    model.select(4);
    model.notifyViews(1);
    EXPECT_EQ(f().edFirstName->text(), "typed");
    dialog.hide();
    model.removeView(&dialog);
}

TEST_F(AddPersonDialog, ARunTypedLikeAnOperator)
{
    bool focused = false;
    modal_dialogs::ScopedModalRunner runner([&](QDialog& shown) {
        shown.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
        focused = QApplication::focusWidget() == f().edFirstName;
        QTest::keyClicks(f().edFirstName, "John");
        QTest::keyClicks(f().edLastName, "Doe");
        f().btOk->click();
        return shown.result();
    });
    dialog.setTitle("Add a person");
    EXPECT_TRUE(dialog.run());
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialog.toPerson(0)->toText().substr(0, 11), "0;John;Doe;");

    modal_dialogs::ScopedModalRunner cancel([&](QDialog& shown) {
        shown.show();
        QTest::keyClick(&shown, Qt::Key_Escape);
        return shown.result();
    });
    EXPECT_FALSE(dialog.run());
}

TEST_F(AddPersonDialog, ALanguageChangeBringsBackTheFormsTexts)
{
    dialog.setTitle("Edit person");
    f().laWarning->setText("");
    dialog.show();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(f().laTitleBar->text(), "Add a person");
    EXPECT_EQ(warning(), TfoAddPerson::kNameWarning);
    EXPECT_EQ(f().cxEnableExpirationDate->text(), "Never Expire");
    dialog.hide();
}

TEST_F(AddPersonDialog, PictureOfTheFormWithItsWarning)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.repaint();
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(dialog);
    widgets_test::saveScreenshot(shot, "add_person_dialog", "search");
    const qreal ratio = dialog.devicePixelRatioF();
    EXPECT_EQ(shot.size(), dialog.size() * ratio);
    // The warning's red letters show in its label.
    const QRect area(f().laWarning->mapTo(&dialog, QPoint(0, 0)) * ratio, f().laWarning->size() * ratio);
    int red = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            red += qRed(pixel) > 150 && qGreen(pixel) < 130 && qBlue(pixel) < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20 * ratio * ratio);
    // The right column's fields are as usable as the left ones.
    EXPECT_GE(f().edLastName->width(), f().edFirstName->width() * 2 / 3);
    EXPECT_GE(f().edReference->width(), f().edLicensePlate->width() * 2 / 3);
    // Every field row is inside the picture.
    const QPoint lowest = f().cxEnableExpirationDate->mapTo(&dialog, QPoint(0, f().cxEnableExpirationDate->height()));
    EXPECT_LE(lowest.y(), dialog.height());
    dialog.hide();
}

}  // namespace persons_add_dialog_test
