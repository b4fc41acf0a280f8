#pragma once

#include <QString>

namespace calvenor::db {
class MemTable;
}

namespace calvenor::session {

// Shared steps of the stores kept as a saved in-memory table (SQL and parameter histories).

// directory + "/" + name; the program's data folder (appDataDir) when directory is empty.
QString tableFilePath(const QString& directory, const QString& name);
// Shows every row again, creates the file from the table when it does not exist, then reads
// the file into the table. Throws calvenor::Error.
void loadTableFile(db::MemTable& table, const QString& path);
// Deletes the first (oldest) rows until at most maxRows remain.
void keepNewestRows(db::MemTable& table, int maxRows);
// Deletes the first row whose field, trimmed, equals text (case-sensitive); true when one was.
bool deleteFirstRow(db::MemTable& table, const QString& field, const QString& text);

} // namespace calvenor::session
