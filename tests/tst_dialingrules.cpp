/*
 * Feeds telephone numbers, links and service codes to the dialing rules and compares what comes
 * back: the string to dial, a reason to doubt it, or a refusal. The data functions fill the table
 * rows, and the slots of the same name without the _data suffix run once per row. Numbers to be
 * dialed pass through the helper dialable(), which asks the linked rules and the module and checks
 * that the two agree, so a slot judges one result for both. Other slots cover reading and keeping
 * the rules in the settings file, the list of regions, and the international form for a phone.
 */
#include "dialing/LinkedDialingRules.h"
#include "dialing/ModuleDialingRules.h"
#include "platform/HandOver.h"
#include "platform/NumberCharacters.h"

#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

namespace {

// The number made dialable by the linked rules and by the module the program
// loads: both must give the same.
Result<DialableNumber> dialable(const DialingRules& rules, const QString& input)
{
    Result<DialableNumber> linked = LinkedDialingRules().toDialable(rules, input);
    const Result<DialableNumber> loaded = ModuleDialingRules().toDialable(rules, input);
    // QCOMPARE leaves the enclosing function with a bare return when it fails, which would not
    // compile in a function that returns a Result. The lambda gives it a void function to leave. A
    // mismatch is still recorded as a failure, and the caller goes on with the linked result.
    [&] {
        // A success is represented by its number and a refusal by its message, so one comparison
        // also catches the case where one engine dials what the other refuses.
        QCOMPARE(loaded ? loaded.value().number : loaded.error().message,
                 linked ? linked.value().number : linked.error().message);
        // A refusal has no doubt to read, so it counts as an empty one here, and value() is called
        // only on a success.
        QCOMPARE(loaded ? loaded.value().doubt : QString(),
                 linked ? linked.value().doubt : QString());
    }();
    return linked;
}

// The columns of a table of numbers and what is dialed for them, and a row
// of it: its name, the home region, the outside line, the input, the result.
auto dialedColumns()
{
    // The columns must exist before the first row is added, so a data function calls this first
    // and then uses the returned lambda. The column order here is the order in which the lambda
    // streams its values.
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("outsideLine");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("dialed");
    return [](const char* name, const char* home, const char* outside, const char* input,
              const char* dialed) {
        // Only the input is read as UTF-8, because some rows hold Arabic-Indic or Devanagari
        // digits. The other columns are plain ASCII, the dialed result included: the digits must
        // have been converted by then.
        QTest::newRow(name) << QString::fromLatin1(home) << QString::fromLatin1(outside)
                            << QString::fromUtf8(input) << QString::fromLatin1(dialed);
    };
}

} // namespace

class TestDialingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its data function by name, so renaming one without the other
    // leaves the slot without its rows and QFETCH without its columns.
    void convertsToWhatTheModemDials_data();
    void convertsToWhatTheModemDials();
    void dialsShortNumbersAsWritten_data();
    void dialsShortNumbersAsWritten();
    void dialsWhatItDoubtsWithTheReason_data();
    void dialsWhatItDoubtsWithTheReason();
    void refusesWhatIsNoNumber_data();
    void refusesWhatIsNoNumber();
    void readsTheRulesFromTheSettingsFile_data();
    void readsTheRulesFromTheSettingsFile();
    void aMissingSettingsFileGivesTheLocalesRegion();
    void keepsTheRulesInTheSettingsFile();
    void knowsItsRegions();
    void internationalFormForAPhone_data();
    void internationalFormForAPhone();
};

