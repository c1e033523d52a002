#include "tests/export/export_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/common/test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace export_test {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "export_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        auto* created = new QApplication(argc, argv);
        // The faces the program loads at start-up (client/app): Debian's Tahoma-compatible face of fonts-wine
        // for the style sheet's "Tahoma".
        const int tahoma = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"));
        const QStringList families = tahoma >= 0 ? QFontDatabase::applicationFontFamilies(tahoma) : QStringList();
        if (!families.isEmpty() && families.front() != QLatin1String("Tahoma")) {
            QFont::insertSubstitution(QStringLiteral("Tahoma"), families.front());
        }
        QFile sheet(QStringLiteral(":kova.css"));
        if (sheet.open(QIODevice::ReadOnly)) {
            created->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        }
        return created;
    }();
    return *application;
}

bool showAndWait(QWidget& window)
{
    window.show();
    window.raise();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window, 20000)) {
        return false;
    }
    // The first paint after the exposure.
    window.repaint();
    QCoreApplication::processEvents();
    return true;
}

QImage windowPixels(QWidget& widget)
{
    QCoreApplication::processEvents();
    QImage picture = widgets_test::grabWindowPixels(widget);
    picture.setDevicePixelRatio(widget.devicePixelRatioF());
    return picture;
}

namespace {

QRect exportDeviceRect(const QImage& picture, const QRect& logical)
{
    const double ratio = picture.devicePixelRatio();
    return QRect(static_cast<int>(std::lround(logical.x() * ratio)), static_cast<int>(std::lround(logical.y() * ratio)),
                 static_cast<int>(std::lround(logical.width() * ratio)),
                 static_cast<int>(std::lround(logical.height() * ratio)))
        .intersected(picture.rect());
}

}  // namespace

int pixelsNear(const QImage& picture, const QRect& logical, const QColor& color, int tolerance)
{
    const QRect device = exportDeviceRect(picture, logical);
    int near = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance) {
                ++near;
            }
        }
    }
    return near;
}

QColor colorAt(const QImage& picture, QPoint logical)
{
    const double ratio = picture.devicePixelRatio();
    return picture.pixelColor(static_cast<int>(std::lround(logical.x() * ratio)),
                              static_cast<int>(std::lround(logical.y() * ratio)));
}

QRect areaIn(const QWidget& pictured, const QWidget& widget)
{
    return QRect(widget.mapTo(&pictured, QPoint(0, 0)), widget.size());
}

std::string saveScreenshot(const QImage& picture, const std::string& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binary != nullptr ? binary : ".") + QStringLiteral("/screenshots/export");
    if (!QDir().mkpath(folder)) {
        return std::string();
    }
    const QString suffix = picture.devicePixelRatio() > 1.5 ? QStringLiteral("_x2") : QString();
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    return picture.save(file) ? file.toStdString() : std::string();
}

bool insideTestNamespace()
{
    const char* inside = std::getenv("VEXOR_TEST_IN_NETNS");
    return inside != nullptr && std::string(inside) == "1";
}

void runCurrentTestInNamespace(const QStringList& environment)
{
    const std::string unshare = vexor::test::findProgram("unshare");
    const std::string ip = vexor::test::findProgram("ip");
    if (unshare.empty() || ip.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "unshare and ip are needed";
        }
        GTEST_SKIP() << "unshare or ip is not installed";
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess run;
    QProcessEnvironment inner = QProcessEnvironment::systemEnvironment();
    inner.insert(QStringLiteral("VEXOR_TEST_IN_NETNS"), QStringLiteral("1"));
    for (const QString& entry : environment) {
        const int equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0) {
            inner.insert(entry.left(equals), entry.mid(equals + 1));
        }
    }
    run.setProcessEnvironment(inner);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QString::fromStdString(unshare),
              {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("\"$1\" link set lo up && shift && exec \"$@\""), QStringLiteral("sh"),
               QString::fromStdString(ip), QCoreApplication::applicationFilePath(), filter});
    const bool finished = run.waitForFinished(240000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    if (!finished) {
        run.kill();
        run.waitForFinished(20000);
        FAIL() << "the run in the namespace did not end:\n" << output.toStdString();
    }
    // The program never started its test: the namespace could not be made.
    if (run.exitCode() != 0 && !output.contains(QStringLiteral("[ RUN      ]"))) {
        if (vexor::test::runningInCi()) {
            FAIL() << "no network namespace:\n" << output.toStdString();
        }
        GTEST_SKIP() << "no network namespace: " << output.toStdString();
    }
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

void ExportUrlRecorder::open(const QUrl& url)
{
    urls.push_back(url);
}

}  // namespace export_test
