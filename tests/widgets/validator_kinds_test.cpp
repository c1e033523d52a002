// The kinds of validated field: how each reads, loads and clears its widget, what an operator change
// reports, and that loading a record reports nothing.
#include "client/widgets/fields/validator_kinds.h"

#include "client/widgets/controls/custom_color_button.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One form with a widget of every kind, each bound to its field as a screen binds them.
class KindsForm : protected widgets_test::WithApp {
public:
    // Widgets come first, then their field names, then the fields. Both tables of tests build a
    // fresh form per case, so a value, reference or connection left by one kind can't leak into
    // the next.
    KindsForm()
    {
        checkBox = new QCheckBox(&form);
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
        comboData = new QComboBox(&form);
        comboData->addItem(QStringLiteral("Red"), QStringLiteral("r"));
        comboData->addItem(QStringLiteral("Green"), QStringLiteral("g"));
        comboData->addItem(QStringLiteral("Blue"), QStringLiteral("b"));
        dateTime = new QDateTimeEdit(&form);
        browse = new QPushButton(&form);
        path = new QLineEdit(&form);
        label = new QLabel(&form);
        line = new QLineEdit(&form);
        push = new QPushButton(&form);
        push->setCheckable(true);
        spin = new QSpinBox(&form);
        spin->setRange(0, 100);
        spin->setSuffix(QStringLiteral(" s"));
        color = new QCustomColorButton(&form);
        // Sets the property that field() is later expected to return, using the class name, so the
        // line edit's field reads "QLineEdit". The browse button is left out on purpose of the
        // check further down: the file selector must take its name from the path edit.
        for (QWidget* widget : std::initializer_list<QWidget*>{checkBox, combo, comboData, dateTime, path, label, line,
                                                               push, spin, color}) {
            widget->setProperty("field", widget->metaObject()->className());
        }

        // Each field is built as a temporary and then assigned to its default-constructed member.
        // The assignment matters: the date-time kind starts watching its edit only when it is
        // assigned, so initialising that member directly from its constructor would leave the edit
        // unwatched.
        checkField = ValidatorCheckBox(checkBox, errorLabel(), statusLabel());
        comboField = ValidatorComboBox(combo, errorLabel(), statusLabel());
        comboDataField = ValidatorComboBoxData(comboData, errorLabel(), statusLabel());
        dateTimeField = ValidatorDateTimeEdit(dateTime, errorLabel(), statusLabel());
        fileField = ValidatorFileSelector(browse, path, errorLabel(), statusLabel(), false, nullptr, 1);
        labelField = ValidatorLabel(label, errorLabel(), statusLabel());
        lineField = ValidatorLineEdit(line, errorLabel(), statusLabel(), false, nullptr, 1);
        pushField = ValidatorPushButton(push, errorLabel(), statusLabel());
        spinField = ValidatorSpinBox(spin, errorLabel(), statusLabel());
        colorField = ValidatorCustomColorButton(color, errorLabel(), statusLabel(), false, nullptr, 1);
    }

    // A new label on every call, owned by the form, so no two fields write their error or status
    // text into the same label.
    QLabel* errorLabel() { return new QLabel(&form); }
    QLabel* statusLabel() { return new QLabel(&form); }

    // Parent of all the widgets below, which are deleted with it. It is declared before the
    // fields, and members are destroyed in reverse order, so the fields go first and never outlive
    // the widgets they point to. Keep this order.
    QWidget form;
    QCheckBox* checkBox;
    QComboBox* combo;
    QComboBox* comboData;
    QDateTimeEdit* dateTime;
    QPushButton* browse;
    QLineEdit* path;
    QLabel* label;
    QLineEdit* line;
    QPushButton* push;
    QSpinBox* spin;
    QCustomColorButton* color;

    ValidatorCheckBox checkField;
    ValidatorComboBox comboField;
    ValidatorComboBoxData comboDataField;
    ValidatorDateTimeEdit dateTimeField;
    ValidatorFileSelector fileField;
    ValidatorLabel labelField;
    ValidatorLineEdit lineField;
    ValidatorPushButton pushField;
    ValidatorSpinBox spinField;
    ValidatorCustomColorButton colorField;
};

