/*
 * Places and ends calls through a phone, either by a telephony service that knows the phone or
 * over a Bluetooth link on which a hands-free dialogue runs. connectAndSetUp() starts the search;
 * the answers of service, connector, link and dialogue are noted in the stage, the progress and
 * the hung-up flag. Then react() ends the connecting, moves the hang-up on, or tells the dial
 * cycle there is news, in that order of preference. The signal opened() closes an opening and
 * hungUp() a hang-up. A dial needs the Ready stage, and a hang-up brings the line back to Idle.
 */
#include "PhoneLine.h"

#include "dialing/DialingRules.h"
#include "dialing/DialingRulesEngine.h"
#include "dialing/LineContext.h"
#include "platform/Logging.h"
#include "platform/PhoneCallService.h"
#include "platform/PhoneConnector.h"
#include "platform/SocketLink.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace {

// The longest line of the phone's that is logged.
constexpr qsizetype MaxLoggedLine = 1024;

// The digit a phone's keypad gives a letter.
QChar keypadDigit(QChar letter)
{
    // One digit for each letter from A to Z: "H" has index 7 and gives 4, "S" has index 18 and
    // gives 7. Anything outside that range comes back unchanged.
    static constexpr char Digits[] = "22233344455566677778889999";
    const int index = letter.toUpper().unicode() - 'A';
    return index >= 0 && index < 26 ? QChar::fromLatin1(Digits[index]) : letter;
}

} // namespace

// The connections to the connector and the service are made once, for the life of the line, so an
// answer can come in a stage that no longer wants it; that is why slots such as serviceFound()
// look at m_stage first. The connections to a link and its dialogue are made anew in linked().
PhoneLine::PhoneLine(LineContext& context, PhoneConnector& connector, PhoneCallService& calls,
                     const DialingRulesEngine& rules, QObject* parent)
    : Line(parent), m_context(context), m_connector(connector), m_calls(calls), m_rules(rules)
{
    m_connectDeadline.setSingleShot(true);
    // One deadline covers the search, the connecting and the setting up together. Setting Broken
    // while m_connecting still holds makes react() go to connectEnded(), which emits opened() with
    // this text.
    connect(&m_connectDeadline, &QTimer::timeout, this, [this] {
        if (!m_connecting)
            return;
        m_calls.cancel();
        m_connector.cancel();
        release();
        m_stage = Stage::Broken;
        m_failure = QStringLiteral("The phone %1 did not answer within a minute. Is it "
                                   "switched on, near, and with Bluetooth on?")
                        .arg(phoneName(m_address));
        react();
    });
    m_answerTimer.setSingleShot(true);
    connect(&m_answerTimer, &QTimer::timeout, this, [this] {
        if (m_dialogue && m_dialogue->awaitingAnswer()) {
            qCDebug(lcPhoneDialogue) << "no answer in time";
            m_dialogue->timedOut();
        }
    });
    m_refind.setSingleShot(true);
    connect(&m_refind, &QTimer::timeout, this, [this] {
        if (m_stage == Stage::Refinding)
            m_calls.find(m_address);
        react();
    });
    connect(&m_connector, &PhoneConnector::linked, this, &PhoneLine::linked);
    connect(&m_connector, &PhoneConnector::failed, this, &PhoneLine::connectFailed);
    connect(&m_connector, &PhoneConnector::heldElsewhere, this, &PhoneLine::heldElsewhere);
    connect(&m_connector, &PhoneConnector::linkEndRequested, this, &PhoneLine::linkEndRequested);
    connect(&m_calls, &PhoneCallService::found, this, &PhoneLine::serviceFound);
    connect(&m_calls, &PhoneCallService::notFound, this, &PhoneLine::serviceNotFound);
    connect(&m_calls, &PhoneCallService::dialed, this, [this] {
        // Only a dial still waiting becomes accepted: an answer that comes after a failure must
        // not cover the failure up.
        if (m_viaService && m_dialSent && m_progress == Progress::Waiting)
            m_progress = Progress::Accepted;
        react();
    });
    connect(&m_calls, &PhoneCallService::hungUp, this, [this] {
        m_hungUp = true;
        react();
    });
    connect(&m_calls, &PhoneCallService::failed, this, &PhoneLine::serviceFailed);
}

PhoneLine::~PhoneLine()
{
    // Takes the link and the dialogue off this object's slots before closing them, so neither
    // calls back into a line being destroyed.
    release();
}

