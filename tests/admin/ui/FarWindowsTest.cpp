// The administration windows opened against a server 100 ms away (a delaying proxy between the
// session and the test server): each loads in the background, shows what it read, and the GUI
// thread answers meanwhile; the reads never go through the session's own connection.

#include "admin/ui/ColumnDialog.h"
#include "admin/ui/DatabaseSizesWindow.h"
#include "admin/ui/DesignerLaunchers.h"
#include "admin/ui/ExportManagerDialog.h"
#include "admin/ui/KeyManagerDialogs.h"
#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/ReportWindow.h"
#include "admin/ui/SessionMonitor.h"
#include "admin/ui/SetPasswordDialog.h"
#include "admin/ui/TableDesignerDialog.h"
#include "admin/ui/TableMaintenanceDialog.h"
#include "admin/ui/TableStatusWindow.h"
#include "admin/ui/TransferDialog.h"
#include "admin/ui/TriggerDialog.h"
#include "admin/ui/UserManager.h"
#include "db/Connection.h"
#include "db/SqlMonitor.h"
#include "db/SqlText.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/TableDesignHooks.h"
#include "sqledit/ui/TableWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "FarSessionFixture.h"
#include "WidgetTestSupport.h"
#include "widgets/DocumentHost.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <QTreeWidget>

#include <unistd.h>

#include <algorithm>

using namespace calvenor;
using namespace calvenor::test;

namespace {

// Smallest host the windows accept: one MDI area serves both as parent widget and as document
// area, and the two editor hooks do nothing because the tests check no editor actions.
class TestHost : public widgets::DocumentHost
{
public:
    QWidget* hostWidget() override { return &m_area; }
    QMdiArea* documentArea() override { return &m_area; }
    void setEditorActionsEnabled(bool) override {}
    void updateEditorRunActions() override {}
    // Public so that the fixture can show the area before a test and close its windows after it.
    QMdiArea m_area;
};

// Reads through the model, so it works on any item view, and takes only top-level rows: a tree
// showing alpha and beta gives {"alpha", "beta"}, an empty one an empty list. The view must not be
// null.
QStringList firstColumn(const QAbstractItemView* list)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out.append(list->model()->index(r, 0).data().toString());
    return out;
}

// Common ground of the tests: two known tables, a host for the MDI windows, and a record of what
// the GUI thread sent. The base fixture supplies the session, the proxy, the error list and the
// list of statements sent on the session's own connection.
class FarWindows : public FarSessionFixture
{
protected:
    void SetUp() override
    {
        FarSessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here; going on would use a database and session that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Several tests compare lists with exactly alpha and beta, and one expects "Tables : 2",
        // so a table added here changes their results. Only alpha has a key, which the index
        // report relies on.
        m_database->execAll({QStringLiteral("CREATE TABLE alpha (id INT PRIMARY KEY)"),
                             QStringLiteral("CREATE TABLE beta (id INT, note TEXT)"),
                             QStringLiteral("INSERT INTO alpha VALUES (1), (2), (3)")});
        m_host.m_area.show();
        // What the GUI thread sends, for the tests that show it sends nothing.
        db::SqlMonitor* monitor = m_session.connection().monitor();
        // The sender's thread comes as an argument because the slot cannot find it out itself:
        // with the monitor as context object, a signal emitted in a worker is queued and runs
        // later in the monitor's own thread. That also keeps m_fromGui from being appended to by
        // several threads.
        QObject::connect(monitor, &db::SqlMonitor::statementSentOnThread, monitor,
                         [this](const QString& sql, QThread* thread) {
                             if (thread == qApp->thread())
                                 m_fromGui.append(sql);
                         });
        // Switched on after the slot is connected, so that nothing the monitor reports from here
        // on is missed.
        monitor->setActive(true);
    }

    void TearDown() override
    {
        // The windows work on the session, so they are closed while the base fixture still has it.
        // m_host itself is a member and lives on until after TearDown.
        m_host.m_area.closeAllSubWindows();
        FarSessionFixture::TearDown();
    }

