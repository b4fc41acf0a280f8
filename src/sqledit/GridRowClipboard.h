#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace calvenor::db {
class Query;
}

namespace calvenor::sqledit {

// The grid's row clipboard: the selected rows of a data set as text for other programs and in a
// binary row form that carries every field's value as the server sent it (BLOBs included), for
// pasting into another grid.
//
// Binary row form, little-endian: row count (4 bytes, signed; nothing follows when below 1),
// the largest value size among the rows (2 bytes, unsigned, capped at 65535), then one record
// per row: for each field copied, name length n (1 byte), the name (n bytes, UTF-8), a null flag
// (1 byte, 1 for NULL), and when not NULL the value size s (4 bytes, signed) and s bytes of the
// value; a zero byte (a name of length 0) ends the record.
namespace gridrows {

// The MIME type of the binary row form on the clipboard.
inline constexpr char MimeType[] = "application/x-calvenor-grid-rows";
inline constexpr int MaxIgnored = 255;

// The fields left out of copying and pasting: the primary-key fields (when ignorePrimaryKey)
// and the names of `ignoredList` (";"-separated, empty pieces skipped), sorted, no duplicates.
// Throws "Too many fields ignored" above 255 names and "Field '%1' not found" for a name that is
// not a field of the data set.
QStringList ignoredFields(db::Query& query, const QString& ignoredList, bool ignorePrimaryKey);

// The text form: a header line with the names of `columns`, then one line per row with the
// cells' texts (NULL as empty), cells separated by tabs, lines by CR LF. A cell whose text cannot
// be read stays empty, so the columns after it keep their places.
QString rowsAsText(const db::Query& query, const QList<int>& rows, const QList<int>& columns);

// The binary form of the rows (data set row numbers), fields of `ignored` left out.
QByteArray encodeRows(const db::Query& query, const QList<int>& rows, const QStringList& ignored);

// The row count of a binary form (0 when it is too short).
int encodedRowCount(const QByteArray& data);

// Where a paste stopped: the rows posted, and after a row that failed (its message in `error`)
// or a stop asked for, the row to go on with; -1 once every row was done.
struct PasteStop
{
    int posted = 0;
    int next = -1;
    QString error;
};

// Appends the rows of a binary form from row `first` on to the data set and posts each (fields
// skipped as pasteRows does). A row that fails is cancelled and the paste stops after it, with
// its message; a failure at the last row, or of a damaged form, is thrown. `keepGoing` is asked
// before each row with the rows done so far; false stops the paste at that row.
PasteStop pasteRowsFrom(const QByteArray& data, db::Query& query, const QStringList& ignored,
                        int first, const std::function<bool(int done)>& keepGoing = {});

// Appends the rows of a binary form to the data set and posts each. A field that the data set
// lacks, that is computed or ignored is skipped. A row that fails is cancelled; at the last row
// the error is thrown again, otherwise `continueAfter` is asked with the error message and false
// stops the paste. Returns the rows posted.
int pasteRows(const QByteArray& data, db::Query& query, const QStringList& ignored,
              const std::function<bool(const QString& message)>& continueAfter);

} // namespace gridrows

} // namespace calvenor::sqledit
