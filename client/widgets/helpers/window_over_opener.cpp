#include "client/widgets/helpers/window_over_opener.h"

#include "client/widgets/helpers/window_system_place.h"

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

// The frame of a shown window where the window system has it: a window the window manager placed may not have
// told Qt its place yet (its frame's size is Qt's).
QRect windowOverOpenerFrameOnScreen(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QWindow* handle = window.windowHandle();
    if (!window.isVisible() || handle == nullptr) {
        return frame;
    }
    const QMargins margins = handle->frameMargins();
    const QPoint client = windowSystemPlace(window).value_or(window.mapToGlobal(QPoint(0, 0)));
    return QRect(client - QPoint(margins.left(), margins.top()), frame.size());
}

// The window's own frame: where the window system has it once it is on the screen, else where Qt will put it.
QRect windowOverOpenerFrame(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const bool onScreen = handle != nullptr && (handle->isExposed() || window.testAttribute(Qt::WA_Mapped));
    return onScreen ? windowOverOpenerFrameOnScreen(window) : window.frameGeometry();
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
    void setCentred(bool centred) { centred_ = centred; }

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
            // A box's size is known only once its layout ran, after it showed: centred again at each size.
            if (centred_) {
                centreOver(*window, windowOverOpenerFrame(*window).topLeft());
            }
            fitIntoArea(*window, availableAreaFor(opener_));
            fitting_ = false;
        }
        return false;
    }

private:
    // Moves the window's frame to the middle of the owner's; `standing` is where the window's frame is now.
    void centreOver(QWidget& window, const QPoint& standing) const
    {
        const QWidget* owner = windowOverOpenerOwner(opener_);
        if (owner == nullptr || owner == &window) {
            return;
        }
        const QSize frame = window.frameGeometry().size();
        // The owner stands on the screen already; the window is being placed by Qt.
        const QPoint centre = windowOverOpenerFrameOnScreen(*owner).center();
        const QPoint topLeft(centre.x() - (frame.width() - 1) / 2, centre.y() - (frame.height() - 1) / 2);
        if (topLeft != standing) {
            window.move(topLeft);
        }
    }

    QPointer<const QWidget> opener_;
    bool centred_ = false;
    bool fitting_ = false;
};

WindowOverOpenerFit& windowOverOpenerKeep(QWidget& window, const QWidget* opener)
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
    return *fit;
}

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
    const QPoint standing = windowOverOpenerFrame(window).topLeft();
    QRect placed(standing, size + frame);
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    if (placed.topLeft() != standing) {
        window.move(placed.topLeft());
    }
}

void keepOverOpener(QWidget& window, const QWidget* opener)
{
    windowOverOpenerKeep(window, opener).setCentred(false);
    if (window.isVisible()) {
        fitIntoArea(window, availableAreaFor(opener));
    }
}

void keepCentredOverOpener(QWidget& window, const QWidget* opener)
{
    windowOverOpenerKeep(window, opener).setCentred(true);
    if (window.isVisible()) {
        // The next change of size centres it; now it is kept inside the area.
        fitIntoArea(window, availableAreaFor(opener));
    }
}
