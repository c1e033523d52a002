#include "client/widgets/helpers/keyboard_focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVariant>
#include <QWidget>

namespace {

// The window property that marks a window whose focus the keyboard moved last: its ring shows, also when the
// focus comes back to it from another window or the program moves it, until a mouse button is pressed in it.
// A window the keyboard has not moved the focus in (a new one) shows none.
const char* const keyboardFocusRingMode = "vexorKeyboardFocus";

// The theme's accent, the colour the style sheet gives focused buttons and selected tabs.
const QColor keyboardFocusRingColour(0xc2, 0xcd, 0x23);

// The band itself: filled with the accent and masked to the band, so the widget under it shows through.
class KeyboardFocusRingBand final : public QWidget {
public:
    explicit KeyboardFocusRingBand(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), keyboardFocusRingColour);
    }
};

// Where the ring of the widget goes: the viewport of the nearest scroll area that shows the widget in it, else
// its window.
QWidget* keyboardFocusRingParent(QWidget* widget)
{
    QWidget* below = widget;
    for (QWidget* at = widget->parentWidget(); at != nullptr; below = at, at = at->parentWidget()) {
        if (at->isWindow()) {
            return at;
        }
        const auto* area = qobject_cast<const QAbstractScrollArea*>(at);
        if (area != nullptr && area->viewport() == below) {
            return below;
        }
    }
    return nullptr;
}

// The part of the widget that its parents up to the ring's parent leave visible, in the ring parent's
// coordinates.
QRect keyboardFocusRingVisiblePart(const QWidget* widget, const QWidget* ringParent)
{
    QRect part = widget->rect();
    for (const QWidget* at = widget; at != ringParent && at->parentWidget() != nullptr; at = at->parentWidget()) {
        part = part.translated(at->pos()) & at->parentWidget()->rect();
    }
    return part;
}

// The widget a person sees as focused: a spin box or a combo box rather than the line edit inside it that it
// hands its focus to. (A tab widget hands its focus to its tab bar, which is what the ring goes round.)
QWidget* keyboardFocusRingShownWidget(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (qobject_cast<QLineEdit*>(widget) != nullptr && !widget->isWindow() && parent != nullptr &&
        parent->focusProxy() == widget) {
        return parent;
    }
    return widget;
}

}  // namespace

namespace vexor::ui {

KeyboardFocusRing::KeyboardFocusRing(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardFocusRing::~KeyboardFocusRing()
{
    delete ring_.data();
}

QWidget* KeyboardFocusRing::ring() const
{
    return ring_.data();
}

QWidget* KeyboardFocusRing::target() const
{
    return ring_ != nullptr && ring_->isVisible() ? target_.data() : nullptr;
}

bool KeyboardFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            QWidget* window = widget->window();
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Qt gives a window that becomes active its first focus for the Tab reason too: only a Tab that
            // was pressed counts.
            const bool tabbed = (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && tabPressed_;
            if (tabbed || reason == Qt::ShortcutFocusReason) {
                window->setProperty(keyboardFocusRingMode, true);
            } else if (reason == Qt::MouseFocusReason) {
                window->setProperty(keyboardFocusRingMode, false);
            }
            if (window->property(keyboardFocusRingMode).toBool()) {
                follow(widget);
            } else {
                hideRing();
            }
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            tabPressed_ = true;
        }
        break;
    }
    case QEvent::KeyRelease:
        tabPressed_ = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        tabPressed_ = false;
        if (watched->isWidgetType()) {
            static_cast<QWidget*>(watched)->window()->setProperty(keyboardFocusRingMode, false);
            hideRing();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (target_ != nullptr && movesTarget(watched)) {
            place();
        }
        break;
    case QEvent::ParentChange:
        if (target_ != nullptr && movesTarget(watched)) {
            follow(target_);
        }
        break;
    default:
        break;
    }
    return false;
}

bool KeyboardFocusRing::movesTarget(const QObject* watched) const
{
    if (watched == ring_ || !watched->isWidgetType()) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(watched);
    return widget == target_ || widget->isAncestorOf(target_);
}

void KeyboardFocusRing::follow(QWidget* widget)
{
    if (widget == nullptr || widget->isWindow() || widget->window()->windowType() == Qt::Popup) {
        hideRing();
        return;
    }
    target_ = keyboardFocusRingShownWidget(widget);
    QWidget* parent = keyboardFocusRingParent(target_);
    if (parent == nullptr) {
        hideRing();
        return;
    }
    if (ring_ == nullptr) {
        ring_ = new KeyboardFocusRingBand(parent);
    } else if (ring_->parentWidget() != parent) {
        ring_->setParent(parent);
    }
    place();
}

void KeyboardFocusRing::place()
{
    if (ring_ == nullptr || target_ == nullptr) {
        return;
    }
    QWidget* parent = ring_->parentWidget();
    const QRect part = keyboardFocusRingVisiblePart(target_, parent);
    if (!target_->isVisible() || part.isEmpty()) {
        ring_->hide();
        return;
    }
    const QRect band = part.adjusted(-kWidth, -kWidth, kWidth, kWidth) & parent->rect();
    ring_->setGeometry(band);
    const QRect inside(QPoint(), band.size());
    ring_->setMask(QRegion(inside) - QRegion(inside.adjusted(kWidth, kWidth, -kWidth, -kWidth)));
    ring_->raise();
    ring_->show();
}

void KeyboardFocusRing::hideRing()
{
    target_ = nullptr;
    if (ring_ != nullptr) {
        ring_->hide();
    }
}

}  // namespace vexor::ui
