#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// Whole kilobytes of a size in bytes as storage windows count them: the remainder dropped, an
// empty or unreadable value (a view) counting as 0.
qint64 wholeKilobytes(const QString& bytes);

// "<n> KB".
QString kilobyteText(qint64 kb);

// A bar's share of the total in percent, with one decimal ("12.5 %"); 0 % of a zero total.
QString percentText(qint64 part, qint64 total);

// One line of the table status: a table (or view) of a database with its sizes.
struct TableStatusLine
{
    QString name;
    QString engine;
    qint64 rows = 0;
    qint64 dataKb = 0;
    qint64 indexKb = 0;
    QString created;
    QString updated;
    QString comment;
};

// The table status of one database with its sums (per-table whole KB added up).
struct TableStatus
{
    QList<TableStatusLine> tables;
    qint64 rows = 0;
    qint64 dataKb = 0;
    qint64 indexKb = 0;
};

// Takes a part of a table status as it was read (on the reading thread).
using TableStatusPart = std::function<void(const QList<TableStatusLine>& lines)>;

// Reads "SHOW TABLE STATUS" of a database (of the connection's current one when the name is
// empty) on `connection`, on the thread that owns it: it touches no widget, so a background
// job can call it. A database of many tables is read in parts by name range; each part goes to
// `partRead` as it comes, in the order of the status, and the status returned holds those parts
// in that order (a status read at once is one part). Throws the server's error when it refuses
// the status.
TableStatus readTableStatus(db::Connection& connection, const QString& databaseName,
                            const TableStatusPart& partRead = {});

} // namespace calvenor::admin
