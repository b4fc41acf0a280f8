/*
 * Drives the main window's connect dialog against a real SSH server and a real database server,
 * with the database reached through an SSH tunnel. SetUp gives the test its own home folder,
 * settings, database and local port; handlers registered with the DialogDriver then fill in the
 * dialog and answer the host key question while showConnectDialog runs. Afterwards the tests look
 * at the session, the driver's recorded errors, the known_hosts file and the server's general log.
 * Both outcomes are covered: a session that works until it is closed, and a tunnel that fails
 * before the database is contacted.
 */
#include "LoopbackPorts.h"
#include "SshTestServer.h"
#include "TestServer.h"
#include "ConnectWindow.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "session/SshTunnel.h"
#include "shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace calvenor;
using calvenor::shell::MainWindow;
using calvenor::test::DialogDriver;

namespace {

// These captions are the keys under which handlers are registered, so they must match the window
// titles exactly.
const QString ConnectCaption = QStringLiteral("Connection Manager");
const QString HostKeyCaption = QStringLiteral("SSH host key");

// Fills the line edit of that name or, if there is none, the editable combo box. Callers need not
// know which kind a field is; a name that fits neither fails the test.
void type(QWidget* dialog, const char* name, const QString& text)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) {
        edit->setText(text);
        return;
    }
    auto* combo = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
    ASSERT_NE(combo, nullptr) << name;
    combo->setEditText(text);
}

// A main window, not connected, with settings and a home folder of its own (its known_hosts).
class TunnelDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_ssh = test::SshServer::get(QStringLiteral(CALVENOR_SSHD_SCRIPT),
                                     QStringLiteral(CALVENOR_SSHD_DIR));
        ASSERT_TRUE(m_ssh.valid()) << "the test SSH server did not start";
        ASSERT_TRUE(m_home.isValid());
        // Kept so that TearDown can put it back: the environment belongs to the whole process and
        // would otherwise leak into later tests.
        m_oldHome = qgetenv("HOME");
        // Has to happen before the window exists and connects. The new home has no known_hosts, so
        // the server's key counts as unknown unless a test writes the file.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
        m_database = std::make_unique<test::TestDatabase>(QStringLiteral("sshdlg"));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        m_driver = std::make_unique<DialogDriver>();
        m_localPort = test::freeLoopbackPort();
    }

    void TearDown() override
    {
        // The driver goes first, then the window with its session, and only then the database that
        // session was using.
        m_driver.reset();
        m_window.reset();
        m_database.reset();
        qputenv("HOME", m_oldHome);
    }

    QString knownHosts() const { return m_home.filePath(QStringLiteral(".ssh/known_hosts")); }

    // Opening with WriteOnly empties the file, so each call replaces what an earlier one wrote.
    void writeKnownHosts(const QByteArray& line)
    {
        QDir(m_home.path()).mkpath(QStringLiteral(".ssh"));
        QFile file(knownHosts());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(line);
    }

    // The "SSH tunnel" tab to the test SSH server, the connection fields to the tunnel's local
    // port ("Server" is the database host as seen from the SSH server).
    void typeTunnel(QDialog* dialog, const QString& sshPassword)
    {
        const db::ConnectionParams p = test::serverParams();
        dialog->findChild<QCheckBox*>(QStringLiteral("chktunnel"))->setChecked(true);
        type(dialog, "edSSHServer", m_ssh.host);
        type(dialog, "edSSHPort", QString::number(m_ssh.port));
        type(dialog, "edSSHUsername", m_ssh.user);
        type(dialog, "edSSHPass", sshPassword);
        type(dialog, "edToPort", QString::number(m_localPort));
        // The way in is localhost at m_localPort, through the SSH server, to this port. The
        // "edPort" field below therefore takes the local port and not the database server's own.
        type(dialog, "edForwardPort", QString::number(p.port));
        type(dialog, "edLogin", p.user);
        type(dialog, "edPassword", p.password);
        type(dialog, "cobohost", QStringLiteral("localhost"));
        type(dialog, "edPort", QString::number(m_localPort));
        type(dialog, "cobodb", m_database->name());
    }

    // Connects of the test user into this test's database the server logged.
    int databaseConnects()
    {
        // arg() replaces only the %1 inside '%%1%', so a database named abc is searched for as
        // '%abc%'. The count depends on the server writing its general log to the
        // mysql.general_log table.
        return test::queryRows(m_database->admin(),
                               QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE "
                                              "command_type = 'Connect' AND argument LIKE '%%1%'")
                                   .arg(m_database->name()))
            .value(0)
            .toInt();
    }

    session::Session& session() { return m_window->session(); }

    test::SshServer m_ssh;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    // Used for both the tunnel's local end and the database connection's port; the two must be
    // equal for the login to enter the tunnel.
    unsigned m_localPort = 0;
    std::unique_ptr<test::TestDatabase> m_database;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DialogDriver> m_driver;
};

