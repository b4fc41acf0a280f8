#include "export/writers/PdfExporter.h"

#include "export/ExportFiles.h"

#include "export/ExportTexts.h"
#include "export/writers/PdfDocument.h"
#include "platform/Error.h"

#include <QDataStream>
#include <QTemporaryFile>

#include <cmath>
#include <string>

namespace calvenor::exporter {

namespace {

int trunc(double v)
{
    return int(std::trunc(v));
}

} // namespace

PdfExporter::PdfExporter(QObject* parent) : FormattedExporter(parent) {}

PdfExporter::~PdfExporter() = default;

std::unique_ptr<ExportWriter> PdfExporter::createWriter(QIODevice* device)
{
    return std::make_unique<PdfDocument>(*this, device);
}

PdfDocument& PdfExporter::doc() const
{
    return static_cast<PdfDocument&>(*writer());
}

void PdfExporter::layOutBands()
{
    const PdfFont& font = m_options.dataFont;
    const int size = font.size;
    const int room = std::max(1, m_print.right - m_print.left);
    const int pad = PdfDocument::columnWidth(size, m_options.colSpacing / 2);
    m_widths.clear();
    m_bands.clear();
    for (const ExportColumn& c : m_columns) {
        int w = PdfDocument::columnWidth(size, c.width + m_options.colSpacing);
        if (c.isNumeric() || c.isFormatted()) {
            // Numbers, dates and times are mostly digits, wider than the average character:
            // as many digits as the column is wide, and for a number a group separator every
            // three on top.
            const int digits = std::max(1, c.width);
            const int separators = c.isNumeric() ? (digits - 1) / 3 : 0;
            const double units =
                digits * PdfDocument::charWidth(font.baseFont, font.encoding, '0') +
                separators * PdfDocument::charWidth(font.baseFont, font.encoding, ',');
            w = std::max(w, trunc(size * units / 1000.0) + 2 * pad + 1);
        }
        m_widths.push_back(std::min(w, room)); // a column never runs past the page
    }
    int first = 0, used = 0;
    for (int i = 0; i < int(m_widths.size()); ++i) {
        if (i > first && used + m_widths[std::size_t(i)] > room) {
            m_bands.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += m_widths[std::size_t(i)];
    }
    m_bands.emplace_back(first, int(m_widths.size()));
}

void PdfExporter::useBand(int band)
{
    m_band = band;
    m_x.assign(1, m_print.left);
    for (int i = m_bands[std::size_t(band)].first; i < m_bands[std::size_t(band)].second; ++i)
        m_x.push_back(m_x.back() + m_widths[std::size_t(i)]);
}

void PdfExporter::startExport()
{
    FormattedExporter::startExport();
    const PdfPageOptions& page = m_options.page;
    m_print = page.printBox();
    m_y = m_print.top;
    m_tableTop = m_print.top;
    m_captionsShown = false;
    m_spooledRows = 0;
    m_spool.reset();
    m_spoolFile.reset();
    layOutBands();
    useBand(0);

    PdfDocument& d = doc();
    d.mediaBox = PdfBox{0, 0, page.widthDots(), page.heightDots()};
    d.trimBox = m_print;
    d.beginDocument();
    d.startPage();
    d.lineWidth = m_options.gridLineWidth;
    d.lineSpacing = m_options.rowSpacing;
    d.setStrokeColor(m_options.gridLineColor);
    textLines(header(), m_options.headerFont);
    if (!header().isEmpty())
        m_y -= trunc(m_options.rowSpacing * m_options.headerFont.size / 2);
    m_tableTop = m_y;
    for (const PdfFont* f : {&m_options.dataFont, &m_options.captionFont, &m_options.headerFont,
                             &m_options.footerFont})
        d.addFont(*f);

    if (m_bands.size() > 1) {
        m_spoolFile = std::make_unique<QTemporaryFile>();
        if (!m_spoolFile->open())
            throw Error(exportText(ExportText::CannotCreateFile,
                                   {m_spoolFile->fileName(), m_spoolFile->errorString()}));
        m_spool = std::make_unique<QDataStream>(m_spoolFile.get());
    }
}

void PdfExporter::textLines(const QStringList& lines, const PdfFont& font)
{
    if (lines.isEmpty())
        return;
    PdfDocument& d = doc();
    d.setFont(font);
    const int step = trunc((m_options.rowSpacing / 2 + 1) * font.size);
    for (const QString& line : lines) {
        m_y -= step;
        if (m_y < m_print.bottom) {
            d.startPage();
            d.setFillColor(font.color);
            d.setStrokeColor(m_options.gridLineColor);
            m_y = m_print.top - step;
        }
        d.drawText(m_print.left, m_y, d.runs(line), font.color);
    }
}

void PdfExporter::horizontalLine(int y)
{
    doc().drawLine(m_options.gridLineColor, m_x.front(), y, m_x.back(), y);
}

void PdfExporter::verticalLines(int top, int bottom)
{
    const double half = m_options.gridLineWidth / 2.0;
    for (const int x : m_x)
        doc().drawLine(m_options.gridLineColor, x, top + half, x, bottom - half);
}

QStringList PdfExporter::wrap(const QString& text, int size, int room)
{
    PdfDocument& d = doc();
    const QList<uint> ucs4 = text.toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    std::vector<double> widths;
    widths.reserve(std::size_t(chars.size()));
    for (const char32_t c : chars)
        widths.push_back(size * d.charUnits(c) / 1000.0);
    QStringList lines;
    qsizetype start = 0, blank = -1;
    double width = 0;
    const qsizetype length = qsizetype(chars.size());
    for (qsizetype i = 0; i < length; ++i) {
        const double w = widths[std::size_t(i)];
        if (i > start && width + w > room) {
            // After the last blank of the line when there is one, else between characters.
            const qsizetype cut = blank >= start ? blank + 1 : i;
            lines.append(QString::fromUcs4(chars.data() + start, cut - start));
            // The blanks where a line breaks are the line break.
            start = cut;
            while (start <= i && chars[std::size_t(start)] == U' ')
                ++start;
            blank = -1;
            width = 0;
            for (qsizetype k = start; k < i; ++k)
                width += widths[std::size_t(k)];
            if (start > i)
                continue;
        }
        width += w;
        if (chars[std::size_t(i)] == U' ')
            blank = i;
    }
    lines.append(QString::fromUcs4(chars.data() + start, length - start));
    return lines;
}

QStringList PdfExporter::cellLines(const QString& text, int size, int room)
{
    PdfDocument& d = doc();
    if (d.textWidth(d.runs(text), size) <= room)
        return {text};
    return wrap(text, size, std::max(1, room));
}

void PdfExporter::captionRow()
{
    PdfDocument& d = doc();
    const PdfFont& font = m_options.captionFont;
    d.setFont(font);
    horizontalLine(m_y);
    const double r = m_options.rowSpacing;
    const int lineStep = trunc((r / 2 + 1) * font.size) + trunc(font.size * r / 2);
    m_y -= trunc((r / 2 + 1) * font.size);
    const int pad = PdfDocument::columnWidth(font.size, m_options.colSpacing / 2);
    const auto [first, end] = m_bands[std::size_t(m_band)];
    // A caption wider than its column goes on as many lines as it needs.
    int lines = 1;
    for (int i = first; i < end; ++i) {
        const int left = m_x[std::size_t(i - first)], right = m_x[std::size_t(i - first + 1)];
        const QStringList parts = cellLines(captionText(i), font.size, right - left - 2 * pad);
        for (qsizetype k = 0; k < parts.size(); ++k)
            d.drawText(left + pad, m_y - int(k) * lineStep, d.runs(parts[k]), font.color);
        lines = std::max(lines, int(parts.size()));
    }
    m_y -= (lines - 1) * lineStep;
    m_y -= trunc(font.size * r / 2);
    horizontalLine(m_y);
}

void PdfExporter::exportCaptions()
{
    m_captionsShown = true;
    captionRow();
}

void PdfExporter::pageBreak()
{
    verticalLines(m_tableTop, m_y);
    m_y = m_print.top;
    m_tableTop = m_print.top;
    PdfDocument& d = doc();
    d.startPage();
    d.setFillColor(m_options.dataFont.color);
    d.setStrokeColor(m_options.gridLineColor);
    // Every page starts with the caption row.
    if (m_captionsShown)
        captionRow();
    else
        horizontalLine(m_y);
}

void PdfExporter::dataRow(const QList<Cell>& cells)
{
    PdfDocument& d = doc();
    const int s = m_options.dataFont.size;
    const double r = m_options.rowSpacing;
    const int above = trunc((r / 2 + 1) * s), below = trunc(s * r / 2);
    if (m_y - trunc((r + 1) * s) < m_print.bottom)
        pageBreak();
    d.setFont(m_options.dataFont);
    m_y -= above;
    const int pad = PdfDocument::columnWidth(s, m_options.colSpacing / 2);
    const auto [first, end] = m_bands[std::size_t(m_band)];
    // A value wider than its column goes on as many lines as it needs; nothing is cut.
    std::vector<QStringList> lines;
    int count = 1;
    for (int i = first; i < end && i < cells.size(); ++i) {
        const int left = m_x[std::size_t(i - first)], right = m_x[std::size_t(i - first + 1)];
        lines.push_back(cellLines(cells[i].text, s, right - left - 2 * pad));
        count = std::max(count, int(lines.back().size()));
    }
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            // The next line of a tall row; the row goes on on the next page when the line
            // does not fit above the bottom margin.
            if (m_y - above - below < m_print.bottom) {
                m_y -= below;
                horizontalLine(m_y);
                pageBreak();
                d.setFont(m_options.dataFont);
                m_y -= above;
            } else {
                m_y -= above + below;
            }
        }
        for (int i = first; i < end && i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            const int left = m_x[std::size_t(i - first)], right = m_x[std::size_t(i - first + 1)];
            if (cell.background != clWhite)
                d.fillRect(cell.background, left, m_y - s * r / 2, right - left,
                           (r + 1) * s - m_options.gridLineWidth / 2.0);
            const QStringList& parts = lines[std::size_t(i - first)];
            if (k >= parts.size())
                continue;
            const QList<PdfTextRun> runs = d.runs(parts[k]);
            const int width = d.textWidth(runs, s);
            int x = left + pad;
            if (cell.align == ColumnAlignment::Center)
                x += (right - left - 2 * pad - width) / 2;
            else if (cell.align == ColumnAlignment::Right)
                x = right - pad - width;
            d.drawText(x, m_y, runs, cell.color);
        }
    }
    m_y -= below;
    horizontalLine(m_y);
}

