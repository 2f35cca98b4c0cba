/*
 * Holds the hands-free side of a conversation with a phone in AT commands. The owner passes
 * incoming bytes to receive(), writes out what the send signal carries, and reports timeouts and a
 * lost link. start() begins a setup chain in which each OK issues the next command until the state
 * is Ready; dial(), hangUp() and sendTone() then work one command at a time. m_awaiting names the
 * command whose answer is due, and gives a bare OK its meaning. fail() moves to Over, a state that
 * no method here leaves.
 */
#include "dialing/HandsFreeDialogue.h"

namespace {

constexpr int MaxDialLength = 80;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // without the cast. With it they pass, as does a tab.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\t') || b == 0x7f;
}

// What follows "<prefix>:", without the blanks around it.
QByteArray argumentsOf(const QByteArray& text)
{
    // Without a colon indexOf() gives -1, so mid(0) returns the whole text: "+CME ERROR: 30"
    // yields "30", a bare "+CME ERROR" yields itself.
    return text.mid(text.indexOf(':') + 1).trimmed();
}

} // namespace

HandsFreeDialogue::HandsFreeDialogue(unsigned hfFeatures, QObject* parent)
    : QObject(parent), m_hfFeatures(hfFeatures)
{}

void HandsFreeDialogue::start()
{
    // Anything but Idle is ignored, so a second call cannot restart the setup, nor can a call
    // after the dialogue is over.
    if (m_state != State::Idle)
        return;
    m_state = State::SettingUp;
    issue(Command::Brsf, "AT+BRSF=" + QByteArray::number(m_hfFeatures) + '\r');
}

void HandsFreeDialogue::receive(const QByteArray& bytes)
{
    for (const char c : bytes) {
        // Asked again for each byte, because a line handled earlier in the same block may have
        // ended the dialogue; the rest of the block is then dropped.
        if (m_state == State::Over)
            return;
        if (isLineEnd(c)) {
            // Either CR or LF ends a line, so the pair leaves an empty buffer the second time:
            // "\r\nOK\r\n" gives the one line "OK".
            if (!m_buffer.isEmpty()) {
                // The line is copied and the buffer emptied before line() runs, since fail()
                // clears m_buffer and a slot may call receive() again while the text is still in
                // use.
                const QByteArray text = m_buffer;
                m_buffer.clear();
                line(text);
            }
            continue;
        }
        // A line of exactly MaxLineBytes is still accepted; the next byte that does not end it
        // closes the dialogue, which bounds the buffer.
        if (m_buffer.size() >= MaxLineBytes) {
            fail(FailureKind::Garbage, tr("The phone sent a line too long to be an answer."));
            return;
        }
        m_buffer.append(c);
    }
}

void HandsFreeDialogue::timedOut()
{
    // A timeout that arrives when no answer is due changes nothing, so a timer that fires late
    // does not end a working connection.
    if (m_state == State::Over || m_awaiting == Command::None)
        return;
    fail(FailureKind::TimedOut, tr("The phone did not answer in time."));
}

void HandsFreeDialogue::linkClosed()
{
    if (m_state == State::Over)
        return;
    fail(FailureKind::LinkClosed, tr("The connection to the phone was lost."));
}

