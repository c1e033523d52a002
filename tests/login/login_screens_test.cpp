// What an operator sees: the login window's pages, the auto-logout box on the last screen and the
// second-user dialog, kept as PNG screenshots under <build>/screenshots/login and checked at their geometry
// and at the style sheet's colours (the program's own style sheet and fonts), against a reference picture
// where one is kept. Runs offscreen and, through the login_screens entries of CTest, on Xvfb with two
// screens (Xinerama) at scale 1 and 2, where the typing test also types through xdotool.
#include "client/login/dialogs/authenticator_dialog.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/login/records/login_credentials.h"
#include "client/login/window/login_window.h"
#include "common/model/options/client_options.h"
#include "tests/login/login_test_support.h"
#include "tests/peers/peer_process.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::AuthenticationResponse;

// "offscreen_1x_800x600", "xcb_2x_1920x1080"...: the platform, the scale and the last screen's size in
// logical pixels name the screenshots and references of one kind of screen.
std::string screensVariant()
{
    const QScreen* last = QGuiApplication::screens().back();
    return QGuiApplication::platformName().toStdString() + "_" +
           std::to_string(static_cast<int>(last->devicePixelRatio())) + "x_" +
           std::to_string(last->geometry().width()) + "x" + std::to_string(last->geometry().height());
}

QScreen* screensLast()
{
    return QGuiApplication::screens().back();
}

// Each channel within the tolerance.
bool screensNear(QColor actual, QColor expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// The colour of the picture of `area`'s widget at a point of the widget (logical pixels).
QColor screensPixel(const QImage& picture, QWidget* inPicture, QWidget* widget, QPoint at)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint device = (widget->mapTo(inPicture->window(), at) - inPicture->mapTo(inPicture->window(), QPoint()));
    return picture.pixelColor(QPoint(qRound(device.x() * ratio), qRound(device.y() * ratio)));
}

std::string screensHex(QColor color)
{
    return color.name().toStdString();
}

// The mean absolute difference per channel against the kept reference of this kind of screen; -1 when no
// reference is kept for it.
double screensReferenceDifference(const QImage& picture, const std::string& name)
{
    const QString path = QString::fromStdString(vexor::test::dataDir() + "/login/screens/" + name + ".png");
    QImage reference(path);
    if (reference.isNull()) {
        return -1;
    }
    reference = reference.convertToFormat(QImage::Format_RGB32);
    if (reference.size() != picture.size()) {
        return 255;
    }
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                   std::abs(qBlue(a[x]) - qBlue(b[x]));
        }
    }
    return sum / (3.0 * picture.width() * picture.height());
}

// Each case starts with no font engines, as the client does: its pictures do not depend on the cases before.
class LoginScreens : public login_test::WithApp, public login_test::WithFreshFontEngines, public ::testing::Test {
protected:
    LoginScreens()
    {
        LoginWindowSettings settings;
        settings.screenIndex = QGuiApplication::screens().size() - 1;
        settings.preferredHost = "10.0.0.7";
        settings.preferredUsername = "operator";
        settings.preferredPassword = "secret";
        settings.videowall = true;
        settings.autoStart = false;
        window.setSettings(settings);
    }
    ~LoginScreens() override { window.hide(); }

