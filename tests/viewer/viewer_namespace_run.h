// Runs the current test again in a new user and network namespace ("unshare -rn", only the loopback up), for
// peers that need a fixed port or a network where no name resolves. The run inside decides the test; the
// outer run passes or fails with it and skips (fails under CI) when no namespace can be made.
//
//   TEST_F(SomePanel_netns, Works)
//   {
//       VEXOR_RUN_INSIDE_NAMESPACE();       // the outer run returns here
//       ... the peers on their fixed ports, the client ...
//   }
#pragma once

#include <QStringList>

namespace viewer_test {

// Whether this process is the one started inside the namespace.
bool insideTestNamespace();

// environment: extra "NAME=value" entries for the inner run.
void runCurrentTestInNamespace(const QStringList& environment = {});

}  // namespace viewer_test

#define VEXOR_RUN_INSIDE_NAMESPACE(...)                                                                                \
    if (!::viewer_test::insideTestNamespace()) {                                                                       \
        ::viewer_test::runCurrentTestInNamespace(__VA_ARGS__);                                                         \
        return;                                                                                                        \
    }
