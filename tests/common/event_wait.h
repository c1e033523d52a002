// The step of a test's loop that waits, on a thread with a Qt event loop, for a condition that events, other
// threads or a peer bring about. Header only (QtCore): the test support library itself has no Qt.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vexor::test {

// Handles the events that are there or, when there are none, sleeps until the next one arrives, at most
// `milliseconds`. QCoreApplication::processEvents(flags, milliseconds) never sleeps (it drops
// WaitForMoreEvents and returns at once when no event is there), so a loop around it spins a core for as long
// as it waits, beside the tests running in parallel.
inline void handleEventsOrSleep(int milliseconds)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(milliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace vexor::test