    template <typename T>
    T* child(const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Shows the window as an operator gets it; false when it did not come up on the screen.
    bool showWindow(int mode)
    {
        window.showLogin(LoginCredentials("https", "127.0.0.1", "operator", "secret", ""), mode);
        return QTest::qWaitForWindowExposed(&window, 10000);
    }
    // The window's pixels once the last change has been painted, saved under the name.
    QImage picture(const std::string& name)
    {
        window.repaint();
        QCoreApplication::processEvents();
        const QImage image = widgets_test::grabWindowPixels(window);
        EXPECT_FALSE(login_test::saveScreenshot(image, name + "_" + screensVariant()).empty());
        return image;
    }
    QColor at(const QImage& image, QWidget* widget, QPoint point)
    {
        return screensPixel(image, &window, widget, point);
    }
    // The label's own background, beside its left border and before its text.
    QColor labelBackground(const QImage& image, const char* name)
    {
        QLabel* label = child<QLabel>(name);
        return at(image, label, QPoint(5, label->height() / 2));
    }
    void checkFullScreenOnTheLastScreen()
    {
        EXPECT_TRUE(login_test::runUntil([this] { return window.geometry() == screensLast()->geometry(); }, 5000ms))
            << "window " << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x"
            << window.height();
    }

    login_test::LoginOptions options;
    login_test::DomainConfig domain{false};
    login_test::ScriptedWindowHandler handler;
    LoginWindow window{&handler};
};

TEST_F(LoginScreens, HostPage)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    checkFullScreenOnTheLastScreen();
    const QImage image = picture("host_page");
    EXPECT_EQ(screensHex(image.pixelColor(2, 2)), "#2b2b2b") << "the window's background";
    QLineEdit* host = child<QLineEdit>("host");
    // The field's own background: a black at 50/255 over what lies behind it.
    const QColor behind = at(image, host, QPoint(-20, host->height() / 2));
    const auto shaded = [](int channel) { return channel * (255 - 50) / 255; };
    const QColor field = at(image, host, QPoint(host->width() - 6, host->height() / 2));
    EXPECT_TRUE(screensNear(field, QColor(shaded(behind.red()), shaded(behind.green()), shaded(behind.blue()))))
        << screensHex(field) << " over " << screensHex(behind);
    EXPECT_EQ(screensHex(at(image, host, QPoint(host->width() / 2, 0))), "#474747") << "its border";
    QPushButton* next = child<QPushButton>("checkHost");
    EXPECT_EQ(screensHex(at(image, next, QPoint(6, next->height() / 2))), "#ffffff") << "the white action button";
    EXPECT_EQ(next->width(), host->width());
    EXPECT_EQ(QFontInfo(next->font()).pixelSize(), QFontInfo(host->font()).pixelSize())
        << "\"Next\" in the size of the field above it";
    const double difference = screensReferenceDifference(image, "host_page_" + screensVariant());
    if (difference >= 0) {
        EXPECT_LT(difference, 4.0) << "against the kept reference";
    }
}

TEST_F(LoginScreens, FirstUserWithError)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    child<QPushButton>("checkHost")->click();
    child<QPushButton>("first_user_authenticate")->click();
    ASSERT_EQ(handler.calls.size(), 1u);
    handler.calls[0].onError(LoginErrorType::InvalidCredentials);
    const QImage image = picture("first_user_error");
    EXPECT_EQ(screensHex(labelBackground(image, "first_user_error")), "#f1dfdf");
    QLabel* error = child<QLabel>("first_user_error");
    EXPECT_TRUE(screensNear(at(image, error, QPoint(0, error->height() / 2)), QColor("#a3413e"), 8))
        << "the error border: " << screensHex(at(image, error, QPoint(0, error->height() / 2)));
    EXPECT_EQ(child<QLabel>("host_info")->text(), "127.0.0.1");
    QPushButton* next = child<QPushButton>("first_user_authenticate");
    EXPECT_GT(error->y(), child<QLineEdit>("password")->y()) << "the error sits under the password";
    EXPECT_GT(next->y(), error->y());
}

// The host page's error label is styled as an error (its background the style's error colour, not the page's
// grey), at every scale the runs have.
TEST_F(LoginScreens, HostPageWithError)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    handler.hostAnswers = false;
    child<QPushButton>("checkHost")->click();
    QLabel* error = child<QLabel>("host_error");
    ASSERT_TRUE(login_test::runUntil([error] { return error->isVisible(); }, 10000ms));
    const QImage image = picture("host_page_error");
    EXPECT_EQ(error->text(), "The host you entered is invalid.");
    EXPECT_EQ(screensHex(labelBackground(image, "host_error")), "#f1dfdf");
    EXPECT_TRUE(screensNear(at(image, error, QPoint(0, error->height() / 2)), QColor("#a3413e"), 8))
        << "the error border: " << screensHex(at(image, error, QPoint(0, error->height() / 2)));
    QFontMetrics metrics(error->font());
    EXPECT_LE(metrics.horizontalAdvance(error->text()), error->contentsRect().width()) << "the whole text is shown";
}