// Logged as the modem's calls are: the port and the device it stands for.
QString PhoneLine::name() const
{
    return m_context.lineSettings().portAndDevice();
}

Result<QString> PhoneLine::configuredAddress() const
{
    const LineSettings settings = m_context.lineSettings();
    const QString device = settings.device();
    const QString address = PhoneDevice::address(device);
    if (address.isEmpty())
        return Failure{QStringLiteral("\"%1\", chosen for COM%2, is not a phone's Bluetooth "
                                      "address. Choose the phone again in Settings.")
                           .arg(device.left(60))
                           .arg(settings.CommPort)};
    return address;
}

// The address changes only on success. After a refusal the one chosen earlier is still held.
Result<void, LineFailure> PhoneLine::selectConfigured()
{
    const Result<QString> address = configuredAddress();
    if (!address)
        return LineFailure{LineFailure::Kind::Refused, address.error().message};
    m_address = address.value();
    return {};
}

// A refused address emits opened() before this returns, so the caller must be ready for the signal
// when it calls.
void PhoneLine::openForDial()
{
    if (Result<void, LineFailure> selected = selectConfigured(); !selected) {
        Q_EMIT opened(selected);
        return;
    }
    connectAndSetUp(true);
}

void PhoneLine::openForHangUp()
{
    // The phone the settings last named: selectConfigured has just run.
    if (m_address.isEmpty()) {
        if (Result<void, LineFailure> selected = selectConfigured(); !selected) {
            Q_EMIT opened(selected);
            return;
        }
    }
    connectAndSetUp(false);
}

// Finds the phone in a telephony service, or else connects to it and sets up
// the dialogue. A dial's connection the user gives up is no failure: the dial
// then has nothing to send, and the cycle's abort ends it. A hang-up's runs to
// its end, within its time limits.
void PhoneLine::connectAndSetUp(bool mayGiveUp)
{
    // What an earlier call left is dropped first, and every field of the call is reset before
    // find(): an answer given from within find() would already go through serviceFound() and could
    // end the connecting, and a reset after it would wipe that out.
    release();
    m_progress = Progress::Waiting;
    m_failure.clear();
    m_dialSent = false;
    m_hungUp = false;
    m_receivedBytes = 0;
    m_viaService = false;
    m_awaitingAnswer = false;
    m_sent.clear();
    m_givenUp = false;
    m_mayGiveUp = mayGiveUp;
    m_connecting = true;
    m_stage = Stage::Finding;
    m_connectDeadline.start(ConnectTimeoutMs);
    m_calls.find(m_address);
    // Once the program ends, nothing is waited for. m_connecting is looked at again because find()
    // may have ended the connecting already, and opened() must go out once only.
    if (m_connecting && m_context.ended())
        giveUpConnecting();
    else
        react();
}

// Given counts as opened: opened() goes out without a failure, and a dial() after it returns at
// once because the stage is not Ready.
void PhoneLine::giveUpConnecting()
{
    m_calls.cancel();
    m_connector.cancel();
    release();
    m_stage = Stage::Given;
    connectEnded();
}

void PhoneLine::connectEnded()
{
    // Cleared before opened() is emitted, so a slot that dials or hangs up from within the signal
    // finds the connecting over and react() does not end it a second time.
    m_connecting = false;
    m_connectDeadline.stop();
    m_refind.stop();
    if (m_stage == Stage::Ready || m_stage == Stage::Given) {
        Q_EMIT opened({});
        return;
    }
    m_calls.cancel();
    m_connector.cancel();
    release();
    Q_EMIT opened(LineFailure{LineFailure::Kind::Unavailable, m_failure});
}

void PhoneLine::abort()
{
    m_givenUp = true;
    // Taken up once the caller is through, as a close that aborts goes on to
    // say the program ends after the hang-up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Looked at again when the queued call runs: connectAndSetUp() clears m_givenUp, so an
            // opening begun in the meantime is not ended by an abort meant for the one before.
            // m_mayGiveUp spares the opening for a hang-up.
            if (m_connecting && m_mayGiveUp && m_givenUp)
                giveUpConnecting();
        },
        Qt::QueuedConnection);
}

// Stronger than abort(): it acts at once and ends the connecting for a hang-up too. A hang-up
// already under way is looked at again, and its waits end if the context says the program is
// ending.
void PhoneLine::endWaits()
{
    if (m_connecting)
        giveUpConnecting();
    else
        react();
}

