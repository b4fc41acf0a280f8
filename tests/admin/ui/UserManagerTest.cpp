/*
 * Drives the account dialogs through their own widgets against a live MariaDB server and judges
 * the outcome from outside. A test first registers handlers with a DialogDriver under the window
 * title they answer, then opens the dialog, and checks the result once run has returned. The
 * checks rest on three sources: grants read over a separate administrator connection, real logins
 * as the account, and the statements in the server's general log. The fixture also collects what
 * the SQL monitor reports, to prove that passwords stay out of it and that the GUI thread sends
 * nothing. Accounts and databases a test makes are noted in lists which TearDown drops.
 */
#include "admin/AccountSql.h"
#include "admin/ui/SetPasswordDialog.h"
#include "admin/ui/UserAccounts.h"
#include "admin/ui/UserManager.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/MemTable.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "session/SqlHistory.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <optional>

#include <unistd.h>

using namespace calvenor;
using namespace calvenor::test;

namespace {

// Appends the process id so that test processes sharing one server do not meet on the same account
// or database. With process id 4711, "calv_u" becomes "calv_u4711". Within one process a stem
// gives the same name each time, so a test needs stems of its own.
QString pidName(const char* stem)
{
    return QString::fromLatin1(stem) + QString::number(getpid());
}

// Finds a widget by type and object name. EXPECT_NE records a missing one by name but does not
// stop the test, so the result is null in that case.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* w = dialog->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types into a field as a user does: everything selected, then the new text.
void retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // keyClicks with an empty text sends no key at all and would leave the selected text standing,
    // so clearing the field takes a Delete key.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Looks for the text in column 0 of the top-level items only; the comparison is exact and
// case-sensitive, and the first match wins.
QTreeWidgetItem* row(QTreeWidget* list, const QString& text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            return list->topLevelItem(i);
    ADD_FAILURE() << "no row " << text.toStdString();
    // Callers chain straight onto the result, so a missing row yields this placeholder item
    // instead of null after the failure is recorded. It is one item shared by all calls and keeps
    // whatever ticks were set on it.
    static QTreeWidgetItem none;
    return &none;
}

// Waits until the account and privileges the dialog reads in the background are shown.
bool settled(QWidget* dialog)
{
    // Yields false at once for a dialog of another class, so a handler that ran on the wrong
    // window fails here rather than going on.
    auto* manager = qobject_cast<admin::UserManager*>(dialog);
    return manager && waitUntil([manager] { return !manager->isLoading(); });
}

// Waits until the changes the dialog sent are answered.
bool answered(QWidget* dialog)
{
    // Both kinds of dialog send in the background but share no base class used here, so each is
    // tried in turn. A dialog that is neither gives false.
    if (auto* manager = qobject_cast<admin::UserManager*>(dialog))
        return waitUntil([manager] { return !manager->isRunning(); });
    auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
    return setPassword && waitUntil([setPassword] { return !setPassword->isRunning(); });
}

// Shows a page as a user clicks its tab, and waits for the rows it reads.
void showTab(QWidget* dialog, const char* name)
{
    auto* pages = child<QTabWidget>(dialog, "pacoUser");
    pages->setCurrentWidget(child<QWidget>(dialog, name));
    // The rows are read in the background after the page changes, so looking at a tick before this
    // wait could find the list still empty or stale.
    EXPECT_TRUE(settled(dialog));
}

// Logs in as the account over TCP; throws db::DbError when the server refuses.
std::unique_ptr<db::Connection> login(const QString& user, const QString& password,
                                      const QString& database = {})
{
    auto c = std::make_unique<db::Connection>();
    // Starts from the test server's parameters so that only the credentials and the database
    // differ. The database is overwritten even when the caller gives none, which makes that a
    // login without a default database.
    db::ConnectionParams p = serverParams();
    p.user = user;
    p.password = password;
    p.database = database;
    c->setParams(p);
    c->open();
    return c;
}

// Reports any database error as false, a missing table as much as a refused privilege. A test that
// takes false to mean "not permitted" must therefore make sure the table exists first.
bool canRun(db::Connection& c, const QString& sql)
{
    try {
        queryRows(c, sql);
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

// Extends the session fixture with an administrator connection, recorders on the session's SQL
// monitor and lists of what to drop afterwards. The session under test does the work, while
// m_admin prepares accounts and reads the results.
class UserManagerTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the connection is used.
        if (IsSkipped())
            return;
        connection().monitor()->setActive(true);
        // Readers send from worker threads: the monitor (of the GUI thread) as the context queues
        // each statement to this thread, so the list is only touched here.
        QObject::connect(connection().monitor(), &db::SqlMonitor::statementSent,
                         connection().monitor(),
                         [this](const QString& sql) { m_output.append(sql); });
        // The sending thread has to come as an argument. The slot itself runs in the monitor's
        // thread, so asking for the current thread inside it would name the GUI thread for every
        // statement.
        QObject::connect(connection().monitor(), &db::SqlMonitor::statementSentOnThread,
                         connection().monitor(), [this](const QString& sql, QThread* thread) {
                             if (thread == qApp->thread())
                                 m_fromGui.append(sql);
                         });
        m_admin = connect();
    }
    void TearDown() override
    {
        // After a skipped SetUp m_admin is null, but both lists are empty then and the loops do
        // not touch it. IF EXISTS covers accounts that a test has dropped or renamed itself.
        // Account entries are already quoted, whereas database names are stored raw and quoted
        // here.
        for (const QString& account : m_cleanup)
            m_admin->execute(QStringLiteral("DROP USER IF EXISTS ") + account);
        for (const QString& database : m_databases)
            m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") +
                             db::quoteIdentifier(database));
        SessionFixture::TearDown();
    }
    // Every statement the server logged for the connections whose login matches `login`, a
    // LIKE pattern over the general log's connect text ("user@host on database using TCP/IP"):
    // a session's own connection and its readers alike.
    QStringList loggedForLogins(const QString& login)
    {
        // The inner query picks the connection ids whose Connect entry matches the pattern; the
        // outer one takes the Query entries of those ids in time order. This needs a server that
        // writes its general log to the table. Statements the server went on to refuse are in the
        // log as well.
        return queryRows(
            *m_admin,
            QStringLiteral("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' "
                           "AND thread_id IN (SELECT thread_id FROM mysql.general_log WHERE "
                           "command_type = 'Connect' AND argument LIKE %1) ORDER BY event_time")
                .arg(m_admin->quoteString(login)));
    }
    // What the session's connections sent: they all log in to the test's database.
    QStringList sessionSent()
    {
        // Any login to this database matches, so connections a test opens with login() and the
        // database name are included too.
        return loggedForLogins(QStringLiteral("% on ") + m_database->name() +
                               QStringLiteral(" using %"));
    }
    // The dialogs sent none of their statements from the GUI thread.
    void expectNothingFromGuiThread()
    {
        // Statements from worker threads wait in this thread's event queue. Delivering them first
        // makes the check cover everything sent so far.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(QLatin1Char('\n')).toStdString();
    }
    // Quotes user and host separately, since an @ inside the quotes would belong to the name. User
    // calv_u4711 and host % give 'calv_u4711'@'%'.
    QString account(const QString& user, const QString& host)
    {
        return m_admin->quoteString(user) + QLatin1Char('@') + m_admin->quoteString(host);
    }
    // Gives one line per level of grant: the global one, which reads USAGE when there are no
    // global privileges, then one for each database and table. The tests count these lines to
    // prove that nothing extra was granted.
    QStringList grants(const QString& user, const QString& host)
    {
        return queryRows(*m_admin, QStringLiteral("SHOW GRANTS FOR ") + account(user, host));
    }
    void makeDatabase(const QString& name)
    {
        // Noted before anything is created, so TearDown removes the database even when a later
        // statement here throws.
        m_databases.append(name);
        const QString db = db::quoteIdentifier(name);
        m_admin->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + db);
        m_admin->execute(QStringLiteral("CREATE TABLE ") + db +
                         QStringLiteral(".t (id INT) ENGINE=InnoDB"));
        m_admin->execute(QStringLiteral("INSERT INTO ") + db + QStringLiteral(".t VALUES (1)"));
    }
    // Creates the account in the "New User" dialog as a user would and ticks the schema
    // privileges given, then closes the dialog.
    void createInDialog(const QString& user, const QString& host, const QString& password,
                        const std::function<void(QDialog*)>& more)
    {
        DialogDriver driver;
        driver.on(QStringLiteral("New User"), [&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edName")->setText(user);
            child<QLineEdit>(dialog, "edHost")->setText(host);
            child<QLineEdit>(dialog, "edpassword")->setText(password);
            child<QLineEdit>(dialog, "edRePassword")->setText(password);
            // The page at index 1 stays hidden until the account exists, as there is nothing to
            // grant to before that. It is checked again after the server has answered.
            EXPECT_FALSE(child<QTabWidget>(dialog, "pacoUser")->isTabVisible(1));
            child<QPushButton>(dialog, "btnOk")->click();
            // OK is off until the server answered; then the privilege pages come.
            EXPECT_FALSE(child<QPushButton>(dialog, "btnOk")->isEnabled());
            EXPECT_TRUE(answered(dialog));
            EXPECT_TRUE(child<QTabWidget>(dialog, "pacoUser")->isTabVisible(1));
            EXPECT_TRUE(settled(dialog));
            // Runs only once the account is created and the privilege lists are filled, so the
            // callback can look up rows and tick them directly.
            more(dialog);
            child<QPushButton>(dialog, "btnClose")->click();
        });
        admin::UserManager::run(m_session, nullptr);
        m_cleanup.append(account(user, host));
    }
    // Searches the monitor's statements, the error messages and the SQL history. Callers pass only
    // the plain start of a password, such as Zq1: the full text holds quotes and backslashes,
    // which would be escaped in a statement, so a search for it could miss a leak that the
    // fragment finds.
    void expectNoSecret(const QString& secret)
    {
        QCoreApplication::sendPostedEvents(); // statements still queued from the readers
        for (const QString& s : m_output)
            EXPECT_FALSE(s.contains(secret)) << s.toStdString();
        for (const QString& s : m_errors)
            EXPECT_FALSE(s.contains(secret)) << s.toStdString();
        db::MemTable* history = m_session.sqlHistory().table();
        // The history table may be null, in which case there is nothing to search and the loop
        // ends at once.
        for (int r = 0; history && r < history->rowCount(); ++r)
            for (int c = 0; c < int(history->fields().size()); ++c)
                EXPECT_FALSE(history->value(r, c).toString().contains(secret));
    }

    // Stays null when the test is skipped in SetUp.
    std::unique_ptr<db::Connection> m_admin;
    // Statements the session's monitor reported, from all threads, in the order they reached the
    // GUI thread.
    QStringList m_output;
    // The subset sent from the GUI thread, where a slow server would freeze the window;
    // expectNothingFromGuiThread wants it empty.
    QStringList m_fromGui;
    // Accounts in the quoted 'user'@'host' form, ready to be put into DROP USER.
    QStringList m_cleanup;
    // Plain database names, quoted only when they are used.
    QStringList m_databases;
};

