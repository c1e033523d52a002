// The setup fields' rules and their check: the reason words per kind of field (names, numbers, ports,
// addresses), the label under the field in its layout, the reason following every change of the text, and a
// group's first refusal.
#include "client/widgets/inputs/field_check.h"

#include "client/widgets/base/accessible_name_filter.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: `rule` is called with `text` and must answer `reason`, where an empty
// reason means the text is accepted. `name` becomes the last part of the test's name, so it has to
// be unique in the table and made of letters, digits or underscores.
struct FieldRuleCase {
    const char* name;
    FieldRule rule;
    QString text;
    QString reason;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldRuleCase. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo(const FieldRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rules are called directly with a string and no widget is made, so this fixture does without
// the WithApp base that the form tests need.
class FieldRules_numbers : public ::testing::TestWithParam<FieldRuleCase> {};

TEST_P(FieldRules_numbers, GivesTheReasonInWords)
{
    // As std::string a failure prints readable words, and a null and an empty QString both become
    // "", so a rule may return either one for an accepted text.
    EXPECT_EQ(GetParam().rule(GetParam().text).toStdString(), GetParam().reason.toStdString());
}

// True means the name is already in use. The comparison is exact, so "Camera 5" passes and only
// "Demo camera 2" itself is a duplicate.
const auto kTakenNames = [](const QString& name) { return name == QStringLiteral("Demo camera 2"); };

INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldRules_numbers,
    ::testing::Values(
        FieldRuleCase{"NameTaken", fieldNameRule("Camera name", 256, kTakenNames), "Camera 5", ""},
        FieldRuleCase{"NameEmpty", fieldNameRule("Camera name"), "", "Camera name can't be empty: type a name"},
        FieldRuleCase{"NameBlanks", fieldNameRule("Camera name"), "   ", "Camera name can't be empty: type a name"},
        FieldRuleCase{"NameAtTheLimit", fieldNameRule("Name"), QString(256, 'n'), ""},
        FieldRuleCase{"NameTooLong", fieldNameRule("Name"), QString(10000, 'n'),
                      "Name is too long: at most 256 characters"},
        FieldRuleCase{"NameDuplicate", fieldNameRule("Camera name", 256, kTakenNames), "Demo camera 2",
                      "Camera name \"Demo camera 2\" already exists: choose another"},
        FieldRuleCase{"TextForbidden", fieldTextRule("Description", 256, ";"), "a;b",
                      "Description can't hold any of ;"},
        FieldRuleCase{"TextEmptyTaken", fieldTextRule("Path"), "", ""},
        FieldRuleCase{"PortLowest", fieldPortRule("Port"), "0", ""},
        FieldRuleCase{"PortHighest", fieldPortRule("Port"), "65535", ""},
        FieldRuleCase{"PortAbove", fieldPortRule("Port"), "65536", "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"PortFarAbove", fieldPortRule("Port"), "70000", "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"PortEmpty", fieldPortRule("Port"), "", "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"PortEmptyOptional", fieldPortRule("Port", true), "", ""},
        FieldRuleCase{"PortSigned", fieldPortRule("Port"), "+80", "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"PortBlank", fieldPortRule("Port"), " 80", "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"PortHuge", fieldPortRule("Port"), "99999999999999999999999",
                      "Port must be a whole number from 0 to 65535"},
        FieldRuleCase{"QualityAbove", fieldNumberRule("Transcoding quality", 1, 100), "999",
                      "Transcoding quality must be a whole number from 1 to 100"},
        FieldRuleCase{"QualityZero", fieldNumberRule("Transcoding quality", 1, 100), "0",
                      "Transcoding quality must be a whole number from 1 to 100"},
        FieldRuleCase{"NegativeAllowed", fieldNumberRule("Offset", -10, 10), "-10", ""},
        FieldRuleCase{"LoneMinus", fieldNumberRule("Offset", -10, 10), "-",
                      "Offset must be a whole number from -10 to 10"},
        FieldRuleCase{"NegativeRefused", fieldNumberRule("Days", 1, 99999), "-1",
                      "Days must be a whole number from 1 to 99999"},
        FieldRuleCase{"HostIpv4", fieldHostRule("Host"), "192.168.1.10", ""},
        FieldRuleCase{"HostIpv6", fieldHostRule("Host"), "fe80::1", ""},
        FieldRuleCase{"HostName", fieldHostRule("Host"), "pos-1.example.com", ""},
        FieldRuleCase{"HostEmpty", fieldHostRule("Host"), "", "Host can't be empty: type an address"},
        FieldRuleCase{"HostEmptyOptional", fieldHostRule("Host", true), "", ""},
        FieldRuleCase{"HostIpv4TooBig", fieldHostRule("Host"), "192.168.1.300",
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"HostIpv4Short", fieldHostRule("Host"), "10.1",
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"HostBlank", fieldHostRule("Host"), "pos host",
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"HostLabelDash", fieldHostRule("Host"), "-pos.example",
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"HostTooLong", fieldHostRule("Host"), QString(254, 'a'),
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"HostBadIpv6", fieldHostRule("Host"), "fe80::1::2",
                      "Host is not a valid address: type an IP address or a host name"},
        FieldRuleCase{"FirstOfRules", fieldRules({fieldTextRule("Path", 4), fieldTextRule("Path", 256, ";")}),
                      "a;bcdef", "Path is too long: at most 4 characters"}),
    [](const ::testing::TestParamInfo<FieldRuleCase>& info) { return std::string(info.param.name); });

// The operator's typing: the text replaces what the field holds, as a paste over the selection does.
void typeInto(QLineEdit* field, const QString& text)
{
    // This goes through the editing calls and not setText(), because a FieldCheckGroup tells the
    // two apart: setText() counts as a value the page loaded, and only an edit can make the group
    // refuse. With everything selected, insert() replaces the old text instead of adding to it.
    field->selectAll();
    if (text.isEmpty()) {
        // An empty text is typed as a delete, which removes the selection made above.
        field->del();
    } else {
        field->insert(text);
    }
}

// A form row of a grid as the setup pages have them: a title in column 0, the field in column 1.
class FieldCheckForm : protected widgets_test::WithApp, public ::testing::Test {
protected:
    // Bases are built before members, so WithApp has done its part before `form` is made; a
    // QWidget can't be created before the QApplication. The labels and fields are children of
    // `form`, which deletes them.
    FieldCheckForm()
    {
        auto* grid = new QGridLayout(&form);
        grid->addWidget(new QLabel(QStringLiteral("Port"), &form), 0, 0);
        port = new QLineEdit(&form);
        port->setObjectName(QStringLiteral("edPort"));
        grid->addWidget(port, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Host"), &form), 1, 0);
        host = new QLineEdit(&form);
        host->setObjectName(QStringLiteral("edHost"));
        grid->addWidget(host, 1, 1);
        form.resize(500, 200);
    }

    // `form` owns the widgets and the two pointers only refer to them. The fixture outlives the
    // test body, so a FieldCheck local to a test is gone before its field is.
    QWidget form;
    QLineEdit* port;
    QLineEdit* host;
};

TEST_F(FieldCheckForm, TheReasonShowsUnderTheFieldWhileTheTextIsRefused)
{
    FieldCheck check(port, fieldPortRule(QStringLiteral("Port")));
    QLabel* reason = check.reasonLabel();
    ASSERT_NE(reason, nullptr);
    // isVisible() is true only when the parents are shown too, so the form has to be shown before
    // the label's visibility can be tested.
    form.show();
    port->setText(QStringLiteral("7601"));
    EXPECT_TRUE(check.accepts());
    EXPECT_TRUE(reason->isHidden());

    port->setText(QStringLiteral("70000"));
    EXPECT_EQ(check.reason(), QStringLiteral("Port must be a whole number from 0 to 65535"));
    EXPECT_TRUE(reason->isVisible());
    EXPECT_EQ(reason->text(), check.reason());
    EXPECT_EQ(port->accessibleDescription(), check.reason());
    // The label now takes room in the port's row, so the form is fitted to its contents again
    // before positions are measured.
    form.adjustSize();
    // Under the field, in its column, not over the next row.
    const QRect fieldRect(port->mapTo(&form, QPoint(0, 0)), port->size());
    // The positions are mapped to the form because the field and the label need not have the form
    // as their direct parent, and pos() would then count from different origins.
    const QRect reasonRect(reason->mapTo(&form, QPoint(0, 0)), reason->size());
    // QRect::bottom() is top + height - 1, so a field at y 0 with height 20 ends at 19 and a label
    // right below it starts at 20.
    EXPECT_GE(reasonRect.top(), fieldRect.bottom());
    EXPECT_EQ(reasonRect.left(), fieldRect.left());
    const QRect hostRect(host->mapTo(&form, QPoint(0, 0)), host->size());
    EXPECT_LE(reasonRect.bottom(), hostRect.top());
    widgets_test::saveScreenshot(form.grab().toImage(), "field-check-port-refused");

    port->setText(QStringLiteral("7602"));
    EXPECT_TRUE(check.accepts());
    EXPECT_TRUE(reason->isHidden());
    // The reason must leave the accessible description as well, or a screen reader would go on
    // reading a refusal that is over.
    EXPECT_TRUE(port->accessibleDescription().isEmpty());
}

TEST_F(FieldCheckForm, TheFieldKeepsItsPlaceInTheTabOrderAndItsVisibility)
{
    QWidget::setTabOrder(port, host);
    FieldCheck check(port, fieldPortRule(QStringLiteral("Port")));
    // The next widget the Tab key reaches (the label and its column take no focus).
    QWidget* next = port->nextInFocusChain();
    // The focus chain is a ring through the window's widgets, including those that take no focus.
    // The loop skips these, and stops at `port` after a full round so that it can't run forever.
    while (next != port && (next->focusPolicy() & Qt::TabFocus) == 0) {
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, host);
    // A screen reader names it by its row's label still (labels read once shown).
    form.show();
    EXPECT_EQ(AccessibleNameFilter::derivedName(port).toStdString(), "Port");
    // Hiding the field must hide the label's parent with it, or the row would keep an empty gap or
    // a reason without a field.
    port->hide();
    EXPECT_FALSE(check.reasonLabel()->parentWidget()->isVisibleTo(&form));
    port->show();
    EXPECT_TRUE(check.reasonLabel()->parentWidget()->isVisibleTo(&form));
}

TEST_F(FieldCheckForm, ARuleThatDoesNotApplyTakesAnyText)
{
    // The check holds this by reference, so it is declared first and outlives the check.
    bool applies = true;
    FieldCheck check(port, fieldPortRule(QStringLiteral("Port")));
    check.setApplies([&applies] { return applies; });
    port->setText(QStringLiteral("99999"));
    EXPECT_FALSE(check.accepts());
    applies = false;
    // Changing the flag changes no text, so nothing would run the check again by itself. After
    // recheck() the same 99999 is accepted.
    check.recheck();
    EXPECT_TRUE(check.accepts());
    EXPECT_TRUE(check.reasonLabel()->isHidden());
}

TEST_F(FieldCheckForm, TheGroupTellsItsFirstRefusalAndWhenAllAreTakenAgain)
{
    FieldCheckGroup group;
    std::vector<QString> told;
    // Set before the fields are added, so that a call made while adding would be recorded too;
    // `told` must still be empty afterwards.
    group.onReasonChanged = [&told](const QString& reason) { told.push_back(reason); };
    group.add(port, fieldPortRule(QStringLiteral("Port")));
    group.add(host, fieldHostRule(QStringLiteral("Host"), true));
    // The empty port of a page not loaded yet shows its reason, but nothing the operator typed is refused.
    EXPECT_FALSE(group.checkOf(port)->accepts());
    EXPECT_TRUE(group.reason().isEmpty());
    EXPECT_TRUE(told.empty());
    typeInto(port, QStringLiteral("800000"));
    // One edit from the empty field to 800000 must tell the reason exactly once.
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told.back(), QStringLiteral("Port must be a whole number from 0 to 65535"));
    typeInto(port, QStringLiteral("80"));
    ASSERT_EQ(told.size(), 2U);
    EXPECT_TRUE(told.back().isEmpty());
    EXPECT_TRUE(group.accepts());
    typeInto(host, QStringLiteral("a b"));
    EXPECT_EQ(told.back(), QStringLiteral("Host is not a valid address: type an IP address or a host name"));
    // The host was refused earlier, but the group gives the port's reason: the first refusal goes
    // by the order of add(), not by time. The host's own check keeps its reason meanwhile.
    typeInto(port, QStringLiteral("800000"));
    EXPECT_EQ(group.reason(), QStringLiteral("Port must be a whole number from 0 to 65535"));
    EXPECT_EQ(group.checkOf(host)->reason(),
              QStringLiteral("Host is not a valid address: type an IP address or a host name"));
    // With the port good again the host is still refused. Clearing it ends that, since its rule
    // was made optional and takes an empty text.
    typeInto(port, QStringLiteral("81"));
    typeInto(host, QString());
    EXPECT_TRUE(told.back().isEmpty());
    EXPECT_TRUE(group.accepts());
    // A value the page loads shows its reason without refusing; typed over, it is refused again.
    port->setText(QStringLiteral("70000"));
    // The field's own check and the group differ here: the check refuses 70000, while the group
    // stays silent because nobody typed it.
    EXPECT_FALSE(group.checkOf(port)->accepts());
    EXPECT_TRUE(group.reason().isEmpty());
    typeInto(port, QStringLiteral("70001"));
    EXPECT_EQ(group.reason(), QStringLiteral("Port must be a whole number from 0 to 65535"));
    port->setText(QStringLiteral("70000"));
    EXPECT_TRUE(group.reason().isEmpty()) << "a loaded value replaces what was typed";
    EXPECT_TRUE(told.back().isEmpty());
}

// A check without a rule shows what the page decided, whatever the text does.
TEST_F(FieldCheckForm, APagesOwnCheckShowsTheReasonThePageDecided)
{
    FieldCheckGroup group;
    QString told;
    group.onReasonChanged = [&told](const QString& reason) { told = reason; };
    // An empty FieldRule has nothing to ask, so the check accepts until showReason() gives it a
    // reason.
    FieldCheck* check = group.add(port, FieldRule());
    EXPECT_TRUE(check->accepts());
    // A reason the page sets reaches the group at once, although nothing was typed, unlike the
    // refusal of a loaded value.
    check->showReason(QStringLiteral("Port must be a whole number from 0 to 65535"));
    EXPECT_EQ(told, QStringLiteral("Port must be a whole number from 0 to 65535"));
    EXPECT_FALSE(check->reasonLabel()->isHidden());
    port->setText(QStringLiteral("1"));
    EXPECT_FALSE(check->accepts()) << "the page decides again, not the text";
    check->showReason(QString());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(check->reasonLabel()->isHidden());
}

// A label of the form's own is used as it is, not moved.
TEST_F(FieldCheckForm, ALabelOfTheFormsOwnShowsTheReason)
{
    auto* own = new QLabel(&form);
    QWidget* parentBefore = port->parentWidget();
    FieldCheck check(port, fieldPortRule(QStringLiteral("Port")), own);
    EXPECT_EQ(port->parentWidget(), parentBefore);
    EXPECT_EQ(check.reasonLabel(), own);
    // The reason is there right after construction, so the constructor already checks the present
    // text: the field is empty and this port rule is not optional.
    EXPECT_EQ(own->text(), QStringLiteral("Port must be a whole number from 0 to 65535"));
    port->setText(QStringLiteral("1"));
    EXPECT_TRUE(own->text().isEmpty());
}

}  // namespace

namespace {

// The application's name filter names the field by its row's label once the form shows, in its column too.
TEST_F(FieldCheckForm, TheApplicationsNameFilterNamesTheFieldInItsColumn)
{
    AccessibleNameFilter names;
    widgets_test::app().installEventFilter(&names);
    // Made before the form is shown, so the field already sits in its column when the filter works
    // out its name.
    FieldCheck check(port, fieldPortRule(QStringLiteral("Port")));
    form.show();
    // Events still queued from showing the form have to be delivered while the filter is
    // installed.
    QCoreApplication::processEvents();
    widgets_test::app().removeEventFilter(&names);
    EXPECT_EQ(port->accessibleName().toStdString(), "Port");
    EXPECT_EQ(host->accessibleName().toStdString(), "Host");
}

}  // namespace
