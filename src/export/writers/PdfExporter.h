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
// The rows are kept in a temporary file until the last one, so that the columns can be laid
// out on the page's width from the values themselves: no column is narrower than its widest
// number, date, time or word, the width left over goes to the columns whose values would
// wrap, and a value wraps at its blanks only when it cannot fit. Columns that still do not
// fit the page width continue on pages of their own after the first ones, each column group
// with its caption row.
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

    // The width in dots a column's values and caption ask for, padding included: `full` to
    // stand on one line, `piece` for the widest part no line may split (a number, date or time
    // whole, else a word).
    struct Needs
    {
        double full = 0;
        double piece = 0;
    };

    PdfDocument& doc() const;
    // A value that goes on one line whatever its column's width: a number, date or time.
    bool isOneValue(int column, const QString& text) const;
    void measure(const QString& text, const PdfFont& font, bool whole, Needs& needs);
    void layOutColumns();
    void useBand(int band);
    // The lines a text takes in a column of `room` dots at `size`: broken after the last blank
    // that fits, else (a word wider than the page) between characters, at least one character
    // a line.
    QStringList wrap(const QString& text, int size, int room);
    QStringList cellLines(const QString& text, int size, int room);
    void captionRow();
    void dataRow(const QList<Cell>& cells);
    void pageBreak();
    void verticalLines(int top, int bottom);
    void horizontalLine(int y);
    void textLines(const QStringList& lines, const PdfFont& font);
    void spool(const QList<Cell>& cells);
    void drawBand(int band);

    PdfOptions m_options;
    PdfBox m_print;
    int m_y = 0;
    int m_tableTop = 0;
    bool m_captionsShown = false;
    std::vector<Needs> m_needs;
    // The width in dots of every column, and the column groups that fit the page's width.
    std::vector<int> m_widths;
    std::vector<std::pair<int, int>> m_bands; // first column, end column
    int m_band = 0;
    std::vector<int> m_x; // boundaries of the current group's columns
    // Every row, kept on disk until the columns are laid out.
    std::unique_ptr<QTemporaryFile> m_spoolFile;
    std::unique_ptr<QDataStream> m_spool;
    int m_spooledRows = 0;
};

} // namespace calvenor::exporter
