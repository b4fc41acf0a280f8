/*
 * Writes an export as plain text in one of four layouts, and m_exportType picks the branch at each
 * stage. startExport() writes the head and sets up the CSV shortcuts, captions and rows follow,
 * and finishExport() closes the layout. CSV values have two ways out: straight from the server's
 * bytes into room claimed in the writer, or through m_line as text, which is also the fallback for
 * a value the byte way cannot take. The per-column lists (m_direct, m_csvRoutes, m_csvCells,
 * m_csvFields) are built once at the start and must match m_columns for the whole run.
 */
#include "export/writers/TextExporter.h"

#include "export/ExportUtil.h"
#include "export/ExportWriter.h"
#include "export/ExportFiles.h"
#include "export/ExportTexts.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "export/NumberText.h"
#include "export/ServerBytes.h"
#include "db/Field.h"
#include "db/Row.h"
#include "db/Values.h"
#include "text/DateTimeFormat.h"
#include "text/DaySerial.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <utility>

namespace calvenor::exporter {

namespace {

// The symbols for DIF and SYLK numbers, so the decimal point is "." whatever the locale. The
// object is static because callers hold it by reference.
const text::NumberSymbols& plainSymbols()
{
    static const text::NumberSymbols s{QLatin1Char('.'), QLatin1Char(','), false};
    return s;
}

QString difQuoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A SYLK text value: a semicolon ends a field unless doubled, and a line break inside a value
// is the escape ESC blank colon (a raw one would end the record). CR LF, a lone CR and a lone LF
// are all one line break there.
QString sylkText(const QString& text)
{
    // For example, "a;b", CR LF, "c" becomes "a;;b", ESC, " :c".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(';')) {
            out += QStringLiteral(";;");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF is taken as a pair here, otherwise its LF would give a second line break on
            // the next turn.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QStringLiteral("\x1b :");
        } else {
            out += c;
        }
    }
    return out;
}

// True only when the whole text is one number. Empty text, trailing characters and values out of a
// double's range fail, and the caller then writes the value as text. Characters outside Latin-1
// turn into "?" and so fail as well.
bool parseNumber(const QString& text, double& out)
{
    const QByteArray latin = text.toLatin1();
    // std::from_chars takes no leading plus, so one is stepped over.
    const char* begin = latin.constData() + (latin.startsWith('+') ? 1 : 0);
    const auto r = std::from_chars(begin, latin.constData() + latin.size(), out);
    return !text.isEmpty() && r.ec == std::errc() && r.ptr == latin.constData() + latin.size();
}

// The number a DIF numeric value holds, in a form every reader takes: the shortest text that
// reads back as the same double.
QString difNumber(double v)
{
    // The shortest form of a double needs far fewer than 64 characters, so the result's error code
    // is not looked at.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

} // namespace

// The default type is TXT, so the automatic width starts on, as setExportType() would set it. The
// separator comes from the locale, which the base class must have set up first.
TextExporter::TextExporter(QObject* parent)
    : FormattedExporter(parent), m_csvComma(listSeparator(locale()))
{
    setAutoCalcColWidth(true);
}

void TextExporter::setExportType(TextFormat type)
{
    // Only a real change to TXT turns the automatic width on. Setting TXT again keeps a width mode
    // the caller has switched off since.
    if (type == TextFormat::Txt && m_exportType != TextFormat::Txt)
        setAutoCalcColWidth(true);
    m_exportType = type;
}

// One TXT column: the text padded to the column's width on the side its alignment asks for, then
// the spacing. The spacing follows the last column too, so a line may end in blanks.
QString TextExporter::cell(const QString& text, const ExportColumn& column) const
{
    QString padded;
    switch (column.align) {
    case ColumnAlignment::Right:
        padded = ExportWriter::padLeft(text, QLatin1Char(' '), column.width);
        break;
    case ColumnAlignment::Center:
        padded = ExportWriter::padCenter(text, QLatin1Char(' '), column.width);
        break;
    case ColumnAlignment::Left:
        padded = ExportWriter::padRight(text, QLatin1Char(' '), column.width);
        break;
    }
    if (m_txtSpacing > 0)
        padded += QString(m_txtSpacing, QLatin1Char(' '));
    return padded;
}