// One row of the table: a kind, the value it is given, and what must come back at each stage. The
// stages build on each other, so cleared describes the state after load, operator change and
// clear, not after load alone.
struct KindCase {
    const char* name;
    // A function rather than a reference, because the form doesn't exist yet when the table is
    // built; the test picks the field out of its own form.
    std::function<ValidatorWidget&(KindsForm&)> field;
    QVariant loaded;  // given to setValue
    QVariant shown;  // value() afterwards
    QVariant cleared;  // value() after clear
    std::function<void(KindsForm&)> operatorChange;  // what the operator does
    // The full list in order, so an extra or repeated report fails the comparison as surely as a
    // missing one. Empty for a kind that reports nothing.
    std::vector<QVariant> reported;  // what onChanged hands on
};

// Builds the rows for nine kinds. The file selector has no row, since its operator change goes
// through a modal dialog; it has tests of its own below.
std::vector<KindCase> kindCases()
{
    // An invalid QVariant, expected where a field has no value to give: combo data with nothing
    // selected, or a push button at any time.
    const QVariant none;
    return {
        {"check box",
         [](KindsForm& f) -> ValidatorWidget& { return f.checkField; },
         true,
         true,
         false,
         [](KindsForm& f) { f.checkBox->click(); },
         {false}},
        {"combo box",
         [](KindsForm& f) -> ValidatorWidget& { return f.comboField; },
         QStringLiteral("green"),
         QStringLiteral("green"),
         QString(),
         [](KindsForm& f) { f.combo->setCurrentIndex(2); },
         {QStringLiteral("blue")}},
        {"combo box data",
         [](KindsForm& f) -> ValidatorWidget& { return f.comboDataField; },
         QStringLiteral("g"),
         QStringLiteral("g"),
         none,
         [](KindsForm& f) { f.comboData->setCurrentIndex(0); },
         {QStringLiteral("r")}},
        {"date-time",
         [](KindsForm& f) -> ValidatorWidget& { return f.dateTimeField; },
         // The edit's own clear empties its text but keeps its date-time.
         QStringLiteral("2024-01-15 12:00:00"),
         QStringLiteral("2024-01-15 12:00:00"),
         QStringLiteral("2024-01-15 12:01:00"),
         [](KindsForm& f) {
             // The edit works in local time: 12:00 UTC is loaded and shown as 13:00, moves to
             // 13:01, and is reported as 12:01 UTC. That moved time is also what value() still
             // gives after clear. Both calls together must give a single report.
             f.dateTime->setDateTime(f.dateTime->dateTime().addSecs(60));
             emit f.dateTime->editingFinished();
         },
         {QStringLiteral("2024-01-15 12:01:00")}},
        {"label",
         [](KindsForm& f) -> ValidatorWidget& { return f.labelField; },
         QStringLiteral("Ready"),
         QStringLiteral("Ready"),
         QString(),
         [](KindsForm& f) { emit f.label->linkActivated(QStringLiteral("x")); },
         {}},
        {"line edit",
         [](KindsForm& f) -> ValidatorWidget& { return f.lineField; },
         QStringLiteral("Cam 1"),
         QStringLiteral("Cam 1"),
         QString(),
         [](KindsForm& f) {
             // Setting the text from code does not make a QLineEdit emit editingFinished; that
             // normally follows Return or loss of focus. The signal is therefore emitted by hand
             // to stand for the end of the edit.
             f.line->setText(QStringLiteral("Cam 2"));
             emit f.line->editingFinished();
         },
         {QStringLiteral("Cam 2")}},
        {"push button",
         [](KindsForm& f) -> ValidatorWidget& { return f.pushField; },
         true,
         none,
         none,
         [](KindsForm& f) {
             // Two clicks show where the button started. Reports of true and then false mean it
             // was unchecked, so loading true did not check it; had it done so, the order would be
             // false, true.
             f.push->click();
             f.push->click();
         },
         {true, false}},
        {"spin box",
         [](KindsForm& f) -> ValidatorWidget& { return f.spinField; },
         5,
         QStringLiteral("5 s"),
         QStringLiteral(" s"),
         [](KindsForm& f) { f.spin->setValue(7); },
         {7}},
        {"colour button",
         [](KindsForm& f) -> ValidatorWidget& { return f.colorField; },
         QStringLiteral("#00ff00"),
         QStringLiteral("#00ff00"),
         QStringLiteral("#bbbbbb"),
         [](KindsForm& f) {
             // What a choice in the colour dialog does.
             f.color->setColorCode(QStringLiteral("#ff0000"));
             // The field is expected to report on this signal, so it is emitted by hand with the
             // same code the button was just given.
             emit f.color->colorCodeChanged(QStringLiteral("#ff0000"));
         },
         {QStringLiteral("#ff0000")}},
    };
}

