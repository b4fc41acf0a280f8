// One export of the benchmark table as a command, so that run.sh runs it as its own process
// under /usr/bin/time like the outside tools it is compared with.
//   bench_export setup ROWS   (re)make calvenor_bench.big: ROWS rows x 9 mixed columns
//   bench_export csv FILE     export the table to CSV (formatted values, C locale)
//   bench_export sql FILE     export the table to an SQL script that creates big_copy
//   bench_export dialog FILE [TABLE]
//                             "Export Data" of the table's grid (big, or big_empty for the
//                             empty run) to CSV the way the export dialog's Start does: the
//                             grid's first page read, the dialog's source for the grid and its
//                             writer, run on a worker thread, while this thread's event loop runs
// csv and sql run in a process without windows (the GUI platform is loaded only for the dialog);
// bench_export_writers is the same command without the dialog, linked with the writers alone.
// Each export prints "rows=N ms=T" (csv and sql: T from before the connection opens, the
// process's start left out); the dialog's also "stall_ms=S", the longest time this
// (the GUI) thread's event loop went without serving a 5 ms timer. The account comes from
// CALVENOR_TEST_*.
#include "BenchServer.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "export/Exporter.h"
#include "export/writers/SqlExporter.h"
#include "export/writers/TextExporter.h"
#include "platform/Error.h"
#ifndef CALVENOR_BENCH_WRITERS_ONLY
#include "export/ExportDialogModel.h"
#include "export/ExportRun.h"
#include "export/ui/GridExport.h"
#include "session/Session.h"
#include "sqledit/ui/DataGridFrame.h"

#include <QApplication>
#endif
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace calvenor;

namespace {

const QString dbName = QStringLiteral("calvenor_bench");

void setup(db::Connection& conn, int rows)
{
    conn.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(dbName));
    conn.setDatabase(dbName);
    db::Query count(&conn);
    count.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                "table_schema = '%1' AND table_name = 'big'")
                     .arg(dbName));
    count.open();
    // The empty run's table: the process's fixed memory, without rows.
    conn.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS big_empty (id INT PRIMARY KEY, big "
                                "BIGINT, amount DECIMAL(12,2), ratio DOUBLE, born DATE, stamp "
                                "DATETIME, name VARCHAR(64), flag TINYINT(1), maybe VARCHAR(32)) "
                                "DEFAULT CHARSET=utf8mb4"));
    if (count.text(0) == QLatin1String("1")) {
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM big"));
        count.open();
        if (count.text(0).toInt() == rows)
            return;
    }
    std::printf("making table big: %d rows x 9 columns...\n", rows);
    conn.execute(QStringLiteral("DROP TABLE IF EXISTS big"));
    conn.execute(QStringLiteral(
        "CREATE TABLE big (id INT PRIMARY KEY, big BIGINT, amount DECIMAL(12,2), ratio DOUBLE, "
        "born DATE, stamp DATETIME, name VARCHAR(64), flag TINYINT(1), maybe VARCHAR(32)) "
        "DEFAULT CHARSET=utf8mb4"));
    conn.execute(
        QStringLiteral("INSERT INTO big SELECT seq, seq * 1000003, seq / 7, seq * 1.5e-3, "
                       "DATE('2000-01-01') + INTERVAL (seq % 9000) DAY, "
                       "TIMESTAMP('2020-01-01') + INTERVAL seq SECOND, "
                       "IF(seq % 20 = 0, CONCAT('name \"', seq, '\", with, commas'), "
                       "CONCAT('name ', seq)), "
                       "seq % 2, IF(seq % 10 = 0, NULL, CONCAT('v', seq)) FROM seq_1_to_%1")
            .arg(rows));
}

// `timer` runs from before the connection was opened: "ms" is the export as a running program
// does it, connection included, without the process's start.
int exportTo(db::Connection& conn, const char* format, const QString& file,
             const QElapsedTimer& timer)
{
    conn.setDatabase(dbName);
    db::Query q(&conn);
    q.setUnidirectional(true);
    q.setBinaryRows(true);
    q.setTinyIntAsBoolean(true);
    q.setSql(QStringLiteral("SELECT * FROM big"));
    q.open();
    auto run = [&](exporter::FileExporter& e) {
        e.setLocale(QLocale::c());
        e.setDataSet(&q);
        e.setFileName(file);
        e.runExport();
        std::printf("rows=%d ms=%.0f\n", e.recordCounter(), timer.nsecsElapsed() / 1e6);
    };
    if (!std::strcmp(format, "csv")) {
        exporter::TextExporter e;
        e.setExportType(exporter::TextFormat::Csv);
        e.setCSVComma(QLatin1Char(','));
        run(e);
    } else if (!std::strcmp(format, "sql")) {
        exporter::SqlExporter e;
        e.setTableName(QStringLiteral("big_copy"));
        e.setCreateTable(true);
        run(e);
    } else {
        std::fprintf(stderr, "unknown format %s\n", format);
        return 2;
    }
    return 0;
}