    // No statement of the windows' reads went through the session's own connection.
    void expectNothingReadOnMain()
    {
        // Only the start of each statement is compared, ignoring case: "show tables" counts as a
        // read, while an ALTER or a CALL passes. Tests about changes therefore check their own
        // verbs as well.
        for (const QString& sql : sentOnMain())
            EXPECT_FALSE(sql.startsWith(QLatin1String("SHOW"), Qt::CaseInsensitive) ||
                         sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
                << sql.toStdString();
    }

    // None of the windows' statements was sent from the GUI thread.
    void expectNothingFromGuiThread()
    {
        QCoreApplication::sendPostedEvents(); // statements still queued from the workers
        // The failure message lists the statements themselves, so the one that froze the window
        // can be seen at once.
        EXPECT_TRUE(m_fromGui.isEmpty()) << m_fromGui.join(QLatin1Char('\n')).toStdString();
    }

    // Opens a dialog as `open` does while the gap meter runs, and waits in it until `loaded`.
    template <typename Dialog>
    static Load openDialog(const QString& title, const std::function<void()>& open,
                           const std::function<void(Dialog*)>& check)
    {
        // Filled inside the driver's handler, which runs while open() is still in its dialog. This
        // works only for dialogs whose opening call returns after they are closed. If the dialog
        // never turns up, the handler does not run and the driver's errors tell of it.
        Load load;
        GapMeter meter;
        QElapsedTimer elapsed;
        DialogDriver driver;
        driver.on(title, [&](QDialog* dialog) {
            // A dialog with the right title but another type gives null here; then loaded stays
            // false and the check is skipped, but the dialog is still closed below.
            auto* d = qobject_cast<Dialog*>(dialog);
            load.loaded = d && waitUntil([d] { return !d->isLoading(); });
            // The figures are taken before the caller's check, so that the time the check needs on
            // the GUI thread is not counted as a freeze of the dialog.
            load.longestGapMs = meter.stop();
            load.loadMs = double(elapsed.elapsed());
            if (d)
                check(d);
            // Ends the dialog so that open() can return; without it the test would stay in the
            // dialog.
            dialog->reject();
        });
        // Both clocks start before the dialog is built, so a blocking read in its constructor
        // shows up in the gap as well.
        meter.start();
        elapsed.start();
        open();
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(QLatin1Char('\n')).toStdString();
        return load;
    }

    TestHost m_host;
    // Statements sent from the GUI thread since SetUp, in the order they were reported; read by
    // expectNothingFromGuiThread.
    QStringList m_fromGui;
};

// The fixture shows the fault it is there for: a statement sent from the GUI thread freezes it
// for the whole round trip.
TEST_F(FarWindows, AStatementSentFromTheGuiThreadFreezesItForARoundTrip)
{
    // The condition is true from the start, so the figures cover just the blocking call. DO 1
    // makes the server answer without a result set, which keeps it to a single statement.
    const Load sent =
        load([&] { m_session.connection().execute(QStringLiteral("DO 1")); }, [] { return true; });
    // The opposite of the other tests: the gap must be at least the round trip. If this fails, the
    // delay or the meter does not work, and the limits the other tests check prove nothing.
    EXPECT_GE(sent.longestGapMs, double(RoundTripMs));
    EXPECT_GE(m_proxy->connectionCount(), 1); // the session went through the proxy
}

TEST_F(FarWindows, SessionMonitorOpensAndRefreshesInTheBackground)
{
    admin::SessionMonitor* monitor = nullptr;
    // The first lambda sets the pointer and the second waits on it; the null check keeps the wait
    // from using a window that was not made.
    const Load opened = load([&] { monitor = admin::SessionMonitor::show(m_session, m_host); },
                             [&] { return monitor && !monitor->isReading(); });
    EXPECT_ANSWERED_WHILE_LOADING(opened);
    ASSERT_NE(monitor, nullptr);
    // The session's own thread id must be among the processes, which shows that the rows came from
    // this server and are not just the placeholder.
    EXPECT_TRUE(firstColumn(monitor->processList())
                    .contains(QString::number(m_session.connection().threadId())));
    auto* variables = monitor->findChild<QTreeWidget*>(QStringLiteral("fraVars"));
    EXPECT_TRUE(firstColumn(variables).contains(QStringLiteral("max_connections")));
    // Each reading adds one point to a series, so one point means one reading so far. The wait for
    // three points below thus stands for two further ticks.
    EXPECT_EQ(monitor->series(QStringLiteral("Com_select"))->count(), 1);

    // Auto refresh every second: each tick reads in the background too.
    monitor->findChild<QSpinBox*>(QStringLiteral("ediAutoRefresh"))->setValue(1);
    // Nothing is started here: the timer set above does the work, and the meter watches while two
    // more readings come in. The wait also asks for isReading() to be false, so that the test does
    // not go on in the middle of a tick.
    const Load refreshed =
        load([] {},
             [&] {
                 return monitor->series(QStringLiteral("Com_select"))->count() >= 3 &&
                        !monitor->isReading();
             });
    // The gap is held against a limit of its own instead of the usual macro: with a 100 ms round
    // trip it must stay below 200 ms, which a refresh done on the GUI thread with its two round
    // trips would reach.
    EXPECT_TRUE(refreshed.loaded);
    // A refresh needs two round trips (process list, counters): none of it froze the window.
    EXPECT_LT(refreshed.longestGapMs, 2.0 * RoundTripMs);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}

TEST_F(FarWindows, ClosingAWindowDuringItsReadDropsTheRead)
{
    // QPointer turns null when the window is destroyed, so the wait below is for its deletion and
    // not merely for it being hidden.
    QPointer<admin::SessionMonitor> monitor = admin::SessionMonitor::show(m_session, m_host);
    // The premise of the test: the read has to be under way when the window is closed. Had it
    // finished already, the rest would pass without showing anything.
    ASSERT_TRUE(monitor->isReading());
    // Until the rows arrive, the list says so.
    ASSERT_EQ(monitor->processList()->topLevelItemCount(), 1);
    EXPECT_EQ(monitor->processList()->topLevelItem(0)->text(0), QStringLiteral("Loading..."));
    m_host.m_area.closeAllSubWindows();
    ASSERT_TRUE(waitUntil([&] { return monitor.isNull(); }));
    // A read dropped on purpose must not be reported to the user as an error.
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // The session goes on: the next window reads as well.
    admin::TableStatusWindow* status = admin::TableStatusWindow::show(m_session, m_host, {});
    ASSERT_TRUE(waitUntil([&] { return !status->isLoading(); }));
    // Both tables being listed shows that dropping the first read did not use up or block what
    // later reads need.
    EXPECT_EQ(firstColumn(status->list()),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
}

TEST_F(FarWindows, StorageWindowsAndReportsLoadInTheBackground)
{
    admin::TableStatusWindow* status = nullptr;
    const Load tableStatus =
        load([&] { status = admin::TableStatusWindow::show(m_session, m_host, {}); },
             [&] { return status && !status->isLoading(); });
    EXPECT_ANSWERED_WHILE_LOADING(tableStatus);
    EXPECT_EQ(firstColumn(status->list()),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    // The count in the panel comes from the same rows as the list: alpha and beta make 2.
    EXPECT_EQ(status->panelTexts().value(1), QStringLiteral("Tables : 2"));

    admin::DatabaseSizesWindow* sizes = nullptr;
    const Load databaseSizes =
        load([&] { sizes = admin::DatabaseSizesWindow::show(m_session, m_host); },
             [&] { return sizes && !sizes->isLoading(); });
    EXPECT_ANSWERED_WHILE_LOADING(databaseSizes);
    // Contains rather than equals, because the server holds other databases beside the test's own.
    EXPECT_TRUE(firstColumn(sizes->list()).contains(m_database->name()));

    admin::ReportWindow* report = nullptr;
    const Load tablesReport = load(
        [&] { report = admin::ReportWindow::show(m_session, m_host, admin::ReportType::Indexes); },
        [&] { return report && !report->isLoading(); });
    EXPECT_ANSWERED_WHILE_LOADING(tablesReport);
    // The report is checked in both of its forms. PRIMARY is the name MySQL gives to the index of
    // a primary key, and alpha is the table that has one; beta has no index.
    EXPECT_TRUE(report->xmlText().contains(QStringLiteral("<Name>alpha</Name>")));
    EXPECT_TRUE(report->htmlText().contains("PRIMARY"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
    expectNothingFromGuiThread();
}

// The account dialogs: the account and its hosts arrive while the dialog answers; the user page
// waits for them.
TEST_F(FarWindows, AccountDialogsLoadTheirListsInTheBackground)
{
    // Accounts belong to the whole server, so the process id keeps test runs side by side apart:
    // process 4321 uses far_4321.
    const QString user = QStringLiteral("far_%1").arg(getpid());
    // QString::arg replaces only numbered markers, so the lone % of the host part stays as it is
    // and the result reads 'far_4321'@'%'.
    const QString account = QStringLiteral("'%1'@'%'").arg(user);
    const QString local = QStringLiteral("'%1'@'127.0.0.1'").arg(user);
    // An account left by a run that broke off would make CREATE USER fail, hence the DROP first.
    // Only the '%' account gets the limit of 9, so finding 9 in the dialog also shows that it
    // loaded the right one of the two.
    m_database->execAll(
        {QStringLiteral("DROP USER IF EXISTS ") + account + QLatin1Char(',') + local,
         QStringLiteral("CREATE USER ") + account + QStringLiteral(" WITH MAX_QUERIES_PER_HOUR 9"),
         QStringLiteral("CREATE USER ") + local});

    GapMeter meter;
    QElapsedTimer elapsed;
    Load edit;
    DialogDriver driver;
    // Handlers are registered before the dialogs are opened, because run() returns only once its
    // dialog is closed. Each handler picks its dialog by the title, which ends in the user name.
    driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
        auto* manager = qobject_cast<admin::UserManager*>(dialog);
        ASSERT_NE(manager, nullptr);
        edit.loaded = waitUntil([&] { return !manager->isLoading(); });
        // The meter and the clock are shared by both dialogs: a handler stops the meter, and the
        // code below starts it again before the next dialog.
        edit.longestGapMs = meter.stop();
        edit.loadMs = double(elapsed.elapsed());
        // The page must be usable again once the account has arrived; a page left disabled would
        // still pass the check of the text below.
        EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("tabUser"))->isEnabled());
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edMaxq"))->text(),
                  QStringLiteral("9"));
        dialog->reject();
    });
    Load setPassword;
    QStringList hosts;
    driver.on(QStringLiteral("Change Database Password ") + user, [&](QDialog* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cobHost"));
        setPassword.loaded = waitUntil(
            [&] { return !qobject_cast<admin::SetPasswordDialog*>(dialog)->isLoading(); });
        setPassword.longestGapMs = meter.stop();
        setPassword.loadMs = double(elapsed.elapsed());
        // Copied out while the dialog exists; the comparison is made after run() has returned.
        for (int i = 0; i < box->count(); ++i)
            hosts.append(box->itemText(i));
        dialog->reject();
    });

