// Who holds the Hands-Free role, read from a process folder built as /proc
// shows it, and what the user is told to change for each holder.

#include "platform/HandsFreeRole.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unistd.h>

using HandsFreeRole::Holder;

namespace {

// The switch has no default, so a compiler can warn when a holder is added here without a name.
// holderNamed() reads the same words backwards, which keeps the two directions in step.
QString nameOf(Holder holder)
{
    switch (holder) {
    case Holder::Ofono:
        return QStringLiteral("ofono");
    case Holder::WirePlumber04:
        return QStringLiteral("WirePlumber 0.4");
    case Holder::WirePlumber05:
        return QStringLiteral("WirePlumber 0.5");
    case Holder::MediaSession:
        return QStringLiteral("pipewire-media-session");
    case Holder::PulseAudio:
        return QStringLiteral("PulseAudio");
    }
    // Reached only by a value that is none of the enumerators above.
    return QStringLiteral("?");
}

QStringList namesOf(const QList<Holder>& holders)
{
    QStringList names;
    for (const Holder holder : holders)
        names << nameOf(holder);
    return names;
}

// Finds the holder by asking nameOf() about each one in turn. A new holder has to join this list
// too, or a row that names it ends in qFatal().
Holder holderNamed(const QString& name)
{
    for (const Holder holder : {Holder::Ofono, Holder::WirePlumber04, Holder::WirePlumber05,
                                Holder::MediaSession, Holder::PulseAudio}) {
        if (nameOf(holder) == name)
            return holder;
    }
    // qFatal() ends the program, so nothing needs to be returned after it.
    qFatal("no holder named %s", qPrintable(name));
}

// A process as /proc shows it: its folder, the name in its comm file and one
// line of its memory map.
struct Process
{
    QString folder;
    QByteArray comm;
    QByteArray mapped;
};

// Counts a short write as a failure. The file closes when the QFile goes out of scope, so its
// bytes are on disk before the caller goes on to read the folder.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The columns of a maps line that stand before the path: address range, permissions, offset,
// device and inode. The trailing space lets a path be appended directly.
const QByteArray Library = "7f3c2a1e4000-7f3c2a1f6000 r-xp 00020000 08:02 1183 ";

} // namespace

// The macro specializes a Qt template, so it stands at global scope, after the unnamed namespace
// has closed. It lets lists of Process travel as a column of test data.
Q_DECLARE_METATYPE(Process)

class TestHandsFreeRole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdersAreTheUsersRunningAudioServers_data();
    void holdersAreTheUsersRunningAudioServers();
    void adviceSaysExactlyWhatToChange_data();
    void adviceSaysExactlyWhatToChange();
};