// These rows must come back with no doubt and no refusal. A number that is merely questionable
// belongs in dialsWhatItDoubtsWithTheReason_data() instead, or the empty-doubt check fails.
void TestDialingRules::convertsToWhatTheModemDials_data()
{
    const auto row = dialedColumns();
    // Global numbers: national form at home (with the trunk 1 in the North
    // American plan), the home region's international prefix abroad.
    row("global tel: at home, US", "US", "", "tel:+1-212-555-0100", "1 (212) 555-0100");
    // The same link as in the row before gets 00 in front here because the home region is DE. For
    // AU the prefix is 0011, and for a US home calling Britain it is 011, so the prefix follows
    // the home region and not the number.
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
    // A domain as context adds no digits, so the number is read as a national one of the home
    // region. The context +1-212 in the row before does add digits: 555-0100 becomes +1 212 555
    // 0100 and is then dialed from Germany as a foreign number.
    row("local tel: with a domain context", "DE", "", "tel:030-1234567;phone-context=example.com",
        "030 1234567");
    // Seven digits without an area code are neither refused nor doubted. They are dialed as
    // written, with no trunk 1 in front, since there is no area code for it to precede.
    row("local number too short for its area code", "US", "", "555-0100", "555-0100");
    // Separators and spellings.
    row("dots", "US", "", "tel:+1.212.555.0100", "1 (212) 555-0100");
    row("brackets", "US", "", "tel:+1-(212)-555-0100", "1 (212) 555-0100");
    // The escapes are decoded before the number is read: %2B is the plus sign and %20 a blank.
    row("percent-encoded blanks", "US", "", "tel:%2B1%20212%20555%200100", "1 (212) 555-0100");
    row("capital scheme", "US", "", "TEL:+1-212-555-0100", "1 (212) 555-0100");
    row("tel:// as some pages write it", "US", "", "tel://+1-212-555-0100", "1 (212) 555-0100");
    row("blanks around", "US", "", "  tel:+1-212-555-0100 \n", "1 (212) 555-0100");
    row("plain, as written", "US", "", "+1 (212) 555-0100", "1 (212) 555-0100");
    row("plain national", "US", "", "(212) 555-0100", "1 (212) 555-0100");
    // 00 is the German international prefix, so 0049 is read as +49, which is the home country,
    // and the number falls back to its national form. The same prefix with a US home is not
    // recognized; refusesWhatIsNoNumber_data() has that row.
    row("plain with the home international prefix", "DE", "", "0049 30 1234567", "030 1234567");
    // The bracketed 0 is dropped when the number is read, and the national form puts one trunk 0
    // back. Keeping both would give 0030 1234567.
    row("plain with the national prefix in brackets", "DE", "", "+49 (0)30 1234567", "030 1234567");
    // Letters stand for the digits on a telephone keypad: F3 L5 O6 W9 E3 R7 S7 gives 356-9377.
    row("letters of a vanity number", "US", "", "1-800-FLOWERS", "1 (800) 356-9377");
    row("home region in small letters", "us", "", "tel:+1-212-555-0100", "1 (212) 555-0100");
    // Extensions follow after a pause.
    row("tel: extension", "US", "", "tel:+1-212-555-0100;ext=123", "1 (212) 555-0100,123");
    // The parameter name is matched whatever its case, and separators inside the extension are
    // dropped, so EXT=1-23 is dialed as 123 after the pause.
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
    // The outside line goes in front of the finished string, after the international prefix has
    // been chosen: "0," and then "00 1 212-555-0100".
    row("outside line abroad", "DE", "0,", "tel:+1-212-555-0100", "0,00 1 212-555-0100");
    // A dial string after the number (pauses, then digits and tones for the
    // exchange's prompts) is dialed as written, each pause kept.
    row("pauses and a tone after the number", "US", "", "tel:+16465550100,,123456#",
        "1 (646) 555-0100,,123456#");
    // Blanks and hyphens after the pause are dropped while the pause, digits and tones stay, so ",
    // 12-34 *" becomes ",1234*". The main number keeps the blanks of its national form.
    row("pauses and a star, written with separators", "GB", "", "+44 20 7946 0018, 12-34 *",
        "020 7946 0018,1234*");
    row("pauses after the number and an outside line", "US", "9,", "tel:+16465550100,,123456#",
        "9,1 (646) 555-0100,,123456#");
    // The extension is dialed before the dial string although the link writes it last: ",12"
    // reaches the extension first, then ",,9#" answers its prompts.
    row("an extension, then a dial string", "US", "", "tel:+1-212-555-0100,,9#;ext=12",
        "1 (212) 555-0100,12,,9#");
    // An outside line comes first whatever the number is.
    row("a local number behind an outside line", "US", "9,", "555-0100", "9,555-0100");
}