    meter.start();
    elapsed.start();
    admin::UserManager::run(m_session, nullptr, user, QStringLiteral("%"));
    EXPECT_ANSWERED_WHILE_LOADING(edit);

    // Started afresh, so that the time spent in the first dialog does not count towards the
    // second.
    meter.start();
    elapsed.restart();
    admin::SetPasswordDialog::run(m_session, nullptr, user);
    EXPECT_ANSWERED_WHILE_LOADING(setPassword);
    hosts.sort();
    EXPECT_EQ(hosts, (QStringList{QStringLiteral("%"), QStringLiteral("127.0.0.1")}));

    // Dropping the test database would not remove the accounts, so they are dropped by hand.
    m_database->exec(QStringLiteral("DROP USER ") + account + QLatin1Char(',') + local);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}

// The account dialogs' changes go out beside the session on a reader: the dialog answers while
// each is on its way and OK stays off until the server answered; a change the server refuses
// leaves the dialog open with the server's message and the account as it was. Neither the GUI
// thread nor the session's own connection sends any of them.
TEST_F(FarWindows, AccountChangesGoOutInTheBackground)
{
    // Another prefix than in the test above, so that the two tests never share an account.
    const QString user = QStringLiteral("far_c%1").arg(getpid());
    const QString account = QStringLiteral("'%1'@'%'").arg(user);
    const QString local = QStringLiteral("'%1'@'127.0.0.1'").arg(user);
    // The second account, with the same name and another host, is what makes the rename further
    // down collide.
    m_database->execAll(
        {QStringLiteral("DROP USER IF EXISTS ") + account + QLatin1Char(',') + local,
         QStringLiteral("CREATE USER ") + account, QStringLiteral("CREATE USER ") + local});
    DialogDriver driver;
    // One measurement for each change; they are filled in the handlers and judged together once
    // both dialogs are closed.
    Load refused, limit, grant, closed, password;
    bool openAfterRefusal = false;
    bool okAfterRefusal = false;
    QStringList refusal;
    driver.on(QStringLiteral("Edit ") + user, [&](QDialog* dialog) {
        auto* manager = qobject_cast<admin::UserManager*>(dialog);
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
        auto* host = dialog->findChild<QLineEdit*>(QStringLiteral("edHost"));
        auto* questions = dialog->findChild<QLineEdit*>(QStringLiteral("edMaxq"));
        // Clicks OK and waits for the answer. That OK is off is checked straight after the click,
        // before any event is processed, so a second click cannot send the change again.
        const auto apply = [&] {
            return load(
                [&] {
                    ok->click();
                    EXPECT_FALSE(ok->isEnabled());
                },
                [&] { return !manager->isRunning(); });
        };
        // Typed as a user types: everything selected, then the new text.
        const auto retype = [](QLineEdit* edit, const QString& text) {
            // Key events are used instead of setText() because QLineEdit emits textEdited only for
            // typing, so a dialog listening for that signal would not notice setText().
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        // A host the user name has already: the server refuses the rename.
        retype(host, QStringLiteral("127.0.0.1"));
        refused = apply();
        openAfterRefusal = dialog->isVisible();
        okAfterRefusal = ok->isEnabled();
        // A copy of the errors at this moment, so that the count checked later belongs to the
        // refusal alone.
        refusal = m_errors;
        // The old host goes back in first; otherwise the next OK would ask for the same rename
        // again together with the new limit.
        retype(host, QStringLiteral("%"));
        retype(questions, QStringLiteral("5"));
        limit = apply();
        // After a change that went through, OK stays off, as nothing is left to apply. After the
        // refusal it had to come on again so that the user could try once more.
        EXPECT_FALSE(ok->isEnabled());

        auto* pages = dialog->findChild<QTabWidget*>(QStringLiteral("pacoUser"));
        pages->setCurrentWidget(dialog->findChild<QWidget*>(QStringLiteral("tabServerPrivs")));
        // The privileges page can start a read of its own when it is shown, so its list is looked
        // at only when the dialog is no longer loading.
        ASSERT_TRUE(waitUntil([&] { return !manager->isLoading(); }));
        auto* privileges = dialog->findChild<QTreeWidget*>(QStringLiteral("dxtrGlobalPrivs"));
        // Without a recursive flag, findItems looks at top-level rows and at column 0, where the
        // privilege names are.
        const QList<QTreeWidgetItem*> process =
            privileges->findItems(QStringLiteral("process"), Qt::MatchExactly);
        ASSERT_EQ(process.size(), 1);
        // Ticking the box in column 1 is itself the change: the GRANT goes out without OK being
        // pressed.
        grant = load([&] { process[0]->setCheckState(1, Qt::Checked); },
                     [&] { return !manager->isRunning(); });
        // Closing waits for FLUSH PRIVILEGES.
        closed = load([&] { dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click(); },
                      [&] { return !dialog->isVisible(); });
    });
    driver.on(QStringLiteral("Change Database Password ") + user, [&](QDialog* dialog) {
        auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
        ASSERT_NE(setPassword, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !setPassword->isLoading(); }));
        auto* hosts = dialog->findChild<QComboBox*>(QStringLiteral("cobHost"));
        // The account a login from here reaches.
        hosts->setCurrentIndex(hosts->findText(QStringLiteral("127.0.0.1")));
        dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))
            ->setText(QStringLiteral("far pw"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edRePassword"))
            ->setText(QStringLiteral("far pw"));
        // Here the dialog closing is the sign of success, so the wait is for it to vanish and not
        // for a running flag.
        password = load([&] { dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); },
                        [&] { return !dialog->isVisible(); });
        // If the change failed or took too long, the dialog is still open. It is closed so that
        // run() returns, and the check for Accepted then reports the failure.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The edit runs before the password change, and each call returns only when its handler is
    // through with the dialog.
    admin::UserManager::run(m_session, nullptr, user, QStringLiteral("%"));
    EXPECT_EQ(admin::SetPasswordDialog::run(m_session, nullptr, user), QDialog::Accepted);

    // The refused change is measured like the rest: an error answer must not freeze the window
    // either.
    for (const Load* step : {&refused, &limit, &grant, &closed, &password})
        EXPECT_ANSWERED_WHILE_LOADING(*step);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_TRUE(okAfterRefusal);
    // Fatal, since the next line reads the first entry.
    ASSERT_EQ(refusal.size(), 1);
    EXPECT_TRUE(refusal[0].contains(QStringLiteral("RENAME USER"))) << refusal[0].toStdString();
    // The server has each change that it took, on the account that was edited.
    auto admin = connect();
    EXPECT_EQ(queryRows(*admin, QStringLiteral("SELECT Host, max_questions FROM mysql.user WHERE "
                                               "User = '%1' ORDER BY Host")
                                    .arg(user)),
              (QStringList{QStringLiteral("%|5"), QStringLiteral("127.0.0.1|0")}));
    // value(0) gives an empty string when no row comes back, so a missing grant fails the check
    // instead of reading past the end.
    EXPECT_TRUE(queryRows(*admin, QStringLiteral("SHOW GRANTS FOR ") + account)
                    .value(0)
                    .startsWith(QStringLiteral("GRANT PROCESS ON *.*")));
    // The password cannot be read back from the server, so it is proved by logging in with it.
    db::ConnectionParams login = serverParams();
    login.user = user;
    login.password = QStringLiteral("far pw");
    db::Connection asUser;
    asUser.setParams(login);
    EXPECT_NO_THROW(asUser.open());
    asUser.close();

    // expectNothingReadOnMain looks for reads only, so the verbs of the changes are compared here,
    // again by the start of the statement.
    for (const QString& sql : sentOnMain())
        for (const char* verb : {"RENAME", "ALTER", "GRANT", "FLUSH", "SET PASSWORD"})
            EXPECT_FALSE(sql.startsWith(QLatin1String(verb), Qt::CaseInsensitive))
                << sql.toStdString();
    expectNothingFromGuiThread();
    // Left to the end because the checks above need the accounts; as server-wide objects they
    // would outlast the test database.
    m_database->exec(QStringLiteral("DROP USER ") + account + QLatin1Char(',') + local);
}

