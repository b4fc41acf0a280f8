// The main window (offscreen) on a database of many small tables; prints one line of figures.
//   bench_navigator setup TABLES [ENGINE]
//                                   create the database of that many tables of the engine
//                                   (InnoDB, or MyISAM: bench_nav_myisam_<TABLES>)
//   bench_navigator expand TABLES   expand the database's "Tables" folder in the navigator as a
//                                   user does: the GUI thread's own time for the expansion and
//                                   for the folder's rows made and painted once they were read
//                                   in the background, and the nodes shown
//   bench_navigator status TABLES [ENGINE]
//                                   "Table status" of the database: the read of the status on a
//                                   thread of its own (as the client reads it), then the window
//                                   as the user opens it (reading in the background, showing
//                                   its parts as they come, then the totals and chart): the time
//                                   to the first tables shown, to the whole status shown, and
//                                   the GUI thread's part
// Every step checks that it shows one node or line per table and fails otherwise. The
// connection comes from CALVENOR_TEST_HOST/PORT/USER/PASSWORD.

#include "BenchServer.h"
#include "admin/StorageSizes.h"
#include "admin/ui/TableStatusWindow.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "session/ProjectStrings.h"
#include "session/Session.h"
#include "shell/MainWindow.h"
#include "shell/ObjectNavigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace calvenor;

namespace {

// The engine of the tables: InnoDB unless the command line names MyISAM.
QString g_engine = QStringLiteral("InnoDB");

QString databaseOf(int tables)
{
    if (g_engine.compare(u"MyISAM", Qt::CaseInsensitive) == 0)
        return QStringLiteral("bench_nav_myisam_%1").arg(tables);
    return QStringLiteral("bench_nav_%1").arg(tables);
}

int setup(int tables)
{
    db::Connection c;
    c.setParams(bench::benchServerParams());
    c.open();
    const QString db = databaseOf(tables);
    c.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + db);
    db::Query count(&c);
    count.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                "TABLE_SCHEMA = '%1'")
                     .arg(db));
    count.open();
    if (count.text(0).toInt() == tables)
        return 0;
    std::printf("making %d tables in %s...\n", tables, qPrintable(db));
    c.setDatabase(db);
    for (int i = 0; i < tables; ++i)
        c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tenant_%1_orders (id INT PRIMARY "
                                 "KEY, note VARCHAR(20)) ENGINE=%2")
                      .arg(i, 5, 10, QLatin1Char('0'))
                      .arg(g_engine));
    return 0;
}

