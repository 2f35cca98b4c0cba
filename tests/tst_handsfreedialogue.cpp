/*
 * Drives a HandsFreeDialogue as a phone would, feeding it answers as raw bytes and comparing each
 * command it sends byte for byte. The dialogue's send signal fills a buffer in Link, which a test
 * empties with sent(), while signal spies in the same Link record the outcomes. Tests that need a
 * ready connection first go through Link::setUp(), then issue a command, play the phone's answer
 * and check the spies and the next bytes. Time and link loss are played by calling timedOut() and
 * linkClosed(), so no test waits on a clock or needs a real phone.
 */
#include "dialing/HandsFreeDialogue.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

using Kind = HandsFreeDialogue::FailureKind;

namespace {

// What happens after the phone's answer.
enum class Then
{
    Nothing,
    // Played by calling timedOut(), since the waiting time is kept by the dialogue's owner.
    OwnerTimesOut,
    LinkCloses,
};

// The order of the names matters: the values in the next constant and the one-based index in +CIEV
// both refer to it. So 2 is call, 3 is callsetup and 5 is signal in the tests below.
const QByteArray IndicatorList =
    "\r\n+CIND: (\"service\",(0,1)),(\"call\",(0,1)),(\"callsetup\",(0-3)),"
    "(\"callheld\",(0-2)),(\"signal\",(0-5)),(\"roam\",(0,1)),(\"battchg\",(0-5))\r\n\r\nOK\r\n";
// Matched by position to the seven names above: service 1, signal 4, battchg 3 and the rest 0.
// Tests that later expect a change rely on callsetup starting at 0 and signal at 4.
const QByteArray IndicatorValues = "\r\n+CIND: 1,0,0,0,4,0,3\r\n\r\nOK\r\n";

// A dialogue with every signal recorded; what it sent is taken with sent().
struct Link
{
    explicit Link(unsigned hfFeatures = HandsFreeDialogue::DefaultHfFeatures) : dialogue(hfFeatures)
    {
        // Sender and receiver live in the same thread, so the lambda runs inside the call that
        // sends. A test can therefore check sent() straight after receive() or dial(), with no
        // event loop. The lambda holds this, so a Link must stay where it was built.
        QObject::connect(&dialogue, &HandsFreeDialogue::send, &dialogue,
                         [this](const QByteArray& bytes) { outgoing += bytes; });
    }

    // What was sent since the last call.
    QByteArray sent() { return std::exchange(outgoing, {}); }

    // Runs the set-up with a phone of the given features to the ready state.
    void setUp(unsigned agFeatures = 0x49)
    {
        // Each command goes out only after the OK to the one before, which is why sending and
        // answering alternate here. The default 0x49 is sent as decimal 73. A failed check returns
        // from this helper alone: the test is marked as failed but its remaining lines still run.
        dialogue.start();
        QCOMPARE(sent(), QByteArray("AT+BRSF=4\r"));
        dialogue.receive("\r\n+BRSF: " + QByteArray::number(agFeatures) + "\r\n\r\nOK\r\n");
        QCOMPARE(sent(), QByteArray("AT+CIND=?\r"));
        dialogue.receive(IndicatorList);
        QCOMPARE(sent(), QByteArray("AT+CIND?\r"));
        dialogue.receive(IndicatorValues);
        QCOMPARE(sent(), QByteArray("AT+CMER=3,0,0,1\r"));
        dialogue.receive("\r\nOK\r\n");
        QVERIFY(dialogue.isReady());
    }

    // Must be declared before the spies, which take its address and connect to its signals when
    // they are initialised, in order of declaration.
    HandsFreeDialogue dialogue;
    QByteArray outgoing;
    QSignalSpy ready{&dialogue, &HandsFreeDialogue::ready};
    QSignalSpy accepted{&dialogue, &HandsFreeDialogue::dialAccepted};
    QSignalSpy hungUp{&dialogue, &HandsFreeDialogue::hungUp};
    QSignalSpy toneSent{&dialogue, &HandsFreeDialogue::toneSent};
    QSignalSpy failed{&dialogue, &HandsFreeDialogue::failed};
};

// The first index picks the first recorded emission, the second its first argument; the message is
// argument 1. The spy must hold an emission, so callers check the count first or have just caused
// a failure.
Kind failureKind(const QSignalSpy& failed)
{
    return failed.at(0).at(0).value<Kind>();
}

} // namespace

