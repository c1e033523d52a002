// Compiled into each screen test program (vexor_screen_test_program): the program's QApplication draws with the
// faces the client maps its designs' faces to at start-up, so a screen measures and looks as it does there.
#include "client/widgets/helpers/design_fonts.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

void designFontsAtStart()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        vexor::ui::installDesignFonts();
    }
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(designFontsAtStart)
