/*
 * Drives the new-database dialog against a real MySQL server and checks both what the user sees
 * and which statements go out. Each test registers a callback for the dialog title, then calls
 * run(), which does not return until the callback has typed and clicked. The assertions after
 * run() read what the callback recorded, the collected errors and the fixture's log of sent
 * statements.
 */
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "admin/ui/NewDatabaseDialog.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "session/Session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

class NewDatabaseDialogTest : public test::SessionFixture
{
protected:
    // The drops run through m_database, so they come before the base teardown. IF EXISTS covers a
    // test that failed before its database was made.
    void TearDown() override
    {
        for (const QString& name : m_created)
            m_database->exec(QStringLiteral("DROP DATABASE IF EXISTS ") +
                             db::quoteIdentifier(name));
        SessionFixture::TearDown();
    }
    // Asks the admin connection instead of the session under test. The name is compared as a value
    // here, hence quoteString and not quoteIdentifier.
    bool exists(const QString& name)
    {
        return !test::queryRows(
                    m_database->admin(),
                    QStringLiteral("SELECT schema_name FROM information_schema.schemata "
                                   "WHERE schema_name = ") +
                        m_database->admin().quoteString(name))
                    .isEmpty();
    }
    QStringList m_created;
};

TEST_F(NewDatabaseDialogTest, CreatesTheDatabaseAsTypedAndStaysOpenOnFailures)
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // Blank, hyphen and backtick all force quoting, and the process id keeps parallel runs apart.
    // With id 4711 the statement must carry `w3 new-db``q4711`.
    const QString name = QStringLiteral("w3 new-db`q") + pid;
    // Noted before the dialog runs, so the database is dropped even when an assertion ends the
    // test early.
    m_created.append(name);

    DialogDriver driver;
    struct Step
    {
        QString typed;
        bool closes;
    };
    // Only the last step may close the dialog, since the earlier ones need it open for the next
    // try.
    QList<Step> steps{{QString(), false}, {m_database->name(), false}, {name, true}};
    QStringList fromGui;
    ASSERT_NE(m_session.connection().monitor(), nullptr);
    // With the monitor as context object the lambda runs in the monitor's thread, whichever thread
    // emits. The sending thread therefore has to arrive as an argument.
    QObject::connect(m_session.connection().monitor(), &db::SqlMonitor::statementSentOnThread,
                     m_session.connection().monitor(), [&](const QString& sql, QThread* thread) {
                         if (thread == qApp->thread())
                             fromGui.append(sql);
                     });
    bool closedAtLast = false;
    driver.on(QStringLiteral("New Database"), [&](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("edDatabaseName"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
        for (const Step& step : steps) {
            edit->setText(step.typed);
            ok->click();
            // The statement goes through the session's queue: until it is answered, Ok is off.
            EXPECT_TRUE(test::waitUntil([&] { return ok->isEnabled() || !dialog->isVisible(); }));
            EXPECT_EQ(dialog->isVisible(), !step.closes) << step.typed.toStdString();
            EXPECT_EQ(edit->text(), step.typed); // the name is kept
        }
        closedAtLast = !dialog->isVisible();
    });
    EXPECT_TRUE(admin::NewDatabaseDialog::run(m_session, nullptr));
    EXPECT_TRUE(closedAtLast);
    EXPECT_TRUE(exists(name));
    // The empty name and the existing one were reported; nothing was sent for the empty one.
    ASSERT_EQ(driver.errors.size() + m_errors.size(), 2);
    // Either list may hold the message, so both are searched together.
    EXPECT_TRUE(
        (driver.errors + m_errors).contains(QStringLiteral("Please write a DataBase Name !!! ")));
    const QStringList log = sent();
    // The doubled backtick is spelled out here, so the check does not lean on quoteIdentifier.
    EXPECT_TRUE(
        log.contains(QStringLiteral("create database `w3 new-db``q") + pid + QLatin1Char('`')));
    // The existing name did go out, so its refusal is the server's answer.
    EXPECT_TRUE(
        log.contains(QStringLiteral("create database ") + db::quoteIdentifier(m_database->name())));
    EXPECT_FALSE(log.contains(QStringLiteral("create database ``")));
    EXPECT_TRUE(fromGui.filter(QStringLiteral("create database")).isEmpty())
        << fromGui.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NewDatabaseDialogTest, CloseSendsNothing)
{
    DialogDriver driver;
    driver.on(QStringLiteral("New Database"), [](QDialog* dialog) {
        // A name is typed first, so that Close has something to discard.
        dialog->findChild<QLineEdit*>(QStringLiteral("edDatabaseName"))->setText("never");
        dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    });
    EXPECT_FALSE(admin::NewDatabaseDialog::run(m_session, nullptr));
    for (const QString& statement : sent())
        EXPECT_FALSE(statement.startsWith(QStringLiteral("create database")));
}

} // namespace
