// Shared pieces of the main window tests: the one application object (with the client's style sheet
// ":kova.css" applied, as the program does), screenshots, and colour checks away from glyphs.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace mainwindow_test {

// The application with the style sheet applied; created on first use.
QApplication& app();

struct WithApp {
    WithApp() { app(); }
};

// The widget's picture (device pixels) after pending events ran.
QImage grab(QWidget& widget);
// Saves under <build>/screenshots/mainwindow/<name>.png (<name>_x2.png at ratio 2); the path or "".
std::string saveScreenshot(const QImage& image, const std::string& name);
// The colour at a logical point of a picture of any device-pixel ratio.
QColor colorAt(const QImage& image, QPoint logical);
// The share of the logical row's pixels from x0 to x1 (exclusive) that have the colour exactly.
double rowShare(const QImage& image, int y, int x0, int x1, const QColor& color);

// The standard output of the program run with the arguments (waited for up to 60 s); "" when it failed.
std::string programOutput(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace mainwindow_test