// Takes one account through its whole life: created with privileges on three levels, edited under
// a new host, used for real logins, then dropped. Each stage relies on the state the one before
// left on the server.
TEST_F(UserManagerTest, CreateEditLoginAndDropAnAccount)
{
    const QString user = pidName("calv_u");
    const QString db = m_database->name();
    // Database-level grants name the database with its wildcards escaped.
    const QString dbPattern = QString(db).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // As plain text this is Zq1'first\"pw, and the one below is Zq2\second''pw. Quotes and
    // backslashes are there so that a password escaped wrongly on its way to the server shows up
    // as a failed login.
    const QString first = QStringLiteral("Zq1'first\\\"pw");
    const QString second = QStringLiteral("Zq2\\second''pw");
    m_database->exec(QStringLiteral("CREATE TABLE t1 (id INT)"));
    m_database->exec(QStringLiteral("INSERT INTO t1 VALUES (1)"));

    createInDialog(user, QStringLiteral("%"), first, [&](QDialog* dialog) {
        // In the global list each privilege is a row with its tick in column 1. In the schema and
        // object lists each database or table is a row and the privileges are columns: 1 is
        // Select, 2 Insert, 3 Update.
        row(child<QTreeWidget>(dialog, "dxtrGlobalPrivs"), QStringLiteral("process"))
            ->setCheckState(1, Qt::Checked);
        QTreeWidgetItem* schema = row(child<QTreeWidget>(dialog, "dxtrSchemaPrivs"), db);
        schema->setCheckState(1, Qt::Checked); // Select
        schema->setCheckState(2, Qt::Checked); // Insert
        row(child<QTreeWidget>(dialog, "dxtrObjects"), db + QStringLiteral(".t1"))
            ->setCheckState(3, Qt::Checked); // Update
    });
    // Limits are given on creation too: a second account with them.
    const QString limited = pidName("calv_l");
    {
        DialogDriver driver;
        driver.on(QStringLiteral("New User"), [&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edName")->setText(limited);
            child<QLineEdit>(dialog, "edHost")->setText(QStringLiteral("%"));
            // Ticked where no password is typed, for an account that is meant to have none.
            child<QCheckBox>(dialog, "chkPassword")->setChecked(true);
            child<QLineEdit>(dialog, "edMaxq")->setText(QStringLiteral("10"));
            child<QLineEdit>(dialog, "edMaxc")->setText(QStringLiteral("5"));
            child<QPushButton>(dialog, "btnOk")->click();
            // Close follows OK without waiting for the answer, unlike in createInDialog. The
            // grants read below therefore also show that closing right away does not lose the new
            // account or its limits.
            child<QPushButton>(dialog, "btnClose")->click();
        });
        admin::UserManager::run(m_session, nullptr);
        m_cleanup.append(account(limited, QStringLiteral("%")));
    }

    // SHOW GRANTS writes names in backticks, while the statements the dialog sends use single
    // quotes, so the two checks need separate spellings of the same account.
    const QString quotedUser = QStringLiteral("`") + user + QStringLiteral("`@`%`");
    QStringList g = grants(user, QStringLiteral("%"));
    // The three lines are the global PROCESS, the database grant and the table grant. ASSERT is
    // needed because g[0] is read next.
    ASSERT_EQ(g.size(), 3) << g.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g[0].startsWith(QStringLiteral("GRANT PROCESS ON *.* TO ") + quotedUser));
    EXPECT_TRUE(g.contains(QStringLiteral("GRANT SELECT, INSERT ON `") + dbPattern +
                           QStringLiteral("`.* TO ") + quotedUser));
    // A table grant names its database literally, without the wildcard escapes that the
    // database-level grant above carries.
    EXPECT_TRUE(g.contains(QStringLiteral("GRANT UPDATE ON `") + db + QStringLiteral("`.`t1` TO ") +
                           quotedUser));
    // Limits belong to the global level, so an account with limits and no privileges has a single
    // line with the limits at its end.
    const QStringList lg = grants(limited, QStringLiteral("%"));
    ASSERT_EQ(lg.size(), 1);
    EXPECT_TRUE(lg[0].endsWith(QStringLiteral("WITH MAX_QUERIES_PER_HOUR 10 "
                                              "MAX_CONNECTIONS_PER_HOUR 5")))
        << lg[0].toStdString();
    {
        const QStringList log = sessionSent();
        const QString acct = QStringLiteral("'") + user + QStringLiteral("'@'%'");
        // Each tick is sent as a statement of its own, so Select and Insert appear separately here
        // although SHOW GRANTS merges them into one line. The comparison is case-sensitive and
        // expects the privilege names just as the lists spell them.
        for (const QString& expected :
             {QStringLiteral("GRANT USAGE ON *.* TO ") + acct,
              QStringLiteral("GRANT process ON *.* TO ") + acct,
              QStringLiteral("GRANT Select ON `") + dbPattern + QStringLiteral("`.* TO ") + acct,
              QStringLiteral("GRANT Insert ON `") + dbPattern + QStringLiteral("`.* TO ") + acct,
              QStringLiteral("GRANT Update ON `") + db + QStringLiteral("`.`t1` TO ") + acct,
              QStringLiteral("FLUSH PRIVILEGES")})
            EXPECT_TRUE(log.contains(expected)) << expected.toStdString();
        // Only the start is compared, because the password literal follows it.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& s) {
            return s.startsWith(QStringLiteral("CREATE USER ") + acct +
                                QStringLiteral(" IDENTIFIED BY"));
        }));
    }
    EXPECT_NO_THROW(login(user, first, db));

    // Edit: the host, a limit and the password; then privileges read back for the renamed
    // account and changed.
    const QString host = QStringLiteral("127.0.0.1");
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
            ASSERT_TRUE(settled(dialog));
            auto* ok = child<QPushButton>(dialog, "btnOk");
            // OK is off while nothing has been changed, and the retyped fields below must switch
            // it on.
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_TRUE(child<QLineEdit>(dialog, "edpassword")->text().isEmpty());
            EXPECT_EQ(child<QLineEdit>(dialog, "edHost")->text(), QStringLiteral("%"));
            // retype sends real key events, so the fields emit textEdited as they do for a user;
            // setText would not emit it.
            retype(child<QLineEdit>(dialog, "edHost"), host);
            retype(child<QLineEdit>(dialog, "edMaxu"), QStringLiteral("7"));
            retype(child<QLineEdit>(dialog, "edpassword"), second);
            retype(child<QLineEdit>(dialog, "edRePassword"), second);
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
            EXPECT_FALSE(ok->isEnabled());

            // The page is opened directly after OK, with no wait for the changes to be answered.
            // The ticks read here must still be those of the account, though its host is just
            // being renamed.
            showTab(dialog, "tabServerPrivs");
            QTreeWidgetItem* process =
                row(child<QTreeWidget>(dialog, "dxtrGlobalPrivs"), QStringLiteral("process"));
            EXPECT_EQ(process->checkState(1), Qt::Checked);
            EXPECT_EQ(row(child<QTreeWidget>(dialog, "dxtrGlobalPrivs"), QStringLiteral("select"))
                          ->checkState(1),
                      Qt::Unchecked);
            // Unticking a box revokes the privilege. The log check further down looks for this
            // REVOKE and for the one for Insert, both addressed to the new host.
            process->setCheckState(1, Qt::Unchecked);
            showTab(dialog, "tabSchemaPrivs");
            QTreeWidgetItem* schema = row(child<QTreeWidget>(dialog, "dxtrSchemaPrivs"), db);
            EXPECT_EQ(schema->checkState(1), Qt::Checked);
            EXPECT_EQ(schema->checkState(2), Qt::Checked);
            EXPECT_EQ(schema->checkState(3), Qt::Unchecked);
            schema->setCheckState(2, Qt::Unchecked);
            showTab(dialog, "tabPrivileges");
            EXPECT_EQ(row(child<QTreeWidget>(dialog, "dxtrObjects"), db + QStringLiteral(".t1"))
                          ->checkState(3),
                      Qt::Checked);
            child<QPushButton>(dialog, "btnClose")->click();
        });
        admin::UserManager::run(m_session, nullptr, user, QStringLiteral("%"));
        // The entry with host % from createInDialog stays in the list as well, so the account is
        // dropped whether or not the rename went through.
        m_cleanup.append(account(user, host));
    }
    const QString renamed = QStringLiteral("`") + user + QStringLiteral("`@`127.0.0.1`");
    g = grants(user, host);
    // Still three lines: with PROCESS revoked the global one falls back to USAGE and carries the
    // limit, the database line is down to SELECT, and the table line is unchanged.
    ASSERT_EQ(g.size(), 3) << g.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g[0].startsWith(QStringLiteral("GRANT USAGE ON *.* TO ") + renamed));
    EXPECT_TRUE(g[0].endsWith(QStringLiteral("WITH MAX_UPDATES_PER_HOUR 7"))) << g[0].toStdString();
    EXPECT_TRUE(g.contains(QStringLiteral("GRANT SELECT ON `") + dbPattern +
                           QStringLiteral("`.* TO ") + renamed));
    EXPECT_TRUE(g.contains(QStringLiteral("GRANT UPDATE ON `") + db + QStringLiteral("`.`t1` TO ") +
                           renamed));
    // Comparing with a list of one host proves that the account was moved, not copied: a leftover
    // entry for % would make two rows.
    EXPECT_TRUE(queryRows(*m_admin, QStringLiteral("SELECT Host FROM mysql.user WHERE User = ") +
                                        m_admin->quoteString(user)) == QStringList{host});
    {
        const QStringList log = sessionSent();
        const QString acct = QStringLiteral("'") + user + QStringLiteral("'@'127.0.0.1'");
        for (const QString& expected :
             {QStringLiteral("RENAME USER '") + user + QStringLiteral("'@'%' TO ") + acct,
              QStringLiteral("ALTER USER ") + acct +
                  QStringLiteral(" WITH MAX_QUERIES_PER_HOUR 0 MAX_UPDATES_PER_HOUR 7 "
                                 "MAX_CONNECTIONS_PER_HOUR 0"),
              QStringLiteral("REVOKE process ON *.* FROM ") + acct,
              QStringLiteral("REVOKE Insert ON `") + dbPattern + QStringLiteral("`.* FROM ") +
                  acct})
            EXPECT_TRUE(log.contains(expected)) << expected.toStdString();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& s) {
            return s.startsWith(QStringLiteral("ALTER USER ") + acct +
                                QStringLiteral(" IDENTIFIED BY"));
        }));
    }

    // A real login with the new password: reads, but may no longer insert.
    std::unique_ptr<db::Connection> as;
    ASSERT_NO_THROW(as = login(user, second, db));
    // CURRENT_USER() names the account the server matched, not the name the client gave, so it
    // confirms that the login used the renamed entry.
    EXPECT_EQ(queryRows(*as, QStringLiteral("SELECT CURRENT_USER()")),
              QStringList{user + QStringLiteral("@127.0.0.1")});
    EXPECT_TRUE(canRun(*as, QStringLiteral("SELECT * FROM t1")));
    EXPECT_THROW(as->execute(QStringLiteral("INSERT INTO t1 VALUES (2)")), db::DbError);
    as.reset();
    EXPECT_THROW(login(user, first, db), db::DbError);

    expectNoSecret(QStringLiteral("Zq1"));
    expectNoSecret(QStringLiteral("Zq2"));

    QObject context;
    // Empty until the callback has run, which keeps "not answered yet" apart from an answer of
    // false.
    std::optional<bool> dropped;
    // No host is given; the statement checked in the log shows that dropUser finds the account's
    // only host by itself.
    admin::dropUser(m_session, &context, user, {}, [&](bool ok) { dropped = ok; });
    ASSERT_TRUE(waitUntil([&] { return dropped.has_value(); }));
    EXPECT_TRUE(*dropped);
    EXPECT_TRUE(sessionSent().contains(QStringLiteral("DROP USER '") + user +
                                       QStringLiteral("'@'127.0.0.1'")));
    expectNothingFromGuiThread();
    EXPECT_TRUE(queryRows(*m_admin, QStringLiteral("SELECT Host FROM mysql.user WHERE User = ") +
                                        m_admin->quoteString(user))
                    .isEmpty());
    EXPECT_THROW(login(user, second, db), db::DbError);
}

