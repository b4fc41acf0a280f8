// The real main window (offscreen) connected through a delaying proxy, driven step by step as a
// user drives it; for each step the longest gap between ticks of a timer on the GUI thread, from
// the user's action until the window shows what it read.
//   bench_latency setup        create the database bench_latency: a table of 1,000 rows, 500
//                              small tables, a procedure that runs one second, an account
//   bench_latency run RTT_MS   every step with the server RTT_MS away (half of it each way);
//                              prints one line per step: "step<TAB>longest gap in ms"
// The connection comes from CALVENOR_TEST_HOST/PORT/USER/PASSWORD; the SSH server of the
// tunnel's connect from CALVENOR_SSH_HOST/PORT/USER/PASSWORD/HOST_KEY (that step is left out
// without them). Both connects go through the Connect dialog as a user fills it in.

#include "LoopbackPorts.h"
#include "BenchServer.h"
#include "DelayProxy.h"
#include "GapMeter.h"

#include "admin/ui/ReportWindow.h"
#include "admin/ui/SessionMonitor.h"
#include "admin/ui/TableStatusWindow.h"
#include "admin/ui/UserManager.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "session/ProjectStrings.h"
#include "session/Session.h"
#include "shell/ConnectDialog.h"
#include "shell/MainWindow.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/TableWindow.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <functional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace calvenor;

namespace {

const QString Database = QStringLiteral("bench_latency");
const QString Account = QStringLiteral("bench_latency_user");
constexpr int StepLimitMs = 120000;

QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

bool waitFor(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QTest::qWait(10);
    return done();
}

class Driver
{
public:
    explicit Driver(shell::MainWindow& window) : m_window(window) {}

    // Runs `act` from the event loop (so an action that opens a modal dialog may block in it),
    // polls `ready` every few ms, and once it holds runs `after` (which closes a modal dialog)
    // and prints the longest GUI-thread gap from the action to then, and the time it took.
    void step(const char* name, const std::function<void()>& act,
              const std::function<bool()>& ready, const std::function<void()>& after = {})
    {
        test::GapMeter meter;
        QEventLoop loop;
        QElapsedTimer elapsed;
        bool done = false;
        double gap = -1, tookMs = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done)
                return;
            bool ok = false;
            try {
                ok = ready();
            } catch (...) {
            }
            if (!ok && elapsed.elapsed() < StepLimitMs)
                return;
            done = true;
            gap = ok ? meter.stop() : -1;
            tookMs = double(elapsed.nsecsElapsed()) / 1e6;
            poll.stop();
            if (after)
                after();
            loop.quit();
        });
        QTimer::singleShot(0, [&] {
            elapsed.start();
            meter.start();
            poll.start();
            act();
        });
        if (!done)
            loop.exec();
        // A modal dialog's own loop may still be unwinding: let it end.
        QTest::qWait(50);
        if (gap < 0)
            std::printf("%s\tfailed\n", name);
        else
            std::printf("%s\t%.1f\t%.1f\n", name, gap, tookMs);
        std::fflush(stdout);
    }

    QAction* action(const char* name) { return m_window.findChild<QAction*>(QLatin1String(name)); }

    template <typename T> T* document()
    {
        for (QMdiSubWindow* sub : m_window.documentArea()->subWindowList())
            if (auto* w = qobject_cast<T*>(sub->widget()))
                return w;
        return nullptr;
    }

    void closeDocuments()
    {
        m_window.documentArea()->closeAllSubWindows();
        QTest::qWait(50);
    }

    void doubleClick(QTreeWidgetItem* node)
    {
        QTreeWidget* tree = m_window.trvObjects();
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

private:
    shell::MainWindow& m_window;
};

// The SSH server of the tunnel's connect and the proxy that puts it at the round trip's distance.
struct SshRoute
{
    QString host, user, password, hostKey;
    quint16 proxyPort = 0;
};

// Fills in the Connect dialog (the active modal window) as a user does and clicks "&Ok": the
// account to `params`, or through the SSH tunnel when `ssh` is given ("Server" then is the
// database host as seen from the SSH server).
void fillAndConnect(const db::ConnectionParams& params, const SshRoute* ssh)
{
    auto* dialog = qobject_cast<shell::ConnectDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
        std::fprintf(stderr, "the Connect dialog did not open\n");
        return;
    }
    auto type = [dialog](const char* name, const QString& text) {
        if (auto* edit = dialog->findChild<QLineEdit*>(QLatin1String(name)))
            edit->setText(text);
        else if (auto* combo = dialog->findChild<QComboBox*>(QLatin1String(name)))
            combo->setEditText(text);
    };
    type("edLogin", params.user);
    type("edPassword", params.password);
    type("cobodb", params.database);
    dialog->findChild<QCheckBox*>(QStringLiteral("chkAlldb"))->setChecked(false);
    dialog->findChild<QCheckBox*>(QStringLiteral("chktunnel"))->setChecked(ssh != nullptr);
    if (ssh) {
        const unsigned localPort = test::freeLoopbackPort();
        type("edSSHServer", ssh->host);
        type("edSSHPort", QString::number(ssh->proxyPort));
        type("edSSHUsername", ssh->user);
        type("edSSHPass", ssh->password);
        type("edToPort", QString::number(localPort));
        type("edForwardPort", QString::number(params.port));
        type("cobohost", params.server);
        type("edPort", QString::number(localPort));
    } else {
        type("cobohost", params.server);
        type("edPort", QString::number(params.port));
    }
    dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
}

