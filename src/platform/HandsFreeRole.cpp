/*
 * Scans the process entries under procRoot for audio session programs that belong to one user,
 * then turns the result into text telling that user what to change. holders() yields a list
 * without duplicates, sorted in the order of the Holder enum, and advice() depends on that order
 * because it speaks of the first entry alone. For a WirePlumber, advice() takes the file name and
 * the snippet from settingsFile() and settingsText(), so both must be given the same Holder.
 * Nothing is kept between calls.
 */
#include "HandsFreeRole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace HandsFreeRole {

namespace {

// What is read of a process: its name, and its memory map to tell the
// session manager's version, cut at this many bytes.
constexpr qint64 MaxMapBytes = qint64(4) * 1024 * 1024;

QByteArray readSmall(const QString& path, qint64 limit)
{
    // A process may end between the listing and this open; the empty result then matches no name
    // in holders(), so the entry is passed over.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(limit);
}

// A WirePlumber's major version from the library it maps:
// libwireplumber-0.4.so.0 or libwireplumber-0.5.so.0.
Holder wirePlumberKind(const QString& process)
{
    const QByteArray maps = readSmall(process + QStringLiteral("/maps"), MaxMapBytes);
    // Only a positive match gives 0.4. A map that is empty, cannot be read, or names the library
    // beyond MaxMapBytes counts as 0.5.
    if (maps.contains("/libwireplumber-0.4.so"))
        return Holder::WirePlumber04;
    return Holder::WirePlumber05;
}

QString line(const QString& text)
{
    return text + u'\n';
}

} // namespace

QList<Holder> holders(const QString& procRoot, bool ofono)
{
    return holders(procRoot, ofono, ::getuid());
}

QList<Holder> holders(const QString& procRoot, bool ofono, uint userId)
{
    QList<Holder> found;
    // Several processes of one kind give one entry, so two pulseaudio processes are told of once.
    const auto add = [&found](Holder holder) {
        if (!found.contains(holder))
            found.append(holder);
    };
    QDir root(procRoot);
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Entries that are not processes count towards the limit too, as the check comes before the
    // number test.
    int looked = 0;
    for (const QString& entry : entries) {
        if (++looked > MaxProcesses)
            break;
        // Process folders are named by their number: "1234" passes, "self" or "sys" does not.
        bool number = false;
        entry.toUInt(&number);
        if (!number)
            continue;
        const QString process = root.filePath(entry);
        // The session's own processes only: the user's audio server, not
        // another user's.
        if (QFileInfo(process).ownerId() != userId)
            continue;
        // The kernel ends comm with a newline, which has to go before the exact comparisons below.
        const QByteArray name = readSmall(process + QStringLiteral("/comm"), 64).trimmed();
        if (name == "wireplumber")
            add(wirePlumberKind(process));
        // The kernel keeps 15 bytes of a process's name.
        else if (name == "pipewire-media-" || name == "pipewire-media-session")
            add(Holder::MediaSession);
        else if (name == "pulseaudio")
            add(Holder::PulseAudio);
    }
    if (ofono)
        add(Holder::Ofono);
    // The folder's order is arbitrary and ofono is added last, so the sort decides who is told of.
    // With PulseAudio and ofono both found, the list becomes Ofono, PulseAudio, and advice() names
    // ofono.
    std::sort(found.begin(), found.end());
    return found;
}

QString settingsFile(Holder wirePlumber)
{
    // Any Holder other than WirePlumber04 gets the 0.5 path, so callers pass WirePlumber kinds
    // only, as advice() does.
    return wirePlumber == Holder::WirePlumber04
               ? QStringLiteral("~/.config/wireplumber/bluetooth.lua.d/51-tarnivel.lua")
               : QStringLiteral("~/.config/wireplumber/wireplumber.conf.d/51-tarnivel.conf");
}

QString settingsText(Holder wirePlumber)
{
    // Of the hands-free roles only the audio gateway stays: the computer no
    // longer answers as a phone's headset. Both PipeWire 0.3 and 1.x read
    // bluez5.headset-roles (parse_headset_roles in spa/plugins/bluez5/
    // backend-native.c), and it leaves the music roles as they are.
    if (wirePlumber == Holder::WirePlumber04)
        return QStringLiteral(
            "bluez_monitor.properties[\"bluez5.headset-roles\"] = \"[ hfp_ag ]\"");
    return QStringLiteral("monitor.bluez.properties = {\n"
                          "  bluez5.headset-roles = [ hfp_ag ]\n"
                          "}");
}

QString advice(const QList<Holder>& holders, const QString& phone)
{
    const QString cost = QStringLiteral(
        "This computer then no longer takes the sound of phone calls as a headset would; music "
        "and other sound from the phone still play here.");
    QString text = QStringLiteral("Bluetooth calls cannot be placed from here: ");
    if (holders.isEmpty()) {
        // An empty list is no error here: the role is taken, but by a program that holders() does
        // not know. The arg() applies to this literal alone, not to the text before it.
        return text + QStringLiteral(
                          "another program (such as the audio server or ofono) has taken the "
                          "Hands-Free role, and offers no way to place a call on %1. Stop it or "
                          "switch off its hands-free support, and try again.")
                          .arg(phone);
    }
    // Later holders are left out: the user is given one change at a time.
    const Holder first = holders.first();
    switch (first) {
    case Holder::WirePlumber04:
    case Holder::WirePlumber05: {
        const QString version =
            first == Holder::WirePlumber04 ? QStringLiteral("0.4") : QStringLiteral("0.5");
        // Both values go in with a single arg() call, so a phone whose name contains "%2" is not
        // itself substituted into.
        text += QStringLiteral("the audio server (WirePlumber %1) has taken the Hands-Free role, "
                               "and offers no way to place a call on %2.\n\n")
                    .arg(version, phone);
        text += line(QStringLiteral("To let Tarnivel place calls, save this in %1:")
                         .arg(settingsFile(first)));
        text += u'\n' + line(settingsText(first)) + u'\n';
        text += line(QStringLiteral("then restart it: systemctl --user restart wireplumber"));
        text += u'\n' + cost;
        break;
    }
    case Holder::MediaSession:
        text += QStringLiteral(
                    "the audio server (pipewire-media-session) has taken the Hands-Free role, "
                    "and offers no way to place a call on %1.\n\n"
                    "To let Tarnivel place calls, set bluez5.headset-roles = [ hfp_ag ] under "
                    "properties in ~/.config/pipewire/media-session.d/bluez-monitor.conf (copy "
                    "it from /usr/share/pipewire/media-session.d/ first), then restart it: "
                    "systemctl --user restart pipewire-media-session\n\n")
                    .arg(phone) +
                cost;
        break;
    case Holder::PulseAudio:
        text += QStringLiteral(
                    "the audio server (PulseAudio) has taken the Hands-Free role, and offers no "
                    "way to place a call on %1. Switch off its Bluetooth hands-free support "
                    "(the headset= option of module-bluetooth-discover), or stop it, and try "
                    "again.\n\n")
                    .arg(phone) +
                cost;
        break;
    case Holder::Ofono:
        // The cost is not added here, since stopping ofono changes no headset roles in the audio
        // server.
        text += QStringLiteral("ofono, the telephony service, has taken the Hands-Free role. "
                               "Stop it (sudo systemctl stop ofono) and try again.");
        break;
    }
    return text;
}

} // namespace HandsFreeRole