TEST_F(FarWindows, TableDesignerReadsItsListsInTheBackground)
{
    // Held outside the lambda so that the dialog lives through the checks. It is shown without
    // blocking, which is why load() can drive it directly and no DialogDriver is needed.
    std::unique_ptr<admin::TableDesignerDialog> designer;
    auto* database = static_cast<QComboBox*>(nullptr);
    const Load lists = load(
        [&] {
            // Building the dialog starts its reads, so the placeholders can be checked right here,
            // before an event loop has had the chance to deliver results.
            designer = std::make_unique<admin::TableDesignerDialog>(m_session);
            database = designer->findChild<QComboBox*>(QStringLiteral("cobodb"));
            // Until the lists arrive their places say so and OK waits.
            EXPECT_EQ(database->currentText(), QStringLiteral("Loading..."));
            EXPECT_FALSE(database->isEnabled());
            designer->show();
        },
        [&] { return designer && !designer->isLoading(); });
    EXPECT_ANSWERED_WHILE_LOADING(lists);
    EXPECT_TRUE(database->isEnabled());
    EXPECT_EQ(database->currentText(), m_database->name());
    auto* engine = designer->findChild<QComboBox*>(QStringLiteral("coboTableType"));
    // findText gives -1 when the entry is missing, so 0 or more means that the list arrived with
    // it.
    EXPECT_GE(engine->findText(QStringLiteral("InnoDB")), 0);
    auto* collation = designer->findChild<QComboBox*>(QStringLiteral("coboCollation"));
    EXPECT_GE(collation->findText(QStringLiteral("utf8mb4_general_ci")), 0);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}

