// The call log at its size limit: reading a log of 1,000 calls, one call
// appended to it, which drops the oldest and so rewrites the file, and the
// Recent Calls window opened on it, read and shown (goal: under 20 ms each).

#include "dialing/CallLog.h"
#include "dialing/DialCycle.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "StartedForm.h"
#include "windows/MainWindow.h"
#include "windows/RecentCallsWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Call i, made one minute after call i - 1. Every third is dialed by hand and has no name, and
// every seventh failed: call 21 is both, call 7 is a failed one from the directory. The number's
// last part is padded to four digits, so call 7 ends in 0007.
CallRecord call(int i)
{
    CallRecord c;
    c.time = QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone(3600)).addSecs(60LL * i);
    c.source = i % 3 == 0 ? CallRecord::Source::ManualDial : CallRecord::Source::Directory;
    c.name = i % 3 == 0 ? QString() : QStringLiteral("Entry number %1, Smith").arg(i);
    c.number = QStringLiteral("+1 212 555 %1").arg(i % 10000, 4, 10, QLatin1Char('0'));
    c.line = QStringLiteral("COM1 /dev/serial/by-id/usb-Modem_Maker_56K-if00");
    c.outcome = i % 7 == 0 ? CallRecord::Outcome::Failed : CallRecord::Outcome::Dialed;
    c.detail = i % 7 == 0 ? QStringLiteral("NO DIALTONE") : QString();
    return c;
}

// Sorts its own copy. The list must not be empty; of 51 values it gives index 25, with as many
// before it as after.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StartedForm s;
    const QTemporaryDir& dir = s.dir;
    const CallLog log(dir.path(), dir.filePath(QStringLiteral("TARNIVEL.INI")));
    // Runs on from the filling into the measured appends, so each call is later than all those
    // already in the log.
    int next = 0;
    // Filled to the limit before any clock starts, so that already the first measured append has a
    // call to drop.
    for (; next < CallLog::MaxCalls; ++next) {
        if (!log.append(call(next)))
            return 1;
    }

    constexpr int Rounds = 51;
    std::vector<double> reads;
    std::vector<double> appends;
    QElapsedTimer clock;
    qsizetype count = 0;
    for (int i = 0; i < Rounds; ++i) {
        clock.restart();
        // The list read is a temporary, gone at the end of this statement, so releasing it is part
        // of the measured time.
        count = log.read().size();
        reads.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        // One append for each read keeps the log at its limit, so the rounds stay comparable.
        if (!log.append(call(next++)))
            return 1;
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("read() of a log of %lld calls (%lld bytes): median %.2f ms, worst %.2f ms over "
                "%d reads (goal: under 20 ms)\n",
                static_cast<long long>(count), static_cast<long long>(QFileInfo(log.path()).size()),
                median(reads), *std::max_element(reads.begin(), reads.end()), Rounds);
    std::printf("append() of one call to a log of %d calls, the oldest dropped: median %.2f ms, "
                "worst %.2f ms over %d appends (goal: under 20 ms)\n",
                CallLog::MaxCalls, median(appends),
                *std::max_element(appends.begin(), appends.end()), Rounds);

    // The window as F9 opens it: the log read, the table built and painted.
    const LinkedDialingRules rules;
    // The line below uses the fake port, and the cycle is only handed to the window: no call is
    // dialed here.
    MainWindow window(s.form, s.shell, rules);
    ModemLine line(s.lineContext, s.fake.comm);
    DialCycle cycle(s.form, s.shell, line);
    window.setRecentCalls(&log, &cycle);
    s.form.setView(&window);
    window.show();
    // Handles the events left from showing the main window, so that they do not fall into the
    // first opening's time.
    QCoreApplication::processEvents();
    std::vector<double> opens;
    for (int i = 0; i < Rounds; ++i) {
        clock.restart();
        // repaint() paints at once, where update() would only ask for it later, so the painting is
        // inside the measured time. The events still queued are then handled before the clock is
        // read.
        window.showRecentCalls();
        RecentCallsWindow* shown = window.recentCallsWindow();
        shown->findChild<QTreeView*>()->viewport()->repaint();
        QCoreApplication::processEvents();
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);
        count = shown->calls().rowCount();
        // Deleted outside the measured time and after its rows were counted, so that the next
        // round opens a new window.
        delete shown;
    }
    std::printf("Recent Calls opened on %lld calls: median %.2f ms, worst %.2f ms over %d "
                "openings (goal: under 20 ms)\n",
                static_cast<long long>(count), median(opens),
                *std::max_element(opens.begin(), opens.end()), Rounds);
    return 0;
}
