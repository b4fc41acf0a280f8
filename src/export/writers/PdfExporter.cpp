/*
 * Exports a table to PDF in two passes, because column widths depend on every value. While rows
 * arrive, each cell is measured and written to a temporary file; at the end the columns get their
 * widths, are grouped into bands that fit the page side by side, and the file is read once per
 * band to draw it. The drawing methods share m_y, the current height, which falls from the top
 * margin as lines are added, m_tableTop, where the grid starts on the page, and m_x, the column
 * edges of the current band. Text is measured in the document's current font, so setFont() has to
 * come before measuring.
 */
#include "export/writers/PdfExporter.h"

#include "export/ExportFiles.h"

#include "export/ExportTexts.h"
#include "export/writers/PdfDocument.h"
#include "platform/Error.h"

#include <QDataStream>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace calvenor::exporter {

namespace {

// Cuts toward zero to whole dots, so a step of 12.5 becomes 12.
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

// The cast is unchecked: it holds because createWriter() makes a PdfDocument. The writer must
// exist before this is called.
PdfDocument& PdfExporter::doc() const
{
    return static_cast<PdfDocument&>(*writer());
}

// Tells whether a text must stay on one line if the page allows it. A column beyond the known ones
// is judged by its text alone: "2024-01-31 10:05" counts as one value, "10 kg" does not because of
// its letters, and neither does an empty text, which has no digit.
bool PdfExporter::isOneValue(int column, const QString& text) const
{
    if (column < m_columns.count() &&
        (m_columns[column].isNumeric() || m_columns[column].isFormatted()))
        return true;
    // A text of digits without letters is a number, a date or a time too.
    if (text.size() > 64)
        return false;
    bool digits = false;
    for (const QChar ch : text) {
        if (ch.isLetter())
            return false;
        digits = digits || ch.isDigit();
    }
    return digits;
}

// Raises a column's needs to those of this text: full is its width on one line, piece that of its
// longest stretch without a blank. With whole set, blanks do not end a stretch, so both are equal.
// Both include the padding on each side and one dot for rounding: 2500 units at size 10 are 25
// dots, and with a padding of 3 the need is 32. The document's current font must be the one passed
// in.
void PdfExporter::measure(const QString& text, const PdfFont& font, bool whole, Needs& needs)
{
    PdfDocument& d = doc();
    double total = 0, word = 0, widest = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is measured as the one character it stands for.
        if (QChar::isHighSurrogate(c) && i + 1 < length && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const double units = d.charUnits(c);
        total += units;
        if (c <= U' ' && !whole) {
            widest = std::max(widest, word);
            word = 0;
        } else {
            word += units;
        }
    }
    widest = std::max(widest, word);
    const double pad = 2 * PdfDocument::columnWidth(font.size, m_options.colSpacing / 2) + 1;
    needs.full = std::max(needs.full, font.size * total / 1000.0 + pad);
    needs.piece = std::max(needs.piece, font.size * widest / 1000.0 + pad);
}

// Turns the measured needs into m_widths and m_bands. Widths start from what the column asks for,
// then shrink or grow toward the printable width. No step takes a column below its piece, and none
// of the three measures exceeds the page, so each single column fits on a page.
void PdfExporter::layOutColumns()
{
    const PdfFont& font = m_options.dataFont;
    const int size = font.size;
    const int room = std::max(1, m_print.right - m_print.left);
    const int pad = PdfDocument::columnWidth(size, m_options.colSpacing / 2);
    const int count = int(m_columns.count());
    m_needs.resize(std::size_t(count));
    // What the column's width in characters asks for; a number, date or time column is as
    // wide as that many digits, and for a number a group separator every three on top.
    std::vector<int> asked, piece, full;
    for (int i = 0; i < count; ++i) {
        const ExportColumn& c = m_columns[i];
        int w = PdfDocument::columnWidth(size, c.width + m_options.colSpacing);
        if (c.isNumeric() || c.isFormatted()) {
            const int digits = std::max(1, c.width);
            // Seven digits take two separators, as in 1,234,567.
            const int separators = c.isNumeric() ? (digits - 1) / 3 : 0;
            const double units =
                digits * PdfDocument::charWidth(font.baseFont, font.encoding, '0') +
                separators * PdfDocument::charWidth(font.baseFont, font.encoding, ',');
            w = std::max(w, trunc(size * units / 1000.0) + 2 * pad + 1);
        }
        const Needs& n = m_needs[std::size_t(i)];
        piece.push_back(std::min(room, int(std::ceil(n.piece))));
        full.push_back(std::min(room, std::max(piece.back(), int(std::ceil(n.full)))));
        asked.push_back(std::min(w, room));
    }
    // The asked width, no narrower than the widest piece no line may split.
    m_widths.clear();
    long total = 0, totalPieces = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(i);
        m_widths.push_back(std::max(piece[k], asked[k]));
        total += m_widths.back();
        totalPieces += piece[k];
    }
    if (total > room) {
        // Too wide for the page: first the room no value uses goes.
        total = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t k = std::size_t(i);
            // Only columns wider than their longest value shrink here, so no text has to wrap
            // because of this step.
            m_widths[k] = std::max(piece[k], std::min(m_widths[k], full[k]));
            total += m_widths[k];
        }
    }
    if (total > room && totalPieces <= room) {
        // Still too wide while its pieces fit: the columns that can wrap give up width, each
        // in proportion to what it may give.
        const long excess = total - room, slack = total - totalPieces;
        long taken = 0;
        for (int i = 0; i < count && taken < excess; ++i) {
            // Since the pieces fit, slack is at least excess and above zero. Shares are rounded up
            // and the last one is capped, so the total ends exactly at room. For widths 300, 200,
            // 100 with pieces 100, 200, 50 and room 500, the excess is 100 and the slack 250: the
            // columns give 80, 0 and 20.
            const std::size_t k = std::size_t(i);
            const long may = m_widths[k] - piece[k];
            long give = (may * excess + slack - 1) / slack;
            give = std::min({give, may, excess - taken});
            m_widths[k] -= int(give);
            taken += give;
        }
    } else if (total < room) {
        // Width to spare: to the columns whose values would wrap, in proportion to their need.
        const long spare = room - total;
        long wanted = 0;
        for (int i = 0; i < count; ++i)
            wanted += std::max(0, full[std::size_t(i)] - m_widths[std::size_t(i)]);
        long given = 0;
        for (int i = 0; i < count && wanted > 0; ++i) {
            const std::size_t k = std::size_t(i);
            const long want = std::max(0, full[k] - m_widths[k]);
            // When the spare width covers all wants, each column gets its full width and the table
            // may stay narrower than the page. Otherwise it is shared out and rounded down: 100
            // spare dots for three wants of 100 give 33 each, and the dot left over goes to the
            // first column below.
            const long give = wanted <= spare ? want : want * spare / wanted;
            m_widths[k] += int(give);
            given += give;
        }
        // What rounding kept back, a dot each, so that the table fills the page.
        for (int i = 0; i < count && wanted > spare && given < spare; ++i)
            if (m_widths[std::size_t(i)] < full[std::size_t(i)]) {
                ++m_widths[std::size_t(i)];
                ++given;
            }
    }
    // A band is a range of columns, its end not included. Three columns of 200 in a room of 500
    // give the bands 0 to 2 and 2 to 3. The test i > first keeps a band from being empty, and the
    // last one is added even when there are no columns.
    m_bands.clear();
    int first = 0, used = 0;
    for (int i = 0; i < count; ++i) {
        if (i > first && used + m_widths[std::size_t(i)] > room) {
            m_bands.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += m_widths[std::size_t(i)];
    }
    m_bands.emplace_back(first, count);
}

