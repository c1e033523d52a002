// Shared pieces of the macro model tests: the application object and a view that counts its updates.
#pragma once

#include "common/base/models/generic_model.h"

#include <QApplication>

#include <vector>

namespace client_macros_test {

inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "client_macros_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application =
        QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
    return *application;
}

// Records every update it gets: -1 for a full update, else the code.
class CountingMacroView : public GenericView {
public:
    void update(const GenericModel* /*model*/) override { codes.push_back(-1); }
    void update(const GenericModel* /*model*/, int code) override { codes.push_back(code); }

    std::vector<int> codes;
};

}  // namespace client_macros_test
