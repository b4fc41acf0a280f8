/*
 * Drives the connection dialog of a real main window against a test server, from typed or stored
 * fields to a live session, and through refusals, cancelling, expired passwords, SSL and character
 * sets. A handler registered with the dialog driver under a window caption plays the user in the
 * dialog of that caption, and the driver gathers the errors shown. Handlers for dialogs that come
 * up during a connect must therefore be registered before the connect is clicked. The fixture
 * gives each test its own settings folder, database and window, and results are checked both in
 * the program and on the server through a separate admin connection.
 */
#include "ConnectWindow.h"
#include "DelayProxy.h"
#include "WidgetTestSupport.h"
#include "TestServer.h"

#include "admin/ui/SetPasswordDialog.h"
#include "admin/ui/UserManager.h"
#include "session/AccountCipher.h"
#include "session/AccountStore.h"
#include "session/OptionsStore.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "session/Session.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <pwd.h>
#include <unistd.h>

using namespace calvenor;
using namespace calvenor::session;
using namespace calvenor::widgets;
using namespace calvenor::shell;
using calvenor::test::DialogDriver;

namespace {

// Captions are the keys under which handlers are registered with the driver, so they must match
// the window titles.
const QString ConnectCaption = QStringLiteral("Connection Manager");
const QString AccountCaption = QStringLiteral("Account");

// Finds a widget by type and object name at any depth below the parent. A missing one is recorded
// as a failure under its name and null is returned, so the names used here have to follow those in
// the dialogs.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void type(QWidget* dialog, const char* name, const QString& text)
{
    // Looked up without child(), because finding no line edit is no failure here: fields such as
    // cobohost are combo boxes and are handled below.
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) {
        edit->setText(text);
        return;
    }
    child<QComboBox>(dialog, name)->setEditText(text);
}

void click(QWidget* dialog, const char* name)
{
    // QAbstractButton is the common base of push buttons and check boxes. Qt ignores click() on a
    // disabled button, as it does a real click.
    child<QAbstractButton>(dialog, name)->click();
}

QString text(QWidget* dialog, const char* name)
{
    // Same order as in type(), so that a field is read from the widget it was written to.
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    return child<QComboBox>(dialog, name)->currentText();
}

// Clicks the accounts list's row of that name, as the mouse does.
// An account made with an expired password 'old-pw' (that may read `database` when given),
// dropped when the test ends.
struct ExpiredAccount
{
    // The quoted name and its host are put together once, so the destructor drops exactly the
    // account created here. The host '%' admits logins from anywhere and is why the tests expect
    // "user@%" from CURRENT_USER(). The admin connection is held by reference and must outlive
    // this object.
    ExpiredAccount(db::Connection& admin, const QString& user, const QString& database = {})
        : c(admin), account(admin.quoteString(user) + QStringLiteral("@'%'"))
    {
        c.execute(
            QStringLiteral("CREATE USER %1 IDENTIFIED BY 'old-pw' PASSWORD EXPIRE").arg(account));
        // Needed when the dialog names a database: the server refuses a login to a database the
        // account has no rights on.
        if (!database.isEmpty())
            c.execute(QStringLiteral("GRANT SELECT ON %1.* TO %2")
                          .arg(db::quoteIdentifier(database), account));
    }
    // IF EXISTS lets this run without an error when the account is already gone.
    ~ExpiredAccount() { c.execute(QStringLiteral("DROP USER IF EXISTS ") + account); }

    db::Connection& c;
    QString account;
};

// Sends a real mouse event to the centre of the row, so the dialog reacts as it does to a user and
// not to a selection made by code. The name must match one row exactly; with none or several the
// helper stops, but the calling test goes on.
void clickAccount(QWidget* dialog, const QString& name)
{
    auto* list = child<QTreeWidget>(dialog, "dxtrAccounts");
    const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1) << name.toStdString();
    const QRect rect = list->visualItemRect(rows[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A private server that speaks SSL only with a certificate of its own authority, started on
// loopback in a folder of its own (no grant tables: any login is let in) and stopped at the end.
class SslServer
{
public:
    // Makes the certificates, picks a port, starts the server and waits for it. A step that fails
    // returns early with m_ready still false, so the test has to ask ready() first. The programs
    // openssl and mariadbd must be on the path.
    SslServer()
    {
        if (!m_dir.isValid())
            return;
        const QString ext = path("ext.cnf");
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return;
        extFile.write("subjectAltName=IP:127.0.0.1\n");
        // Closed now so that the line is on disk before openssl reads the file.
        extFile.close();
        // The order matters: the last step signs the server's request with the key of "ca", so
        // both must exist by then. "other" signs nothing and serves as the authority that does not
        // fit.
        const QList<QStringList> steps = {
            selfSigned("ca", "/CN=Calvenor Test CA"),
            selfSigned("other", "/CN=Someone Else's CA"),
            {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("server.key"), "-out",
             path("server.csr"), "-subj", "/CN=127.0.0.1"},
            {"x509", "-req", "-in", path("server.csr"), "-CA", caFile(), "-CAkey", path("ca.key"),
             "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", ext},
        };
        for (const QStringList& step : steps) {
            QProcess openssl;
            openssl.setStandardErrorFile(QProcess::nullDevice());
            openssl.start(QStringLiteral("openssl"), step);
            // waitForFinished() also gives false when the program could not be started, so a
            // machine without openssl ends here too.
            if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
                return;
        }
        QTcpServer probe;
        // With no port given the system picks a free one, which is noted and then released for the
        // server to take.
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QDir().mkpath(path("data"));
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // --no-defaults has to be the first option and keeps the machine's own configuration out.
        // The data, socket, pid file and log all lie in the temporary folder, so this server does
        // not touch those of another one on the same machine. --user names the account that runs
        // the test.
        m_server.start(
            QStringLiteral("mariadbd"),
            {"--no-defaults", "--datadir=" + path("data"),
             QStringLiteral("--user=") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name),
             "--bind-address=127.0.0.1", "--port=" + QString::number(m_port),
             "--socket=" + path("sock"), "--skip-name-resolve", "--skip-grant-tables",
             "--log-error=" + path("error.log"), "--pid-file=" + path("pid"),
             "--innodb-buffer-pool-size=16M", "--ssl-ca=" + caFile(),
             "--ssl-cert=" + path("server.pem"), "--ssl-key=" + path("server.key")});
        // This tells just that the process was launched; whether it takes connections is found out
        // by the loop below.
        if (!m_server.waitForStarted(30000))
            return;
        // Ready once it takes connections; the server start is given a minute.
        for (int i = 0; i < 600 && m_server.state() == QProcess::Running; ++i) {
            // A refused connection on loopback fails at once, so the 600 rounds with their pause
            // of 100 ms make up the minute.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(1000)) {
                m_ready = true;
                return;
            }
            QThread::msleep(100);
        }
    }

    // Asks for an orderly shutdown and kills the process after 30 s without one. The last wait
    // sees the process end before the members go, and returns at once if it has ended already.
    ~SslServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(30000))
            m_server.kill();
        m_server.waitForFinished(10000);
    }

    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    QString caFile() const { return path("ca.pem"); }
    QString otherCaFile() const { return path("other.pem"); }

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Gives the openssl arguments for a new key and a certificate signed with that same key: the
    // stem "ca" yields ca.key and ca.pem, the file caFile() names. With -nodes the key is stored
    // without a pass phrase, so openssl does not stop to ask for one.
    QStringList selfSigned(const char* stem, const char* subject) const
    {
        const QString s = QString::fromLatin1(stem);
        return {"req",
                "-x509",
                "-newkey",
                "rsa:2048",
                "-nodes",
                "-keyout",
                m_dir.filePath(s + QStringLiteral(".key")),
                "-out",
                m_dir.filePath(s + QStringLiteral(".pem")),
                "-days",
                "2",
                "-subj",
                QString::fromLatin1(subject)};
    }

    // Declared before m_server and so destroyed after it: the folder goes when the server has no
    // more use for it.
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    // Set in one place, after a connection to the port has succeeded.
    bool m_ready = false;
};

