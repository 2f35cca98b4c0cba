#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalReachesTheEventLoop_data();
    void signalReachesTheEventLoop();
    void burstBeyondThePipeDoesNotBlock();
};

void TestTerminationSignals::signalReachesTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestTerminationSignals::signalReachesTheEventLoop()
{
    QFETCH(int, signal);
    TerminationSignals signals;
    QSignalSpy requested(&signals, &TerminationSignals::terminationRequested);
    QCOMPARE(std::raise(signal), 0);
    QTRY_COMPARE(requested.count(), 1);
}

// A process that is sent signals faster than the event loop reads them fills
// the socket; the handler then drops the byte instead of blocking the program
// inside the handler, and the requests already queued still arrive.
void TestTerminationSignals::burstBeyondThePipeDoesNotBlock()
{
    TerminationSignals signals;
    QSignalSpy requested(&signals, &TerminationSignals::terminationRequested);
    for (int i = 0; i < 100000; ++i)
        std::raise(SIGTERM);
    QTRY_VERIFY(requested.count() > 0);
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"
