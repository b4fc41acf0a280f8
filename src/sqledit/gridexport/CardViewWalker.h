#pragma once

#include "sqledit/gridexport/GridViewWalker.h"

namespace calvenor::sqledit {

// The walker of a card view: one card per record (caption and value per column), cards placed
// in columns of cards (or rows of cards for a vertical layout) with separators between them.
class CardViewWalker : public GridViewWalker
{
public:
    using GridViewWalker::GridViewWalker;

    struct PlacedCard
    {
        int col = 0;
        int row = 0;
        int record = 0;
    };

    void prepare() override;
    // The card map (built by prepare()).
    const std::vector<PlacedCard>& cards() const { return m_cards; }
    int mapColumns() const { return m_cols; }
    int mapRows() const { return m_rows; }

private:
    void buildCardMap();

    std::vector<PlacedCard> m_cards;
    std::vector<int> m_separatorRows;
    int m_cols = 0;
    int m_rows = 0;
};

} // namespace calvenor::sqledit
