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
    if (m_exportType == ClipboardFormat::Separated)
        return text + m_separator;
    return ExportWriter::padLeft(text, QLatin1Char(' '), m_columns[column].width);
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
    writer()->writeLn(line);
}

void ClipboardExporter::exportRow()
{
    QString line;
    for (int i = 0; i < m_row.count(); ++i)
        line += cell(colValueText(i, true), m_row[i].columnIndex);
    writer()->writeLn(line);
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