// A main window, not connected, with settings of its own and a database for the test.
class ConnectDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        ASSERT_TRUE(m_settings.isValid());
        // The path holds for QSettings objects created after this call, so it must be set before
        // the window exists. Otherwise the test would read and change the settings of the user who
        // runs it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_database = std::make_unique<test::TestDatabase>(QStringLiteral("conn"));
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        m_driver = std::make_unique<DialogDriver>();
    }

    // The window goes before the database, so its session is closed by the time the database is
    // dropped. Resetting an empty pointer does nothing, so this also works when SetUp stopped
    // early.
    void TearDown() override
    {
        m_driver.reset();
        m_window.reset();
        m_database.reset();
    }

    // Shows the dialog as the main window does; `user` plays the user's part in it.
    void showDialog(DialogDriver::Handler user)
    {
        // Registered first because the next call opens the dialog. The tests read what their
        // handler recorded as soon as that call returns.
        m_driver->on(ConnectCaption, std::move(user));
        m_window->showConnectDialog();
    }

    // Fills the connection fields with the test server's account.
    // Says Yes to the offer to set a new password (its question kept in `asked`) and types
    // 'new-pw ü' twice; `beforeOk` runs before it clicks OK.
    void renewExpiredPassword(QStringList* asked = nullptr, std::function<void()> beforeOk = {})
    {
        // Two dialogs share this caption, the question and the form for the new password, and the
        // cast tells them apart. The captures are copies because the handler runs long after this
        // function has returned; the list behind `asked` must still exist then.
        m_driver->on(QStringLiteral("Set password"), [asked, beforeOk](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                if (asked)
                    asked->append(box->text());
                box->button(QMessageBox::Yes)->click();
                return;
            }
            type(d, "edPassword", QStringLiteral("new-pw ü"));
            type(d, "edRePassword", QStringLiteral("new-pw ü"));
            if (beforeOk)
                beforeOk();
            click(d, "btnOk");
        });
    }

    // The password is a parameter so that a test can give a wrong or an old one. The other fields
    // are overwritten, so a test that wants another login or port types it after this call.
    void typeAccount(QDialog* dialog, const QString& password)
    {
        const db::ConnectionParams p = test::serverParams();
        type(dialog, "edLogin", p.user);
        type(dialog, "edPassword", password);
        type(dialog, "cobohost", p.server);
        type(dialog, "edPort", QString::number(p.port));
        type(dialog, "cobodb", m_database->name());
    }

    // The connection belongs to the present window, so a reference kept from before m_window was
    // replaced must not be used.
    db::Connection& session() { return m_window->session().connection(); }

    QTemporaryDir m_settings;
    std::unique_ptr<test::TestDatabase> m_database;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DialogDriver> m_driver;
};

TEST_F(ConnectDialog, TypedAccountConnectsAndClosesTheDialog)
{
    // Noted inside the handler, while the dialog still exists, and checked after showDialog() has
    // returned.
    bool closed = false;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, test::serverParams().password);
        test::clickConnect(dialog);
        closed = !dialog->isVisible();
    });
    EXPECT_TRUE(closed);
    ASSERT_TRUE(session().isConnected());
    EXPECT_EQ(session().database(), m_database->name());
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    // A connect that succeeded leaves its port behind as the default one.
    EXPECT_EQ(readOptionString(opt::DefaultDataBasePort, {}),
              QString::number(test::serverParams().port));
    // "Show all databases" off: the navigator shows the account's database alone.
    EXPECT_EQ(m_window->session().databaseFilter(), m_database->name());
}

