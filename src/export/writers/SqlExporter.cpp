/*
 * Writes rows as SQL INSERT statements, with an optional CREATE TABLE, header and footer lines and
 * commit statements in between. startExport() picks one of two paths for the whole export. When
 * every column has a server field and no handler or source locale is involved,
 * exportRowFromBytes() writes the server's bytes straight into the writer's buffer, by a route
 * chosen for each column. Otherwise exportRow() joins the values as text, under the quoting rules
 * of valueText(). A single cell that its route cannot take is made as text too, so both paths have
 * to agree on how a value is written.
 */
#include "export/writers/SqlExporter.h"

#include "export/ExportWriter.h"
#include "export/ServerBytes.h"

#include "db/Field.h"
#include "db/Row.h"
#include "db/SqlText.h"
#include "db/Values.h"

#include <cstring>
#include <utility>

namespace calvenor::exporter {

namespace {

// A number the server reads as one: [-]digits[.digits][e[+-]digits].
bool isNumberText(QStringView t)
{
    // A leading plus passes as well, and the digits may stand on either side of the point: ".5",
    // "5." and "-1.5e3" are numbers, while "", ".", "1e" and "1 2" are not.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    // isDigit() also accepts the digits of other scripts; the limit of 128 keeps to 0 to 9.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            ++i;
        qsizetype exp = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
            ++i;
            ++exp;
        }
        if (exp == 0)
            return false;
    }
    return i == n;
}

// Expects one byte per character, so none above U+00FF: "ab" becomes X'6162'.
QString hexLiteral(const QString& latin1)
{
    return QStringLiteral("X'") + QString::fromLatin1(latin1.toLatin1().toHex().toUpper()) +
           QLatin1Char('\'');
}

} // namespace

SqlExporter::SqlExporter(QObject* parent) : SqlScriptExporterBase(parent)
{
    setNullValue(QStringLiteral("null"));
}

void SqlExporter::startExport()
{
    SqlScriptExporterBase::startExport();
    QStringList names;
    for (const ExportColumn& c : m_columns)
        names.append(db::quoteIdentifier(c.name));
    m_columnList = names.join(QLatin1Char(','));
    const QString table = db::quoteIdentifier(m_tableName);
    m_insertHead = QStringLiteral("INSERT INTO %1\r\n  (%2)\r\nVALUES(").arg(table, m_columnList);
    ExportWriter& w = *writer();
    // The script is only appended to: it is written while the next rows are made.
    w.setWritesBehind(true);

    // Everything the byte path uses is set up anew, so a second export does not see the first
    // one's columns.
    m_fromBytes = false;
    m_routes.clear();
    m_cells.clear();
    m_fields.clear();
    const ExportSource* src = source();
    // The byte path passes most values by colValueText(), so it is closed when handlers are set or
    // when numbers may come in a locale's form.
    if (src && !hasValueHandlers() && !sourceLocale()) {
        m_fromBytes = true;
        for (const ExportColumn& c : m_columns) {
            const ExportSource::ServerColumn at = src->serverColumn(c.columnIndex);
            // One column without a server field sends the whole export down the text path;
            // exportRow() then does not look at the lists, even if they are partly filled.
            if (!at.field) {
                m_fromBytes = false;
                break;
            }
            m_routes.append(routeOf(c, *src));
            m_cells.append(at.cell);
            m_fields.append(at.field);
        }
        // The fixed parts of a statement are encoded once, so that a row only copies them.
        m_headBytes = m_insertHead.toUtf8();
        m_tailBytes = (QStringLiteral(")") + m_statementTerm + QStringLiteral("\r\n\r\n")).toUtf8();
        QString null = formats().nullString();
        m_nullBytes = (null.isEmpty() ? QStringLiteral("NULL") : null).toUtf8();
        // The line breaks keep this from ever being empty, so exportRowFromBytes() tests
        // m_commitStatement instead.
        m_commitBytes = (m_commitStatement + QStringLiteral("\r\n\r\n")).toUtf8();
    }
    for (const QString& line : header())
        w.writeLn(line);
    if (m_createTable && !m_tableName.isEmpty()) {
        w.writeLn(QStringLiteral("CREATE TABLE %1(").arg(table));
        for (int i = 0; i < m_columns.count(); ++i) {
            const ExportColumn& c = m_columns[i];
            w.writeLn(QStringLiteral("  %1  %2").arg(db::quoteIdentifier(c.name), c.sqlType) +
                      (i + 1 < m_columns.count() ? QStringLiteral(",") : QStringLiteral(");")));
        }
        w.emptyLine();
    }
}

