// The validated field base: the verdict order, the labels' state, the error timer, the okay modes, clear, and
// the reconnection of copied and moved fields. Driven through the line-edit kind, whose live signal is the
// text change.
#include "client/widgets/fields/validator_kinds.h"

#include "tests/common/recording_log_sink.h"
#include "tests/widgets/widgets_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A form with one line edit that accepts only digits, and its two labels.
class FieldForm : protected widgets_test::WithApp {
public:
    FieldForm()
    {
        edit = new QLineEdit(&form);
        // A validator does not stop setText, so tests can put letters in the edit and have its
        // input count as not acceptable. The pattern also matches the empty text, so an empty edit
        // is never "Invalid input" on its account.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setProperty("field", QStringLiteral("Name"));
        errorLabel = new QLabel(&form);
        statusLabel = new QLabel(&form);
    }

    // Text as the operator types it: the live signal fires.
    void type(const QString& text) { edit->setText(text); }
    // setText does not emit this signal, so a test must call it after type() to commit a value.
    void finishEditing() { emit edit->editingFinished(); }

    QWidget form;
    QLineEdit* edit;
    QLabel* errorLabel;
    QLabel* statusLabel;
};

QString typeOf(const QLabel* label)
{
    // A property that is not set reads as an invalid QVariant, which becomes an empty string.
    // Tests that must tell a removed property from an empty one look at isValid() instead.
    return label->property("type").toString();
}

// A field whose value is not text: a number held by the test.
class NumberField : public ValidatorWidget {
public:
    // Required is on, so the test can show that this flag leaves values that are not text alone.
    NumberField(QLabel* errorLabel, QLabel* statusLabel) : ValidatorWidget(errorLabel, statusLabel, true, nullptr, 1) {}

    QVariant value() const override { return number; }
    // Sets only the reference value. The test sets number itself, which lets the current and the
    // loaded value differ without any widget.
    void setValue(const QVariant& value) override { setReferenceValue(value); }
    // Nothing is connected, so this field never validates by itself; the test asks errorText()
    // directly.
    QMetaObject::Connection onChanged(ChangeCallback) override { return {}; }
    std::string field() const override { return "Number"; }
    void setModel(QAbstractItemModel*) override {}
    bool hasAcceptableInput() const override { return acceptable; }

    QVariant number;
    bool acceptable = true;
};

}  // namespace

TEST(ValidatorWidget, VerdictsComeInTheirOrder)
{
    const char* const kEmpty = "Input can't be empty";
    const char* const kUnique = "Input should be unique";
    const char* const kInvalid = "Invalid input";
    // Several rows break two checks at once, and the expected text names the one that must win.
    // With "12" loaded and "ab" typed, the value is neither unique nor acceptable, and "Input
    // should be unique" is reported. A text equal to the loaded one skips all the checks, even
    // when it would fail them.
    const struct {
        const char* name;
        bool required;
        bool unique;  // what the uniqueness check answers; no check when true
        const char* loaded;
        const char* typed;
        const char* expected;  // "" = no error
    } cases[] = {
        {"an empty required text equal to the loaded one is fine", true, true, "", "", ""},
        {"an emptied required text is an error", true, true, "12", "", kEmpty},
        {"emptiness comes before uniqueness", true, false, "12", "", kEmpty},
        {"not unique comes before invalid", false, false, "12", "ab", kUnique},
        {"not unique also for valid input", false, false, "12", "34", kUnique},
        {"input the validator refuses", false, true, "12", "ab", kInvalid},
        {"acceptable input", false, true, "12", "34", ""},
        {"back to the loaded text passes every check", true, false, "ab", "ab", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FieldForm form;
        int uniqueCalls = 0;
        ValidatorWidget::UniqueCheck check;
        if (!c.unique) {
            check = [&uniqueCalls](const std::string&) {
                ++uniqueCalls;
                return false;
            };
        }
        ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, c.required, check, 1);
        field.setValue(QString::fromUtf8(c.loaded));
        form.type(QStringLiteral("x"));  // a change, so that typing the loaded text fires again
        form.type(QString::fromUtf8(c.typed));
        // The verdict is asked for directly and then compared with what the live validation left
        // on the label, so the two cannot drift apart.
        EXPECT_EQ(field.errorText().message.toStdString(), c.expected);
        EXPECT_EQ(field.errorText().isError, *c.expected != '\0');
        EXPECT_EQ(form.errorLabel->text().toStdString(), c.expected);
        EXPECT_EQ(typeOf(form.errorLabel), *c.expected ? QStringLiteral("error") : QString());
    }
}

