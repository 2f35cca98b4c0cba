#include "dialing/LinkedDialingRules.h"
#include "dialing/ModuleDialingRules.h"
#include "platform/NumberCharacters.h"

#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

class TestDialingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsToWhatTheModemDials_data();
    void convertsToWhatTheModemDials();
    void refusesWhatIsNoNumber_data();
    void refusesWhatIsNoNumber();
    void readsTheRulesFromTheSettingsFile_data();
    void readsTheRulesFromTheSettingsFile();
    void aMissingSettingsFileGivesTheLocalesRegion();
    void internationalFormForAPhone_data();
    void internationalFormForAPhone();
};

void TestDialingRules::convertsToWhatTheModemDials_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("dialed");

    auto row = [](const char* name, const char* home, const char* outside, const char* input,
                  const char* dialed) {
        QTest::newRow(name) << QString::fromLatin1(home) << QString::fromLatin1(outside)
                            << QString::fromUtf8(input) << QString::fromLatin1(dialed);
    };
    // Global numbers: national form at home (with the trunk 1 in the North
    // American plan), the home region's international prefix abroad.
    row("global tel: at home, US", "US", "", "tel:+1-212-555-0100", "1 (212) 555-0100");
    row("global tel: from Germany", "DE", "", "tel:+1-212-555-0100", "00 1 212-555-0100");
    row("global tel: from Australia", "AU", "", "tel:+1-212-555-0100", "0011 1 212-555-0100");
    row("global tel: from the US abroad", "US", "", "tel:+44-20-7946-0018", "011 44 20 7946 0018");
    row("global tel: at home, Germany", "DE", "", "tel:+49-30-1234567", "030 1234567");
    row("Canada from the US shares the plan", "US", "", "tel:+1-416-555-0100", "1 (416) 555-0100");
    // A prefix that waits for a second dial tone (8~10) pauses instead.
    row("second dial tone becomes a pause", "BY", "", "tel:+1-212-555-0100", "8,10 1 212-555-0100");
    // Local numbers.
    row("local tel: with a global context", "DE", "", "tel:555-0100;phone-context=+1-212",
        "00 1 212-555-0100");
    row("local tel: with a domain context", "DE", "", "tel:030-1234567;phone-context=example.com",
        "030 1234567");
    row("local number too short for its area code", "US", "", "555-0100", "555-0100");
    // Separators and spellings.
    row("dots", "US", "", "tel:+1.212.555.0100", "1 (212) 555-0100");
    row("brackets", "US", "", "tel:+1-(212)-555-0100", "1 (212) 555-0100");
    row("percent-encoded blanks", "US", "", "tel:%2B1%20212%20555%200100", "1 (212) 555-0100");
    row("capital scheme", "US", "", "TEL:+1-212-555-0100", "1 (212) 555-0100");
    row("tel:// as some pages write it", "US", "", "tel://+1-212-555-0100", "1 (212) 555-0100");
    row("blanks around", "US", "", "  tel:+1-212-555-0100 \n", "1 (212) 555-0100");
    row("plain, as written", "US", "", "+1 (212) 555-0100", "1 (212) 555-0100");
    row("plain national", "US", "", "(212) 555-0100", "1 (212) 555-0100");
    row("plain with the home international prefix", "DE", "", "0049 30 1234567", "030 1234567");
    row("plain with the national prefix in brackets", "DE", "", "+49 (0)30 1234567", "030 1234567");
    row("letters of a vanity number", "US", "", "1-800-FLOWERS", "1 (800) 356-9377");
    row("home region in small letters", "us", "", "tel:+1-212-555-0100", "1 (212) 555-0100");
    // Extensions follow after a pause.
    row("tel: extension", "US", "", "tel:+1-212-555-0100;ext=123", "1 (212) 555-0100,123");
    row("tel: extension with separators", "US", "", "tel:+1-212-555-0100;EXT=1-23",
        "1 (212) 555-0100,123");
    row("written extension", "US", "", "+1 212 555 0100 ext. 42", "1 (212) 555-0100,42");
    // Digits of other scripts are dialed as the ASCII digits they stand for.
    row("written extension in Arabic-Indic digits", "US", "",
        "+1 212 555 0100 ext. \u0661\u0662\u0663", "1 (212) 555-0100,123");
    row("tel: extension in Devanagari digits", "US", "", "tel:+1-212-555-0100;ext=\u0967\u0968",
        "1 (212) 555-0100,12");
    row("number in Arabic-Indic digits", "US", "",
        "+\u0661 \u0662\u0661\u0662 \u0665\u0665\u0665 \u0660\u0661\u0660\u0660",
        "1 (212) 555-0100");
    row("other parameters are dropped", "US", "", "tel:+1-212-555-0100;isub=1234;foo=bar",
        "1 (212) 555-0100");
    // The outside-line prefix goes in front of every number.
    row("outside line at home", "US", "9,", "tel:+1-212-555-0100", "9,1 (212) 555-0100");
    row("outside line abroad", "DE", "0,", "tel:+1-212-555-0100", "0,00 1 212-555-0100");
}