// Stored texts are UTC; the widget shows local time. One hour east of UTC in January.
class BerlinTime : public widgets_test::ScopedTimeZone {
public:
    // Create it before the form in a test, so that the zone is already set when texts are
    // converted and is still set while the form is destroyed.
    BerlinTime() : ScopedTimeZone("Europe/Berlin") {}
};

}  // namespace

// Runs each row through load, operator change and clear on one form. The order can't be changed:
// the expected report of the check box, for instance, is false because the click toggles the true
// loaded before it.
TEST(ValidatorKinds, EachKindLoadsClearsAndReportsItsValue)
{
    BerlinTime berlin;
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        KindsForm form;
        ValidatorWidget& field = c.field(form);
        std::vector<QVariant> reported;
        // Registered before the load, so that a report caused by setValue would be caught by the
        // check for an empty list.
        field.onChanged([&reported](const QVariant& value) { reported.push_back(value); });

        field.setValue(c.loaded);
        EXPECT_EQ(field.value(), c.shown);
        EXPECT_TRUE(reported.empty()) << "loading a record reports nothing";

        c.operatorChange(form);
        EXPECT_EQ(reported, c.reported);

        field.clear();
        EXPECT_EQ(field.value(), c.cleared);
        // Clearing drops the reference value for all the kinds in the table, even for the
        // date-time edit, which still holds a time.
        EXPECT_FALSE(field.referenceValue().isValid());
    }
}

// Complements the test above by loading again after an operator change, when the widget no longer
// shows its reference value and a load really moves it.
TEST(ValidatorKinds, LoadingARecordNeverReportsAChange)
{
    BerlinTime berlin;
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        KindsForm form;
        ValidatorWidget& field = c.field(form);
        int reports = 0;
        field.onChanged([&reports](const QVariant&) { ++reports; });
        field.setValue(c.loaded);
        c.operatorChange(form);
        // The baseline differs by kind, 0 for the label and 2 for the push button, so the check
        // compares against this count rather than a fixed number.
        const int afterEdit = reports;
        // Loading other records, then clearing: each moves the widget, none is an operator change.
        for (const QVariant& other : {c.loaded, c.reported.empty() ? c.loaded : c.reported.front(), QVariant()}) {
            // For the combo box this loads "green", then "blue", then an invalid value, as from a
            // record with nothing stored. A kind without reports gets its loaded value twice.
            field.setValue(other);
        }
        field.clear();
        EXPECT_EQ(reports, afterEdit);
    }
}

TEST(ValidatorKinds, ComboBoxesKeepTheLoadedValueAsReference)
{
    KindsForm form;
    std::vector<QVariant> reported;
    form.comboDataField.onChanged([&reported](const QVariant& value) { reported.push_back(value); });
    // Both fields append to the same list, so the comparison at the end also proves that loading
    // "b", "B" and "green" reported nothing.
    form.comboField.onChanged([&reported](const QVariant& value) { reported.push_back(value); });

    form.comboDataField.setValue(QStringLiteral("b"));
    EXPECT_EQ(form.comboData->currentIndex(), 2);
    EXPECT_EQ(form.comboDataField.referenceValue(), QVariant(QStringLiteral("b")));
    form.comboDataField.setValue(QStringLiteral("B"));  // data match is exact and case-sensitive
    EXPECT_EQ(form.comboData->currentIndex(), -1);

    form.comboField.setValue(QStringLiteral("green"));
    EXPECT_EQ(form.comboField.referenceValue(), QVariant(QStringLiteral("green")));
    // The operator picks another colour and then the loaded one again: only the real change is reported.
    form.combo->setCurrentIndex(0);
    // The reference stays at the loaded "green" throughout. Index 0 gives "red", which differs and
    // is reported; index 1 gives "green" again, which equals the reference and is dropped,
    // although it differs from the last report.
    form.combo->setCurrentIndex(1);
    EXPECT_EQ(reported, std::vector<QVariant>{QStringLiteral("red")});
}

