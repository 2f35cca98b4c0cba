#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// An address book the user added: its address on the server (http or https),
// the user name to sign in with and the name it is shown by. Its password is
// never here: it lives in the desktop's secret service.
struct BookSetting
{
    QString url;
    QString user;
    QString name;

    bool operator==(const BookSetting&) const = default;
};

// The values the program keeps in TARNIVEL.INI, section [Tarnivel], with their
// defaults. Keys held as 16-bit numbers are clamped to the 16-bit range when a
// hand-edited file holds more: 70000 reads as 32767, -70000 as -32768.
struct Settings
{
    qint16 CommPort = 1;
    qint16 Speakerphone = 0;
    qint16 DialWaitSecs = 3;
    bool MinimizeOnUse = false;
    bool AlwaysOnTop = false;
    bool ActiveCaption = false;
    qint32 Forecolor = 16777215; // white: red + 256 * green + 65536 * blue
    qint32 Backcolor = 0;        // black
    qint16 BoldFont = -1;
    qint16 RTSEnabled = -1;
    qint16 Pause1 = 0;
    qint16 Pause2 = 0;
    qint16 Pause3 = 2000;
    qint16 Pause4 = 2000;
    // The serial device the user chose for a port number, from the section
    // [Ports] (COM1=/dev/serial/by-id/...); a number without one stands for
    // its standard device.
    QMap<int, QString> PortDevices;
    // The names of the phones chosen for ports, by their Bluetooth address
    // in capitals, from the section [Phones] (00:1A:7D:DA:71:13=Pixel 8): the
    // name the user knows a phone by, where its address alone would not say.
    QMap<QString, QString> PhoneNames;
    // The address books, from the section [AddressBooks] (Book1=<URL>,
    // Book1User=, Book1Name=, Book2=...), in the order of their numbers; a
    // number may be missing, and a URL a hand edit repeats counts once, at
    // its first number.
    QList<BookSetting> Books;
    // SyncAtStart=-1 or 0, and SyncEveryMinutes=0 (off) to 1440.
    bool BookSyncAtStart = false;
    int BookSyncEveryMinutes = 0;
};

inline constexpr char SettingsSection[] = "Tarnivel";
inline constexpr char PortsSection[] = "Ports";
inline constexpr char PhonesSection[] = "Phones";
// [AddressBooks] is BookKeys::Section (settings/BookKeys.h).

// Reads every key from the file at iniPath; a missing or unreadable file gives
// the defaults. The dial wait is returned as read: checking it is the caller's.
Settings ReadSettings(const QString& iniPath);

// The same from the bytes of a settings file.
Settings ParseSettings(const QByteArray& contents);

// The value text the program writes: " 5" for zero or more, "-1" below zero.
QByteArray FormatSettingValue(qint32 value);

// Writes one key into [Tarnivel] of iniPath, keeping the rest of the file. The
// file is replaced atomically, so a failure leaves the old file whole; failures
// are not reported, and the value stays in effect in memory.
void WriteSetting(const QString& iniPath, const char* key, qint32 value);
// A text value of [Tarnivel], as written; false when the file could not be
// read or written, or the value holds a line end.
bool WriteSettingText(const QString& iniPath, const char* key, const QByteArray& value);

// Writes the device chosen for a port into [Ports] of iniPath at once; an
// empty device puts the standard one back. False when the file could not be
// written (the choice then holds for this run only).
bool WritePortDevice(const QString& iniPath, int port, const QString& device);
// Keeps the name of the phone with the Bluetooth address in [Phones] of
// iniPath. Control characters in the name become blanks. False when the file
// could not be written (the name then holds for this run only).
bool WritePhoneName(const QString& iniPath, const QString& address, const QString& name);

// The name written for a phone: its control characters as blanks, at most 80
// characters, blanks around it dropped.
QString CleanPhoneName(const QString& name);
