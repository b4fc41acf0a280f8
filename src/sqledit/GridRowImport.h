#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace calvenor::db {
class Query;
}

namespace calvenor::sqledit {

// Appending rows to a grid's data set from text: tab-separated lines (the clipboard's text, as
// other programs and the grid's row copy put it there) or a comma-separated file. The first line
// names the columns; a column whose name is a field of the data set (any letter case) fills that
// field, other columns are skipped. At most 255 columns are read.

// The text of `line` before the first `delimiter`, trimmed; `line` loses it and the delimiter.
// Without a delimiter the whole line, trimmed, and `line` becomes empty.
QString nextDelimitedToken(QString& line, QChar delimiter);

// One comma-separated field of `line` (trimmed first; empty gives an empty field). A field that
// starts with a double quote runs to the closing quote and may hold commas; two quotes in a row
// inside it stand for one quote. Text after the closing quote up to the next comma is dropped.
QString nextCsvField(QString& line);

// What an import did: rows posted, and one line per value that could not be assigned
// ("line 3, field amount: 'abc'"); such a field stays empty and its row is still posted.
struct RowImportResult
{
    int rows = 0;
    QStringList problems;
};

// The lines of a text: line feeds or CR LF end lines; a trailing zero character is dropped.
QStringList splitTextLines(const QString& text);

// Asked before each line with the lines done so far and their number; false stops the import
// there (the rows posted stay).
using RowImportStep = std::function<bool(int done, int total)>;

// Appends one row per line after the header (blank lines are skipped) and posts each. A token
// that cannot be read keeps its place, so later tokens stay in their columns. A failing post
// throws (rows posted before it stay); the data set's pending row is cancelled first.
RowImportResult importDelimitedLines(const QStringList& lines, QChar delimiter, db::Query& query,
                                     const RowImportStep& keepGoing = {});
// The same with comma-separated fields (nextCsvField).
RowImportResult importCsvLines(const QStringList& lines, db::Query& query,
                               const RowImportStep& keepGoing = {});
// Reads a comma-separated file (UTF-8) and imports it; nothing when the file does not exist.
RowImportResult importCsvFile(const QString& fileName, db::Query& query,
                              const RowImportStep& keepGoing = {});

} // namespace calvenor::sqledit
