// The titled input fields: their forms, the verdicts and colours while typing, the remembered value, the
// IPv4 and e-mail validators, the scaled spin box, the time field's UTC exchange and the error label.
#include "client/widgets/inputs/error_label.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "client/widgets/inputs/titled_time_edit.h"

#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QValidator>

#include <gtest/gtest.h>

namespace {

// Searches all descendants by exact object name and gives null when there is none, so callers that
// dereference the result need a label that exists.
QLabel* part(QWidget* field, const char* name)
{
    return field->findChild<QLabel*>(QString::fromLatin1(name));
}

// The colour is read as a palette role rather than a pixel: BrightText is the red of an error,
// Text the normal colour.
QPalette::ColorRole role(QWidget* field, const char* name)
{
    return part(field, name)->foregroundRole();
}

// validate() takes its text and cursor by non-const reference, hence the local copies. The field
// must have a validator installed, as the pointer is used unchecked.
QValidator::State validatorState(LineEdit& field, const QString& text)
{
    QString input = text;
    int position = input.size();
    return field.input()->validator()->validate(input, position);
}

}  // namespace

TEST(TitledInputs, FormsHaveTheirNamesSizesAndParts)
{
    // The application object has to exist before the first widget is constructed.
    widgets_test::app();
    LineEdit line;
    SpinBox spin;
    TimeEdit time;
    const struct {
        QWidget* field;
        const char* name;
        QSize size;
    } forms[] = {{&line, "LineEdit", {571, 64}}, {&spin, "SpinBox", {515, 60}}, {&time, "TimeEdit", {400, 60}}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.field->objectName(), QString::fromLatin1(f.name));
        EXPECT_EQ(f.field->size(), f.size);
        EXPECT_EQ(f.field->windowTitle(), QStringLiteral("Form"));
        for (const char* name : {"title", "req", "error"}) {
            // An ASSERT, because the next checks dereference the label.
            ASSERT_NE(part(f.field, name), nullptr) << name;
            EXPECT_EQ(part(f.field, name)->palette().color(QPalette::Active, QPalette::BrightText), QColor(Qt::red));
            // The disabled group is checked as well, so that an error stays red in a field that is
            // switched off.
            EXPECT_EQ(part(f.field, name)->palette().color(QPalette::Disabled, QPalette::BrightText), QColor(Qt::red));
        }
    }
    EXPECT_EQ(line.input()->minimumHeight(), 25);
    EXPECT_EQ(line.input()->maximumHeight(), 24);
    // The largest int; a plain QSpinBox would stop at 99.
    EXPECT_EQ(spin.input()->maximum(), 2147483647);
    EXPECT_EQ(time.displayFormat(), QStringLiteral("HH:mm:ss"));
}

TEST(TitledInputs, AFieldNamedHostNamesItsInputAndErrorAfterIt)
{
    widgets_test::app();
    QWidget form;
    auto* host = new IpEdit(&form);
    host->setObjectName(QStringLiteral("host"));
    EXPECT_NE(form.findChild<QLineEdit*>(QStringLiteral("hostinput")), nullptr);
    EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("hosterror")), nullptr);
    // Only the input and the error label are looked up under the field's name; the title gets no
    // such prefix.
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("hosttitle")), nullptr);
    // A second name goes in front of the first instead of replacing it: "hostinput" becomes
    // "serverhostinput". Code that looks a part up by name therefore depends on how often the
    // field was renamed.
    host->setObjectName(QStringLiteral("server"));
    EXPECT_NE(form.findChild<QLineEdit*>(QStringLiteral("serverhostinput")), nullptr);
    // The field still validates after the renaming: its slots stay connected.
    QSignalSpy changes(host, &LineEdit::inputValueChanged);
    // setText() is not held back by the validator, so the unfinished address gets in and is
    // reported as a change with the verdict false.
    host->input()->setText(QStringLiteral("1.2.3"));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toBool(), false);
}

