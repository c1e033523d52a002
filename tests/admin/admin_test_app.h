// What the admin tests share: the one application object, the screenshot folder and pixel checks in device
// pixels (so the same checks hold under QT_SCALE_FACTOR=2).
#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "client/widgets/dialogs/custom_message_box.h"
#include "tests/common/client_style_sheet.h"
#include "tests/screen_walk/screen_walk.h"

#include <cstdlib>
#include <memory>
#include <vector>

inline QApplication& adminTestApp()
{
    static int argc = 1;
    static char name[] = "admin_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The client's style sheet from the source tree, for screenshots that look as the program does.
inline QString adminStyleSheet()
{
    return vexor::test::clientStyleSheet();
}

// The folder of the kept screenshots, made when missing.
inline QString adminScreenshotFolder()
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QDir(QString::fromUtf8(binary != nullptr ? binary : ".")).filePath("screenshots/admin");
    QDir().mkpath(folder);
    return folder;
}

// The widget as drawn, in device pixels, kept as <name>_x<ratio>.png.
inline QImage adminScreenshot(QWidget& widget, const QString& name)
{
    const QPixmap pixmap = widget.grab();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QStringLiteral("%1_x%2").arg(name).arg(static_cast<int>(pixmap.devicePixelRatio()));
    image.save(adminScreenshotFolder() + QLatin1Char('/') + file + QStringLiteral(".png"));
    // What a person reads on the screen beside its picture: every caption, its text's width and its rectangle.
    vexor::test::walkScreen(&widget).save("admin/" + file.toStdString());
    return image;
}

// The number of pixels of the colour (within a small tolerance per channel) inside the widget-local
// rectangle of `child`, mapped into the screenshot of `top`.
inline int adminCountPixels(const QImage& shot, const QWidget& top, const QWidget& child, const QRect& local,
                            const QColor& colour, int tolerance = 24)
{
    const qreal ratio = static_cast<qreal>(shot.width()) / top.width();
    const QPoint origin = child.mapTo(&top, local.topLeft());
    const QRect area(static_cast<int>(origin.x() * ratio), static_cast<int>(origin.y() * ratio),
                     static_cast<int>(local.width() * ratio), static_cast<int>(local.height() * ratio));
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y) {
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance) {
                ++count;
            }
        }
    }
    return count;
}

// Answers the framed message boxes the code under test runs modally, one answer per box in order, each from
// a zero timer started when the box's own event loop runs; keeps each box's text.
class AdminBoxAnswers {
public:
    explicit AdminBoxAnswers(std::vector<QMessageBox::StandardButton> answers) : state_(std::make_shared<State>())
    {
        state_->answers = std::move(answers);
        watch(state_);
    }
    const QStringList& texts() const { return state_->texts; }

private:
    struct State {
        std::vector<QMessageBox::StandardButton> answers;
        QStringList texts;
    };
    static void watch(const std::shared_ptr<State>& state)
    {
        QTimer::singleShot(0, [state] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                if (!state->answers.empty()) {
                    watch(state);  // no box yet: look again once the loop has run
                }
                return;
            }
            state->texts.append(box->messageBox()->text());
            if (state->answers.empty()) {
                box->reject();
                return;
            }
            const QMessageBox::StandardButton answer = state->answers.front();
            state->answers.erase(state->answers.begin());
            box->messageBox()->button(answer)->click();
            if (!state->answers.empty()) {
                watch(state);
            }
        });
    }
    std::shared_ptr<State> state_;
};
