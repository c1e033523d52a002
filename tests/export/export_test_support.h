// Shared pieces of the export dialogs' tests: the one application object with the client's style sheet
// (":kova.css", as the program applies it), the window's pixels as the window system holds them, colour
// checks in logical pixels at any device-pixel ratio, screenshots, and a run of the current test inside a
// network namespace of its own (for the user-server stand-ins on their fixed ports).
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace export_test {

// A handler of the desktop's URLs (QDesktopServices::setUrlHandler(scheme, &recorder, "open")) that only
// keeps what it was asked to open.
class ExportUrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url);

public:
    std::vector<QUrl> urls;
};

// The application with the style sheet applied; created on first use (offscreen unless the environment
// names a platform).
QApplication& app();

struct WithApp {
    WithApp() { app(); }
};

// Shows the window and waits until the window system has it on screen and painted.
bool showAndWait(QWidget& window);
// The widget's pixels (device pixels) as the window system holds them, with the picture's device-pixel
// ratio set to the widget's.
QImage windowPixels(QWidget& widget);
// The pixels of a logical rectangle (of the pictured widget) whose channels each lie within the tolerance
// of the colour's.
int pixelsNear(const QImage& picture, const QRect& logical, const QColor& color, int tolerance = 24);
// The colour at a logical point of the picture.
QColor colorAt(const QImage& picture, QPoint logical);
// The widget's rectangle in the coordinates of the pictured widget.
QRect areaIn(const QWidget& pictured, const QWidget& widget);
// Saves under <build>/screenshots/export/<name>.png (<name>_x2.png at ratio 2); the path or "".
std::string saveScreenshot(const QImage& picture, const std::string& name);

// Whether this process is the one started inside the namespace.
bool insideTestNamespace();
// Runs the current test again in a new user and network namespace with the loopback up; the inner run
// decides the test. environment: extra "NAME=value" entries for the inner run.
void runCurrentTestInNamespace(const QStringList& environment = {});

}  // namespace export_test

#define VEXOR_EXPORT_RUN_INSIDE_NAMESPACE(...)                                                                         \
    if (!::export_test::insideTestNamespace()) {                                                                       \
        ::export_test::runCurrentTestInNamespace(__VA_ARGS__);                                                         \
        return;                                                                                                        \
    }
