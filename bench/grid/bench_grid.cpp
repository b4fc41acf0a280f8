// Opens a big table in the data grid frame (offscreen) and prints one line of figures.
//   bench_grid setup ROWS      create bench_grid.t<ROWS> (id, varchar, double, datetime, decimal)
//   bench_grid paged ROWS      time until the first 50 rows are in the grid's model, paged
//   bench_grid fetchall ROWS   the same with the option "FetchAll Records" on (every row read)
//   bench_grid last ROWS       "&Last" through its background job: total time to read every
//                              row, the longest stall of the GUI thread (largest gap between
//                              ticks of a 1 ms timer) from the press, with the grid already
//                              painted as a user sees it, until the move to the last row has
//                              been painted, and, in a second run, the time from Cancel to the
//                              end of the read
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
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace calvenor;

namespace {

// The largest gap between ticks of a 1 ms timer on the GUI thread while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_since.isValid())
                m_longest = qMax(m_longest, m_since.nsecsElapsed());
            m_since.start();
        });
        m_timer.start(1);
    }
    double longestMs() const { return m_longest / 1e6; }
    // Counts the gap still open: the work since the last tick.
    void stop()
    {
        if (m_since.isValid())
            m_longest = qMax(m_longest, m_since.nsecsElapsed());
        m_timer.stop();
        m_since.invalidate();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Runs the event loop until the window is on screen and painted, as it is when a user clicks.
void settle(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
}

// Runs the event loop until the frame's background work has ended.
void waitIdle(sqledit::DataGridFrame& frame)
{
    if (!frame.isBusy())
        return;
    QEventLoop loop;
    QObject::connect(&frame, &sqledit::DataGridFrame::busyChanged, &loop, [&](bool busy) {
        if (!busy)
            loop.quit();
    });
    loop.exec();
}

int runLast(db::Connection& c, const QString& table)
{
    session::writeOptionBool(session::opt::FetchAllRecords, false);
    auto openFrame = [&](sqledit::DataGridFrame& frame) {
        frame.resize(1000, 700);
        frame.show();
        frame.setConnection(&c);
        frame.mySqlTable()->setStreamOnReader(true);
        frame.setSQLText(QStringLiteral("select * from ") + table);
        return frame.openData();
    };
    double totalMs = 0;
    double stallMs = 0;
    int rows = 0;
    session::Session session;
    {
        sqledit::DataGridFrame frame(session);
        if (!openFrame(frame))
            return 1;
        settle(frame);
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        frame.action(QStringLiteral("actLast"))->trigger();
        waitIdle(frame);
        totalMs = timer.nsecsElapsed() / 1e6;
        QApplication::processEvents(); // the last row shown: layout and paint
        meter.stop();
        stallMs = meter.longestMs();
        rows = frame.cxdbgrData()->model()->rowCount();
    }
    double cancelMs = 0;
    int cancelledRows = 0;
    {
        sqledit::DataGridFrame frame(session);
        if (!openFrame(frame))
            return 1;
        frame.action(QStringLiteral("actLast"))->trigger();
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
        QElapsedTimer timer;
        timer.start();
        if (auto* cancel = frame.findChild<QPushButton*>(QStringLiteral("btnCancelJob")))
            cancel->click();
        waitIdle(frame);
        cancelMs = timer.nsecsElapsed() / 1e6;
        cancelledRows = frame.cxdbgrData()->model()->rowCount();
    }
    std::printf("last model_rows=%d total_ms=%.1f longest_stall_ms=%.1f cancel_ms=%.1f "
                "rows_at_cancel=%d\n",
                rows, totalMs, stallMs, cancelMs, cancelledRows);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_grid setup|paged|fetchall|last ROWS\n");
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
            c.execute(
                QStringLiteral("INSERT INTO %1 SELECT seq, CONCAT('customer name ', seq), seq / 7, "
                               "'2020-01-01' + INTERVAL seq SECOND, seq / 100 FROM seq_1_to_%2")
                    .arg(table, rows));
            return 0;
        }
        if (!std::strcmp(mode, "last")) {
            c.setParams(p);
            c.open();
            return runLast(c, table);
        }
        const bool fetchAll = !std::strcmp(mode, "fetchall");
        if (!fetchAll && std::strcmp(mode, "paged")) {
            std::fprintf(stderr, "unknown mode %s\n", mode);
            return 2;
        }
        session::writeOptionBool(session::opt::FetchAllRecords, fetchAll);
        c.setParams(p);
        c.open();

        session::Session session;
        sqledit::DataGridFrame frame(session);
        frame.resize(1000, 700);
        frame.show();
        QApplication::processEvents();
        frame.setConnection(&c);
        frame.setSQLText(QStringLiteral("select * from ") + table);

        QElapsedTimer timer;
        timer.start();
        if (!frame.openData())
            return 1;
        const QAbstractItemModel* model = frame.cxdbgrData()->model();
        const qint64 inModel = timer.nsecsElapsed();
        QApplication::processEvents(); // the view lays out and paints its first page
        const qint64 painted = timer.nsecsElapsed();
        std::printf("%s model_rows=%d first50_ms=%.1f shown_ms=%.1f\n", mode, model->rowCount(),
                    inModel / 1e6, painted / 1e6);
        std::fflush(stdout);
        const int status = model->rowCount() >= 50 ? 0 : 1;
        settings.remove();  // the quick exit below skips its destructor
        std::_Exit(status); // leave the grid open, as a user would
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