int setup()
{
    db::Connection c;
    c.setParams(bench::benchServerParams());
    c.open();
    c.execute(QStringLiteral("DROP DATABASE IF EXISTS bench_latency"));
    c.execute(QStringLiteral("CREATE DATABASE bench_latency"));
    c.setDatabase(Database);
    c.execute(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY, v INT, s VARCHAR(40))"));
    c.execute(QStringLiteral("INSERT INTO big SELECT seq, seq * 37 % 1000, CONCAT('row ', seq) "
                             "FROM seq_1_to_1000"));
    for (int i = 1; i <= 500; ++i)
        c.execute(QStringLiteral("CREATE TABLE t%1 (id INT PRIMARY KEY, note VARCHAR(20))")
                      .arg(i, 3, 10, QLatin1Char('0')));
    c.execute(QStringLiteral("CREATE PROCEDURE slow_proc() SELECT SLEEP(1) AS slept, 'done' AS r"));
    c.execute(QStringLiteral("DROP USER IF EXISTS 'bench_latency_user'@'%'"));
    c.execute(QStringLiteral("CREATE USER 'bench_latency_user'@'%' IDENTIFIED BY 'x'"));
    c.execute(QStringLiteral("GRANT SELECT ON bench_latency.* TO 'bench_latency_user'@'%'"));
    return 0;
}

