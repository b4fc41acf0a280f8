#include "admin/StorageSizes.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

#include <QLocale>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace calvenor::admin {

qint64 wholeKilobytes(const QString& bytes)
{
    bool ok = false;
    const qint64 value = bytes.trimmed().toLongLong(&ok);
    return ok && value > 0 ? value / 1024 : 0;
}

QString kilobyteText(qint64 kb)
{
    return QString::number(kb) + QStringLiteral(" KB");
}

QString percentText(qint64 part, qint64 total)
{
    const double percent = total > 0 ? 100.0 * double(part) / double(total) : 0.0;
    return QLocale::c().toString(percent, 'f', 1) + QStringLiteral(" %");
}

namespace {

// A database of more tables than this is read in parts by name range: the first part comes in a
// fraction of a second even where the server must open every table anew (its table caches
// smaller than the database), and is shown while the rest is read.
constexpr qsizetype FirstPart = 1000;
// The rest of a database of tables that open side by side goes to up to this many sessions,
// each with a range of at least MinPart tables.
constexpr qsizetype MaxReaders = 3;
constexpr qsizetype MinPart = 1000;

// The window's columns under the names SHOW TABLE STATUS gives them.
const QString StatusColumns =
    QStringLiteral("TABLE_NAME AS Name, ENGINE AS Engine, TABLE_ROWS AS `Rows`, "
                   "DATA_LENGTH AS Data_length, INDEX_LENGTH AS Index_length, "
                   "CREATE_TIME AS Create_time, UPDATE_TIME AS Update_time, "
                   "TABLE_COMMENT AS Comment");

// Opens `sql` on `connection`: beside whatever an SQL editor still streams on it, unless the
// connection is a copy of the session's own, on which nothing else runs.
void openStatus(db::Query& query, const QString& sql, bool ownCopy = false)
{
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setStreamOnReader(!ownCopy);
    query.setSql(sql);
    query.open();
}

// The lines of an open status query, in its order.
QList<TableStatusLine> statusLines(const db::Query& query)
{
    // Columns by name once, not per cell.
    const int name = query.fieldIndex(u"Name");
    const int engine = query.fieldIndex(u"Engine");
    const int rows = query.fieldIndex(u"Rows");
    const int data = query.fieldIndex(u"Data_length");
    const int index = query.fieldIndex(u"Index_length");
    const int created = query.fieldIndex(u"Create_time");
    const int updated = query.fieldIndex(u"Update_time");
    const int comment = query.fieldIndex(u"Comment");
    const auto cell = [&query](int row, int col) {
        return col >= 0 ? query.text(row, col) : QString();
    };
    const int count = query.rowCount();
    QList<TableStatusLine> lines;
    lines.reserve(count);
    for (int r = 0; r < count; ++r) {
        TableStatusLine line;
        line.name = cell(r, name);
        line.engine = cell(r, engine);
        line.rows = cell(r, rows).toLongLong();
        line.dataKb = wholeKilobytes(cell(r, data));
        line.indexKb = wholeKilobytes(cell(r, index));
        line.created = cell(r, created);
        line.updated = cell(r, updated);
        line.comment = cell(r, comment);
        lines.append(std::move(line));
    }
    return lines;
}

// The names' bytes as the server holds them (UTF-8), in byte order: the order SHOW TABLE STATUS
// lists the tables in. The server sends them in hex, untouched by the connection's character
// set, and reads no table (not even its definition) for them.
std::vector<QByteArray> tableNameBytes(db::Connection& connection, const QString& databaseName)
{
    db::Query query(&connection);
    openStatus(query, QStringLiteral("SELECT HEX(TABLE_NAME) FROM information_schema.TABLES "
                                     "WHERE TABLE_SCHEMA = ") +
                          connection.quoteString(databaseName));
    std::vector<QByteArray> names;
    names.reserve(size_t(query.rowCount()));
    for (int r = 0; r < query.rowCount(); ++r)
        names.push_back(QByteArray::fromHex(query.text(r, 0).toLatin1()));
    std::sort(names.begin(), names.end());
    return names;
}

// A range of table names by their bytes: from `from` on, up to but without `to`; an empty bound
// leaves that side open. Consecutive ranges cover every name between them once: a table made or
// dropped since the names were read is in exactly one range or in none.
struct NameRange
{
    QByteArray from;
    QByteArray to;
};

// The status of the tables of a name range, in the names' byte order. The bounds are byte
// strings (X'...'), compared with the names' bytes: they read the same under any sql_mode and
// character set of the connection, and the server tells from the names alone which tables to
// open. (CAST: MySQL 8 warns of the older BINARY operator.)
QList<TableStatusLine> readRange(db::Connection& connection, const QString& databaseName,
                                 const NameRange& range, bool ownCopy = false)
{
    static const QString Name = QStringLiteral("CAST(TABLE_NAME AS BINARY)");
    QString sql = QStringLiteral("SELECT ") + StatusColumns +
                  QStringLiteral(" FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") +
                  connection.quoteString(databaseName);
    if (!range.from.isEmpty())
        sql += QStringLiteral(" AND ") + Name + QStringLiteral(" >= ") +
               connection.literal(range.from);
    if (!range.to.isEmpty())
        sql +=
            QStringLiteral(" AND ") + Name + QStringLiteral(" < ") + connection.literal(range.to);
    sql += QStringLiteral(" ORDER BY ") + Name;
    db::Query query(&connection);
    openStatus(query, sql, ownCopy);
    return statusLines(query);
}

// Engines that open their tables one at a time whatever the sessions (MyISAM and Aria hold a
// lock of the whole engine while they open a table): ranges read side by side only wait for
// each other, and one session is quicker.
bool opensInTurn(const QList<TableStatusLine>& lines)
{
    qsizetype inTurn = 0;
    for (const TableStatusLine& line : lines)
        if (line.engine.compare(u"MyISAM", Qt::CaseInsensitive) == 0 ||
            line.engine.compare(u"Aria", Qt::CaseInsensitive) == 0 ||
            line.engine.compare(u"MRG_MyISAM", Qt::CaseInsensitive) == 0)
            ++inTurn;
    return inTurn * 2 >= lines.size();
}

// The ranges the rest of the names from `first` on are read in, `count` of them of about equal
// size; the last is open above.
std::vector<NameRange> restRanges(const std::vector<QByteArray>& names, qsizetype first,
                                  qsizetype count)
{
    std::vector<NameRange> ranges;
    const qsizetype rest = qsizetype(names.size()) - first;
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype end = first + rest * (k + 1) / count;
        ranges.push_back({names[size_t(first + rest * k / count)],
                          k + 1 < count ? names[size_t(end)] : QByteArray()});
    }
    return ranges;
}

