#include "ModemLine.h"

#include "dialing/LineContext.h"
#include "directory/AnsiText.h"
#include "platform/CommControl.h"

#include <QTimer>

#include <array>
#include <utility>

ModemLine::ModemLine(LineContext& context, CommControl& comm, QObject* parent)
    : Line(parent), m_context(context), m_comm(comm)
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &ModemLine::nextHangUpStep);
    connect(&m_comm, &CommControl::received, this, &ModemLine::replyArrived);
}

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

void ModemLine::openForDial()
{
    QString rejection;
    m_progress = Progress::Waiting;
    m_awaitingReply = false;
    switch (OpenPortForDial(&rejection)) {
    case OpenResult::PortNumberRejected:
        Q_EMIT opened(LineFailure{LineFailure::Kind::Refused, rejection + u'.'});
        return;
    case OpenResult::NotOpened:
        Q_EMIT opened(LineFailure{LineFailure::Kind::Unavailable,
                                  PortNotAvailable(m_context.lineSettings().CommPort)});
        return;
    case OpenResult::Opened:
        break;
    }
    Q_EMIT opened({});
}

void ModemLine::dial(const QString& number)
{
    m_awaitingReply = true;
    SendDialCommand(number);
    // What came in while the command went out (an echo with its OK) has
    // raised no signal of its own yet on every port.
    replyArrived();
}

void ModemLine::replyArrived()
{
    if (!m_awaitingReply || m_progress != Progress::Waiting)
        return;
    const PollResult read = PollModemReply();
    if (read == PollResult::NothingWaiting)
        return;
    // Only "OK" ends the wait: after BUSY or NO CARRIER the user aborts.
    if (read == PollResult::OkSeen)
        m_progress = Progress::Accepted;
    Q_EMIT news();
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

void ModemLine::endWaits()
{
    if (!m_pause.isActive())
        return;
    // A guard keeps its quiet, only not longer than the ending's own.
    const int left = m_guardPause ? std::min(m_pause.remainingTime(), EndingGuardMs) : 0;
    m_pause.start(left);
}

Result<void, LineFailure> ModemLine::selectConfigured()
{
    QString rejection;
    if (!m_comm.setCommPort(m_context.lineSettings().CommPort, &rejection))
        return LineFailure{LineFailure::Kind::Refused, rejection + u'.'};
    return {};
}

void ModemLine::openForHangUp()
{
    m_awaitingReply = false;
    // The port opens with the settings and lines it was last given.
    if (!m_comm.setPortOpen(true, nullptr)) {
        Q_EMIT opened(LineFailure{LineFailure::Kind::Unavailable,
                                  PortNotAvailable(m_context.lineSettings().CommPort)});
        return;
    }
    Q_EMIT opened({});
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
    m_awaitingReply = false;
    m_context.setStatus(hangUpText());
    pauseBefore(HangUpStep::FirstPause, m_context.lineSettings().Pause1, false);
}

void ModemLine::pauseBefore(HangUpStep next, int ms, bool guard)
{
    m_hangUpStep = next;
    m_guardPause = guard;
    // A modem sees "+++" as its escape only after a guard time of silence on
    // both sides (about a second); a fast hang-up at the end keeps it.
    if (m_context.ended())
        ms = guard ? EndingGuardMs : 0;
    m_pause.start(std::max(ms, 0));
}

void ModemLine::nextHangUpStep()
{
    if (m_hangUpStep == HangUpStep::None)
        return;
    // A box that came up during the hang-up holds its next step until it is
    // closed; the pause already past counts.
    if (m_context.held()) {
        m_pause.start(HeldLookMs);
        return;
    }
    const LineSettings s = m_context.lineSettings();
    switch (m_hangUpStep) {
    case HangUpStep::None:
        return;
    case HangUpStep::FirstPause:
        m_comm.setDTREnable(false);
        m_comm.setDTREnable(true);
        pauseBefore(HangUpStep::GuardBefore, s.Pause2, true);
        return;
    case HangUpStep::GuardBefore:
        m_comm.output("+++");
        pauseBefore(HangUpStep::GuardAfter, s.Pause3, true);
        return;
    case HangUpStep::GuardAfter:
        m_comm.output("ATH\r");
        pauseBefore(HangUpStep::LastPause, s.Pause4, false);
        return;
    case HangUpStep::LastPause:
        m_comm.setPortOpen(false, nullptr);
        m_hangUpStep = HangUpStep::None;
        Q_EMIT hungUp();
        return;
    }
}