// Lets the enum travel through the test table with addColumn and QFETCH. It stands outside the
// unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Then)

class TestHandsFreeDialogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goodDialogueByteForByte();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row.
    // Rename both together, or the test finds no table to fetch from.
    void setUpFollowsBothSidesFeatures_data();
    void setUpFollowsBothSidesFeatures();
    void refusedSetUpEndsTheDialogue_data();
    void refusedSetUpEndsTheDialogue();
    void phoneAnswersDial_data();
    void phoneAnswersDial();
    void unsolicitedCodesAnyTime();
    void hangUp_data();
    void hangUp();
    void hangUpWhileDialing();
    void undialableNumberIsNeverSent_data();
    void undialableNumberIsNeverSent();
    void tones();
    void hostilePhoneStaysBounded();
};

void TestHandsFreeDialogue::goodDialogueByteForByte()
{
    Link link;
    // Connected before the set-up, so the count of 1 further down also shows that the first
    // values, read with AT+CIND?, are not announced as changes.
    QSignalSpy changed(&link.dialogue, &HandsFreeDialogue::indicatorChanged);
    link.setUp(0x49);
    QCOMPARE(link.ready.count(), 1);
    QCOMPARE(link.dialogue.agFeatures(), 0x49U);
    QCOMPARE(link.dialogue.indicatorNames(),
             (QList<QByteArray>{"service", "call", "callsetup", "callheld", "signal", "roam",
                                "battchg"}));
    QCOMPARE(link.dialogue.indicator("service"), 1);
    QCOMPARE(link.dialogue.indicator("signal"), 4);
    QCOMPARE(link.dialogue.indicator("battchg"), 3);
    // An unknown name gives -1, which keeps it apart from a known indicator whose value is 0.
    QCOMPARE(link.dialogue.indicator("nonesuch"), -1);

    QVERIFY(link.dialogue.dial("+4930*123#").ok());
    // The semicolon makes it a voice call in the AT command set; without it the phone would take
    // the number for a data call.
    QCOMPARE(link.sent(), QByteArray("ATD+4930*123#;\r"));
    QVERIFY(link.dialogue.awaitingAnswer());
    link.dialogue.receive("\r\nOK\r\n");
    QCOMPARE(link.accepted.count(), 1);
    // Index 3 counts from one, so it names callsetup, which goes from 0 to 2.
    link.dialogue.receive("\r\n+CIEV: 3,2\r\n");
    QCOMPARE(link.dialogue.indicator("callsetup"), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toByteArray(), QByteArray("callsetup"));
    QCOMPARE(link.failed.count(), 0);
    QVERIFY(link.sent().isEmpty());
    QVERIFY(link.dialogue.isReady());
    QVERIFY(!link.dialogue.awaitingAnswer());
}

void TestHandsFreeDialogue::setUpFollowsBothSidesFeatures_data()
{
    QTest::addColumn<unsigned>("hf");
    QTest::addColumn<unsigned>("ag");
    QTest::addColumn<QByteArray>("extraFirst"); // after AT+BRSF
    QTest::addColumn<QByteArray>("extraLast");  // after AT+CMER

    const unsigned ours = HandsFreeDialogue::DefaultHfFeatures;
    const unsigned threeWay = HandsFreeDialogue::HfThreeWayCalling;
    const unsigned codecs = HandsFreeDialogue::HfCodecNegotiation;
    // An extra command is due only when both sides have the feature. On the phone's side,
    // three-way calling is bit 0 and codec negotiation bit 9. Hence 0x3ff has both, 0x3fe lacks
    // the first, 0x1ff lacks the second and 0x201 has just these two.
    QTest::newRow("ours, phone with everything") << ours << 0x3ffU << QByteArray() << QByteArray();
    QTest::newRow("three-way, phone without")
        << (ours | threeWay) << 0x3feU << QByteArray() << QByteArray();
    QTest::newRow("three-way on both")
        << (ours | threeWay) << 0x001U << QByteArray() << QByteArray("AT+CHLD=?\r");
    QTest::newRow("codecs, phone without")
        << (ours | codecs) << 0x1ffU << QByteArray() << QByteArray();
    QTest::newRow("codecs on both")
        << (ours | codecs) << 0x200U << QByteArray("AT+BAC=1\r") << QByteArray();
    QTest::newRow("both on both") << (ours | codecs | threeWay) << 0x201U
                                  << QByteArray("AT+BAC=1\r") << QByteArray("AT+CHLD=?\r");
}

