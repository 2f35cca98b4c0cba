#pragma once

#include "platform/CommControl.h"

#include <QSerialPort>

#include <functional>

// CommControl over Qt SerialPort. Before its first use the port is number 1,
// its settings are "9600,n,8,1" and DTR and RTS are off.
class SerialPortComm final : public CommControl
{
    Q_OBJECT

public:
    explicit SerialPortComm(QObject* parent = nullptr);

    bool setCommPort(int port, QString* error) override;
    int commPort() const override { return m_port; }
    void setSettings(const QString& settings) override { m_settings = settings; }
    QString settings() const override { return m_settings; }
    void setDTREnable(bool on) override;
    void setRTSEnable(bool on) override;
    void setInputLen(int length) override { m_inputLen = length; }
    int inBufferCount() override;
    void clearInBuffer() override;
    bool setPortOpen(bool open, QString* error) override;
    bool portOpen() const override { return m_serial.isOpen(); }
    void output(const QByteArray& data) override;
    QByteArray input() override;

    // Where the devices chosen for the port numbers are looked up, at each
    // opening; without it every number stands for its standard device.
    void setChosenDevices(std::function<QString(int)> chosen) { m_chosen = std::move(chosen); }

private:
    void applySettings();
    void closeIfHungUp();

    QSerialPort m_serial;
    int m_port = 1;
    QString m_settings = QStringLiteral("9600,n,8,1");
    bool m_dtr = false;
    bool m_rts = false;
    int m_inputLen = 0;
    std::function<QString(int)> m_chosen;
};