// Uses database names that would widen or break a grant if they were not escaped. An unescaped _
// in a_b would match any character and so cover aXb as well, a bare * would stand for more than
// the database of that name, and a backtick would end the quoted name early.
TEST_F(UserManagerTest, HostileNamesKeepEachGrantOnItsOwnDatabase)
{
    const QString user = pidName("O'Brien_");
    const QString password = QStringLiteral("Zq3'\"\\x\\'y''");
    const QString star = QStringLiteral("*");
    const QString underscore = pidName("a_b");
    const QString lookalike = pidName("aXb");
    const QString backQuote = pidName("q`t");
    for (const QString& name : {star, underscore, lookalike, backQuote})
        makeDatabase(name);

    createInDialog(user, QStringLiteral("127.0.0.1"), password, [&](QDialog* dialog) {
        auto* list = child<QTreeWidget>(dialog, "dxtrSchemaPrivs");
        for (const QString& name : {star, underscore, backQuote})
            row(list, name)->setCheckState(1, Qt::Checked);
    });

    const QStringList g = grants(user, QStringLiteral("127.0.0.1"));
    // USAGE plus one line for each of the three ticked databases; a fourth database line would
    // mean a grant went to the wrong place.
    ASSERT_EQ(g.size(), 4) << g.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g[0].startsWith(QStringLiteral("GRANT USAGE ON *.* TO ")));

    std::unique_ptr<db::Connection> as;
    ASSERT_NO_THROW(as = login(user, password));
    for (const QString& name : {star, underscore, backQuote})
        EXPECT_TRUE(canRun(*as, QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(name) +
                                    QStringLiteral(".t")))
            << name.toStdString();
    // The table exists in the lookalike database too, so the failure can only come from the
    // missing privilege.
    EXPECT_FALSE(canRun(*as, QStringLiteral("SELECT * FROM ") + db::quoteIdentifier(lookalike) +
                                 QStringLiteral(".t")));
    // The fixture's database was never ticked. It gets a table t so that a refusal here speaks of
    // privileges and not of an absent table; this catches a * grant that reaches every database.
    m_database->exec(QStringLiteral("CREATE TABLE t (id INT)"));
    EXPECT_FALSE(canRun(*as, QStringLiteral("SELECT * FROM ") +
                                 db::quoteIdentifier(m_database->name()) + QStringLiteral(".t")));
    as.reset();

    // Read back per account: the dialog opened on the account shows exactly those ticks.
    DialogDriver driver;
    driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
        ASSERT_TRUE(settled(dialog));
        showTab(dialog, "tabSchemaPrivs");
        auto* list = child<QTreeWidget>(dialog, "dxtrSchemaPrivs");
        for (const QString& name : {star, underscore, backQuote})
            EXPECT_EQ(row(list, name)->checkState(1), Qt::Checked) << name.toStdString();
        EXPECT_EQ(row(list, lookalike)->checkState(1), Qt::Unchecked);
        child<QPushButton>(dialog, "btnClose")->click();
    });
    admin::UserManager::run(m_session, nullptr, user, QStringLiteral("127.0.0.1"));
    expectNoSecret(QStringLiteral("Zq3"));
}

