#pragma once

#include "export/ZIvivid3.h"

namespace calvenor::exporter {

enum class TQClipboardExportType { etSeparated, etFixed };

// Rows as plain text on the clipboard: separated values (each cell followed by the separator)
// or right-aligned fixed-width columns.
class TZIvivid3Clipboard : public TZIvivid3Memory
{
    Q_OBJECT
public:
    explicit TZIvivid3Clipboard(QObject* parent = nullptr);

    TQClipboardExportType exportType() const { return m_exportType; }
    void setExportType(TQClipboardExportType type);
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

    TQClipboardExportType m_exportType = TQClipboardExportType::etSeparated;
    QChar m_separator;
    int m_spacing = 2;
    QString m_clipboardViewer = QStringLiteral("Clipbrd.exe");
};

} // namespace calvenor::exporter