void TestHandsFreeRole::holdersAreTheUsersRunningAudioServers_data()
{
    QTest::addColumn<QList<Process>>("processes");
    QTest::addColumn<bool>("ofono");
    QTest::addColumn<bool>(
        "anotherUser"); // the files belong to another user than the one asked for
    QTest::addColumn<QStringList>("holders");
    const Process bash{"412", "bash\n", Library + "/usr/bin/bash\n"};
    // PipeWire itself is no holder, though its name is the beginning of pipewire-media-session's.
    // A match on the start of the name alone would report it wrongly.
    const Process pipewire{"1790", "pipewire\n", Library + "/usr/lib/libpipewire-0.3.so.0\n"};
    // Both WirePlumber processes have the same name in comm. What tells 0.4 from 0.5 is the path
    // of the library in the memory map.
    const Process wp04{"1802", "wireplumber\n",
                       Library + "/usr/lib/x86_64-linux-gnu/libwireplumber-0.4.so.0.4.13\n"};
    const Process wp05{"1803", "wireplumber\n",
                       Library + "/usr/lib/x86_64-linux-gnu/libwireplumber-0.5.so.0.508.0\n"};
    // The kernel keeps 15 bytes of a process's name.
    const Process mediaSession{"1811", "pipewire-media-\n", Library + "/usr/bin/x\n"};
    const Process pulse{"1820", "pulseaudio\n", Library + "/usr/bin/pulseaudio\n"};

    QTest::newRow("WirePlumber 0.4, by the library it maps")
        << QList<Process>{bash, pipewire, wp04} << false << false << QStringList{"WirePlumber 0.4"};
    QTest::newRow("WirePlumber 0.5, by the library it maps")
        << QList<Process>{bash, pipewire, wp05} << false << false << QStringList{"WirePlumber 0.5"};
    // The map line names /usr/bin/x, so the name in comm is all there is to go by.
    // "pipewire-media-" is exactly 15 bytes.
    QTest::newRow("pipewire-media-session, by its name cut to 15 bytes")
        << QList<Process>{pipewire, mediaSession} << false << false
        << QStringList{"pipewire-media-session"};
    QTest::newRow("PulseAudio") << QList<Process>{bash, pulse} << false << false
                                << QStringList{"PulseAudio"};
    // ofono comes in as a flag from the caller and is not looked for among the processes. The
    // order of the expected list counts.
    QTest::newRow("ofono on the bus, told before the audio server")
        << QList<Process>{wp05} << true << false << QStringList{"ofono", "WirePlumber 0.5"};
    QTest::newRow("ofono alone") << QList<Process>{bash} << true << false << QStringList{"ofono"};
    // The second process differs from the first in its folder alone, so one holder must come out
    // of two matches.
    QTest::newRow("two of a kind, told once")
        << QList<Process>{wp05, Process{"2803", "wireplumber\n", wp05.mapped}} << false << false
        << QStringList{"WirePlumber 0.5"};
    // Both processes would be holders for their own user, so the empty result can come only from
    // the ownership check.
    QTest::newRow("another user's audio server is passed over")
        << QList<Process>{wp05, pulse} << false << true << QStringList();
    // The contents of these folders are those of real holders, so the folder's name alone must
    // rule them out. "1a2" starts with a digit, which shows that looking at the first character is
    // not enough.
    QTest::newRow("entries that are no process are passed over")
        << QList<Process>{Process{"self", "pulseaudio\n", pulse.mapped},
                          Process{"1a2", "wireplumber\n", wp05.mapped},
                          Process{"sys", "wireplumber\n", wp04.mapped}}
        << false << false << QStringList();
    QTest::newRow("no audio server")
        << QList<Process>{bash, pipewire} << false << false << QStringList();
}

void TestHandsFreeRole::holdersAreTheUsersRunningAudioServers()
{
    QFETCH(QList<Process>, processes);
    QFETCH(bool, ofono);
    QFETCH(bool, anotherUser);
    QFETCH(QStringList, holders);
    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    for (const Process& process : processes) {
        const QString folder = proc.filePath(process.folder);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write(folder + QStringLiteral("/comm"), process.comm));
        QVERIFY(write(folder + QStringLiteral("/maps"), process.mapped));
    }
    // A plain file among the folders, as /proc has.
    QVERIFY(write(proc.filePath(QStringLiteral("uptime")), "1.0 1.0\n"));
    // Files written by the test belong to the user who runs it. Asking for user + 1 turns them
    // into somebody else's without changing their owner, which would need root.
    const uint user = ::getuid();
    QCOMPARE(namesOf(HandsFreeRole::holders(proc.path(), ofono, anotherUser ? user + 1 : user)),
             holders);
}