TEST_F(FarWindows, MaintenanceListsDatabasesAndTablesInTheBackground)
{
    GapMeter meter;
    QElapsedTimer elapsed;
    Load lists;
    QString database;
    QStringList tables;
    DialogDriver driver;
    driver.on(QStringLiteral("Optimize tables"), [&](QDialog* dialog) {
        auto* maintenance = qobject_cast<admin::TableMaintenanceDialog*>(dialog);
        ASSERT_NE(maintenance, nullptr);
        lists.loaded = waitUntil([&] { return !maintenance->isLoading(); });
        lists.longestGapMs = meter.stop();
        lists.loadMs = double(elapsed.elapsed());
        // Taken out of the dialog while it is open; the values are compared after run() has
        // returned.
        database = dialog->findChild<QComboBox*>(QStringLiteral("cobodb"))->currentText();
        tables = firstColumn(dialog->findChild<QTreeWidget*>(QStringLiteral("liviData")));
        dialog->reject();
    });
    meter.start();
    elapsed.start();
    admin::TableMaintenanceDialog::run(m_session, nullptr);
    EXPECT_ANSWERED_WHILE_LOADING(lists);
    EXPECT_EQ(database, m_database->name());
    EXPECT_EQ(tables, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    expectNothingReadOnMain();
    expectNothingFromGuiThread();
}

// Texts of column 1 in one of the dialog's check lists, either all rows or only those ticked in
// column 0. The inner trees share one object name, so the surrounding frame is found first. With a
// and b ticked out of id, a and b, tickedOnly gives {"a", "b"}.
QStringList checkListRows(QWidget* dialog, const char* frame, bool tickedOnly)
{
    QStringList out;
    QTreeWidget* list = dialog->findChild<QWidget*>(QLatin1String(frame))
                            ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (!tickedOnly || list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.append(list->topLevelItem(i)->text(1));
    return out;
}

// The column dialog and the key managers, opened on a table as its window opens them: each
// list arrives in the background with what the caller chose before it arrived still chosen.
TEST_F(FarWindows, DesignerListsArriveWithTheCallersChoiceKept)
{
    // The collation of b is given explicitly so that it can be told from a default picked by the
    // dialog, and the index ka gives the drop list something to show.
    m_database->exec(QStringLiteral(
        "CREATE TABLE gamma (id INT PRIMARY KEY, a INT, b VARCHAR(5) COLLATE utf8mb4_bin, "
        "KEY ka (a))"));
    const QString db = m_database->name();
    QStringList seen;
    const Load column = openDialog<admin::ColumnDialog>(
        QStringLiteral("Alter Table"),
        [&] { admin::showColumnDialog(m_session, db, QStringLiteral("gamma"), "b", nullptr); },
        [&](admin::ColumnDialog* d) {
            seen << d->findChild<QLineEdit*>(QStringLiteral("edName"))->text()
                 << d->findChild<QComboBox*>(QStringLiteral("coboCollation"))->currentText();
        });
    EXPECT_ANSWERED_WHILE_LOADING(column);
    EXPECT_EQ(seen, (QStringList{"b", "utf8mb4_bin"}));

    // The three parts share one list, so it is emptied before each dialog.
    seen.clear();
    const Load index = openDialog<admin::IndexManagerDialog>(
        QStringLiteral("Index Manager"),
        [&] {
            admin::showIndexManager(m_session, db, QStringLiteral("gamma"), {"a", "b"}, nullptr);
        },
        [&](admin::IndexManagerDialog* d) {
            seen << d->findChild<QComboBox*>(QStringLiteral("cobodb"))->currentText()
                 << d->findChild<QComboBox*>(QStringLiteral("coboTable"))->currentText()
                 << checkListRows(d, "fraFields", true).join(u',')
                 << checkListRows(d, "fraDropIndex", false).join(u',');
        });
    EXPECT_ANSWERED_WHILE_LOADING(index);
    // The columns a and b were chosen before the list arrived and are ticked in it, while id is
    // not. The drop list offers ka and leaves out the primary key.
    EXPECT_EQ(seen, (QStringList{db, "gamma", "a,b", "ka"}));

    seen.clear();
    const Load constraint = openDialog<admin::ConstraintManagerDialog>(
        QStringLiteral("Constraint Manager"),
        [&] { admin::showConstraintManager(m_session, db, QStringLiteral("gamma"), 1, nullptr); },
        [&](admin::ConstraintManagerDialog* d) {
            auto* refered = d->findChild<QComboBox*>(QStringLiteral("coboColumnRefered"));
            QStringList columns;
            for (int i = 0; i < refered->count(); ++i)
                columns.append(refered->itemText(i));
            seen << d->findChild<QComboBox*>(QStringLiteral("coboRefers"))->currentText()
                 << columns.join(u',') << checkListRows(d, "fraConstraint", false).join(u',');
        });
    EXPECT_ANSWERED_WHILE_LOADING(constraint);
    // The first table ("alpha") gets the key, "gamma" is the one it refers to.
    EXPECT_EQ(seen, (QStringList{"gamma", "id,a,b", "id"}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}

// A designer dialog's lists are read or its change is on its way.
bool designerBusy(QDialog* dialog)
{
    // Asks each type in turn, because each has its own pair of flags: the foreign key dialog only
    // loads and the rename dialog only runs. Any other dialog counts as idle, so a new designer
    // dialog without a branch here would make the waits end at once.
    if (auto* d = qobject_cast<admin::TableDesignerDialog*>(dialog))
        return d->isLoading() || d->isRunning();
    if (auto* d = qobject_cast<admin::ForeignKeyDialog*>(dialog))
        return d->isLoading();
    if (auto* d = qobject_cast<admin::ColumnDialog*>(dialog))
        return d->isLoading() || d->isRunning();
    if (auto* d = qobject_cast<admin::IndexManagerDialog*>(dialog))
        return d->isLoading() || d->isRunning();
    if (auto* d = qobject_cast<admin::ConstraintManagerDialog*>(dialog))
        return d->isLoading() || d->isRunning();
    if (auto* d = qobject_cast<admin::RenameTableDialog*>(dialog))
        return d->isRunning();
    return false;
}

// A function of its own since ASSERT needs a void return; a failed wait ends only this helper, and
// the caller goes on.
void waitForDesigner(QDialog* dialog)
{
    ASSERT_TRUE(waitUntil([dialog] { return !designerBusy(dialog); }));
}

// Picks an entry by its text and then waits, because a choice can start a read that fills other
// lists: a new table, for example, brings new columns. The next step can then rely on those lists.
void chooseItem(QDialog* dialog, const char* name, const QString& item)
{
    auto* combo = dialog->findChild<QComboBox*>(QLatin1String(name));
    ASSERT_NE(combo, nullptr) << name;
    const int index = combo->findText(item);
    // Without this check a missing entry would give -1, and setCurrentIndex(-1) would quietly
    // clear the choice.
    ASSERT_GE(index, 0) << name << " has no " << item.toStdString();
    combo->setCurrentIndex(index);
    waitForDesigner(dialog);
}

// Uses setText, which emits textChanged but not textEdited; that is enough for the fields these
// tests fill.
void enterText(QDialog* dialog, const char* name, const QString& text)
{
    auto* line = dialog->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(line, nullptr) << name;
    line->setText(text);
}

// Ticks each row whose column 1 has the name. If none has it, nothing is ticked, and the mistake
// shows only in the checks of the resulting table.
void tickList(QDialog* dialog, const char* frame, const QString& name)
{
    QTreeWidget* list = dialog->findChild<QWidget*>(QLatin1String(frame))
                            ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == name)
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Every designer dialog used as the user does, a server 100 ms away: the lists arrive and the
// change goes to the server while the GUI thread answers; the change is sent in the user's
// session (its connection, after its queued work), nothing at all is sent from the GUI thread,
// and the table is changed.
TEST_F(FarWindows, DesignerChangesReachTheSessionInTheBackground)
{
    // The foreign keys made below refer to id of gamma, and InnoDB needs an index on the
    // referenced column, which the primary key provides.
    m_database->exec(QStringLiteral("CREATE TABLE gamma (id INT PRIMARY KEY, a INT)"));
    const QString db = m_database->name();
    // One designer dialog as a row of data; the loop below plays each row the same way and adds
    // the timing and the checks.
    struct Change
    {
        // The window title by which the driver recognises the dialog; the message box after a
        // success can carry the same title.
        const char* title;
        std::function<void()> open;
        // Runs when the dialog's first lists have arrived, and itself waits after each choice.
        std::function<void(QDialog*)> enter; // what the user enters before OK
        // Object name of the button that sends the change: the index manager uses btnAdd, the
        // others btnOk.
        const char* ok;
        const char* sent; // the start of the statement the session's connection got
    };
    const Change changes[] = {
        {"Table Properties", [&] { admin::showTableDesigner(m_session, nullptr); },
         [&](QDialog* d) {
             chooseItem(d, "cobodb", db);
             enterText(d, "edtName", QStringLiteral("delta"));
             enterText(d, "edName", QStringLiteral("g"));
             chooseItem(d, "coboDataType", QStringLiteral("int"));
             // Foreign Key opens "Foreign key options", answered below.
             d->findChild<QCheckBox*>(QStringLiteral("chkforeing"))->click();
             // Adds the column g to the new table. This comes after the foreign key has been
             // chosen, so that the CREATE TABLE contains the key from g to gamma that is looked
             // for at the end.
             d->findChild<QToolButton*>(QStringLiteral("spbuadd"))->click();
         },
         "btnOk", "CREATE TABLE"},
        {"Alter Table",
         [&] { admin::showColumnDialog(m_session, db, QStringLiteral("gamma"), {}, nullptr); },
         [&](QDialog* d) {
             enterText(d, "edName", QStringLiteral("b"));
             chooseItem(d, "coboDataType", QStringLiteral("int"));
         },
         "btnOk", "ALTER TABLE"},
        {"Index Manager",
         [&] { admin::showIndexManager(m_session, db, QStringLiteral("gamma"), {"a"}, nullptr); },
         [&](QDialog* d) { enterText(d, "edIndexName", QStringLiteral("ia")); }, "btnAdd",
         "CREATE INDEX"},
        // "beta" gets a foreign key to the ticked column of "gamma".
        {"Constraint Manager",
         [&] { admin::showConstraintManager(m_session, db, QStringLiteral("beta"), 1, nullptr); },
         [&](QDialog* d) {
             // The table comes first, since the lists of columns used in the next two steps are
             // read for it.
             chooseItem(d, "coboTable", QStringLiteral("gamma"));
             tickList(d, "fraConstraint", QStringLiteral("id"));
             chooseItem(d, "coboColumnRefered", QStringLiteral("id"));
         },
         "btnOk", "ALTER TABLE"},
        {"Rename Table[ alpha ]",
         [&] { admin::showRenameTable(m_session, db, QStringLiteral("alpha"), nullptr); },
         [&](QDialog* d) { enterText(d, "edNewName", QStringLiteral("epsilon")); }, "btnOk",
         "RENAME TABLE"},
    };
    for (const Change& change : changes) {
        // Names the dialog in each failure message, as all rows share the same lines of checks.
        SCOPED_TRACE(change.title);
        // The list of sent statements grows over the whole test. With 12 entries at this point,
        // mid(12) further down gives only what this change added.
        const qsizetype sentBefore = sentOnMain().size();
        Load made;
        GapMeter meter;
        QElapsedTimer elapsed;
        DialogDriver driver;
        driver.on(QStringLiteral("Foreign key options"), [&](QDialog* d) {
            waitForDesigner(d);
            chooseItem(d, "coboTables", QStringLiteral("gamma"));
            chooseItem(d, "coboFields", QStringLiteral("id"));
            d->accept();
        });
        driver.on(QString::fromLatin1(change.title), [&](QDialog* d) {
            // The message box has to be recognised before anything else: it may answer to the same
            // title, and it has none of the fields that the code below looks for.
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                box->accept(); // "created"
                return;
            }
            waitForDesigner(d);
            change.enter(d);
            d->findChild<QPushButton*>(QLatin1String(change.ok))->click();
            // OK is off until the server answered.
            EXPECT_FALSE(d->findChild<QPushButton*>(QLatin1String(change.ok))->isEnabled());
            // The time runs from opening the dialog to the server's answer, so it takes in the
            // lists, the input and the change itself.
            made.loaded = waitUntil([d] { return !designerBusy(d); });
            made.longestGapMs = meter.stop();
            made.loadMs = double(elapsed.elapsed());
            // Some dialogs may stay open after a change; closing them lets change.open() return.
            if (d->isVisible())
                d->reject();
        });
        meter.start();
        elapsed.start();
        change.open();
        EXPECT_ANSWERED_WHILE_LOADING(made);
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join(u'\n').toStdString();
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        const QStringList sent = sentOnMain().mid(sentBefore);
        // One match is enough, since the session may send other statements around the change.
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const QString& sql) {
            return sql.startsWith(QLatin1String(change.sent));
        })) << sent.join(u'\n').toStdString();
    }
    // Checked once after all the dialogs, so it covers their lists as well as their changes.
    expectNothingFromGuiThread();

    // Asks the server through the database's admin connection, so the tables are judged
    // independently of the dialogs and of the session. A missing row gives an empty text and fails
    // the check.
    const auto showCreate = [&](const char* table) {
        return queryRows(m_database->admin(),
                         QStringLiteral("SHOW CREATE TABLE ") + QLatin1String(table))
            .value(0);
    };
    EXPECT_TRUE(
        showCreate("delta").contains(QStringLiteral("FOREIGN KEY (`g`) REFERENCES `gamma` (`id`)")))
        << showCreate("delta").toStdString();
    const QString gamma = showCreate("gamma");
    // The column was asked for as int; the server writes it back with its display width.
    EXPECT_TRUE(gamma.contains(QStringLiteral("`b` int(11)"))) << gamma.toStdString();
    EXPECT_TRUE(gamma.contains(QStringLiteral("KEY `ia` (`a`)"))) << gamma.toStdString();
    EXPECT_TRUE(
        showCreate("beta").contains(QStringLiteral("FOREIGN KEY (`id`) REFERENCES `gamma` (`id`)")))
        << showCreate("beta").toStdString();
    EXPECT_EQ(queryRows(m_database->admin(), QStringLiteral("SHOW TABLES LIKE 'epsilon'")),
              QStringList{QStringLiteral("epsilon")});
}

