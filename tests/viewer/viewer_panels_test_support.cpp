#include "tests/viewer/viewer_panels_test_support.h"
#include "tests/common/client_style_sheet.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace panels_test {

void sendMouse(QWidget& widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(position), QPointF(widget.mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &event);
}

int overrideCursorDepth()
{
    std::vector<QCursor> popped;
    while (const QCursor* cursor = QApplication::overrideCursor()) {
        popped.push_back(*cursor);
        QApplication::restoreOverrideCursor();
    }
    for (auto it = popped.rbegin(); it != popped.rend(); ++it) {
        QApplication::setOverrideCursor(*it);
    }
    return static_cast<int>(popped.size());
}

void popAllOverrideCursors()
{
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
}

QString styleSheetText()
{
    return vexor::test::clientStyleSheet();
}

std::string screenshotVariant()
{
    std::string variant;
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen")) {
        variant += "_" + platform.toStdString();
    }
    const qreal ratio = qApp->devicePixelRatio();
    if (ratio > 1) {
        variant += "_x" + std::to_string(static_cast<int>(ratio));
    }
    return variant;
}

}  // namespace panels_test
