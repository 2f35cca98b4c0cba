#pragma once

#include <QLoggingCategory>

// What the lines to the phone and the modem, the dial cycle, the hand-over
// socket, the settings file and the address book servers did, for a user to
// send when a device, a dial or a book misbehaves. Off unless asked for:
//   QT_LOGGING_RULES="tarnivel.*=true" tarnivel
// Nothing is logged of other people's numbers or names: a phone's caller ids
// and contact lines and the names of other devices are left out. The one
// number logged is the one being dialed, which the status panel shows too.
// Of a book's requests only the method, the address (without a user name),
// the status, the size and the time are logged: no header, no password, no
// card.
Q_DECLARE_LOGGING_CATEGORY(lcPhoneBus)      // tarnivel.phone.bus: D-Bus calls and answers
Q_DECLARE_LOGGING_CATEGORY(lcPhoneDialogue) // tarnivel.phone.dialogue: the AT lines
Q_DECLARE_LOGGING_CATEGORY(lcModem)         // tarnivel.modem: the serial port's bytes
Q_DECLARE_LOGGING_CATEGORY(lcDial)          // tarnivel.dial: the dial cycle's stages
Q_DECLARE_LOGGING_CATEGORY(lcHandOver)      // tarnivel.handover: requests from other programs
Q_DECLARE_LOGGING_CATEGORY(lcSettings)      // tarnivel.settings: each key written
Q_DECLARE_LOGGING_CATEGORY(lcBooks) // tarnivel.books: each request to an address book server

namespace Logging {
// The message pattern that gives each of these lines its time, set by the
// program unless QT_MESSAGE_PATTERN sets one.
inline constexpr char Pattern[] =
    "%{if-category}%{time yyyy-MM-ddThh:mm:ss.zzz} %{category}: %{endif}%{message}";

// A line the phone sent, as it may be logged: a caller's or a contact's
// number and name are replaced by a note.
QByteArray phoneLine(const QByteArray& line);
// A modem's bytes as they may be logged: where they carry a caller's id
// (NMBR =, NAME =), a note instead.
QByteArray modemBytes(const QByteArray& bytes);
// Bytes as they may be logged: printable, the rest as \xNN, at most limit
// bytes of them.
QByteArray printable(const QByteArray& bytes, int limit = 512);
} // namespace Logging
