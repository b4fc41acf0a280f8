#include "export/writers/ClipboardExporter.h"

#include "export/ExportUtil.h"
#include "export/ExportWriter.h"

namespace calvenor::exporter {

ClipboardExporter::ClipboardExporter(QObject* parent)
    : MemoryExporter(parent), m_separator(listSeparator(locale()))
{
}

void ClipboardExporter::setExportType(ClipboardFormat type)
{
    m_exportType = type;
    setAutoCalcColWidth(type == ClipboardFormat::Fixed);
}

QString ClipboardExporter::cell(const QString& text, int column) const
{
    if (m_exportType == ClipboardFormat::Separated) {
        // A value holding the separator, a double quote or a line break is quoted, its quotes
        // doubled, so that a reader splits the line back into the same values.
        const bool quote = text.contains(m_separator) || text.contains(QLatin1Char('"')) ||
                           text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
        if (!quote)
            return text + m_separator;
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"') + m_separator;
    }
    return ExportWriter::padLeft(text, QLatin1Char(' '), m_columns[column].width);
}

void ClipboardExporter::writeLine(QString line)
{
    // No separator after the last value: it would read as one more, empty, value.
    if (m_exportType == ClipboardFormat::Separated && !line.isEmpty())
        line.chop(1);
    writer()->writeLn(line);
}

void ClipboardExporter::startExport()
{
    MemoryExporter::startExport();
    setAutoCalcColWidth(m_exportType == ClipboardFormat::Fixed);
    ExportWriter& w = *writer();
    if (!title().isEmpty())
        w.writeLn(title());
    if (!header().isEmpty()) {
        for (const QString& line : header())
            w.writeLn(line);
        w.emptyLine();
    }
}

void ClipboardExporter::exportCaptions()
{
    QString line;
    for (int i = 0; i < m_columns.count(); ++i)
        line += cell(captionText(i), i);
    writeLine(line);
}

void ClipboardExporter::exportRow()
{
    QString line;
    for (int i = 0; i < m_row.count(); ++i)
        line += cell(colValueText(i, true), m_row[i].columnIndex);
    writeLine(line);
}

void ClipboardExporter::finishExport()
{
    if (!footer().isEmpty()) {
        ExportWriter& w = *writer();
        for (const QString& line : footer())
            w.writeLn(line);
        w.emptyLine();
    }
    MemoryExporter::finishExport();
}

} // namespace calvenor::exporter
