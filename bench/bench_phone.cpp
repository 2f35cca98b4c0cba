// How fast a dial through a phone goes, and what the wait for its OK costs.
//
//  1. From the dial timer firing to "ATD...;" at the phone, and to the link's
//     release after the phone's OK, over many dials. The phone's end is one
//     side of a socket pair, answered at once in this process, so the figures
//     are the program's own share: connecting, the set-up dialogue, the
//     number's international form, the dial and the release.
//  2. Processor time used while the program waits ten seconds for an OK that
//     never comes (goal: under 1% of one core, as with the modem).
//
// Both run the real dial cycle over the real phone line and socket layer.

#include "dialing/DialCycle.h"
#include "dialing/LineRegistry.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "dialing/PhoneLine.h"
#include "FakePhoneCallService.h"
#include "FakePhoneConnector.h"
#include "ProcessorTime.h"
#include "StartedForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The phone: answers the set-up at once, and the dial unless told not to;
// notes when the dial came and when the link was let go.
class BenchPhone
{
public:
    BenchPhone(FakePhoneConnector& connector, QElapsedTimer& clock) : m_clock(clock)
    {
        QObject::connect(&connector, &PhoneConnector::linked, [this, &connector] {
            m_fd = connector.takePhoneEnd();
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readable(); });
        });
    }
    ~BenchPhone() { closeEnd(); }

    bool answerDial = true;
    // The answer to a dial that was held.
    void answerHeldDial()
    {
        answerDial = true;
        answer("ATD");
    }
    qint64 dialAtNs = -1;
    qint64 releasedAtNs = -1;

private:
    void readable()
    {
        char buffer[4096];
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            releasedAtNs = m_clock.nsecsElapsed();
            closeEnd();
            return;
        }
        m_line += QByteArray(buffer, int(got));
        qsizetype end = 0;
        while ((end = m_line.indexOf('\r')) >= 0) {
            const QByteArray command = m_line.left(end);
            m_line.remove(0, end + 1);
            answer(command);
        }
    }
    void answer(const QByteArray& command)
    {
        QByteArray reply = "\r\nOK\r\n";
        if (command.startsWith("AT+BRSF"))
            reply = "\r\n+BRSF: 0\r\n\r\nOK\r\n";
        else if (command == "AT+CIND=?")
            reply = "\r\n+CIND: (\"service\",(0,1)),(\"call\",(0,1)),(\"callsetup\",(0-3))\r\n"
                    "\r\nOK\r\n";
        else if (command == "AT+CIND?")
            reply = "\r\n+CIND: 1,0,0\r\n\r\nOK\r\n";
        else if (command.startsWith("ATD")) {
            dialAtNs = m_clock.nsecsElapsed();
            if (!answerDial)
                return;
        }
        if (::write(m_fd, reply.constData(), size_t(reply.size())) != reply.size())
            std::fprintf(stderr, "bench_phone: the phone's answer was cut short\n");
    }
    void closeEnd()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QElapsedTimer& m_clock;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_line;
};

void waitWhileDialing(const MainForm& form)
{
    while (form.dial().DialInProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    StartedForm s(entryLine("Bench", "(212) 555-0150"),
                  "[Tarnivel]\r\nDialWaitSecs=0\r\nHomeRegion=US\r\n"
                  "[Ports]\r\nCOM1=bluetooth:00:1A:7D:DA:71:13\r\n");
    FakePhoneConnector connector;
    const LinkedDialingRules rules;
    ModemLine modem(s.lineContext, s.fake.comm);
    FakePhoneCallService noService;
    PhoneLine phone(s.lineContext, connector, noService, rules);
    LineRegistry line(s.lineContext);
    line.add({}, modem);
    line.add(PhoneLine::Scheme, phone);
    DialCycle cycle(s.form, s.shell, line);
    QElapsedTimer clock;
    clock.start();
    BenchPhone bench(connector, clock);
    s.select(0);

    // 1. A phone that answers at once.
    std::vector<double> toDialUs;
    std::vector<double> toReleaseUs;
    const int dials = 200;
    for (int i = 0; i < dials; ++i) {
        bench.dialAtNs = bench.releasedAtNs = -1;
        cycle.DialRequest();
        cycle.TimerDial().stop();
        const qint64 fired = clock.nsecsElapsed();
        cycle.TimerDial_Timer(); // what the timer's firing runs
        waitWhileDialing(s.form);
        while (bench.releasedAtNs < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        toDialUs.push_back(double(bench.dialAtNs - fired) / 1000.0);
        toReleaseUs.push_back(double(bench.releasedAtNs - fired) / 1000.0);
    }
    for (auto* figures : {&toDialUs, &toReleaseUs})
        std::sort(figures->begin(), figures->end());
    std::printf("timer to ATD at the phone: median %.0f us, 99th percentile %.0f us, worst %.0f "
                "us over %d dials\n",
                toDialUs[dials / 2], toDialUs[dials * 99 / 100], toDialUs.back(), dials);
    std::printf("timer to the link's release after OK: median %.0f us, 99th percentile %.0f us, "
                "worst %.0f us\n",
                toReleaseUs[dials / 2], toReleaseUs[dials * 99 / 100], toReleaseUs.back());

    // 2. A phone that never answers the dial: ten seconds of waiting, then Abort.
    const int waitSeconds = qEnvironmentVariableIntValue("BENCH_WAIT_SECONDS") > 0
                                ? qEnvironmentVariableIntValue("BENCH_WAIT_SECONDS")
                                : 10;
    bench.answerDial = false;
    auto phoneAnswersLate = [&bench] {
        bench.answerHeldDial();
    };
    phone.setAnswerTimeout((waitSeconds + 60) * 1000);
    double cpuAtDial = 0;
    double cpuWaiting = 0;
    double wallWaiting = 0;
    QElapsedTimer wall;
    QObject::connect(&s.form, &MainForm::statusChanged, [&](const QString& text) {
        if (text == u"Waiting for phone OK" && !wall.isValid()) {
            cpuAtDial = cpuSeconds();
            wall.start();
            QTimer::singleShot(waitSeconds * 1000, &s.form, &MainForm::cmdAbort_Click);
        }
        if (text == u"Hanging up phone" && wallWaiting == 0) {
            cpuWaiting = cpuSeconds() - cpuAtDial;
            wallWaiting = double(wall.nsecsElapsed()) / 1e9;
            // The phone answers the dial at last, and the hang-up after it.
            phoneAnswersLate();
        }
    });
    // Something to wake the first pass of the wait, so that its text shows.
    QTimer::singleShot(50, [] {});
    cycle.DialRequest();
    waitWhileDialing(s.form);
    std::printf("waiting for the phone's OK: %.1f s of waiting used %.3f s of processor time: "
                "%.3f%% of one core (goal: under 1%%)\n",
                wallWaiting, cpuWaiting, 100.0 * cpuWaiting / wallWaiting);
    return 0;
}