// The session is set up in one round trip after the login: one SET of all it needs, and a
// statement of no effect sent with it, which a session whose password expired cannot run. The
// server then reports what the user changes, so the session's settings are known.
TEST_F(ConnectDialog, TheLoginSetsUpTheSessionWithOneSet)
{
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, test::serverParams().password);
        test::clickConnect(dialog);
    });
    ASSERT_TRUE(session().isConnected());
    // The server's own record for this thread, so it shows what was really sent and in which
    // order.
    const QStringList logged = test::loggedStatements(session().threadId());
    // Stops the test if there are fewer than two statements, since the first two are read by
    // index.
    ASSERT_GE(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("SET SESSION net_write_timeout = 31536000, ")))
        << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("session_track_system_variables = '")))
        << logged[0].toStdString();
    EXPECT_EQ(logged[1], QStringLiteral("DO 0"));
    // The pattern is anchored at the start of the statement, so the single match is the SET
    // checked above and no second one followed.
    EXPECT_EQ(logged.filter(QRegularExpression(QStringLiteral("^SET "))).size(), 1)
        << logged.join('\n').toStdString();

    // Both settings are changed by plain statements, past any setter of the connection. That the
    // copy knows them afterwards shows that the server's reports are followed.
    session().execute(QStringLiteral("SET NAMES gbk"));
    session().execute(QStringLiteral("SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'"));
    const db::Connection::SessionCopy copy = session().sessionCopy();
    EXPECT_EQ(copy.sqlMode, QStringLiteral("ANSI_QUOTES,NO_BACKSLASH_ESCAPES"));
    // Must stop the test when the entry is missing, because at() would throw.
    ASSERT_TRUE(copy.variables.count("character_set_client"));
    EXPECT_EQ(copy.variables.at("character_set_client"), QStringLiteral("gbk"));
}

TEST_F(ConnectDialog, FailuresShowTheirErrorAndKeepTheDialogOpen)
{
    struct Case
    {
        const char* what;
        // Changes one field after the right account was typed, so that a case has a single cause
        // of failure.
        std::function<void(QDialog*)> spoil;
        // Part of the one message expected, not the whole of it.
        const char* error;
    };
    const Case cases[] = {
        {"wrong password", [](QDialog* d) { type(d, "edPassword", QStringLiteral("wrong")); },
         "1045"},
        {"port not a number", [](QDialog* d) { type(d, "edPort", QStringLiteral("33o6")); },
         "'33o6' is not a valid integer value"},
        // The test server offers no SSL: asking for it never gives a plain session.
        {"SSL refused", [](QDialog* d) { child<QCheckBox>(d, "chkSSL")->setChecked(true); }, "SSL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new driver starts with no errors and no handlers, so the count below covers this case
        // alone.
        m_driver = std::make_unique<DialogDriver>();
        bool openAfterFailure = false, closedAfterRetry = false;
        showDialog([&](QDialog* dialog) {
            typeAccount(dialog, test::serverParams().password);
            c.spoil(dialog);
            test::clickConnect(dialog);
            openAfterFailure = dialog->isVisible();
            EXPECT_FALSE(session().isConnected());
            // What was typed stays for another try.
            EXPECT_EQ(text(dialog, "edLogin"), test::serverParams().user);
            // The second try is made in the same dialog. typeAccount() does not touch the SSL box,
            // so it is cleared separately; left on, it would make the third case fail again.
            typeAccount(dialog, test::serverParams().password);
            child<QCheckBox>(dialog, "chkSSL")->setChecked(false);
            test::clickConnect(dialog);
            closedAfterRetry = !dialog->isVisible();
        });
        EXPECT_TRUE(openAfterFailure);
        EXPECT_TRUE(closedAfterRetry);
        // One error for the failed try and none for the second. It is an ASSERT because the first
        // entry is read next.
        ASSERT_EQ(m_driver->errors.size(), 1);
        EXPECT_TRUE(m_driver->errors[0].contains(QLatin1String(c.error)))
            << m_driver->errors[0].toStdString();
        EXPECT_TRUE(session().isConnected());
        // The next case has to start from a window without a session.
        m_window->closeConnection();
    }
}

// An account whose password has expired (a fresh MySQL root, or ALTER USER ... PASSWORD
// EXPIRE) is refused at login: the program offers to set a new password, sets it through the
// session the server lets such an account have, and connects with it.
TEST_F(ConnectDialog, AnExpiredPasswordIsRenewedAndTheAccountConnects)
{
    db::Connection& admin = m_database->admin();
    // The process id keeps test runs that share a server from using the same account.
    const QString user = QStringLiteral("calv_exp_%1").arg(QCoreApplication::applicationPid());
    const ExpiredAccount expired(admin, user, m_database->name());

    QStringList asked;
    // Registered before the dialog opens, because the question comes up while the connect is being
    // clicked.
    renewExpiredPassword(&asked);
    bool closed = false;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, QStringLiteral("old-pw"));
        // Replaces the login typeAccount() has just filled in; the other way round the test
        // server's own user would connect.
        type(dialog, "edLogin", user);
        test::clickConnect(dialog);
        closed = !dialog->isVisible();
        // After a failure the dialog is still open and would keep showDialog() from returning.
        // Closing it lets the checks below report what went wrong.
        if (!closed)
            dialog->reject();
    });
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The password of ") + user))
        << asked[0].toStdString();
    EXPECT_TRUE(closed);
    ASSERT_TRUE(session().isConnected());
    // CURRENT_USER() names the account the server matched the login to, with the host it was
    // created for.
    EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT CURRENT_USER()")),
              QStringList{user + QStringLiteral("@%")});
    // Read over the admin connection, so it is the server's view and not that of the session just
    // renewed.
    EXPECT_EQ(test::queryRows(admin, QStringLiteral("SELECT password_expired FROM mysql.user "
                                                    "WHERE User = ") +
                                         admin.quoteString(user)),
              QStringList{QStringLiteral("N")});
}