void TestHandsFreeDialogue::setUpFollowsBothSidesFeatures()
{
    QFETCH(unsigned, hf);
    QFETCH(unsigned, ag);
    QFETCH(QByteArray, extraFirst);
    QFETCH(QByteArray, extraLast);

    Link link(hf);
    link.dialogue.start();
    QCOMPARE(link.sent(), "AT+BRSF=" + QByteArray::number(hf) + "\r");
    // No blank after the colon here, unlike in Link::setUp(), so both spellings are covered.
    link.dialogue.receive("\r\n+BRSF:" + QByteArray::number(ag) + "\r\n\r\nOK\r\n");
    if (!extraFirst.isEmpty()) {
        QCOMPARE(link.sent(), extraFirst);
        link.dialogue.receive("\r\nOK\r\n");
    }
    // With no codec step, this is the direct reply to the +BRSF answer; with one, it must wait for
    // the OK to AT+BAC.
    QCOMPARE(link.sent(), QByteArray("AT+CIND=?\r"));
    link.dialogue.receive(IndicatorList);
    QCOMPARE(link.sent(), QByteArray("AT+CIND?\r"));
    link.dialogue.receive(IndicatorValues);
    QCOMPARE(link.sent(), QByteArray("AT+CMER=3,0,0,1\r"));
    link.dialogue.receive("\r\nOK\r\n");
    if (!extraLast.isEmpty()) {
        // The OK to AT+CMER is not the end when AT+CHLD=? is still due, so ready must not have
        // been signalled yet.
        QCOMPARE(link.ready.count(), 0);
        QCOMPARE(link.sent(), extraLast);
        link.dialogue.receive("\r\n+CHLD: (0,1,2,3)\r\n\r\nOK\r\n");
    }
    QCOMPARE(link.ready.count(), 1);
    QVERIFY(link.sent().isEmpty());
    QCOMPARE(link.failed.count(), 0);
}

void TestHandsFreeDialogue::refusedSetUpEndsTheDialogue_data()
{
    QTest::addColumn<int>("okBefore"); // commands answered OK before the refusal
    QTest::addColumn<QByteArray>("refusal");
    QTest::newRow("AT+BRSF") << 0 << QByteArray("\r\nERROR\r\n");
    QTest::newRow("AT+CIND=?") << 1 << QByteArray("\r\n+CME ERROR: 3\r\n");
    QTest::newRow("AT+CIND?") << 2 << QByteArray("\r\nERROR\r\n");
    QTest::newRow("AT+CMER") << 3 << QByteArray("\r\n+CME ERROR: 4\r\n");
}

void TestHandsFreeDialogue::refusedSetUpEndsTheDialogue()
{
    QFETCH(int, okBefore);
    QFETCH(QByteArray, refusal);

    Link link;
    link.dialogue.start();
    // A bare OK moves the set-up on even without the +BRSF or +CIND line that belongs to it. With
    // okBefore at 2, the first two commands are answered and the refusal meets AT+CIND?.
    for (int i = 0; i < okBefore; ++i)
        link.dialogue.receive("\r\nOK\r\n");
    // Drops the commands sent so far, so the later check proves that the refusal itself triggers
    // no further command.
    link.sent();
    link.dialogue.receive(refusal);
    QCOMPARE(link.failed.count(), 1);
    QCOMPARE(failureKind(link.failed), Kind::SetupRefused);
    QVERIFY(link.sent().isEmpty());
    QVERIFY(!link.dialogue.isReady());
    QCOMPARE(link.dialogue.dial("123").error().kind, Kind::NotReady);
    // A late OK must neither revive the set-up nor cause a second failure.
    link.dialogue.receive("\r\nOK\r\n");
    QCOMPARE(link.ready.count(), 0);
    QCOMPARE(link.failed.count(), 1);
}

