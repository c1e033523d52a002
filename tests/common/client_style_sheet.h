// The client's style sheet as the program applies it, for screen tests that look like the program. Read from
// the source tree through dataDir(), so a test program started by hand finds it as well as one ctest starts.
#pragma once

#include "client/widgets/helpers/dark_palette.h"
#include "tests/common/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace vexor::test {

// Empty when the file cannot be read. The application takes the theme's palette with it, as the program does
// at start-up (vexor::ui::darkPalette): the sheet alone leaves a page shown on its own on the platform's light
// grey.
inline QString clientStyleSheet()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        vexor::ui::applyDarkPalette();
    }
    QFile file(QString::fromStdString(dataDir() + "/../../resources/kova.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vexor::test
