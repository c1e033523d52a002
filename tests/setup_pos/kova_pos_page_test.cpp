// The POS page: what a model refresh shows (the status in green or red, masked passwords, UTF-8 texts),
// that only the operator's edits raise callbacks, as they are typed, and that fields refuse what they cannot
// keep (ports outside 0 to 65535, hosts that are no address, overlong texts) with the reason under them, the
// enabling rule with the read-only flag, and the page as a person sees it under the style sheet.
#include "client/setup/pos/kova_pos_page.h"

#include "client/views/setup/setup_record_models.h"
#include "tests/common/client_style_sheet.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

SetupPosModel posPageModel(bool connected)
{
    SetupPosModel model;
    model.connected = connected;
    model.posActive = true;
    model.ftpActive = true;
    model.posHost = "kasse-süd.lan";
    model.posPort = "7500";
    model.posUsername = "till";
    model.posPassword = "p@ss";
    model.ftpHost = "ftp.lan";
    model.ftpPort = "21";
    model.ftpUsername = "up";
    model.ftpPassword = "f";
    model.ftpPath = "/plates";
    return model;
}

QString posPageStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

// Pixels of the status text that are clearly green (or red) rather than grey or the background.
int statusPixels(const QImage& window, const QRect& area, bool green)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = window.pixelColor(x, y);
            const int main = green ? c.green() : c.red();
            const int other = green ? std::max(c.red(), c.blue()) : std::max(c.green(), c.blue());
            count += main > 90 && main > other + 50;
        }
    }
    return count;
}

