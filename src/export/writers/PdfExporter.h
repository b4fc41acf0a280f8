#pragma once

#include "export/FormattedExporter.h"
#include "export/writers/PdfOptions.h"

#include <QList>

#include <memory>
#include <vector>

class QDataStream;
class QTemporaryFile;

namespace calvenor::exporter {

class PdfDocument;
struct PdfTextRun;

// The rows as a ruled table in a PDF file: optional header lines, the caption row at the top
// of every page, one line per record, optional footer lines, in the standard fonts of the
// options; characters a font's encoding cannot show are written with an embedded Unicode font.
// Columns that do not fit the page width continue on pages of their own after the first ones,
// each column group with its caption row.
class PdfExporter : public FormattedExporter
{
    Q_OBJECT
public:
    explicit PdfExporter(QObject* parent = nullptr);
    ~PdfExporter() override;

    PdfOptions& options() { return m_options; }
    const PdfOptions& options() const { return m_options; }
    void setOptions(const PdfOptions& options) { m_options = options; }

    // Text goes into the file as it is: the document escapes what a PDF string needs.
    QString escapeText(const QString& text) const override { return text; }

protected:
    std::unique_ptr<ExportWriter> createWriter(QIODevice* device) override;
    void startExport() override;
    void exportCaptions() override;
    void exportRow() override;
    void finishExport() override;

private:
    struct Cell
    {
        QString text;
        ColumnAlignment align = ColumnAlignment::Left;
        ExportColor color = clBlack;
        ExportColor background = clWhite;
    };

    PdfDocument& doc() const;
    void layOutBands();
    void useBand(int band);
    // The lines a text takes in a column of `room` dots at `size`: broken after the last blank
    // that fits, else between characters, at least one character a line.
    QStringList wrap(const QString& text, int size, int room);
    QStringList cellLines(const QString& text, int size, int room);
    void captionRow();
    void dataRow(const QList<Cell>& cells);
    void pageBreak();
    void verticalLines(int top, int bottom);
    void horizontalLine(int y);
    void textLines(const QStringList& lines, const PdfFont& font);
    void spool(const QList<Cell>& cells);

    PdfOptions m_options;
    PdfBox m_print;
    int m_y = 0;
    int m_tableTop = 0;
    bool m_captionsShown = false;
    // The width in dots of every column, and the column groups that fit the page's width.
    std::vector<int> m_widths;
    std::vector<std::pair<int, int>> m_bands; // first column, end column
    int m_band = 0;
    std::vector<int> m_x; // boundaries of the current group's columns
    // Rows of the groups after the first, kept on disk until the first group is done.
    std::unique_ptr<QTemporaryFile> m_spoolFile;
    std::unique_ptr<QDataStream> m_spool;
    int m_spooledRows = 0;
};

} // namespace calvenor::exporter