// Cancel while the renewal of an expired password is on its way (the server far away from the
// moment the new password was typed): the renewal stops, the password stays as it was, nothing
// connects and the dialog stays open.
TEST_F(ConnectDialog, CancelStopsTheRenewalOfAnExpiredPassword)
{
    db::Connection& admin = m_database->admin();
    const QString user = QStringLiteral("calv_expc_%1").arg(QCoreApplication::applicationPid());
    const ExpiredAccount expired(admin, user, m_database->name());
    const db::ConnectionParams server = test::serverParams();
    // The dialog connects through this proxy. It starts without delay so that the first login and
    // its refusal pass quickly.
    test::DelayProxy proxy(server.server, quint16(server.port), 0);
    constexpr int HeldMs = 300; // each way: the renewal's statement would reach the server in 1.2 s
    // The delay begins when the new password is typed but OK is not yet clicked, so the whole
    // renewal runs over the slow line.
    renewExpiredPassword(nullptr, [&proxy] { proxy.setDelay(HeldMs); });
    bool renewing = false, stillOpen = false;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, QStringLiteral("old-pw"));
        type(dialog, "edLogin", user);
        type(dialog, "edPort", QString::number(proxy.port()));
        // Clicked directly and not through test::clickConnect(), because the test has to act while
        // the connect is still going on.
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        // Refused at login, the new password typed: the renewal connects.
        renewing = test::waitUntil([&] { return proxy.connectionCount() >= 2; });
        // The first connection was the refused login and the second is the renewal's, so the
        // cancel below falls in the middle of the renewal.
        EXPECT_TRUE(m_window->isConnecting());
        click(dialog, "btnCancel");
        // Asked straight after the click: the cancel takes effect at once and does not wait for
        // the slow server.
        EXPECT_FALSE(m_window->isConnecting());
        // Time for the renewal to set the password and connect, had it gone on.
        QTest::qWait(12 * HeldMs);
        // The wait was 12 times 300 ms, that is 3.6 s or three times the 1.2 s the statement
        // needs. A renewal that had gone on would have closed the dialog by now.
        stillOpen = dialog->isVisible();
        dialog->reject();
    });
    // Without this check the test could pass although the renewal had never begun.
    EXPECT_TRUE(renewing);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(session().isConnected());
    EXPECT_FALSE(m_window->isConnecting());
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    // Still expired, so no new password reached the server.
    EXPECT_EQ(test::queryRows(admin, QStringLiteral("SELECT password_expired FROM mysql.user "
                                                    "WHERE User = ") +
                                         admin.quoteString(user)),
              QStringList{QStringLiteral("Y")});
}

