#pragma once

#include "sqledit/gridexport/TableViewWalker.h"

namespace calvenor::sqledit {

// The walker of a banded table view: columns grouped under band headers (bands may have parent
// bands), a record spread over several column rows, band backgrounds and frames.
class BandedViewWalker : public TableViewWalker
{
public:
    using TableViewWalker::TableViewWalker;

    struct BandItem
    {
        int band = 0;
        int first = 0;
        int span = 1;
        int top = 0; // row within the band header lines
        int height = 1;
        QString caption;
    };

    const std::vector<BandItem>& bandItems() const { return m_bandItems; }
    // The header items of each column row.
    const std::vector<std::vector<MapItem>>& lineItems() const { return m_lines; }
    int bandLines() const;

protected:
    int linesPerRecord() const override { return std::max(m_view.columnRows(), 1); }
    int headerLines() const override;
    void writeHeaderArea(int& r) override;
    bool hasContent() const override { return m_view.bandCount() > 0 && m_view.columnCount() > 0; }
    void buildColumnMap() override;
    void writeLine(LineKind kind, int r, int row = -1, int level = 0) override;

private:
    int depth(int band) const;
    bool isLeaf(int band) const;

    std::vector<BandItem> m_bandItems;
    std::vector<std::vector<MapItem>> m_lines;
    std::vector<int> m_columnBand; // per output column: the leaf band it lies in
    std::vector<bool> m_bandEnd;   // per output column: the last column of a band
};

} // namespace calvenor::sqledit