TEST(ValidatorKinds, StoredUtcTextShowsInLocalTimeAndReadsBackTheSame)
{
    BerlinTime berlin;
    KindsForm form;
    form.dateTimeField.setValue(QStringLiteral("2024-01-15 12:00:00"));
    EXPECT_EQ(form.dateTime->dateTime().time(), QTime(13, 0));
    EXPECT_EQ(form.dateTime->date(), QDate(2024, 1, 15));
    EXPECT_EQ(form.dateTimeField.value(), QVariant(QStringLiteral("2024-01-15 12:00:00")));
    // Summer time: two hours east.
    form.dateTimeField.setValue(QStringLiteral("2024-07-01 23:30:00"));
    // The date moves as well: 23:30 UTC on 1 July plus two hours is 01:30 on 2 July.
    EXPECT_EQ(form.dateTime->dateTime(), QDateTime(QDate(2024, 7, 2), QTime(1, 30)));
    EXPECT_EQ(form.dateTimeField.value(), QVariant(QStringLiteral("2024-07-01 23:30:00")));
    // Another format does not parse: the edit keeps what it showed, the text is still the reference.
    form.dateTimeField.setValue(QStringLiteral("15.01.2024 12:00"));
    // After a text that fails to parse, the shown time and the reference disagree, so neither can
    // be derived from the other.
    EXPECT_EQ(form.dateTime->dateTime(), QDateTime(QDate(2024, 7, 2), QTime(1, 30)));
    EXPECT_EQ(form.dateTimeField.referenceValue(), QVariant(QStringLiteral("15.01.2024 12:00")));
}

namespace {

// One stored text in one zone, with the local time it must show. The members are plain literals
// and are turned into QString in the test.
struct DateTimeZoneCase {
    const char* zone;
    const char* utc;  // the stored text
    const char* local;  // what the edit shows
    // In a repeated hour one local time stands for two instants, 02:30 in Berlin on 27 October
    // being both 00:30 and 01:30 UTC, so no single expected commit is given.
    const char* minuteLater;  // what an edit of one more minute commits; null in a repeated hour
};

class ValidatorDateTimeZones : public ::testing::TestWithParam<DateTimeZoneCase> {};

}  // namespace

// Stored UTC texts whose digits fall into the local spring-forward gap or the repeated fall-back hour: each
// shows as its own local time, replacing the record shown before, and reads back unchanged.
TEST_P(ValidatorDateTimeZones, UtcTextsAroundTheClockChangesShowAndReadBack)
{
    const DateTimeZoneCase& c = GetParam();
    widgets_test::ScopedTimeZone zone(c.zone);
    KindsForm form;
    // Gives the edit the same date and time parts as the stored text, so the cases that depend on
    // seconds, such as 00:59:59, are edited in the format they are stored in.
    form.dateTime->setDisplayFormat(QString::fromLatin1(ValidatorDateTimeEdit::kFormat));
    std::vector<QVariant> reported;
    form.dateTimeField.onChanged([&reported](const QVariant& value) { reported.push_back(value); });
    // The record shown before.
    form.dateTimeField.setValue(QStringLiteral("2024-01-15 12:00:00"));

    // Reading the digits as local time would go wrong here: 02:30 on 31 March does not exist in
    // Berlin. Read as UTC it becomes 04:30. The January record loaded before makes a load that
    // changes nothing visible.
    form.dateTimeField.setValue(QString::fromLatin1(c.utc));
    EXPECT_EQ(form.dateTime->dateTime().toString(QString::fromLatin1(ValidatorDateTimeEdit::kFormat)),
              QString::fromLatin1(c.local));
    // This check tells the two halves of a repeated hour apart. 00:30 and 01:30 UTC both show
    // 02:30 in Berlin, yet each must read back as its own text.
    EXPECT_EQ(form.dateTimeField.value(), QVariant(QString::fromLatin1(c.utc)));
    EXPECT_TRUE(reported.empty());
    if (c.minuteLater != nullptr) {
        // Sixty seconds are added to the instant, not to the clock digits. From 00:59:59 UTC,
        // shown as 01:59:59, the step crosses the gap to 03:00:59 local and commits 01:00:59 UTC.
        form.dateTime->setDateTime(form.dateTime->dateTime().addSecs(60));
        emit form.dateTime->editingFinished();
        EXPECT_EQ(reported, std::vector<QVariant>{QVariant(QString::fromLatin1(c.minuteLater))});
    }
}

