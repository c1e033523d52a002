// How dialogs run modally: QDialog::exec in the program. Tests install a runner that
// answers the dialog instead (fills its fields, clicks a button) and returns its result, so no nested event
// loop waits on a timer.
//
//   const int result = modal_dialogs::runModal(dialog);   // 1: accepted
//   modal_dialogs::runModalOver(question, dialog);          // centred over the dialog it asks about
//   modal_dialogs::ScopedModalRunner answer([](QDialog& d) { ...; return d.result(); });
//
// UI thread only.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace modal_dialogs {

using ModalRunner = std::function<int(QDialog& dialog)>;

// The installed runner's answer, or dialog.exec() when none is installed. A dialog without a parent widget
// is kept over the active window first (transient for it, inside its screen).
int runModal(QDialog& dialog);
// As runModal, for a dialog that asks about another window (a question over the dialog it stops): transient for
// that window and centred over it, inside its screen.
int runModalOver(QDialog& dialog, const QWidget& owner);

// Installs a runner for its lifetime and puts the previous one back afterwards.
class ScopedModalRunner {
public:
    explicit ScopedModalRunner(ModalRunner runner);
    ~ScopedModalRunner();
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

private:
    ModalRunner previous_;
};

}  // namespace modal_dialogs
