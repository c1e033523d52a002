// The Citilog page's host as the operator types it: refused under the field with the shared host reason
// (empty, no host, longer than a host's 255 characters) and so never a change the page sends.
#include "client/setup/analytics/citilog/citilog_view.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_citilog_view.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CitilogHostField, ARefusedHostSaysWhyUnderTheField)
{
    widgets_test::app();
    CitilogView page;
    QLineEdit* host = page.form().leHost;
    const struct {
        QString typed;
        const char* reason;
    } cases[] = {
        {QStringLiteral("10.0.0.7"), ""},
        {QStringLiteral("citilog.example"), ""},
        {QString(), "Citilog host can't be empty: type an address"},
        {QStringLiteral("two words"), "Citilog host is not a valid address: type an IP address or a host name"},
        {QString(256, QLatin1Char('h')), "Citilog host is too long: at most 255 characters"},
        {QString(10000, QLatin1Char('h')), "Citilog host is too long: at most 255 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typed.size()) + " characters");
        host->setText(QStringLiteral("x"));  // a change, so that an empty text is one too
        host->setText(c.typed);
        EXPECT_EQ(page.form().hostError->text().toStdString(), c.reason);
    }
}

}  // namespace
