// Exports a table of 1,000,000 rows x 9 mixed columns from the test server to CSV and to an
// SQL script, side by side with `mariadb --batch` and `SELECT ... INTO OUTFILE` on the same
// table, and reports wall times and the memory the exports add.
//
//   bench_export [rows]        (the test server's account comes from CALVENOR_TEST_*)
#include "BenchServer.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "export/writers/TextExporter.h"
#include "export/writers/SqlExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace calvenor;

namespace {

// Peak resident memory of this process in KiB since the last reset.
long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

long currentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Result
{
    QString name;
    double seconds = 0;
    qint64 bytes = 0;
    long addedKiB = -1;
};

// The fastest of the runs: the machine's other load only ever adds time.
double fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int runs = 5;
    const db::ConnectionParams p = bench::benchServerParams();
    if (p.port == 0) {
        std::fprintf(stderr,
                     "no test server: run scripts/test-server.sh start and source its env\n");
        return 2;
    }
    const QString dbName = QStringLiteral("calvenor_bench");
    db::Connection conn;
    conn.setParams(p);
    conn.open();
    conn.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(dbName));
    conn.setDatabase(dbName);
    db::Query count(&conn);
    count.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                "table_schema = '%1' AND table_name = 'big'")
                     .arg(dbName));
    count.open();
    bool ready = count.text(0) == QLatin1String("1");
    if (ready) {
        count.setSql(QStringLiteral("SELECT COUNT(*) FROM big"));
        count.open();
        ready = count.text(0).toInt() == rows;
    }
    if (!ready) {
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

    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther);
    std::vector<Result> results;
    const QString only = qEnvironmentVariable("BENCH_ONLY");
    struct Job
    {
        QString name;
        QString file;
        std::function<void()> work;
        std::vector<double> times;
    };
    std::vector<Job> jobs;
    auto measure = [&](const QString& name, const QString& file,
                       const std::function<void()>& work) {
        if (only.isEmpty() || name.contains(only))
            jobs.push_back(Job{name, file, work, {}});
    };
    const QString select = QStringLiteral("SELECT * FROM big");

    const QString tsv = dir.filePath(QStringLiteral("client.tsv"));
    measure(QStringLiteral("mariadb --batch --quick"), tsv, [&] {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), p.password);
        client.setProcessEnvironment(env);
        client.setStandardOutputFile(tsv);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("--batch"),
                      QStringLiteral("--quick"), QStringLiteral("--default-character-set=utf8mb4"),
                      QStringLiteral("-h"), p.server, QStringLiteral("-P"), QString::number(p.port),
                      QStringLiteral("-u"), p.user, QStringLiteral("-e"), select, dbName});
        client.waitForFinished(-1);
    });
    const QString outfile = dir.filePath(QStringLiteral("outfile.csv"));
    measure(QStringLiteral("SELECT ... INTO OUTFILE (server)"), outfile, [&] {
        conn.execute(select +
                     QStringLiteral(" INTO OUTFILE '%1' FIELDS TERMINATED BY ',' "
                                    "OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\r\\n'")
                         .arg(outfile));
    });

    auto exportWith = [&](exporter::FileExporter& e, const QString& file) {
        db::Query q(&conn);
        q.setUnidirectional(true);
        q.setTinyIntAsBoolean(true);
        q.setSql(select);
        q.open();
        e.setDataSet(&q);
        e.setFileName(file);
        e.runExport();
    };
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    measure(QStringLiteral("export CSV (formatted values)"), csv, [&] {
        exporter::TextExporter e;
        e.setLocale(QLocale::c());
        e.setExportType(exporter::TextFormat::Csv);
        e.setCSVComma(QLatin1Char(','));
        exportWith(e, csv);
    });
    const QString sql = dir.filePath(QStringLiteral("export.sql"));
    measure(QStringLiteral("export SQL script"), sql, [&] {
        exporter::SqlExporter e;
        e.setLocale(QLocale::c());
        e.setTableName(QStringLiteral("big_copy"));
        e.setCreateTable(true);
        exportWith(e, sql);
    });

    // Round by round, so that every tool meets the same load of the machine.
    results.resize(jobs.size());
    for (int run = 0; run < runs; ++run) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            Job& job = jobs[j];
            Result& r = results[j];
            r.name = job.name;
            QFile::remove(job.file);
            const long before = currentKiB();
            resetPeak();
            QElapsedTimer t;
            t.start();
            job.work();
            job.times.push_back(t.nsecsElapsed() / 1e9);
            r.addedKiB = std::max(r.addedKiB, peakKiB() - before);
            r.bytes = QFileInfo(job.file).size();
        }
    }
    for (size_t j = 0; j < jobs.size(); ++j)
        results[j].seconds = fastest(jobs[j].times);
    if (results.size() < 4) {
        for (const Result& r : results)
            std::printf("%-36s %8.3f s\n", qPrintable(r.name), r.seconds);
        return 0;
    }
    const double baseline = results[0].seconds;
    std::printf("\n%d rows x 9 columns, fastest of %d runs\n", rows, runs);
    std::printf("%-36s %9s %8s %12s %14s\n", "", "seconds", "x batch", "MiB out", "peak RSS +MiB");
    for (const Result& r : results) {
        std::printf("%-36s %9.3f %8.2f %12.1f %14.1f\n", qPrintable(r.name), r.seconds,
                    r.seconds / baseline, r.bytes / 1048576.0,
                    r.addedKiB < 0 ? -1.0 : r.addedKiB / 1024.0);
    }
    const double csvRatio = results[2].seconds / baseline;
    std::printf("\nCSV export / mariadb --batch: %.2f (target 1.5) %s\n", csvRatio,
                csvRatio <= 1.5 ? "met" : "NOT met");
    return 0;
}
