#include "settings/SettingsStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "TestFiles.h"

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachSetterWritesItsKeyAtOnce_data();
    void eachSetterWritesItsKeyAtOnce();
    void keysReadAtEachUseSeeAHandEdit();
};

using Change = std::function<void(SettingsStore&)>;

void TestSettingsStore::eachSetterWritesItsKeyAtOnce_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("flag on is -1") << Change([](SettingsStore& s) { s.setAlwaysOnTop(true); })
                                   << QByteArray("AlwaysOnTop") << QByteArray("AlwaysOnTop=-1");
    QTest::newRow("flag off is 0") << Change([](SettingsStore& s) { s.setMinimizeOnUse(false); })
                                   << QByteArray("MinimizeOnUse") << QByteArray("MinimizeOnUse= 0");
    QTest::newRow("speakerphone") << Change([](SettingsStore& s) { s.setSpeakerphone(true); })
                                  << QByteArray("Speakerphone") << QByteArray("Speakerphone=-1");
    QTest::newRow("bold font off") << Change([](SettingsStore& s) { s.setBoldFont(false); })
                                   << QByteArray("BoldFont") << QByteArray("BoldFont= 0");
    QTest::newRow("number") << Change([](SettingsStore& s) { s.setDialWaitSecs(7); })
                            << QByteArray("DialWaitSecs") << QByteArray("DialWaitSecs= 7");
    QTest::newRow("port's device") << Change([](SettingsStore& s) {
        QVERIFY(s.setPortDevice(3, QStringLiteral("/dev/ttyUSB0")));
    }) << QByteArray("COM3") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0");
    QTest::newRow("home region") << Change([](SettingsStore& s) { QVERIFY(s.setHomeRegion("DE")); })
                                 << QByteArray("HomeRegion") << QByteArray("HomeRegion=DE");
}

void TestSettingsStore::eachSetterWritesItsKeyAtOnce()
{
    QFETCH(Change, change);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    // A line the store does not own, with its own line end, stays as it is.
    const QByteArray before = "; mine\n[Tarnivel]\r\nCallLog=off\n";
    QVERIFY(writeBytes(ini, before));
    SettingsStore store(ini);
    store.load();
    QSignalSpy changed(&store, &SettingsStore::changed);
    change(store);
    const QByteArray after = readBytes(ini);
    QVERIFY2(after.startsWith(before), after.constData());
    QVERIFY2(after.contains(QByteArray(line + "\r\n")), after.constData());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toByteArray(), key);
    // The value holds in memory as written.
    QCOMPARE(ParseSettings(after).DialWaitSecs, store.values().DialWaitSecs);
    QCOMPARE(ParseSettings(after).PortDevices, store.values().PortDevices);
}

void TestSettingsStore::keysReadAtEachUseSeeAHandEdit()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("TARNIVEL.INI"));
    QVERIFY(writeBytes(ini, "[Tarnivel]\r\nDialWaitSecs=5\r\nHomeRegion=us\r\n"));
    SettingsStore store(ini);
    store.load();
    QCOMPARE(store.readAtEachUse().homeRegion, QStringLiteral("us"));
    QVERIFY(store.readAtEachUse().callLog);
    // Edited by hand while the program runs.
    QVERIFY(writeBytes(ini, "[Tarnivel]\r\nDialWaitSecs=2\r\nHomeRegion=FR\r\nOutsideLine=9,\r\n"
                            "CallLog=no\r\n"));
    const SettingsStore::ReadAtEachUse now = store.readAtEachUse();
    QCOMPARE(now.homeRegion, QStringLiteral("FR"));
    QCOMPARE(now.outsideLine, QStringLiteral("9,"));
    QVERIFY(!now.callLog);
    // The values read once at start-up stay as they were read.
    QCOMPARE(store.values().DialWaitSecs, 5);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
