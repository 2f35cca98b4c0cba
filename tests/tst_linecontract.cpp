// What every kind of line does for the dial cycle, whatever its device: the
// same table of cases for the modem on the serial double, the phone played by
// tarnivel-phonesim, and the test's own fake line. And how the registry finds
// the line for a device.

#include "dialing/LineContext.h"
#include "dialing/LineRegistry.h"
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModemLine.h"
#include "dialing/PhoneLine.h"
#include "FakeLine.h"
#include "FakePhoneCallService.h"
#include "FakePlatform.h"
#include "SimulatedPhone.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// A context as a test fills it: settings it sets, the statuses kept in order.
class TestLineContext final : public LineContext
{
public:
    LineSettings settings;
    DialingRules rules{QStringLiteral("US"), QString()};
    QStringList statuses;
    bool programEnded = false;

    LineSettings lineSettings() const override { return settings; }
    DialingRules dialingRules() const override { return rules; }
    void setStatus(const QString& text) override { statuses << text; }
    bool ended() const override { return programEnded; }
};

// How the far end takes the next dial.
enum class Case
{
    Accepts,
    RefusedOutright, // the device the settings name is refused
    Unavailable,     // the device cannot be reached
    FailsTheCall,    // reached, but the call cannot be placed
    NeverAnswers,
};

// One kind of line on its double, arranged for a case.
class Rig
{
public:
    virtual ~Rig() = default;
    virtual Line& line() = 0;
    virtual void arrange(Case c) = 0;
    // The number has reached the far end.
    virtual bool dialReached() const = 0;
    // The far end has been let go: port closed after "ATH", link released.
    virtual bool letGo() const = 0;
    // Nothing reached the far end.
    virtual bool untouched() const = 0;
    TestLineContext context;
};

class ModemRig final : public Rig
{
public:
    ModemRig() : m_line(context, m_fake.comm)
    {
        context.settings.Pause3 = 0;
        context.settings.Pause4 = 0;
    }
    Line& line() override { return m_line; }
    void arrange(Case c) override
    {
        FakeComm& comm = m_fake.comm;
        context.settings.CommPort = c == Case::RefusedOutright ? 0 : 1;
        comm.openFails = c == Case::Unavailable;
        comm.onOutput = [&comm, c](const QByteArray& data) {
            if (c == Case::Accepts && data.startsWith("ATD"))
                QTimer::singleShot(10, &comm, [&comm] { comm.feed("\r\nOK\r\n"); });
        };
    }
    bool dialReached() const override
    {
        return !m_fake.comm.entries(QStringLiteral("Output=ATD")).isEmpty();
    }
    bool letGo() const override
    {
        const QStringList& log = m_fake.comm.log;
        return !m_fake.comm.portOpen() && log.contains(QStringLiteral("Output=ATH<CR>")) &&
               log.indexOf(QStringLiteral("Output=ATH<CR>")) <
                   log.lastIndexOf(QStringLiteral("PortOpen=0"));
    }
    bool untouched() const override
    {
        return m_fake.comm.entries(QStringLiteral("Output")).isEmpty() && !m_fake.comm.portOpen();
    }

private:
    FakePlatform m_fake;
    ModemLine m_line;
};

class PhoneRig final : public Rig
{
public:
    PhoneRig() : m_line(context, m_connector, m_calls, m_rules)
    {
        QFile::remove(m_connector.log);
        m_line.setAnswerTimeout(3000);
    }
    Line& line() override { return m_line; }
    void arrange(Case c) override
    {
        context.settings.PortDevices = {{1, c == Case::RefusedOutright
                                                ? QStringLiteral("bluetooth:no-address")
                                                : QStringLiteral("bluetooth:00:1a:7d:da:71:13")}};
        m_connector.failure = c == Case::Unavailable ? QStringLiteral("Bluetooth is off.") : "";
        m_connector.mode = c == Case::FailsTheCall   ? QStringList{"--refuse"}
                           : c == Case::NeverAnswers ? QStringList{"--slow-dial", "60000"}
                                                     : QStringList();
    }
    bool dialReached() const override
    {
        return m_connector.received().contains(QStringLiteral("ATD+12125550150;"));
    }
    bool letGo() const override { return m_connector.released(); }
    bool untouched() const override { return m_connector.received().isEmpty(); }

private:
    SimulatedPhone m_connector;
    FakePhoneCallService m_calls;
    LinkedDialingRules m_rules;
    PhoneLine m_line;
};

