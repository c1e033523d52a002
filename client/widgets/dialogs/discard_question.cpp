#include "client/widgets/dialogs/discard_question.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace {

// Marks a widget as watched by the dialog's question.
constexpr char kDiscardQuestionProperty[] = "vexorDiscardQuestion";

// Gives the box the keyboard once it shows, at its keeping answer. Without it the window system may leave the
// focus with the dialog the box stops (one opened from a tool window), or give the box's window the focus with
// none of its buttons holding it; either way Return and Tab then do nothing while the box is modal, and the
// person can neither answer it nor reach anything else.
class DiscardBoxFocus : public QObject {
public:
    explicit DiscardBoxFocus(QCustomMessageBox& box) : QObject(&box), box_(&box) { box.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::Show) {
            focusKeepingAnswer(box_);
            // Once the window exists on the screen.
            QMetaObject::invokeMethod(
                this,
                [box = box_] {
                    if (box && box->isVisible()) {
                        box->raise();
                        box->activateWindow();
                        focusKeepingAnswer(box);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void focusKeepingAnswer(QCustomMessageBox* box)
    {
        if (QPushButton* keep = box->messageBox()->defaultButton()) {
            keep->setFocus(Qt::ActiveWindowFocusReason);
        }
    }

    QPointer<QCustomMessageBox> box_;
};

bool discardIsInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        return true;
    case QEvent::KeyPress:
        return static_cast<const QKeyEvent&>(event).key() != Qt::Key_Escape;
    default:
        return false;
    }
}

}  // namespace

DiscardQuestion& DiscardQuestion::watch(QDialog& dialog)
{
    if (auto* existing = dialog.findChild<DiscardQuestion*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new DiscardQuestion(dialog);
}

DiscardQuestion::DiscardQuestion(QDialog& dialog) : QObject(&dialog), dialog_(&dialog)
{
    ask = [this] {
        // Over the dialog, No the default; the dialog has the keyboard again once it is answered.
        QCustomMessageBox box(QMessageBox::Warning, QString(), tr("Discard the changes?"),
                              QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
        box.setObjectName(QStringLiteral("discardQuestion"));
        keepByDefault(box);
        new DiscardBoxFocus(box);
        const bool discard =
            (dialog_ ? modal_dialogs::runModalOver(box, *dialog_) : modal_dialogs::runModal(box)) == QMessageBox::Yes;
        if (!discard && dialog_) {
            dialog_->activateWindow();
        }
        return discard;
    };
    dialog.installEventFilter(this);
    watchChildren();
}

void DiscardQuestion::watchChildren()
{
    if (!dialog_) {
        return;
    }
    for (QWidget* child : dialog_->findChildren<QWidget*>()) {
        if (!child->property(kDiscardQuestionProperty).toBool()) {
            child->setProperty(kDiscardQuestionProperty, true);
            child->installEventFilter(this);
        }
    }
}

QStringList DiscardQuestion::inputs() const
{
    QStringList shown;
    if (!dialog_) {
        return shown;
    }
    for (const QWidget* child : dialog_->findChildren<QWidget*>()) {
        if (const auto* box = qobject_cast<const QAbstractSpinBox*>(child)) {
            shown << QStringLiteral("spin:") + box->text();
        } else if (const auto* combo = qobject_cast<const QComboBox*>(child)) {
            shown << QStringLiteral("combo:") + combo->currentText();
        } else if (const auto* line = qobject_cast<const QLineEdit*>(child)) {
            // A spin box's or an editable combo box's own line is read through its owner.
            if (qobject_cast<const QAbstractSpinBox*>(line->parentWidget()) == nullptr &&
                qobject_cast<const QComboBox*>(line->parentWidget()) == nullptr) {
                shown << QStringLiteral("line:") + line->text();
            }
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(child)) {
            shown << QStringLiteral("plain:") + plain->toPlainText();
        } else if (const auto* rich = qobject_cast<const QTextEdit*>(child)) {
            shown << QStringLiteral("rich:") + rich->toPlainText();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            if (button->isCheckable()) {
                shown << QStringLiteral("tick:") + (button->isChecked() ? QLatin1Char('1') : QLatin1Char('0'));
            }
        }
    }
    return shown;
}

bool DiscardQuestion::edited() const
{
    return before_.has_value() && *before_ != inputs();
}

bool DiscardQuestion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == dialog_) {
        // Shown again: what it holds now is where the person starts.
        before_.reset();
        watchChildren();
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Keys and clicks of the dialog's own window only: a combo box's open list takes its Escape itself.
    if (widget == nullptr || !dialog_ || widget->window() != dialog_) {
        return false;
    }
    if (!before_ && discardIsInput(*event)) {
        // Rows the dialog made since it was shown are read, and watched from now on.
        watchChildren();
        before_ = inputs();
        return false;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && edited()) {
        const QPointer<QDialog> dialog = dialog_;
        if (ask && ask() && dialog) {
            dialog->reject();
        }
        return true;
    }
    return false;
}