TEST(ValidatorWidget, ValuesThatAreNotTextSkipTheTextChecks)
{
    FieldForm form;
    NumberField field(form.errorLabel, form.statusLabel);
    field.setValue(5);
    // The reference is 5, so 0 counts as a change and the checks do run.
    field.number = 0;  // "empty" for a number, but required only concerns texts
    EXPECT_FALSE(field.errorText().isError);
    field.acceptable = false;
    EXPECT_EQ(field.errorText().message, QStringLiteral("Invalid input"));
    field.number = 5;  // equal to the reference value: no check at all
    EXPECT_FALSE(field.errorText().isError);
}

TEST(ValidatorWidget, TwoServerErrorsInTheIntervalKeepTheSecondForItsFullTime)
{
    FieldForm form;
    ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, false, nullptr, 1);
    // The timer is made by the first shown error, not by the constructor.
    EXPECT_EQ(field.errorTimer(), nullptr);

    field.showError("name taken");
    // QPointer turns null when the timer is destroyed, which makes the replacement below
    // observable. The old timer has to be deleted at once: no event loop runs between the two
    // errors to carry out a deferred deletion.
    QPointer<QTimer> first = field.errorTimer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->interval(), ValidatorWidget::kErrorDisplayMs);
    EXPECT_EQ(form.errorLabel->text(), QStringLiteral("name taken"));
    EXPECT_EQ(typeOf(form.errorLabel), QStringLiteral("error"));

    field.showError("server busy");
    EXPECT_TRUE(first.isNull()) << "the first timer must go, or it would clear the second message early";
    QTimer* second = field.errorTimer();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isActive());
    EXPECT_TRUE(second->isSingleShot());
    EXPECT_EQ(second->interval(), ValidatorWidget::kErrorDisplayMs);
    EXPECT_EQ(form.errorLabel->text(), QStringLiteral("server busy"));

    // Fires the timeout by name, so the test need not wait for the display time. QTimer's timeout
    // is a private signal and cannot be emitted from outside.
    QMetaObject::invokeMethod(second, "timeout");
    EXPECT_EQ(form.errorLabel->text(), QString());
    // The property must be removed, not just set to an empty text.
    EXPECT_FALSE(form.errorLabel->property("type").isValid());
}

TEST(ValidatorWidget, AnErrorTimerOutlivingItsLabelTouchesNothing)
{
    FieldForm form;
    ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, false, nullptr, 1);
    field.showError("server busy");
    QTimer* timer = field.errorTimer();
    // The destructor takes the label out of its parent, so the form does not delete it a second
    // time. The timer must not belong to the label, since it is still used below.
    delete form.errorLabel;
    EXPECT_EQ(field.errorLabel(), nullptr);
    QMetaObject::invokeMethod(timer, "timeout");  // the label is gone: must not be written to
    field.validate();  // without its label the field shows nothing
    field.showError("again");
    EXPECT_EQ(field.errorTimer(), timer) << "no label, no new timer";
}