class FakeRig final : public Rig
{
public:
    Line& line() override { return m_line; }
    void arrange(Case c) override
    {
        m_case = c;
        m_line.openFailure.reset();
        if (c == Case::RefusedOutright)
            m_line.openFailure = LineFailure{LineFailure::Kind::Refused, QStringLiteral("No.")};
        if (c == Case::Unavailable)
            m_line.openFailure =
                LineFailure{LineFailure::Kind::Unavailable, QStringLiteral("Gone.")};
    }
    bool dialReached() const override
    {
        if (m_line.dialed.isEmpty())
            return false;
        // The far end answers once it has the number.
        auto& line = const_cast<FakeLine&>(m_line);
        if (m_case == Case::Accepts)
            line.answer(Line::Progress::Accepted);
        if (m_case == Case::FailsTheCall)
            line.answer(Line::Progress::Failed);
        return true;
    }
    bool letGo() const override { return !m_line.taken() && m_line.log.last() == u"hang up"; }
    bool untouched() const override { return m_line.dialed.isEmpty() && !m_line.taken(); }

private:
    FakeLine m_line;
    Case m_case = Case::Accepts;
};

std::unique_ptr<Rig> rigFor(const QString& kind)
{
    if (kind == u"modem")
        return std::make_unique<ModemRig>();
    if (kind == u"phone")
        return std::make_unique<PhoneRig>();
    return std::make_unique<FakeRig>();
}

const QStringList Kinds = {"modem", "phone", "fake"};

// Takes the line for a dial and waits for its word on how that went.
Result<void, LineFailure> openForDial(Line& line)
{
    std::optional<Result<void, LineFailure>> said;
    const QMetaObject::Connection heard = QObject::connect(
        &line, &Line::opened, [&said](const Result<void, LineFailure>& r) { said = r; });
    line.openForDial();
    const bool told = QTest::qWaitFor([&said] { return said.has_value(); }, Patience);
    QObject::disconnect(heard);
    return told ? *said
                : Result<void, LineFailure>(LineFailure{LineFailure::Kind::Unavailable, {}});
}

// Hangs up and waits until the line says it has; false if it never does.
bool hangUp(Line& line)
{
    QSignalSpy hungUp(&line, &Line::hungUp);
    line.hangUp();
    return !hungUp.isEmpty() || hungUp.wait(Patience);
}
const QString Number = QStringLiteral("(212) 555-0150");

} // namespace

Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Line::Progress)
Q_DECLARE_METATYPE(std::optional<LineFailure::Kind>)

class TestLineContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDialEndsAsTheFarEndSays_data();
    void aDialEndsAsTheFarEndSays();
    void anAbortMidWaitStillHangsUp_data();
    void anAbortMidWaitStillHangsUp();
    void theProgramEndingDuringACallHangsUp_data();
    void theProgramEndingDuringACallHangsUp();
    void theRegistryFindsALineByItsDevicesScheme_data();
    void theRegistryFindsALineByItsDevicesScheme();
};

void TestLineContract::aDialEndsAsTheFarEndSays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Case>("farEnd");
    QTest::addColumn<std::optional<LineFailure::Kind>>("openFailure");
    QTest::addColumn<Line::Progress>("progress");
    using K = LineFailure::Kind;
    using P = Line::Progress;
    for (const QString& kind : Kinds) {
        const QByteArray k = kind.toLatin1();
        QTest::addRow("%s, accepted", k.constData())
            << kind << Case::Accepts << std::optional<K>() << P::Accepted;
        QTest::addRow("%s, refused outright", k.constData())
            << kind << Case::RefusedOutright << std::optional<K>(K::Refused) << P::Waiting;
        QTest::addRow("%s, unavailable", k.constData())
            << kind << Case::Unavailable << std::optional<K>(K::Unavailable) << P::Waiting;
        // A modem has no word that fails a call: it waits for the user's abort.
        if (kind != u"modem")
            QTest::addRow("%s, the call fails", k.constData())
                << kind << Case::FailsTheCall << std::optional<K>() << P::Failed;
    }
}