// The cases cover both sides of each change, and also texts whose digits merely look affected:
// 02:30 UTC on 10 March is 21:30 on the 9th in New York, hours before its gap.
INSTANTIATE_TEST_SUITE_P(
    ClockChanges, ValidatorDateTimeZones,
    ::testing::Values(
        // Berlin: 02:00 becomes 03:00 on 31 March 2024 (01:00 UTC); 03:00 becomes 02:00 on 27 October (01:00 UTC).
        DateTimeZoneCase{"Europe/Berlin", "2024-03-31 02:30:00", "2024-03-31 04:30:00", "2024-03-31 02:31:00"},
        DateTimeZoneCase{"Europe/Berlin", "2024-03-31 02:00:00", "2024-03-31 04:00:00", "2024-03-31 02:01:00"},
        DateTimeZoneCase{"Europe/Berlin", "2024-03-31 00:59:59", "2024-03-31 01:59:59", "2024-03-31 01:00:59"},
        DateTimeZoneCase{"Europe/Berlin", "2024-03-31 01:00:00", "2024-03-31 03:00:00", "2024-03-31 01:01:00"},
        DateTimeZoneCase{"Europe/Berlin", "2024-10-27 00:30:00", "2024-10-27 02:30:00", nullptr},
        DateTimeZoneCase{"Europe/Berlin", "2024-10-27 01:30:00", "2024-10-27 02:30:00", nullptr},
        DateTimeZoneCase{"Europe/Berlin", "2024-10-27 02:30:00", "2024-10-27 03:30:00", "2024-10-27 02:31:00"},
        // New York: 02:00 becomes 03:00 on 10 March 2024 (07:00 UTC); 02:00 becomes 01:00 on 3 November
        // (06:00 UTC).
        DateTimeZoneCase{"America/New_York", "2024-03-10 02:30:00", "2024-03-09 21:30:00", "2024-03-10 02:31:00"},
        DateTimeZoneCase{"America/New_York", "2024-03-10 07:30:00", "2024-03-10 03:30:00", "2024-03-10 07:31:00"},
        DateTimeZoneCase{"America/New_York", "2024-11-03 01:30:00", "2024-11-02 21:30:00", "2024-11-03 01:31:00"},
        DateTimeZoneCase{"America/New_York", "2024-11-03 05:30:00", "2024-11-03 01:30:00", nullptr},
        DateTimeZoneCase{"America/New_York", "2024-11-03 06:30:00", "2024-11-03 01:30:00", nullptr}));

TEST(ValidatorKinds, DateTimeEditIsWatchedOnlyOnceAssigned)
{
    // No KindsForm is built here, and Qt needs the application object before the first widget.
    widgets_test::app();
    QDateTimeEdit edit;
    ValidatorDateTimeEdit built(&edit, nullptr, nullptr);
    edit.setDateTime(edit.dateTime().addDays(1));
    EXPECT_FALSE(built.isChanged()) << "the constructor connects nothing";
    ValidatorDateTimeEdit member;
    // From here on the member follows the edit. The next change of one day marks it as changed,
    // while the same step before the assignment left the source untouched.
    member = std::move(built);
    edit.setDateTime(edit.dateTime().addDays(1));
    EXPECT_TRUE(member.isChanged());
}