TEST(ValidatorWidget, OkayAdoptsTheValueOnlyInModeOne)
{
    // Both modes go through the same steps; only what setOkay(true) does to the reference value
    // differs.
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        FieldForm form;
        ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, false, nullptr, mode);
        std::vector<bool> states;
        field.stateCallback = [&states](bool ok) { states.push_back(ok); };
        std::vector<QVariant> written;
        field.onChanged([&written](const QVariant& value) { written.push_back(value); });

        field.setValue(QStringLiteral("12"));
        form.type(QStringLiteral("34"));
        form.finishEditing();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0], QVariant(QStringLiteral("34")));

        // The server accepted it.
        states.clear();
        field.setOkay(true);
        EXPECT_EQ(states, std::vector<bool>{true});
        EXPECT_EQ(typeOf(form.statusLabel), QStringLiteral("okay"));

        // In mode 1 the reference is now "34", equal to the text, so there is no change to hand
        // on. In mode 0 it is still "12", so "34" is handed on a second time.
        form.finishEditing();  // the same value committed again
        if (mode == 1) {
            EXPECT_EQ(field.referenceValue(), QVariant(QStringLiteral("34")));
            EXPECT_FALSE(field.isChanged());
            EXPECT_EQ(written.size(), 1u) << "an adopted value is not sent again";
        } else {
            EXPECT_EQ(field.referenceValue(), QVariant(QStringLiteral("12")));
            EXPECT_TRUE(field.isChanged());
            EXPECT_EQ(written.size(), 2u) << "mode 0 only shows the mark";
        }
        field.setOkay(false);
        EXPECT_FALSE(form.statusLabel->property("type").isValid());
        EXPECT_EQ(states.back(), false);
    }
}

TEST(ValidatorWidget, WithoutStatusLabelSetOkayDoesNothingAtAll)
{
    FieldForm form;
    // The status label is null here. setOkay then returns without effect even in mode 1, where it
    // would otherwise adopt "34" as the reference and call the state callback.
    ValidatorLineEdit field(form.edit, form.errorLabel, nullptr, false, nullptr, 1);
    int calls = 0;
    field.stateCallback = [&calls](bool) { ++calls; };
    field.setValue(QStringLiteral("12"));
    form.type(QStringLiteral("34"));
    field.setOkay(true);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(field.referenceValue(), QVariant(QStringLiteral("12")));
    EXPECT_TRUE(field.isChanged());
}