// A column dialog closed while its ALTER is on its way stops it without a word, and the
// session's connection takes the next change as usual.
TEST_F(FarWindows, ColumnDialogClosedDuringItsChangeLeavesTheSessionUsable)
{
    const QString db = m_database->name();
    // Adds an integer column to beta through the dialog and tells whether the dialog closed. With
    // closeAtOnce the dialog is rejected right after OK.
    const auto addColumn = [&](const QString& name, bool closeAtOnce) {
        DialogDriver driver;
        bool closed = false;
        driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
            waitForDesigner(d);
            enterText(d, "edName", name);
            chooseItem(d, "coboDataType", QStringLiteral("int"));
            d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
            // No event is processed between the click and this call, so the dialog cannot have
            // received the server's answer yet.
            if (closeAtOnce)
                d->reject();
            // In the ordinary case the dialog closes itself once the ALTER has gone through; a
            // refused change would keep it open until the wait runs out and give false.
            closed = waitUntil([d] { return !d->isVisible(); });
        });
        admin::showColumnDialog(m_session, db, QStringLiteral("beta"), {}, nullptr);
        return closed;
    };
    // The stopped change must come first: the second one then shows that the session's connection
    // is still in working order.
    EXPECT_TRUE(addColumn(QStringLiteral("stopped"), true));
    EXPECT_TRUE(addColumn(QStringLiteral("added"), false));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    const QString beta =
        queryRows(m_database->admin(), QStringLiteral("SHOW CREATE TABLE beta")).value(0);
    // Only the second column is looked for. Whether "stopped" was still added is left open, as the
    // ALTER may have reached the server before it was stopped.
    EXPECT_TRUE(beta.contains(QStringLiteral("`added` int(11)"))) << beta.toStdString();
    expectNothingFromGuiThread();
}

