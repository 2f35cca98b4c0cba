// How much the dial costs while it waits, and how fast it dials.
//
//  1. Processor time used while the program waits ten seconds for an "OK"
//     that never comes (goal: under 1% of one core).
//  2. The delay from the dial timer firing to the dial command being handed
//     to the port (goal: under 1 ms), over many dials.
//
// Both run the real dial cycle over the real serial layer on a pseudo-terminal.

#include "dialing/DialCycle.h"
#include "dialing/ModemLine.h"
#include "platform/SerialPortComm.h"
#include "ProcessorTime.h"
#include "Pty.h"
#include "StartedForm.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Forwards to the real port and notes when the dial command is handed over.
class TimedComm final : public CommControl
{
public:
    SerialPortComm real;
    QElapsedTimer clock;
    qint64 dialHandedAtNs = -1;

    TimedComm()
    {
        clock.start();
        connect(&real, &CommControl::received, this, &CommControl::received);
    }
    bool setCommPort(int port, QString* error) override { return real.setCommPort(port, error); }
    int commPort() const override { return real.commPort(); }
    void setSettings(const QString& s) override { real.setSettings(s); }
    QString settings() const override { return real.settings(); }
    void setDTREnable(bool on) override { real.setDTREnable(on); }
    void setRTSEnable(bool on) override { real.setRTSEnable(on); }
    void setInputLen(int length) override { real.setInputLen(length); }
    int inBufferCount() override { return real.inBufferCount(); }
    void clearInBuffer() override { real.clearInBuffer(); }
    bool setPortOpen(bool open, QString* error) override { return real.setPortOpen(open, error); }
    bool portOpen() const override { return real.portOpen(); }
    void output(const QByteArray& data) override
    {
        if (data.startsWith("ATD"))
            dialHandedAtNs = clock.nsecsElapsed();
        real.output(data);
    }
    QByteArray input() override { return real.input(); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Pty pty;
    qputenv("TARNIVEL_COM1", pty.slave().toLocal8Bit());
    StartedForm s(entryLine("Bench", "555-0123"),
                  "[Tarnivel]\r\nDialWaitSecs=0\r\nPause3=0\r\nPause4=0\r\n");
    TimedComm comm;
    ModemLine line(s.lineContext, comm);
    DialCycle cycle(s.form, s.shell, line);
    s.select(0);

    // 1. A modem that never answers: ten seconds of waiting, then Abort.
    const int waitSeconds = qEnvironmentVariableIntValue("BENCH_WAIT_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("BENCH_WAIT_SECONDS")
                                : 10;
    double cpuAtDial = 0;
    QElapsedTimer wall;
    QTimer::singleShot(100 + waitSeconds * 1000, &s.form, &MainForm::cmdAbort_Click);
    double cpuWaiting = 0;
    double wallWaiting = 0;
    QObject::connect(&s.form, &MainForm::statusChanged, [&](const QString& text) {
        if (text == u"Dialing number" && !wall.isValid()) {
            cpuAtDial = cpuSeconds();
            wall.start();
        }
        if (text == u"Hanging up modem" && wallWaiting == 0) {
            cpuWaiting = cpuSeconds() - cpuAtDial;
            wallWaiting = wall.nsecsElapsed() / 1e9;
        }
    });
    cycle.DialRequest();
    while (s.form.dial().DialInProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("waiting for OK: %.1f s of waiting used %.3f s of processor time: %.3f%% of "
                "one core (goal: under 1%%)\n",
                wallWaiting, cpuWaiting, 100.0 * cpuWaiting / wallWaiting);

    // 2. A modem that answers at once: from the timer firing to the command.
    pty.received.clear();
    QObject::connect(&pty, &Pty::receivedData, [&pty] {
        if (pty.received.contains(";\r")) {
            pty.received.clear();
            pty.send("\r\nOK\r\n");
        }
    });
    std::vector<double> delaysUs;
    const int dials = 200;
    for (int i = 0; i < dials; ++i) {
        cycle.DialRequest();
        cycle.TimerDial().stop();
        const qint64 fired = comm.clock.nsecsElapsed();
        cycle.TimerDial_Timer(); // what the timer's firing runs
        delaysUs.push_back((comm.dialHandedAtNs - fired) / 1000.0);
    }
    std::sort(delaysUs.begin(), delaysUs.end());
    std::printf("timer to dial command: median %.1f us, 99th percentile %.1f us, worst %.1f us "
                "over %d dials (goal: under 1 ms)\n",
                delaysUs[delaysUs.size() / 2], delaysUs[delaysUs.size() * 99 / 100],
                delaysUs.back(), dials);
    return 0;
}