// Two accounts share the user name and differ in host. Only the one chosen in the dialog may
// change, and afterwards the account changes its own password from its own session.
TEST_F(UserManagerTest, SetPasswordChangesTheChosenAccountAndTheOwnOne)
{
    const QString user = pidName("calv_p");
    for (const char* host : {"127.0.0.1", "%"}) {
        m_admin->execute(QStringLiteral("CREATE USER ") + account(user, QLatin1String(host)) +
                         QStringLiteral(" IDENTIFIED BY 'old'"));
        m_cleanup.append(account(user, QLatin1String(host)));
    }
    const auto hashOf = [&](const char* host) {
        return queryRows(*m_admin,
                         QStringLiteral("SELECT authentication_string FROM mysql.user WHERE "
                                        "User = ") +
                             m_admin->quoteString(user) + QStringLiteral(" AND Host = '") +
                             QLatin1String(host) + QLatin1Char('\''));
    };
    // Taken before the dialog runs and compared afterwards, to show that the password of the
    // account with host % was not touched.
    const QStringList wildcardHash = hashOf("%");
    const QString password = QStringLiteral("Zq4'\\\"n");

    DialogDriver driver;
    // Counts runs of the handler. It must end at 1: the mismatch is corrected in the same dialog,
    // not by opening a new one.
    int attempts = 0;
    driver.on(QStringLiteral("Change Database Password ") + user, [&](QDialog* dialog) {
        auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
        ASSERT_NE(setPassword, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !setPassword->isLoading(); }));
        auto* hosts = child<QComboBox>(dialog, "cobHost");
        EXPECT_EQ(hosts->count(), 2);
        hosts->setCurrentIndex(hosts->findText(QStringLiteral("127.0.0.1")));
        child<QLineEdit>(dialog, "edPassword")->setText(password);
        child<QLineEdit>(dialog, "edRePassword")->setText(QStringLiteral("other"));
        child<QPushButton>(dialog, "btnOk")->click(); // answered by the retype warning
        ++attempts;
        EXPECT_TRUE(dialog->isVisible());
        child<QLineEdit>(dialog, "edRePassword")->setText(password);
        child<QPushButton>(dialog, "btnOk")->click();
        EXPECT_TRUE(answered(dialog));
        // Closes a dialog that is still open after a failed change, so that run returns and the
        // test fails on the expected Accepted instead of waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(admin::SetPasswordDialog::run(m_session, nullptr, user), QDialog::Accepted);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(driver.titles.contains(QStringLiteral("Warning")));
    EXPECT_NO_THROW(login(user, password));
    EXPECT_EQ(hashOf("%"), wildcardHash);
    const QString acct = QStringLiteral("'") + user + QStringLiteral("'@'127.0.0.1'");
    const QStringList log = sessionSent();
    // Exactly one statement, so the first click with differing passwords sent nothing to the
    // server.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const QString& s) {
                                return s.startsWith(QStringLiteral("ALTER USER ") + acct +
                                                    QStringLiteral(" IDENTIFIED BY"));
                            }),
              1);
    expectNoSecret(QStringLiteral("Zq4"));
    expectNothingFromGuiThread();

    // The account's own password, set from a session of that account.
    session::Session own;
    db::ConnectionParams params = serverParams();
    params.user = user;
    params.password = password;
    own.open(params);
    // The fixture's recorders hang on the main session's monitor only, so this second session
    // needs a list of its own.
    QStringList ownOutput;
    own.connection().monitor()->setActive(true);
    QObject::connect(own.connection().monitor(), &db::SqlMonitor::statementSent,
                     own.connection().monitor(),
                     [&](const QString& sql) { ownOutput.append(sql); });
    driver.on(QStringLiteral("Change Database Password"), [&](QDialog* dialog) {
        child<QLineEdit>(dialog, "edPassword")->setText(QStringLiteral("Zq5own"));
        child<QLineEdit>(dialog, "edRePassword")->setText(QStringLiteral("Zq5own"));
        child<QPushButton>(dialog, "btnOk")->click();
        EXPECT_TRUE(answered(dialog));
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(admin::SetPasswordDialog::run(own, nullptr), QDialog::Accepted);
    // The account lacks CREATE USER, which MariaDB asks for ALTER USER of any account.
    const QStringList ownLog = loggedForLogins(user + QStringLiteral("@%"));
    EXPECT_TRUE(ownLog.contains(QStringLiteral("ALTER USER '") + user +
                                QStringLiteral("'@'127.0.0.1' IDENTIFIED BY 'Zq5own'")))
        << ownLog.join(u'\n').toStdString();
    // Both statements have to be in the log: the ALTER USER that this account is refused, and the
    // SET PASSWORD that an account may use on itself and that does the work.
    EXPECT_TRUE(ownLog.contains(QStringLiteral("SET PASSWORD = PASSWORD('Zq5own')")));
    own.close();
    EXPECT_NO_THROW(login(user, QStringLiteral("Zq5own")));
    // Delivers statements still queued from worker threads before the list is searched. The
    // server's log above holds the password in clear, but the monitor's text must not.
    QCoreApplication::sendPostedEvents();
    for (const QString& s : ownOutput)
        EXPECT_FALSE(s.contains(QStringLiteral("Zq5"))) << s.toStdString();
}

// A new account's host starts as "%" for a server reached over the network (the program's
// test server: 127.0.0.1), never as the server's own address.
TEST_F(UserManagerTest, NewUserOffersAnyHost)
{
    DialogDriver driver;
    QString host;
    driver.on(QStringLiteral("New User"), [&](QDialog* dialog) {
        host = child<QLineEdit>(dialog, "edHost")->text();
        // Leaves without creating anything, so there is no account to note for TearDown.
        dialog->reject();
    });
    admin::UserManager::run(m_session, nullptr);
    EXPECT_EQ(host, QStringLiteral("%"));
}

// "Change password" of the connected account, for an administrator (all privileges with grant
// option, whose ALTER USER CURRENT_USER() MariaDB accepts without changing anything) and for an
// account without global privileges: afterwards the new password logs in and the old one not.
TEST_F(UserManagerTest, OwnPasswordChangesForAdministratorsAndPlainAccounts)
{
    // %1 in the grant is replaced with the quoted account. An empty text skips the statement and
    // leaves the second account with USAGE alone.
    const struct
    {
        const char* stem;
        const char* grant; // empty: none
    } cases[] = {{"calv_adm", "GRANT ALL PRIVILEGES ON *.* TO %1 WITH GRANT OPTION"},
                 {"calv_low", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString user = pidName(c.stem);
        const QString acct = account(user, QStringLiteral("%"));
        m_admin->execute(QStringLiteral("CREATE USER ") + acct +
                         QStringLiteral(" IDENTIFIED BY 'old pw'"));
        m_cleanup.append(acct);
        if (*c.grant)
            m_admin->execute(QString::fromLatin1(c.grant).arg(acct));
        session::Session own;
        db::ConnectionParams params = serverParams();
        params.user = user;
        params.password = QStringLiteral("old pw");
        own.open(params);
        DialogDriver driver;
        driver.on(QStringLiteral("Change Database Password"), [&](QDialog* dialog) {
            child<QLineEdit>(dialog, "edPassword")->setText(QStringLiteral("new 'pw'"));
            child<QLineEdit>(dialog, "edRePassword")->setText(QStringLiteral("new 'pw'"));
            child<QPushButton>(dialog, "btnOk")->click();
            EXPECT_TRUE(answered(dialog));
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_EQ(admin::SetPasswordDialog::run(own, nullptr), QDialog::Accepted);
        own.close();
        // The fallback from the refused ALTER USER has to stay silent: the plain account's change
        // succeeds in the end, so no error may reach the user.
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
        EXPECT_NO_THROW(login(user, QStringLiteral("new 'pw'")));
        // Needed besides the Accepted result, since a server that accepts a statement without
        // acting on it would leave the old password working.
        EXPECT_THROW(login(user, QStringLiteral("old pw")), db::DbError);
    }
}

TEST_F(UserManagerTest, UserNamesLeaveOutRolesAndTheServersOwnAccount)
{
    const QString role = pidName("calv_role");
    const QString user = pidName("calv_n");
    m_admin->execute(QStringLiteral("CREATE ROLE ") + m_admin->quoteString(role));
    m_admin->execute(QStringLiteral("CREATE USER ") + account(user, QStringLiteral("%")));
    m_cleanup.append(account(user, QStringLiteral("%")));
    const QStringList names = queryRows(*m_admin, admin::AccountSql::selectUserNames(true));
    EXPECT_TRUE(names.contains(user));
    EXPECT_TRUE(names.contains(QStringLiteral("calvenor")));
    // Roles are kept in the same server table as users, so the query has to filter them out. The
    // empty name checked below is that of anonymous accounts.
    EXPECT_FALSE(names.contains(role));
    EXPECT_FALSE(names.contains(QStringLiteral("mariadb.sys")));
    EXPECT_FALSE(names.contains(QString()));
    // Dropped here because TearDown uses DROP USER, which does not remove roles. The checks above
    // use EXPECT, so this line is reached even when one of them fails.
    m_admin->execute(QStringLiteral("DROP ROLE ") + m_admin->quoteString(role));
}

// Creates an account with everything granted, then saves it again with an emptied limit. The
// second save must stop at the error message and leave the account as it was.
TEST_F(UserManagerTest, AllPrivilegesWithGrantOptionAndAnEmptyLimitOnSave)
{
    const QString user = pidName("calv_a");
    const QString host = QStringLiteral("127.0.0.1");
    DialogDriver driver;
    driver.on(QStringLiteral("New User"), [&](QDialog* dialog) {
        child<QLineEdit>(dialog, "edName")->setText(user);
        child<QLineEdit>(dialog, "edHost")->setText(host);
        child<QCheckBox>(dialog, "chkPassword")->setChecked(true);
        child<QCheckBox>(dialog, "chkFullPrivs")->setChecked(true);
        child<QCheckBox>(dialog, "chkGrantOptions")->setChecked(true);
        child<QPushButton>(dialog, "btnOk")->click();
        EXPECT_TRUE(answered(dialog));
        // An emptied limit field is not a number: nothing goes to the server.
        retype(child<QLineEdit>(dialog, "edMaxq"), QString());
        child<QPushButton>(dialog, "btnOk")->click();
        // OK goes off while a request is under way, so finding it still on right after the click
        // shows that nothing was sent.
        EXPECT_TRUE(child<QPushButton>(dialog, "btnOk")->isEnabled());
        child<QPushButton>(dialog, "btnClose")->click();
    });
    admin::UserManager::run(m_session, nullptr);
    m_cleanup.append(account(user, host));
    const QStringList g = grants(user, host);
    ASSERT_EQ(g.size(), 1);
    // With all privileges given globally there is one line and no database or table grants. The
    // exact comparison also rules out any limit at its end.
    EXPECT_EQ(g[0], QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `") + user +
                        QStringLiteral("`@`127.0.0.1` WITH GRANT OPTION"));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("'' is not a valid integer value")});
    const QStringList log = sessionSent();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString& s) {
        return s.startsWith(QStringLiteral("ALTER USER"));
    }));
    EXPECT_NO_THROW(login(user, QString()));
}

// The name comes from the server and is shown as it is, markup and all.
TEST_F(UserManagerTest, AUserNameWithSeveralHostsAsksWhichAccount)
{
    // Rendered as rich text this name would show a bold x and a bare ampersand, so the label text
    // and its PlainText format are both checked in the handler.
    const QString user = pidName("calv_h") + QStringLiteral("<b>x</b>&amp;");
    m_admin->execute(QStringLiteral("CREATE USER ") + account(user, QStringLiteral("%")) +
                     QStringLiteral(" WITH MAX_QUERIES_PER_HOUR 3"));
    // The limits 3 and 4 differ, and PROCESS is granted to this account only, so the edit dialog's
    // contents reveal which of the two accounts was loaded.
    m_admin->execute(QStringLiteral("CREATE USER ") + account(user, QStringLiteral("127.0.0.1")) +
                     QStringLiteral(" WITH MAX_QUERIES_PER_HOUR 4"));
    m_cleanup << account(user, QStringLiteral("%")) << account(user, QStringLiteral("127.0.0.1"));
    m_admin->execute(QStringLiteral("GRANT PROCESS ON *.* TO ") +
                     account(user, QStringLiteral("127.0.0.1")));
    DialogDriver driver;
    QStringList offered;
    driver.on(QStringLiteral("Choose account"), [&](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        offered = input->comboBoxItems();
        auto* label = input->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), user + QLatin1Char('@'));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        input->setTextValue(QStringLiteral("127.0.0.1"));
        input->accept();
    });
    driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
        ASSERT_TRUE(settled(dialog));
        EXPECT_EQ(child<QLineEdit>(dialog, "edHost")->text(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(child<QLineEdit>(dialog, "edMaxq")->text(), QStringLiteral("4"));
        showTab(dialog, "tabServerPrivs");
        EXPECT_EQ(row(child<QTreeWidget>(dialog, "dxtrGlobalPrivs"), QStringLiteral("process"))
                      ->checkState(1),
                  Qt::Checked);
        child<QPushButton>(dialog, "btnClose")->click();
    });
    // Run with a user but no host, which is ambiguous for two accounts and brings up the chooser
    // before the edit dialog.
    admin::UserManager::run(m_session, nullptr, user);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("%"), QStringLiteral("127.0.0.1")}));
    EXPECT_TRUE(driver.titles.contains(QStringLiteral("Edit ") + user));
}

