#include "tests/widgets/widgets_test_support.h"

#include "tests/foundation/time_zone_fixture.h"
#include "tests/screen_walk/screen_walk.h"

#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace widgets_test {

namespace {

int g_argc = 1;
char g_name[] = "widgets_tests";
char* g_argv[] = {g_name, nullptr};

void deliver(QWidget* widget, QEvent* event)
{
    QSpontaneKeyEvent::setSpontaneous(event);
    QApplication::instance()->notify(widget, event);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons, modifiers);
    deliver(widget, &event);
}

}  // namespace

QApplication& app()
{
    static QApplication* application = [] {
        if (!std::getenv("QT_QPA_PLATFORM")) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        return new QApplication(g_argc, g_argv);
    }();
    return *application;
}

void press(QWidget* widget, QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouse(widget, QEvent::MouseButtonPress, position, button, button, modifiers);
}

void release(QWidget* widget, QPoint position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouse(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton, modifiers);
}

void doubleClick(QWidget* widget, QPoint position, Qt::MouseButton button)
{
    mouse(widget, QEvent::MouseButtonDblClick, position, button, button, Qt::NoModifier);
}

void move(QWidget* widget, QPoint position, Qt::MouseButtons buttons)
{
    mouse(widget, QEvent::MouseMove, position, Qt::NoButton, buttons, Qt::NoModifier);
}

void wheel(QWidget* widget, QPoint position, QPoint angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(position), QPointF(widget->mapToGlobal(position)), QPoint(), angle, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    deliver(widget, &event);
}

void key(QWidget* widget, bool pressed, int keyCode, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, keyCode, modifiers, QString(), autoRepeat);
    deliver(widget, &event);
}

QImage grabWindowPixels(QWidget& widget)
{
    QWidget* window = widget.window();
    const qreal ratio = widget.devicePixelRatioF();
    const QRect area(widget.mapTo(window, QPoint(0, 0)) * ratio, widget.size() * ratio);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // The offscreen platform's window grab cuts its store at the window's size in logical pixels; the
        // store itself holds the device pixels.
        QBackingStore* store = window->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (device && device->devType() == QInternal::Image) {
            return static_cast<QImage*>(device)->copy(area).convertToFormat(QImage::Format_RGB32);
        }
        return QImage();
    }
    QImage whole = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    whole.setDevicePixelRatio(1);
    return whole.copy(area);
}

std::string saveScreenshot(const QImage& image, const std::string& name, const std::string& folderName)
{
    const char* binaryDir = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binaryDir ? binaryDir : ".") + QStringLiteral("/screenshots/") +
                           QString::fromStdString(folderName);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkShownWindows(folderName + "/" + name);
    return image.save(path, "PNG") ? path.toStdString() : std::string();
}

QByteArray encodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solidImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

ScopedTimeZone::ScopedTimeZone(const char* zone) : zone_(std::make_unique<vexor::test::ScopedTimeZone>(zone))
{
}

ScopedTimeZone::~ScopedTimeZone() = default;

struct IconFolder::Impl {
    QTemporaryDir dir;
};

IconFolder::IconFolder() : impl_(new Impl)
{
}

IconFolder::~IconFolder()
{
    delete impl_;
}

QString IconFolder::path() const
{
    return impl_->dir.path() + QLatin1Char('/');
}

QString IconFolder::add(const QString& name, QColor color, int size)
{
    solidImage(size, size, color).save(path() + name, "PNG");
    return path();
}

}  // namespace widgets_test