// A row passes only if the number matches exactly, carries no doubt, and can travel through the
// hand-over.
void TestDialingRules::convertsToWhatTheModemDials()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, dialed);
    const DialingRules rules{home, outsideLine};
    const Result<DialableNumber> result = dialable(rules, input);
    // Comparing the message with an empty string prints the refusal when a row fails. It also
    // leaves the slot at that point, so value() below is never read from a refusal.
    QCOMPARE(result ? QString() : result.error().message, QString());
    const QString& number = result.value().number;
    QCOMPARE(number, dialed);
    QCOMPARE(result.value().doubt, QString());
    // The hand-over carries it; the directory editor would let every
    // character of it be typed but a dial string's #.
    QVERIFY(HandOver::isDialableNumber(number));
    // Characters below 32 are ruled out separately, so a control character fails here even where
    // NumberCharacterPasses would let it through.
    for (QChar c : number)
        QVERIFY2((NumberCharacterPasses(c.unicode()) && c.unicode() >= 32) || c == u'#',
                 qPrintable(number));
}

// Emergency and service numbers of the home region, and the star codes of
// its exchanges: dialed as written, digits, * and # only.
void TestDialingRules::dialsShortNumbersAsWritten_data()
{
    const auto row = dialedColumns();
    row("emergency, US", "US", "", "911", "911");
    row("emergency behind an outside line, US", "US", "9,", "911", "9,911");
    // 112 is accepted with a US home although 911 is the local number, but the reverse does not
    // hold: 911 with a GB home is refused as too short.
    row("the European emergency number in the US", "US", "", "112", "112");
    row("a service number, US", "US", "", "411", "411");
    row("a link to a service number", "US", "", "tel:988", "988");
    row("emergency, GB", "GB", "", "999", "999");
    row("emergency behind an outside line, GB", "GB", "9,", "999", "9,999");
    // Separators are dropped from a short number, so "1 1 2" is dialed as 112 and not with the
    // blanks that a longer number would keep.
    row("emergency with separators, GB", "GB", "", "1 1 2", "112");
    row("a non-emergency number, GB", "GB", "", "101", "101");
    row("emergency, Germany", "DE", "0,", "110", "0,110");
    row("a vertical service code, US", "US", "", "*86", "*86");
    row("a vertical service code behind an outside line", "US", "9,", "tel:*67", "9,*67");
    row("a star code, GB", "GB", "", "*43#", "*43#");
    // A number inside a star code is not formatted as a national number: the blank goes and the
    // digits, stars and hash stay in their order.
    row("a star code with a number, GB", "GB", "", "*21*01632 960000#", "*21*01632960000#");
    row("a hash code behind an outside line, GB", "GB", "9,", "#43#", "9,#43#");
}

// The outside line must stand in front of emergency numbers and star codes too, so 911 with "9,"
// is expected as 9,911.
void TestDialingRules::dialsShortNumbersAsWritten()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, dialed);
    const Result<DialableNumber> result = dialable(DialingRules{home, outsideLine}, input);
    QCOMPARE(result ? QString() : result.error().message, QString());
    QCOMPARE(result.value().number, dialed);
    QCOMPARE(result.value().doubt, QString());
    QVERIFY(HandOver::isDialableNumber(result.value().number));
}

// Numbers of the right shape that the rules' data does not know: made
// dialable as well as the rules can, with the reason to doubt them.
void TestDialingRules::dialsWhatItDoubtsWithTheReason_data()
{
    const auto row = dialedColumns();
    row("an unknown area code, US", "US", "", "+1-555-555-5555", "1 (555) 555-5555");
    row("an unknown area code behind an outside line", "US", "9,", "tel:+1-555-555-5555",
        "9,1 (555) 555-5555");
    // The doubt does not stop the usual conversion: the number still gets the British prefix 00
    // for a call abroad, just as a known one would.
    row("an unknown area code from GB", "GB", "", "+1-555-555-5555", "00 1 555-555-5555");
    row("an unused range, GB", "GB", "", "01632 960000", "01632 960000");
    row("an unused mobile range behind an outside line, GB", "GB", "9,", "07700 900123",
        "9,07700 900123");
    row("an unused range from the US", "US", "", "+44 1632 960000", "011 44 1632 960000");
}

