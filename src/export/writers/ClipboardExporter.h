#pragma once

#include "export/MemoryExporter.h"

namespace calvenor::exporter {

enum class ClipboardFormat
{
    Separated,
    Fixed
};

// Rows as plain text on the clipboard: separated values (quoted where a value holds the
// separator, a quote or a line break) or right-aligned fixed-width columns.
class ClipboardExporter : public MemoryExporter
{
    Q_OBJECT
public:
    explicit ClipboardExporter(QObject* parent = nullptr);

    ClipboardFormat exportType() const { return m_exportType; }
    void setExportType(ClipboardFormat type);
    QChar separator() const { return m_separator; }
    void setSeparator(QChar c) { m_separator = c; }
    // Kept with the settings; the fixed layout puts no gap between cells.
    int spacing() const { return m_spacing; }
    void setSpacing(int v) { m_spacing = v; }
    const QString& clipboardViewer() const { return m_clipboardViewer; }
    void setClipboardViewer(const QString& v) { m_clipboardViewer = v; }

protected:
    void startExport() override;
    void exportCaptions() override;
    void exportRow() override;
    void finishExport() override;

private:
    QString cell(const QString& text, int column) const;
    void writeLine(QString line);

    ClipboardFormat m_exportType = ClipboardFormat::Separated;
    QChar m_separator;
    int m_spacing = 2;
    QString m_clipboardViewer = QStringLiteral("Clipbrd.exe");
};

} // namespace calvenor::exporter
