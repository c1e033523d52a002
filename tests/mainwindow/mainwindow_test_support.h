// Shared pieces of the main window tests: the one application object (with the client's style sheet
// ":kova.css" applied, as the program does), screenshots, and colour checks away from glyphs.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class QApplication;
class QCustomMultiCheckButton;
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
// The device pixels inside the logical rectangle whose channels each lie within the tolerance of the
// colour's: an icon's strokes, which antialiasing blends only at their edges.
int pixelsNear(const QImage& image, const QRect& logical, const QColor& color, int tolerance = 24);

// The icon strokes of the monitor bar's and live menu's buttons: plain, and checked or hovered.
inline const QColor kIconPlain(0xd6, 0xd6, 0xd6);
inline const QColor kIconChecked(0xc2, 0xcd, 0x23);
// Whether the widget, a child of the pictured one, shows a 24-pixel line icon in the colour: at least as many
// stroke pixels as a short line's, above its bottom rows (where a checked button's accent underline runs).
::testing::AssertionResult showsIcon(const QImage& picture, const QWidget& pictured, const QWidget& widget,
                                     const QColor& color);
// The icon files the button's state mechanism looks up: plain, "Checked", "Disabled", and "MultiChecked"
// where the button allows it.
QStringList stateIconFiles(const QCustomMultiCheckButton& button);

// The standard output of the program run with the arguments (waited for up to 60 s); "" when it failed.
std::string programOutput(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace mainwindow_test