// Counts the rows the DIF head has to announce before any is written, by walking the source with
// the same skip and limit as the export. The count can still be too high, since rows may drop out
// later; patchTuples() corrects that. It moves the source, hence the saved position.
int TextExporter::countRecords()
{
    ExportSource* src = source();
    const int skip = skipRecCount();
    const int limit = exportRecCount();
    int count = 0;
    atSavedPosition([&] {
        src->first();
        m_recordCounter = 0;
        skipRecords();
        m_recordCounter = 0;
        while (!src->atEnd(skip, limit, m_recordCounter) &&
               !(limit != 0 && m_recordCounter >= limit)) {
            // An abort ends the walk with a partial count; startText() then checks aborted() and
            // drops it.
            if (checkAbort())
                break;
            ++count;
            sourceNext();
            fetchedRecord(m_recordCounter);
        }
    });
    // The counter is shared with the export proper, which has to start from zero again.
    m_recordCounter = 0;
    return count;
}

// The part of the start that writes the head. The base class goes first, since the writer and the
// columns are used right after it.
void TextExporter::startText()
{
    FormattedExporter::startExport();
    // Widths matter only to cell(), which the TXT branch alone calls, so measuring them would be
    // wasted work for the other types.
    if (m_exportType != TextFormat::Txt)
        Exporter::setAutoCalcColWidth(false);
    ExportWriter& w = *writer();
    switch (m_exportType) {
    case TextFormat::Txt:
        if (!title().isEmpty()) {
            w.writeLn(title());
            w.charLine(QLatin1Char('-'), 80);
            w.emptyLine();
        }
        for (const QString& line : header())
            w.writeLn(line);
        break;
    case TextFormat::Csv:
        // Header lines are written unquoted and with one separator at the end, unlike the rows,
        // whose last separator is cut off.
        for (const QString& line : header())
            w.writeLn(line + m_csvComma);
        break;
    case TextFormat::Dif: {
        w.writeLn(u"TABLE");
        w.writeLn(u"0,1");
        w.writeLn(difQuoted(title()));
        w.writeLn(u"VECTORS");
        w.writeLn(QStringLiteral("0,%1").arg(m_columns.count()));
        w.writeLn(u"\"\"");
        w.writeLn(u"TUPLES");
        m_tuples = countRecords();
        if (aborted())
            m_tuples = 0; // no row follows
        m_dataRows = 0;
        w.write(u"0,");
        // The position is taken after "0," so that it points at the first digit of the count,
        // which patchTuples() may overwrite.
        m_tuplesAt = w.position();
        w.writeLn(QString::number(m_tuples));
        w.writeLn(u"\"\"");
        w.writeLn(u"DATA");
        w.writeLn(u"0,0");
        w.writeLn(u"\"\"");
        break;
    }
    case TextFormat::Sylk:
        w.writeLn(u"ID;PVASCIIEXPORT");
        break;
    }
}

// The single place where a finished text takes the shape of its layout. TXT and CSV collect in
// m_line and need endLine() or an own write afterwards; SYLK and DIF write to the file at once and
// leave m_line alone.
void TextExporter::appendCell(const QString& text, const ExportColumn& column, int col, int rowNo,
                              bool caption)
{
    switch (m_exportType) {
    case TextFormat::Txt:
        m_line += cell(text, column);
        break;
    case TextFormat::Csv:
        if (m_csvQuoteStrings && !m_csvQuote.isNull()) {
            m_line += m_csvQuote;
            qsizetype from = 0;
            // Each piece is copied up to and including the quote found, then the quote is added
            // once more: a"b becomes "a""b" with the outer quotes.
            for (qsizetype at; (at = text.indexOf(m_csvQuote, from)) >= 0; from = at + 1) {
                m_line += QStringView(text).mid(from, at + 1 - from);
                m_line += m_csvQuote;
            }
            m_line += QStringView(text).mid(from);
            m_line += m_csvQuote;
        } else {
            m_line += text;
        }
        m_line += m_csvComma;
        break;
    case TextFormat::Sylk:
        // SYLK columns count from 1, so the first column (col 0) is X1.
        writer()->writeLn(QStringLiteral("C;X%1;Y%2;K\"").arg(col + 1).arg(rowNo) + sylkText(text) +
                          QLatin1Char('"'));
        break;
    case TextFormat::Dif:
        // Captions are texts even above a numeric column; without the flag a heading would go out
        // as a DIF number.
        difCell(text, caption || column.isString());
        break;
    }
}