QTreeWidgetItem* childNamed(QTreeWidgetItem* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

// CPU time of the calling thread: on a loaded machine the wall time also counts the waits for
// a processor.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Lets the window lay out and paint what changed.
void paint(QWidget& window)
{
    QApplication::processEvents();
    window.repaint();
}

int expand(shell::MainWindow& window, int tables)
{
    QTreeWidget* tree = window.trvObjects();
    QTreeWidgetItem* database = childNamed(tree->topLevelItem(0), databaseOf(tables));
    QTreeWidgetItem* folder =
        childNamed(database, session::projectString(session::ProjectString::FolderTables));
    if (!folder) {
        std::fprintf(stderr, "no Tables folder under %s\n", qPrintable(databaseOf(tables)));
        return 1;
    }
    tree->scrollToItem(folder);
    paint(window);
    // The folder is read on a worker; the GUI thread's part is the expansion and, once the
    // names came, the nodes made and painted. Both times count only that work: the wait for
    // the read (the event loop idle, polled every millisecond) is left out.
    shell::ObjectNavigator* navigator = window.objectNavigator();
    QElapsedTimer timer;
    timer.start();
    double cpu = threadCpuMs();
    folder->setExpanded(true);
    double ms = timer.nsecsElapsed() / 1e6;
    double cpuMs = threadCpuMs() - cpu;
    QElapsedTimer total;
    total.start();
    bool filled = false;
    while (!filled && total.elapsed() < 600000) {
        QThread::msleep(1);
        timer.restart();
        cpu = threadCpuMs();
        QApplication::processEvents();
        filled = !navigator->isLoading(folder);
        if (filled) {
            // The events that brought the names made the nodes: timed with their painting.
            paint(window);
            ms += timer.nsecsElapsed() / 1e6;
            cpuMs += threadCpuMs() - cpu;
        }
    }
    if (folder->childCount() != tables) {
        std::fprintf(stderr, "the folder shows %d tables, not %d\n", folder->childCount(), tables);
        return 1;
    }
    std::printf("tables=%d gui_ms=%.1f gui_cpu_ms=%.1f\n", folder->childCount(), ms, cpuMs);
    return 0;
}

int status(shell::MainWindow& window, int tables)
{
    const QString db = databaseOf(tables);
    QElapsedTimer timer;
    timer.start();
    admin::TableStatus read;
    QString failed;
    // The read alone, as the client does it: a connection of its own on a thread of its own.
    std::thread reader([&] {
        try {
            db::Connection c;
            c.setParams(bench::benchServerParams());
            c.open();
            read = admin::readTableStatus(c, db);
        } catch (const Error& e) {
            failed = e.message();
        }
    });
    reader.join();
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "the status read failed: %s\n", qPrintable(failed));
        return 1;
    }
    const double readMs = timer.nsecsElapsed() / 1e6;

    // The window as the user opens it: it reads in the background on the session's reader and
    // shows the status when it came. The GUI thread's part is timed apart: the window made and
    // painted, then the event that brought the status with the list and chart painted (the wait
    // for the read, the event loop idle and polled every millisecond, left out).
    timer.restart();
    QElapsedTimer gui;
    gui.start();
    double cpu = threadCpuMs();
    admin::TableStatusWindow shown(window.session(), db);
    shown.resize(1000, 700);
    shown.QWidget::show();
    paint(shown);
    const double windowMs = gui.nsecsElapsed() / 1e6;
    // Each event that showed a part of the status (and the one that told the totals) is timed
    // with the painting it asked for: the GUI thread's part is their sum, and the longest of them
    // the longest the window did not answer the user.
    double showMs = 0;
    double showCpuMs = 0;
    double longestShowMs = 0;
    double firstMs = shown.showsTables() ? timer.nsecsElapsed() / 1e6 : 0;
    while (shown.isLoading() && timer.elapsed() < 600000) {
        QThread::msleep(1);
        const int before = shown.list()->model()->rowCount();
        const bool hadTables = shown.showsTables();
        gui.restart();
        cpu = threadCpuMs();
        QApplication::processEvents();
        if (!shown.isLoading() || shown.list()->model()->rowCount() != before ||
            shown.showsTables() != hadTables) {
            paint(shown);
            const double ms = gui.nsecsElapsed() / 1e6;
            showMs += ms;
            longestShowMs = std::max(longestShowMs, ms);
            showCpuMs += threadCpuMs() - cpu;
            if (!hadTables && shown.showsTables())
                firstMs = timer.nsecsElapsed() / 1e6;
        }
    }
    const double totalMs = timer.nsecsElapsed() / 1e6;
    if (read.tables.size() != tables || shown.list()->model()->rowCount() != tables) {
        std::fprintf(stderr, "the status lists %d and %d tables, not %d\n", int(read.tables.size()),
                     shown.list()->model()->rowCount(), tables);
        return 1;
    }
    std::printf("tables=%d read_ms=%.1f show_ms=%.1f show_cpu_ms=%.1f longest_show_ms=%.1f "
                "window_ms=%.1f first_ms=%.1f total_ms=%.1f\n",
                tables, readMs, showMs, showCpuMs, longestShowMs, windowMs, firstMs, totalMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_navigator setup|expand|status TABLES [ENGINE]\n");
        return 2;
    }
    const int tables = QString::fromLocal8Bit(argv[2]).toInt();
    if (argc > 3)
        g_engine = QString::fromLocal8Bit(argv[3]);
    if (bench::benchServerParams().port == 0) {
        std::fprintf(stderr, "no test server: run scripts/test-server.sh start, source its env\n");
        return 2;
    }
    try {
        if (!std::strcmp(argv[1], "setup"))
            return setup(tables);
        // Settings of its own: the user's are never read or written.
        QTemporaryDir settings;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        shell::MainWindow window;
        window.show();
        window.startConnect(bench::benchServerParams());
        while (window.isConnecting()) // the login runs in the background
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!window.session().isConnected())
            return 1;
        while (window.objectNavigator()->isLoading(window.trvObjects()->topLevelItem(0)))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        paint(window);
        if (!std::strcmp(argv[1], "expand"))
            return expand(window, tables);
        if (!std::strcmp(argv[1], "status"))
            return status(window, tables);
        std::fprintf(stderr, "unknown step %s\n", argv[1]);
        return 2;
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