// Makes the column edges of one band, one more than it has columns: column i lies between m_x[i -
// first] and m_x[i - first + 1]. Must run before anything of the band is drawn.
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
    // The stream is dropped before the file it points to.
    m_spool.reset();
    m_spoolFile.reset();
    m_needs.assign(std::size_t(m_columns.count()), Needs());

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
    // Taken after the header, which may have moved on to another page, so that the grid starts
    // below it.
    m_tableTop = m_y;
    for (const PdfFont* f : {&m_options.dataFont, &m_options.captionFont, &m_options.headerFont,
                             &m_options.footerFont})
        d.addFont(*f);

    m_spoolFile = std::make_unique<QTemporaryFile>();
    if (!m_spoolFile->open())
        throw Error(exportText(ExportText::CannotCreateFile,
                               {m_spoolFile->fileName(), m_spoolFile->errorString()}));
    m_spool = std::make_unique<QDataStream>(m_spoolFile.get());
}

// Draws lines downwards from m_y and leaves m_y on the last baseline. With a row spacing of 1 and
// size 10 the step is 15 dots. A line whose baseline would fall below the bottom margin starts a
// new page, where the colours are set again because a page's content begins with the default ones.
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
    // A line is centred on its path, so the ends reach half a line width further and close the
    // corners with the horizontal lines.
    const double half = m_options.gridLineWidth / 2.0;
    for (const int x : m_x)
        doc().drawLine(m_options.gridLineColor, x, top + half, x, bottom - half);
}