void TestHandsFreeDialogue::phoneAnswersDial_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("readyAfter"); // the connection takes the next command

    // A phone's refusal leaves the connection usable. Unreadable bytes, a timeout or a lost link
    // end it: an AT answer does not name its command, so after those a late OK could be taken for
    // the answer to the next one.
    const Kind none = Kind::NotReady; // unused when accepted
    QTest::newRow("OK") << QByteArray("\r\nOK\r\n") << Then::Nothing << true << none << QString()
                        << true;
    QTest::newRow("OK, bare LF") << QByteArray("\nOK\n") << Then::Nothing << true << none
                                 << QString() << true;
    QTest::newRow("OK, bare CR") << QByteArray("\rOK\r") << Then::Nothing << true << none
                                 << QString() << true;
    QTest::newRow("ERROR") << QByteArray("\r\nERROR\r\n") << Then::Nothing << false << Kind::Refused
                           << "The phone refused the call (ERROR)." << true;
    QTest::newRow("+CME ERROR: 30")
        << QByteArray("\r\n+CME ERROR: 30\r\n") << Then::Nothing << false << Kind::PhoneError
        << "The phone refused the call (error 30)." << true;
    // Without a readable number the message falls back to the bare code, but the kind stays
    // PhoneError.
    QTest::newRow("+CME ERROR, no number")
        << QByteArray("\r\n+CME ERROR: x\r\n") << Then::Nothing << false << Kind::PhoneError
        << "The phone refused the call (+CME ERROR)." << true;
    QTest::newRow("NO CARRIER") << QByteArray("\r\nNO CARRIER\r\n") << Then::Nothing << false
                                << Kind::NoCarrier
                                << "The phone could not place the call (NO CARRIER)." << true;
    QTest::newRow("BUSY") << QByteArray("\r\nBUSY\r\n") << Then::Nothing << false << Kind::Busy
                          << "The number is busy." << true;
    QTest::newRow("NO ANSWER") << QByteArray("\r\nNO ANSWER\r\n") << Then::Nothing << false
                               << Kind::NoAnswer << "Nobody answered the call." << true;
    // Seven bytes counting the line ends. The hex escape stops before K, which is no hex digit, so
    // a control byte splits the letters of OK.
    QTest::newRow("garbage") << QByteArray("\r\nO\x01K\r\n", 7) << Then::Nothing << false
                             << Kind::Garbage << "The phone sent bytes that are not text." << false;
    // One byte past the limit and no line end: the failure must come without waiting for the line
    // to finish.
    QTest::newRow("overlong line")
        << QByteArray(HandsFreeDialogue::MaxLineBytes + 1, 'K') << Then::Nothing << false
        << Kind::Garbage << "The phone sent a line too long to be an answer." << false;
    // These bytes are not text either, yet the length is what gets reported, because the limit is
    // hit before any line is complete.
    QTest::newRow("no line end, a few KB")
        << QByteArray(4096, '\xff') << Then::Nothing << false << Kind::Garbage
        << "The phone sent a line too long to be an answer." << false;
    QTest::newRow("silence") << QByteArray() << Then::OwnerTimesOut << false << Kind::TimedOut
                             << "The phone did not answer in time." << false;
    QTest::newRow("half an answer")
        << QByteArray("\r\nO") << Then::OwnerTimesOut << false << Kind::TimedOut
        << "The phone did not answer in time." << false;
    // Unsolicited lines do not count as an answer, so the dial is still pending when the owner's
    // time runs out.
    QTest::newRow("only news, then silence")
        << QByteArray("\r\n+CIEV: 2,0\r\nRING\r\n+VGS: 9\r\n") << Then::OwnerTimesOut << false
        << Kind::TimedOut << "The phone did not answer in time." << false;
    QTest::newRow("link closed") << QByteArray("\r\n+CIEV: 2,0\r\n") << Then::LinkCloses << false
                                 << Kind::LinkClosed << "The connection to the phone was lost."
                                 << false;
}

