// The one QApplication of a benchmark program, made on first use (offscreen unless QT_QPA_PLATFORM names a
// platform) and kept until the process ends. A library's benchmarks share one program and Qt allows one
// application object per process, so every benchmark that needs widgets or events takes this one.
#pragma once

#include <QApplication>
#include <QtGlobal>

namespace vexor::bench {

inline QApplication& application()
{
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "vexor_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // lives until the process ends
    }();
    return *application;
}

}  // namespace vexor::bench
