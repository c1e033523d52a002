#include "client/widgets/helpers/window_over_opener.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const QWidget* windowOverOpenerOwner(const QWidget* opener)
{
    if (opener != nullptr) {
        return opener->window();
    }
    return QApplication::activeWindow();
}

void windowOverOpenerTransient(QWidget& window, const QWidget* opener)
{
    const QWidget* owner = windowOverOpenerOwner(opener);
    if (owner == nullptr || owner == &window || owner->windowHandle() == nullptr) {
        return;
    }
    // The native window is made now, so that the window manager sees its transient parent at its first map.
    window.winId();
    if (QWindow* handle = window.windowHandle();
        handle != nullptr && handle->transientParent() != owner->windowHandle()) {
        handle->setTransientParent(owner->windowHandle());
    }
}

// Fits its window into its opener's screen at each show and each change of size.
class WindowOverOpenerFit : public QObject {
public:
    WindowOverOpenerFit(QWidget& window, const QWidget* opener) : QObject(&window), opener_(opener) {}

    void setOpener(const QWidget* opener) { opener_ = opener; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window != nullptr && event->type() == QEvent::Show) {
            // Qt's own show of a window without a parent widget forgets a transient parent given before it:
            // given again here, before the window is mapped.
            windowOverOpenerTransient(*window, opener_);
        }
        if (window != nullptr && !fitting_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
            fitting_ = true;
            fitIntoArea(*window, availableAreaFor(opener_));
            fitting_ = false;
        }
        return false;
    }

private:
    QPointer<const QWidget> opener_;
    bool fitting_ = false;
};

}  // namespace

QRect availableAreaFor(const QWidget* opener)
{
    const QWidget* owner = windowOverOpenerOwner(opener);
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void fitIntoArea(QWidget& window, const QRect& area)
{
    if (!area.isValid()) {
        return;
    }
    // The frame around the client area (none for a frameless window, or before the window manager framed it).
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize most(std::max(1, area.width() - frame.width()), std::max(1, area.height() - frame.height()));
    const QSize size = window.size().boundedTo(most).expandedTo(window.minimumSize());
    if (size != window.size()) {
        window.resize(size);
    }
    QRect placed(window.frameGeometry().topLeft(), size + frame);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() != window.frameGeometry().topLeft()) {
        window.move(placed.topLeft());
    }
}

void keepOverOpener(QWidget& window, const QWidget* opener)
{
    // A dialog given flags of its own (frameless) became a plain window, whose transient parent the window
    // manager is never told: it is made a dialog again, with the same flags.
    if (qobject_cast<QDialog*>(&window) != nullptr && window.windowType() == Qt::Window && !window.isVisible()) {
        window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    windowOverOpenerTransient(window, opener);
    WindowOverOpenerFit* fit = nullptr;
    for (QObject* child : window.children()) {
        if (auto* found = dynamic_cast<WindowOverOpenerFit*>(child); found != nullptr) {
            fit = found;
        }
    }
    if (fit == nullptr) {
        fit = new WindowOverOpenerFit(window, opener);
        window.installEventFilter(fit);
    } else {
        fit->setOpener(opener);
    }
    if (window.isVisible()) {
        fitIntoArea(window, availableAreaFor(opener));
    }
}