void TestHandsFreeDialogue::phoneAnswersDial()
{
    QFETCH(QByteArray, answer);
    QFETCH(Then, then);
    QFETCH(bool, accepted);
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    QFETCH(bool, readyAfter);

    Link link;
    link.setUp();
    QVERIFY(link.dialogue.dial("0301234").ok());
    QCOMPARE(link.sent(), QByteArray("ATD0301234;\r"));
    // Byte by byte, so an answer split across reads counts too.
    for (const char c : answer)
        link.dialogue.receive(QByteArray(1, c));
    if (then == Then::OwnerTimesOut)
        link.dialogue.timedOut();
    if (then == Then::LinkCloses)
        link.dialogue.linkClosed();

    QCOMPARE(link.accepted.count(), accepted ? 1 : 0);
    QCOMPARE(link.failed.count(), accepted ? 0 : 1);
    if (!accepted) {
        QCOMPARE(failureKind(link.failed), kind);
        QCOMPARE(link.failed.at(0).at(1).toString(), message);
    }
    QVERIFY(link.sent().isEmpty());
    QCOMPARE(link.dialogue.isReady(), readyAfter);
    // Whatever comes next: a second dial goes out only on a live connection,
    // and the owner's late timer changes nothing.
    link.dialogue.timedOut();
    QCOMPARE(link.failed.count(), accepted ? 0 : 1);
    QCOMPARE(link.dialogue.dial("1").ok(), readyAfter);
    QCOMPARE(link.sent(), readyAfter ? QByteArray("ATD1;\r") : QByteArray());
}

void TestHandsFreeDialogue::unsolicitedCodesAnyTime()
{
    // BUSY and NO CARRIER are in here on purpose: they answer only a pending dial, and at any
    // other moment must pass as news. The name holds a non-ASCII letter, so bytes above 0x7f
    // inside a line must not count as garbage.
    const QByteArray news = "\r\nRING\r\n\r\n+CLIP: \"0301234\",129,,,\"Ünal\"\r\n\r\n+BSIR: "
                            "0\r\n\r\n+VGS: 7\r\n\r\nBUSY\r\n\r\nNO CARRIER\r\n";
    Link link;
    link.dialogue.receive(news); // before start
    link.dialogue.start();
    QCOMPARE(link.sent(), QByteArray("AT+BRSF=4\r"));
    // News comes both before and after the +BRSF line, so the value must be kept until the OK, and
    // BUSY must not be read as a refused set-up.
    link.dialogue.receive(news + "\r\n+BRSF: 1\r\n" + news + "\r\nOK\r\n");
    QCOMPARE(link.sent(), QByteArray("AT+CIND=?\r"));
    link.dialogue.receive(news + IndicatorList);
    QCOMPARE(link.sent(), QByteArray("AT+CIND?\r"));
    link.dialogue.receive(IndicatorValues);
    // The news before AT+CMER's OK already counts.
    link.dialogue.receive("\r\n+CIEV: 5,1\r\n" + news + "\r\nOK\r\n");
    QCOMPARE(link.ready.count(), 1);
    QCOMPARE(link.dialogue.agFeatures(), 1U);
    QCOMPARE(link.dialogue.indicator("signal"), 1);

    link.sent();
    QVERIFY(link.dialogue.dial("112").ok());
    // Index 99 is past the seven names and the last +CIEV has no value. Neither may keep the OK
    // behind them from being taken as the answer to the dial.
    link.dialogue.receive("\r\n+CIEV: 3,2\r\n\r\nRING\r\n+CIEV: 99,1\r\n+CIEV: 2\r\nOK\r\n");
    QCOMPARE(link.accepted.count(), 1);
    QCOMPARE(link.dialogue.indicator("callsetup"), 2);
    // The call that was accepted ends; that is news, not an answer.
    link.dialogue.receive(news + "\r\n+CIEV: 3,0\r\n");
    QCOMPARE(link.dialogue.indicator("callsetup"), 0);
    QCOMPARE(link.failed.count(), 0);
    QVERIFY(link.dialogue.isReady());
}

void TestHandsFreeDialogue::hangUp_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("message");
    QTest::newRow("OK") << QByteArray("\r\nOK\r\n") << true << QString();
    QTest::newRow("ERROR") << QByteArray("\r\nERROR\r\n") << false
                           << "The phone did not end the call (ERROR).";
    QTest::newRow("+CME ERROR") << QByteArray("\r\n+CME ERROR: 3\r\n") << false
                                << "The phone did not end the call (error 3).";
}