TEST_F(TunnelDialog, UnknownKeyIsAskedThenTheSessionConnectsThroughTheTunnelUntilDisconnect)
{
    // Filled by the handler while showConnectDialog runs and checked afterwards, as are the other
    // locals captured by reference.
    QString question;
    m_driver->on(HostKeyCaption, [&](QDialog* box) {
        question = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    bool closed = false;
    m_driver->on(ConnectCaption, [&](QDialog* dialog) {
        typeTunnel(dialog, m_ssh.password);
        test::clickConnect(dialog);
        closed = !dialog->isVisible();
    });
    m_window->showConnectDialog();
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    EXPECT_TRUE(closed);
    // The question names the server and the key's fingerprint; the key is kept.
    EXPECT_TRUE(question.contains(QStringLiteral("%1:%2").arg(m_ssh.host).arg(m_ssh.port)));
    EXPECT_TRUE(question.contains(QLatin1String("SHA256:")));
    QFile file(knownHosts());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // section() takes the second blank-separated field, the key itself without its type. The host
    // part of the saved line is left out of the comparison.
    EXPECT_TRUE(file.readAll().contains(m_ssh.hostKey.section(QLatin1Char(' '), 1, 1).toUtf8()));

    ASSERT_TRUE(session().isConnected());
    ASSERT_NE(session().tunnel(), nullptr);
    EXPECT_TRUE(session().tunnelActive());
    EXPECT_EQ(session().tunnel()->localPort(), m_localPort);
    db::Connection& connection = session().connection();
    // @@port is the port the server itself listens on, not m_localPort, so the row shows which
    // server was reached. Columns are joined with '|': database abc on port 3306 gives "abc|3306".
    EXPECT_EQ(test::queryRows(connection, QStringLiteral("SELECT DATABASE(), @@port")),
              QStringList{m_database->name() + QLatin1Char('|') +
                          QString::number(test::serverParams().port)});
    EXPECT_TRUE(test::loggedStatements(connection.threadId())
                    .contains(QStringLiteral("SELECT DATABASE(), @@port")));

    m_window->closeConnection();
    EXPECT_FALSE(session().isConnected());
    // The session gives up its tunnel at once, while the local port may still accept for a moment.
    // That is why the port is polled below and this is not.
    EXPECT_EQ(session().tunnel(), nullptr);
    EXPECT_FALSE(session().tunnelActive());
    // The tunnel closes once its connections did, in the background.
    EXPECT_TRUE(test::waitUntil([&] { return !test::acceptsOnLoopback(m_localPort); }));
}

// The tunnel's database login sends the account's name in the connection's character set, as
// every login does.
TEST_F(TunnelDialog, AnAccountNamedInTheConnectionsCharacterSetLogsInThroughTheTunnel)
{
    db::Connection& admin = m_database->admin();
    // The process id keeps runs side by side from sharing an account; process 4711 gives t4711u
    // and the character U+8868. In Shift JIS that character is the bytes 95 5C, in UTF-8 E8 A1 A8,
    // so a name sent in the wrong character set would not match the account.
    const QString user = QStringLiteral("t%1u\u8868").arg(QCoreApplication::applicationPid());
    // The server sees the forwarded connection coming from the SSH server's side, here over
    // loopback, so the account is made for that address.
    const QString account = admin.quoteString(user) + QStringLiteral("@'127.0.0.1'");
    admin.execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY 'pw'").arg(account));
    admin.execute(QStringLiteral("GRANT SELECT ON %1.* TO %2")
                      .arg(db::quoteIdentifier(m_database->name()), account));
    m_driver->on(HostKeyCaption, [&](QDialog* box) {
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    m_driver->on(ConnectCaption, [&](QDialog* dialog) {
        typeTunnel(dialog, m_ssh.password);
        // typeTunnel has already entered the usual test login, so these two fields have to be set
        // after it.
        type(dialog, "edLogin", user);
        type(dialog, "edPassword", QStringLiteral("pw"));
        dialog->findChild<QComboBox*>(QStringLiteral("coboCharset"))
            ->setCurrentText(QStringLiteral("sjis"));
        test::clickConnect(dialog);
        // After a failed login the dialog is still open. Rejecting it lets showConnectDialog
        // return, and the checks below then report the error.
        if (dialog->isVisible())
            dialog->reject();
    });
    m_window->showConnectDialog();
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    ASSERT_TRUE(session().isConnected());
    EXPECT_TRUE(session().tunnelActive());
    // CURRENT_USER() names the account the server matched, whereas USER() would repeat what the
    // client sent.
    EXPECT_EQ(test::queryRows(session().connection(), QStringLiteral("SELECT CURRENT_USER()")),
              QStringList{user + QStringLiteral("@127.0.0.1")});
    // The session ends before its account is dropped.
    m_window->closeConnection();
    admin.execute(QStringLiteral("DROP USER ") + account);
}

struct FailureCase
{
    const char* what;
    bool wrongPassword; // else known_hosts holds another key for the server
    // Looked for as a part of the message, so the text around it may change.
    const char* error;
};

TEST_F(TunnelDialog, FailedTunnelShowsItsErrorAndMakesNoDatabaseConnect)
{
    const FailureCase cases[] = {
        {"wrong SSH password", true, "10:ERROR_SSH_AUTHENTICATION_FAILED"},
        {"changed host key", false, "109:ERROR_SSH_HOST_KEY_NOT_VERIFIABLE"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With the right key on file the first case gets past the host check, and only the
        // password can fail. The second case stores a different key under the same "[host]:port"
        // entry and uses the right password.
        if (c.wrongPassword)
            writeKnownHosts(m_ssh.knownHostsLine());
        else
            writeKnownHosts(QStringLiteral("[%1]:%2 ssh-ed25519 "
                                           "AAAAC3NzaC1lZDI1NTE5AAAAIGFiY2RlZmdoaWprbG1ub3BxcnN0"
                                           "dXZ3eHl6MDEyMzQ1\n")
                                .arg(m_ssh.host)
                                .arg(m_ssh.port)
                                .toUtf8());
        // A new driver starts with empty lists of errors and titles, so the count of one error
        // below holds for each case by itself.
        m_driver = std::make_unique<DialogDriver>();
        bool open = false;
        m_driver->on(ConnectCaption, [&](QDialog* dialog) {
            typeTunnel(dialog, c.wrongPassword ? QStringLiteral("wrong") : m_ssh.password);
            test::clickConnect(dialog);
            // Read before reject(), which hides the dialog: a failed connect has to leave it open
            // for another try.
            open = dialog->isVisible();
            dialog->reject();
        });
        m_window->showConnectDialog();
        EXPECT_TRUE(open);
        // A key that differs from the stored one must be refused outright, without the question an
        // unknown key gets.
        EXPECT_FALSE(m_driver->titles.contains(HostKeyCaption));
        // ASSERT, because the lines below index the first error.
        ASSERT_EQ(m_driver->errors.size(), 1);
        EXPECT_TRUE(m_driver->errors[0].contains(QLatin1String(c.error)))
            << m_driver->errors[0].toStdString();
        if (!c.wrongPassword) {
            EXPECT_TRUE(m_driver->errors[0].contains(QLatin1String("WARNING")));
        }
        EXPECT_FALSE(session().isConnected());
        EXPECT_EQ(session().tunnel(), nullptr);
        // The tunnel closes once its connections did, in the background.
        EXPECT_TRUE(test::waitUntil([&] { return !test::acceptsOnLoopback(m_localPort); }));
        // Counted only after the port has closed, so a login still on its way through the tunnel
        // could not be missed.
        EXPECT_EQ(databaseConnects(), 0);
    }
}

} // namespace