// Called after every event that may matter. While a hang-up runs, events only drive its steps.
// Between the dial and the hang-up, news() goes out even if the progress is the same as before, so
// the receiver has to read progress() itself.
void PhoneLine::react()
{
    if (m_connecting && (m_stage == Stage::Ready || m_stage == Stage::Broken)) {
        connectEnded();
        return;
    }
    if (m_hangUpStep != HangUpStep::None) {
        stepHangUp();
        return;
    }
    if (m_awaitingAnswer)
        Q_EMIT news();
}

void PhoneLine::linked(int descriptor)
{
    // A link can still arrive after the opening was given up. The descriptor is this line's to
    // close by then, so it cannot just be ignored.
    if (m_stage != Stage::Connecting) {
        SocketLink stray(descriptor); // closes it
        return;
    }
    m_link = new SocketLink(descriptor, this);
    m_dialogue = new HandsFreeDialogue(HandsFreeDialogue::DefaultHfFeatures, this);
    // The phone's lines are logged whole: a caller's id split over two reads
    // is known by its start only. A line the phone leaves unfinished beyond
    // a bound is passed over up to its end.
    connect(m_link, &SocketLink::received, this,
            [unfinished = QByteArray(), overlong = false](const QByteArray& bytes) mutable {
                if (!lcPhoneDialogue().isDebugEnabled())
                    return;
                // Pieces are joined until a line end comes; the empty line between CR and LF is
                // skipped. If 1500 bytes come without a line end, they are dropped and overlong is
                // set. When "rest", CR, LF, "OK", CR, LF follows, "rest" is reported as too long
                // and "OK" is logged as usual.
                unfinished += bytes;
                qsizetype start = 0;
                for (qsizetype i = 0; i < unfinished.size(); ++i) {
                    if (unfinished[i] != '\r' && unfinished[i] != '\n')
                        continue;
                    const QByteArray line = unfinished.mid(start, i - start).trimmed();
                    start = i + 1;
                    if (std::exchange(overlong, false))
                        qCDebug(lcPhoneDialogue) << "received a line too long to log";
                    else if (!line.isEmpty())
                        qCDebug(lcPhoneDialogue).noquote()
                            << "received" << Logging::phoneLine(line);
                }
                unfinished.remove(0, start);
                if (unfinished.size() > MaxLoggedLine) {
                    unfinished.clear();
                    overlong = true;
                }
            });
    // Connected after the logging above: Qt calls slots in the order they were connected, so a
    // received line is logged before the answer it brings about.
    connect(m_link, &SocketLink::received, this, &PhoneLine::received);
    connect(m_link, &SocketLink::closed, this, &PhoneLine::linkClosed);
    connect(m_dialogue, &HandsFreeDialogue::send, this, [this](const QByteArray& bytes) {
        qCDebug(lcPhoneDialogue).noquote() << "sent" << Logging::printable(bytes);
        // Each send starts the time anew, so it counts from the last command. A command sent from
        // within dial() gets twice as long.
        m_answerTimer.start(m_dialing ? 2 * m_answerMs : m_answerMs);
        if (m_link)
            m_link->write(bytes);
    });
    connect(m_dialogue, &HandsFreeDialogue::ready, this, [this] {
        m_answerTimer.stop();
        m_stage = Stage::Ready;
        react();
    });
    connect(m_dialogue, &HandsFreeDialogue::dialAccepted, this, [this] {
        // An abort's hang-up may have gone out with the dial's answer: its own
        // answer is still timed.
        if (!m_dialogue->awaitingAnswer())
            m_answerTimer.stop();
        m_progress = Progress::Accepted;
        react();
    });
    connect(m_dialogue, &HandsFreeDialogue::hungUp, this, [this] {
        m_answerTimer.stop();
        m_hungUp = true;
        react();
    });
    connect(m_dialogue, &HandsFreeDialogue::failed, this, &PhoneLine::dialogueFailed);
    // Set before the dialogue starts: a ready() reached from within start() would otherwise be
    // overwritten by SettingUp, and the opening would last until the deadline.
    m_stage = Stage::SettingUp;
    m_dialogue->start();
}

void PhoneLine::connectFailed(const QString& message)
{
    if (m_stage != Stage::Connecting)
        return;
    m_stage = Stage::Broken;
    m_failure = message;
    react();
}