// Starts a row. In DIF each row opens with the BOT mark, and its values must follow directly.
void TextExporter::beginLine()
{
    // resize(0) keeps the buffer's memory for the next row, where clear() would give it up.
    m_line.resize(0);
    if (m_exportType == TextFormat::Dif) {
        writer()->writeLn(u"-1,0");
        writer()->writeLn(u"BOT");
    }
}

void TextExporter::endLine()
{
    // appendCell() puts a separator after each value, so the last one is removed here. The
    // separator is a single QChar, so one character is enough.
    if (m_exportType == TextFormat::Csv)
        m_line.chop(1);
    if (m_exportType == TextFormat::Csv || m_exportType == TextFormat::Txt)
        writer()->writeLn(m_line);
}

void TextExporter::exportCaptions()
{
    beginLine();
    for (int i = 0; i < m_columns.count(); ++i)
        appendCell(captionText(i), m_columns[i], i, 1, true);
    endLine();
}

// The order matters: startCsvBytes() reads m_direct and m_nullText, so both are filled before it
// is called.
void TextExporter::startExport()
{
    startText();
    // CSV cells whose formatted text cannot hold the quote character are written straight
    // into the line.
    m_direct.clear();
    const text::NumberSymbols& sym = numberSymbols();
    const QChar q = m_csvQuote;
    // Tells whether a formatted number or date could contain the quote character. With "-" or a
    // digit as the quote, -5 might need doubling inside, so such settings take the slower way
    // through appendCell().
    const bool quoteSafe =
        q.isNull() || !m_csvQuoteStrings ||
        (!q.isLetterOrNumber() && q != QLatin1Char('-') && q != QLatin1Char('+') &&
         q != sym.decimalPoint && q != sym.groupSeparator && q != dateSymbols().dateSeparator &&
         q != dateSymbols().timeSeparator && !q.isSpace());
    const bool plainText = escapeText(QStringLiteral("0")) == QLatin1String("0");
    m_nullText = escapeText(formats().nullString());
    for (const ExportColumn& c : m_columns) {
        // Columns without a format qualify whatever the quote is, because appendCsvCell() still
        // sends their text through appendCell(), which doubles quotes. A formatted one also needs
        // a format string free of the quote.
        m_direct.append(m_exportType == TextFormat::Csv && plainText &&
                        (!c.isFormatted() || (quoteSafe && !c.format.contains(q))));
    }
    startCsvBytes();
}