#ifndef CALVENOR_BENCH_WRITERS_ONLY
// "Export Data" of a table's grid as the user runs it: the grid shows the first page of
// `SELECT * FROM table`, the dialog's source for that grid (gridExportSource: the rows read again
// forward only on a connection of the export's own) and the dialog's CSV writer run on a worker
// thread while this thread's event loop runs.
int exportThroughDialog(const db::ConnectionParams& params, const QString& file,
                        const QString& table)
{
    using namespace calvenor::exporter;
    db::ConnectionParams p = params;
    p.database = dbName;
    db::Connection session;
    session.setParams(p);
    session.open();
    session::Session owner;
    sqledit::DataGridFrame frame(owner);
    frame.setConnection(&session);
    frame.mySqlTable()->setStreamOnReader(true);
    frame.setSQLText(QStringLiteral("select * from ") + table);
    if (!frame.openData())
        return 1;

    QElapsedTimer timer;
    timer.start();
    ExportDialogSettings settings = ExportDialogSettings::forDataGrid();
    settings.fileName = file;
    settings.allowedExports = formatBit(ExportFormat::Csv);
    settings.autoChangeFileExt = false;
    const GridExportSource source = gridExportSource(frame, settings);
    // A grid that holds every row already (the empty table) exports them from the grid.
    if (!source.streams && !frame.mySqlTable()->isFetchComplete()) {
        std::fprintf(stderr, "the grid's export would not stream its rows\n");
        return 1;
    }
    ExportDialogModel model(settings, source.columns);
    model.setExportType(ExportFormat::Csv);
    std::unique_ptr<Exporter> writer = model.createWriter();
    writer->setLocale(QLocale::c());
    ExportRun run(std::move(writer), source.source);

    qint64 last = 0;
    qint64 stall = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = timer.elapsed();
        stall = std::max(stall, now - last);
        last = now;
    });
    QEventLoop loop;
    QString error;
    QObject::connect(&run, &ExportRun::finished, [&](const QString& e, bool) {
        error = e;
        loop.quit();
    });
    tick.start();
    run.start();
    loop.exec();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("rows=%d ms=%.0f stall_ms=%lld grid_rows=%d\n", run.lastProgress().exported,
                timer.nsecsElapsed() / 1e6, static_cast<long long>(stall),
                frame.mySqlTable()->rowCount());
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    // The writers alone need no windows: a process without the GUI platform (bench_export_writers
    // loads no window library at all), as the running program's own export has its windows
    // up already before the user starts it.
#ifdef CALVENOR_BENCH_WRITERS_ONLY
    QCoreApplication app(argc, argv);
#else
    const bool windows = argc > 1 && !std::strcmp(argv[1], "dialog");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = windows
                                                ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
#endif
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_export setup ROWS | csv FILE | sql FILE | dialog FILE "
                             "[TABLE]\n");
        return 2;
    }
    // Settings of its own: the user's are never read or written.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const db::ConnectionParams p = bench::benchServerParams();
    if (p.port == 0) {
        std::fprintf(stderr, "no test server: run scripts/test-server.sh start, source its env\n");
        return 2;
    }
    try {
#ifndef CALVENOR_BENCH_WRITERS_ONLY
        if (!std::strcmp(argv[1], "dialog"))
            return exportThroughDialog(p, QString::fromLocal8Bit(argv[2]),
                                       argc > 3 ? QString::fromLocal8Bit(argv[3])
                                                : QStringLiteral("big"));
#endif
        QElapsedTimer timer;
        timer.start();
        db::Connection conn;
        conn.setParams(p);
        conn.open();
        if (!std::strcmp(argv[1], "setup")) {
            setup(conn, QString::fromLocal8Bit(argv[2]).toInt());
            return 0;
        }
        return exportTo(conn, argv[1], QString::fromLocal8Bit(argv[2]), timer);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