TEST(TitledInputs, LineEditVerdictsInOrder)
{
    widgets_test::app();
    // The rows follow the order of the checks. Emptiness of a required field comes first and wins
    // even over the remembered text. Text equal to the remembered one then passes without further
    // checks: "1.2" is no full address and the uniqueness check would refuse it, yet no error
    // appears. Uniqueness comes next and the validator last.
    const struct {
        const char* name;
        bool required;
        bool unique;  // the uniqueness check's answer; none when true
        const char* remembered;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"required and empty, even when remembered so", true, true, "", "", "Input can't be empty"},
        {"the remembered text passes the validator and uniqueness", false, false, "1.2", "1.2", ""},
        {"not unique", false, false, "1.2.3.4", "1.2.3.5", "Input should be unique"},
        {"invalid ip address", false, true, "1.2.3.4", "1.2.3", "Invalid ip address"},
        {"valid", false, true, "1.2.3.4", "10.0.0.1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new field for each row, since a required mark or a uniqueness check set by one row
        // would otherwise carry over to the next.
        IpEdit field;
        if (c.required) {
            field.setRequired(true);
        }
        if (!c.unique) {
            field.setUniqueCheck([](const QString&) { return false; });
        }
        field.setInputValue(QString::fromUtf8(c.remembered));
        // QLineEdit signals only a real change of text. The first two rows type exactly what is
        // remembered, so without this detour through "0" no verdict would be worked out.
        field.input()->setText(QStringLiteral("0"));
        field.input()->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(field.errorText().toStdString(), c.expected);
        EXPECT_EQ(field.isValid(), *c.expected == '\0');
        EXPECT_EQ(part(&field, "error")->text().toStdString(), c.expected);
        const QPalette::ColorRole shown = *c.expected ? QPalette::BrightText : QPalette::Text;
        EXPECT_EQ(role(&field, "title"), shown);
        EXPECT_EQ(role(&field, "error"), shown);
        // The required mark keeps the normal colour even while title and error turn red.
        EXPECT_EQ(role(&field, "req"), QPalette::Text);
    }
}

TEST(TitledInputs, WritingAValueIsSilentAndReturningToItEndsNothing)
{
    widgets_test::app();
    LineEdit field;
    QSignalSpy changes(&field, &LineEdit::inputValueChanged);
    QSignalSpy finished(&field, &LineEdit::editingFinished);
    field.setInputValue(QStringLiteral("camera"));
    EXPECT_EQ(field.inputValue(), QStringLiteral("camera"));
    // Writing through the field sets the remembered value without a signal; only changes made in
    // the inner input are reported.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(part(&field, "error")->text(), QString());

    field.input()->setText(QStringLiteral("camera 2"));
    field.input()->setText(QStringLiteral("camera"));
    ASSERT_EQ(changes.count(), 2);
    // Back at the remembered text the change is still reported, with the verdict true.
    EXPECT_EQ(changes.at(1).at(0).toBool(), true);
    // Emitted by hand in place of Return or a lost focus. The field passes the end of an edit on
    // only when the text differs from the remembered "camera".
    emit field.input()->editingFinished();
    EXPECT_EQ(finished.count(), 0) << "ending an edit without a change emits nothing";

    field.input()->setText(QStringLiteral("camera 3"));
    emit field.input()->editingFinished();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);

    field.clear();
    EXPECT_EQ(field.inputValue(), QString());
    // The three counted are "camera 2", "camera" and "camera 3"; clear() adds none.
    EXPECT_EQ(changes.count(), 3) << "clearing is silent";
    EXPECT_EQ(role(&field, "title"), QPalette::Text);
}

TEST(TitledInputs, TheRequiredMarkIsSetByEitherValueAndNeverRemoved)
{
    widgets_test::app();
    LineEdit field;
    EXPECT_EQ(part(&field, "req")->text(), QString());
    // Calling the setter is what puts the star there, whatever its argument, so the star alone
    // does not tell whether the field is required; isRequired() does.
    field.setRequired(false);
    EXPECT_EQ(part(&field, "req")->text(), QStringLiteral("*"));
    EXPECT_FALSE(field.isRequired());
    LineEdit unique;
    // Installing a uniqueness check brings the star too, though nothing was said about the field
    // being required.
    unique.setUniqueCheck([](const QString&) { return true; });
    EXPECT_EQ(part(&unique, "req")->text(), QStringLiteral("*"));
    SpinBox spin;
    // Setting the value by property name has to bring the star just as the direct setter does.
    spin.setProperty("required", true);
    EXPECT_EQ(part(&spin, "req")->text(), QStringLiteral("*"));
    TimeEdit time;
    time.setRequired(false);
    EXPECT_EQ(part(&time, "req")->text(), QStringLiteral("*"));
}

