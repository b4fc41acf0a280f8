#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::db {
class Connection;
}

namespace calvenor::admin {

// The rows of one statement as text, all read at once: what a window reads in the background
// and then fills its lists from on the GUI thread. A NULL cell is a null QString.
struct ResultRows
{
    QStringList columns;
    QList<QStringList> rows;

    int rowCount() const { return int(rows.size()); }
    // The column of that name, ignoring case; -1 when absent.
    int column(QStringView name) const;
    QString text(int row, int col) const { return rows.value(row).value(col); }
    // The cell of the named column; empty when the column is absent.
    QString text(int row, QStringView name) const { return text(row, column(name)); }
};

// Runs one statement on the connection (on its own thread) and reads every row it returns. The
// text is sent as given ("&" and ":" are not macros). Throws db::DbError.
ResultRows readRows(db::Connection& connection, const QString& sql);

} // namespace calvenor::admin