class PosPage : public widgets_test::WithApp, public ::testing::Test {
protected:
    template <typename W>
    W* child(const char* name)
    {
        W* w = page.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    TfoKovaPOS page;
};

TEST_F(PosPage, ARefreshShowsTheStatusAndEveryFieldWithoutRaisingCallbacks)
{
    int callbacks = 0;
    for (auto* callback : {&page.onPosActiveClicked, &page.onPosHostChanged, &page.onFtpActiveClicked,
                           &page.onFtpPathChanged, &page.onPosPasswordChanged}) {
        *callback = [&] { ++callbacks; };
    }
    SetupPosModel model = posPageModel(false);
    page.update(&model);
    EXPECT_EQ(child<QLabel>("laPOSConnected")->text(), "Disconnected");
    EXPECT_EQ(child<QLabel>("laPOSConnected")->styleSheet(), "QLabel { color: red }");
    EXPECT_TRUE(page.isPosActive());
    EXPECT_TRUE(page.isFtpActive());
    EXPECT_EQ(page.getPosHost(), "kasse-süd.lan");
    EXPECT_EQ(child<QLineEdit>("edPOSHost")->text(), QString::fromUtf8("kasse-süd.lan"));
    EXPECT_EQ(page.getPosPassword(), "p@ss");
    EXPECT_EQ(child<QLineEdit>("edPOSPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("edFTPPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page.getFtpPath(), "/plates");
    EXPECT_EQ(page.getFtpPort(), "21");
    EXPECT_EQ(callbacks, 0);

    model.connected = true;
    page.update(&model);
    EXPECT_EQ(child<QLabel>("laPOSConnected")->text(), "Connected");
    EXPECT_EQ(child<QLabel>("laPOSConnected")->styleSheet(), "QLabel { color: green }");

    // Any other model changes nothing.
    SetupDevicesModel other;
    page.update(&other);
    page.update(nullptr);
    EXPECT_EQ(page.getPosHost(), "kasse-süd.lan");
}

TEST_F(PosPage, OnlyPortsFromZeroTo65535AreReported)
{
    page.setPortValidators();
    std::vector<std::string> reported;
    page.onPosPortChanged = [&] { reported.push_back("pos " + page.getPosPort()); };
    page.onFtpPortChanged = [&] { reported.push_back("ftp " + page.getFtpPort()); };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* pos = child<QLineEdit>("edPOSPort");
    pos->setFocus();
    QTest::keyClicks(pos, "70000");
    QTest::keyClick(pos, Qt::Key_Return);
    // Every keystroke of a taken text is reported as it is typed; the fifth digit is refused, and the Return
    // on it reports nothing either.
    EXPECT_EQ(reported, (std::vector<std::string>{"pos 7", "pos 70", "pos 700", "pos 7000"}));
    EXPECT_EQ(page.getPosPort(), "70000");
    reported.clear();
    pos->clear();
    QTest::keyClicks(pos, "x");
    QTest::keyClick(pos, Qt::Key_Return);
    EXPECT_EQ(page.getPosPort(), "");
    EXPECT_TRUE(reported.empty()) << "an empty port is refused";
    QTest::keyClicks(pos, "65535");
    QTest::keyClick(pos, Qt::Key_Return);
    EXPECT_EQ(reported.back(), "pos 65535");
    reported.clear();
    auto* ftp = child<QLineEdit>("edFTPPort");
    ftp->setFocus();
    QTest::keyClicks(ftp, "0");
    QTest::keyClick(ftp, Qt::Key_Return);
    // The port edit finishes again when the focus leaves it, unchanged or not.
    EXPECT_EQ(reported, (std::vector<std::string>{"pos 65535", "ftp 0", "ftp 0"}));
}

// The port typed outside its range, as the operator types it: the reason shows under the field in words, the
// page tells its refusal (which keeps Save grey), and the model never gets the refused text.
TEST_F(PosPage, APortOutsideItsRangeShowsItsReasonUnderTheField)
{
    page.setPortValidators();
    SetupPosModel model = posPageModel(true);
    model.posPort = "7601";
    page.update(&model);
    std::vector<QString> refusals;
    page.onRefusalChanged = [&](const QString& reason) { refusals.push_back(reason); };
    page.onPosPortChanged = [&] { model.posPort = page.getPosPort(); };
    page.onPosActiveClicked = [&] {
        model.posActive = page.isPosActive();
        page.update(&model);
    };
    page.setStyleSheet(posPageStyleSheet());
    page.resize(1280, 768);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* port = child<QLineEdit>("edPOSPort");
    port->setFocus();
    port->selectAll();
    QTest::keyClicks(port, "70000");
    const QString reason = QStringLiteral("POS port must be a whole number from 0 to 65535");
    EXPECT_EQ(page.refusal().toStdString(), reason.toStdString());
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.back().toStdString(), reason.toStdString());
    EXPECT_EQ(model.posPort, "7000");
    auto* label = page.findChild<QLabel*>("edPOSPortReason");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), reason.toStdString());
    // Under the port, in its column.
    const QRect fieldRect(port->mapTo(&page, QPoint(0, 0)), port->size());
    const QRect labelRect(label->mapTo(&page, QPoint(0, 0)), label->size());
    EXPECT_GE(labelRect.top(), fieldRect.bottom());
    EXPECT_EQ(labelRect.left(), fieldRect.left());
    // A click elsewhere on the page refreshes it from the model: the refused text stays with its reason.
    child<QCheckBox>("cxPOSActive")->click();
    EXPECT_EQ(page.getPosPort(), "70000");
    EXPECT_EQ(page.refusal().toStdString(), reason.toStdString());
    page.repaint();
    const QImage window = widgets_test::grabWindowPixels(page);
    widgets_test::saveScreenshot(window, "pos_port_refused", "setup");
    const qreal ratio = window.width() / static_cast<qreal>(page.width());
    const QRect area(QPoint(qRound(labelRect.left() * ratio), qRound(labelRect.top() * ratio)),
                     QPoint(qRound(labelRect.right() * ratio), qRound(labelRect.bottom() * ratio)));
    EXPECT_GT(statusPixels(window, area, false), 10) << "the reason is drawn in the error colour";

    // Back in range: the reason goes and the value is reported.
    QTest::keyClick(port, Qt::Key_Backspace);
    EXPECT_TRUE(page.refusal().isEmpty());
    EXPECT_TRUE(refusals.back().isEmpty());
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(model.posPort, "7000");
}

