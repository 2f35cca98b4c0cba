#pragma once

#include <QList>
#include <QString>

// Who holds the Hands-Free role where BlueZ refuses it to us, and what the
// user can change so that Tarnivel may take it. Found by asking the running
// system (the processes of the user's session, the bus), not guessed from the
// release: a session manager's major version is the library it has loaded.
namespace HandsFreeRole {

// In the order in which they are told: ofono, where it runs, holds the role
// for the audio server too.
enum class Holder
{
    Ofono,         // the telephony service
    WirePlumber04, // PipeWire's session manager, 0.4: Lua settings
    WirePlumber05, // 0.5 and later: SPA-JSON settings
    MediaSession,  // pipewire-media-session
    PulseAudio,    // PulseAudio's Bluetooth modules
};

// The holders running now: the processes under procRoot ("/proc") of the
// user with userId, and ofono when it owns its name on the system bus. At
// most MaxProcesses entries of procRoot are looked at, and of each only
// small files.
inline constexpr int MaxProcesses = 65536;
QList<Holder> holders(const QString& procRoot, bool ofono, uint userId);
QList<Holder> holders(const QString& procRoot, bool ofono);

// What to tell the user: who holds the role, exactly what to change for the
// one found, what that costs, and how to restart it. phone names the phone.
QString advice(const QList<Holder>& holders, const QString& phone);

// The file a WirePlumber of the kind reads the change from, and the change
// itself, as the user saves it.
QString settingsFile(Holder wirePlumber);
QString settingsText(Holder wirePlumber);

} // namespace HandsFreeRole