TEST(TitledInputs, IpAddressAcceptableIntermediateRefused)
{
    widgets_test::app();
    IpEdit field;
    EXPECT_EQ(field.title(), QStringLiteral("Ip address"));
    // Intermediate means that more typing can still complete the text, so the key is let through;
    // Invalid makes the line edit refuse the key. Leading zeros are accepted up to three digits a
    // part.
    const std::pair<const char*, QValidator::State> cases[] = {
        {"192.168.1.1", QValidator::Acceptable}, {"010.000.001.255", QValidator::Acceptable},
        {"0.0.0.0", QValidator::Acceptable},     {"1.2.3", QValidator::Intermediate},
        {"", QValidator::Intermediate},          {"1.2.3.256", QValidator::Invalid},
        {"256.1.1.1", QValidator::Invalid},      {"1.2.3.4.5", QValidator::Invalid},
        {"1.2.3.a", QValidator::Invalid},        {" 1.2.3.4", QValidator::Invalid},
    };
    for (const auto& [text, state] : cases) {
        EXPECT_EQ(validatorState(field, QString::fromLatin1(text)), state) << text;
    }
    // Typed key by key, the third digit of 256 is refused.
    field.input()->setFocus();
    // "25" is within 255 and stays; the 6 would make 256, so the text ends one character short of
    // what was typed.
    QTest::keyClicks(field.input(), QStringLiteral("10.0.0.256"));
    EXPECT_EQ(field.input()->text(), QStringLiteral("10.0.0.25"));
}

TEST(TitledInputs, EmailAddressAcceptableOrNot)
{
    widgets_test::app();
    EmailEdit field;
    EXPECT_EQ(field.title(), QStringLiteral("Email"));
    // Only Acceptable is told apart from the rest, so a row with false may be either Intermediate
    // or Invalid.
    const std::pair<const char*, bool> cases[] = {
        {"ann.lee@example.com", true},
        {"Ann.Lee+cctv@Mail.Example.COM", true},
        {"x_1%y@host-1.info", true},
        {"a@b.de", true},
        {"a@b.c", false},
        // Any final label of 2 to 63 letters, as mail systems take them.
        {"name@example.museum", true},
        {"a@b.technology", true},
        {"a@b.abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk", true},  // 63
        {"a@b.abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl", false},  // 64
        {"a@b.c0m", false},
        {"a@b", false},
        {"@b.com", false},
        {"a b@c.com", false},
    };
    for (const auto& [text, acceptable] : cases) {
        EXPECT_EQ(validatorState(field, QString::fromLatin1(text)) == QValidator::Acceptable, acceptable) << text;
    }
    field.setInputValue(QStringLiteral("a@b.de"));
    // The last label now has one letter, where at least two are needed, and the text differs from
    // the remembered one, so the validator's verdict is shown.
    field.input()->setText(QStringLiteral("a@b.c"));
    EXPECT_EQ(field.errorText(), QStringLiteral("Invalid email"));
}

TEST(TitledInputs, SpinBoxScalesByDivide)
{
    widgets_test::app();
    SpinBox field;
    field.setDivide(1000);
    // Writing divides and reading multiplies back, both in whole numbers: 5500 / 1000 shows 5, and
    // 5 * 1000 reads as 5000. The remainder of 500 is lost.
    field.setInputValue(5500);
    EXPECT_EQ(field.input()->value(), 5);
    EXPECT_EQ(field.inputValue(), 5000);
    // A divisor of zero or below is ignored and the previous one stays in force.
    for (int ignored : {0, -3}) {
        field.setDivide(ignored);
        EXPECT_EQ(field.divide(), 1000);
    }
    // The limits are checked on the scaled value and named in the spin box's own units.
    field.setRange(1, 100);
    EXPECT_EQ(field.minimum(), 1);
    EXPECT_EQ(field.maximum(), 100);
    // The shown 5 stands for 5000, which is over 100, although 5 itself would fit.
    EXPECT_EQ(field.errorText(), QStringLiteral("Maximum input is 100"));
    // Changing the divisor alone renews the verdict: the shown 5 now counts as 5, inside 1 to 100.
    field.setDivide(1);
    EXPECT_EQ(field.errorText(), QString());
    field.setRange(-100, 100);
    field.setDivide(1000);
    // -1 stands for -1000, below the minimum of -100.
    field.input()->setValue(-1);
    EXPECT_EQ(field.errorText(), QStringLiteral("Minimum input is -100"));
    // A value whose scaled form leaves the int range does not wrap into it.
    field.setRange(0, 2147483647);
    field.input()->setValue(3000000);
    // 3000000 * 1000 is 3000000000, more than an int holds, so the value read is capped at the
    // largest int. The error still appears, so the limit is checked on the product before capping;
    // the capped value would equal the maximum and pass.
    EXPECT_EQ(field.inputValue(), 2147483647);
    EXPECT_EQ(field.errorText(), QStringLiteral("Maximum input is 2147483647"));
}