void PdfExporter::spool(const QList<Cell>& cells)
{
    QDataStream& out = *m_spool;
    out << qint32(cells.size());
    for (const Cell& c : cells)
        out << c.text << qint32(c.align) << quint32(c.color) << quint32(c.background);
    if (out.status() != QDataStream::Ok)
        throw Error(exportText(ExportText::CannotWriteFile,
                               {m_spoolFile->fileName(), m_spoolFile->errorString()}));
    ++m_spooledRows;
}

void PdfExporter::exportRow()
{
    QList<Cell> cells;
    cells.reserve(m_row.count());
    for (int i = 0; i < m_row.count(); ++i) {
        Cell cell;
        cell.text = colValueText(i, true);
        cell.align = i < m_columns.count() ? m_columns[i].align : ColumnAlignment::Left;
        ExportFont font;
        font.color = m_options.dataFont.color;
        if (cellParams(m_recordCounter, i, cell.text, cell.align, font, cell.background))
            cell.color = font.color;
        else
            cell.color = m_options.dataFont.color;
        cells.append(cell);
    }
    dataRow(cells);
    if (m_spool)
        spool(cells);
}

void PdfExporter::finishExport()
{
    PdfDocument& d = doc();
    if (m_y != m_print.top)
        verticalLines(m_tableTop, m_y);
    // The column groups that did not fit beside the first, each from a page of its own.
    for (int band = 1; band < int(m_bands.size()); ++band) {
        useBand(band);
        d.startPage();
        d.setStrokeColor(m_options.gridLineColor);
        m_y = m_print.top;
        m_tableTop = m_print.top;
        if (m_captionsShown)
            captionRow();
        rewindTemporary(*m_spoolFile, m_spoolFile->fileName());
        for (int row = 0; row < m_spooledRows; ++row) {
            qint32 count = 0;
            *m_spool >> count;
            QList<Cell> cells(count);
            for (Cell& c : cells) {
                qint32 align = 0;
                quint32 color = 0, background = 0;
                *m_spool >> c.text >> align >> color >> background;
                c.align = ColumnAlignment(align);
                c.color = color;
                c.background = background;
            }
            if (m_spool->status() != QDataStream::Ok)
                throw Error(exportText(ExportText::CannotWriteFile,
                                       {m_spoolFile->fileName(), m_spoolFile->errorString()}));
            if (row == 0 && !m_captionsShown)
                horizontalLine(m_y);
            dataRow(cells);
        }
        if (m_y != m_print.top)
            verticalLines(m_tableTop, m_y);
    }
    textLines(footer(), m_options.footerFont);
    d.endDocument();
    m_spool.reset();
    m_spoolFile.reset();
    FormattedExporter::finishExport();
}

} // namespace calvenor::exporter