void TestDialingRules::convertsToWhatTheModemDials()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, dialed);
    const DialingRules rules{home, outsideLine};
    const Result<QString> result = LinkedDialingRules().toDialable(rules, input);
    QCOMPARE(result ? QString() : result.error().message, QString());
    const QString& number = result.value();
    QCOMPARE(number, dialed);
    // The directory editor would let every character of it be typed.
    for (QChar c : number)
        QVERIFY2(NumberCharacterPasses(c.unicode()) && c.unicode() >= 32, qPrintable(number));
}

void TestDialingRules::refusesWhatIsNoNumber_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("refusal");

    const QString notANumber = QStringLiteral(" is not a telephone number.");
    QTest::newRow("a word") << "US"
                            << ""
                            << "hello" << u"\"hello\"" + notANumber;
    QTest::newRow("a script") << "US"
                              << ""
                              << "tel:javascript:alert(1)"
                              << u"\"tel:javascript:alert(1)\"" + notANumber;
    QTest::newRow("nothing") << "US"
                             << ""
                             << "   "
                             << "No telephone number was given.";
    QTest::newRow("the scheme alone") << "US"
                                      << ""
                                      << "tel:" << u"\"tel:\"" + notANumber;
    QTest::newRow("too short") << "US"
                               << ""
                               << "12" << u"\"12\"" + notANumber;
    QTest::newRow("too long for its country")
        << "US"
        << ""
        << "tel:+1-212-555-0100-9999" << u"\"tel:+1-212-555-0100-9999\"" + notANumber;
    QTest::newRow("a context that makes it too long")
        << "US"
        << ""
        << "tel:863-1234;phone-context=+1-914-555"
        << u"\"tel:863-1234;phone-context=+1-914-555\"" + notANumber;
    QTest::newRow("no such country code") << "US"
                                          << ""
                                          << "+999 1234 5678" << u"\"+999 1234 5678\"" + notANumber;
    QTest::newRow("a foreign international prefix")
        << "US"
        << ""
        << "00 49 30 1234567" << u"\"00 49 30 1234567\"" + notANumber;
    QTest::newRow("an extension of letters")
        << "US"
        << ""
        << "tel:+1-212-555-0100;ext=abc" << u"\"tel:+1-212-555-0100;ext=abc\"" + notANumber;
    QTest::newRow("a line end inside")
        << "US"
        << ""
        << "+12125550100\nTAKEN" << u"\"+12125550100 TAKEN\"" + notANumber;
    QTest::newRow("a long text is quoted shortened")
        << "US"
        << ""
        << "this is certainly not any kind of telephone number"
        << u"\"this is certainly not any kind of tel...\"" + notANumber;
    QTest::newRow("overlong input")
        << "US"
        << "" << QString(257, u'1') << "That is too long to be a telephone number.";
    QTest::newRow("local-only number abroad")
        << "DE"
        << ""
        << "tel:555-0100;phone-context=+1"
        << "\"tel:555-0100;phone-context=+1\" can be dialed only inside its own area.";
    QTest::newRow("no home region")
        << ""
        << ""
        << "tel:+1-212-555-0100"
        << "Tarnivel does not know your home region. Set it in the settings file "
           "TARNIVEL.INI, for example HomeRegion=US.";
    QTest::newRow("no such home region")
        << "XY"
        << ""
        << "tel:+1-212-555-0100"
        << "HomeRegion=XY in the settings file TARNIVEL.INI is not a region code such as US "
           "or DE.";
    QTest::newRow("outside line a modem cannot dial")
        << "US"
        << "9;"
        << "tel:+1-212-555-0100"
        << "OutsideLine=9; in the settings file TARNIVEL.INI holds characters that a modem "
           "cannot dial.";
}