TEST(ValidatorKinds, SpinBoxReadsItsShownTextAndHiddenOnesKeepTheirState)
{
    KindsForm form;
    form.spinField.setValue(QStringLiteral("5"));
    EXPECT_EQ(form.spin->value(), 5);
    // The value read is the text with its suffix, not the "5" that was loaded, whereas a reported
    // change carries the bare number.
    EXPECT_EQ(form.spinField.value(), QVariant(QStringLiteral("5 s")));
    // The 0 is visible because the range still starts at 0. Once the range below is set, a 0 would
    // be raised to 10, so this check has to come first.
    form.spinField.setValue(QStringLiteral("five"));  // not a number: 0
    EXPECT_EQ(form.spin->value(), 0);
    form.spinField.setValue(500);  // limited to the range
    EXPECT_EQ(form.spin->value(), 100);
    form.spinField.setRange({10, 20});
    EXPECT_EQ(form.spin->minimum(), 10);
    EXPECT_EQ(form.spin->maximum(), 20);

    form.spinField.setEnabled(false);
    EXPECT_FALSE(form.spin->isEnabled());
    // The box is already disabled at this point, so an ignored setEnabled(true) shows up as a box
    // that stays disabled.
    form.spin->setProperty("type", QStringLiteral("hidden"));
    form.spinField.setEnabled(true);
    EXPECT_FALSE(form.spin->isEnabled()) << "a hidden spin box keeps its state";
}

// A number typed digit by digit is one change, committed when the typing ends; an arrow step commits at once.
TEST(ValidatorKinds, SpinBoxCommitsATypedNumberOnceWhenTheTypingEnds)
{
    KindsForm form;
    form.form.show();
    std::vector<QVariant> commits;
    form.spinField.onChanged([&commits](const QVariant& value) { commits.push_back(value); });
    form.spin->setFocus();
    // The typed digits replace the selected number; without the selection they would be added to
    // the digits already there.
    form.spin->selectAll();
    QTest::keyClicks(form.spin, QStringLiteral("42"));
    // By default a QSpinBox emits valueChanged while typing, here for 4 and then 42. The field
    // must hold both back until Return.
    EXPECT_TRUE(commits.empty()) << "no digit on its own is committed";
    QTest::keyClick(form.spin, Qt::Key_Return);
    ASSERT_EQ(commits.size(), 1U);
    EXPECT_EQ(commits[0].toInt(), 42);
    // The step starts from the committed 42 and gives 43, with no Return needed.
    form.spin->stepUp();
    ASSERT_EQ(commits.size(), 2U);
    EXPECT_EQ(commits[1].toInt(), 43);
}

TEST(ValidatorKinds, FieldNamesEnablingAndModels)
{
    KindsForm form;
    EXPECT_EQ(form.lineField.field(), "QLineEdit");
    EXPECT_EQ(form.fileField.field(), "QLineEdit") << "the file selector's field is its line edit's";
    // Two ways to have no name: a field with no widget at all, and a widget whose "field" property
    // was never set. Both give an empty name rather than failing.
    EXPECT_EQ(ValidatorLineEdit().field(), "");
    QLineEdit unnamed;
    EXPECT_EQ(ValidatorLineEdit(&unnamed, nullptr, nullptr, false, nullptr, 1).field(), "");

    // Disabling the file selector blocks browsing but still lets the operator type a path.
    form.fileField.setEnabled(false);
    EXPECT_FALSE(form.browse->isEnabled());
    EXPECT_TRUE(form.path->isEnabled());
    form.checkField.setEnabled(false);
    EXPECT_FALSE(form.checkBox->isEnabled());

    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("one")));
    form.comboField.setModel(&model);
    EXPECT_EQ(form.combo->model(), &model);
    form.lineField.setModel(&model);  // ignored by every other kind
    // The combo box now has the single row of the model in place of its three colours, and the
    // call on the line edit left that as it was.
    EXPECT_EQ(form.combo->count(), 1);
}

TEST(ValidatorKinds, PushButtonAndLabelHoldNoValueOfTheirOwn)
{
    KindsForm form;
    form.pushField.setChecked(true);
    EXPECT_TRUE(form.push->isChecked());
    // setChecked reaches the button itself, but value() stays invalid, so the checked state has to
    // be read from the widget or from the reports.
    EXPECT_FALSE(form.pushField.value().isValid());
    form.labelField.setValue(QStringLiteral("Ready"));
    EXPECT_FALSE(form.labelField.referenceValue().isValid()) << "a label keeps no reference value";
    // The label returns a live connection, so a caller can't tell from it that no report will
    // come; the handler fails the test if the link signal ever reaches it.
    const QMetaObject::Connection connection = form.labelField.onChanged([](const QVariant&) { FAIL(); });
    EXPECT_TRUE(static_cast<bool>(connection));
    emit form.label->linkActivated(QStringLiteral("x"));
}