// Breaks text into lines for a room in dots, working on whole code points so that no surrogate
// pair is split. With room for five equal characters, "abc defg" overflows at e: the cut goes
// after the blank, giving "abc ", and d is carried into the next line, "defg". The result has at
// least one line, an empty one for an empty text.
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
        // The first character of a line is accepted at any width; otherwise one wider than the
        // room would never be placed.
        if (i > start && width + w > room) {
            // After the last blank of the line when there is one, else between characters.
            const qsizetype cut = blank >= start ? blank + 1 : i;
            lines.append(QString::fromUcs4(chars.data() + start, cut - start));
            // The blanks where a line breaks are the line break.
            start = cut;
            while (start <= i && chars[std::size_t(start)] <= U' ')
                ++start;
            blank = -1;
            width = 0;
            for (qsizetype k = start; k < i; ++k)
                width += widths[std::size_t(k)];
            // The character that overflowed was itself a blank and has been dropped with the
            // break.
            if (start > i)
                continue;
        }
        width += w;
        if (chars[std::size_t(i)] <= U' ') // control characters show as blanks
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

// Draws the captions between two horizontal lines and leaves m_y on the lower one. With a row
// spacing of 1 and size 10, two caption lines starting from 700 have their baselines at 685 and
// 665 and the lower line at 660. The caption font stays current, so data drawn next must set its
// own.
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
    // Drawn with the rows, once the columns are laid out.
    m_captionsShown = true;
    // Only measures: charUnits() goes by the current font. Captions may break at blanks, hence
    // whole is false.
    doc().setFont(m_options.captionFont);
    for (int i = 0; i < int(m_columns.count()); ++i)
        measure(captionText(i), m_options.captionFont, false, m_needs[std::size_t(i)]);
}

