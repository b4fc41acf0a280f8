/*
 * Finds the MySQL test server through environment variables, with a settings file as fallback, and
 * gives tests connections, throwaway databases and views of the server's statement log.
 * Connections opened here take their parameters from serverParams(), which looks the values up
 * anew on each call. useServerOf() can therefore redirect later connections of the whole process
 * by changing the environment. The log readers depend on the server writing its general log to the
 * mysql.general_log table.
 */
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <atomic>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace calvenor::test {

namespace {

// A non-empty environment variable wins over the file; one set to an empty string counts as unset.
// A name found in neither place gives a null string.
QString envValue(const char* name)
{
    const QByteArray v = qgetenv(name);
    if (!v.isEmpty())
        return QString::fromUtf8(v);
    QFile file(QStringLiteral(CALVENOR_TEST_ENV_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The value is everything after the first "=", taken literally: "export
    // CALVENOR_TEST_PORT=3307" yields the name CALVENOR_TEST_PORT and the value "3307", while
    // quotes around a value would stay in it.
    static const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const auto m = line.match(QString::fromUtf8(raw));
        if (m.hasMatch() && m.captured(1) == QLatin1String(name))
            return m.captured(2);
    }
    return {};
}

} // namespace

db::ConnectionParams serverParams()
{
    db::ConnectionParams p;
    p.server = envValue("CALVENOR_TEST_HOST");
    // Missing or non-numeric text becomes port 0.
    p.port = envValue("CALVENOR_TEST_PORT").toUInt();
    p.user = envValue("CALVENOR_TEST_USER");
    p.password = envValue("CALVENOR_TEST_PASSWORD");
    return p;
}

bool haveServer()
{
    return !serverParams().server.isEmpty();
}

bool useServerOf(const QString& dir)
{
    QFile env(dir + QStringLiteral("/env"));
    if (!env.open(QIODevice::ReadOnly))
        return false;
    bool found = false;
    for (const QByteArray& raw : env.readAll().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith("export "))
            line = line.mid(7);
        const qsizetype equals = line.indexOf('=');
        if (!line.startsWith("CALVENOR_TEST_") || equals < 0)
            continue;
        // Splitting at the first "=" keeps later ones in the value. The change lasts for the rest
        // of the process and is not undone.
        qputenv(line.left(equals).constData(), line.mid(equals + 1));
        found = true;
    }
    return found;
}

GlobalsServer::GlobalsServer(const QString& dir)
    : m_fd(::open(QFile::encodeName(dir + QStringLiteral("/globals.lock")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    // Blocks until no other holder has the lock, so tests that change this server's global
    // variables take turns, across processes too.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
    m_ready = m_fd >= 0 && useServerOf(dir);
}

GlobalsServer::~GlobalsServer()
{
    if (m_ready) {
        try {
            // Runs before the lock is released, so the next holder starts with default globals.
            // connect() follows the environment, which must still name this server.
            connect()->execute(
                QStringLiteral("SET GLOBAL sql_mode = DEFAULT, sql_quote_show_create = DEFAULT"));
        } catch (...) {
        }
    }
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

std::unique_ptr<db::Connection> connect(const QString& database)
{
    auto c = std::make_unique<db::Connection>();
    db::ConnectionParams p = serverParams();
    p.database = database;
    c->setParams(p);
    c->open();
    return c;
}

TestDatabase::TestDatabase(const QString& stem)
{
    static std::atomic<int> counter{0};
    // The process id separates parallel test processes and the counter separates databases within
    // one: stem "far" in process 4120 gives "far_4120_1", then "far_4120_2".
    m_name = QStringLiteral("%1_%2_%3").arg(stem).arg(getpid()).arg(++counter);
    m_admin = connect();
    // A crashed run whose process id is reused may have left a database of this name.
    m_admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(m_name));
    m_admin->execute(QStringLiteral("CREATE DATABASE ") + db::quoteIdentifier(m_name) +
                     QStringLiteral(" CHARACTER SET utf8mb4"));
    m_admin->setDatabase(m_name);
}

TestDatabase::~TestDatabase()
{
    // An exception leaving a destructor would end the test process, so a failed drop is ignored.
    try {
        auto c = connect();
        c->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + db::quoteIdentifier(m_name));
    } catch (...) {
    }
}

void TestDatabase::exec(const QString& sql)
{
    m_admin->execute(sql);
}

void TestDatabase::execAll(const QStringList& statements)
{
    for (const QString& s : statements)
        m_admin->execute(s);
}

QStringList loggedStatements(unsigned long threadId)
{
    auto c = connect();
    db::Query q(c.get());
    q.setFetchAll(true);
    q.setSql(QStringLiteral("SELECT argument FROM mysql.general_log WHERE thread_id = %1 AND "
                            "command_type IN ('Query', 'Execute', 'Init DB')")
                 .arg(threadId));
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(QString::fromUtf8(q.cell(r, 0).toByteArray()));
    return out;
}

QStringList loggedStatementsHolding(const QString& text)
{
    auto c = connect();
    db::Query q(c.get());
    q.setMacroCheck(false);
    q.setFetchAll(true);
    // The cast makes the search compare bytes, so case matters. This query is itself logged and
    // holds the text, hence the NOT LIKE that excludes such log searches.
    q.setSql(
        QStringLiteral(
            "SELECT argument FROM mysql.general_log WHERE command_type IN ('Query', 'Execute') "
            "AND LOCATE(CAST(%1 AS BINARY), argument) > 0 AND argument NOT LIKE "
            "'SELECT argument FROM mysql.general_log %'")
            .arg(c->quoteString(text)));
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(QString::fromUtf8(q.cell(r, 0).toByteArray()));
    return out;
}

// Gives one string per row: (1, NULL, 'x') becomes "1|<null>|x". A result without rows gives an
// empty list.
QStringList queryRows(db::Connection& connection, const QString& sql)
{
    db::Query q(&connection);
    q.setMacroCheck(false);
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells.append(q.isNull(r, c) ? QStringLiteral("<null>") : q.text(r, c));
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(CALVENOR_FIXTURES_DIR) + QLatin1Char('/') + name;
}

} // namespace calvenor::test
