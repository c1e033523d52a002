// Shared pieces of the widget tests: the one application object of the test process, synthetic input sent
// the way the window system delivers it, screenshots for a person to look at, and small pictures.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>

namespace vexor::test {
class ScopedTimeZone;
}  // namespace vexor::test

class QApplication;
class QObject;
class QWidget;

namespace widgets_test {

// The process's QApplication, created on first use (offscreen platform under CTest).
QApplication& app();

// A fixture base that makes sure the application exists before the fixture's members are built.
struct WithApp {
    WithApp() { app(); }
};

// Mouse events sent as the window system would (spontaneous, so Qt propagates them to parents).
void press(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void release(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void doubleClick(QWidget* widget, QPoint position, Qt::MouseButton button = Qt::LeftButton);
void move(QWidget* widget, QPoint position, Qt::MouseButtons buttons = Qt::NoButton);
// A wheel step with the given angle (120 per notch; a horizontal step has its angle in x).
void wheel(QWidget* widget, QPoint position, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void key(QWidget* widget, bool pressed, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         bool autoRepeat = false);

// The widget's pixels as the window system holds them (no repaint through the widget), in device pixels
// (RGB32): the X server's copy of its window, or the offscreen platform's store of it.
QImage grabWindowPixels(QWidget& widget);

// Saves the picture under <build>/screenshots/<folder>/<name>.png and returns the path ("" when it failed).
std::string saveScreenshot(const QImage& image, const std::string& name, const std::string& folder = "widgets");

// A PNG (or JPEG) of one colour, or of the given image.
QByteArray encodeImage(const QImage& image, const char* format = "PNG");
QImage solidImage(int width, int height, QColor color);

// Puts the process into a time zone for one scope, and back afterwards: the C runtime's (TZ), which Qt's local
// time follows, and ICU's default zone, which the client's date-time texts read (vexor::test::ScopedTimeZone).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::unique_ptr<vexor::test::ScopedTimeZone> zone_;
};

// A folder of the test's own that goes with the object.
class IconFolder {
public:
    IconFolder();
    ~IconFolder();
    // Writes <folder>/<name> as a solid 24 x 24 PNG of the colour and returns the folder with a trailing "/".
    QString add(const QString& name, QColor color, int size = 24);
    QString path() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace widgets_test
