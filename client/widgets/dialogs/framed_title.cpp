#include "client/widgets/dialogs/framed_title.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QWindow>

namespace {

// Shows the title label only while its window has no frame.
class FramedTitleWatch : public QObject {
public:
    FramedTitleWatch(QDialog& dialog, QLabel& label) : QObject(&dialog), dialog_(&dialog), label_(&label) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != dialog_ || !dialog_ || !label_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Show:
            if (dialog_->windowTitle() != label_->text()) {
                dialog_->setWindowTitle(label_->text());
            }
            follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
            // The window manager's frame is known once it took the window, after the show: read again as the
            // window is placed, activated and painted.
            if (dialog_->isVisible()) {
                follow();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow()
    {
        const bool shown = !windowHasFrame(*dialog_);
        if (label_->isVisibleTo(dialog_) != shown) {
            label_->setVisible(shown);
        }
    }

    QPointer<QDialog> dialog_;
    QPointer<QLabel> label_;
};

}  // namespace

bool windowHasFrame(const QWidget& window)
{
    // The native window's own margins: the widget's frame geometry is brought up to date only by a move.
    const QWindow* handle = window.isWindow() ? window.windowHandle() : nullptr;
    return handle != nullptr && !handle->frameMargins().isNull();
}

void useFramedTitle(QDialog& dialog, QLabel& titleLabel)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(titleLabel.text());
    dialog.installEventFilter(new FramedTitleWatch(dialog, titleLabel));
}
