#pragma once

#include "platform/PhoneConnector.h"

#include <QMetaObject>
#include <QStringList>

#include <array>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

// A PhoneConnector without Bluetooth: it lists the phones it is given, or
// fails as told, and links a phone through a socket pair whose other end the
// test keeps (to run tarnivel-phonesim --fd on it, or to read and write
// itself). Answers come from the event loop, as the real one's do.
class FakePhoneConnector : public PhoneConnector
{
public:
    using PhoneConnector::PhoneConnector;
    ~FakePhoneConnector() override { closePhoneEnd(); }

    // What listPhones() answers.
    QList<PairedPhone> phones;
    std::optional<QString> listFailure;
    // The failure in a few words, as listFailed() gives it beside the message.
    QString listFailureBrief = QStringLiteral("Bluetooth is off");
    // When set, every connectPhone() ends in failed() with this message.
    std::optional<QString> connectFailure;
    // The addresses connectPhone() was asked for, in order.
    QStringList asked;

    // How many times listPhones() was asked.
    int listed = 0;
    // When false, listPhones() is answered only when answerList() is called,
    // as a slow Bluetooth service answers.
    bool answerListAtOnce = true;

    void listPhones() override
    {
        ++listed;
        if (answerListAtOnce)
            answerList();
        else
            m_listPending = true;
    }
    // Answers the last listPhones(), from the event loop.
    void answerList()
    {
        m_listPending = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (listFailure)
                    Q_EMIT listFailed(*listFailure, listFailureBrief);
                else
                    Q_EMIT phonesListed(phones);
            },
            Qt::QueuedConnection);
    }
    bool listPending() const { return m_listPending; }

    void connectPhone(const QString& address) override
    {
        asked.append(address);
        const int attempt = ++m_attempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt != m_attempt)
                    return;
                if (connectFailure) {
                    Q_EMIT failed(*connectFailure);
                    return;
                }
                std::array<int, 2> ends{};
                if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
                    Q_EMIT failed(QStringLiteral("No socket pair could be made."));
                    return;
                }
                closePhoneEnd();
                m_phoneEnd = ends[1];
                Q_EMIT linked(ends[0]);
            },
            Qt::QueuedConnection);
    }

    void cancel() override { ++m_attempt; }

    // The phone's end of the last link, kept until the next link or the end
    // of the fake; -1 before any link. takePhoneEnd() hands it over.
    int phoneEnd() const { return m_phoneEnd; }
    int takePhoneEnd() { return std::exchange(m_phoneEnd, -1); }

private:
    void closePhoneEnd()
    {
        if (m_phoneEnd >= 0)
            ::close(m_phoneEnd);
        m_phoneEnd = -1;
    }

    int m_attempt = 0;
    int m_phoneEnd = -1;
    bool m_listPending = false;
};