void TestDialingRules::dialsWhatItDoubtsWithTheReason()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, dialed);
    const Result<DialableNumber> result = dialable(DialingRules{home, outsideLine}, input);
    QCOMPARE(result ? QString() : result.error().message, QString());
    QCOMPARE(result.value().number, dialed);
    // The doubt quotes the input as it was given, scheme and separators included and without the
    // outside line. For "tel:+1-555-555-5555" behind "9," it names the link, while the dialed
    // string is "9,1 (555) 555-5555".
    QCOMPARE(result.value().doubt,
             u'"' + input + u'"' +
                 QStringLiteral(" is in an area code or number range that the dialing rules "
                                "do not know."));
}

// The refusal column holds the whole message, because the test compares it word for word. A change
// of wording in the rules must be matched here.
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
    // Blanks at the ends are cut first, which leaves nothing to quote, so this message names no
    // input.
    QTest::newRow("nothing") << "US"
                             << ""
                             << "   "
                             << "No telephone number was given.";
    QTest::newRow("the scheme alone") << "US"
                                      << ""
                                      << "tel:" << u"\"tel:\"" + notANumber;
    const QString tooShort = QStringLiteral(" is too short for a telephone number.");
    const QString tooLong = QStringLiteral(" is too long for a telephone number of its country.");
    const QString noArea = QStringLiteral(
        " is not a valid number in its country (no such area code, or a wrong length for it).");
    QTest::newRow("too short") << "US"
                               << ""
                               << "12" << u"\"12\"" + tooShort;
    // The neighbour 999 is dialed with the same home and outside line. Three digits pass only when
    // they are a known short number of the region.
    QTest::newRow("too short, and no service number") << "GB"
                                                      << "9,"
                                                      << "998" << u"\"998\"" + tooShort;
    QTest::newRow("too short after the country code") << "US"
                                                      << ""
                                                      << "+44 20" << u"\"+44 20\"" + tooShort;
    QTest::newRow("too long for its country")
        << "US"
        << ""
        << "tel:+1-212-555-0100-9999" << u"\"tel:+1-212-555-0100-9999\"" + tooLong;
    // The context is put in front of the number: 914 555 and then 863 1234 make 13 digits after
    // the country code, where the North American plan has 10.
    QTest::newRow("a context that makes it too long")
        << "US"
        << ""
        << "tel:863-1234;phone-context=+1-914-555"
        << u"\"tel:863-1234;phone-context=+1-914-555\"" + tooLong;
    // With a US home the international prefix is 011, so 00 is not taken as one. The 13 digits are
    // then read as a national number and are too many.
    QTest::newRow("a foreign international prefix, too long")
        << "US"
        << ""
        << "00 49 30 1234567" << u"\"00 49 30 1234567\"" + tooLong;
    // One digit shorter than 020 7946 0018, which is dialed. The area code exists, so the message
    // is about the length it allows.
    QTest::newRow("a length its area code has not")
        << "GB"
        << ""
        << "020 7946 001" << u"\"020 7946 001\"" + noArea;
    QTest::newRow("no such country code") << "US"
                                          << ""
                                          << "+999 1234 5678"
                                          << "\"+999 1234 5678\" has no such country code.";
    QTest::newRow("an area code that cannot be, US")
        << "US"
        << ""
        << "030 1234567" << u"\"030 1234567\"" + noArea;
    QTest::newRow("an area code that cannot be, behind an outside line")
        << "US"
        << "9,"
        << "tel:+1-123-456-7890" << u"\"tel:+1-123-456-7890\"" + noArea;
    QTest::newRow("a text-message code")
        << "US"
        << ""
        << "24273"
        << "\"24273\" is a text-message service, which cannot be called.";
    QTest::newRow("a service number of another country")
        << "US"
        << ""
        << "+44 999"
        << "\"+44 999\" can be dialed only inside its own country.";
    QTest::newRow("a freephone number closed to callers abroad")
        << "US"
        << ""
        << "+61 1800 123 456"
        << "\"+61 1800 123 456\" cannot be dialed from outside its own country.";
    // Star codes belong to the region: *86 is dialed in the US and refused here, and *43# is
    // dialed in GB and refused in the US row that follows.
    QTest::newRow("a star code the region's exchanges do not take")
        << "GB"
        << ""
        << "*86"
        << "\"*86\" is no service code that can be dialed in GB.";
    QTest::newRow("a star code of another form, US")
        << "US"
        << "9,"
        << "*43#"
        << "\"*43#\" is no service code that can be dialed in US.";
    QTest::newRow("letters after the pauses")
        << "US"
        << ""
        << "tel:+16465550100,,PIN" << u"\"tel:+16465550100,,PIN\"" + notANumber;
    // The 41 digits after the comma are one more than the limit named in the message. The check
    // concerns what follows the number, since the number itself is valid.
    QTest::newRow("a dial string longer than a modem dials")
        << "US"
        << ""
        << "+16465550100," + QString(41, u'1')
        << "\"+16465550100,111111111111111111111111...\" has more after its number than a "
           "modem dials (40 characters).";
    QTest::newRow("an extension of letters")
        << "US"
        << ""
        << "tel:+1-212-555-0100;ext=abc" << u"\"tel:+1-212-555-0100;ext=abc\"" + notANumber;
    // The line end is shown as a blank in the quotation, so the message stays on one line whatever
    // the input holds.
    QTest::newRow("a line end inside")
        << "US"
        << ""
        << "+12125550100\nTAKEN" << u"\"+12125550100 TAKEN\"" + notANumber;
    // The quotation is cut to 37 characters and three dots, 40 in all, so a long input cannot
    // swell the message.
    QTest::newRow("a long text is quoted shortened")
        << "US"
        << ""
        << "this is certainly not any kind of telephone number"
        << u"\"this is certainly not any kind of tel...\"" + notANumber;
    // This input is refused with a message of its own that does not quote it, not even shortened.
    QTest::newRow("overlong input")
        << "US"
        << "" << QString(257, u'1') << "That is too long to be a telephone number.";
    // The context +1 gives a country but no area code, so seven digits cannot be completed to a
    // number that can be reached from Germany.
    QTest::newRow("local-only number abroad")
        << "DE"
        << ""
        << "tel:555-0100;phone-context=+1"
        << "\"tel:555-0100;phone-context=+1\" can be dialed only inside its own area.";
    QTest::newRow("emergency number of the US, GB") << "GB"
                                                    << ""
                                                    << "911" << u"\"911\"" + tooShort;
    // The number is in full international form, yet a home region is still needed here, because it
    // decides between national form and a prefix for abroad. The refusal tells the user both ways
    // to set one.
    QTest::newRow("no home region")
        << ""
        << ""
        << "tel:+1-212-555-0100"
        << "Tarnivel does not know your home region. Choose it in Dialing Rules in Tarnivel's "
           "window menu (Alt+Space), "
           "or add a line such as HomeRegion=US (your country's code) under [Tarnivel] in the "
           "settings file /home/ann/.local/share/tarnivel/TARNIVEL.INI.";
    QTest::newRow("no such home region")
        << "XY"
        << ""
        << "tel:+1-212-555-0100"
        << "HomeRegion=XY in the settings file /home/ann/.local/share/tarnivel/TARNIVEL.INI is "
           "not a region code such as US or DE.";
    QTest::newRow("outside line a modem cannot dial")
        << "US"
        << "9;"
        << "tel:+1-212-555-0100"
        << "OutsideLine=9; in the settings file /home/ann/.local/share/tarnivel/TARNIVEL.INI "
           "holds characters that a modem cannot dial.";
}