// A refused authorization as the user reads it: the first-user page with the user name, and the refusal
// with the server's reason whole inside the error label, in the error style.
TEST_F(LoginScreens, RefusalOnTheFirstUserPage)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    window.showRefusal(LoginCredentials("https", "127.0.0.1", "demo-admin", "", ""), "access denied");
    QLabel* error = child<QLabel>("first_user_error");
    ASSERT_TRUE(login_test::runUntil([error] { return error->isVisible(); }, 10000ms));
    const QImage image = picture("first_user_refused");
    EXPECT_EQ(error->text(), "The user server did not let this user in.\naccess denied");
    EXPECT_EQ(screensHex(labelBackground(image, "first_user_error")), "#f1dfdf");
    EXPECT_GE(error->contentsRect().height(), error->heightForWidth(error->width()) - 2)
        << "both lines inside the label";
    const QFontMetrics metrics(error->font());
    for (const QString& line : error->text().split(QLatin1Char('\n'))) {
        EXPECT_LE(metrics.horizontalAdvance(line), error->contentsRect().width()) << line.toStdString();
    }
    EXPECT_EQ(child<QLineEdit>("username")->text(), "demo-admin");
}

// While a host check runs, Next is disabled and the busy mark turns under it in the accent colour.
TEST_F(LoginScreens, BusyMarkWhileTheHostIsChecked)
{
    handler.holdHostChecks = true;
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    child<QPushButton>("checkHost")->click();
    QWidget* busy = child<QWidget>("hostBusy");
    ASSERT_TRUE(busy->isVisible());
    const QImage image = picture("host_page_checking");
    int accent = 0;
    for (int y = 0; y < busy->height(); ++y) {
        for (int x = 0; x < busy->width(); ++x) {
            accent += screensNear(at(image, busy, QPoint(x, y)), QColor("#c2cd23"), 40) ? 1 : 0;
        }
    }
    EXPECT_GT(accent, 5) << "the mark is drawn";
    QPushButton* next = child<QPushButton>("checkHost");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(screensHex(at(image, next, QPoint(6, next->height() / 2))), "#eeeeee") << "the disabled button";
    handler.answerHostCheck(true);
    EXPECT_FALSE(busy->isVisible());
}

TEST_F(LoginScreens, SecondUserPage)
{
    ASSERT_TRUE(showWindow(LoginWindow::kDualLogin));
    child<QPushButton>("checkHost")->click();
    child<QPushButton>("first_user_authenticate")->click();
    ASSERT_EQ(handler.calls.size(), 1u);
    AuthenticationResponse first = login_test::acceptedAnswer("uid-1", "Operator One", "127.0.0.1");
    handler.calls[0].onSuccess(first);
    const QImage image = picture("second_user");
    EXPECT_EQ(child<QLabel>("firstUserInfo")->text(), "Operator One on 127.0.0.1");
    EXPECT_EQ(screensHex(labelBackground(image, "second_user_error")), "#f1dfdf");
    EXPECT_TRUE(child<QLineEdit>("usernameAdmin")->isVisible());
}

TEST_F(LoginScreens, SettingsPage)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    child<QPushButton>("gotoSettings")->click();
    const QImage image = picture("settings_page");
    QComboBox* languages = child<QComboBox>("languages");
    EXPECT_EQ(screensHex(at(image, languages, QPoint(languages->width() / 2, 2))), "#2b2b2b");
    EXPECT_EQ(screensHex(at(image, languages, QPoint(languages->width() / 2, 0))), "#474747") << "its border";
    // The checked video-wall box shows the accent colour somewhere in its indicator.
    QWidget* videowall = child<QWidget>("videowall");
    bool accent = false;
    for (int x = 0; x < 24 && !accent; ++x) {
        for (int y = 0; y < videowall->height() && !accent; ++y) {
            accent = screensNear(at(image, videowall, QPoint(x, y)), QColor("#c2cd23"), 40);
        }
    }
    EXPECT_TRUE(accent);
    EXPECT_EQ(child<QLineEdit>("preferredHost")->text(), "10.0.0.7");
}