void TestHandsFreeDialogue::hangUp()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, done);
    QFETCH(QString, message);

    Link link;
    QCOMPARE(link.dialogue.hangUp().error().kind, Kind::NotReady);
    link.setUp();
    // The set-up left the call indicator at 0, and still the command goes out: hanging up depends
    // on the state of the dialogue, not on the indicators.
    QVERIFY(link.dialogue.hangUp().ok());
    QCOMPARE(link.sent(), QByteArray("AT+CHUP\r"));
    QCOMPARE(link.dialogue.hangUp().error().kind, Kind::NotReady); // one at a time
    link.dialogue.receive(answer);
    QCOMPARE(link.hungUp.count(), done ? 1 : 0);
    QCOMPARE(link.failed.count(), done ? 0 : 1);
    if (!done) {
        QCOMPARE(failureKind(link.failed), Kind::HangUpRefused);
        QCOMPARE(link.failed.at(0).at(1).toString(), message);
    }
    // A refused hang-up is no reason to end the dialogue; the next command can follow.
    QVERIFY(link.dialogue.isReady());
}

void TestHandsFreeDialogue::hangUpWhileDialing()
{
    // Accepted: the call is ended right after.
    Link link;
    link.setUp();
    QVERIFY(link.dialogue.dial("0301234").ok());
    link.sent();
    // Accepted but held back, since the dial is still waiting for its answer and only one command
    // may be open at a time.
    QVERIFY(link.dialogue.hangUp().ok());
    QVERIFY(link.sent().isEmpty());
    // The owner's dial on hearing of the first cannot come before the hang-up.
    QObject::connect(&link.dialogue, &HandsFreeDialogue::dialAccepted, &link.dialogue,
                     [&link] { QCOMPARE(link.dialogue.dial("1").error().kind, Kind::NotReady); });
    link.dialogue.receive("\r\nOK\r\n");
    QCOMPARE(link.accepted.count(), 1);
    QCOMPARE(link.sent(), QByteArray("AT+CHUP\r"));
    link.dialogue.receive("\r\nOK\r\n");
    QCOMPARE(link.hungUp.count(), 1);

    // Refused: there is no call to end, and the hang-up is done without a command.
    Link refused;
    refused.setUp();
    QVERIFY(refused.dialogue.dial("0301234").ok());
    refused.sent();
    QVERIFY(refused.dialogue.hangUp().ok());
    refused.dialogue.receive("\r\nBUSY\r\n");
    // One answer settles both requests: the dial fails and the waiting hang-up reports success.
    QCOMPARE(refused.failed.count(), 1);
    QCOMPARE(refused.hungUp.count(), 1);
    QVERIFY(refused.sent().isEmpty());
}

void TestHandsFreeDialogue::undialableNumberIsNeverSent_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << "030 1234";
    QTest::newRow("dash") << "030-1234";
    QTest::newRow("letters") << "0800CALLME";
    // A semicolon would end the number and let the rest run as a command of its own; the carriage
    // return in the next row would do so by ending the command line.
    QTest::newRow("a second command") << "123;+CHUP";
    QTest::newRow("line end") << "123\rATH";
    // Digits in Unicode but not in ASCII, so a check built on QChar::isDigit() would let them
    // through.
    QTest::newRow("wide digit") << QString::fromUtf8("١٢٣");
    QTest::newRow("pause") << "123,4";
    // One past the longest number taken; the test dials 80 digits at its end to show the limit
    // from the other side.
    QTest::newRow("too long") << QString(81, u'1');
}

void TestHandsFreeDialogue::undialableNumberIsNeverSent()
{
    QFETCH(QString, number);

    Link link;
    link.setUp();
    // The error comes back from dial() itself, and nothing is left pending that would block the
    // next dial.
    const auto dialed = link.dialogue.dial(number);
    QVERIFY(!dialed.ok());
    QCOMPARE(dialed.error().kind, Kind::NotDialable);
    QVERIFY(!dialed.error().message.isEmpty());
    QVERIFY(link.sent().isEmpty());
    QVERIFY(!link.dialogue.awaitingAnswer());
    // The connection is none the worse.
    QVERIFY(link.dialogue.dial(QString(80, u'1')).ok());
}

