#include "admin/StorageSizes.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"

#include <QHash>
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

// From this many tables on, the status is read in parts on connections of their own: with the
// server's table caches smaller than the database, it opens every table anew for the status,
// and several sessions open them side by side.
constexpr qsizetype TablesPerPart = 1000;
constexpr qsizetype MaxParts = 4;

// The window's columns under the names SHOW TABLE STATUS gives them.
const QString StatusColumns =
    QStringLiteral("TABLE_NAME AS Name, ENGINE AS Engine, TABLE_ROWS AS `Rows`, "
                   "DATA_LENGTH AS Data_length, INDEX_LENGTH AS Index_length, "
                   "CREATE_TIME AS Create_time, UPDATE_TIME AS Update_time, "
                   "TABLE_COMMENT AS Comment");

// Opens `sql` on `connection`: beside whatever an SQL editor still streams on it.
void openStatus(db::Query& query, const QString& sql)
{
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setStreamOnReader(true);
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

// The status of every `step`th of the tables `names` of a database from `first` on, read on
// `connection`. The names are matched byte for byte: the server then tells at once which tables
// to open, where a match by the names' collation costs it as much as opening them all. (CAST:
// MySQL 8 warns of the older BINARY operator.)
QList<TableStatusLine> readPart(db::Connection& connection, const QString& databaseName,
                                const QStringList& names, qsizetype first, qsizetype step)
{
    QString sql = QStringLiteral("SELECT ") + StatusColumns +
                  QStringLiteral(" FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") +
                  connection.quoteString(databaseName) +
                  QStringLiteral(" AND CAST(TABLE_NAME AS BINARY) IN (");
    for (qsizetype i = first; i < names.size(); i += step) {
        if (i != first)
            sql += QLatin1Char(',');
        sql += connection.quoteString(names[i]);
    }
    sql += QLatin1Char(')');
    db::Query query(&connection);
    openStatus(query, sql);
    return statusLines(query);
}

// The status of a database of many tables: its table names first (the server lists them without
// opening a table), then parts of them side by side, the first on `connection` and each other
// on a session copied from it. The lines come in the order of the names, the order SHOW TABLE
// STATUS gives. Empty when the database has too few tables for it to pay, or when a table went
// while it was read.
std::optional<QList<TableStatusLine>> readInParts(db::Connection& connection,
                                                  const QString& databaseName)
{
    QStringList names;
    {
        // The names with their engines: the server reads no more than each table's definition
        // for them, as it does for SHOW TABLES.
        db::Query query(&connection);
        openStatus(query, QStringLiteral("SELECT TABLE_NAME, ENGINE FROM information_schema.TABLES "
                                         "WHERE TABLE_SCHEMA = ") +
                              connection.quoteString(databaseName));
        const int count = query.rowCount();
        if (count < 2 * TablesPerPart)
            return std::nullopt;
        // Engines that open their tables one at a time whatever the sessions (MyISAM and Aria
        // hold a lock of the whole engine while they open a table): parts read side by side
        // only wait for each other, and one statement is quicker.
        int openedInTurn = 0;
        std::vector<QByteArray> sorted;
        sorted.reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            sorted.push_back(query.text(r, 0).toUtf8());
            const QString engine = query.text(r, 1);
            if (engine.compare(u"MyISAM", Qt::CaseInsensitive) == 0 ||
                engine.compare(u"Aria", Qt::CaseInsensitive) == 0 ||
                engine.compare(u"MRG_MyISAM", Qt::CaseInsensitive) == 0)
                ++openedInTurn;
        }
        if (openedInTurn * 2 >= count)
            return std::nullopt;
        // SHOW TABLE STATUS lists the tables in the byte order of their names.
        std::sort(sorted.begin(), sorted.end());
        names.reserve(count);
        for (const QByteArray& name : sorted)
            names.append(QString::fromUtf8(name));
    }
    const qsizetype parts = qMin(MaxParts, names.size() / TablesPerPart);
    const db::Connection::SessionCopy session = connection.sessionCopy();
    std::vector<QList<TableStatusLine>> read(static_cast<size_t>(parts));
    std::vector<std::exception_ptr> failed(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(parts - 1));
    for (qsizetype k = 1; k < parts; ++k)
        threads.emplace_back([&, k] {
            try {
                db::Connection copy;
                copy.openAs(session);
                read[size_t(k)] = readPart(copy, databaseName, names, k, parts);
            } catch (...) {
                failed[size_t(k)] = std::current_exception();
            }
        });
    try {
        read[0] = readPart(connection, databaseName, names, 0, parts);
    } catch (...) {
        failed[0] = std::current_exception();
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
    // Each line goes where its name is: a part may also hold a table whose name differs from
    // one of its own only in letter case (the server compares names so).
    QHash<QString, qsizetype> position;
    position.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        position.insert(names[i], i);
    std::vector<std::optional<TableStatusLine>> placed(static_cast<size_t>(names.size()));
    for (QList<TableStatusLine>& lines : read)
        for (TableStatusLine& line : lines) {
            const auto at = position.constFind(line.name);
            if (at != position.cend() && !placed[size_t(*at)])
                placed[size_t(*at)] = std::move(line);
        }
    QList<TableStatusLine> lines;
    lines.reserve(names.size());
    for (std::optional<TableStatusLine>& line : placed) {
        // A table dropped since the names were read: the one statement tells what is there.
        if (!line)
            return std::nullopt;
        lines.append(std::move(*line));
    }
    return lines;
}

} // namespace

TableStatus readTableStatus(db::Connection& connection, const QString& databaseName)
{
    TableStatus status;
    std::optional<QList<TableStatusLine>> lines;
    if (!databaseName.isEmpty()) {
        try {
            lines = readInParts(connection, databaseName);
        } catch (const Error&) {
            // A server without information_schema, or a copy of the session it refused: the
            // one statement below says what the server lets it.
        }
    }
    if (!lines) {
        // A status the server refuses is its error, never an empty database.
        db::Query query(&connection);
        openStatus(query, QStringLiteral("SHOW TABLE STATUS") +
                              (databaseName.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" FROM ") + db::quoteIdentifier(databaseName)));
        lines = statusLines(query);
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