TEST(TitledInputs, SpinBoxSignalsAndSilentWrites)
{
    widgets_test::app();
    SpinBox field;
    field.setSuffix(QStringLiteral(" s"));
    field.setPrefix(QStringLiteral("t="));
    EXPECT_EQ(field.input()->text(), QStringLiteral("t=0 s"));
    QSignalSpy changes(&field, &SpinBox::inputValueChanged);
    QSignalSpy finished(&field, &SpinBox::editingFinished);
    field.setInputValue(7);
    field.setMaximum(50);
    // Neither a written value nor a new maximum counts as a change by the user.
    EXPECT_EQ(changes.count(), 0);
    field.input()->setValue(9);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    emit field.input()->editingFinished();
    EXPECT_EQ(finished.count(), 1);
    field.input()->setValue(7);
    emit field.input()->editingFinished();
    // The edit that ended at 9 did not make 9 the remembered value: 7 still counts as unchanged,
    // so this end of editing is not passed on.
    EXPECT_EQ(finished.count(), 1) << "back at the remembered value";
}

TEST(TitledInputs, TimeEditExchangesUtc)
{
    widgets_test::app();
    widgets_test::ScopedTimeZone kolkata("Asia/Kolkata");  // no daylight saving: 5:30 east of UTC all year
    TimeEdit field;
    QSignalSpy changes(&field, &TimeEdit::timeChanged);
    // The input shows what setLocal() is given plus the zone's 5:30, and local() takes the offset
    // off again; utc() is the time as shown.
    field.setLocal(QTime(6, 0));
    EXPECT_EQ(field.input()->time(), QTime(11, 30));
    EXPECT_EQ(field.local(), QTime(6, 0));
    EXPECT_EQ(field.utc(), QTime(11, 30));
    // setUtc() puts its time into the input unchanged, so local() gives 23:45 less 5:30, which is
    // 18:15.
    field.setUtc(QTime(23, 45));
    EXPECT_EQ(field.input()->time(), QTime(23, 45));
    EXPECT_EQ(field.local(), QTime(18, 15));
    // Both setters are silent; the edit made in the input below is the first to signal.
    EXPECT_EQ(changes.count(), 0);
    field.input()->setTime(QTime(1, 0));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    field.clear();
    EXPECT_EQ(part(&field, "error")->text(), QString());
}

TEST(TitledInputs, ErrorLabelShowsHidesAndTimesOut)
{
    widgets_test::app();
    QWidget form;
    auto* label = new ErrorLabel(&form);
    // A child counts as visible only while its parents are shown, so the form must be up before
    // isVisible() can tell anything.
    form.show();
    EXPECT_EQ(label->indent(), 6);
    label->showError(std::string("Disk full"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Disk full"));
    // The property is there for style sheet selectors such as QLabel[type="error"].
    EXPECT_EQ(label->property("type").toString(), QStringLiteral("error"));
    EXPECT_EQ(label->width(), QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Disk full")));
    EXPECT_TRUE(label->hideTimer()->isActive());
    EXPECT_EQ(label->hideTimer()->interval(), ErrorLabel::kAutoHideMs);
    // Fires the timer at once instead of waiting out kAutoHideMs. It goes by name because timeout
    // is a private signal of QTimer that outside code cannot emit.
    QMetaObject::invokeMethod(label->hideTimer(), "timeout");
    EXPECT_FALSE(label->isVisible());

    label->showError(QString());
    EXPECT_FALSE(label->isVisible()) << "an empty error hides the label";

    // With auto-hiding off the label must not be taken away by a timer, including the one started
    // for the first error.
    label->setAutoHideError(false);
    label->showError(QStringLiteral("Offline"));
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(label->hideTimer()->isActive()) << "stays until hidden";
    label->hideError();
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->text(), QString());
}
