// Answers the next framed message box (QCustomMessageBox) that the code under test runs modally as a person
// does who presses Return by habit: the key goes to the box's focused control, so the box answers with the
// button Return presses there. Notes what the box said and which button was its default.
//
//   BoxReturnPress press;                 // before the call that asks
//   service.removeSelected();
//   ASSERT_TRUE(press.shown());
//   EXPECT_EQ(press.defaultButton(), "No");
//
// The box is looked for from timers run by the loops that follow (the box's own among them), every
// millisecond for 30 s at most; UI thread only.
#pragma once

#include "client/widgets/dialogs/custom_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>

class BoxReturnPress {
public:
    BoxReturnPress() : seen_(std::make_shared<Seen>())
    {
        QElapsedTimer started;
        started.start();
        look(seen_, context_.get(), started);
    }
    BoxReturnPress(const BoxReturnPress&) = delete;
    BoxReturnPress& operator=(const BoxReturnPress&) = delete;

    bool shown() const { return seen_->shown; }
    const QString& text() const { return seen_->text; }
    // The caption of the box's default button when it came ("" when it had none).
    const QString& defaultButton() const { return seen_->defaultButton; }

private:
    struct Seen {
        bool shown = false;
        QString text;
        QString defaultButton;
    };

    static void look(const std::shared_ptr<Seen>& seen, QObject* context, QElapsedTimer started)
    {
        QTimer::singleShot(started.elapsed() == 0 ? 0 : 1, context, [seen, context, started] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                if (!started.hasExpired(30000)) {
                    look(seen, context, started);
                }
                return;
            }
            seen->shown = true;
            seen->text = box->messageBox()->text();
            const QAbstractButton* standard = box->messageBox()->defaultButton();
            seen->defaultButton = standard != nullptr ? standard->text() : QString();
            // The box is the active window, as the window system makes a new modal box.
            QApplication::setActiveWindow(box);
            QWidget* focus = QApplication::focusWidget();
            QWidget* target = focus != nullptr && box->isAncestorOf(focus) ? focus : box;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        });
    }

    // Owns the pending looks, so that they end with the object.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    std::shared_ptr<Seen> seen_;
};
