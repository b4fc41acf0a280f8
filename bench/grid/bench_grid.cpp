// Opens a big table in the data grid frame (offscreen) and prints one line of figures.
//   bench_grid setup ROWS      create bench_grid.t<ROWS> (id, varchar, double, datetime, decimal)
//   bench_grid paged ROWS      time until the first 50 rows are in the grid's model, paged
//   bench_grid fetchall ROWS   the same with the option "FetchAll Records" on (every row read)
// The connection comes from CALVENOR_TEST_HOST/PORT/USER/PASSWORD; peak memory comes from
// /usr/bin/time around the process (run.sh).

#include "BenchServer.h"
#include "session/OptionsStore.h"
#include "session/Session.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/ui/DataGridFrame.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace calvenor;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_grid setup|paged|fetchall ROWS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* mode = argv[1];
    const QString rows = QString::fromLatin1(argv[2]);
    const QString table = QStringLiteral("t") + rows;
    QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    try {
        db::Connection c;
        db::ConnectionParams p = bench::benchServerParams(QStringLiteral("bench_grid"));
        if (!std::strcmp(mode, "setup")) {
            p.database.clear();
            c.setParams(p);
            c.open();
            c.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS bench_grid"));
            c.setDatabase(QStringLiteral("bench_grid"));
            c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
            c.execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(40), "
                                     "amount DOUBLE, created DATETIME, price DECIMAL(12,2))")
                          .arg(table));
            c.execute(QStringLiteral(
                          "INSERT INTO %1 SELECT seq, CONCAT('customer name ', seq), seq / 7, "
                          "'2020-01-01' + INTERVAL seq SECOND, seq / 100 FROM seq_1_to_%2")
                          .arg(table, rows));
            return 0;
        }
        const bool fetchAll = !std::strcmp(mode, "fetchall");
        if (!fetchAll && std::strcmp(mode, "paged")) {
            std::fprintf(stderr, "unknown mode %s\n", mode);
            return 2;
        }
        session::WriteOptionBool(session::opt::FetchAllRecords, fetchAll);
        c.setParams(p);
        c.open();

        session::Session session;
        sqledit::DataGridFrame frame(session);
        frame.resize(1000, 700);
        frame.show();
        QApplication::processEvents();
        frame.SetConnection(&c);
        frame.SetSQLText(QStringLiteral("select * from ") + table);

        QElapsedTimer timer;
        timer.start();
        if (!frame.OpenData())
            return 1;
        const QAbstractItemModel* model = frame.cxdbgrData()->model();
        const qint64 inModel = timer.nsecsElapsed();
        QApplication::processEvents(); // the view lays out and paints its first page
        const qint64 painted = timer.nsecsElapsed();
        std::printf("%s model_rows=%d first50_ms=%.1f shown_ms=%.1f\n", mode, model->rowCount(),
                    inModel / 1e6, painted / 1e6);
        std::fflush(stdout);
        std::_Exit(model->rowCount() >= 50 ? 0 : 1); // leave the grid open, as a user would
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
