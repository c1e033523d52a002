// The one application object of the plug-in tests (the models and the UI-thread posts need it).
#pragma once

#include <QApplication>

namespace plugins_test {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "plugins_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives to the end of the process
    return *app;
}

}  // namespace plugins_test