// Decides whether rows can go from the server's bytes to the file and by which route for each
// column. It is all or nothing: one column without a server field leaves m_csvFromBytes false, and
// rows are then read and written as text. Everything is reset first, so nothing of an earlier run
// remains.
void TextExporter::startCsvBytes()
{
    m_csvFromBytes = false;
    m_csvFromCells = false;
    m_csvRoutes.clear();
    m_csvCells.clear();
    m_csvFields.clear();
    const ExportSource* src = source();
    const bool quoting = m_csvQuoteStrings && !m_csvQuote.isNull();
    // A quote outside ASCII could be a byte of a wider character.
    if (m_exportType != TextFormat::Csv || !src || hasValueHandlers() || sourceLocale() ||
        (quoting && m_csvQuote.unicode() >= 0x80))
        return;
    for (int i = 0; i < m_columns.count(); ++i) {
        const ExportColumn& c = m_columns[i];
        const ExportSource::ServerColumn at = src->serverColumn(c.columnIndex);
        if (!at.field)
            return;
        const db::FieldType type = at.field->type;
        // Bit, Boolean, binary and blob fields stay on the Text route, as do columns that
        // startExport() found unfit for direct writing.
        const bool plain = m_direct[i] && type != db::FieldType::Bit &&
                           type != db::FieldType::Boolean && type != db::FieldType::Bytes &&
                           type != db::FieldType::Blob;
        // The first match wins, from the special cases to the general one: a Float without a
        // format is Shortest, an integer whose format changes nothing is Verbatim, other formatted
        // values are Formatted, and UTF-8 strings are Bytes.
        CsvRoute route = CsvRoute::Text;
        if (plain && (c.colType == ColumnType::Float || c.colType == ColumnType::Currency) &&
            c.format.isEmpty())
            route = CsvRoute::Shortest;
        else if (plain && keepsServerText(c, type))
            route = CsvRoute::Verbatim;
        else if (plain && c.isFormatted())
            route = CsvRoute::Formatted;
        else if (plain && c.isString() && arrivesInUtf8(*at.field))
            route = CsvRoute::Bytes;
        m_csvRoutes.append(route);
        m_csvCells.append(at.cell);
        m_csvFields.append(at.field);
    }
    m_csvFromBytes = true;
    // A Boolean's text ("True", "False") is the data set's reading of the value, not the
    // bytes' own: such a record is read through the source.
    m_csvFromCells = std::none_of(m_csvFields.cbegin(), m_csvFields.cend(), [](const db::Field* f) {
        return f->type == db::FieldType::Boolean;
    });
    // The file is only appended to: it is written while the next rows are made.
    writer()->setWritesBehind(true);
    // These are encoded once here because the row loop copies them for every cell. An empty
    // m_quoteBytes means no quoting, so copying it does nothing.
    m_commaBytes = QString(m_csvComma).toUtf8();
    m_quoteBytes = quoting ? QString(m_csvQuote).toUtf8() : QByteArray();
    m_nullBytes = m_quoteBytes + m_nullText.toUtf8() + m_quoteBytes;
    m_pointBytes = QString(numberSymbols().decimalPoint).toUtf8();
}

void TextExporter::fetchRow()
{
    // The bytes are read where they are written.
    if (!m_csvFromBytes)
        FormattedExporter::fetchRow();
}

