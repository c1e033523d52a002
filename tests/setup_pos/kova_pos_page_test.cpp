// The POS page: what a model refresh shows (the status in green or red, masked passwords, UTF-8 texts),
// that only the operator's edits raise callbacks and ports outside 0 to 65535 raise none, the enabling
// rule with the read-only flag, and the page as a person sees it under the style sheet.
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

TEST_F(PosPage, OnlyPortsFromZeroTo65535FinishTheirEditing)
{
    page.setPortValidators();
    std::vector<std::string> finished;
    page.onPosPortChanged = [&] { finished.push_back("pos " + page.getPosPort()); };
    page.onFtpPortChanged = [&] { finished.push_back("ftp " + page.getFtpPort()); };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* pos = child<QLineEdit>("edPOSPort");
    pos->setFocus();
    QTest::keyClicks(pos, "70000");
    QTest::keyClick(pos, Qt::Key_Return);
    pos->clear();
    QTest::keyClicks(pos, "x");
    QTest::keyClick(pos, Qt::Key_Return);
    EXPECT_EQ(page.getPosPort(), "");
    QTest::keyClicks(pos, "65535");
    QTest::keyClick(pos, Qt::Key_Return);
    auto* ftp = child<QLineEdit>("edFTPPort");
    ftp->setFocus();
    QTest::keyClicks(ftp, "0");
    QTest::keyClick(ftp, Qt::Key_Return);
    // The port edit finishes again when the focus leaves it, unchanged or not.
    EXPECT_EQ(finished, (std::vector<std::string>{"pos 65535", "pos 65535", "ftp 0"}));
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
    EXPECT_EQ(calls, (std::vector<std::string>{"posActive", "ftpActive", "ftpUser Jürgen"}));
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
