// The client's style sheet as the program applies it, for screen tests that look like the program. Read from
// the source tree through dataDir(), so a test program started by hand finds it as well as one ctest starts.
#pragma once

#include "tests/common/test_support.h"

#include <QFile>
#include <QString>

namespace vexor::test {

// Empty when the file cannot be read.
inline QString clientStyleSheet()
{
    QFile file(QString::fromStdString(dataDir() + "/../../resources/kova.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace vexor::test
