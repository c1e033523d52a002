/*
 * Checks which texts the validator accepts for each combination of its flags, and how a line edit
 * behaves with it. A refused text is reported as Intermediate, not Invalid, so that a half-typed
 * address can stay in the field.
 */
#include "client/widgets/validators/ip_validator.h"

#include "tests/widgets/widgets_test_support.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct IpCase {
    // A sum of bits: 1 takes IPv4, 2 takes IPv6, and 4 refuses loopback by the beginning of the
    // text. With 4 alone, whatever passes that gate is acceptable.
    int flags;
    const char* text;
    bool acceptable;
};

}  // namespace

TEST(IpValidator_parser, FlagsBuildTheChainLoopbackGateFirstAddressChecksAsAlternatives)
{
    const IpCase cases[] = {
        // 5: IPv4 without loopback, as every form of the client uses.
        {5, "192.168.1.20", true},
        {5, "10.0.0.1", true},
        {5, "127.0.0.1", false},
        {5, "127.255.255.254", false},
        {5, "1270.1.1.1", false},
        {5, "::1", false},
        {5, "fe80::1", false},
        {5, "camera.local", false},
        {5, "1.2.3", false},
        {5, "", false},
        {5, "01.2.3.4", false},  // the system's inet_pton refuses leading zeros
        {5, "010.000.001.255", false},
        {5, "1.2.3.4 ", false},
        {5, "256.1.1.1", false},
        // 2 and 3: no loopback gate.
        {2, "::1", true},
        {2, "::1:2", true},
        {2, "192.168.1.20", false},
        {3, "::1", true},
        {3, "192.168.1.20", true},
        {3, "127.0.0.1", true},
        // 6 and 7: every text beginning with "::1" fails, valid addresses among them.
        {6, "::1", false},
        {6, "::1:2", false},
        {6, "fe80::1", true},
        {7, "::1:2", false},
        {7, "8.8.8.8", true},
        // 4 alone: anything not beginning with "127" or "::1".
        {4, "not an address", true},
        {4, "", true},
        {4, "12", true},
        {4, "127", false},
        // 0: nothing.
        {0, "192.168.1.20", false},
        {0, "", false},
    };
    for (const auto& c : cases) {
        IPValidator validator(c.flags);
        QString text = QString::fromUtf8(c.text);
        const QString before = text;
        // validate takes text and position by reference and could change both; a position other
        // than 0 would also reveal a reset.
        int position = 2;
        EXPECT_EQ(validator.validate(text, position), c.acceptable ? QValidator::Acceptable : QValidator::Intermediate)
            << c.flags << " " << c.text;
        EXPECT_EQ(text, before);
        EXPECT_EQ(position, 2);
    }
}

TEST(IpValidator_parser, TextGoingOnAfterANulIsNoAddress)
{
    IPValidator validator(IPValidator::IPv4 | IPValidator::RejectLoopback);
    QString text = QStringLiteral("1.2.3.4") + QChar(0) + QStringLiteral("junk");
    int position = 0;
    EXPECT_EQ(validator.validate(text, position), QValidator::Intermediate);
}

// A widget test rather than a parser test: it needs the application object.
TEST(IpValidatorInput, InputKeepsEveryKeystrokeAndReportsAcceptableOnlyForAnAddress)
{
    widgets_test::app();
    QLineEdit edit;
    // setValidator does not take ownership; the edit deletes the validator because it is its
    // parent.
    edit.setValidator(new IPValidator(5, &edit));
    // QLineEdit rejects typed input that turns the text Invalid, while Intermediate text stays and
    // merely counts as not acceptable.
    edit.setText(QStringLiteral("1.2.3"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.2.3"));
    EXPECT_FALSE(edit.hasAcceptableInput());
    edit.setText(QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(edit.hasAcceptableInput());
    edit.setText(QStringLiteral("abc"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}
