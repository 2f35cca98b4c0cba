#include "ModemLine.h"

#include "dialing/LineContext.h"
#include "directory/AnsiText.h"
#include "platform/CommControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <array>
#include <utility>

ModemLine::ModemLine(LineContext& context, CommControl& comm) : m_context(context), m_comm(comm) {}

QString ModemLine::name() const
{
    return m_context.lineSettings().portAndDevice();
}

QString ModemLine::PortNotAvailable(int port)
{
    // A number is written with a leading blank when it is not negative.
    const QString number = port >= 0 ? u' ' + QString::number(port) : QString::number(port);
    return QStringLiteral("Comm port ") + number + QStringLiteral("  not currently available.");
}

Result<void, LineFailure> ModemLine::openForDial()
{
    QString rejection;
    switch (OpenPortForDial(&rejection)) {
    case OpenResult::PortNumberRejected:
        return LineFailure{LineFailure::Kind::Refused, rejection + u'.'};
    case OpenResult::NotOpened:
        return LineFailure{LineFailure::Kind::Unavailable,
                           PortNotAvailable(m_context.lineSettings().CommPort)};
    case OpenResult::Opened:
        break;
    }
    return {};
}

void ModemLine::dial(const QString& number)
{
    SendDialCommand(number);
}

void ModemLine::waitForNews()
{
    ProcessEventsOnce();
}

Line::Progress ModemLine::progress()
{
    // Only "OK" ends the wait: after BUSY or NO CARRIER the user aborts.
    return PollModemReply() == PollResult::OkSeen ? Progress::Accepted : Progress::Waiting;
}

QString ModemLine::finalWordText() const
{
    return m_finalWord.isEmpty() ? QString() : QStringLiteral("Modem: ") + m_finalWord;
}

QString ModemLine::FinalWordOf(QByteArrayView line)
{
    struct Final
    {
        char code; // the numeric reply of a modem set to ATV0
        QLatin1StringView word;
    };
    static constexpr std::array<Final, 5> Finals{{
        {'3', QLatin1StringView("NO CARRIER")},
        {'4', QLatin1StringView("ERROR")},
        {'6', QLatin1StringView("NO DIALTONE")},
        {'7', QLatin1StringView("BUSY")},
        {'8', QLatin1StringView("NO ANSWER")},
    }};
    const QByteArrayView said = line.trimmed();
    for (const Final& f : Finals) {
        if ((said.size() == 1 && said.front() == f.code) ||
            QLatin1StringView(said).compare(f.word, Qt::CaseInsensitive) == 0)
            return f.word;
    }
    return {};
}

void ModemLine::hangUp()
{
    HangUpModem();
}

Result<void, LineFailure> ModemLine::selectConfigured()
{
    QString rejection;
    if (!m_comm.setCommPort(m_context.lineSettings().CommPort, &rejection))
        return LineFailure{LineFailure::Kind::Refused, rejection + u'.'};
    return {};
}

Result<void, LineFailure> ModemLine::openForHangUp()
{
    // The port opens with the settings and lines it was last given.
    if (!m_comm.setPortOpen(true, nullptr))
        return LineFailure{LineFailure::Kind::Unavailable,
                           PortNotAvailable(m_context.lineSettings().CommPort)};
    return {};
}

void ModemLine::Pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!m_context.ended()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return;
        // Handles events as they come and wakes at the end of the pause. A
        // modal window opened meanwhile holds the pause until it closes.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

ModemLine::OpenResult ModemLine::OpenPortForDial(QString* rejection)
{
    const LineSettings s = m_context.lineSettings();
    if (!m_comm.setCommPort(s.CommPort, rejection))
        return OpenResult::PortNumberRejected;
    m_comm.setDTREnable(true);
    m_comm.setRTSEnable(s.RTSEnabled != 0);
    m_reply.clear();
    m_replyLine.clear();
    m_replyLineTooLong = false;
    m_finalWord.clear();
    m_comm.setInputLen(0);
    m_comm.setSettings(QStringLiteral("300,N,8,1"));
    return m_comm.setPortOpen(true, nullptr) ? OpenResult::Opened : OpenResult::NotOpened;
}

QByteArray ModemLine::DialCommand(const QString& number)
{
    QString command = QStringLiteral("ATDT") + number + u';' + u'\r';
    for (int removed = 0; removed < 100; ++removed) {
        const qsizetype dot = command.indexOf(u'.');
        if (dot < 0)
            break;
        command.remove(dot, 1);
    }
    return AnsiText::encode(command);
}

void ModemLine::SendDialCommand(const QString& number)
{
    const QByteArray command = DialCommand(number);
    m_comm.clearInBuffer();
    m_comm.output(command);
}

void ModemLine::ProcessEventsOnce()
{
    const bool waiting = m_comm.inBufferCount() > 0;
    QCoreApplication::processEvents(waiting ? QEventLoop::AllEvents
                                            : QEventLoop::WaitForMoreEvents);
}

ModemLine::PollResult ModemLine::PollModemReply()
{
    if (m_comm.inBufferCount() == 0)
        return PollResult::NothingWaiting;
    const QByteArray arrived = m_comm.input();
    // Search the new characters together with the last one kept, so that an
    // "O" ending one read and a "K" starting the next still count.
    const qsizetype from = std::max<qsizetype>(0, m_reply.size() - 1);
    m_reply += arrived;
    takeReplyLines(arrived);
    const bool ok = m_reply.indexOf("OK", from) >= 0;
    if (m_reply.size() > MaxReplyKept)
        m_reply.remove(0, m_reply.size() - MaxReplyKept);
    return ok ? PollResult::OkSeen : PollResult::ReceivedWithoutOk;
}

void ModemLine::takeReplyLines(QByteArrayView arrived)
{
    for (const char c : arrived) {
        if (c == '\r' || c == '\n') {
            if (!m_replyLineTooLong) {
                if (QString word = FinalWordOf(m_replyLine); !word.isEmpty())
                    m_finalWord = std::move(word);
            }
            m_replyLine.clear();
            m_replyLineTooLong = false;
        } else if (m_replyLine.size() >= MaxWordLineKept) {
            m_replyLineTooLong = true;
        } else if (!m_replyLine.isEmpty() || (c != ' ' && c != '\t')) {
            // Leading blanks are not kept, so they cannot make a word too long.
            m_replyLine += c;
        }
    }
}

void ModemLine::HangUpModem()
{
    const LineSettings s = m_context.lineSettings();
    m_context.setStatus(hangUpText());
    Pause(s.Pause1);
    m_comm.setDTREnable(false);
    m_comm.setDTREnable(true);
    // A modem sees "+++" as its escape only after a guard time of silence on
    // both sides (about a second); a fast hang-up at the end keeps it.
    auto guard = [this](int ms) {
        if (!m_context.ended()) {
            Pause(ms);
            return;
        }
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(EndingGuardMs), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    };
    guard(s.Pause2);
    m_comm.output("+++");
    guard(s.Pause3);
    m_comm.output("ATH\r");
    Pause(s.Pause4);
    m_comm.setPortOpen(false, nullptr);
}