TEST_F(LoginScreens, AutoLogoutBoxCentredOnTheLastScreen)
{
    // The monitor window of the last screen, full screen there, as the main controller gives it.
    QWidget monitor(nullptr, Qt::Window | Qt::FramelessWindowHint);
    monitor.setStyleSheet("background-color: #101010;");
    monitor.setGeometry(screensLast()->geometry());
    monitor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor, 10000));
    ASSERT_TRUE(login_test::runUntil([&] { return monitor.geometry() == screensLast()->geometry(); }, 5000ms));

    static int64_t now = 0;
    AutoLogoutMessageBox box;
    box.clock = [] { return now; };
    box.centreWindow = &monitor;
    options.set(ClientOption::EnableAutoLogout, true);
    options.setInt(ClientOption::AutoLogoutInterval, 1);
    box.resetActivity();
    now += 31000;
    box.checkInactivity();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 10000));
    const QPoint centre = screensLast()->geometry().center();
    EXPECT_TRUE(login_test::runUntil(
        [&] { return box.pos() == centre - QPoint((box.width() - 1) / 2, (box.height() - 1) / 2); }, 5000ms))
        << "box at " << box.x() << "," << box.y() << " size " << box.width() << "x" << box.height();
    EXPECT_EQ(box.width(), 300);
    box.repaint();
    QCoreApplication::processEvents();
    const QImage image = widgets_test::grabWindowPixels(box);
    EXPECT_FALSE(login_test::saveScreenshot(image, "auto_logout_" + screensVariant()).empty());
    EXPECT_EQ(screensHex(image.pixelColor(2, image.height() / 2)), "#303030") << "the message box's background";
    const double difference = screensReferenceDifference(image, "auto_logout_" + screensVariant());
    if (difference >= 0) {
        EXPECT_LT(difference, 4.0) << "against the kept reference, the box " << image.width() << "x" << image.height();
    }
}

TEST_F(LoginScreens, AuthenticatorDialog)
{
    AuthenticatorDialog dialog("127.0.0.1", 443);
    QImage image;
    QTimer::singleShot(0, &dialog, [&] {
        if (QTest::qWaitForWindowExposed(&dialog, 10000)) {
            dialog.repaint();
            QCoreApplication::processEvents();
            image = widgets_test::grabWindowPixels(dialog);
        }
        dialog.reject();
    });
    dialog.exec();
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(login_test::saveScreenshot(image, "authenticator_dialog_" + screensVariant()).empty());
    QLabel* title = dialog.findChild<QLabel*>("laTitleBar");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(screensHex(screensPixel(image, &dialog, title, QPoint(4, title->height() / 2))), "#202020");
    EXPECT_EQ(screensHex(screensPixel(image, &dialog, title, QPoint(4, title->height() - 1))), "#c2cd23")
        << "the title bar's accent line";
    QPushButton* ok = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
}

// The logo and the title stand above the form on every screen of the runs: as designed where there is
// room, smaller on a low screen (1920 x 1080 at scale 2), never gone; at ratio 2 the logo is drawn from its
// @2x picture, so it is as sharp as the text.
TEST_F(LoginScreens, LogoAndTitleOnEveryScreen)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    checkFullScreenOnTheLastScreen();
    const QImage image = picture("logo_and_title");
    QLabel* logo = child<QLabel>("logo");
    QLabel* title = child<QLabel>("label_4");
    ASSERT_TRUE(logo->isVisible()) << "the logo gave way";
    ASSERT_TRUE(title->isVisible()) << "the title gave way";
    const QPixmap shown = logo->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    const qreal ratio = screensLast()->devicePixelRatio();
    EXPECT_EQ(shown.devicePixelRatio(), ratio);
    // Drawn for the screen's pixels from the picture of that ratio, not stretched from the plain one.
    EXPECT_EQ(QFile::exists(QStringLiteral(":/logo/images/logo/ostrel-logo@2x.png")), true);
    EXPECT_GE(shown.width(), qRound(300 * 0.3 * ratio));
    EXPECT_LE(qRound(shown.width() / ratio), logo->width());
    // The accent V of the logo and the light title text are on the screen, inside their labels.
    const auto countNear = [&](QWidget* widget, QColor colour, int tolerance) {
        int found = 0;
        for (int y = 0; y < widget->height(); y += 2) {
            for (int x = 0; x < widget->width(); x += 2) {
                found += screensNear(at(image, widget, QPoint(x, y)), colour, tolerance) ? 1 : 0;
            }
        }
        return found;
    };
    EXPECT_GT(countNear(logo, QColor("#c2cd23"), 40), 10) << "the logo's accent";
    EXPECT_GT(countNear(title, QColor("#bbbbbb"), 40), 10) << "the title's text";
    const QFontMetrics metrics(title->font());
    EXPECT_LE(metrics.horizontalAdvance(title->text()), title->width()) << "the whole title shows";
    EXPECT_LE(metrics.height(), title->height());
    // Above the form, and the form still whole on the screen.
    EXPECT_LT(title->mapTo(&window, QPoint(0, title->height())).y(),
              child<QWidget>("host")->mapTo(&window, QPoint()).y());
    QWidget* close = child<QWidget>("close");
    EXPECT_LE(close->mapTo(&window, QPoint(0, close->height())).y(), screensLast()->geometry().height());
}

