#include "client/widgets/inputs/spin_box_typed_watch.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace {

// Marks a box as watched, by the address of its watch.
constexpr char kSpinBoxTypedWatchProperty[] = "vexorSpinBoxTypedWatch";

}  // namespace

SpinBoxTypedWatch::SpinBoxTypedWatch() = default;

SpinBoxTypedWatch::~SpinBoxTypedWatch() = default;

void SpinBoxTypedWatch::watchAll(QWidget* root)
{
    if (root == nullptr) {
        return;
    }
    const QVariant mark = QVariant::fromValue(reinterpret_cast<quintptr>(this));
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        if (box->property(kSpinBoxTypedWatchProperty) != mark) {
            box->setProperty(kSpinBoxTypedWatchProperty, mark);
            watch(box);
        }
    }
}

void SpinBoxTypedWatch::watch(QAbstractSpinBox* box)
{
    box->installEventFilter(this);
    // Only the person's edits: a value the page sets is what the box shows as stored.
    if (QLineEdit* line = box->findChild<QLineEdit*>()) {
        connect(line, &QLineEdit::textEdited, this, [this, box] { edited(box); });
    }
    connect(box, &QAbstractSpinBox::editingFinished, this, [this, box] { left(box); });
    if (box->hasFocus()) {
        entered_ = box;
        enteredText_ = box->text();
        differs_ = false;
    }
}

void SpinBoxTypedWatch::rebase()
{
    if (entered_) {
        enteredText_ = entered_->text();
        if (differs_) {
            differs_ = false;
            if (onTyped) {
                onTyped(false);
            }
        }
    }
}

bool SpinBoxTypedWatch::differs() const
{
    return differs_;
}

bool SpinBoxTypedWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QAbstractSpinBox*>(watched)) {
            entered_ = box;
            enteredText_ = box->text();
            differs_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SpinBoxTypedWatch::edited(QAbstractSpinBox* box)
{
    // A box typed into without its focus-in seen: what it held before is not known, so it counts as changed.
    const bool now = box != entered_ || box->text() != enteredText_;
    if (now != differs_) {
        differs_ = now;
        if (onTyped) {
            onTyped(now);
        }
    }
}

void SpinBoxTypedWatch::left(QAbstractSpinBox* box)
{
    // Left (or Return): the box's page has taken what it holds, and says itself whether that is a change.
    entered_ = box;
    enteredText_ = box->text();
    if (differs_) {
        differs_ = false;
        if (onTyped) {
            onTyped(false);
        }
    }
}
