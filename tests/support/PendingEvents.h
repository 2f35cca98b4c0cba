#pragma once

#include <QCoreApplication>
#include <QEventLoop>

// Handles the events already waiting, zero-time timers and what they post in
// turn included, and returns. A check that something did not happen stands
// right after what could have made it happen: it waits for no length of time,
// which a busy machine could outlast.
inline void handlePendingEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
