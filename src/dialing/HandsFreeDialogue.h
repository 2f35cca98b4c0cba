#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// The hands-free unit's side of the AT dialogue with a mobile phone over
// Bluetooth: the set-up of the connection, a dial, ending the phone's call and
// a DTMF tone. Bytes only: it has no socket and no timer of its own.
//
// The owner
//   - writes every send() to the link, as it comes;
//   - feeds receive() whatever it reads from the link;
//   - calls linkClosed() when the link goes;
//   - arms its time limit on each send() and calls timedOut() when it runs
//     out (ignored while no answer is awaited, see awaitingAnswer()).
//
// start() sends the first command; ready() says the connection is set up.
// Then dial(), hangUp() and sendTone() each send one command and end in one
// of their signals (dialAccepted(), hungUp(), toneSent()) or in failed(). A
// refused command (ERROR, +CME ERROR, BUSY, NO CARRIER, NO ANSWER) leaves the
// connection ready for the next one; any other failure (set-up refused,
// garbage, no answer in time, link closed) ends the dialogue for good, and
// the owner closes the link. The phone's unsolicited result codes (+CIEV,
// RING, +CLIP, +BSIR, +VGS, ...) are taken at any time; +CIEV updates the
// indicators.
//
// The signals come from within the calls above; a slot may call any of them
// again, but must not delete the dialogue (deleteLater() is fine).
//
// Hostile input is bounded: a line longer than MaxLineBytes, or one with
// control bytes in it, fails as Garbage; at most MaxIndicators indicators of
// at most MaxIndicatorName bytes are kept.
class HandsFreeDialogue : public QObject
{
    Q_OBJECT
public:
    enum class FailureKind
    {
        NotReady,      // a dial, hang-up or tone asked for while it cannot be sent
        NotDialable,   // the number has a character a phone cannot dial
        SetupRefused,  // the phone refused a command of the set-up
        Refused,       // ERROR to the dial
        PhoneError,    // +CME ERROR: <n> to the dial
        Busy,          // BUSY
        NoCarrier,     // NO CARRIER
        NoAnswer,      // NO ANSWER
        HangUpRefused, // the phone did not end its call
        ToneRefused,   // the phone did not send the tone
        Garbage,       // bytes that are not the phone's lines
        TimedOut,      // the owner's time limit for an answer ran out
        LinkClosed,    // the link went while the dialogue was still on
    };
    Q_ENUM(FailureKind)

    struct Failure
    {
        FailureKind kind;
        QString message;
    };

    // The hands-free unit's features, as in AT+BRSF.
    enum HfFeature : unsigned
    {
        HfThreeWayCalling = 1U << 1,
        HfCallerId = 1U << 2,
        HfCodecNegotiation = 1U << 7,
    };
    // The phone's features, as in +BRSF.
    enum AgFeature : unsigned
    {
        AgThreeWayCalling = 1U << 0,
        AgCodecNegotiation = 1U << 9,
    };
    // Ours: the caller's number may be shown; no three-way calling and no
    // codec negotiation, so neither AT+CHLD=? nor AT+BAC is sent.
    static constexpr unsigned DefaultHfFeatures = HfCallerId;

    static constexpr int MaxLineBytes = 512;
    static constexpr int MaxIndicators = 20;
    static constexpr int MaxIndicatorName = 32;

    explicit HandsFreeDialogue(unsigned hfFeatures = DefaultHfFeatures, QObject* parent = nullptr);

    // Sends AT+BRSF; once only.
    void start();
    void receive(const QByteArray& bytes);
    void timedOut();
    void linkClosed();

    // "ATD<number>;". The number may hold only digits, '+', '*' and '#' (at
    // most 80 of them); anything else is refused here (NotDialable) and
    // nothing is sent. Refused with NotReady unless the connection is ready
    // and no other command is waiting for its answer.
    Result<void, Failure> dial(const QString& number);
    // "AT+CHUP": ends or cancels the phone's call. While a dial waits for its
    // answer, the hang-up goes out right after that answer.
    Result<void, Failure> hangUp();
    // "AT+VTS=<tone>", one of 0-9, *, #, A-D.
    Result<void, Failure> sendTone(QChar tone);

    bool isReady() const { return m_state == State::Ready; }
    bool awaitingAnswer() const { return m_awaiting != Command::None; }
    unsigned agFeatures() const { return m_agFeatures; }
    // The phone's indicators in its order (position = index + 1).
    QList<QByteArray> indicatorNames() const;
    // The value of the named indicator ("call", "callsetup", "service", ...),
    // -1 when the phone has none of that name or gave no value.
    int indicator(const QByteArray& name) const;

    static QByteArray dialCommand(const QString& number);

Q_SIGNALS:
    void send(const QByteArray& bytes);
    void ready();
    void dialAccepted();
    void hungUp();
    void toneSent();
    void indicatorChanged(const QByteArray& name, int value);
    void failed(HandsFreeDialogue::FailureKind kind, const QString& message);

private:
    enum class State
    {
        Idle,
        SettingUp,
        Ready,
        Over,
    };
    enum class Command
    {
        None,
        Brsf,
        Bac,
        CindTest,
        CindRead,
        Cmer,
        Chld,
        Dial,
        HangUp,
        Tone,
    };
    struct Indicator
    {
        QByteArray name;
        int value = -1;
    };

    void issue(Command command, const QByteArray& text);
    void line(const QByteArray& text);
    void information(const QByteArray& text);
    void finalResult(const QByteArray& text);
    void setupStep();
    void commandFailed(FailureKind kind, const QString& message);
    void fail(FailureKind kind, const QString& message);
    void parseIndicatorNames(const QByteArray& list);
    void parseIndicatorValues(const QByteArray& values);
    void indicatorEvent(const QByteArray& args);

    unsigned m_hfFeatures;
    unsigned m_agFeatures = 0;
    State m_state = State::Idle;
    Command m_awaiting = Command::None;
    bool m_hangUpAfterDial = false;
    QByteArray m_buffer;
    QList<Indicator> m_indicators;
};
