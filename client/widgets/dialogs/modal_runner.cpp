#include "client/widgets/dialogs/modal_runner.h"

#include <QDialog>

#include <utility>

namespace modal_dialogs {
namespace {

ModalRunner& editorInstalledRunner()
{
    static ModalRunner runner;
    return runner;
}

}  // namespace

int runModal(QDialog& dialog)
{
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