// The table window's Add Field, a server 100 ms away: the dialog's ALTER goes to the server while
// the window answers, and once it landed the window shows the table as changed.
TEST_F(FarWindows, TableWindowShowsTheChangeOfItsDesignDialog)
{
    const QString db = m_database->name();
    // The table window reaches the design dialogs through hooks set for the whole program, so they
    // have to be registered before Add Field is triggered.
    admin::registerTableDesignerHooks();
    sqledit::TableWindow form(m_session, nullptr, {});
    form.setTable(sqledit::TableSql(db, QStringLiteral("alpha"), db));
    form.openData();
    form.show();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("tabColumns")));
    ASSERT_TRUE(waitUntil([&] { return !form.isReading(); }));
    QTreeWidget* columns = form.findChild<QWidget*>(QStringLiteral("fraColumns"))
                               ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
    // The starting point for the wait below: with one column now, two rows can only mean that the
    // changed table was read again.
    ASSERT_EQ(firstColumn(columns), QStringList{QStringLiteral("id")});

    DialogDriver driver;
    // The handler does not close the dialog: after a successful change it closes by itself, and
    // the window then reads the table again.
    driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
        waitForDesigner(d);
        enterText(d, "edName", QStringLiteral("c"));
        chooseItem(d, "coboDataType", QStringLiteral("int"));
        d->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // Both conditions are needed. isReading() is also false before the second read begins, and the
    // row count alone could be right while that read still goes on.
    const Load changed =
        load([&] { form.findChild<QAction*>(QStringLiteral("actAddField"))->trigger(); },
             [&] { return !form.isReading() && columns->topLevelItemCount() == 2; });
    // Takes the hooks away again so that tests running later in the same process do not find them
    // set.
    sqledit::setTableDesignHooks({});
    EXPECT_ANSWERED_WHILE_LOADING(changed);
    EXPECT_EQ(firstColumn(columns), (QStringList{QStringLiteral("id"), QStringLiteral("c")}));
    // The data page is filled separately from the column list and may come later, so it gets a
    // wait of its own.
    EXPECT_TRUE(waitUntil([&] { return form.dataView()->model()->columnCount() == 2; }));
    // The whole statement is compared: the new column is placed after `id`, the last column alpha
    // had, and the table is qualified by its database.
    EXPECT_TRUE(sentOnMain().contains(QStringLiteral("ALTER TABLE ") +
                                      db::quoteQualified(db, QStringLiteral("alpha")) +
                                      QStringLiteral(" ADD `c` int AFTER `id`")))
        << sentOnMain().join(u'\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    expectNothingFromGuiThread();
}

// Table maintenance runs its statements on a reader, table by table, while the dialog answers.
TEST_F(FarWindows, MaintenanceRunsInTheBackground)
{
    Load run;
    QStringList results;
    DialogDriver driver;
    driver.on(QStringLiteral("Optimize tables"), [&](QDialog* dialog) {
        auto* maintenance = qobject_cast<admin::TableMaintenanceDialog*>(dialog);
        ASSERT_NE(maintenance, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !maintenance->isLoading(); }));
        // Started only after the lists have arrived, so the figures cover the maintenance run and
        // not the opening of the dialog.
        GapMeter meter;
        QElapsedTimer elapsed;
        meter.start();
        elapsed.start();
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        run.loaded = waitUntil([&] { return !maintenance->isRunning(); });
        run.longestGapMs = meter.stop();
        run.loadMs = double(elapsed.elapsed());
        results = firstColumn(dialog->findChild<QTreeWidget*>(QStringLiteral("fradxList")));
        dialog->reject();
    });
    admin::TableMaintenanceDialog::run(m_session, nullptr);
    EXPECT_ANSWERED_WHILE_LOADING(run);
    // Keeps the first of each name and their order: alpha, alpha, beta becomes alpha, beta.
    results.removeDuplicates(); // a table may answer with several rows
    EXPECT_EQ(results, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    // The maintenance statement is neither a SHOW nor a SELECT, so expectNothingReadOnMain would
    // not notice it.
    for (const QString& sql : sentOnMain())
        EXPECT_FALSE(sql.startsWith(QLatin1String("analyze"), Qt::CaseInsensitive))
            << sql.toStdString();
    expectNothingFromGuiThread();
}

// The transfer dialog reads the current database's tables in the background and OK comes on
// once they arrived.
TEST_F(FarWindows, TransferListsTheTablesInTheBackground)
{
    QStringList tables;
    // The check runs when loading has ended, so OK being enabled there shows that it came on with
    // the tables.
    const Load lists = openDialog<admin::TransferDialog>(
        QStringLiteral("Transfer database"),
        [&] { admin::showTransferDatabase(m_session, nullptr); },
        [&](admin::TransferDialog* dialog) {
            // The tree is the frame's own and is found by type alone, so the frame has to be
            // picked by name first.
            QTreeWidget* list = dialog->findChild<QWidget*>(QStringLiteral("fraListView"))
                                    ->findChild<QTreeWidget*>();
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                tables.append(list->topLevelItem(i)->text(0));
            EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled());
        });
    EXPECT_ANSWERED_WHILE_LOADING(lists);
    EXPECT_EQ(tables, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
    expectNothingFromGuiThread();
}

