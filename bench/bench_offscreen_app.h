// The application object of a benchmark that builds widgets or models: made once per process, on the
// offscreen platform unless the environment names another.
//
//   benchOffscreenApplication("tree_model_walk_bench");   // before the first widget or model
#pragma once

#include <QApplication>

#include <cstdlib>
#include <string>

inline QApplication& benchOffscreenApplication(const char* programName)
{
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}