Result<void, HandsFreeDialogue::Failure> HandsFreeDialogue::dial(const QString& number)
{
    if (m_state == State::Over)
        return Failure{FailureKind::NotReady, tr("The connection to the phone has ended.")};
    // An answer does not say which command it belongs to, so a second command may not go out while
    // one is waiting. A refusal from here on leaves the state untouched, and the owner can simply
    // try again.
    if (m_state != State::Ready || m_awaiting != Command::None)
        return Failure{FailureKind::NotReady, tr("The phone is not ready to dial yet.")};
    if (number.isEmpty())
        return Failure{FailureKind::NotDialable, tr("There is no number to dial.")};
    if (number.size() > MaxDialLength)
        return Failure{
            FailureKind::NotDialable,
            tr("The number is too long for the phone (at most %1 characters).").arg(MaxDialLength)};
    // Besides sorting out what a phone cannot dial, this keeps a semicolon or line end out of the
    // command line and makes the Latin-1 conversion in dialCommand() lossless.
    for (const QChar c : number) {
        const bool dialable = (c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#';
        if (!dialable)
            return Failure{FailureKind::NotDialable,
                           tr("A phone cannot dial \"%1\": only digits, +, * and # can be dialled.")
                               .arg(number)};
    }
    issue(Command::Dial, dialCommand(number));
    return {};
}

Result<void, HandsFreeDialogue::Failure> HandsFreeDialogue::hangUp()
{
    // While the dial's answer is due, the wish is only noted and success is returned.
    // finalResult() sends the hang-up after the phone's OK, or reports hungUp() if the dial
    // failed.
    if (m_state == State::Ready && m_awaiting == Command::Dial) {
        m_hangUpAfterDial = true;
        return {};
    }
    if (m_state != State::Ready || m_awaiting != Command::None)
        return Failure{FailureKind::NotReady, tr("The phone cannot end the call now.")};
    issue(Command::HangUp, "AT+CHUP\r");
    return {};
}

Result<void, HandsFreeDialogue::Failure> HandsFreeDialogue::sendTone(QChar tone)
{
    if (m_state != State::Ready || m_awaiting != Command::None)
        return Failure{FailureKind::NotReady, tr("The phone cannot send a tone now.")};
    // A character outside Latin-1 becomes 0 here and is refused by the check below.
    const char c = tone.toLatin1();
    const bool valid = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || c == '*' || c == '#';
    if (!valid)
        return Failure{FailureKind::NotDialable,
                       tr("A phone cannot send \"%1\" as a tone.").arg(tone)};
    issue(Command::Tone, QByteArray("AT+VTS=") + c + '\r');
    return {};
}

QList<QByteArray> HandsFreeDialogue::indicatorNames() const
{
    QList<QByteArray> names;
    for (const Indicator& i : m_indicators)
        names.append(i.name);
    return names;
}

int HandsFreeDialogue::indicator(const QByteArray& name) const
{
    for (const Indicator& i : m_indicators) {
        if (i.name == name)
            return i.value;
    }
    // The same -1 also stands for an indicator whose value has not been read or was not a number.
    return -1;
}

QByteArray HandsFreeDialogue::dialCommand(const QString& number)
{
    // "5550100" becomes "ATD5550100;" and a CR. The semicolon asks for a voice call.
    return "ATD" + number.toLatin1() + ";\r";
}

void HandsFreeDialogue::issue(Command command, const QByteArray& text)
{
    // Set before the signal, so that an answer delivered while send() is still running finds its
    // command.
    m_awaiting = command;
    Q_EMIT send(text);
}

void HandsFreeDialogue::line(const QByteArray& text)
{
    for (const char c : text) {
        if (isControl(c)) {
            fail(FailureKind::Garbage, tr("The phone sent bytes that are not text."));
            return;
        }
    }
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    // "+CME ERROR: 30" has the plus and the colon of an information line but ends a command, so it
    // must go to finalResult().
    if (trimmed.startsWith('+') && trimmed.contains(':') && !trimmed.startsWith("+CME ERROR"))
        information(trimmed);
    else
        finalResult(trimmed);
}

void HandsFreeDialogue::information(const QByteArray& text)
{
    const QByteArray prefix = text.left(text.indexOf(':')).trimmed();
    // Indicator events are taken at any time, while +BRSF and +CIND count only as answers to their
    // own command. Both +CIND answers share a prefix, and m_awaiting alone tells names from
    // values.
    if (prefix == "+CIEV") {
        indicatorEvent(argumentsOf(text));
    } else if (prefix == "+BRSF" && m_awaiting == Command::Brsf) {
        bool ok = false;
        const unsigned features = argumentsOf(text).toUInt(&ok);
        // An unreadable feature mask counts as no features, which makes setupStep() leave out the
        // optional steps.
        m_agFeatures = ok ? features : 0;
    } else if (prefix == "+CIND" && m_awaiting == Command::CindTest) {
        parseIndicatorNames(argumentsOf(text));
    } else if (prefix == "+CIND" && m_awaiting == Command::CindRead) {
        parseIndicatorValues(argumentsOf(text));
    }
    // Anything else (+CLIP, +BSIR, +VGS, +CHLD, ...) needs nothing of us.
}

void HandsFreeDialogue::finalResult(const QByteArray& text)
{
    const Command command = m_awaiting;
    // Without a command waiting, these are the phone's own news (RING, or
    // BUSY and NO CARRIER about a call that was already accepted); a stray
    // OK or ERROR is let go as well.
    if (command == Command::None)
        return;
    const bool isOk = text == "OK";
    const bool isError = text == "ERROR";
    const bool isCme = text.startsWith("+CME ERROR");
    const bool isBusy = text == "BUSY";
    const bool isNoCarrier = text == "NO CARRIER";
    const bool isNoAnswer = text == "NO ANSWER";
    // BUSY, NO CARRIER and NO ANSWER end only a dial; at other times they
    // are news like RING.
    const bool callResult = isBusy || isNoCarrier || isNoAnswer;
    // Other text leaves m_awaiting as it is: a RING during a dial does not use up the answer still
    // due.
    if (!(isOk || isError || isCme || (callResult && command == Command::Dial)))
        return;
    // Cleared before any signal goes out, so a slot that hears the result can issue the next
    // command at once.
    m_awaiting = Command::None;

    QString reason = QString::fromLatin1(text);
    if (isCme) {
        // "+CME ERROR: 30" is told as "error 30"; an error given in words is told as "+CME ERROR"
        // only.
        bool numeric = false;
        const int code = argumentsOf(text).toInt(&numeric);
        reason = numeric ? tr("error %1").arg(code) : QStringLiteral("+CME ERROR");
    }

    switch (command) {
    case Command::Brsf:
    case Command::Bac:
    case Command::CindTest:
    case Command::CindRead:
    case Command::Cmer:
    case Command::Chld:
        // A refused setup command ends the whole dialogue through fail(), whereas a refused dial,
        // hang-up or tone ends only itself.
        if (!isOk) {
            fail(FailureKind::SetupRefused,
                 tr("The phone refused the hands-free connection (%1).").arg(reason));
            return;
        }
        m_awaiting = command; // setupStep() moves on from it
        setupStep();
        return;
    case Command::Dial: {
        // Taken over and reset before any signal, so that the wish cannot carry over to a later
        // dial. If the dial fails, the state is asked again before hungUp(), because a slot on
        // failed() may have ended the dialogue.
        const bool hangUpNext = m_hangUpAfterDial;
        m_hangUpAfterDial = false;
        if (isOk) {
            // The hang-up goes out first, so that nothing the owner asks for
            // on hearing of the dial can come between.
            if (hangUpNext)
                issue(Command::HangUp, "AT+CHUP\r");
            Q_EMIT dialAccepted();
            return;
        }
        if (isError)
            commandFailed(FailureKind::Refused, tr("The phone refused the call (ERROR)."));
        else if (isCme)
            commandFailed(FailureKind::PhoneError,
                          tr("The phone refused the call (%1).").arg(reason));
        else if (isBusy)
            commandFailed(FailureKind::Busy, tr("The number is busy."));
        else if (isNoCarrier)
            commandFailed(FailureKind::NoCarrier,
                          tr("The phone could not place the call (NO CARRIER)."));
        else
            commandFailed(FailureKind::NoAnswer, tr("Nobody answered the call."));
        // There is no call to end, so the hang-up asked for meanwhile is done.
        if (hangUpNext && m_state == State::Ready)
            Q_EMIT hungUp();
        return;
    }
    case Command::HangUp:
        if (isOk)
            Q_EMIT hungUp();
        else
            commandFailed(FailureKind::HangUpRefused,
                          tr("The phone did not end the call (%1).").arg(reason));
        return;
    case Command::Tone:
        if (isOk)
            Q_EMIT toneSent();
        else
            commandFailed(FailureKind::ToneRefused,
                          tr("The phone did not send the tone (%1).").arg(reason));
        return;
    case Command::None:
        return;
    }
}

// Moves on from the command just answered: BRSF, BAC if both sides negotiate codecs, CIND names,
// CIND values, CMER, then CHLD if both sides have three-way calling. Cases that return wait for
// another answer; those that break finish the setup.
void HandsFreeDialogue::setupStep()
{
    const bool codecs =
        (m_hfFeatures & HfCodecNegotiation) != 0 && (m_agFeatures & AgCodecNegotiation) != 0;
    const bool threeWay =
        (m_hfFeatures & HfThreeWayCalling) != 0 && (m_agFeatures & AgThreeWayCalling) != 0;
    switch (m_awaiting) {
    case Command::Brsf:
        if (codecs)
            issue(Command::Bac, "AT+BAC=1\r"); // CVSD, the one codec every phone has
        else
            issue(Command::CindTest, "AT+CIND=?\r");
        return;
    case Command::Bac:
        issue(Command::CindTest, "AT+CIND=?\r");
        return;
    case Command::CindTest:
        issue(Command::CindRead, "AT+CIND?\r");
        return;
    case Command::CindRead:
        issue(Command::Cmer, "AT+CMER=3,0,0,1\r");
        return;
    case Command::Cmer:
        if (threeWay) {
            issue(Command::Chld, "AT+CHLD=?\r");
            return;
        }
        break;
    case Command::Chld:
        break;
    default:
        return;
    }
    // Both are set before ready() is emitted, so a slot may call dial() straight from it.
    m_awaiting = Command::None;
    m_state = State::Ready;
    Q_EMIT ready();
}

void HandsFreeDialogue::commandFailed(FailureKind kind, const QString& message)
{
    // The state is left as it was, so after a refused call the next one can be dialed on the same
    // connection.
    m_awaiting = Command::None;
    Q_EMIT failed(kind, message);
}

void HandsFreeDialogue::fail(FailureKind kind, const QString& message)
{
    // The state changes before the signal: a slot that calls dial() gets NotReady, and receive()
    // stops at its next byte.
    m_state = State::Over;
    m_awaiting = Command::None;
    m_hangUpAfterDial = false;
    m_buffer.clear();
    Q_EMIT failed(kind, message);
}

// ("service",(0,1)),("call",(0,1)),("callsetup",(0-3)),...: the quoted names
// at the first depth of parentheses, in order.
void HandsFreeDialogue::parseIndicatorNames(const QByteArray& list)
{
    m_indicators.clear();
    int depth = 0;
    for (qsizetype i = 0; i < list.size() && m_indicators.size() < MaxIndicators; ++i) {
        const char c = list.at(i);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Held at zero, so that a surplus closing parenthesis does not shift the depth of the
            // names after it.
            depth = qMax(0, depth - 1);
        } else if (c == '"') {
            const qsizetype end = list.indexOf('"', i + 1);
            if (end < 0)
                return;
            // In ("call",(0,1)) the name stands at depth 1 and is kept, with -1 until its value is
            // read; quoted text deeper inside a range is passed over.
            if (depth == 1)
                m_indicators.append(
                    {list.mid(i + 1, qMin<qsizetype>(end - i - 1, MaxIndicatorName)), -1});
            // Goes on from the closing quote, so parentheses within a name do not count.
            i = end;
        }
    }
}

void HandsFreeDialogue::parseIndicatorValues(const QByteArray& values)
{
    const QList<QByteArray> fields = values.split(',');
    // Values belong to names by position alone. With three names, "1,0" sets the first two and
    // leaves the third at -1; surplus values are ignored.
    for (qsizetype i = 0; i < fields.size() && i < m_indicators.size(); ++i) {
        bool ok = false;
        const int value = fields.at(i).trimmed().toInt(&ok);
        m_indicators[i].value = ok ? value : -1;
    }
}

void HandsFreeDialogue::indicatorEvent(const QByteArray& args)
{
    const QList<QByteArray> fields = args.split(',');
    if (fields.size() != 2)
        return;
    bool indexOk = false;
    bool valueOk = false;
    const int position = fields.at(0).trimmed().toInt(&indexOk);
    const int value = fields.at(1).trimmed().toInt(&valueOk);
    // Positions count from 1, so "2,1" sets the second indicator to 1. Before the names are known
    // the list is empty and every event is dropped here.
    if (!indexOk || !valueOk || position < 1 || position > m_indicators.size())
        return;
    Indicator& changed = m_indicators[position - 1];
    changed.value = value;
    Q_EMIT indicatorChanged(changed.name, value);
}