// A kill asked in the session monitor goes out on a reader: the window answers meanwhile and the
// session's own connection sends nothing.
TEST_F(FarWindows, SessionMonitorKillsInTheBackground)
{
    // A second connection to the server, opened only to be killed; its thread id is kept because
    // the process list and the KILL are both matched against it.
    auto victim = connect();
    const unsigned long victimId = victim->threadId();
    admin::SessionMonitor* monitor = admin::SessionMonitor::show(m_session, m_host);
    ASSERT_TRUE(waitUntil([&] { return !monitor->isReading(); }));
    QTreeWidget* list = monitor->processList();
    // Searched anew on each call, since a refresh may replace the items and an old pointer would
    // then be invalid. Text that is no number turns into 0 and does not match.
    const auto row = [&] {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toULong() == victimId)
                return list->topLevelItem(i);
        // The cast gives both returns of the lambda the same type, without which its return type
        // could not be deduced.
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    ASSERT_NE(row(), nullptr);
    // The kill acts on the current row, so it is chosen before the button is pressed.
    list->setCurrentItem(row());
    DialogDriver driver;
    // The monitor asks before it kills; without an answer the click below would stay in the
    // message box.
    driver.on(QStringLiteral("Session Monitor"), [](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Yes)->click();
    });
    // The kill is followed by a new reading of the list, and the wait covers both so that row()
    // then looks at fresh data.
    const Load killed =
        load([&] { monitor->findChild<QPushButton*>(QStringLiteral("buKill"))->click(); },
             [&] { return !monitor->isKilling() && !monitor->isReading(); });
    EXPECT_ANSWERED_WHILE_LOADING(killed);
    EXPECT_EQ(row(), nullptr); // read again after the kill
    // Contains on a string list compares whole entries, so it looks for precisely "KILL " and the
    // victim's id.
    EXPECT_FALSE(sentOnMain().contains(QStringLiteral("KILL %1").arg(victimId)));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The procedure builder opened from the navigator in run mode: its source arrives in the
// background, and Execute pressed before the parameter list was read waits for the list and then
// runs; the window answers throughout and only the CALL goes through the session.
TEST_F(FarWindows, ProcedureBuilderReadsItsParametersBeforeTheRunInTheBackground)
{
    // The body stores 21 * 2, so the value 42 can come only from running the procedure, while the
    // text "21 * 2" can come only from its source.
    m_database->exec(QStringLiteral("CREATE PROCEDURE twice(OUT b INT) SET b = 21 * 2"));
    admin::ProcedureBuilder* builder = nullptr;
    const Load opened = load(
        [&] {
            builder = admin::openRoutineBuilder(m_session, m_host, QStringLiteral("twice"),
                                                QStringLiteral("Procedures"), m_database->name(),
                                                /*editMode=*/false);
        },
        [&] { return builder && !builder->isLoading(); });
    EXPECT_ANSWERED_WHILE_LOADING(opened);
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->fraSQL()->sySQLEdit()->text().contains(QStringLiteral("21 * 2")));

    // Clicked as soon as the source is there, without waiting for the parameters. isRunning() has
    // to cover the wait for the list as well as the call, or the table below would be read too
    // early.
    const Load ran =
        load([&] { builder->buExecute()->click(); }, [&] { return !builder->isRunning(); });
    EXPECT_ANSWERED_WHILE_LOADING(ran);
    QTableWidget* params = builder->dxtrData();
    // Fatal, because the next lines take items from row 0. Column 0 holds the parameter's name and
    // column 3 its value after the run.
    ASSERT_EQ(params->rowCount(), 1);
    EXPECT_EQ(params->item(0, 0)->text(), QStringLiteral("b"));
    EXPECT_EQ(params->item(0, 3)->text(), QStringLiteral("42"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // The session got the CALL and the read of its OUT value, not the source or the parameters.
    const QStringList onMain = sentOnMain();
    // filter() matches anywhere in a statement, so one hit means that the procedure was called
    // exactly once.
    EXPECT_EQ(onMain.filter(QStringLiteral("CALL ")).size(), 1);
    EXPECT_TRUE(onMain.filter(QStringLiteral("information_schema"), Qt::CaseInsensitive).isEmpty())
        << onMain.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(onMain.filter(QStringLiteral("SHOW CREATE"), Qt::CaseInsensitive).isEmpty());
}

// "New Trigger": the databases and the current one's tables arrive while the dialog answers; the
// session's own connection reads none of it.
TEST_F(FarWindows, NewTriggerReadsItsListsInTheBackground)
{
    QStringList seen;
    const Load opened = openDialog<admin::TriggerDialog>(
        QStringLiteral("New Trigger"), [&] { admin::TriggerDialog::run(m_session, nullptr); },
        [&](admin::TriggerDialog* d) {
            // The current database goes in first and the tables follow, so one comparison covers
            // both lists and their order.
            seen << d->cobodb()->currentText();
            for (int i = 0; i < d->coboTable()->count(); ++i)
                seen << d->coboTable()->itemText(i);
        });
    EXPECT_ANSWERED_WHILE_LOADING(opened);
    EXPECT_EQ(seen, (QStringList{m_database->name(), "alpha", "beta"}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}

// The export manager: the databases and the current one's tables arrive while the dialog
// answers; the session's own connection reads none of it.
TEST_F(FarWindows, ExportManagerReadsItsListsInTheBackground)
{
    QStringList seen;
    const Load opened = openDialog<admin::ExportManagerDialog>(
        QStringLiteral("Database export manager"),
        [&] { admin::showExportManager(m_session, nullptr); },
        [&](admin::ExportManagerDialog* d) {
            seen << d->findChild<QComboBox*>(QStringLiteral("cobodb"))->currentText();
            QTreeWidget* tables =
                d->findChild<QWidget*>(QStringLiteral("fraListView"))->findChild<QTreeWidget*>();
            // Streaming a list into a list appends its entries one by one, which gives the
            // database followed by alpha and beta.
            seen << firstColumn(tables);
        });
    EXPECT_ANSWERED_WHILE_LOADING(opened);
    EXPECT_EQ(seen, (QStringList{m_database->name(), "alpha", "beta"}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    expectNothingReadOnMain();
}