TEST(ValidatorWidget, AfterClearEveryValueDiffersFromTheReference)
{
    FieldForm form;
    ValidatorLineEdit field(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
    field.setValue(QStringLiteral("12"));
    field.showError("refused");
    field.setOkay(true);
    std::vector<bool> states;
    // Set after setOkay(true), so that the list holds only what clear() reports.
    field.stateCallback = [&states](bool ok) { states.push_back(ok); };

    field.clear();
    // The reference becomes an invalid QVariant, which is not the same as an empty text. With an
    // empty text loaded, an empty required field passes; after clear() it does not.
    EXPECT_FALSE(field.referenceValue().isValid());
    EXPECT_EQ(form.edit->text(), QString());
    // The label stays blank although errorText() reports an error below: clear() empties the edit
    // without showing the required message.
    EXPECT_EQ(form.errorLabel->text(), QString());
    EXPECT_FALSE(form.errorLabel->property("type").isValid());
    EXPECT_FALSE(form.statusLabel->property("type").isValid());
    EXPECT_EQ(states, std::vector<bool>{false});
    // The empty text is no longer "the loaded value": the required check applies.
    EXPECT_EQ(field.errorText().message, QStringLiteral("Input can't be empty"));
}

TEST(ValidatorWidget, ValidChangeLooksAtTheChecksOnlyForAnEditedDifferentValue)
{
    FieldForm form;
    int checks = 0;
    ValidatorLineEdit field(
        form.edit, form.errorLabel, form.statusLabel, false,
        [&checks](const std::string&) {
            ++checks;
            return true;
        },
        1);
    field.setValue(QStringLiteral("12"));
    // The counter is reset before each question, because loading and typing can run the check too;
    // what remains is the cost of isValidChange() alone.
    checks = 0;
    EXPECT_FALSE(field.isValidChange());  // not edited
    EXPECT_EQ(checks, 0);
    form.type(QStringLiteral("12x"));
    form.type(QStringLiteral("12"));  // edited, but back to the loaded value
    checks = 0;
    EXPECT_FALSE(field.isValidChange());
    EXPECT_EQ(checks, 0);
    form.type(QStringLiteral("34"));
    checks = 0;
    EXPECT_TRUE(field.isValidChange());
    // Exactly one call: a valid change must not ask the owner twice.
    EXPECT_EQ(checks, 1);
}

TEST(ValidatorWidget, AFieldMovedIntoAMemberGetsTheLiveSignalOnce)
{
    FieldForm form;
    // Confirms that one typed text gives one signal, so a state count of 1 below means one
    // connection and not two.
    QSignalSpy textChanges(form.edit, &QLineEdit::textChanged);
    ValidatorLineEdit member;  // as a screen declares it
    int memberStates = 0;
    // The callback is set before the assignment and still fires afterwards, so moving a field in
    // must not wipe the callback of its target.
    member.stateCallback = [&memberStates](bool) { ++memberStates; };
    {
        // The screen's constructor: a temporary built from the form, moved into the member.
        member = ValidatorLineEdit(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
    }
    EXPECT_EQ(member.widget(), form.edit);
    EXPECT_EQ(member.errorLabel(), form.errorLabel);

    form.type(QStringLiteral("ab"));
    EXPECT_EQ(textChanges.count(), 1);
    // A connection left over from the temporary, or a second one made by the assignment, would add
    // to this count.
    EXPECT_EQ(memberStates, 1) << "validated once, by the member";
    EXPECT_TRUE(member.isChanged());
    EXPECT_EQ(form.errorLabel->text(), QStringLiteral("Invalid input"));

    // A temporary kept alive while it is moved from is left without widget, labels and connection.
    ValidatorLineEdit source(form.edit, form.errorLabel, form.statusLabel, true, nullptr, 1);
    int sourceStates = 0;
    source.stateCallback = [&sourceStates](bool) { ++sourceStates; };
    ValidatorLineEdit target(std::move(source));
    EXPECT_EQ(source.widget(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(source.errorLabel(), nullptr);
    EXPECT_EQ(source.mode(), 0);
    EXPECT_FALSE(source.isRequired());
    form.type(QStringLiteral("cd"));
    // Zero shows two things: the source no longer listens, and its callback did not travel to the
    // target, which does react to this text.
    EXPECT_EQ(sourceStates, 0);
    EXPECT_TRUE(target.isChanged());
}

TEST(ValidatorWidget, AssigningAnotherFieldMovesTheLiveConnection)
{
    FieldForm first;
    FieldForm second;
    ValidatorLineEdit field(first.edit, first.errorLabel, first.statusLabel, false, nullptr, 1);
    // The assignment must drop the connection to the first edit as well as make the one to the
    // second; otherwise typing in the old form would still mark this field as changed.
    field = ValidatorLineEdit(second.edit, second.errorLabel, second.statusLabel, false, nullptr, 1);
    first.type(QStringLiteral("ab"));
    EXPECT_FALSE(field.isChanged()) << "the old edit is no longer watched";
    EXPECT_EQ(first.errorLabel->text(), QString());

    // A copy watches the same edit as its original, each through its own connection.
    ValidatorLineEdit copy(field);
    // The copy gets its own callback, so the count shows that it validates once by itself and not
    // through the original.
    int copyStates = 0;
    copy.stateCallback = [&copyStates](bool) { ++copyStates; };
    second.type(QStringLiteral("cd"));
    EXPECT_TRUE(field.isChanged());
    EXPECT_TRUE(copy.isChanged());
    EXPECT_EQ(copyStates, 1);
}

TEST(ValidatorWidget, AnExceptionFromTheOwnersCheckStaysInTheSlot)
{
    // Declared first, so that it is already capturing when the field starts to log.
    vexor::test::ScopedLogCapture capture;
    FieldForm form;
    ValidatorLineEdit field(
        form.edit, form.errorLabel, form.statusLabel, false,
        [](const std::string&) -> bool { throw std::runtime_error("lookup failed"); }, 1);
    field.onChanged([](const QVariant&) {});
    form.type(QStringLiteral("12"));
    // Leaving the edit takes the second path to the check, through the change callback; the
    // exception must not escape there either.
    form.finishEditing();
    EXPECT_TRUE(capture->contains("error", "failed with exception: lookup failed"));
}
