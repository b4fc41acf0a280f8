/*
 * Turns captions and rows into plain text lines through one shared helper, cell(), so a caption
 * and the values below it get the same separator or the same padding. The base class starts first,
 * before the writer is used for the title and header, and it finishes last, after the footer.
 */
#include "export/ZIvivid3Clipboard.h"

#include "export/ZIvivid3Common.h"

namespace calvenor::exporter {

TZIvivid3Clipboard::TZIvivid3Clipboard(QObject* parent)
    : TZIvivid3Memory(parent), m_separator(ListSeparator(locale()))
{
}

void TZIvivid3Clipboard::setExportType(TQClipboardExportType type)
{
    m_exportType = type;
    setAutoCalcColWidth(type == TQClipboardExportType::etFixed);
}

QString TZIvivid3Clipboard::cell(const QString& text, int column) const
{
    // The separator follows the last cell too: "a" and "b" with ';' give "a;b;".
    if (m_exportType == TQClipboardExportType::etSeparated)
        return text + m_separator;
    return TZIvividWriter::padLeft(text, QLatin1Char(' '), m_columns[column].width);
}

void TZIvivid3Clipboard::startExport()
{
    TZIvivid3Memory::startExport();
    setAutoCalcColWidth(m_exportType == TQClipboardExportType::etFixed);
    TZIvividWriter& w = *writer();
    if (!title().isEmpty())
        w.writeLn(title());
    if (!header().isEmpty()) {
        for (const QString& line : header())
            w.writeLn(line);
        // Only a header is followed by a blank line; a title alone is not.
        w.emptyLine();
    }
}

void TZIvivid3Clipboard::exportCaptions()
{
    QString line;
    for (int i = 0; i < m_columns.count(); ++i)
        line += cell(captionText(i), i);
    writer()->writeLn(line);
}

void TZIvivid3Clipboard::exportRow()
{
    QString line;
    // The width comes from the entry's own columnIndex, not from its position in the row.
    for (int i = 0; i < m_row.count(); ++i)
        line += cell(colValueText(i, true), m_row[i].columnIndex);
    writer()->writeLn(line);
}

void TZIvivid3Clipboard::finishExport()
{
    if (!footer().isEmpty()) {
        TZIvividWriter& w = *writer();
        for (const QString& line : footer())
            w.writeLn(line);
        w.emptyLine();
    }
    TZIvivid3Memory::finishExport();
}

} // namespace calvenor::exporter
