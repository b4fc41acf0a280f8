/*
 * Exports grid records as cards: two output columns, caption and value, with one row per field.
 * buildCardMap first gives each chosen record a cell position and works out the table's size;
 * prepare then sizes the table, lays the background, and writes cards and separators over it. The
 * two methods depend on the same layout numbers: the steps used to place cards are assumed again
 * when separators are drawn.
 */
#include "sqledit/gridexport/CardViewWalker.h"

#include <algorithm>

namespace calvenor::sqledit {

// --- card view ------------------------------------------------------------------------------

void CardViewWalker::buildCardMap()
{
    m_cards.clear();
    m_separatorRows.clear();
    const int rowsPerCard = m_view.columnCount();
    std::vector<int> records;
    for (int i = 0; i < m_view.rowCount(); ++i) {
        if (m_saveAll || m_view.rowSelected(i))
            records.push_back(i);
    }
    const int perColumn = std::max(m_view.cardsPerColumn(), 1);
    if (!m_view.cardLayoutVertical()) {
        // Cards run down a column, then on to the next. The step of 4 covers caption, value and
        // two separator columns; row and column 0 are margin. Three fields, two cards a column and
        // three records give (1,1), (1,5) and (5,1) in 8 columns by 9 rows.
        int col = 1, row = 1, inColumn = 0, maxRow = 0;
        for (int record : records) {
            if (inColumn == perColumn) {
                col += 4;
                row = 1;
                inColumn = 0;
            }
            m_cards.push_back({col, row, record});
            row += rowsPerCard + 1;
            maxRow = std::max(maxRow, row);
            ++inColumn;
        }
        m_rows = maxRow;
        m_cols = m_cards.empty() ? 0 : col + 3;
    } else {
        // Here cards run across and cardsPerColumn limits a row. The step of 3 covers caption,
        // value and a gap; a new row of cards skips two separator rows. The same three records
        // land on (1,1), (4,1) and (1,6), in 8 columns by 10 rows.
        int col = 1, row = 1, inRow = 0, lastCol = 0;
        bool fixed = false;
        for (int record : records) {
            if (inRow == perColumn) {
                // The width comes from the first full row, since col starts again at 1 after it.
                if (!fixed) {
                    lastCol = col;
                    fixed = true;
                }
                m_separatorRows.push_back(row + rowsPerCard);
                row += rowsPerCard + 2;
                col = 1;
                inRow = 0;
            }
            m_cards.push_back({col, row, record});
            col += 3;
            ++inRow;
        }
        if (!fixed)
            lastCol = col;
        m_cols = m_cards.empty() ? 0 : lastCol + 1;
        m_rows = m_cards.empty() ? 0 : row + rowsPerCard + 1;
    }
}

void CardViewWalker::prepare()
{
    passSeparators();
    buildCardMap();
    GridCellStyle base = framelessStyle();
    m_writer->setBaseStyle(base);
    const GridStyleParams bg = m_view.backgroundParams();
    const int background = m_writer->addStyle(applyParams(base, bg));
    GridCellStyle sepA = applyParams(base, bg), sepB = applyParams(base, bg);
    const bool vertical = m_view.cardLayoutVertical();
    const int sepWidth = 2;
    // The line is split between two neighbouring cells and meets on their shared edge; an odd
    // width would give the extra pixel to sepA.
    sepA.borders[vertical ? GridCellStyle::Up : GridCellStyle::Right].width = (sepWidth + 1) / 2;
    sepB.borders[vertical ? GridCellStyle::Down : GridCellStyle::Left].width = sepWidth / 2;
    const int separatorFirst = m_writer->addStyle(sepA);
    const int separatorSecond = m_writer->addStyle(sepB);
    if (m_cols < 1 || m_rows < 1)
        return;
    m_writer->setTableSize(m_cols, m_rows, false);
    for (int c = 0; c < m_cols; ++c) {
        for (int r = 0; r < m_rows; ++r)
            m_writer->applyStyleIndex(c, r, background);
    }
    const int rowsPerCard = m_view.columnCount();
    int captionWidth = m_view.captionWidth();
    // Without a width from the view, it is 7 per character of the longest caption plus 3: ten
    // characters give 73, and a card 200 wide leaves 127 for the value.
    if (captionWidth <= 0) {
        for (int i = 0; i < rowsPerCard; ++i)
            captionWidth = std::max(captionWidth, int(m_view.caption(i).size()) * 7);
        captionWidth += 3;
    }
    for (const PlacedCard& card : m_cards) {
        for (int k = 0; k < rowsPerCard; ++k) {
            // Captions go by the position k; styles, alignment and values go by the view's column
            // a.
            const int a = m_view.viewColumn(k);
            const int r = card.row + k;
            GridCellStyle caption = applyParams(framelessStyle(), m_view.headerParams(a));
            caption.align = m_view.headerAlign(a);
            GridCellStyle value =
                applyParams(framelessStyle(), m_view.contentParams(card.record, a));
            value.align = m_view.contentAlign(a);
            // Only the outer sides get a line, so caption and value together form one box.
            caption.borders[GridCellStyle::Left].width = 1;
            value.borders[GridCellStyle::Right].width = 1;
            if (k == 0) {
                caption.borders[GridCellStyle::Up].width = 1;
                value.borders[GridCellStyle::Up].width = 1;
            }
            if (k == rowsPerCard - 1) {
                caption.borders[GridCellStyle::Down].width = 1;
                value.borders[GridCellStyle::Down].width = 1;
            }
            m_writer->applyStyleIndex(card.col, r, m_writer->addStyle(caption));
            m_writer->putWideText(card.col, r, m_view.caption(k));
            m_writer->applyStyleIndex(card.col + 1, r, m_writer->addStyle(value));
            if (m_native && m_view.nativeEditor(a))
                m_writer->putValue(card.col + 1, r, m_view.value(card.record, a));
            else
                m_writer->putWideText(card.col + 1, r, m_view.displayText(card.record, a));
        }
        m_writer->setColSize(card.col, captionWidth);
        m_writer->setColSize(card.col + 1, std::max(m_view.cardWidth() - captionWidth, 10));
    }
    if (!vertical) {
        // Starts after the first card column and stops before the right margin: with 8 columns
        // only 3 and 4 are separators.
        for (int c = 3; c + 1 < m_cols - 1; c += 4) {
            for (int r = 1; r <= m_rows - 2; ++r) {
                m_writer->applyStyleIndex(c, r, separatorFirst);
                m_writer->applyStyleIndex(c + 1, r, separatorSecond);
            }
            m_writer->setColSize(c, 10);
            m_writer->setColSize(c + 1, 10);
        }
    } else {
        for (int sep : m_separatorRows) {
            for (int c = 1; c <= m_cols - 2; ++c) {
                if (sep < m_rows)
                    m_writer->applyStyleIndex(c, sep, separatorSecond);
                if (sep + 1 < m_rows)
                    m_writer->applyStyleIndex(c, sep + 1, separatorFirst);
            }
        }
    }
    m_writer->setColSize(0, 10);
    m_writer->setColSize(m_cols - 1, 10);
}

} // namespace calvenor::sqledit