// Unlike onChanged, this callback needs no editingFinished: two setText calls give two entries at
// once.
TEST(ValidatorKinds, LineEditReportsEveryTextChangeToItsTextCallback)
{
    KindsForm form;
    std::vector<QVariant> texts;
    form.lineField.onTextChanged([&texts](const QVariant& value) { texts.push_back(value); });
    form.line->setText(QStringLiteral("a"));
    form.line->setText(QStringLiteral("ab"));
    form.lineField.setValue(QStringLiteral("loaded"));  // silent
    EXPECT_EQ(texts, (std::vector<QVariant>{QStringLiteral("a"), QStringLiteral("ab")}));
    // A kind without text hands back an empty connection instead of failing, so callers can test
    // it.
    EXPECT_FALSE(static_cast<bool>(form.checkField.onTextChanged([](const QVariant&) {})));
}

TEST(ValidatorKinds, FileSelectorClearEmptiesOnlyItsLineEdit)
{
    KindsForm form;
    form.fileField.setText(QStringLiteral("%userprofile%/Documents/"));
    form.fileField.showError("not writable");
    // An error shown earlier outlives the clear; whoever clears the field must remove the message
    // separately if it no longer applies.
    form.fileField.clear();
    EXPECT_EQ(form.path->text(), QString());
    EXPECT_EQ(form.fileField.errorLabel()->text(), QStringLiteral("not writable"));
}

TEST(ValidatorKinds, OnlyALeadingProfileFolderBecomesTheToken)
{
    // The trailing slash decides the match. With it, a sibling folder whose name merely begins the
    // same is left alone, and so is the profile folder written without a slash. The slash is kept
    // in the result, giving "%userprofile%/Videos".
    const QString profile = QStringLiteral("/home/ann/");
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/Videos", "%userprofile%/Videos"},
        {"/home/ann/", "%userprofile%/"},
        {"/home/ann", "/home/ann"},
        {"/home/annie/Videos", "/home/annie/Videos"},
        {"/mnt/x/home/ann/v", "/mnt/x/home/ann/v"},
        {"/srv/recordings", "/srv/recordings"},
    };
    for (const auto& [chosen, stored] : cases) {
        EXPECT_EQ(ValidatorFileSelector::storedFolderText(QString::fromUtf8(chosen), profile),
                  QString::fromUtf8(stored))
            << chosen;
    }
}

TEST(ValidatorKinds, ABrowsedFolderIsStoredAndReportedCancelReportsNothing)
{
    KindsForm form;
    const QString home = QDir::homePath();  // the test's own home folder
    // The folder must exist before the dialog is asked to accept it.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Videos")));
    std::vector<QVariant> reported;
    form.fileField.onChanged([&reported](const QVariant& value) { reported.push_back(value); });

    // Queues the answer for the next chooser; an empty folder means cancel. Call it before the
    // click, because the click doesn't return until the modal dialog closes, and the timer fires
    // inside that dialog's event loop. The folder is captured by copy since the lambda runs after
    // this call has returned.
    const auto answerChooser = [](const QString& folder) {
        QTimer::singleShot(0, [folder] {
            // Finds the chooser as a Qt widget, so this works with Qt's own file dialog and not
            // with a native one.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            dialog->selectFile(folder);
            // accept is a protected slot in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answerChooser(home + QStringLiteral("/Videos"));
    form.browse->click();
    EXPECT_EQ(form.path->text(), QStringLiteral("%userprofile%/Videos"));
    EXPECT_EQ(reported, std::vector<QVariant>{QStringLiteral("%userprofile%/Videos")});

    answerChooser(QString());
    form.browse->click();
    // The list still holds the one report from the first choice, and the path chosen then is kept.
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(form.path->text(), QStringLiteral("%userprofile%/Videos"));
}