// Chooses how a column's cells get from the server's bytes into the script. The column must have a
// server field, which startExport() checks before the call. Text is the answer wherever the bytes
// cannot be used as they are, for instance a string that does not arrive in UTF-8.
SqlExporter::ByteRoute SqlExporter::routeOf(const ExportColumn& column,
                                            const ExportSource& source) const
{
    const db::Field& field = *source.serverColumn(column.columnIndex).field;
    if (field.type == db::FieldType::Bit)
        return ByteRoute::Text; // sent as bytes, written as a number
    const bool bytes = field.type == db::FieldType::Bytes || field.type == db::FieldType::Blob;
    const bool utf8 = arrivesInUtf8(field);
    switch (column.colType) {
    case ColumnType::Integer:
    case ColumnType::Bigint:
    case ColumnType::Float:
    case ColumnType::Currency:
    case ColumnType::Boolean:
        if (bytes)
            return ByteRoute::Text;
        // Integer cells are copied without a look at them; Number cells are tested one by one and
        // made as text when they fail.
        switch (field.type) {
        case db::FieldType::Boolean:
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Decimal:
            return ByteRoute::Integer;
        default:
            return ByteRoute::Number;
        }
    case ColumnType::String:
        // A binary column whose field does not hold bytes still ends up as hex, by way of
        // valueText().
        if (column.isBinary)
            return bytes ? ByteRoute::Hex : ByteRoute::Text;
        return bytes || !utf8 ? ByteRoute::Text : ByteRoute::Literal;
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime:
    case ColumnType::Unknown:
        return bytes || !utf8 ? ByteRoute::Text : ByteRoute::Literal;
    }
    return ByteRoute::Text;
}

void SqlExporter::fetchRow()
{
    // The bytes are read where they are written.
    if (!m_fromBytes)
        SqlScriptExporterBase::fetchRow();
}

// Puts one cell into m_row, which fetchRow() leaves unfilled on the byte path, and formats it like
// any other text. Nulls never get here: the caller has written them already.
QString SqlExporter::valueAsText(int i, QByteArrayView bytes)
{
    ExportCell& cell = m_row[i];
    cell.value = db::cellToText(*m_fields[i], bytes);
    cell.isNull = false;
    return colValueText(i, false);
}

// Claims room for the whole statement, writes into it through p and commits what was used. The row
// may be null or have fewer cells than expected; a missing cell is then written as an empty null
// value.
template <class Cells> void SqlExporter::exportRowFromBytes(const Cells* row)
{
    ExportWriter& w = *writer();
    const int count = m_row.count();
    const int cells = row ? cellCount(*row) : 0;
    // At most: each value escaped twice its size with quotes, or as hex, or its null text.
    qsizetype room = m_headBytes.size() + m_tailBytes.size() + m_commitBytes.size() + count;
    // For the three bytes "abc" the bound is 2*3 + 3 = 9, the length of X'616263'; in quotes with
    // every byte doubled they take 8. The commas are covered by count. Nothing below checks the
    // bound, so a route that writes more needs more room here.
    for (int i = 0; i < count; ++i) {
        // std::as_const spares the detach check that a shared Qt list makes on non-const access.
        const int cell = std::as_const(m_cells)[i];
        if (cell < cells)
            room += row->isNull(cell) ? m_nullBytes.size() : 2 * row->cell(cell).size() + 3;
    }
    char* start = w.claim(room);
    char* p = start;
    auto put = [&p](QByteArrayView bytes) {
        std::memcpy(p, bytes.data(), size_t(bytes.size()));
        p += bytes.size();
    };
    put(m_headBytes);
    for (int i = 0; i < count; ++i) {
        if (i)
            *p++ = ',';
        const int cell = std::as_const(m_cells)[i];
        QByteArrayView bytes;
        if (cell < cells) {
            if (row->isNull(cell)) {
                put(m_nullBytes);
                continue;
            }
            bytes = row->cell(cell);
            // Stays true when the route has written the cell; otherwise the cell goes on to the
            // text code below the switch.
            bool done = true;
            switch (std::as_const(m_routes)[i]) {
            case ByteRoute::Integer:
                put(bytes);
                break;
            case ByteRoute::Number:
                // Anything else becomes text, which valueText() quotes or, in a Boolean column,
                // turns into 1 or 0.
                if (isNumberLiteral(bytes))
                    put(bytes);
                else
                    done = false;
                break;
            case ByteRoute::Literal:
                // Only well-formed UTF-8 may be copied into the script; other bytes are decoded by
                // valueAsText() first.
                if (isWellFormedUtf8(bytes))
                    p = db::writeScriptFileLiteral(p, bytes, db::QuoteStyle::Doubled);
                else
                    done = false;
                break;
            case ByteRoute::Hex:
                p = writeHexLiteral(p, bytes);
                break;
            case ByteRoute::Text:
                done = false;
                break;
            }
            if (done)
                continue;
        }
        // Made as text: the room claimed so far is handed back and claimed again after it.
        room -= p - start;
        // The commit must come before w.write(), or the text would land ahead of the bytes in
        // front of it. With 500 bytes claimed and 120 written, 380 are claimed again afterwards.
        // The text itself does not use up that room, and p has to be taken anew.
        w.commit(p);
        if (cell < cells) {
            w.write(valueAsText(i, bytes));
        } else {
            // No such cell: the value a source without a record gives.
            ExportCell& empty = m_row[i];
            empty.value.clear();
            empty.isNull = true;
            w.write(colValueText(i, false));
        }
        start = p = w.claim(room);
    }
    put(m_tailBytes);
    // One is added because the counter does not yet include this row: with a count of 100, a
    // commit follows the rows at 99 and 199. Testing for more than 0 first also keeps the
    // remainder from dividing by zero.
    if (m_commitRecCount > 0 && (m_recordCounter + 1) % m_commitRecCount == 0 &&
        !m_commitStatement.isEmpty())
        put(m_commitBytes);
    w.commit(p);
}