void TestDialingRules::refusesWhatIsNoNumber()
{
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    QFETCH(QString, input);
    QFETCH(QString, refusal);
    // The messages that send the user to the settings file name where it is.
    const DialingRules rules{home, outsideLine,
                             QStringLiteral("/home/ann/.local/share/tarnivel/TARNIVEL.INI")};
    const Result<DialableNumber> result = dialable(rules, input);
    // The text for a failed check reads value() only when there is a result, so it can name the
    // number that should have been refused without touching the value of a refusal.
    QVERIFY2(!result, qPrintable(result ? result.value().number : QString()));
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
    // Section and key names match in any case, blanks around the equals sign and at the line's end
    // are cut, and the region comes back in capitals: " gb " becomes GB.
    QTest::newRow("blanks and small letters")
        << QByteArray("[tarnivel]\r\nhomeregion = gb \r\n") << "GB"
        << "";
    QTest::newRow("missing keys take the default region")
        << QByteArray("[Tarnivel]\r\nCommPort=2\r\n") << "FR"
        << "";
    QTest::newRow("an empty region takes the default")
        << QByteArray("[Tarnivel]\r\nHomeRegion=\r\n") << "FR"
        << "";
    // A HomeRegion under [Ports] is ignored even though [Tarnivel] follows it without one, so the
    // default applies.
    QTest::newRow("another section's keys do not count")
        << QByteArray("[Ports]\r\nHomeRegion=DE\r\n[Tarnivel]\r\n") << "FR"
        << "";
}

