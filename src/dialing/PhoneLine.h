#pragma once

#include "dialing/HandsFreeDialogue.h"
#include "dialing/Line.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class DialingRulesEngine;
class LineContext;
class PhoneCallService;
class PhoneConnector;
class SocketLink;

// The line through a mobile phone over Bluetooth, the program being the
// phone's hands-free unit. A dial connects to the phone the port names, sets
// up the hands-free dialogue and sends "ATD<number>;". The phone's OK accepts
// the call, as the modem's does; the link is then let go at once and the call
// goes on on the phone, whose audio the program never asks for. An abort
// before the OK ends the phone's call ("AT+CHUP"); Hangup Modem connects and
// does the same. A refusal (ERROR, +CME ERROR, BUSY, NO CARRIER), a link that
// goes and a phone that stays silent end the dial with a message that says
// which.
//
// The number goes out as a phone dials it from anywhere: in its international
// form where the dialing rules know it, else its digits, "+", "*" and "#" as
// they stand. A pause cannot be sent: the link is let go at the OK, before
// anyone answers, so a number with a pause is refused with a message.
//
// Where a telephony service of the desktop already holds the phone (the audio
// server's, or the Bluetooth service's), the call is placed through it
// instead: its Dial answers as the OK does, and its HangupAll stands for
// "AT+CHUP". The program's own hands-free link is for where none does.
//
// Where BlueZ hands the link to another program (the audio server holds the
// Hands-Free role, or the phone's hands-free link is held already), the
// telephony services are looked for again for a few seconds, since the
// holder's appears once it has set up its link; where none comes, the
// connector's message says what to change.
//
// Every wait is bounded: the connection by ConnectTimeoutMs (and the
// connector's own limit), each command's answer by the answer timeout (the
// dial's by twice that: a phone holds its OK back until its network is
// dialing, up to ten seconds on Android), and what the phone may send in one
// connection by MaxReceived bytes.
class PhoneLine final : public Line
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutMs = 60000;
    static constexpr int AnswerTimeoutMs = 10000;
    static constexpr int DialAnswerTimeoutMs = 2 * AnswerTimeoutMs;
    // How long a holder of the phone's link is given to offer its telephony
    // service, and how often it is looked for meanwhile.
    static constexpr int RefindMs = 5000;
    static constexpr int RefindEveryMs = 500;
    static constexpr int MaxReceived = 64 * 1024;
    // The scheme of the devices it stands for: "bluetooth:AA:BB:CC:DD:EE:FF".
    static constexpr QLatin1StringView Scheme{"bluetooth"};

    PhoneLine(LineContext& context, PhoneConnector& connector, PhoneCallService& calls,
              const DialingRulesEngine& rules, QObject* parent = nullptr);
    ~PhoneLine() override;

    // For the tests: a shorter wait for each answer (the dial's twice as long).
    void setAnswerTimeout(int ms) { m_answerMs = ms; }

    // The line as the dial cycle sees it. The phone rings out itself: there
    // is no handset to lift, and the dial starts at once.
    QString name() const override;
    QString hangUpText() const override { return QStringLiteral("Hanging up phone"); }
    bool hasHandset() const override { return false; }
    QString callPrompt() const override;
    Result<void> checkNumber(const QString& number) const override;
    void openForDial() override;
    void dial(const QString& number) override;
    QString sentNumber() const override { return m_sent; }
    QString waitingText() const override { return QStringLiteral("Waiting for phone OK"); }
    Progress progress() const override { return m_progress; }
    QString failureMessage() const override { return m_failure; }
    // A connection under way is given up; a hang-up's is not.
    void abort() override;
    void endWaits() override;
    void hangUp() override;
    Result<void, LineFailure> selectConfigured() override;
    void openForHangUp() override;

    // The number as the phone is to dial it, or why it cannot.
    Result<QString> phoneNumber(const QString& held) const;

private:
    Result<QString> configuredAddress() const;
    // Starts finding the phone, or connecting to it; opened() follows.
    void connectAndSetUp(bool mayGiveUp);
    // The connection stopped being under way: tells how it went.
    void connectEnded();
    void giveUpConnecting();
    // Goes on with the hang-up as far as what it waits for allows.
    void stepHangUp();
    // Something the connection, the call or the hang-up waits for happened.
    void react();
    void linked(int descriptor);
    void connectFailed(const QString& message);
    void heldElsewhere(const QString& message);
    void linkEndRequested();
    void serviceFound();
    void serviceNotFound();
    void serviceFailed(const QString& message);
    void dialogueFailed(HandsFreeDialogue::FailureKind kind, const QString& message);
    void received(const QByteArray& bytes);
    void linkClosed();
    void release();
    // The name the user knows the phone by, else its address.
    QString phoneName(const QString& address) const;

    enum class Stage
    {
        Idle,
        Finding, // looks for a telephony service that holds the phone
        Connecting,
        Refinding, // another program took the link: its service is looked for
        SettingUp,
        Ready,
        Given,  // the user gave up while it connected
        Broken, // failed; m_failure says why
    };

    LineContext& m_context;
    PhoneConnector& m_connector;
    PhoneCallService& m_calls;
    const DialingRulesEngine& m_rules;
    bool m_givenUp = false;
    QString m_address;
    Stage m_stage = Stage::Idle;
    // The call goes through the telephony service found, not our own link.
    bool m_viaService = false;
    Progress m_progress = Progress::Waiting;
    QString m_failure;
    bool m_dialSent = false;
    bool m_hungUp = false;
    qint64 m_receivedBytes = 0;
    QPointer<SocketLink> m_link;
    HandsFreeDialogue* m_dialogue = nullptr;
    QTimer m_answerTimer;
    int m_answerMs = AnswerTimeoutMs;
    // The dial is the command waited for.
    bool m_dialing = false;
    QString m_sent;
    // What to say where no service comes while Refinding, and until when it is looked for.
    QString m_heldMessage;
    QTimer m_refind;
    qint64 m_refindUntil = 0;
    // From connectAndSetUp until opened() is told.
    bool m_connecting = false;
    bool m_mayGiveUp = false;
    QTimer m_connectDeadline;
    // The dial's answer is waited for: each change is news.
    bool m_awaitingAnswer = false;
    enum class HangUpStep
    {
        None,
        Start,
        ServiceDial,    // the service's answer to a dial still out
        ServiceHangUp,  // its HangupAll's
        Dialogue,       // the dialogue's own call, ended where the phone has it
        DialogueHangUp, // the phone's answer to "AT+CHUP"
        Release,
    };
    HangUpStep m_hangUpStep = HangUpStep::None;
    bool m_stepping = false;
};
