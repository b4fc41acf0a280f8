/*
 * Checks that a file path given to a second start of the program reaches the one already running,
 * over a local socket. The socket tests put a peer on a name in a temporary folder (a real
 * SingleInstance, a foreign server or a silent one) or leave the name unused, then call the
 * blocking handOff through handOffWhileServing. That helper keeps this thread's event loop
 * turning, because the listening side lives here and could not answer while the thread was
 * blocked.
 */
#include "platform/startup/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using calvenor::SingleInstance;

namespace {

// Runs the blocking sender on a thread of its own while this thread serves events.
bool handOffWhileServing(const QString& name, const QString& path, int timeoutMs = 5000)
{
    std::atomic<bool> result{false};
    QThread* sender =
        QThread::create([&] { result = SingleInstance::handOff(name, path, timeoutMs); });
    sender->start();
    QElapsedTimer clock;
    clock.start();
    // The cap lies above the longest timeout used, 5000 ms. wait() joins the thread before the
    // locals it captured by reference go out of scope.
    while (!sender->isFinished() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sender->wait();
    delete sender;
    return result;
}

class SingleInstanceTest : public testing::Test
{
protected:
    // An absolute path makes QLocalServer create its socket there, so a program in real use is not
    // reached.
    QString name() const { return m_dir.filePath(QStringLiteral("calvenor-test")); }
    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, ThePathReachesTheRunningProgram)
{
    SingleInstance running(name());
    ASSERT_TRUE(running.listen());
    QSignalSpy arrived(&running, &SingleInstance::fileHandedOver);
    const QString path = QStringLiteral("/tmp/some folder/ä b.sql");
    EXPECT_TRUE(handOffWhileServing(name(), path));
    // The signal may have come while the helper served events; wait() sees only later ones, so the
    // count is tested first.
    ASSERT_TRUE(arrived.count() == 1 || arrived.wait(2000));
    EXPECT_EQ(arrived.at(0).at(0).toString(), path);
}

TEST_F(SingleInstanceTest, NoProgramOrAWrongAnswerMeansNone)
{
    EXPECT_FALSE(handOffWhileServing(name(), QStringLiteral("/a.sql"), 500));

    QLocalServer other; // another program on the same name answers something else
    ASSERT_TRUE(other.listen(name()));
    QObject::connect(&other, &QLocalServer::newConnection, [&other] {
        QLocalSocket* socket = other.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [socket] {
            socket->readAll();
            // The explicit length is needed: the data begins with a zero byte, where a plain
            // string would end.
            socket->write(QByteArray("\0\0\0\x2a", 4));
        });
    });
    EXPECT_FALSE(handOffWhileServing(name(), QStringLiteral("/a.sql"), 500));
}

TEST_F(SingleInstanceTest, APeerThatNeverAnswersTimesOut)
{
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(name()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(handOffWhileServing(name(), QStringLiteral("/a.sql"), 300));
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(SingleInstanceTest, OverlongPathsAreNotHandedOver)
{
    SingleInstance running(name());
    ASSERT_TRUE(running.listen());
    QSignalSpy arrived(&running, &SingleInstance::fileHandedOver);
    // The slash makes this one byte longer than MaxPathBytes.
    const QString path = QLatin1Char('/') + QString(SingleInstance::MaxPathBytes, QLatin1Char('a'));
    EXPECT_FALSE(handOffWhileServing(name(), path, 500));
    EXPECT_EQ(arrived.count(), 0);
}

TEST_F(SingleInstanceTest, ALeftoverSocketIsReplacedAndALiveOneKept)
{
    // A socket file left behind by a program that ended.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = name().toLocal8Bit();
    ::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    // bind() creates the socket file and close() does not remove it, which leaves a name nobody
    // answers on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);

    SingleInstance first(name());
    EXPECT_TRUE(first.listen());
    SingleInstance second(name());
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(first.isListening());
    // A listening flag alone would not show that the second listen() left the socket file in
    // place, so a path is sent through it.
    EXPECT_TRUE(handOffWhileServing(name(), QStringLiteral("/b.sql")));
}

TEST(SingleInstanceName, IsPerUserAndInTheRuntimeFolder)
{
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("calvenor-%1").arg(getuid())));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        EXPECT_TRUE(name.startsWith(runtime));
    }
}

} // namespace