// Relies on the lists and encoded parts that startExport() prepares when it chooses the byte path.
void SqlExporter::exportCells(const db::RowCells& cells)
{
    exportRowFromBytes(&cells);
}

void SqlExporter::exportRow()
{
    if (m_fromBytes) {
        exportRowFromBytes(source()->serverRow());
        return;
    }
    // The text path's form of the same statement: head, values parted by commas, bracket,
    // terminator and an empty line.
    QString statement = m_insertHead;
    for (int i = 0; i < m_row.count(); ++i) {
        if (i)
            statement += QLatin1Char(',');
        statement += colValueText(i, false);
    }
    statement += QLatin1Char(')');
    statement += m_statementTerm;
    ExportWriter& w = *writer();
    w.writeLn(statement);
    w.emptyLine();
    // Must stay the same condition as in exportRowFromBytes(), so that commits fall after the same
    // rows on both paths.
    if (m_commitRecCount > 0 && (m_recordCounter + 1) % m_commitRecCount == 0 &&
        !m_commitStatement.isEmpty()) {
        w.writeLn(m_commitStatement);
        w.emptyLine();
    }
}

void SqlExporter::finishExport()
{
    ExportWriter& w = *writer();
    // Does not depend on the record counter: it is also written when the last row was itself
    // followed by a commit.
    if (m_commitAfterScript && !m_commitStatement.isEmpty())
        w.writeLn(m_commitStatement);
    for (const QString& line : footer())
        w.writeLn(line);
    SqlScriptExporterBase::finishExport();
}

// Turns a value's text into what stands between the commas of VALUES. Null is written as a bare
// word, numbers bare, and other text as a quoted or hex literal.
void SqlExporter::valueText(const ExportCell& entry, QString& text)
{
    if (entry.isNull) {
        // An empty null text would leave a gap the server cannot read: NULL stands in.
        text = formats().nullString();
        if (text.isEmpty())
            text = QStringLiteral("NULL");
        return;
    }
    const ExportColumn& column = m_columns[entry.columnIndex];
    switch (column.colType) {
    case ColumnType::Float:
    case ColumnType::Currency:
        // A source of the user's text (list views) gives numbers in the locale's form.
        if (sourceLocale()) {
            const QString group = locale().groupSeparator();
            const QString point = locale().decimalPoint();
            // Group separators have to go before the decimal point is changed: "1.234,5" becomes
            // "1234,5" and then "1234.5". The other way round, the new point would be removed as a
            // separator.
            if (!group.isEmpty())
                text.remove(group);
            if (point != QLatin1String("."))
                text.replace(point, QStringLiteral("."));
        }
        // Text that is no number is quoted, so it cannot break up the statement.
        if (!isNumberText(text))
            text = db::scriptFileLiteral(text, db::QuoteStyle::Doubled);
        break;
    case ColumnType::Integer:
    case ColumnType::Bigint:
        if (!isNumberText(text))
            text = db::scriptFileLiteral(text, db::QuoteStyle::Doubled);
        break;
    case ColumnType::Boolean: {
        // The server's number as it is; a source's Boolean text as 1 or 0.
        if (isNumberText(text))
            break;
        // The source's own value is compared, not the formatted text. Whatever is neither "True"
        // nor the format's word for true, in any case of letters, becomes 0.
        const QString v = entry.value.trimmed();
        const bool isTrue = v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                            v.compare(formats().booleanTrue(), Qt::CaseInsensitive) == 0;
        text = isTrue ? QStringLiteral("1") : QStringLiteral("0");
        break;
    }
    case ColumnType::String:
        // A binary value holds one byte per character here, as hexLiteral() expects.
        text = column.isBinary ? hexLiteral(text)
                               : db::scriptFileLiteral(text, db::QuoteStyle::Doubled);
        break;
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime:
    case ColumnType::Unknown:
        text = db::scriptFileLiteral(text, db::QuoteStyle::Doubled);
        break;
    }
}

} // namespace calvenor::exporter
