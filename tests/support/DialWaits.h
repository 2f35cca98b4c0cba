#pragma once

#include "dialing/DialCycle.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// Waits until no dial runs on the program's cycle and none waits to start;
// false when one still does after timeoutMs.
inline bool waitUntilIdle(StartedForm& s, DialCycle& cycle, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while ((s.form.dial().DialInProgress() || cycle.TimerDial().isActive()) &&
           clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !s.form.dial().DialInProgress();
}

// Hangup Modem, waited for to its end.
inline bool hangUpAndWait(DialCycle& cycle)
{
    QSignalSpy finished(&cycle, &DialCycle::finished);
    cycle.HangupModem();
    return !finished.isEmpty() || finished.wait(5000);
}