void TestDialingRules::refusesWhatIsNoNumber()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, refusal);
    const Result<QString> result =
        LinkedDialingRules().toDialable(DialingRules{home, outsideLine}, input);
    QVERIFY2(!result, qPrintable(result ? result.value() : QString()));
    QCOMPARE(result.error().message, refusal);
}

void TestDialingRules::readsTheRulesFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");

    QTest::newRow("both keys") << QByteArray("[Tarnivel]\r\nHomeRegion=DE\r\nOutsideLine=0,\r\n")
                               << "DE"
                               << "0,";
    QTest::newRow("blanks and small letters")
        << QByteArray("[tarnivel]\r\nhomeregion = gb \r\n") << "GB"
        << "";
    QTest::newRow("missing keys take the default region")
        << QByteArray("[Tarnivel]\r\nCommPort=2\r\n") << "FR"
        << "";
    QTest::newRow("an empty region takes the default")
        << QByteArray("[Tarnivel]\r\nHomeRegion=\r\n") << "FR"
        << "";
    QTest::newRow("another section's keys do not count")
        << QByteArray("[Ports]\r\nHomeRegion=DE\r\n[Tarnivel]\r\n") << "FR"
        << "";
}

void TestDialingRules::readsTheRulesFromTheSettingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    const DialingRules rules = DialingRules::fromSettings(contents, QStringLiteral("fr"));
    QCOMPARE(rules.homeRegion, home);
    QCOMPARE(rules.outsideLine, outsideLine);
}

void TestDialingRules::aMissingSettingsFileGivesTheLocalesRegion()
{
    QTemporaryDir dir;
    const DialingRules missing =
        DialingRules::fromSettingsFile(dir.filePath(QStringLiteral("TARNIVEL.INI")));
    QCOMPARE(missing.homeRegion, DialingRules::localeRegion());
    QVERIFY(missing.outsideLine.isEmpty());
    // A folder in the file's place is no settings file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("TARNIVEL.INI")));
    QCOMPARE(
        DialingRules::fromSettingsFile(dir.filePath(QStringLiteral("TARNIVEL.INI"))).homeRegion,
        DialingRules::localeRegion());
}

// What a mobile phone dials for a directory entry, from the linked rules and
// from the module the program loads alike; an empty form is a refusal.
void TestDialingRules::internationalFormForAPhone_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("international");
    QTest::addColumn<QString>("refusal");
    auto row = [](const char* name, const char* home, const char* outside, const char* held,
                  const char* international, const char* refusal = "") {
        QTest::newRow(name) << QString::fromLatin1(home) << QString::fromLatin1(outside)
                            << QString::fromLatin1(held) << QString::fromLatin1(international)
                            << QString::fromLatin1(refusal);
    };
    row("national, US", "US", "", "(212) 555-0150", "+12125550150");
    row("long distance with its trunk 1", "US", "", "1 (212) 555-0150", "+12125550150");
    row("from the US abroad", "US", "", "011 49 30 1234567", "+49301234567");
    row("national, DE", "DE", "", "030 1234567", "+49301234567");
    row("the outside line dropped", "DE", "0,", "0,030 1234567", "+49301234567");
    row("seven digits without an area", "US", "", "555-0102", "", "is not a telephone number.");
    row("a pause", "US", "", "(212) 555-0150,42", "", "holds a pause (,), which a phone cannot");
    row("a service code", "US", "", "*69", "", "is not a telephone number.");
    row("no home region", "", "", "(212) 555-0150", "", "is not a telephone number.");
}

void TestDialingRules::internationalFormForAPhone()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, held);
    QFETCH(QString, international);
    QFETCH(QString, refusal);
    const DialingRules rules{home, outsideLine};
    const LinkedDialingRules linked;
    const ModuleDialingRules module;
    for (const DialingRulesEngine* engine : {static_cast<const DialingRulesEngine*>(&linked),
                                             static_cast<const DialingRulesEngine*>(&module)}) {
        const Result<QString> result = engine->toInternational(rules, held);
        QCOMPARE(result ? result.value() : QString(), international);
        if (!refusal.isEmpty())
            QVERIFY2(!result && result.error().message.contains(refusal),
                     qPrintable(result ? result.value() : result.error().message));
    }
}

QTEST_GUILESS_MAIN(TestDialingRules)
#include "tst_dialingrules.moc"
