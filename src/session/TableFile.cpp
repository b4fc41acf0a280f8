/*
 * Turns a folder and a name into a path, and loads, trims and searches the table kept there. The
 * removing functions change the table in memory and do not save it themselves.
 */
#include "session/TableFile.h"

#include "db/MemTable.h"
#include "platform/AppPaths.h"

#include <QFileInfo>

namespace calvenor::session {

QString tableFilePath(const QString& directory, const QString& name)
{
    if (directory.isEmpty())
        return appDataPath(name);
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

void loadTableFile(db::MemTable& table, const QString& path)
{
    table.setFilter({});
    // A missing file is first written from the table as it stands, so the load below has something
    // to read.
    if (!QFileInfo::exists(path))
        table.save(path);
    table.load(path);
}

void keepNewestRows(db::MemTable& table, int maxRows)
{
    // Rows must be stored oldest first: with 5 rows and maxRows 3, row 0 goes twice.
    while (table.rowCount() > maxRows)
        table.removeRow(0);
}

bool deleteFirstRow(db::MemTable& table, const QString& field, const QString& text)
{
    const int col = table.fieldIndex(field);
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.value(row, col).toString().trimmed() == text) {
            table.removeRow(row);
            return true;
        }
    }
    return false;
}

} // namespace calvenor::session