void TestDialingRules::readsTheRulesFromTheSettingsFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, home);
    QFETCH(QString, outsideLine);
    // The default is passed in small letters while the rows expect FR, which shows that it is put
    // into capitals just like a region read from the file.
    const DialingRules rules = DialingRules::fromSettings(contents, QStringLiteral("fr"));
    QCOMPARE(rules.homeRegion, home);
    QCOMPARE(rules.outsideLine, outsideLine);
}

void TestDialingRules::aMissingSettingsFileGivesTheLocalesRegion()
{
    QTemporaryDir dir;
    const DialingRules missing =
        DialingRules::fromSettingsFile(dir.filePath(QStringLiteral("TARNIVEL.INI")));
    // The expected region is asked for at run time, since it depends on the locale of the machine
    // that runs the test.
    QCOMPARE(missing.homeRegion, DialingRules::localeRegion());
    QVERIFY(missing.outsideLine.isEmpty());
    // A folder in the file's place is no settings file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("TARNIVEL.INI")));
    // The folder takes the very path that was missing above, so it may be made only after the
    // first reading. It must give the same default and not an error.
    QCOMPARE(
        DialingRules::fromSettingsFile(dir.filePath(QStringLiteral("TARNIVEL.INI"))).homeRegion,
        DialingRules::localeRegion());
}

// The rules set from a window are kept in the settings file, beside every
// other line of it, and read back as they were set.
void TestDialingRules::keepsTheRulesInTheSettingsFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    // The file starts with a region but no outside line, so keeping the rules has to replace one
    // key and add another, with a second section behind them that must stay whole.
    const QByteArray before = "[Tarnivel]\r\nCommPort=2\r\nHomeRegion=US\r\n[Ports]\r\n"
                              "COM1=/dev/ttyUSB0\r\n";
    QVERIFY(writeBytes(ini, before));

    QVERIFY(DialingRules::keep(ini, QStringLiteral("de"), QStringLiteral("0,")));
    const DialingRules kept = DialingRules::fromSettingsFile(ini);
    QCOMPARE(kept.homeRegion, "DE");
    QCOMPARE(kept.outsideLine, "0,");
    QCOMPARE(kept.settingsFile, ini);
    // HomeRegion changes in its own place, OutsideLine is added at the end of [Tarnivel] and
    // before [Ports], and the other lines and the CRLF line ends stay as they were. Added after
    // [Ports], it would not be read back.
    QCOMPARE(readBytes(ini), QByteArray("[Tarnivel]\r\nCommPort=2\r\nHomeRegion=DE\r\n"
                                        "OutsideLine=0,\r\n[Ports]\r\nCOM1=/dev/ttyUSB0\r\n"));

    // What a modem cannot dial, or a region that is no code, is not written.
    for (const auto& [region, outside] :
         {std::pair{QStringLiteral("GB"), QStringLiteral("9;")},
          std::pair{QStringLiteral("GB"), QStringLiteral("9\r\nCommPort=1")},
          std::pair{QStringLiteral("G\nB"), QString()},
          std::pair{QStringLiteral("GB"), QString(DialingRules::MaxOutsideLine + 1, u'9')}}) {
        // The pairs cover a character that cannot be dialed, line breaks in either value, and an
        // outside line one character over MaxOutsideLine. A line break let through would write a
        // further line, here CommPort=1, into the settings.
        QVERIFY2(!DialingRules::keep(ini, region, outside), qPrintable(region + outside));
        // The region must still be DE after a refusal. GB in the file would mean that a valid
        // region had been written before its outside line was checked.
        QCOMPARE(DialingRules::fromSettingsFile(ini).homeRegion, "DE");
    }
}