void PhoneLine::heldElsewhere(const QString& message)
{
    if (m_stage != Stage::Connecting)
        return;
    // The holder's telephony service, where it has one, appears once the
    // holder has set up the link BlueZ gave it.
    qCDebug(lcPhoneBus) << "the link is held elsewhere: looking for a telephony service again";
    m_stage = Stage::Refinding;
    m_heldMessage = message;
    // The end of the renewed search is fixed once here. serviceNotFound() measures what is left
    // against it, so repeated tries cannot stretch the time.
    m_refindUntil = QDateTime::currentMSecsSinceEpoch() + RefindMs;
    m_calls.find(m_address);
}

void PhoneLine::linkEndRequested()
{
    if (!m_link)
        return;
    qCDebug(lcPhoneDialogue) << "the Bluetooth service ended the link";
    // Disconnected before closing, so that linkClosed() does not run as well; the dialogue is told
    // by hand below. The null link also ends a hang-up's wait for the dialogue's answer.
    m_link->disconnect(this);
    m_link->close();
    m_link->deleteLater();
    m_link = nullptr;
    if (m_dialogue)
        m_dialogue->linkClosed();
    react();
}

void PhoneLine::serviceFound()
{
    if (m_stage != Stage::Finding && m_stage != Stage::Refinding)
        return;
    m_viaService = true;
    m_stage = Stage::Ready;
    react();
}

void PhoneLine::serviceNotFound()
{
    if (m_stage == Stage::Refinding) {
        const qint64 left = m_refindUntil - QDateTime::currentMSecsSinceEpoch();
        if (left > 0) {
            // The last pause is cut to the time that is left: with 300 ms to go and a longer
            // interval, one more search runs after 300 ms. If that finds nothing, the message kept
            // by heldElsewhere() becomes the failure.
            m_refind.start(int(std::min<qint64>(left, RefindEveryMs)));
            return;
        }
        m_stage = Stage::Broken;
        m_failure = m_heldMessage;
        react();
        return;
    }
    if (m_stage != Stage::Finding)
        return;
    // No service has the phone, so the line makes its own link. The stage is set before the call
    // because linked() and connectFailed() ignore answers in any other stage.
    m_stage = Stage::Connecting;
    m_connector.connectPhone(m_address);
}

void PhoneLine::serviceFailed(const QString& message)
{
    // Counts only for a call that goes through the service. The Failed progress also ends the
    // service's waits in stepHangUp().
    if (!m_viaService)
        return;
    m_failure = message;
    m_progress = Progress::Failed;
    react();
}

void PhoneLine::dialogueFailed(HandsFreeDialogue::FailureKind kind, const QString& message)
{
    m_answerTimer.stop();
    m_failure = message;
    m_progress = Progress::Failed;
    if (kind == HandsFreeDialogue::FailureKind::HangUpRefused)
        m_hungUp = true; // nothing more to wait for
    // A failure before Ready breaks the opening, and react() reports it through opened(). After
    // Ready the stage stays, and the dial cycle learns of the failure from m_progress and news().
    if (m_stage == Stage::Connecting || m_stage == Stage::SettingUp)
        m_stage = Stage::Broken;
    react();
}

void PhoneLine::received(const QByteArray& bytes)
{
    // The count runs over the whole connection and not over one read, so endless small pieces
    // reach the limit too. connectAndSetUp() sets it back to zero.
    m_receivedBytes += bytes.size();
    if (m_receivedBytes > MaxReceived) {
        dialogueFailed(HandsFreeDialogue::FailureKind::Garbage,
                       QStringLiteral("The phone sent more than a hands-free unit takes."));
        release();
        react();
        return;
    }
    if (m_dialogue)
        m_dialogue->receive(bytes);
}

void PhoneLine::linkClosed()
{
    if (m_dialogue)
        m_dialogue->linkClosed();
    react();
}

// A number that cannot be dialed or sent sets the progress to Failed without a signal, so the
// caller has to look at progress() once this returns.
void PhoneLine::dial(const QString& number)
{
    if (m_stage != Stage::Ready || (!m_dialogue && !m_viaService))
        return; // given up while connecting: the cycle's abort ends it
    const Result<QString> dialed = phoneNumber(number);
    if (m_viaService) {
        if (!dialed) {
            m_failure = dialed.error().message;
            m_progress = Progress::Failed;
            return;
        }
        // Set before the service is called: the slot for dialed() passes over an answer while
        // m_dialSent is false.
        m_dialSent = true;
        m_sent = dialed.value();
        m_awaitingAnswer = true;
        m_calls.dial(dialed.value());
        return;
    }
    // True only during the call below, so that what the dialogue sends from within it is given the
    // longer time to answer.
    m_dialing = true;
    Result<void, HandsFreeDialogue::Failure> sent =
        dialed ? m_dialogue->dial(dialed.value())
               : Result<void, HandsFreeDialogue::Failure>(HandsFreeDialogue::Failure{
                     HandsFreeDialogue::FailureKind::NotDialable, dialed.error().message});
    m_dialing = false;
    if (!sent) {
        m_failure = sent.error().message;
        m_progress = Progress::Failed;
        return;
    }
    m_dialSent = true;
    m_sent = dialed.value();
    m_awaitingAnswer = true;
}