// On every screen of the runs, also a low one (1920 x 1080 at scale 2), the login pages fit whole.
TEST_F(LoginScreens, LoginPagesFitTheScreen)
{
    ASSERT_TRUE(showWindow(LoginWindow::kManual));
    checkFullScreenOnTheLastScreen();
    child<QPushButton>("checkHost")->click();
    QCoreApplication::processEvents();
    const int bottom = screensLast()->geometry().height();
    for (const char* name : {"first_user_authenticate", "gotoSettings", "close"}) {
        QWidget* widget = child<QWidget>(name);
        const int widgetBottom = widget->mapTo(&window, QPoint(0, widget->height())).y();
        EXPECT_LE(widgetBottom, bottom) << name << " ends below the screen";
    }
    picture("first_user_fitted");
}

// Needs the X server: run by the login_screens entries of CTest with --gtest_also_run_disabled_tests.
// Keys go through xdotool to the X server, and from there to the window as a user's typing does.
TEST_F(LoginScreens, DISABLED_TypedOnTheXServer)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    VEXOR_REQUIRE_PROGRAM(xdotool, "xdotool");
    window.showLogin(LoginCredentials("https", "", "", "", ""), LoginWindow::kManual);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    window.activateWindow();
    child<QLineEdit>("host")->setFocus();
    ASSERT_TRUE(login_test::runUntil([this] { return child<QLineEdit>("host")->hasFocus(); }, 5000ms));
    const auto type = [&xdotool](const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"type", "--delay", "20"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return vexor::test::runQuietly(xdotool, all) == 0;
    };
    const auto key = [&xdotool](const std::string& name) {
        return vexor::test::runQuietly(xdotool, {"key", name}) == 0;
    };
    ASSERT_TRUE(type({"127.0.0.1"}));
    ASSERT_TRUE(login_test::runUntil([this] { return window.host() == "127.0.0.1"; }, 10000ms)) << window.host();
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(login_test::runUntil(
        [this] { return child<QWidget>("loginStackedWidget")->findChild<QWidget*>("firstLogin")->isVisible(); },
        10000ms));
    EXPECT_EQ(handler.checkedHosts, std::vector<std::string>{"127.0.0.1"});
    child<QLineEdit>("username")->setFocus();
    ASSERT_TRUE(login_test::runUntil([this] { return child<QLineEdit>("username")->hasFocus(); }, 5000ms));
    ASSERT_TRUE(type({"op"}));
    ASSERT_TRUE(key("Tab"));
    ASSERT_TRUE(type({"pa ss"}));
    ASSERT_TRUE(login_test::runUntil([this] { return window.password() == "pa ss"; }, 10000ms));
    EXPECT_EQ(window.username(), "op");
    ASSERT_TRUE(key("KP_Enter"));
    ASSERT_TRUE(login_test::runUntil([this] { return handler.calls.size() == 1; }, 10000ms));
    EXPECT_EQ(handler.calls[0].request.username, "op");
    EXPECT_EQ(handler.calls[0].request.password, "pa ss");
    EXPECT_EQ(handler.calls[0].request.host, "127.0.0.1");
}

}  // namespace