// A grant the server refuses (its table went meanwhile) is shown, its box is unticked again and
// the dialog stays open.
TEST_F(UserManagerTest, ARefusedGrantUnticksItsBoxAgain)
{
    const QString user = pidName("calv_r");
    m_admin->execute(QStringLiteral("CREATE USER ") + account(user, QStringLiteral("%")));
    m_cleanup.append(account(user, QStringLiteral("%")));
    m_database->exec(QStringLiteral("CREATE TABLE gone (id INT)"));
    DialogDriver driver;
    bool unticked = false;
    bool open = false;
    driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
        ASSERT_TRUE(settled(dialog));
        showTab(dialog, "tabPrivileges");
        QTreeWidgetItem* item = row(child<QTreeWidget>(dialog, "dxtrObjects"),
                                    m_database->name() + QStringLiteral(".gone"));
        // Dropped only after the page has been read, so the row is still in the list and ticking
        // it makes the server refuse the grant.
        m_database->exec(QStringLiteral("DROP TABLE gone"));
        item->setCheckState(1, Qt::Checked); // Select
        EXPECT_TRUE(answered(dialog));
        // Copied out while the dialog is still open; the checks after run use these values and not
        // the widgets.
        unticked = item->checkState(1) == Qt::Unchecked;
        open = dialog->isVisible();
        child<QPushButton>(dialog, "btnClose")->click();
    });
    admin::UserManager::run(m_session, nullptr, user, QStringLiteral("%"));
    EXPECT_TRUE(unticked);
    EXPECT_TRUE(open);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("doesn't exist"))) << m_errors[0].toStdString();
    EXPECT_EQ(grants(user, QStringLiteral("%")).size(), 1); // USAGE alone
}

TEST_F(UserManagerTest, DifferingPasswordsOnCreateSendNothing)
{
    const QString user = pidName("calv_d");
    DialogDriver driver;
    driver.on(QStringLiteral("New User"), [&](QDialog* dialog) {
        child<QLineEdit>(dialog, "edName")->setText(user);
        child<QLineEdit>(dialog, "edpassword")->setText(QStringLiteral("a"));
        child<QLineEdit>(dialog, "edRePassword")->setText(QStringLiteral("b"));
        child<QPushButton>(dialog, "btnOk")->click();
        // The name can still be edited, so the dialog has not gone over to treating the account as
        // created.
        EXPECT_FALSE(child<QLineEdit>(dialog, "edName")->isReadOnly());
        child<QPushButton>(dialog, "btnClose")->click();
    });
    admin::UserManager::run(m_session, nullptr);
    EXPECT_TRUE(driver.titles.contains(QStringLiteral("Warning")));
    const QStringList log = sessionSent();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString& s) {
        return s.startsWith(QStringLiteral("CREATE USER"));
    }));
    // Sent although no account was created. Finding it also proves that the log was recording, so
    // the missing CREATE USER above is not just an empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("FLUSH PRIVILEGES")));
}

} // namespace