// The regions a user can choose are those both kinds of rules know.
void TestDialingRules::knowsItsRegions()
{
    const QStringList linked = LinkedDialingRules().regions();
    // The lists are compared in order as well, so both engines must sort their regions alike.
    QCOMPARE(ModuleDialingRules().regions(), linked);
    for (const char* code : {"US", "DE", "GB", "JP", "BR"})
        QVERIFY2(linked.contains(QLatin1String(code)), code);
    for (const QString& code : linked)
        QVERIFY2(code.size() == 2 && code == code.toUpper(), qPrintable(code));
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
    // The refusal defaults to an empty string, which means that a form is expected. Rows that
    // expect a refusal leave the form empty and give a part of the message.
    auto row = [](const char* name, const char* home, const char* outside, const char* held,
                  const char* international, const char* refusal = "") {
        QTest::newRow(name) << QString::fromLatin1(home) << QString::fromLatin1(outside)
                            << QString::fromLatin1(held) << QString::fromLatin1(international)
                            << QString::fromLatin1(refusal);
    };
    row("national, US", "US", "", "(212) 555-0150", "+12125550150");
    row("long distance with its trunk 1", "US", "", "1 (212) 555-0150", "+12125550150");
    // 011 is removed as the home region's international prefix, which leaves 49 as the country
    // code.
    row("from the US abroad", "US", "", "011 49 30 1234567", "+49301234567");
    row("national, DE", "DE", "", "030 1234567", "+49301234567");
    // The outside line is cut from the front together with its comma, so that comma does not count
    // as a pause. In the row with ",42" the comma stands after the number and causes a refusal.
    row("the outside line dropped", "DE", "0,", "0,030 1234567", "+49301234567");
    // A modem may dial these seven digits as a local call, as convertsToWhatTheModemDials_data()
    // has it, but without an area code they have no international form.
    row("seven digits without an area", "US", "", "555-0102", "", "is not a telephone number.");
    row("a pause", "US", "", "(212) 555-0150,42", "", "holds a pause (,), which a phone cannot");
    row("a service code", "US", "", "*69", "", "is not a telephone number.");
    row("no home region", "", "", "(212) 555-0150", "", "is not a telephone number.");
    // A number that brings its own country code needs no home region here, unlike in toDialable(),
    // which refuses it without one.
    row("no home region, international form", "", "", "+1 (212) 555-0150", "+12125550150");
    row("no home region, a link", "", "", "tel:+1-212-555-0150", "+12125550150");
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
    // The casts give both pointers the type of the common base, without which the list in braces
    // would have no single element type. The engines are named objects above, so the pointers stay
    // valid through the loop.
    for (const DialingRulesEngine* engine : {static_cast<const DialingRulesEngine*>(&linked),
                                             static_cast<const DialingRulesEngine*>(&module)}) {
        const Result<QString> result = engine->toInternational(rules, held);
        // A refusal is compared as an empty form, so a row that expects one fails if a number
        // comes back, and a row that expects a number fails on a refusal.
        QCOMPARE(result ? result.value() : QString(), international);
        if (!refusal.isEmpty())
            QVERIFY2(!result && result.error().message.contains(refusal),
                     qPrintable(result ? result.value() : result.error().message));
    }
}

QTEST_GUILESS_MAIN(TestDialingRules)
#include "tst_dialingrules.moc"
