#include "platform/XsmpSessionLink.h"
#include "shell/SessionRequests.h"
#include "StartedForm.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The program's own session client against a session manager that takes the
// connection and never answers: the program must not wait for it for ever,
// since its window shows only after the link is open.
class TestXsmpSessionLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aManagerThatNeverAnswersIsGivenUp_data();
    void aManagerThatNeverAnswersIsGivenUp();
};

namespace {

// A listening socket in the test's folder that plays a silent manager: it
// takes the connection (or leaves it in its queue) and reads what comes, but
// never writes; it hangs up after ten seconds, or when told to.
class SilentManager
{
public:
    SilentManager(const QString& path, bool accepts)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_listening =
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 4) == 0;
        m_peer = std::thread([this, accepts] {
            const int connection = accepts ? ::accept(m_listener, nullptr, nullptr) : -1;
            for (int tenths = 0; tenths < 100 && !m_stop; ++tenths) {
                pollfd readable = {connection, POLLIN, 0};
                if (connection >= 0 && ::poll(&readable, 1, 100) > 0) {
                    char bytes[256];
                    if (::read(connection, bytes, sizeof bytes) <= 0)
                        break;
                } else if (connection < 0) {
                    ::usleep(100000);
                }
            }
            if (connection >= 0)
                ::close(connection);
        });
    }
    ~SilentManager()
    {
        m_stop = true;
        // A peer still waiting in accept() is woken by the listener's end.
        ::shutdown(m_listener, SHUT_RDWR);
        m_peer.join();
        ::close(m_listener);
    }
    Q_DISABLE_COPY_MOVE(SilentManager)
    bool listening() const { return m_listening; }

private:
    int m_listener = -1;
    bool m_listening = false;
    std::atomic<bool> m_stop = false;
    std::thread m_peer;
};

} // namespace

void TestXsmpSessionLink::aManagerThatNeverAnswersIsGivenUp_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("takes the connection, never answers") << true;
    QTest::newRow("leaves the connection in its queue") << false;
}

void TestXsmpSessionLink::aManagerThatNeverAnswersIsGivenUp()
{
    QFETCH(bool, accepts);
    StartedForm s;
    const QString path = s.path(QStringLiteral("ice"));
    SilentManager manager(path, accepts);
    QVERIFY(manager.listening());
    XsmpSessionLink link;
    SessionRequests requests(link, s.shell);
    const XsmpSessionLink::Address address{"local/localhost:" + QFile::encodeName(path), {}};

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!link.open(address, &requests));
    const qint64 waited = clock.elapsed();
    QVERIFY(!link.isOpen());
    // Given up after its wait, long before the silent manager hangs up.
    QVERIFY2(waited < XsmpSessionLink::AnswerWait.count() + 4000,
             qPrintable(QStringLiteral("waited %1 ms").arg(waited)));
}

QTEST_MAIN(TestXsmpSessionLink)
#include "tst_xsmpsessionlink.moc"
