// Reads a big table through the data-access layer and prints one line of figures.
//   bench_fetch setup ROWS         create bench_fetch.t<ROWS> (id, varchar, double, datetime,
//   decimal) bench_fetch first50 ROWS       time until the first 50 rows are read, paged
//   bench_fetch paged ROWS         time to read every row, 50 at a time as a grid asks
//   bench_fetch fetchall ROWS      time to read every row at open (the "FetchAll Records" option)
//   bench_fetch forward ROWS       every row, keeping only the current one (export, dump),
//                                  written to stdout as tab-separated text the way
//                                  `mariadb --batch` writes it (header, NULL, \t \n \\ escapes)
//   bench_fetch tunnel ROWS        as forward, through the SSH tunnel to the server (the SSH
//                                  server from CALVENOR_SSH_HOST/PORT/USER/PASSWORD, its key
//                                  in the known_hosts file CALVENOR_SSH_KNOWN_HOSTS)
// The connection comes from CALVENOR_TEST_HOST/PORT/USER/PASSWORD. The figures go to stderr when
// the rows go to stdout.

#include "BenchServer.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "session/SshTunnel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace calvenor::db;

namespace {

// Appends a value as the client's batch mode writes it.
void appendEscaped(QByteArray& out, QByteArrayView value)
{
    for (const char c : value) {
        switch (c) {
        case '\t':
            out.append("\\t", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\0':
            out.append("\\0", 2);
            break;
        default:
            out.append(c);
        }
    }
}

// Writes every row of the open query to stdout as tab-separated lines; returns the row count.
long long writeRows(Query& q)
{
    QByteArray out;
    out.reserve(1 << 20);
    for (int i = 0; i < q.fieldCount(); ++i) {
        if (i)
            out.append('\t');
        out.append(q.field(i).name.toUtf8());
    }
    out.append('\n');
    auto flush = [&out] {
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        out.resize(0);
    };
    const long long count = q.readForward([&](const RowCells& row) {
        for (int i = 0; i < row.count; ++i) {
            if (i)
                out.append('\t');
            if (row.isNull(i))
                out.append("NULL", 4);
            else
                appendEscaped(out, row.cell(i));
        }
        out.append('\n');
        if (out.size() > (1 << 20) - 4096)
            flush();
        return true;
    });
    flush();
    std::fflush(stdout);
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_fetch setup|first50|paged|fetchall|forward ROWS\n");
        return 2;
    }
    const char* mode = argv[1];
    const QString rows = QString::fromLatin1(argv[2]);
    const QString table = QStringLiteral("bench_fetch.t") + rows;
    try {
        calvenor::session::SshTunnel tunnel;
        ConnectionParams params = calvenor::bench::benchServerParams();
        if (!std::strcmp(mode, "tunnel")) {
            calvenor::session::SshTunnelSettings s;
            s.sshHost = qEnvironmentVariable("CALVENOR_SSH_HOST");
            s.sshPort = qEnvironmentVariableIntValue("CALVENOR_SSH_PORT");
            s.user = qEnvironmentVariable("CALVENOR_SSH_USER");
            s.password = qEnvironmentVariable("CALVENOR_SSH_PASSWORD");
            s.knownHostsFile = qEnvironmentVariable("CALVENOR_SSH_KNOWN_HOSTS");
            s.localPort = 0;
            s.targetHost = params.server;
            s.targetPort = params.port;
            // The start ends through the event loop.
            int argc0 = 1;
            char name[] = "bench_fetch";
            char* argv0[] = {name, nullptr};
            QCoreApplication application(argc0, argv0);
            bool started = false;
            std::optional<calvenor::session::SshError> failure;
            tunnel.start(s, {}, [&](const calvenor::session::SshError* error) {
                if (error)
                    failure = *error;
                started = true;
            });
            while (!started)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (failure)
                throw *failure;
            params.server = QStringLiteral("127.0.0.1");
            params.port = tunnel.localPort();
        }
        Connection c;
        c.setParams(params);
        c.open();
        if (!std::strcmp(mode, "setup")) {
            c.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS bench_fetch"));
            c.setDatabase(QStringLiteral("bench_fetch"));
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

        QElapsedTimer timer;
        timer.start();
        Query q(&c);
        q.setSql(QStringLiteral("select * from ") + table);
        if (!std::strcmp(mode, "first50")) {
            q.setStreamOnReader(true);
            q.open();
            const qint64 ns = timer.nsecsElapsed();
            std::printf("first50 rows=%d ms=%.3f\n", q.rowCount(), ns / 1e6);
            std::fflush(stdout);
            std::_Exit(0); // leave without reading the rest, as a grid that stays open
        }
        long long count = 0;
        if (!std::strcmp(mode, "paged")) {
            q.setStreamOnReader(true);
            q.open();
            while (q.fetchMore(50) > 0) {
            }
            count = q.rowCount();
        } else if (!std::strcmp(mode, "fetchall")) {
            q.setFetchAll(true);
            q.open();
            count = q.rowCount();
        } else if (!std::strcmp(mode, "forward") || !std::strcmp(mode, "tunnel")) {
            q.setUnidirectional(true);
            q.setFetchRows(1000);
            q.open();
            count = writeRows(q);
            std::fprintf(stderr, "%s rows=%lld ms=%.1f\n", mode, count, timer.nsecsElapsed() / 1e6);
            return 0;
        } else {
            std::fprintf(stderr, "unknown mode %s\n", mode);
            return 2;
        }
        std::printf("%s rows=%lld ms=%.1f\n", mode, count, timer.nsecsElapsed() / 1e6);
    } catch (const calvenor::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
