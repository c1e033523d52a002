#include "mainwindow_test_support.h"

#include "client/widgets/buttons/multi_check_button.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace mainwindow_test {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "mainwindow_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* created = new QApplication(argc, argv);
        QFile sheet(QStringLiteral(":kova.css"));
        if (sheet.open(QIODevice::ReadOnly)) {
            created->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        }
        return created;
    }();
    return *application;
}

QImage grab(QWidget& widget)
{
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

std::string saveScreenshot(const QImage& image, const std::string& name)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder =
        QString::fromUtf8(binary != nullptr ? binary : ".") + QStringLiteral("/screenshots/mainwindow");
    if (!QDir().mkpath(folder)) {
        return std::string();
    }
    const QString suffix = image.devicePixelRatio() > 1.5 ? QStringLiteral("_x2") : QString();
    const QString file = folder + QLatin1Char('/') + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkShownWindows("mainwindow/" + name + suffix.toStdString());
    return image.save(file) ? file.toStdString() : std::string();
}

QColor colorAt(const QImage& image, QPoint logical)
{
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::lround(logical.x() * ratio)),
                            static_cast<int>(std::lround(logical.y() * ratio)));
}

double rowShare(const QImage& image, int y, int x0, int x1, const QColor& color)
{
    int same = 0;
    int all = 0;
    for (int x = x0; x < x1; ++x) {
        ++all;
        if (colorAt(image, QPoint(x, y)).rgb() == color.rgb()) {
            ++same;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(same) / all;
}

int pixelsNear(const QImage& image, const QRect& logical, const QColor& color, int tolerance)
{
    const double ratio = image.devicePixelRatio();
    const QRect device =
        QRect(static_cast<int>(std::lround(logical.x() * ratio)), static_cast<int>(std::lround(logical.y() * ratio)),
              static_cast<int>(std::lround(logical.width() * ratio)),
              static_cast<int>(std::lround(logical.height() * ratio)))
            .intersected(image.rect());
    int near = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance) {
                ++near;
            }
        }
    }
    return near;
}

::testing::AssertionResult showsIcon(const QImage& picture, const QWidget& pictured, const QWidget& widget,
                                     const QColor& color)
{
    // A 2-pixel stroke 10 pixels long, in device pixels.
    const double ratio = picture.devicePixelRatio();
    const int least = static_cast<int>(std::lround(20 * ratio * ratio));
    const QRect area = QRect(widget.mapTo(&pictured, QPoint(0, 0)), widget.size()).adjusted(0, 0, 0, -4);
    const int strokes = pixelsNear(picture, area, color);
    if (strokes >= least) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << widget.objectName().toStdString() << " shows " << strokes << " pixels of "
                                         << color.name().toStdString() << ", fewer than " << least;
}

QStringList stateIconFiles(const QCustomMultiCheckButton& button)
{
    QStringList suffixes{QString(), QStringLiteral("Checked"), QStringLiteral("Disabled")};
    if (button.allowMultiCheck) {
        suffixes << QStringLiteral("MultiChecked");
    }
    QStringList files;
    for (const QString& suffix : suffixes) {
        files << button.iconFolder + button.iconName + suffix + button.iconExtension;
    }
    return files;
}

std::string programOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    QProcess process;
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::string();
    }
    return process.readAllStandardOutput().toStdString();
}

}  // namespace mainwindow_test