void PdfExporter::pageBreak()
{
    // The grid of the old page has to be finished first, while its content is still open and
    // m_tableTop still belongs to it. m_y must be on the last row's lower line.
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

// Draws the current band's part of a row, from the line above it at m_y to the line below it. The
// row is drawn line by line across all columns, not cell by cell, so that a page break in a tall
// row moves every column at once.
void PdfExporter::dataRow(const QList<Cell>& cells)
{
    PdfDocument& d = doc();
    const int s = m_options.dataFont.size;
    const double r = m_options.rowSpacing;
    const int above = trunc((r / 2 + 1) * s), below = trunc(s * r / 2);
    if (m_y - trunc((r + 1) * s) < m_print.bottom)
        pageBreak();
    // Set after a possible page break, because the caption row leaves its own font behind.
    d.setFont(m_options.dataFont);
    m_y -= above;
    const int pad = PdfDocument::columnWidth(s, m_options.colSpacing / 2);
    const auto [first, end] = m_bands[std::size_t(m_band)];
    // A value wider than its column goes on as many lines as it needs; nothing is cut.
    // A value that fits keeps the runs and width it was measured with.
    std::vector<QStringList> lines;
    std::vector<QList<PdfTextRun>> oneLine;
    std::vector<int> oneLineWidth;
    int count = 1;
    for (int i = first; i < end && i < cells.size(); ++i) {
        const int left = m_x[std::size_t(i - first)], right = m_x[std::size_t(i - first + 1)];
        const int room = right - left - 2 * pad;
        QList<PdfTextRun> runs = d.runs(cells[i].text);
        const int width = d.textWidth(runs, s);
        if (width <= room) {
            lines.push_back({cells[i].text});
            oneLine.push_back(std::move(runs));
        } else {
            lines.push_back(wrap(cells[i].text, s, std::max(1, room)));
            // An empty entry marks a wrapped value, whose lines are split into runs and measured
            // one at a time when drawn.
            oneLine.emplace_back();
        }
        oneLineWidth.push_back(width);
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
            // Painted before the text, which it would otherwise cover, and also in columns whose
            // text has already ended, so that the colour fills the whole height of a tall row.
            if (cell.background != clWhite)
                d.fillRect(cell.background, left, m_y - s * r / 2, right - left,
                           (r + 1) * s - m_options.gridLineWidth / 2.0);
            const QStringList& parts = lines[std::size_t(i - first)];
            if (k >= parts.size())
                continue;
            const std::size_t at = std::size_t(i - first);
            const bool measured = !oneLine[at].isEmpty();
            const QList<PdfTextRun> runs = measured ? oneLine[at] : d.runs(parts[k]);
            const int width = measured ? oneLineWidth[at] : d.textWidth(runs, s);
            int x = left + pad;
            // In a column 100 dots wide with a padding of 3, a text of 40 starts 30 dots from the
            // left edge when centred and 57 when aligned right.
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

// Appends one row: the cell count, then text, alignment, colour and background of each cell.
// drawBand() reads the fields in this order and these integer sizes, so both must change together.
// The row is counted only once it was written without an error.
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
    // Needed for measuring, as the captions were measured in their own font.
    doc().setFont(m_options.dataFont);
    for (int i = 0; i < m_row.count(); ++i) {
        Cell cell;
        cell.text = colValueText(i, true);
        cell.align = i < m_columns.count() ? m_columns[i].align : ColumnAlignment::Left;
        ExportFont font;
        // Preset so that a colour cellParams() leaves alone stays that of the data font.
        font.color = m_options.dataFont.color;
        if (cellParams(m_recordCounter, i, cell.text, cell.align, font, cell.background))
            cell.color = font.color;
        else
            cell.color = m_options.dataFont.color;
        // Measures the text exactly as it is spooled. Cells beyond the known columns are spooled
        // too, but belong to no band and are not drawn.
        if (i < int(m_needs.size()))
            measure(cell.text, m_options.dataFont, isOneValue(i, cell.text),
                    m_needs[std::size_t(i)]);
        cells.append(cell);
    }
    spool(cells);
}

// Draws all rows for one band of columns. The first band goes on below the header on the page
// already open. Whole rows are read each time, since cells are found by their column number, and
// dataRow() picks those of the band.
void PdfExporter::drawBand(int band)
{
    PdfDocument& d = doc();
    useBand(band);
    if (band > 0) {
        // The column groups that did not fit beside the first, each from a page of its own.
        d.startPage();
        d.setStrokeColor(m_options.gridLineColor);
        m_y = m_print.top;
        m_tableTop = m_print.top;
    }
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
        if (row == 0 && band > 0 && !m_captionsShown)
            horizontalLine(m_y);
        dataRow(cells);
    }
    // With m_y still at the top margin nothing was drawn on this page, so there is no grid to
    // close.
    if (m_y != m_print.top)
        verticalLines(m_tableTop, m_y);
}

void PdfExporter::finishExport()
{
    PdfDocument& d = doc();
    // After a failure the file is given up: only what was opened is released.
    if (!std::current_exception()) {
        layOutColumns();
        for (int band = 0; band < int(m_bands.size()); ++band)
            drawBand(band);
        // The footer follows directly below the last band's table, or on a new page when it runs
        // out of room.
        textLines(footer(), m_options.footerFont);
        d.endDocument();
    }
    m_spool.reset();
    m_spoolFile.reset();
    FormattedExporter::finishExport();
}

} // namespace calvenor::exporter