bool TextExporter::keepsServerText(const ExportColumn& c, db::FieldType type) const
{
    switch (c.colType) {
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime:
        // Without a format the server's text is the value's text (no locale reads it here).
        return c.format.isEmpty() &&
               (type == db::FieldType::Date || type == db::FieldType::Time ||
                type == db::FieldType::DateTime || type == db::FieldType::TimeStamp);
    case ColumnType::Integer:
    case ColumnType::Bigint: {
        if (type != db::FieldType::SmallInt && type != db::FieldType::Integer &&
            type != db::FieldType::LargeInt)
            return false;
        // A format without grouping, places, padding or text of its own writes an integer's
        // digits as they are: such a format is found by what it makes of a few integers.
        const text::NumberFormat& format = c.numberFormat();
        // The short samples show up padding or added text, and the seven-digit ones grouping: a
        // format that makes 1,234,567 of 1234567 is refused. The last two are the ends of the
        // unsigned and signed 64-bit ranges, where a format that loses digits would show.
        for (const char* sample : {"0", "7", "-7", "1234567", "-1234567", "18446744073709551615",
                                   "-9223372036854775808"}) {
            const QString text = QString::fromLatin1(sample);
            QString out;
            if (!format.formatPlain(text, numberSymbols(), out) || out != text)
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

// Guards the Verbatim route value by value, since keepsServerText() judged the format only. "0"
// and "-12" pass; "", "-", "-0" and "007" do not and are made as text.
bool TextExporter::isPlainInteger(QByteArrayView bytes)
{
    // As the server writes an integer, without zeros in front (a ZEROFILL column has them: its
    // value goes through the format).
    qsizetype i = !bytes.isEmpty() && bytes[0] == '-' ? 1 : 0;
    if (i == bytes.size() || (bytes[i] == '0' && bytes.size() > i + 1) ||
        (i == 1 && bytes[1] == '0'))
        return false;
    for (; i < bytes.size(); ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    return true;
}

// In the worst case each byte is a quote, which gives twice the size plus the two outer quotes;
// the caller must have claimed that much. The quote is one ASCII byte, so it cannot match part of
// a wider UTF-8 character.
char* TextExporter::writeQuotedBytes(char* out, QByteArrayView bytes) const
{
    if (m_quoteBytes.isEmpty()) {
        std::memcpy(out, bytes.data(), size_t(bytes.size()));
        return out + bytes.size();
    }
    const char quote = m_quoteBytes[0];
    *out++ = quote;
    for (const char c : bytes) {
        *out++ = c;
        if (c == quote)
            *out++ = quote;
    }
    *out++ = quote;
    return out;
}

// The fallback for a row the source stands on. fetchRow() read nothing in this mode, so the value
// is read now, into m_row, where appendCsvCell() looks for it.
QString TextExporter::csvText(int i)
{
    ExportCell& cell = m_row[i];
    const ExportColumn& column = m_columns[cell.columnIndex];
    cell.isNull =
        source()->readValue(column.columnIndex, skipRecCount() + m_recordCounter, cell.value);
    m_line.resize(0);
    appendCsvCell(i);
    m_line.chop(1); // the separator
    return m_line;
}

// The same fallback for a record that came as cells alone. It must not read from the source, which
// stands elsewhere, so the text is made from the field and the bytes.
QString TextExporter::csvTextOfCell(int i, const QByteArrayView* bytes)
{
    ExportCell& cell = m_row[i];
    cell.isNull = !bytes;
    if (bytes)
        cell.value = db::cellToText(*m_csvFields[i], *bytes);
    else
        cell.value.clear();
    m_line.resize(0);
    appendCsvCell(i);
    m_line.chop(1); // the separator
    return m_line;
}

void TextExporter::exportCells(const db::RowCells& cells)
{
    exportCsvRowFromBytes(&cells);
}

// Claims room for the whole line once, writes the cells through a bare pointer and commits at the
// end. A route that cannot take a value leaves p where it was, so the value falls through to the
// text way below. With a null row the cell count is 0 and each column goes that way.
template <class Cells> void TextExporter::exportCsvRowFromBytes(const Cells* row)
{
    ExportWriter& w = *writer();
    const int cells = row ? cellCount(*row) : 0;
    const int count = m_row.count();
    const QByteArrayView point = m_pointBytes;
    // At most: each value twice its size with quotes, its formatted text or its null text.
    qsizetype room = 2 + count * m_commaBytes.size();
    for (int i = 0; i < count; ++i) {
        // std::as_const keeps Qt's list from checking for a detach on each access.
        const int cell = std::as_const(m_csvCells)[i];
        if (cell < cells)
            room += row->isNull(cell) ? m_nullBytes.size()
                                      : 2 * row->cell(cell).size() + 2 + point.size() + 480;
    }
    char* start = w.claim(room);
    char* p = start;
    for (int i = 0; i < count; ++i) {
        if (i) {
            std::memcpy(p, m_commaBytes.constData(), size_t(m_commaBytes.size()));
            p += m_commaBytes.size();
        }
        const int cell = std::as_const(m_csvCells)[i];
        const CsvRoute route = std::as_const(m_csvRoutes)[i];
        if (route != CsvRoute::Text && cell < cells) {
            if (row->isNull(cell)) {
                std::memcpy(p, m_nullBytes.constData(), size_t(m_nullBytes.size()));
                p += m_nullBytes.size();
                continue;
            }
            const QByteArrayView bytes = row->cell(cell);
            if (route == CsvRoute::Verbatim) {
                // Dates and times are copied as they came; a number has to pass isPlainInteger()
                // first, so a zero-filled 007 still goes through its format.
                if (isPlainInteger(bytes) || !m_columns[i].isNumeric()) {
                    p = writeQuotedBytes(p, bytes);
                    continue;
                }
            } else if (route == CsvRoute::Bytes) {
                if (isWellFormedUtf8(bytes)) {
                    p = writeQuotedBytes(p, bytes);
                    continue;
                }
            } else if (route == CsvRoute::Shortest) {
                // The formatted text holds no quote.
                char* q = p + m_quoteBytes.size();
                // The digits are written behind a gap left for the opening quote, which is filled
                // only on success. On failure p has not moved and the bytes written are
                // overwritten later.
                if (char* end = writeShortestDecimal(q, bytes, point)) {
                    std::memcpy(p, m_quoteBytes.constData(), size_t(m_quoteBytes.size()));
                    std::memcpy(end, m_quoteBytes.constData(), size_t(m_quoteBytes.size()));
                    p = end + m_quoteBytes.size();
                    continue;
                }
            } else if (bytes.size() <= 40 && isAscii(bytes)) {
                // Numbers, dates and times come as ASCII, and their formatted text holds no
                // quote and is at most 160 characters.
                m_raw.resize(0);
                m_raw.append(QLatin1StringView(bytes));
                m_formatted.resize(0);
                // A value that cannot be formatted, or gets too long for the claimed room, is left
                // to the text way.
                if (appendFormatted(m_formatted, m_columns[i], m_raw, numberSymbols()) &&
                    m_formatted.size() <= 160) {
                    std::memcpy(p, m_quoteBytes.constData(), size_t(m_quoteBytes.size()));
                    p = w.encodeAt(p + m_quoteBytes.size(), m_formatted);
                    std::memcpy(p, m_quoteBytes.constData(), size_t(m_quoteBytes.size()));
                    p += m_quoteBytes.size();
                    continue;
                }
            }
        }
        // Made as text: the room claimed so far is handed back and claimed again after it.
        room -= p - start;
        w.commit(p);
        if constexpr (std::is_same_v<Cells, db::RowCells>) {
            // The source is not at this record: the text is made from the cell.
            QByteArrayView bytes;
            const bool null = cell >= cells || row->isNull(cell);
            if (!null)
                bytes = row->cell(cell);
            w.write(csvTextOfCell(i, null ? nullptr : &bytes));
        } else {
            w.write(csvText(i));
        }
        // Pointers from the earlier claim must not be used after the commit, so both are taken
        // anew.
        start = p = w.claim(room);
    }
    *p++ = '\r';
    *p++ = '\n';
    w.commit(p);
}

void TextExporter::exportRow()
{
    // This test comes before the CSV one: in this mode m_row has not been filled, and
    // exportCsvRow() would write stale values.
    if (m_csvFromBytes) {
        exportCsvRowFromBytes(source()->serverRow());
        return;
    }
    if (m_exportType == TextFormat::Csv) {
        exportCsvRow();
        return;
    }
    const bool plainNumbers = m_exportType == TextFormat::Dif || m_exportType == TextFormat::Sylk;
    if (m_exportType == TextFormat::Dif) {
        ++m_dataRows;
        exportDifRow();
        return;
    }
    // The SYLK row number, counted from 1. Captions take row 1, so the record with counter 0 goes
    // to row 2 when they are written and to row 1 when not.
    const int rowNo = m_recordCounter + 1 + (allowCaptions() ? 1 : 0);
    beginLine();
    for (int i = 0; i < m_row.count(); ++i) {
        const ExportCell& col = m_row[i];
        const ExportColumn& column = m_columns[col.columnIndex];
        if (plainNumbers && column.isNumeric() && !col.isNull)
            appendCell(formatValue(column, col.value, true, plainSymbols()), column, i, rowNo,
                       false);
        else
            appendCell(colValueText(i, true), column, i, rowNo, false);
    }
    endLine();
}

// A DIF value takes two lines. A text is "1,0" and then the quoted text; the number 12.5 is
// "0,12.5" and then "V".
void TextExporter::difCell(const QString& text, bool isText)
{
    ExportWriter& w = *writer();
    if (isText) {
        w.writeLn(u"1,0");
        w.writeLn(difQuoted(text));
    } else {
        w.writeLn(QStringLiteral("0,") + text);
        w.writeLn(u"V");
    }
}

void TextExporter::exportDifRow()
{
    // Numbers go as numeric values unless a double would change them; dates and times as the
    // spreadsheet serial; a null as an empty text (a numeric value with nothing in it reads as
    // an error) or the null text; anything a number cannot hold as text.
    beginLine();
    for (int i = 0; i < m_row.count(); ++i) {
        const ExportCell& col = m_row[i];
        const ExportColumn& column = m_columns[col.columnIndex];
        if (col.isNull || column.isString()) {
            difCell(colValueText(i, true), true);
            continue;
        }
        if (column.isNumeric()) {
            const QString text = formatValue(column, col.value, true, plainSymbols());
            double v = 0;
            // The check for lost digits comes before the parse. A value such as 9007199254740993
            // lies beyond what a double holds exactly, so as a number it would be read back
            // changed. The text itself is written, not v, which serves only as a test.
            const bool number = !doubleLosesDigits(text) && parseNumber(text, v);
            difCell(number ? text : colValueText(i, true), !number);
            continue;
        }
        if (column.colType == ColumnType::Date || column.colType == ColumnType::Time ||
            column.colType == ColumnType::DateTime) {
            const auto dt = text::parseDateTime(col.value, sourceLocale());
            // A value that does not parse, or has no valid date, gets no serial and falls through
            // to the text below.
            if (dt && dt->date.isValid()) {
                difCell(difNumber(text::daySerial(dt->date, dt->time)), false);
                continue;
            }
        }
        difCell(colValueText(i, true), true);
    }
}

// Adds one value and its separator by the cheapest way that fits: not direct, through
// colValueText(); null or unformatted, the stored text; else formatted right into m_line without a
// temporary string.
void TextExporter::appendCsvCell(int i)
{
    const ExportCell& col = m_row[i];
    const ExportColumn& column = m_columns[col.columnIndex];
    if (!m_direct[col.columnIndex]) {
        appendCell(colValueText(i, true), column, i, 0, false);
        return;
    }
    if (col.isNull || !column.isFormatted()) {
        // Text goes in as it is (this writer escapes nothing).
        appendCell(col.isNull ? m_nullText : col.value, column, i, 0, false);
        return;
    }
    const bool quoting = m_csvQuoteStrings && !m_csvQuote.isNull();
    // Remembers where the cell starts, so that a failed format can be undone together with its
    // opening quote before the value is added again as text.
    const qsizetype mark = m_line.size();
    if (quoting)
        m_line += m_csvQuote;
    if (appendFormatted(m_line, column, col.value, numberSymbols())) {
        if (quoting)
            m_line += m_csvQuote;
        m_line += m_csvComma;
        return;
    }
    m_line.truncate(mark);
    appendCell(colValueText(i, true), column, i, 0, false);
}

void TextExporter::exportCsvRow()
{
    m_line.resize(0);
    for (int i = 0; i < m_row.count(); ++i)
        appendCsvCell(i);
    m_line.chop(1);
    writer()->writeLn(m_line);
}

// Writes the footer or end mark of the layout. The base class finishes last, as the writer is
// still needed until then.
void TextExporter::finishExport()
{
    ExportWriter& w = *writer();
    switch (m_exportType) {
    case TextFormat::Txt:
        for (const QString& line : footer())
            w.writeLn(line);
        break;
    case TextFormat::Csv:
        for (const QString& line : footer())
            w.writeLn(line + m_csvComma);
        break;
    case TextFormat::Dif:
        w.writeLn(u"-1,0");
        w.writeLn(u"EOD");
        // Only a count that is too high is corrected. After an abort during counting m_tuples is
        // 0, so nothing is patched.
        if (m_dataRows < m_tuples)
            patchTuples();
        break;
    case TextFormat::Sylk:
        w.writeLn(u"E");
        break;
    }
    FormattedExporter::finishExport();
}

void TextExporter::patchTuples()
{
    // Fewer rows than counted (an aborted run, rows a handler refused): the head gets the
    // number written, with leading zeros in the room of the counted one.
    ExportWriter& w = *writer();
    // Buffered text has to reach the device first, otherwise its position would not be the end of
    // what was written.
    w.flush();
    QIODevice* out = w.device();
    // A device that cannot seek keeps the counted number in its head.
    if (!out || out->isSequential())
        return;
    const QString counted = QString::number(m_tuples);
    // The number must fill exactly the old digits, as overwriting cannot shift the text behind it:
    // 120 counted and 7 written gives 007.
    const QByteArray written =
        QStringLiteral("%1").arg(m_dataRows, int(counted.size()), 10, QLatin1Char('0')).toLatin1();
    const qint64 end = out->pos();
    // The last seek returns to the end, so whatever is written later is appended and does not land
    // in the head.
    if (!out->seek(m_tuplesAt) || !writeAll(*out, written) || !out->seek(end))
        throw Error(exportText(ExportText::CannotWriteFile, {fileName(), out->errorString()}));
}

void TextExporter::saveSettings(IniFile& ini) const
{
    FormattedExporter::saveSettings(ini);
    const QString s = QStringLiteral("ASCII");
    ini.writeInteger(s, QStringLiteral("ExportType"), int(m_exportType));
    ini.writeString(s, QStringLiteral("Comma"), charToStr(m_csvComma));
    ini.writeString(s, QStringLiteral("Quote"), charToStr(m_csvQuote));
    ini.writeBool(s, QStringLiteral("QuoteStrings"), m_csvQuoteStrings);
    ini.writeInteger(s, QStringLiteral("Spacing"), m_txtSpacing);
    ini.writeBool(s, QStringLiteral("AutoCalcColWidth"), autoCalcColWidth());
    // The section is emptied first, so that lines of a longer list saved earlier do not survive
    // behind a shorter one.
    ini.eraseSection(QStringLiteral("ALIGN"));
    ini.writeList(QStringLiteral("ALIGN"), QStringLiteral("line"), columnsAlign());
    ini.eraseSection(QStringLiteral("WIDTH"));
    ini.writeList(QStringLiteral("WIDTH"), QStringLiteral("line"), columnsWidth());
}

// Each setting's present value is passed as the default, so a missing key changes nothing.
void TextExporter::loadSettings(const IniFile& ini)
{
    FormattedExporter::loadSettings(ini);
    const QString s = QStringLiteral("ASCII");
    const int type = ini.readInteger(s, QStringLiteral("ExportType"), int(m_exportType));
    // A number outside the enum is ignored and the present type stays. The member is set directly,
    // not through setExportType(), so the width mode comes from its own key below. A type added
    // after Sylk needs this bound moved.
    if (type >= 0 && type <= int(TextFormat::Sylk))
        m_exportType = TextFormat(type);
    m_csvComma = strToChar(ini.readString(s, QStringLiteral("Comma"), charToStr(m_csvComma)));
    m_csvQuote = strToChar(ini.readString(s, QStringLiteral("Quote"), charToStr(m_csvQuote)));
    m_csvQuoteStrings = ini.readBool(s, QStringLiteral("QuoteStrings"), m_csvQuoteStrings);
    m_txtSpacing = ini.readInteger(s, QStringLiteral("Spacing"), m_txtSpacing);
    setAutoCalcColWidth(ini.readBool(s, QStringLiteral("AutoCalcColWidth"), autoCalcColWidth()));
    setColumnsAlign(ini.readList(QStringLiteral("ALIGN"), QStringLiteral("line")));
    setColumnsWidth(ini.readList(QStringLiteral("WIDTH"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
