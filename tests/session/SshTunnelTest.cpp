/*
 * Runs SSH tunnels against a test SSH server that forwards to the test database, and checks what a
 * start leaves behind when it succeeds, fails or is abandoned. The fixture builds the settings and
 * a known_hosts path of its own for each test; startAndWait turns the asynchronous start into a
 * blocking call that throws the SshError. Database connections then go to the tunnel's local port.
 * Failure tests name a local port beforehand, so that they can probe it afterwards and find no
 * listener, and some ask the SSH server's log whether a password was tried.
 */
#include "SilentServer.h"
#include "SshTestServer.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "session/Session.h"
#include "session/SshTunnel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

using namespace calvenor;
using namespace calvenor::session;

namespace {

// True when a TCP connection to address:port is accepted.
bool accepts(const char* address, unsigned port)
{
    // The connection is closed again without a byte sent. A listening socket is enough for
    // success, since the system completes the TCP handshake before the program calls accept.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

// Every IPv4 address of this machine but 127.0.0.1, plus 127.0.0.2 (loopback, yet another
// address).
std::vector<std::string> otherAddresses()
{
    std::vector<std::string> out{"127.0.0.2"};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface may come without an address, so the null check must precede the look at the
        // family, and the family check must precede the cast to sockaddr_in.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                  sizeof text);
        if (std::string(text) != "127.0.0.1")
            out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

// A TCP server on 127.0.0.1 that takes one connection and then closes it at once, or holds it
// without a word: an SSH server that drops or hangs during the handshake.
class MuteServer
{
public:
    // The thread starts last in the constructor, when the socket listens and the port is known. A
    // client may therefore connect as soon as the object exists.
    explicit MuteServer(bool closeAtOnce) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 1);
        socklen_t length = sizeof a;
        // The address was bound with port 0, which lets the system choose a free port; getsockname
        // tells which one it took.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this, closeAtOnce] {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            // accept fails when the destructor shuts the listener down before a client came, and
            // the thread ends here.
            if (peer < 0)
                return;
            if (!closeAtOnce) {
                char byte;
                // Waits until the client has sent something or gone away. MSG_PEEK leaves the byte
                // unread; the connection then stays open and silent until the destructor sets
                // m_done.
                [[maybe_unused]] ssize_t n = ::recv(peer, &byte, 1, MSG_PEEK);
                while (!m_done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(peer);
        });
    }
    ~MuteServer()
    {
        // The flag releases a thread that holds a client, and the shutdown wakes one still blocked
        // in accept. The join comes last and must happen: the thread uses the members, and
        // destroying a joinable std::thread ends the program.
        m_done = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    // Tests also call this on a temporary, as in MuteServer(true).port(). The temporary dies at
    // the end of that statement, which leaves the number of a port that was free a moment ago and
    // has no listener.
    unsigned port() const { return m_port; }

private:
    int m_fd;
    unsigned m_port = 0;
    // Atomic because the destructor writes it while the server thread polls it.
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Fixture for the tunnel tests. It offers both ways of starting: with the server's key already in
// known_hosts through trustServer(), or with no such file, in which case the key is unknown and
// the tunnel has to ask.
class SshTunnelTest : public testing::Test
{
protected:
    // The start ends through the event loop; the host-key question is asked on this thread.
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    QCoreApplication m_app{m_argc, m_argv};

    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_ssh = test::SshServer::get(QStringLiteral(CALVENOR_SSHD_SCRIPT),
                                     QStringLiteral(CALVENOR_SSHD_DIR));
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // valid m_ssh.
        ASSERT_TRUE(m_ssh.valid()) << "the test SSH server did not start";
        // Only the path is made here, not the file. Until trustServer() or a tunnel writes it, the
        // server counts as unknown.
        m_knownHosts = m_dir.filePath(QStringLiteral("known_hosts"));
    }

    // Settings to the test SSH server, forwarding any free local port to the test MariaDB.
    SshTunnelSettings settings() const
    {
        const db::ConnectionParams server = test::serverParams();
        SshTunnelSettings s;
        s.sshHost = m_ssh.host;
        s.sshPort = m_ssh.port;
        s.user = m_ssh.user;
        s.password = m_ssh.password;
        // Port 0 asks for any free port, and the tunnel's localPort() tells the real one after the
        // start. Tests that expect a failure set a number of their own instead.
        s.localPort = 0;
        // The target is the database address as the SSH server reaches it, not as the test does.
        s.targetHost = server.server;
        s.targetPort = server.port;
        s.timeoutSeconds = 15;
        s.knownHostsFile = m_knownHosts;
        return s;
    }

    // Looks for the second blank-separated field of the host key, the key data without its type:
    // of "ssh-ed25519 AAAA" that is "AAAA". A file that cannot be opened, such as one never
    // written, counts as not holding it.
    bool knownHostsHoldTheKey() const
    {
        QFile file(m_knownHosts);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().contains(m_ssh.hostKey.section(QLatin1Char(' '), 1, 1).toUtf8());
    }

    // Must run before the start, which compares the server's key with this file. Opening it
    // WriteOnly empties it, so the server's line is its whole content.
    void trustServer()
    {
        QFile file(m_knownHosts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(m_ssh.knownHostsLine());
    }

    // For starts where the question would be an error. It still answers, with a refusal, so that a
    // wrongly asked question ends the start rather than leaving it open until the wait runs out.
    static SshTunnel::HostKeyQuestion mustNotAsk()
    {
        return [](const QString&, const QString&, const SshTunnel::HostKeyAnswer& answer) {
            ADD_FAILURE() << "asked for a key that known_hosts holds";
            answer(false);
        };
    }

    // Starts the tunnel and runs the event loop until the start ended; throws its error.
    static void startAndWait(SshTunnel& tunnel, const SshTunnelSettings& s,
                             SshTunnel::HostKeyQuestion ask)
    {
        bool ended = false;
        // Holds a copy of the error, because it is thrown only after the loop, when the callback
        // has long returned.
        std::optional<SshError> failure;
        tunnel.start(s, std::move(ask), [&](const SshError* error) {
            if (error)
                failure = *error;
            ended = true;
        });
        // The start must still be pending when start() returns: its end is reported by the event
        // loop, which has not run yet.
        EXPECT_TRUE(tunnel.isStarting());
        // Well above the 15 seconds in settings(), so a tunnel that gives up by itself does so
        // before this limit.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ended && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(tunnel.isStarting());
        if (failure)
            throw *failure;
        // Reached when the callback never came. The code -1 is none of those the tests expect from
        // a failed start, so it cannot pass for a real failure.
        if (!ended)
            throw SshError(-1, QStringLiteral("the start did not end"));
    }

    // The database account to the tunnel's listener.
    static db::ConnectionParams throughTunnel(const SshTunnel& tunnel)
    {
        // Keeps the account of the test server and replaces only host and port. The tunnel must
        // have started, as its port is chosen then.
        db::ConnectionParams p = test::serverParams();
        p.server = QStringLiteral("127.0.0.1");
        p.port = tunnel.localPort();
        return p;
    }

    test::SshServer m_ssh;
    QTemporaryDir m_dir;
    QString m_knownHosts;
};

struct ErrorTextCase
{
    int code;
    const char* text;

    // The printed text becomes part of the test's name, where googletest accepts only letters,
    // digits and underscores. The minus sign is therefore spelled out: -1 gives "code_minus_1".
    friend void PrintTo(const ErrorTextCase& c, std::ostream* os)
    {
        *os << "code_" << (c.code < 0 ? "minus_" : "") << (c.code < 0 ? -c.code : c.code);
    }
};

class SshErrorTextTest : public testing::TestWithParam<ErrorTextCase>
{
};

TEST_P(SshErrorTextTest, NumberColonName)
{
    EXPECT_EQ(sshErrorText(GetParam().code), QLatin1String(GetParam().text));
}

// Besides codes that have a name, the list holds 0, 104 and -1, which have none and must fall back
// to INTERNAL_ERROR with the number kept in front.
INSTANTIATE_TEST_SUITE_P(
    Codes, SshErrorTextTest,
    testing::Values(ErrorTextCase{1, "1:ERROR_SSH_INVALID_IDENTIFICATION_STRING"},
                    ErrorTextCase{10, "10:ERROR_SSH_AUTHENTICATION_FAILED"},
                    ErrorTextCase{103, "103:ERROR_SSH_KEY_EXCHANGE_FAILED"},
                    ErrorTextCase{109, "109:ERROR_SSH_HOST_KEY_NOT_VERIFIABLE"},
                    ErrorTextCase{110, "110:ERROR_SSH_CONNECTION_LOST"},
                    ErrorTextCase{115, "115:ERROR_SSH_ILLEGAL_USERNAME"},
                    ErrorTextCase{222, "222:ERROR_SSH_NOT_CONNECTED"},
                    ErrorTextCase{0, "0:INTERNAL_ERROR"}, ErrorTextCase{104, "104:INTERNAL_ERROR"},
                    ErrorTextCase{-1, "-1:INTERNAL_ERROR"}),
    testing::PrintToStringParamName());

TEST_F(SshTunnelTest, SessionRunsQueriesAndReaderGridsThroughTheTunnelAndClosesItOnDisconnect)
{
    trustServer();
    test::TestDatabase database(QStringLiteral("tunnel"));
    database.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"));
    // seq_1_to_500 is a table that MariaDB's sequence engine makes up on the fly; it yields the
    // ids 1 to 500 with the names "row 1" to "row 500".
    database.exec(
        QStringLiteral("INSERT INTO t SELECT seq, CONCAT('row ', seq) FROM seq_1_to_500"));

    Session session;
    auto tunnel = std::make_unique<SshTunnel>();
    startAndWait(*tunnel, settings(), mustNotAsk());
    ASSERT_TRUE(tunnel->isActive());
    // Read before the tunnel is moved into the session, since the local pointer is empty
    // afterwards. The number is needed again at the end, when the session has let go of the
    // tunnel.
    const unsigned port = tunnel->localPort();
    ASSERT_NE(port, 0u);
    db::ConnectionParams params = throughTunnel(*tunnel);
    params.database = database.name();
    // The session receives a tunnel that already listens, and does so before open(), which
    // connects through it. From here on the tunnel is reached through session.tunnel().
    session.setPendingTunnel(std::move(tunnel));
    session.open(params);
    session.setTunnelActive(true);
    ASSERT_TRUE(session.isConnected());
    ASSERT_NE(session.tunnel(), nullptr);

    // The statement reached the server through the tunnel, on this connection.
    db::Connection& main = session.connection();
    // queryRows gives each row as one string with a bar between the columns, so the text and the
    // count of 500 arrive together.
    EXPECT_EQ(test::queryRows(main, QStringLiteral("SELECT 'through the tunnel', COUNT(*) FROM t")),
              QStringList{QStringLiteral("through the tunnel|500")});
    EXPECT_TRUE(test::loggedStatements(main.threadId())
                    .contains(QStringLiteral("SELECT 'through the tunnel', COUNT(*) FROM t")));

    // Two paged grids stream on reader connections while the main connection works: each local
    // connection has a channel of its own and nothing crosses.
    db::Query grid1(&main), grid2(&main);
    for (db::Query* grid : {&grid1, &grid2}) {
        grid->setStreamOnReader(true);
        grid->setMacroCheck(false);
    }
    grid1.setSql(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    grid2.setSql(QStringLiteral("SELECT id, name FROM t ORDER BY id DESC"));
    grid1.open();
    grid2.open();
    // Sent on the main connection while both grids are open and before the loop below drains them,
    // so all three connections are in use at once.
    EXPECT_EQ(test::queryRows(main, QStringLiteral("SELECT MAX(id) FROM t")),
              QStringList{QStringLiteral("500")});
    // The second call runs only when the first returns 0, so grid1 is drained first and grid2
    // after it. The loop ends once both have no more rows.
    while (grid1.fetchMore() > 0 || grid2.fetchMore() > 0) {
    }
    ASSERT_EQ(grid1.rowCount(), 500);
    ASSERT_EQ(grid2.rowCount(), 500);
    // The two grids run in opposite order, so rows that strayed from one into the other would
    // show: r = 0 expects "row 1" and "row 500", r = 499 expects "row 500" and "row 1".
    for (int r = 0; r < 500; ++r) {
        ASSERT_EQ(grid1.text(r, 1), QStringLiteral("row %1").arg(r + 1));
        ASSERT_EQ(grid2.text(r, 1), QStringLiteral("row %1").arg(500 - r));
    }
    // One channel for the main connection and one for each grid's reader. The count is taken
    // before the grids close.
    EXPECT_GE(session.tunnel()->openChannels(), 3);
    grid1.close();
    grid2.close();

    // Disconnecting closes the tunnel, in the background once its connections closed: the local
    // port soon no longer answers.
    EXPECT_TRUE(accepts("127.0.0.1", port));
    session.close();
    EXPECT_EQ(session.tunnel(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The events are processed between the probes because the closing goes on after close() has
    // returned; 10 seconds is the most it may take.
    while (accepts("127.0.0.1", port) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(accepts("127.0.0.1", port));
}

TEST_F(SshTunnelTest, ListensOnLoopbackOnly)
{
    trustServer();
    SshTunnel tunnel;
    startAndWait(tunnel, settings(), mustNotAsk());
    EXPECT_TRUE(accepts("127.0.0.1", tunnel.localPort()));
    for (const std::string& address : otherAddresses())
        EXPECT_FALSE(accepts(address.c_str(), tunnel.localPort())) << address;
    tunnel.close();
    EXPECT_FALSE(tunnel.isActive());
}

TEST_F(SshTunnelTest, ForwardsToTheChosenPortOnTheFarSide)
{
    // "Forward" names the far side's port; a port nobody listens on gives a closed connection.
    trustServer();
    SshTunnel tunnel;
    startAndWait(tunnel, settings(), mustNotAsk());
    db::Connection connection;
    connection.setParams(throughTunnel(tunnel));
    connection.open();
    // @@port is the port the database server itself listens on. Getting the configured one back
    // shows that the far end is the chosen target, whatever the local port is.
    EXPECT_EQ(test::queryRows(connection, QStringLiteral("SELECT @@port")),
              QStringList{QString::number(test::serverParams().port)});
    connection.close();

    SshTunnelSettings closedPort = settings();
    closedPort.targetPort = MuteServer(true).port(); // free again once the server is gone
    SshTunnel nowhere;
    // This start is expected to succeed although nothing listens at the target: the dead port
    // shows only when a connection is forwarded to it, so the error comes from open().
    startAndWait(nowhere, closedPort, mustNotAsk());
    db::Connection refused;
    db::ConnectionParams p = throughTunnel(nowhere);
    // Bounds the wait if the forwarded connection were left hanging rather than closed.
    p.connectTimeout = 5;
    refused.setParams(p);
    EXPECT_THROW(refused.open(), Error);
}

// Starts with no known_hosts file. Trusting the key must let the start go on and also write the
// key down, which the second tunnel proves by not asking.
TEST_F(SshTunnelTest, UnknownHostKeyIsAskedWithItsFingerprintAndStoredWhenTrusted)
{
    QString askedHost, askedFingerprint;
    SshTunnel tunnel;
    startAndWait(tunnel, settings(),
                 [&](const QString& host, const QString& fingerprint,
                     const SshTunnel::HostKeyAnswer& answer) {
                     askedHost = host;
                     askedFingerprint = fingerprint;
                     answer(true);
                 });
    EXPECT_TRUE(tunnel.isActive());
    // The question names the server as host:port, so that two servers on one host can be told
    // apart.
    EXPECT_EQ(askedHost, QStringLiteral("%1:%2").arg(m_ssh.host).arg(m_ssh.port));
    EXPECT_TRUE(askedFingerprint.startsWith(QLatin1String("SHA256:")));
    // ssh-keygen tells the same fingerprint of the server's key.
    QProcess keygen;
    // With "-lf -" ssh-keygen prints the fingerprint of a key read from its standard input. It
    // comes among other fields, hence the search with contains below.
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-lf"), QStringLiteral("-")});
    keygen.write(m_ssh.hostKey.toUtf8() + '\n');
    // Ends the input; ssh-keygen would otherwise go on waiting for more and not finish.
    keygen.closeWriteChannel();
    keygen.waitForFinished();
    EXPECT_TRUE(keygen.readAllStandardOutput().contains(askedFingerprint.toUtf8()));
    tunnel.close();

    // Stored: the next start does not ask.
    QFile file(m_knownHosts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(m_ssh.hostKey.section(QLatin1Char(' '), 1, 1).toUtf8()));
    SshTunnel again;
    startAndWait(again, settings(), mustNotAsk());
    EXPECT_TRUE(again.isActive());
}

struct RefusedKeyCase
{
    const char* name;
    bool changedKey; // else an unknown key the user does not trust
    int code;

    friend void PrintTo(const RefusedKeyCase& c, std::ostream* os) { *os << c.name; }
};

// Adds the parameter through WithParamInterface, because SshTunnelTest already derives from
// testing::Test and TestWithParam would bring in a second Test base.
class SshRefusedKeyTest : public SshTunnelTest, public testing::WithParamInterface<RefusedKeyCase>
{
};

// Covers the two ways a host key is turned down: a key that differs from the stored one, and an
// unknown key for which the user says no. In both the start must end before any password goes out
// and before the local port opens.
TEST_P(SshRefusedKeyTest, SendsNoPasswordAndDoesNotListen)
{
    const RefusedKeyCase& c = GetParam();
    if (c.changedKey) {
        // known_hosts holds another key for this server
        QProcess keygen;
        const QString key = m_dir.filePath(QStringLiteral("other"));
        keygen.start(QStringLiteral("ssh-keygen"),
                     {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                      QStringLiteral("-N"), QString(), QStringLiteral("-f"), key});
        ASSERT_TRUE(keygen.waitForFinished());
        QFile pub(key + QStringLiteral(".pub"));
        ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
        QFile file(m_knownHosts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Builds a known_hosts line in OpenSSH's form for a server with a port, "[host]:port type
        // key". Of the .pub file's fields only the first two are taken, which drops the comment at
        // its end.
        file.write(QStringLiteral("[%1]:%2 ").arg(m_ssh.host).arg(m_ssh.port).toUtf8() +
                   pub.readAll().split(' ').mid(0, 2).join(' ') + '\n');
    }
    // A user name of this test alone, so the server's log tells whether a password came.
    SshTunnelSettings s = settings();
    // With process id 4321 and a changed key this gives "refused4321x1". The id keeps attempts
    // logged by other runs out of the count.
    s.user = QStringLiteral("refused%1x%2").arg(::getpid()).arg(c.changedKey ? 1 : 0);
    // A known number instead of 0, since a failed start has no port to report and the test must
    // still probe for a listener.
    s.localPort = MuteServer(true).port();
    int asked = 0;
    SshTunnel tunnel;
    try {
        startAndWait(tunnel, s,
                     [&](const QString&, const QString&, const SshTunnel::HostKeyAnswer& answer) {
                         ++asked;
                         answer(false);
                     });
        FAIL() << "connected";
    } catch (const SshError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_TRUE(e.message().startsWith(sshErrorText(c.code))) << e.what();
        if (c.changedKey) {
            EXPECT_TRUE(e.message().contains(QLatin1String("WARNING"))) << e.what();
        }
    }
    // A changed key is refused without a question, so the user cannot wave it through; an unknown
    // key is asked about exactly once.
    EXPECT_EQ(asked, c.changedKey ? 0 : 1);
    EXPECT_FALSE(tunnel.isActive());
    EXPECT_FALSE(accepts("127.0.0.1", s.localPort));
    // Zero attempts in the server's log shows that the key is judged before the login begins.
    EXPECT_EQ(m_ssh.passwordAttempts(s.user), 0);
}

// The changed key must end with 109, the code whose name in the table above is
// HOST_KEY_NOT_VERIFIABLE, and the question answered with no must end with 113.
INSTANTIATE_TEST_SUITE_P(Keys, SshRefusedKeyTest,
                         testing::Values(RefusedKeyCase{"ChangedKeyRefused", true, 109},
                                         RefusedKeyCase{"UnknownKeyNotTrusted", false, 113}),
                         [](const testing::TestParamInfo<RefusedKeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SshTunnelTest, WrongPasswordGivesTheAuthenticationErrorAndNoListener)
{
    // With the key already trusted the start gets past the host-key check, so the wrong password
    // is what ends it.
    trustServer();
    SshTunnelSettings s = settings();
    s.password = QStringLiteral("not the password");
    s.localPort = MuteServer(true).port();
    SshTunnel tunnel;
    try {
        startAndWait(tunnel, s, mustNotAsk());
        FAIL() << "connected";
    } catch (const SshError& e) {
        EXPECT_EQ(e.code(), 10);
        EXPECT_EQ(e.message(), QStringLiteral("10:ERROR_SSH_AUTHENTICATION_FAILED"));
    }
    EXPECT_FALSE(tunnel.isActive());
    EXPECT_FALSE(accepts("127.0.0.1", s.localPort));
}

// A server that closes the connection and one that never speaks must end the start with the same
// code, 110, and no host-key question, since no key has arrived.
TEST_F(SshTunnelTest, ServerThatDropsOrHangsInTheHandshakeEndsTheStart)
{
    for (const bool closeAtOnce : {true, false}) {
        MuteServer server(closeAtOnce);
        SshTunnelSettings s = settings();
        s.sshPort = server.port();
        // The silent server never ends the start by itself, so this time-out does. One second
        // keeps the test short.
        s.timeoutSeconds = 1;
        SshTunnel tunnel;
        try {
            startAndWait(
                tunnel, s,
                [](const QString&, const QString&, const SshTunnel::HostKeyAnswer& answer) {
                    ADD_FAILURE() << "asked without a key";
                    answer(false);
                });
            FAIL() << "connected";
        } catch (const SshError& e) {
            EXPECT_EQ(e.code(), 110) << closeAtOnce << " " << e.what();
        }
        EXPECT_FALSE(tunnel.isActive());
    }
}

// Closing a tunnel whose start is on its way does not wait for it: the worker cuts its
// connection (the server sees it closed long before the time-out) or drops the open question,
// and ends without a password sent, a key stored, a listener or a word to the owner.
TEST_F(SshTunnelTest, CloseDuringTheStartCutsItAndLeavesNothing)
{
    // The start is abandoned at two points: in the handshake with a server that says nothing, and
    // at the host-key question of the real server. trustServer() is not called, so the question
    // does come.
    for (const bool silentServer : {true, false}) {
        SCOPED_TRACE(silentServer ? "server silent in the handshake" : "host-key question open");
        test::SilentServer silent;
        SshTunnelSettings s = settings();
        s.user = QStringLiteral("abandoned%1x%2").arg(::getpid()).arg(int(silentServer));
        // Far longer than the 30 seconds the loop below may run, so a connection that ends during
        // the test was cut by close() and not by the time-out.
        s.timeoutSeconds = 100;
        s.localPort = MuteServer(true).port(); // free again once the server is gone
        if (silentServer)
            s.sshPort = silent.port();
        bool asked = false, ended = false;
        // Keeps the answer callback beyond the question, so that it can be called when the tunnel
        // is already closed.
        SshTunnel::HostKeyAnswer lateAnswer;
        SshTunnel tunnel;
        tunnel.start(
            s,
            [&](const QString&, const QString&, const SshTunnel::HostKeyAnswer& answer) {
                asked = true;
                lateAnswer = answer;
            },
            [&](const SshError*) { ended = true; });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The silent case has no event to wait for, so it gives the worker 300 ms to connect and
        // get into the handshake. The other case ends as soon as the question comes, or fails
        // after 30 seconds.
        const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < (silentServer ? settled : limit) && !asked)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_EQ(asked, !silentServer);

        tunnel.close();
        EXPECT_FALSE(tunnel.isStarting());
        if (silentServer) {
            EXPECT_TRUE(silent.nextConnectionClosed(30000)) << "the connection was not cut";
        }
        // The checks below look at the server's log and the known_hosts file. A worker still
        // running could change either after the look, so its end is awaited first.
        Job::waitForDetached(); // the worker has ended
        if (lateAnswer)
            lateAnswer(true); // changes nothing any more
        // Delivers whatever the worker may have queued, so that `ended` would be set by now if a
        // late report were on its way.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ended);
        EXPECT_FALSE(tunnel.isActive());
        EXPECT_FALSE(accepts("127.0.0.1", s.localPort));
        EXPECT_EQ(m_ssh.passwordAttempts(s.user), 0);
        EXPECT_FALSE(knownHostsHoldTheKey()) << "an abandoned start stored the key";
    }
}

// A failure below SSH has no SSH code: it comes as code 0 with the system's own text, not as
// "0:INTERNAL_ERROR".
TEST_F(SshTunnelTest, RefusedTcpConnectShowsTheSystemMessage)
{
    SshTunnelSettings s = settings();
    s.sshPort = MuteServer(true).port(); // nobody listens there any more
    SshTunnel tunnel;
    try {
        // The question callback is left empty, as a refused connection never gets as far as a host
        // key.
        startAndWait(tunnel, s, {});
        FAIL() << "connected";
    } catch (const SshError& e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.message(), QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
    }
}

} // namespace

// A server that checks on its client every second and drops one that does not answer: a tunnel
// with no forward open answers (and does not spin on the request it would otherwise leave
// unread), so a connection opened seconds later still goes through.
TEST_F(SshTunnelTest, AnswersKeepalivesWhileNoForwardIsOpen)
{
    const QString dir = m_dir.filePath(QStringLiteral("keepalive"));
    // A server of its own with two extra configuration lines, kept in a separate directory so that
    // the shared server goes on unchanged.
    const test::SshServer strict =
        test::SshServer::start(QStringLiteral(CALVENOR_SSHD_SCRIPT), dir,
                               QStringLiteral("ClientAliveInterval 1\nClientAliveCountMax 1"));
    ASSERT_TRUE(strict.valid()) << "the keepalive SSH server did not start";
    // Stops the server however the test is left, including the early return of a failed ASSERT. It
    // is declared before the tunnel and the connection, so it runs after both are destroyed.
    struct Stop
    {
        QString dir;
        ~Stop() { test::SshServer::stop(QStringLiteral(CALVENOR_SSHD_SCRIPT), dir); }
    } stop{dir};
    {
        QFile file(m_knownHosts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // trustServer() would write the line of the shared server; this start meets the strict one
        // and needs its line.
        file.write(strict.knownHostsLine());
    }
    // Only the SSH end is replaced. The database target, the time-out and the known_hosts path
    // stay those of the fixture.
    SshTunnelSettings s = settings();
    s.sshHost = strict.host;
    s.sshPort = strict.port;
    s.user = strict.user;
    s.password = strict.password;
    SshTunnel tunnel;
    startAndWait(tunnel, s, mustNotAsk());
    ASSERT_TRUE(tunnel.isActive());
    // Several keepalive rounds pass with nothing forwarded.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    db::Connection connection;
    db::ConnectionParams p = throughTunnel(tunnel);
    p.connectTimeout = 10;
    connection.setParams(p);
    ASSERT_NO_THROW(connection.open());
    EXPECT_EQ(test::queryRows(connection, QStringLiteral("SELECT 'still there'")),
              QStringList{QStringLiteral("still there")});
}