// After the renewal the connection dialog's stored account for that login that keeps a password
// is offered the new one and changed only on Yes; one stored without a password is never asked.
TEST_F(ConnectDialog, AnExpiredPasswordRenewalOffersTheNewPasswordToTheStoredAccount)
{
    const db::ConnectionParams p = test::serverParams();
    db::Connection& admin = m_database->admin();
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        // The name carries the answer besides the process id, so the two rounds work on different
        // accounts.
        const QString user =
            QStringLiteral("calv_exps_%1_%2").arg(QCoreApplication::applicationPid()).arg(yes);
        // No database is granted, which is enough here because the stored accounts below name
        // none.
        const ExpiredAccount expired(admin, user);
        writeAccount(QStringLiteral("Expiring"), user, QStringLiteral("old-pw"), p.server,
                     QString(), QString::number(p.port), true);
        // Same login, server and port as "Expiring", so the missing password is what sets the two
        // apart.
        writeAccount(QStringLiteral("No password"), user, QString(), p.server, QString(),
                     QString::number(p.port), true);

        QStringList stored;
        renewExpiredPassword();
        // The offer is a dialog of its own and comes up within the connect, so its handler too is
        // in place beforehand.
        m_driver->on(QStringLiteral("Stored account"), [&](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            stored.append(box->text());
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        showDialog([&](QDialog* dialog) {
            clickAccount(dialog, QStringLiteral("Expiring"));
            test::clickConnect(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
        ASSERT_TRUE(session().isConnected());
        EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT CURRENT_USER()")),
                  QStringList{user + QStringLiteral("@%")});
        // One question for two stored accounts of this login: the one without a password was
        // passed over.
        ASSERT_EQ(stored.size(), 1);
        EXPECT_TRUE(stored[0].contains(QStringLiteral("\"Expiring\""))) << stored[0].toStdString();
        // Accounts are kept with their passwords enciphered, so they are deciphered before the
        // comparison.
        QMap<QString, QString> passwords;
        for (const StoredAccount& a : readAccounts())
            passwords.insert(a.name, decipherPassword(a.password));
        EXPECT_EQ(passwords.value(QStringLiteral("Expiring")),
                  yes ? QStringLiteral("new-pw ü") : QStringLiteral("old-pw"));
        EXPECT_EQ(passwords.value(QStringLiteral("No password")), QString());
        // Ends the session before the account it uses is dropped at the end of the round.
        m_window->closeConnection();
    }
}

TEST_F(ConnectDialog, StoredAccountFillsTheFieldsAndConnects)
{
    const db::ConnectionParams p = test::serverParams();
    writeAccount(QStringLiteral("Test server"), p.user, p.password, p.server, m_database->name(),
                 QString::number(p.port), true);
    // Differs from the first account in all its values. It is clicked first, so the checks after
    // the second click show that the fields were replaced and not merely filled once.
    writeAccount(QStringLiteral("Other"), QStringLiteral("nobody"), QString(),
                 QStringLiteral("elsewhere"), QString(), QStringLiteral("3306"), false);
    bool closed = false;
    showDialog([&](QDialog* dialog) {
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->topLevelItemCount(), 2);
        clickAccount(dialog, QStringLiteral("Other"));
        EXPECT_EQ(text(dialog, "edPassword"), QString());
        EXPECT_FALSE(child<QCheckBox>(dialog, "chkAlldb")->isChecked());
        clickAccount(dialog, QStringLiteral("Test server"));
        EXPECT_EQ(text(dialog, "edLogin"), p.user);
        EXPECT_EQ(text(dialog, "edPassword"), p.password);
        EXPECT_EQ(text(dialog, "cobohost"), p.server);
        EXPECT_EQ(text(dialog, "edPort"), QString::number(p.port));
        EXPECT_EQ(text(dialog, "cobodb"), m_database->name());
        EXPECT_TRUE(child<QCheckBox>(dialog, "chkAlldb")->isChecked());
        test::clickConnect(dialog);
        closed = !dialog->isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(session().isConnected());
    EXPECT_EQ(session().database(), m_database->name());
    // "Show all databases" is stored as on, so there is no filter although the account names a
    // database.
    EXPECT_EQ(m_window->session().databaseFilter(), std::nullopt);
}

// The next time the dialog opens it selects the account the kept fields belong to and shows
// that account's stored port and "Show all databases", whatever server was used since.
TEST_F(ConnectDialog, OpensOnTheKeptAccountWithItsStoredValues)
{
    const db::ConnectionParams p = test::serverParams();
    // Its port is the one written to the option further down, so a dialog that used the option or
    // the wrong account would show 3399.
    writeAccount(QStringLiteral("Other"), QStringLiteral("nobody"), QString(),
                 QStringLiteral("elsewhere"), QString(), QStringLiteral("3399"), false);
    writeAccount(QStringLiteral("Test server"), p.user, p.password, p.server, m_database->name(),
                 QString::number(p.port), true);
    showDialog([&](QDialog* dialog) {
        clickAccount(dialog, QStringLiteral("Test server"));
        test::clickConnect(dialog);
    });
    ASSERT_TRUE(session().isConnected());
    m_window->closeConnection();
    // Another server was used since: the option holds its port.
    writeOptionString(opt::DefaultDataBasePort, QStringLiteral("3399"));

    // The new window is built before the old one is destroyed. It can know the kept account from
    // the settings alone, as after a restart of the program.
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    showDialog([&](QDialog* dialog) {
        QTreeWidgetItem* current = child<QTreeWidget>(dialog, "dxtrAccounts")->currentItem();
        // currentItem() is null when no row is selected; the empty text then makes the comparison
        // fail without a crash.
        EXPECT_EQ(current ? current->text(0) : QString(), QStringLiteral("Test server"));
        EXPECT_EQ(text(dialog, "edLogin"), p.user);
        EXPECT_EQ(text(dialog, "edPassword"), p.password);
        EXPECT_EQ(text(dialog, "edPort"), QString::number(p.port));
        EXPECT_EQ(text(dialog, "cobodb"), m_database->name());
        EXPECT_TRUE(child<QCheckBox>(dialog, "chkAlldb")->isChecked());
        test::clickConnect(dialog);
        if (dialog->isVisible()) // the connect failed
            dialog->reject();
    });
    ASSERT_TRUE(session().isConnected());
    EXPECT_EQ(m_window->session().databaseFilter(), std::nullopt);

    // No stored account matches: the typed fields of the last run stand, the box as kept.
    m_window->closeConnection();
    // "Other" stays in the list but does not fit the kept fields, so no row may be selected.
    deleteAccount(QStringLiteral("Test server"));
    showDialog([&](QDialog* dialog) {
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->currentItem(), nullptr);
        EXPECT_EQ(text(dialog, "edLogin"), p.user);
        EXPECT_EQ(text(dialog, "edPort"), QString::number(p.port));
        EXPECT_TRUE(child<QCheckBox>(dialog, "chkAlldb")->isChecked());
        dialog->reject();
    });
}

TEST_F(ConnectDialog, AccountsAreAddedEditedAndDeletedFromTheDialog)
{
    // Filled inside a nested handler and compared after the dialog is gone, so it lives outside
    // both.
    QStringList accountErrors;
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, QStringLiteral("pw one"));
        // "Add" starts from the connection fields.
        m_driver->on(AccountCaption, [&](QDialog* account) {
            EXPECT_EQ(text(account, "edLogin"), test::serverParams().user);
            EXPECT_EQ(text(account, "edPassword"), QStringLiteral("pw one"));
            type(account, "edConectName", QStringLiteral("Prod"));
            click(account, "btnOk");
        });
        // The account dialog opens and closes within this click, so its handler has to be set
        // before and the list can be counted right after.
        click(dialog, "btnAdd");
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->topLevelItemCount(), 1);

        // The same name in other letters is refused and the account dialog stays open.
        m_driver->on(AccountCaption, [&](QDialog* account) {
            type(account, "edConectName", QStringLiteral("prod"));
            click(account, "btnOk");
            EXPECT_TRUE(account->isVisible());
            // Copied at this moment, so it holds the error the refused OK has just caused.
            accountErrors = m_driver->errors;
            click(account, "btnClose");
        });
        click(dialog, "btnAdd");
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->topLevelItemCount(), 1);

        // "Edit" shows the name read-only and the password deciphered.
        clickAccount(dialog, QStringLiteral("Prod"));
        m_driver->on(AccountCaption, [&](QDialog* account) {
            EXPECT_TRUE(child<QLineEdit>(account, "edConectName")->isReadOnly());
            EXPECT_EQ(text(account, "edPassword"), QStringLiteral("pw one"));
            type(account, "edLogin", QStringLiteral("carl"));
            // An emptied password has to be stored as empty and must not leave the old one in
            // place; the click on the row below checks this.
            type(account, "edPassword", QString());
            click(account, "btnOk");
        });
        click(dialog, "btnEdit");
        // Column 1 of the list shows the login, column 0 the name.
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->topLevelItem(0)->text(1),
                  QStringLiteral("carl"));
        // The fields are filled by a click on the row, so the account is clicked again to see what
        // was stored.
        clickAccount(dialog, QStringLiteral("Prod"));
        EXPECT_EQ(text(dialog, "edPassword"), QString());

        click(dialog, "btnDelete");
        EXPECT_EQ(child<QTreeWidget>(dialog, "dxtrAccounts")->topLevelItemCount(), 0);
        dialog->reject();
    });
    // The blank at the end belongs to the message and is part of the comparison.
    EXPECT_EQ(accountErrors, QStringList{QStringLiteral("The name already exists ")});
    EXPECT_TRUE(readAccounts().empty());
}

TEST_F(ConnectDialog, SettingsOfTheAdvancedTabReachTheSession)
{
    struct Case
    {
        const char* charset;
        int timeout;
        bool compress;
        // What the server is expected to report. It differs from the text chosen in the box for
        // "default", which gives utf8mb4.
        QString sessionCharset;
        int sessionTimeout;
    };
    // The second case changes all three settings against the first, so one that is not passed on
    // shows up.
    const Case cases[] = {
        {"default", 15, false, QStringLiteral("utf8mb4"), 15},
        {"latin1", 16, true, QStringLiteral("latin1"), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        showDialog([&](QDialog* dialog) {
            typeAccount(dialog, test::serverParams().password);
            child<QComboBox>(dialog, "coboCharset")->setCurrentText(QLatin1String(c.charset));
            child<QSpinBox>(dialog, "JvSpEditTimeout")->setValue(c.timeout);
            child<QCheckBox>(dialog, "chkCompression")->setChecked(c.compress);
            test::clickConnect(dialog);
        });
        ASSERT_TRUE(session().isConnected());
        EXPECT_EQ(session().params().connectTimeout, c.sessionTimeout);
        EXPECT_EQ(session().params().compress, c.compress);
        // Asked from the server, while the timeout and the compression are read from the
        // connection's own parameters.
        EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT @@character_set_client")),
                  QStringList{c.sessionCharset});
        m_window->closeConnection();
    }
}

