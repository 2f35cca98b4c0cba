#include "SerialPortComm.h"

#include "platform/Logging.h"

#include <poll.h>

SerialPortComm::SerialPortComm(QObject* parent) : CommControl(parent)
{
    connect(&m_serial, &QSerialPort::readyRead, this, &CommControl::received);
    // An unplugged device that Qt SerialPort does notice: close our end too.
    // A read that finds nothing may be a far end gone without a word: a
    // waiting dial reads only when told, so it is looked at here.
    connect(&m_serial, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) {
                if (error == QSerialPort::ResourceError && m_serial.isOpen())
                    QMetaObject::invokeMethod(
                        this, [this] { m_serial.close(); }, Qt::QueuedConnection);
                else if (error == QSerialPort::ReadError && m_serial.isOpen())
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (m_serial.isOpen() && m_serial.bytesAvailable() == 0)
                                closeIfHungUp();
                        },
                        Qt::QueuedConnection);
            });
}

bool SerialPortComm::setCommPort(int port, QString* error)
{
    if (port < 1 || port > HighestPort) {
        if (error)
            *error =
                QStringLiteral("Port number %1 is not from 1 to %2").arg(port).arg(HighestPort);
        return false;
    }
    m_port = port;
    return true;
}

void SerialPortComm::setDTREnable(bool on)
{
    qCDebug(lcModem) << "DTR" << on;
    m_dtr = on;
    if (m_serial.isOpen())
        m_serial.setDataTerminalReady(on);
}

void SerialPortComm::setRTSEnable(bool on)
{
    m_rts = on;
    if (m_serial.isOpen())
        m_serial.setRequestToSend(on);
}

int SerialPortComm::inBufferCount()
{
    if (!m_serial.isOpen())
        return 0;
    const qint64 waiting = m_serial.bytesAvailable();
    if (waiting == 0)
        closeIfHungUp();
    return int(std::min<qint64>(waiting, 32767));
}

void SerialPortComm::closeIfHungUp()
{
    // A device whose far end has gone (a pseudo-terminal's other side closed,
    // a modem unplugged) reads as an endless end of file that Qt SerialPort
    // does not report, and would wake the program without end: close our end.
    // A running dial then goes on waiting quietly until the user aborts.
    pollfd fd{int(m_serial.handle()), POLLIN, 0};
    if (fd.fd >= 0 && ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP))
        m_serial.close();
}

void SerialPortComm::clearInBuffer()
{
    if (!m_serial.isOpen())
        return;
    m_serial.readAll();
    m_serial.clear(QSerialPort::Input);
}

void SerialPortComm::applySettings()
{
    // "baud,parity,data,stop"; a part that does not parse keeps the port's value.
    const QStringList parts = m_settings.split(u',');
    bool ok = false;
    if (!parts.isEmpty()) {
        const int baud = parts[0].trimmed().toInt(&ok);
        if (ok)
            m_serial.setBaudRate(baud);
    }
    if (parts.size() > 1) {
        const QString parity = parts[1].trimmed().toUpper();
        if (parity == u"N")
            m_serial.setParity(QSerialPort::NoParity);
        else if (parity == u"E")
            m_serial.setParity(QSerialPort::EvenParity);
        else if (parity == u"O")
            m_serial.setParity(QSerialPort::OddParity);
        else if (parity == u"M")
            m_serial.setParity(QSerialPort::MarkParity);
        else if (parity == u"S")
            m_serial.setParity(QSerialPort::SpaceParity);
    }
    if (parts.size() > 2) {
        const int bits = parts[2].trimmed().toInt(&ok);
        if (ok && bits >= 5 && bits <= 8)
            m_serial.setDataBits(QSerialPort::DataBits(bits));
    }
    if (parts.size() > 3) {
        const QString stop = parts[3].trimmed();
        if (stop == u"1")
            m_serial.setStopBits(QSerialPort::OneStop);
        else if (stop == u"1.5")
            m_serial.setStopBits(QSerialPort::OneAndHalfStop);
        else if (stop == u"2")
            m_serial.setStopBits(QSerialPort::TwoStop);
    }
    m_serial.setFlowControl(QSerialPort::NoFlowControl);
}

bool SerialPortComm::setPortOpen(bool open, QString* error)
{
    if (!open) {
        if (m_serial.isOpen()) {
            qCDebug(lcModem) << "closing" << m_serial.portName();
            // Hand what is still queued to the device before letting go.
            m_serial.flush();
            m_serial.close();
        }
        return true;
    }
    if (m_serial.isOpen())
        return true;
    m_serial.setPortName(deviceFor(m_port, m_chosen ? m_chosen(m_port) : QString()));
    applySettings();
    if (!m_serial.open(QIODevice::ReadWrite)) {
        qCDebug(lcModem) << "could not open" << m_serial.portName() << m_serial.errorString();
        if (error)
            *error = m_serial.errorString();
        return false;
    }
    qCDebug(lcModem) << "opened" << m_serial.portName() << m_settings << "DTR" << m_dtr << "RTS"
                     << m_rts;
    // A pseudo-terminal has no modem lines; their errors change nothing.
    m_serial.setDataTerminalReady(m_dtr);
    m_serial.setRequestToSend(m_rts);
    m_serial.clearError();
    return true;
}

void SerialPortComm::output(const QByteArray& data)
{
    if (!m_serial.isOpen())
        return;
    qCDebug(lcModem).noquote() << "sent" << Logging::printable(data);
    m_serial.write(data);
}

QByteArray SerialPortComm::input()
{
    if (!m_serial.isOpen())
        return {};
    QByteArray got = m_inputLen > 0 ? m_serial.read(m_inputLen) : m_serial.readAll();
    if (!got.isEmpty())
        qCDebug(lcModem).noquote() << "received" << Logging::modemBytes(got);
    return got;
}