// An empty file or saved text means that the holder's advice is not checked for it. The notSaid
// column is filled in each row, because an empty text is contained in everything and would fail
// the test.
void TestHandsFreeRole::adviceSaysExactlyWhatToChange_data()
{
    QTest::addColumn<QStringList>("holders");
    QTest::addColumn<QString>("file");    // where the change is saved
    QTest::addColumn<QString>("saved");   // the lines to save there, each a line of its own
    QTest::addColumn<QString>("change");  // the restart, the stop, or the option to switch off
    QTest::addColumn<QString>("notSaid"); // what belongs to another holder
    QTest::addColumn<bool>("cost");       // the computer no longer takes the calls' sound
    const QString wp04File =
        QStringLiteral("~/.config/wireplumber/bluetooth.lua.d/51-tarnivel.lua");
    const QString wp05File =
        QStringLiteral("~/.config/wireplumber/wireplumber.conf.d/51-tarnivel.conf");
    const QString restart = QStringLiteral("systemctl --user restart wireplumber");
    QTest::newRow("WirePlumber 0.4: its Lua settings")
        << QStringList{"WirePlumber 0.4"} << wp04File
        << "bluez_monitor.properties[\"bluez5.headset-roles\"] = \"[ hfp_ag ]\"" << restart
        << wp05File << true;
    // The saved text is split at its line breaks, so this row asks for three lines in a row, the
    // middle one with its two spaces of indent.
    QTest::newRow("WirePlumber 0.5: its SPA-JSON settings")
        << QStringList{"WirePlumber 0.5"} << wp05File
        << "monitor.bluez.properties = {\n  bluez5.headset-roles = [ hfp_ag ]\n}" << restart
        << wp04File << true;
    // The file is named but no lines are given for it, so the test looks for the path and the
    // restart only.
    QTest::newRow("pipewire-media-session")
        << QStringList{"pipewire-media-session"}
        << "~/.config/pipewire/media-session.d/bluez-monitor.conf" << QString()
        << "systemctl --user restart pipewire-media-session"
        << "wireplumber" << true;
    QTest::newRow("PulseAudio") << QStringList{"PulseAudio"} << QString() << QString()
                                << "module-bluetooth-discover"
                                << "wireplumber" << true;
    QTest::newRow("ofono is stopped")
        << QStringList{"ofono"} << QString() << QString() << "sudo systemctl stop ofono"
        << "wireplumber" << false;
    // ofono holds the role for the audio server too: stopping it comes first.
    QTest::newRow("ofono before WirePlumber")
        << QStringList{"ofono", "WirePlumber 0.5"} << QString() << QString()
        << "sudo systemctl stop ofono" << wp05File << false;
}

void TestHandsFreeRole::adviceSaysExactlyWhatToChange()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, file);
    QFETCH(QString, saved);
    QFETCH(QString, change);
    QFETCH(QString, notSaid);
    QFETCH(bool, cost);
    // The table holds names, as failure output is easier to read that way; advice() wants the
    // holders themselves, in the same order.
    QList<Holder> found;
    for (const QString& name : holders)
        found << holderNamed(name);
    const QString text = HandsFreeRole::advice(found, QStringLiteral("Pixel 8"));
    // Advice that starts with ofono may leave the phone's name out. first() needs a list with at
    // least one holder, which each row gives.
    QVERIFY2(text.contains(QLatin1String("Pixel 8")) || holders.first() == u"ofono",
             qPrintable(text));
    if (!file.isEmpty())
        QVERIFY2(text.contains(file), qPrintable(text));
    if (!saved.isEmpty()) {
        // The lines as they are to be saved, each whole on a line of its own,
        // right after the file they go in.
        const QStringList lines = text.split(u'\n');
        const QStringList wanted = saved.split(u'\n');
        // Compares whole lines, so a saved line with words before or after it on the same line
        // does not match, and neither does a block with another line in between.
        const auto at = std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end());
        QVERIFY2(at != lines.end(), qPrintable(text));
        // The search stops at the first saved line, so the file has to be named somewhere above
        // it. Getting `at` back means that it was not.
        const auto named = std::find_if(
            lines.begin(), at, [&file](const QString& line) { return line.contains(file); });
        QVERIFY2(named != at, qPrintable(text));
    }
    QVERIFY2(text.contains(change), qPrintable(text));
    QVERIFY2(!text.contains(notSaid), qPrintable(text));
    // Checked both ways: the sentence has to be there when cost is true and has to be absent when
    // it is false, as for ofono.
    QCOMPARE(text.contains(QLatin1String("no longer takes the sound of phone calls")), cost);
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestHandsFreeRole)
#include "tst_handsfreerole.moc"