TEST_F(ConnectDialog, TypedFieldsAreKeptWithTheirSecretsEnciphered)
{
    // The second dialog below expects the login password back, so it has to be kept.
    writeOptionBool(opt::SavePassword, true);
    showDialog([&](QDialog* dialog) {
        typeAccount(dialog, test::serverParams().password);
        type(dialog, "edSSHServer", QStringLiteral("gate.example"));
        type(dialog, "edSSHPass", QStringLiteral("ssh secret"));
        test::clickConnect(dialog);
    });
    ASSERT_TRUE(session().isConnected());
    m_window->closeConnection();

    // The file is read raw, since the functions of the store would hand the secrets back
    // deciphered.
    QFile settings(settingsFileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    EXPECT_FALSE(stored.contains("ssh secret"));
    // Needs a test server account with a password that is not empty, because an empty text is
    // contained in any other.
    EXPECT_FALSE(stored.contains(test::serverParams().password.toUtf8()));

    showDialog([&](QDialog* dialog) {
        EXPECT_EQ(text(dialog, "edLogin"), test::serverParams().user);
        EXPECT_EQ(text(dialog, "edPassword"), test::serverParams().password);
        EXPECT_EQ(text(dialog, "cobohost"), test::serverParams().server);
        EXPECT_EQ(text(dialog, "cobodb"), m_database->name());
        EXPECT_EQ(text(dialog, "edSSHServer"), QStringLiteral("gate.example"));
        EXPECT_EQ(text(dialog, "edSSHPass"), QStringLiteral("ssh secret"));
        // The host that was used has joined the list of the box; findText() gives -1 for a text
        // that is not there.
        EXPECT_GE(child<QComboBox>(dialog, "cobohost")->findText(test::serverParams().server), 0);
        dialog->reject();
    });
}

TEST_F(ConnectDialog, SslVerifiesTheServerAgainstTheGivenAuthority)
{
    // The server of the other tests offers no SSL, so this one starts its own, which lasts until
    // the test ends.
    SslServer server;
    ASSERT_TRUE(server.ready()) << "the SSL server did not start";
    struct Case
    {
        const char* what;
        QString ca;
        bool connects;
    };
    // Server and certificate are the same in both cases and just the authority given to the dialog
    // differs. The second shows that the certificate is really checked and not merely used to
    // encrypt.
    const Case cases[] = {
        {"the server's own authority", server.caFile(), true},
        {"another authority", server.otherCaFile(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_driver = std::make_unique<DialogDriver>();
        bool open = false;
        showDialog([&](QDialog* dialog) {
            // Any name will do and no password is needed, because this server runs without grant
            // tables.
            type(dialog, "edLogin", QStringLiteral("anyone"));
            type(dialog, "cobohost", QStringLiteral("127.0.0.1"));
            type(dialog, "edPort", QString::number(server.port()));
            child<QCheckBox>(dialog, "chkSSL")->setChecked(true);
            type(dialog, "JvFeditCACert", c.ca);
            test::clickConnect(dialog);
            open = dialog->isVisible();
            if (open)
                dialog->reject();
        });
        EXPECT_EQ(open, !c.connects);
        // Stops the test on a mismatch, since the query below needs a session.
        ASSERT_EQ(session().isConnected(), c.connects);
        if (c.connects) {
            const QStringList cipher =
                test::queryRows(session(), QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"));
            ASSERT_EQ(cipher.size(), 1);
            // A row comes back as "name|value", so text beyond "Ssl_cipher|" means that a cipher
            // is in use.
            EXPECT_GT(cipher[0].size(), QStringLiteral("Ssl_cipher|").size());
            EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
            m_window->closeConnection();
        } else {
            ASSERT_EQ(m_driver->errors.size(), 1);
            EXPECT_TRUE(m_driver->errors[0].contains(QLatin1String("certificate")))
                << m_driver->errors[0].toStdString();
        }
    }
}

TEST_F(ConnectDialog, TenConnectsAndDisconnectsLeaveNoSessionBehind)
{
    QStringList threadIds;
    for (int i = 0; i < 10; ++i) {
        showDialog([&](QDialog* dialog) {
            typeAccount(dialog, test::serverParams().password);
            test::clickConnect(dialog);
        });
        ASSERT_TRUE(session().isConnected()) << "round " << i;
        // Noted while the session is open; the server is asked about these numbers after the last
        // round.
        threadIds.append(QString::number(session().threadId()));
        // Ends the session, since one is open at this point.
        m_window->toggleConnection();
        ASSERT_FALSE(m_window->session().isConnected()) << "round " << i;
    }
    EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
    EXPECT_EQ(threadIds.size(), 10);
    // The server ends a session a moment after the client has quit it: wait a little for the
    // last ones, so that only a session that really stays counts as left behind.
    QStringList left;
    // Five seconds at most; a session still listed after that counts as left behind.
    QDeadlineTimer deadline(5000);
    do {
        // Asked over the admin connection, which is not among the ten numbers, so the query does
        // not find itself. The loop tests its condition at the end, so the list is read at least
        // once.
        left = test::queryRows(
            m_database->admin(),
            QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE ID IN (%1)")
                .arg(threadIds.join(QLatin1Char(','))));
        // qWait() keeps handling events during the pause, as a plain sleep would not.
        if (!left.isEmpty())
            QTest::qWait(50); // the last close ends in the background
    } while (!left.isEmpty() && !deadline.hasExpired());
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// What a user types into the Connect dialog to log in.
struct Login
{
    QString user;
    QString password;
    QString database;
    // A text from the character set box, such as "gbk".
    QString charset;
    quint16 port = 0; // the test server's when 0
};

// Account names and database names travel in the connection's character set (the server reads
// them so); a name the set cannot hold is refused before anything reaches the server. The
// password goes in UTF-8, as the program sets passwords.
TEST_F(ConnectDialog, NamesLogInInTheConnectionsCharacterSet)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    db::Connection& admin = m_database->admin();
    const QString host = test::serverParams().server;
    // Names whose last character ends in the byte 0x5C in one character set.
    const QString inGbk = QStringLiteral("u\u4E57"), inSjis = QStringLiteral("u\u5341"),
                  inBig5 = QStringLiteral("u\u529F");
    // Both hold signs with a meaning in SQL, a quote in the first and a backslash in the second.
    // The second also has letters outside ASCII.
    const QStringList passwords = {QStringLiteral("Pw1'x"), QStringLiteral("p\u00E4\u8868\\w")};
    // Two databases are needed because latin1 cannot hold the CJK letter in the name of the first.
    const QString cjkDb = QStringLiteral("d") + pid + QStringLiteral("\u8868"),
                  latinDb = QStringLiteral("d") + pid + QStringLiteral("\u00E9");
    // Statements for the end of the test. Databases are appended and users put in front, so the
    // users are dropped first.
    QStringList cleanup;
    for (const QString& db : {cjkDb, latinDb}) {
        admin.execute(QStringLiteral("CREATE DATABASE ") + db::quoteIdentifier(db));
        cleanup.append(QStringLiteral("DROP DATABASE ") + db::quoteIdentifier(db));
    }
    // Names such as "ascii" come up under several character sets, and creating an account twice
    // would be an error.
    QSet<QString> created;
    // Gives the full account name and creates the account on its first use. The given name stands
    // at the end, as in "c<pid>_0" followed by the name, so that a last byte of 0x5C stays the
    // last byte. The password's index is part of the name, so the two passwords belong to two
    // accounts.
    const auto account = [&](const QString& name, int password) {
        const QString user = QStringLiteral("c%1_%2").arg(pid).arg(password) + name;
        if (created.contains(user))
            return user;
        created.insert(user);
        const QString quoted = admin.quoteString(user) + QLatin1Char('@') + admin.quoteString(host);
        admin.execute(QStringLiteral("CREATE USER ") + quoted + QStringLiteral(" IDENTIFIED BY ") +
                      admin.quoteString(passwords[password]));
        cleanup.prepend(QStringLiteral("DROP USER ") + quoted);
        // Rights on both databases are given at once, because the account may be used again under
        // a set that goes with the other one.
        for (const QString& db : {cjkDb, latinDb})
            admin.execute(
                QStringLiteral("GRANT SELECT ON %1.* TO %2").arg(db::quoteIdentifier(db), quoted));
        return user;
    };
    struct Case
    {
        const char* charset;
        QString database;
        QStringList names;   // held by the set
        QStringList notHeld; // refused before the login
    };
    // The same letters change sides with the set: latin1 holds the u umlaut but no CJK letter,
    // while sjis, cp932 and big5 hold the CJK letter but not the umlaut.
    const Case cases[] = {
        {"utf8mb4", cjkDb, {"ascii", "u\u8868", "\u00FC'x", inGbk}, {}},
        {"latin1", latinDb, {"ascii", "\u00FC'x"}, {"u\u8868", inGbk}},
        {"gbk", cjkDb, {"ascii", "u\u8868", "\u00FC'x", inGbk}, {}},
        {"sjis", cjkDb, {"ascii", "u\u8868", inSjis}, {"\u00FC'x"}},
        {"cp932", cjkDb, {"ascii", "u\u8868", inSjis}, {"\u00FC'x"}},
        {"big5", cjkDb, {"ascii", "u\u8868", inBig5}, {"\u00FC'x"}},
    };
    // Logs in through the dialog; the error it showed, or "" when the session came.
    const auto login = [&](const Login& l) {
        // A new driver per login, so the text returned holds the errors of this login alone.
        m_driver = std::make_unique<DialogDriver>();
        showDialog([&](QDialog* dialog) {
            type(dialog, "edLogin", l.user);
            type(dialog, "edPassword", l.password);
            type(dialog, "cobohost", host);
            type(dialog, "edPort", QString::number(l.port ? l.port : test::serverParams().port));
            type(dialog, "cobodb", l.database);
            child<QComboBox>(dialog, "coboCharset")->setCurrentText(l.charset);
            test::clickConnect(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        return m_driver->errors.join(QLatin1Char('\n'));
    };
    for (const Case& c : cases) {
        const QString charset = QLatin1String(c.charset);
        for (int p = 0; p < passwords.size(); ++p) {
            for (const QString& name : c.names) {
                const QString user = account(name, p);
                SCOPED_TRACE((charset + QLatin1Char(' ') + user).toStdString());
                EXPECT_EQ(login({user, passwords[p], c.database, charset}), QString());
                ASSERT_TRUE(session().isConnected());
                // USER() and DATABASE() give the names as the server understood them, so a name
                // sent in the wrong set would come back changed. The three columns arrive joined
                // by "|".
                EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT USER(), DATABASE(), "
                                                                    "@@character_set_client")),
                          QStringList{user + QLatin1Char('@') + host + QLatin1Char('|') +
                                      c.database + QLatin1Char('|') + charset});
                // The navigator lists the database on a reader: a login of its own.
                QTreeWidgetItem* top = m_window->trvObjects()->topLevelItem(0);
                // The list is loaded in the background, so the test waits for it before it looks
                // at the entries.
                ASSERT_TRUE(
                    test::waitUntil([&] { return !m_window->objectNavigator()->isLoading(top); }));
                EXPECT_TRUE(test::childTexts(top).contains(c.database));
                m_window->closeConnection();
                // A wrong password is refused, and the refusal names the account.
                const QString refused = login({user, QStringLiteral("wrong"), c.database, charset});
                EXPECT_TRUE(refused.contains(QLatin1String("1045"))) << refused.toStdString();
                // The name has to come through in the error text too, which makes the way back
                // from the server part of the test.
                EXPECT_TRUE(refused.contains(user)) << refused.toStdString();
                EXPECT_FALSE(session().isConnected());
            }
        }
        // Names the set cannot hold: a clear message, and no connection reached the server.
        const auto refusedUnsent = [&](const QString& user, const QString& database,
                                       const QString& named) {
            SCOPED_TRACE((charset + QLatin1Char(' ') + named).toStdString());
            // Stands between dialog and server to count connections; zero at the end proves that
            // the refusal came from the program itself.
            test::DelayProxy proxy(host, quint16(test::serverParams().port), 0);
            const QString error = login({user, passwords[0], database, charset, proxy.port()});
            EXPECT_TRUE(error.contains(named +
                                       QStringLiteral(" cannot be written in the "
                                                      "character set ") +
                                       charset))
                << error.toStdString();
            EXPECT_EQ(proxy.connectionCount(), 0);
            EXPECT_FALSE(session().isConnected());
        };
        for (const QString& name : c.notHeld) {
            // The account is really created, so the refusal cannot come from a missing account.
            const QString user = account(name, 0);
            refusedUnsent(user, c.database, QStringLiteral("user name ") + user);
        }
        // The user name is plain ASCII here, so the database name is the one thing latin1 cannot
        // hold.
        if (charset == QLatin1String("latin1"))
            refusedUnsent(account(QStringLiteral("ascii"), 0), cjkDb,
                          QStringLiteral("database name ") + cjkDb);
    }
    // Runs through the users first and then the databases, in the order the list was built.
    for (const QString& sql : cleanup)
        admin.execute(sql);
}

// An account the user manager creates over a session in a character set, and whose password the
// account then changes itself, logs in through the dialog in that character set.
TEST_F(ConnectDialog, AccountsMadeOverACharacterSetLogInWithIt)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    db::Connection& admin = m_database->admin();
    const QString host = test::serverParams().server;
    const struct
    {
        const char* charset;
        QString name;
    } cases[] = {
        {"gbk", QStringLiteral("u\u8868\u4E57")},  // ends in 0x5C in gbk
        {"sjis", QStringLiteral("u\u00F7\u8868")}, // ends in 0x5C in sjis
        {"big5", QStringLiteral("u\u8868\u529F")}, // ends in 0x5C in big5
        {"latin1", QStringLiteral("\u00FC'x\\")},
    };
    // Both have a letter outside ASCII and a sign with a meaning in SQL. The first also has a CJK
    // letter that latin1 lacks, and it must still work in the latin1 case.
    const QString first = QStringLiteral("p\u00E4\u8868'1"), second = QStringLiteral("\u00DF\\2");
    // Connects through the dialog to the fixture's database and tells whether a session came. The
    // session is left open for the caller, who has to close it before the next login.
    const auto login = [&](const QString& user, const QString& password, const char* charset) {
        m_driver = std::make_unique<DialogDriver>();
        showDialog([&](QDialog* dialog) {
            typeAccount(dialog, password);
            type(dialog, "edLogin", user);
            child<QComboBox>(dialog, "coboCharset")->setCurrentText(QLatin1String(charset));
            test::clickConnect(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
        return session().isConnected();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const QString user = QStringLiteral("m") + pid + c.name;
        const QString account =
            admin.quoteString(user) + QLatin1Char('@') + admin.quoteString(host);
        // The test server's own account logs in with the set under test, so the new user is
        // created over a session in that set.
        ASSERT_TRUE(login(test::serverParams().user, test::serverParams().password, c.charset));
        // Registered before the action below is triggered, because the dialog opens within it.
        m_driver->on(QStringLiteral("New User"), [&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edName")->setText(user);
            child<QLineEdit>(dialog, "edHost")->setText(host);
            child<QLineEdit>(dialog, "edpassword")->setText(first);
            child<QLineEdit>(dialog, "edRePassword")->setText(first);
            child<QPushButton>(dialog, "btnOk")->click();
            auto* manager = qobject_cast<admin::UserManager*>(dialog);
            ASSERT_NE(manager, nullptr);
            // The account is created in the background, so the dialog may be closed once that work
            // has ended.
            ASSERT_TRUE(test::waitUntil([&] { return !manager->isRunning(); }));
            child<QPushButton>(dialog, "btnClose")->click();
        });
        m_window->action("actaddUser")->trigger();
        EXPECT_TRUE(m_driver->errors.isEmpty()) << m_driver->errors.join('\n').toStdString();
        // Looked up over the admin connection, apart from the window's session, so a name spoiled
        // on the way would not be found.
        EXPECT_EQ(
            test::queryRows(admin, QStringLiteral("SELECT User FROM mysql.user WHERE "
                                                  "User = %1 AND Host = %2")
                                       .arg(admin.quoteString(user), admin.quoteString(host))),
            QStringList{user});
        // login() types the fixture's database, and the new account has no rights on it yet.
        admin.execute(QStringLiteral("GRANT SELECT ON %1.* TO %2")
                          .arg(db::quoteIdentifier(m_database->name()), account));
        m_window->closeConnection();

        EXPECT_TRUE(login(user, first, c.charset));
        // This time the session belongs to the new account, which changes its own password in the
        // same character set.
        m_driver->on(QStringLiteral("Change Database Password"), [&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edPassword")->setText(second);
            child<QLineEdit>(dialog, "edRePassword")->setText(second);
            child<QPushButton>(dialog, "btnOk")->click();
            auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
            ASSERT_NE(setPassword, nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return !setPassword->isRunning(); }));
            // Closes the dialog if it is still open after the change, so that the action returns
            // in either case.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_window->action("actChangeCurrentPass")->trigger();
        m_window->closeConnection();
        // The second password has to work now, which shows that it reached the server as it was
        // typed.
        EXPECT_TRUE(login(user, second, c.charset));
        EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT CURRENT_USER()")),
                  QStringList{user + QLatin1Char('@') + host});
        m_window->closeConnection();
        // Dropped at the end of the round, after its session is closed.
        admin.execute(QStringLiteral("DROP USER ") + account);
    }
}

// Needs neither server nor window and so is a plain test without the fixture.
TEST(DatabaseFilter, IsTheDatabaseUnlessAllDatabasesAreShown)
{
    struct Case
    {
        bool showAll;
        QString database;
        // No value means no filter, so all databases are shown. An empty text is something else: a
        // filter is set but names no database, as in the last case. In the third case quote and
        // backslash come back as they are, without any quoting for SQL.
        std::optional<QString> filter;
    };
    const Case cases[] = {
        {true, QStringLiteral("shop"), std::nullopt},
        {false, QStringLiteral("shop"), QStringLiteral("shop")},
        {false, QStringLiteral("a'b\\c"), QStringLiteral("a'b\\c")},
        {false, QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(databaseFilterFor(c.showAll, c.database), c.filter) << c.database.toStdString();
}

} // namespace