int run(int rttMs)
{
    const db::ConnectionParams server = bench::benchServerParams(Database);
    test::DelayProxy proxy(server.server, quint16(server.port), rttMs / 2);
    db::ConnectionParams params = server;
    params.server = QStringLiteral("127.0.0.1");
    params.port = proxy.port();

    shell::MainWindow window;
    window.resize(1200, 800);
    window.show();
    Driver d(window);
    QTreeWidget* tree = window.trvObjects();
    // Connected through the dialog, the navigator listing the database.
    auto connected = [&] {
        return window.session().isConnected() && !window.isConnecting() &&
               !QApplication::activeModalWidget() && childNamed(tree->topLevelItem(0), Database);
    };
    d.step(
        "connect",
        [&] {
            QTimer::singleShot(0, [&] { fillAndConnect(params, nullptr); });
            window.showConnectDialog();
        },
        connected);
    if (!connected()) {
        std::fprintf(stderr, "cannot connect through the proxy\n");
        return 1;
    }
    QTest::qWait(200);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* databaseNode = childNamed(root, Database);
    databaseNode->setExpanded(true);
    const QString tablesText = session::projectString(session::ProjectString::FolderTables);
    waitFor([&] { return childNamed(databaseNode, tablesText) != nullptr; });
    QTreeWidgetItem* tables = childNamed(databaseNode, tablesText);

    d.step(
        "expand navigator folders", [&] { tables->setExpanded(true); },
        [&] { return tables->childCount() >= 501; });

    // Table window: open, sort, filter.
    sqledit::TableWindow* form = nullptr;
    auto grid = [&]() -> QAbstractItemModel* {
        auto* frame = form ? form->findChild<sqledit::DataGridFrame*>() : nullptr;
        auto* view = frame ? frame->findChild<QTableView*>(QStringLiteral("cxdbgrData")) : nullptr;
        return view ? view->model() : nullptr;
    };
    auto columnOf = [&](const QString& name) {
        QAbstractItemModel* model = grid();
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == name)
                return c;
        return -1;
    };
    auto cell = [&](int row, const QString& column) {
        QAbstractItemModel* model = grid();
        const int c = columnOf(column);
        return model && c >= 0 && row < model->rowCount() ? model->index(row, c).data().toString()
                                                          : QString();
    };
    d.step(
        "open a table (double-click)", [&] { d.doubleClick(childNamed(tables, "big")); },
        [&] {
            form = d.document<sqledit::TableWindow>();
            return grid() && grid()->rowCount() > 0 && !cell(0, QStringLiteral("v")).isEmpty();
        });
    d.step(
        "sort (header click)",
        [&] {
            auto* view = form->findChild<QTableView*>(QStringLiteral("cxdbgrData"));
            QHeaderView* header = view->horizontalHeader();
            const int section = header->logicalIndex(columnOf(QStringLiteral("v")));
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2));
        },
        [&] { return cell(0, QStringLiteral("v")) == QLatin1String("0"); });
    d.step(
        "filter",
        [&] {
            sqledit::ColumnFilter filter;
            filter.field = QStringLiteral("id");
            filter.conditions.append({sqledit::FilterOperator::Equal, 7});
            form->findChild<sqledit::DataGridFrame*>()->setColumnFilter(filter);
        },
        [&] { return grid() && grid()->rowCount() == 1 && cell(0, QStringLiteral("id")) == "7"; });
    d.closeDocuments();

    d.step(
        "open the session monitor", [&] { d.action("actSession")->trigger(); },
        [&] {
            auto* monitor = d.document<admin::SessionMonitor>();
            if (!monitor)
                return false;
            return !monitor->isReading() && monitor->processList()->topLevelItemCount() > 0;
        });
    d.closeDocuments();

    // The account from the navigator's Users folder, opened for editing by a double-click.
    QTreeWidgetItem* users =
        childNamed(root, session::projectString(session::ProjectString::FolderUsers));
    users->setExpanded(true);
    waitFor([&] { return childNamed(users, Account) != nullptr; });
    QTreeWidgetItem* accountNode = nullptr;
    d.step(
        "user manager (edit an account)",
        [&] {
            accountNode = childNamed(users, Account);
            if (accountNode)
                d.doubleClick(accountNode);
        },
        [&] {
            auto* dialog = qobject_cast<admin::UserManager*>(QApplication::activeModalWidget());
            return dialog && !dialog->isLoading() &&
                   dialog->findChild<QLineEdit*>(QStringLiteral("edName"))->text() == Account;
        },
        [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });

    d.step(
        "table status (500 tables)", [&] { d.action("actTableStatus")->trigger(); },
        [&] {
            auto* status = d.document<admin::TableStatusWindow>();
            return status && !status->isLoading() && status->list()->model()->rowCount() >= 501;
        });
    d.closeDocuments();

    d.step(
        "open a report (tables)", [&] { d.action("actRepTables")->trigger(); },
        [&] {
            auto* report = d.document<admin::ReportWindow>();
            return report && !report->isLoading() && !report->htmlText().isEmpty();
        });
    d.closeDocuments();

    // The procedure builder opened from the navigator, then Execute.
    QTreeWidgetItem* procedures =
        childNamed(databaseNode, session::projectString(session::ProjectString::FolderProcedures));
    procedures->setExpanded(true);
    if (!waitFor([&] { return childNamed(procedures, QStringLiteral("slow_proc")); })) {
        std::printf("procedure run\tfailed\n");
        return 1;
    }
    d.doubleClick(childNamed(procedures, QStringLiteral("slow_proc")));
    QTest::qWait(300);
    QWidget* builder = window.findChild<QWidget*>(QStringLiteral("formProcedureBuilder"));
    QLabel* timePanel = nullptr;
    if (builder) {
        const auto panels =
            builder->findChild<QStatusBar*>(QStringLiteral("stbaSQL"))->findChildren<QLabel*>();
        timePanel = panels.size() > 1 ? panels[1] : nullptr;
    }
    if (!timePanel) {
        std::printf("procedure run\tfailed\n");
        return 1;
    }
    timePanel->clear();
    d.step(
        "procedure run (1 s)",
        [&] { builder->findChild<QToolButton*>(QStringLiteral("buExecute"))->click(); },
        [&] { return !timePanel->text().isEmpty(); });
    d.closeDocuments();

    // The same connect through the SSH tunnel, the SSH server at the round trip's distance and
    // the database server beside it.
    if (qEnvironmentVariableIsEmpty("CALVENOR_SSH_PORT"))
        return 0;
    test::DelayProxy sshProxy(qEnvironmentVariable("CALVENOR_SSH_HOST"),
                              quint16(qEnvironmentVariableIntValue("CALVENOR_SSH_PORT")),
                              rttMs / 2);
    const SshRoute ssh{qEnvironmentVariable("CALVENOR_SSH_HOST"),
                       qEnvironmentVariable("CALVENOR_SSH_USER"),
                       qEnvironmentVariable("CALVENOR_SSH_PASSWORD"),
                       qEnvironmentVariable("CALVENOR_SSH_HOST_KEY"), sshProxy.port()};
    // The server's key is trusted in a home folder of this run's own.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.ssh"));
    QFile knownHosts(QDir::homePath() + QStringLiteral("/.ssh/known_hosts"));
    if (!knownHosts.open(QIODevice::WriteOnly) || knownHosts.write(QStringLiteral("[%1]:%2 %3\n")
                                                                       .arg(ssh.host)
                                                                       .arg(ssh.proxyPort)
                                                                       .arg(ssh.hostKey)
                                                                       .toUtf8()) < 0)
        return 1;
    knownHosts.close();
    window.closeConnection();
    QTest::qWait(200);
    d.step(
        "connect through the SSH tunnel",
        [&] {
            QTimer::singleShot(0, [&] { fillAndConnect(server, &ssh); });
            window.showConnectDialog();
        },
        [&] { return connected() && window.session().tunnel(); });
    window.closeConnection();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (!std::strcmp(argv[1], "run") && argc < 3)) {
        std::fprintf(stderr, "usage: bench_latency setup | run RTT_MS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    try {
        if (!std::strcmp(argv[1], "setup"))
            return setup();
        return run(std::atoi(argv[2]));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
