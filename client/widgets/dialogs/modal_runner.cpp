#include "client/widgets/dialogs/modal_runner.h"

#include "client/widgets/helpers/window_over_opener.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>

#include <utility>

namespace modal_dialogs {
namespace {

ModalRunner& editorInstalledRunner()
{
    static ModalRunner runner;
    return runner;
}

// The window the dialog is opened from, taken before the dialog shows (then it is the active one): the active
// window, else the one under the pointer, whose button was just clicked (a tool window that takes no focus
// is never active).
const QWidget* modalOpener()
{
    if (const QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const QWidget* pointed = QApplication::widgetAt(QCursor::pos());
    return pointed != nullptr ? pointed->window() : nullptr;
}

}  // namespace

int runModal(QDialog& dialog)
{
    // A dialog of no parent widget is a window of its own: without a transient parent a window manager
    // may put it behind the window it was opened from, and nothing keeps it inside the screen.
    if (dialog.parentWidget() == nullptr) {
        keepOverOpener(dialog, modalOpener());
    }
    const ModalRunner& runner = editorInstalledRunner();
    return runner ? runner(dialog) : dialog.exec();
}

int runModalOver(QDialog& dialog, const QWidget& owner)
{
    keepCentredOverOpener(dialog, &owner);
    const ModalRunner& runner = editorInstalledRunner();
    return runner ? runner(dialog) : dialog.exec();
}

ScopedModalRunner::ScopedModalRunner(ModalRunner runner) : previous_(std::move(editorInstalledRunner()))
{
    editorInstalledRunner() = std::move(runner);
}

ScopedModalRunner::~ScopedModalRunner()
{
    editorInstalledRunner() = std::move(previous_);
}

}  // namespace modal_dialogs