// A line that cannot be taken says why, with the kind the cycle branches on,
// and leaves the far end untouched; a line taken gets the number, says how
// the call went, and is let go by its hang-up.
void TestLineContract::aDialEndsAsTheFarEndSays()
{
    QFETCH(QString, kind);
    QFETCH(Case, farEnd);
    QFETCH(std::optional<LineFailure::Kind>, openFailure);
    QFETCH(Line::Progress, progress);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    rig->arrange(farEnd);
    Line& line = rig->line();
    QVERIFY(!line.name().isEmpty());
    const Result<void, LineFailure> opened = openForDial(line);
    if (openFailure) {
        QVERIFY(!opened);
        QCOMPARE(opened.error().kind, *openFailure);
        QVERIFY(!opened.error().message.isEmpty());
        QVERIFY(rig->untouched());
        return;
    }
    QVERIFY(opened);
    line.dial(Number);
    QTRY_VERIFY_WITH_TIMEOUT(rig->dialReached(), Patience);
    // The modem tells its OK once, as it reads it, so the first answer is kept.
    Line::Progress said = Line::Progress::Waiting;
    const auto answered = [&line, &said] {
        if (said == Line::Progress::Waiting)
            said = line.progress();
        return said != Line::Progress::Waiting;
    };
    QTRY_VERIFY_WITH_TIMEOUT(answered(), Patience);
    QCOMPARE(said, progress);
    if (progress == Line::Progress::Failed)
        QVERIFY(!line.failureMessage().isEmpty());
    QVERIFY(hangUp(line));
    QVERIFY(rig->letGo());
}

void TestLineContract::anAbortMidWaitStillHangsUp_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : Kinds)
        QTest::newRow(kind.toLatin1()) << kind;
}

// The user gives up while the far end has the number and says nothing: the
// line is told, the call is not taken for accepted, and the hang-up lets the
// far end go all the same.
void TestLineContract::anAbortMidWaitStillHangsUp()
{
    QFETCH(QString, kind);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    rig->arrange(Case::NeverAnswers);
    Line& line = rig->line();
    QVERIFY(openForDial(line));
    line.dial(Number);
    QTRY_VERIFY_WITH_TIMEOUT(rig->dialReached(), Patience);
    line.abort();
    QCOMPARE(line.progress(), Line::Progress::Waiting);
    QVERIFY(hangUp(line));
    QVERIFY(rig->letGo());
    QVERIFY(rig->context.statuses.contains(line.hangUpText()) || kind == u"fake");
}

void TestLineContract::theProgramEndingDuringACallHangsUp_data()
{
    anAbortMidWaitStillHangsUp_data();
}

// Told to end while the far end has the number, the program still hangs up
// before it goes: the hang-up returns, and the far end is let go.
void TestLineContract::theProgramEndingDuringACallHangsUp()
{
    QFETCH(QString, kind);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    rig->arrange(Case::NeverAnswers);
    Line& line = rig->line();
    QVERIFY(openForDial(line));
    line.dial(Number);
    QTRY_VERIFY_WITH_TIMEOUT(rig->dialReached(), Patience);
    rig->context.programEnded = true;
    QVERIFY(hangUp(line));
    QVERIFY(rig->letGo());
}

void TestLineContract::theRegistryFindsALineByItsDevicesScheme_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("line");
    QTest::newRow("a serial device") << "/dev/ttyS0"
                                     << "serial";
    QTest::newRow("a path with a colon") << "/dev/serial/by-id/usb-FTDI_1:0"
                                         << "serial";
    QTest::newRow("a phone") << "bluetooth:00:1A:7D:DA:71:13"
                             << "phone";
    QTest::newRow("a third kind, registered") << "sip:100@pbx.example"
                                              << "third";
    QTest::newRow("a scheme in other case") << "Bluetooth:00:1A:7D:DA:71:13"
                                            << "serial";
    QTest::newRow("a scheme without a line") << "tel:+12125550150"
                                             << "serial";
}

// Each kind of line is registered once under its scheme; the port's device
// chooses among them at each dial, and the choice holds until the hang-up.
void TestLineContract::theRegistryFindsALineByItsDevicesScheme()
{
    QFETCH(QString, device);
    QFETCH(QString, line);
    TestLineContext context;
    context.settings.PortDevices = {{1, device}};
    FakeLine serial;
    serial.lineName = QStringLiteral("serial");
    FakeLine phone;
    phone.lineName = QStringLiteral("phone");
    FakeLine third;
    third.lineName = QStringLiteral("third");
    LineRegistry registry(context);
    registry.add({}, serial);
    registry.add(QStringLiteral("bluetooth"), phone);
    registry.add(QStringLiteral("sip"), third);

    QCOMPARE(registry.lineFor(device)->name(), line);
    QVERIFY(openForDial(registry));
    QCOMPARE(registry.name(), line);
    // Another device chosen meanwhile changes nothing until the hang-up.
    context.settings.PortDevices = {{1, QStringLiteral("sip:other")}};
    QVERIFY(hangUp(registry));
    const FakeLine& chosen = line == u"serial" ? serial : line == u"phone" ? phone : third;
    QCOMPARE(chosen.log, (QStringList{"open", "hang up"}));
}

QTEST_GUILESS_MAIN(TestLineContract)
#include "tst_linecontract.moc"