TEST_F(PosPage, HostsAndTextsAreRefusedWithTheirReasons)
{
    SetupPosModel loaded = posPageModel(true);
    page.update(&loaded);
    EXPECT_TRUE(page.refusal().isEmpty());
    // Typed, as a paste over the selection.
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        edit->insert(text);
    };
    auto* host = child<QLineEdit>("edFTPHost");
    type(host, QStringLiteral("ftp server"));
    EXPECT_EQ(page.refusal().toStdString(), "FTP host is not a valid address: type an IP address or a host name");
    type(host, QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(page.refusal().isEmpty());
    type(child<QLineEdit>("edPOSUsername"), QString(10000, QLatin1Char('u')));
    EXPECT_EQ(page.refusal().toStdString(), "POS user name is too long: at most 256 characters");
    // A loaded record replaces the refused text, and its refusal with it.
    SetupPosModel model = posPageModel(false);
    page.update(&model);
    EXPECT_TRUE(page.refusal().isEmpty());
    // A page that was never loaded has empty ports: their reasons show, but the operator typed nothing
    // that the page refuses, so no Save is kept grey by it.
    TfoKovaPOS fresh;
    EXPECT_FALSE(fresh.checks().checkOf(fresh.findChild<QLineEdit*>("edPOSPort"))->accepts());
    EXPECT_TRUE(fresh.refusal().isEmpty());
}

TEST_F(PosPage, TheOperatorsClicksAndEditsReachTheirCallbacks)
{
    std::vector<std::string> calls;
    page.onPosActiveClicked = [&] { calls.push_back("posActive"); };
    page.onFtpActiveClicked = [&] { calls.push_back("ftpActive"); };
    page.onFtpUsernameChanged = [&] { calls.push_back("ftpUser " + page.getFtpUsername()); };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    child<QCheckBox>("cxPOSActive")->click();
    child<QCheckBox>("cxFTPActive")->click();
    auto* user = child<QLineEdit>("edFTPUsername");
    user->setFocus();
    QTest::keyClicks(user, "J");
    // What an input method hands over (QTest types ASCII only).
    user->insert(QString::fromUtf8("ürgen"));
    QTest::keyClick(user, Qt::Key_Return);
    // Reported as typed (the letter, then what the input method inserts) and once more with the Return.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"posActive", "ftpActive", "ftpUser J", "ftpUser Jürgen", "ftpUser Jürgen"}));
    EXPECT_TRUE(page.isPosActive());
}

TEST_F(PosPage, ReadOnlyKeepsTheConnectionBlocksDisabledWhileThePageIsEnabled)
{
    page.setReadOnly(true);
    page.setConnectionEnabled(true);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_FALSE(child<QFrame>("frPOS")->isEnabled());
    EXPECT_FALSE(child<QFrame>("frFTP")->isEnabled());
    page.setConnectionEnabled(false);
    EXPECT_FALSE(page.isEnabled());
    page.setReadOnly(false);
    page.setConnectionEnabled(true);
    EXPECT_TRUE(page.isEnabled());
    EXPECT_TRUE(child<QFrame>("frPOS")->isEnabled());
    EXPECT_TRUE(child<QFrame>("frFTP")->isEnabled());
}

TEST_F(PosPage, TheStatusIsGreenWhenConnectedAndRedWhenNot)
{
    const QString css = posPageStyleSheet();
    ASSERT_FALSE(css.isEmpty());
    page.setStyleSheet(css);
    page.resize(1280, 768);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* status = child<QLabel>("laPOSConnected");
    for (bool connected : {true, false}) {
        SetupPosModel model = posPageModel(connected);
        page.update(&model);
        page.repaint();
        const QImage window = widgets_test::grabWindowPixels(page);
        const std::string path = widgets_test::saveScreenshot(window, connected ? "pos" : "pos_disconnected", "setup");
        EXPECT_FALSE(path.empty());
        const qreal ratio = window.width() / static_cast<qreal>(page.width());
        const QRect logical(status->mapTo(&page, QPoint(0, 0)), status->size());
        const QRect area(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                         QPoint(qRound(logical.right() * ratio), qRound(logical.bottom() * ratio)));
        EXPECT_GT(statusPixels(window, area, connected), 10) << connected;
        EXPECT_EQ(statusPixels(window, area, !connected), 0) << connected;
    }
}

}  // namespace