// The status of a database of many tables in parts by name range, each handed to `partRead` as
// it comes, in the names' order: the first on `connection`, the rest there too when its tables
// open one at a time, else side by side on sessions copied from it. Empty when the database has
// too few tables for parts to pay.
std::optional<QList<TableStatusLine>> readInParts(db::Connection& connection,
                                                  const QString& databaseName,
                                                  const TableStatusPart& partRead)
{
    // A failure is thrown, never followed by the one statement: a read stopped because its window
    // closed must not start another. (information_schema shows an account none of the tables it
    // may not see, and none of a database that is gone: the one statement tells why.)
    const std::vector<QByteArray> names = tableNameBytes(connection, databaseName);
    if (qsizetype(names.size()) <= FirstPart)
        return std::nullopt;
    QList<TableStatusLine> lines =
        readRange(connection, databaseName, {QByteArray(), names[size_t(FirstPart)]});
    if (partRead)
        partRead(lines);
    const qsizetype rest = qsizetype(names.size()) - FirstPart;
    if (opensInTurn(lines) || rest < 2 * MinPart) {
        QList<TableStatusLine> part =
            readRange(connection, databaseName, {names[size_t(FirstPart)], QByteArray()});
        if (partRead)
            partRead(part);
        lines.append(std::move(part));
        return lines;
    }
    const std::vector<NameRange> ranges =
        restRanges(names, FirstPart, qMin(MaxReaders, rest / MinPart));
    const db::Connection::SessionCopy session = connection.sessionCopy();
    std::vector<QList<TableStatusLine>> read(ranges.size());
    std::vector<std::exception_ptr> failed(ranges.size());
    std::vector<std::thread> threads;
    threads.reserve(ranges.size() - 1);
    for (size_t k = 1; k < ranges.size(); ++k)
        threads.emplace_back([&, k] {
            try {
                db::Connection copy;
                copy.openAs(session);
                read[k] = readRange(copy, databaseName, ranges[k], true);
            } catch (...) {
                failed[k] = std::current_exception();
            }
        });
    try {
        read[0] = readRange(connection, databaseName, ranges[0]);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
    for (QList<TableStatusLine>& part : read) {
        if (partRead)
            partRead(part);
        lines.append(std::move(part));
    }
    return lines;
}

} // namespace

TableStatus readTableStatus(db::Connection& connection, const QString& databaseName,
                            const TableStatusPart& partRead)
{
    TableStatus status;
    std::optional<QList<TableStatusLine>> lines;
    if (!databaseName.isEmpty())
        lines = readInParts(connection, databaseName, partRead);
    if (!lines) {
        // A status the server refuses is its error, never an empty database.
        db::Query query(&connection);
        openStatus(query, QStringLiteral("SHOW TABLE STATUS") +
                              (databaseName.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" FROM ") + db::quoteIdentifier(databaseName)));
        lines = statusLines(query);
        if (partRead)
            partRead(*lines);
    }
    for (const TableStatusLine& line : *lines) {
        status.rows += line.rows;
        status.dataKb += line.dataKb;
        status.indexKb += line.indexKb;
    }
    status.tables = std::move(*lines);
    return status;
}

} // namespace calvenor::admin
