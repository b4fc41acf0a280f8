/*
 * Writes records as text in one of four forms: padded columns, separated values, DIF or SYLK.
 * startExport writes the head and decides for each column how its CSV cells are built,
 * exportCaptions and exportRow write the lines, and finishExport adds the closing ones. TXT and
 * CSV cells gather in m_line until the line ends, while DIF and SYLK cells go to the writer at
 * once. startExport has to run before exportRow, because exportCsvRow reads the m_direct and
 * m_nullText filled there.
 */
#include "export/ZIvivid3ASCII.h"

#include "export/ZIvivid3Common.h"
#include "platform/IniFile.h"

namespace calvenor::exporter {

namespace {

// Numbers in DIF and SYLK take a point as decimal sign, whatever number symbols are set for the
// export.
const NumberSymbols& plainSymbols()
{
    static const NumberSymbols s{QLatin1Char('.'), QLatin1Char(','), false};
    return s;
}

QString difQuoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// The CSV separator starts as the list separator of the locale, which need not be a comma.
TZIvivid3ASCII::TZIvivid3ASCII(QObject* parent)
    : TZIvivid3FormatText(parent), m_csvComma(ListSeparator(locale()))
{
    setAutoCalcColWidth(true);
}

void TZIvivid3ASCII::setExportType(TZIvividASCIIType type)
{
    // startText turns automatic widths off for the other types, so coming back to TXT turns them
    // on again. Setting TXT when it is already set leaves the present choice alone.
    if (type == TZIvividASCIIType::etTXT && m_exportType != TZIvividASCIIType::etTXT)
        setAutoCalcColWidth(true);
    m_exportType = type;
}

QString TZIvivid3ASCII::cell(const QString& text, const TZIvividColumn& column) const
{
    QString padded;
    switch (column.align) {
    case TZIvividColAlign::ecaRight:
        padded = TZIvividWriter::padLeft(text, QLatin1Char(' '), column.width);
        break;
    case TZIvividColAlign::ecaCenter:
        padded = TZIvividWriter::padCenter(text, QLatin1Char(' '), column.width);
        break;
    case TZIvividColAlign::ecaLeft:
        padded = TZIvividWriter::padRight(text, QLatin1Char(' '), column.width);
        break;
    }
    // The spacing follows each padded cell, the last one of a line too: a text that fits width 8
    // takes 10 characters with a spacing of 2.
    if (m_txtSpacing > 0)
        padded += QString(m_txtSpacing, QLatin1Char(' '));
    return padded;
}

// A run over the records ahead of the export, because the DIF head states their number before the
// data. It has to skip and stop as the export does, or the number would not match. A source must
// be set, as it is not checked here.
int TZIvivid3ASCII::countRecords()
{
    ExportSource* src = source();
    const int skip = skipRecCount();
    const int limit = exportRecCount();
    int count = 0;
    atSavedPosition([&] {
        src->first();
        m_recordCounter = 0;
        skipRecords();
        // Skipped records do not count towards the limit, so the counter starts again after them.
        m_recordCounter = 0;
        while (!src->atEnd(skip, limit, m_recordCounter)
               && !(limit != 0 && m_recordCounter >= limit)) {
            if (checkAbort())
                break;
            ++count;
            sourceNext();
            fetchedRecord(m_recordCounter);
        }
    });
    // exportRow derives its row number from this counter, so the counting run must not leave its
    // own value behind.
    m_recordCounter = 0;
    return count;
}

void TZIvivid3ASCII::startText()
{
    TZIvivid3FormatText::startExport();
    // Only TXT pads its cells to the column width.
    if (m_exportType != TZIvividASCIIType::etTXT)
        TZIvivid3::setAutoCalcColWidth(false);
    TZIvividWriter& w = *writer();
    switch (m_exportType) {
    case TZIvividASCIIType::etTXT:
        if (!title().isEmpty()) {
            w.writeLn(title());
            w.charLine(QLatin1Char('-'), 80);
            w.emptyLine();
        }
        for (const QString& line : header())
            w.writeLn(line);
        break;
    case TZIvividASCIIType::etCSV:
        for (const QString& line : header())
            w.writeLn(line + m_csvComma);
        break;
    case TZIvividASCIIType::etDIF: {
        w.writeLn(u"TABLE");
        w.writeLn(u"0,1");
        w.writeLn(difQuoted(title()));
        w.writeLn(u"VECTORS");
        // In DIF, VECTORS gives the number of columns and TUPLES the number of rows.
        w.writeLn(QStringLiteral("0,%1").arg(m_columns.count()));
        w.writeLn(u"\"\"");
        w.writeLn(u"TUPLES");
        m_tuples = countRecords();
        // A count that was broken off covers only part of the records, so it is not written.
        if (aborted())
            return; // the head stops here
        w.writeLn(QStringLiteral("0,%1").arg(m_tuples));
        w.writeLn(u"\"\"");
        w.writeLn(u"DATA");
        w.writeLn(u"0,0");
        w.writeLn(u"\"\"");
        break;
    }
    case TZIvividASCIIType::etSYLK:
        w.writeLn(u"ID;PVASCIIEXPORT");
        break;
    }
}

void TZIvivid3ASCII::appendCell(const QString& text, const TZIvividColumn& column, int col, int rowNo,
                                bool caption)
{
    switch (m_exportType) {
    case TZIvividASCIIType::etTXT:
        m_line += cell(text, column);
        break;
    case TZIvividASCIIType::etCSV:
        if (m_csvQuoteStrings && !m_csvQuote.isNull()) {
            m_line += m_csvQuote;
            // Each quote character inside the text is doubled: the piece up to and including it is
            // copied, then one more is added. With " as the quote, a"b becomes "a""b".
            qsizetype from = 0;
            for (qsizetype at; (at = text.indexOf(m_csvQuote, from)) >= 0; from = at + 1) {
                m_line += QStringView(text).mid(from, at + 1 - from);
                m_line += m_csvQuote;
            }
            m_line += QStringView(text).mid(from);
            m_line += m_csvQuote;
        } else {
            m_line += text;
        }
        // A separator follows every cell, the last one included; endLine and exportCsvRow cut that
        // one off.
        m_line += m_csvComma;
        break;
    case TZIvividASCIIType::etSYLK:
        // SYLK counts columns and rows from 1: `col` is counted from 0 and raised here, `rowNo`
        // already arrives counted from 1.
        writer()->writeLn(QStringLiteral("C;X%1;Y%2;K\"").arg(col + 1).arg(rowNo) + text
                          + QLatin1Char('"'));
        break;
    case TZIvividASCIIType::etDIF: {
        TZIvividWriter& w = *writer();
        // A caption is text even above a numeric column. DIF marks text with 1,0 and a quoted
        // string, and a number with 0, its value and V.
        if (caption || column.isString()) {
            w.writeLn(u"1,0");
            w.writeLn(difQuoted(text));
        } else {
            w.writeLn(QStringLiteral("0,") + text);
            w.writeLn(u"V");
        }
        break;
    }
    }
}

void TZIvivid3ASCII::beginLine()
{
    // Unlike clear(), resize(0) keeps the buffer for the next line.
    m_line.resize(0);
    if (m_exportType == TZIvividASCIIType::etDIF) {
        writer()->writeLn(u"-1,0");
        writer()->writeLn(u"BOT");
    }
}

void TZIvivid3ASCII::endLine()
{
    // This drops the separator after the last cell; on a line without cells chop does nothing.
    if (m_exportType == TZIvividASCIIType::etCSV)
        m_line.chop(1);
    if (m_exportType == TZIvividASCIIType::etCSV || m_exportType == TZIvividASCIIType::etTXT)
        writer()->writeLn(m_line);
}

void TZIvivid3ASCII::exportCaptions()
{
    beginLine();
    for (int i = 0; i < m_columns.count(); ++i)
        appendCell(captionText(i), m_columns[i], i, 1, true);
    endLine();
}

void TZIvivid3ASCII::startExport()
{
    startText();
    // CSV cells whose formatted text cannot hold the quote character are written straight
    // into the line.
    m_direct.clear();
    const NumberSymbols& sym = numberSymbols();
    const QChar q = m_csvQuote;
    // Tells whether the quote character could turn up in a formatted number or date. Letters,
    // digits, signs, separators and spaces could; " normally could not, so such text needs no
    // search for quotes to double. Literal characters of a column's own format are checked
    // separately below.
    const bool quoteSafe = q.isNull() || !m_csvQuoteStrings
        || (!q.isLetterOrNumber() && q != QLatin1Char('-') && q != QLatin1Char('+')
            && q != sym.decimalPoint && q != sym.groupSeparator && q != dateSymbols().dateSeparator
            && q != dateSymbols().timeSeparator && !q.isSpace());
    // A probe: when escaping changes even "0", no column may take the direct way, which does not
    // call escapeText for cell values.
    const bool plainText = escapeText(QStringLiteral("0")) == QLatin1String("0");
    m_nullText = escapeText(formats().nullString());
    for (const TZIvividColumn& c : m_columns) {
        // Columns without a format do not need quoteSafe, because exportCsvRow still sends their
        // text through appendCell, which doubles the quotes.
        m_direct.append(m_exportType == TZIvividASCIIType::etCSV && plainText
                        && (!c.isFormatted() || (quoteSafe && !c.format.contains(q))));
    }
}

void TZIvivid3ASCII::exportRow()
{
    if (m_exportType == TZIvividASCIIType::etCSV) {
        exportCsvRow();
        return;
    }
    const bool plainNumbers =
        m_exportType == TZIvividASCIIType::etDIF || m_exportType == TZIvividASCIIType::etSYLK;
    // With captions, a counter of 0 gives row 2, and without them row 1.
    const int rowNo = m_recordCounter + 1 + (allowCaptions() ? 1 : 0);
    beginLine();
    for (int i = 0; i < m_row.count(); ++i) {
        const TZIvividCol& col = m_row[i];
        const TZIvividColumn& column = m_columns[col.columnIndex];
        // A null has no number to format, so it goes the general way even in a numeric column.
        if (plainNumbers && column.isNumeric() && !col.isNull)
            appendCell(formatValue(column, col.value, true, plainSymbols()), column, i, rowNo, false);
        else
            appendCell(colValueText(i, true), column, i, rowNo, false);
    }
    endLine();
}

void TZIvivid3ASCII::exportCsvRow()
{
    const bool quoting = m_csvQuoteStrings && !m_csvQuote.isNull();
    m_line.resize(0);
    for (int i = 0; i < m_row.count(); ++i) {
        const TZIvividCol& col = m_row[i];
        const TZIvividColumn& column = m_columns[col.columnIndex];
        if (!m_direct[col.columnIndex]) {
            // The row number 0 is a filler, since appendCell uses it for SYLK alone.
            appendCell(colValueText(i, true), column, i, 0, false);
            continue;
        }
        if (col.isNull || !column.isFormatted()) {
            // Text goes in as it is (this writer escapes nothing).
            appendCell(col.isNull ? m_nullText : col.value, column, i, 0, false);
            continue;
        }
        {
            // appendFormatted writes straight into the line, which saves a string per cell. If it
            // returns false, cutting back to `mark` removes the opening quote and anything added
            // after it, and the cell is built the general way below.
            const qsizetype mark = m_line.size();
            if (quoting)
                m_line += m_csvQuote;
            if (appendFormatted(m_line, column, col.value, numberSymbols())) {
                if (quoting)
                    m_line += m_csvQuote;
                m_line += m_csvComma;
                continue;
            }
            m_line.truncate(mark);
        }
        appendCell(colValueText(i, true), column, i, 0, false);
    }
    // This method does not go through endLine, so it drops the last separator itself.
    m_line.chop(1);
    writer()->writeLn(m_line);
}

void TZIvivid3ASCII::finishExport()
{
    TZIvividWriter& w = *writer();
    switch (m_exportType) {
    case TZIvividASCIIType::etTXT:
        for (const QString& line : footer())
            w.writeLn(line);
        break;
    case TZIvividASCIIType::etCSV:
        for (const QString& line : footer())
            w.writeLn(line + m_csvComma);
        break;
    case TZIvividASCIIType::etDIF:
        w.writeLn(u"-1,0");
        w.writeLn(u"EOD");
        break;
    case TZIvividASCIIType::etSYLK:
        w.writeLn(u"E");
        break;
    }
    TZIvivid3FormatText::finishExport();
}

void TZIvivid3ASCII::saveSettings(IniFile& ini) const
{
    TZIvivid3FormatText::saveSettings(ini);
    const QString s = QStringLiteral("ASCII");
    ini.writeInteger(s, QStringLiteral("ExportType"), int(m_exportType));
    ini.writeString(s, QStringLiteral("Comma"), CharToStr(m_csvComma));
    ini.writeString(s, QStringLiteral("Quote"), CharToStr(m_csvQuote));
    ini.writeBool(s, QStringLiteral("QuoteStrings"), m_csvQuoteStrings);
    ini.writeInteger(s, QStringLiteral("Spacing"), m_txtSpacing);
    ini.writeBool(s, QStringLiteral("AutoCalcColWidth"), autoCalcColWidth());
    // Erasing the section first keeps lines of a longer former list from staying behind a shorter
    // one.
    ini.eraseSection(QStringLiteral("ALIGN"));
    ini.writeList(QStringLiteral("ALIGN"), QStringLiteral("line"), columnsAlign());
    ini.eraseSection(QStringLiteral("WIDTH"));
    ini.writeList(QStringLiteral("WIDTH"), QStringLiteral("line"), columnsWidth());
}

void TZIvivid3ASCII::loadSettings(const IniFile& ini)
{
    TZIvivid3FormatText::loadSettings(ini);
    const QString s = QStringLiteral("ASCII");
    // The present values serve as defaults, so a missing key changes nothing, and a type outside
    // the range is ignored. The member is set directly because setExportType could also switch the
    // automatic width, which is read on its own below.
    const int type = ini.readInteger(s, QStringLiteral("ExportType"), int(m_exportType));
    if (type >= 0 && type <= int(TZIvividASCIIType::etSYLK))
        m_exportType = TZIvividASCIIType(type);
    m_csvComma = StrToChar(ini.readString(s, QStringLiteral("Comma"), CharToStr(m_csvComma)));
    m_csvQuote = StrToChar(ini.readString(s, QStringLiteral("Quote"), CharToStr(m_csvQuote)));
    m_csvQuoteStrings = ini.readBool(s, QStringLiteral("QuoteStrings"), m_csvQuoteStrings);
    m_txtSpacing = ini.readInteger(s, QStringLiteral("Spacing"), m_txtSpacing);
    setAutoCalcColWidth(ini.readBool(s, QStringLiteral("AutoCalcColWidth"), autoCalcColWidth()));
    setColumnsAlign(ini.readList(QStringLiteral("ALIGN"), QStringLiteral("line")));
    setColumnsWidth(ini.readList(QStringLiteral("WIDTH"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
