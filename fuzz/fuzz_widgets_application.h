// The offscreen QApplication of fuzz targets that build widgets: made at the first input and kept until the
// process ends, one for all the targets a replay program runs in one process.
#pragma once

#include <QApplication>

inline QApplication& fuzzWidgetsApplication()
{
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "vexor_fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // lives until the process ends
    }();
    return *application;
}