void TestHandsFreeDialogue::tones()
{
    Link link;
    link.setUp();
    // A character that is no tone is turned down before anything is sent, so the dialogue stays
    // free for the next line's tone.
    QCOMPARE(link.dialogue.sendTone(u'x').error().kind, Kind::NotDialable);
    QVERIFY(link.sent().isEmpty());
    QVERIFY(link.dialogue.sendTone(u'#').ok());
    QCOMPARE(link.sent(), QByteArray("AT+VTS=#\r"));
    // The character is valid, but the first tone has not been answered yet; the kind tells the two
    // reasons for a refusal apart.
    QCOMPARE(link.dialogue.sendTone(u'1').error().kind, Kind::NotReady);
    link.dialogue.receive("\r\nOK\r\n");
    QCOMPARE(link.toneSent.count(), 1);
    QVERIFY(link.dialogue.sendTone(u'D').ok());
    QCOMPARE(link.sent(), QByteArray("AT+VTS=D\r"));
    link.dialogue.receive("\r\nERROR\r\n");
    QCOMPARE(failureKind(link.failed), Kind::ToneRefused);
    QVERIFY(link.dialogue.isReady());
}

void TestHandsFreeDialogue::hostilePhoneStaysBounded()
{
    Link link;
    link.dialogue.start();
    // The number does not fit even 64 bits. It counts as no features, and the set-up goes on
    // without the optional commands.
    link.dialogue.receive("\r\n+BRSF: 99999999999999999999\r\nOK\r\n");
    QCOMPARE(link.dialogue.agFeatures(), 0U);
    // More indicators than are kept, names longer than are kept, a quote left open.
    QByteArray list = "+CIND: ";
    for (int i = 0; i < 40; ++i)
        list += "(\"" + QByteArray(i == 0 ? 100 : 3, 'n') + "\",(0,1)),";
    // The cut leaves room for the six bytes of the open quote, so the line stays under
    // MaxLineBytes. It therefore tests the limits on indicators, not the one on line length.
    link.dialogue.receive(list.left(HandsFreeDialogue::MaxLineBytes - 10) + "(\"open\r\nOK\r\n");
    QCOMPARE(link.dialogue.indicatorNames().size(), HandsFreeDialogue::MaxIndicators);
    QCOMPARE(link.dialogue.indicatorNames().at(0).size(), HandsFreeDialogue::MaxIndicatorName);
    // Lines end in a bare CR. The first OK completes AT+CIND? and the second AT+CMER; the updates
    // between them include index 0, which is below the first indicator.
    link.dialogue.receive("+CIND: 1,x,,-5,99999999999999,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r"
                          "OK\r+CIEV: 21,1\r+CIEV: 0,1\rOK\r");
    QCOMPARE(link.ready.count(), 1);
    // The name is repeated down the list, so the lookup gives its first match and the later values
    // of 1 do not show.
    QCOMPARE(link.dialogue.indicator("nnn"), -1); // the second had no number
    link.sent();
    // Many short lines are fine; one line-end-less stream is not.
    QByteArray lines;
    // Makes 140,000 bytes in a single receive(), far more than a line may have. The limit applies
    // to each line and not to the amount read at once.
    for (int i = 0; i < 10000; ++i)
        lines += "\r\n+CIEV: 1,1\r\n";
    link.dialogue.receive(lines);
    QCOMPARE(link.failed.count(), 0);
    link.dialogue.receive(QByteArray(1 << 20, 'x'));
    QCOMPARE(link.failed.count(), 1);
    QCOMPARE(failureKind(link.failed), Kind::Garbage);
    // Over: nothing more is taken or sent, and closing the link says nothing more.
    link.dialogue.receive("\r\nOK\r\n");
    link.dialogue.linkClosed();
    link.dialogue.timedOut();
    QCOMPARE(link.failed.count(), 1);
    QVERIFY(link.sent().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestHandsFreeDialogue)
#include "tst_handsfreedialogue.moc"
