#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The modem's serial port as the dialing code uses it: properties that keep
// their values from one use to the next, a port that is open only between
// an opening and a closing, and two kinds of failure that the callers tell
// apart: a port number the layer refuses, and a port that cannot be opened.
//
// Port n is the device named by the environment variable TARNIVEL_COMn, else
// the device the user chose for it in the settings dialog, else /dev/ttyS(n-1).
// Numbers from 1 to 255 are accepted.
class CommControl : public QObject
{
    Q_OBJECT

public:
    static constexpr int HighestPort = 255;

    using QObject::QObject;

    // False, with a description, when the number is refused; the port then
    // keeps the number it had.
    virtual bool setCommPort(int port, QString* error) = 0;
    virtual int commPort() const = 0;
    // "baud,parity,data bits,stop bits", such as "300,N,8,1"; used at the next opening.
    virtual void setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    // The DTR and RTS lines; on an open port they follow at once.
    virtual void setDTREnable(bool on) = 0;
    virtual void setRTSEnable(bool on) = 0;
    // Characters one read of input() takes; 0 means all that are waiting.
    virtual void setInputLen(int length) = 0;
    virtual int inBufferCount() = 0;
    // Discards the received characters that are waiting.
    virtual void clearInBuffer() = 0;
    // Opens with the current number, settings and lines, or closes. False,
    // with the system's reason, when the port cannot be opened.
    virtual bool setPortOpen(bool open, QString* error) = 0;
    virtual bool portOpen() const = 0;
    // Queues characters for sending and returns at once.
    virtual void output(const QByteArray& data) = 0;
    // Takes the waiting received characters (at most InputLen of them).
    virtual QByteArray input() = 0;

    // The device that port number n stands for, given the device the user
    // chose for it (empty for none).
    static QString deviceFor(int port, const QString& chosen = {});
    // The device of port n without a choice of the user's.
    static QString standardDevice(int port);

Q_SIGNALS:
    // Characters have arrived; lets a wait wake up instead of polling.
    void received();
};