// Any failure of the dialing rules, a module that cannot be loaded included, is not reported but
// leads to the plain reading of the number. There "(555) 010-0199" becomes "5550100199", while a
// comma, a letter or an unknown character is refused with a text for the user.
Result<QString> PhoneLine::phoneNumber(const QString& held) const
{
    const DialingRules rules = m_context.dialingRules();
    if (Result<QString> international = m_rules.toInternational(rules, held))
        return international;
    // Otherwise the number goes as it is written, less the blanks and marks
    // that only group its digits. A letter is never dropped silently: a
    // vanity number and an extension would be dialed as another number.
    const QString shown = held.trimmed().left(40);
    // Matches only at the end of the text, and the mark must not follow a letter: "555-0100 ext.
    // 12" gives 12, while the "x" of "fax 12" does not count.
    static const QRegularExpression extension(
        QStringLiteral("(?<![A-Za-z])(?:x|ext|extn|extension)\\.?\\s*(\\d+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString digits;
    QString keypad;
    bool letters = false;
    for (const QChar c : held) {
        if (c == u',')
            return Failure{QStringLiteral("\"%1\" holds a pause (,). A phone cannot wait for "
                                          "one: dial the rest on the phone once the call is "
                                          "answered.")
                               .arg(shown)};
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#') {
            digits += c;
            keypad += c;
        } else if (c.isLetter() && c.unicode() < 128) {
            // Noted and not refused at once, since the extension check and the keypad proposal
            // need the whole text. "555-HELP" leaves "555" in digits, which must not be dialed,
            // and "555-4357" in keypad, which the message proposes.
            letters = true;
            keypad += keypadDigit(c);
        } else if (c == u' ' || c == u'-' || c == u'(' || c == u')' || c == u'.') {
            // Kept in the keypad form so that the proposal reads like the number as written; left
            // out of the digits.
            keypad += c;
        } else {
            // Named by its code where it would not show.
            const QString character =
                c.isPrint() && !c.isSpace()
                    ? QString(c)
                    : QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            // A tab, for one, is shown as U+0009.
            return Failure{QStringLiteral("\"%1\" holds \"%2\", which a phone cannot dial.")
                               .arg(shown, character)};
        }
    }
    // Checked before the plain letters, whose message would turn the "x" into a 9. With nothing in
    // front of the extension there is no number to suggest, so "x12" falls through to the letters'
    // message.
    if (const QRegularExpressionMatch ext = extension.match(held);
        letters && ext.hasMatch() && ext.capturedStart() > 0) {
        return Failure{
            QStringLiteral("\"%1\" holds an extension (%2). A phone cannot dial one "
                           "before the call is answered: dial %3 and then the "
                           "extension on the phone.")
                .arg(shown, ext.captured(1), held.left(ext.capturedStart()).trimmed().left(40))};
    }
    if (letters)
        return Failure{QStringLiteral("\"%1\" holds letters, which a phone does not dial. "
                                      "Written with the digits of a phone's keypad it is %2: "
                                      "dial that, if it is what you mean.")
                           .arg(shown, keypad.trimmed())};
    // Reached by an empty text or by one of grouping marks alone, such as "( )".
    if (digits.isEmpty())
        return Failure{QStringLiteral("There is no number to dial.")};
    return digits;
}

// From here on news() is silent. With nothing to wait for, hungUp() goes out before this returns,
// so the caller must be ready for it.
void PhoneLine::hangUp()
{
    m_awaitingAnswer = false;
    m_hangUpStep = HangUpStep::Start;
    stepHangUp();
}

void PhoneLine::stepHangUp()
{
    // What a step sends may be answered at once; the loop below looks again.
    if (m_stepping)
        return;
    m_stepping = true;
    // Each turn either goes on to the next step or returns to wait, and react() calls again after
    // the next event. Every return has to clear m_stepping first, or the hang-up would never move
    // again.
    for (;;) {
        switch (m_hangUpStep) {
        case HangUpStep::None:
            m_stepping = false;
            return;
        case HangUpStep::Start:
            m_hangUpStep = HangUpStep::Dialogue;
            // Only an open service call without an outcome is ended here. One the phone has
            // accepted passes straight on to the release and stays on the phone.
            if (m_viaService && m_stage == Stage::Ready && m_progress == Progress::Waiting) {
                m_context.setStatus(hangUpText());
                m_hangUpStep = HangUpStep::ServiceDial;
            }
            continue;
        case HangUpStep::ServiceDial:
            // A dial the phone has not answered yet is let finish first: calls
            // ended before the phone has placed it would leave it to go on.
            // The service's answers are bounded in time.
            if (m_dialSent && m_progress == Progress::Waiting && !m_context.ended()) {
                m_stepping = false;
                return;
            }
            m_hangUpStep = HangUpStep::Dialogue;
            // Reached once the dial was answered, was never sent (a hang-up alone), or the program
            // ends. A dial accepted during the wait is ended as well, since the hang-up was asked
            // for before the phone took it. After a failure there is nothing to end.
            if (m_progress != Progress::Failed) {
                // Cleared before the request, so that only an answer to this one ends the next
                // wait.
                m_hungUp = false;
                m_hangUpStep = HangUpStep::ServiceHangUp;
                m_calls.hangUpAll();
            }
            continue;
        case HangUpStep::ServiceHangUp:
            if (!m_hungUp && m_progress != Progress::Failed && !m_context.ended()) {
                m_stepping = false;
                return;
            }
            m_hangUpStep = HangUpStep::Dialogue;
            continue;
        case HangUpStep::Dialogue: {
            // The call is the phone's once it took the number; until then (an
            // abort while the phone has not said OK, or Hangup Modem) the
            // phone's call is ended.
            const bool endCall = m_dialogue && m_stage == Stage::Ready &&
                                 m_progress != Progress::Accepted && m_progress != Progress::Failed;
            // Release is the next step unless the dialogue has really sent a hang-up. An answer
            // that comes from within hangUp() sets m_hungUp, which the next turn of the loop sees.
            m_hangUpStep = HangUpStep::Release;
            if (endCall && m_dialogue->hangUp()) {
                m_context.setStatus(hangUpText());
                m_hangUpStep = HangUpStep::DialogueHangUp;
            }
            continue;
        }
        case HangUpStep::DialogueHangUp:
            // The wait ends with the phone's answer, a failure, the loss of the link or the end of
            // the program, so a silent phone cannot hold up the close.
            if (!m_hungUp && m_progress != Progress::Failed && m_link && !m_context.ended()) {
                m_stepping = false;
                return;
            }
            m_hangUpStep = HangUpStep::Release;
            continue;
        case HangUpStep::Release:
            m_calls.cancel();
            m_connector.cancel();
            release();
            m_viaService = false;
            m_stage = Stage::Idle;
            m_hangUpStep = HangUpStep::None;
            m_stepping = false;
            // Emitted last, with the line already Idle and m_stepping cleared, so a slot may open
            // the line again from within the signal.
            Q_EMIT hungUp();
            return;
        }
    }
}

// May be called at any time and more than once. The disconnect comes before the close so that no
// closed signal returns here, and deleteLater() is needed because this can run inside a signal of
// the link itself, as it does from received().
void PhoneLine::release()
{
    m_answerTimer.stop();
    if (m_dialogue) {
        m_dialogue->disconnect(this);
        m_dialogue->deleteLater();
        m_dialogue = nullptr;
    }
    if (m_link) {
        m_link->disconnect(this);
        m_link->close();
        m_link->deleteLater();
        m_link = nullptr;
    }
}

QString PhoneLine::phoneName(const QString& address) const
{
    // A phone without a name in the settings is shown by its address.
    const QString name = m_context.lineSettings().PhoneNames.value(address);
    return name.isEmpty() ? address : name;
}

QString PhoneLine::callPrompt() const
{
    const Result<QString> address = configuredAddress();
    // A malformed address is refused as the dial opens the line.
    const QString phone =
        address ? phoneName(address.value()) : m_context.lineSettings().device().left(60);
    return QStringLiteral("Calling on %1: take the call on the phone").arg(phone);
}

Result<void> PhoneLine::checkNumber(const QString& number) const
{
    // Uses the same conversion as dial(), so a number is refused here for the same reason and in
    // the same words; only the verdict is kept.
    if (const Result<QString> dialed = phoneNumber(number); !dialed)
        return dialed.error();
    return {};
}
