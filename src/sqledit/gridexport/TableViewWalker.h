#pragma once

#include "sqledit/gridexport/GridExportProvider.h"
#include "sqledit/gridexport/GridExportView.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace calvenor::sqledit {

// The base of the walkers: reads a view and fills a writer's cell table.
class GridViewWalker
{
public:
    GridViewWalker(std::unique_ptr<GridExportProvider> writer, GridExportView& view);
    virtual ~GridViewWalker();

    void setSaveAll(bool on) { m_saveAll = on; }
    void setExpand(bool on) { m_expand = on; }
    void setNativeFormat(bool on) { m_native = on; }
    void addSeparator(const QString& text) { m_separators.append(text); }

    // Everything but the writer's output.
    virtual void prepare() = 0;
    // prepare(), then the writer's output.
    virtual void execute();
    GridExportProvider& writer() { return *m_writer; }

protected:
    void passSeparators();
    GridCellStyle applyParams(GridCellStyle style, const GridStyleParams& params) const;

    std::unique_ptr<GridExportProvider> m_writer;
    GridExportView& m_view;
    bool m_saveAll = true;
    bool m_expand = true;
    bool m_native = false;
    QStringList m_separators;
};

// The walker of a table view: output columns from the header geometry and the grouping indent;
// header, data rows, group rows, previews, group footers and the footer, in the order shown.
class TableViewWalker : public GridViewWalker
{
public:
    using GridViewWalker::GridViewWalker;

    struct MapItem
    {
        int viewColumn = 0;
        int first = 0;
        int span = 1;
        QString caption;
    };

    void prepare() override;
    void execute() override;

    // Output column widths and the header items (built by prepare()).
    const std::vector<int>& columnWidths() const { return m_widths; }
    const std::vector<MapItem>& headerItems() const { return m_items; }
    // The lines the export writes for the rows it exports.
    int rowCount() const;

protected:
    enum class LineKind
    {
        Header,
        Record,
        Footer,
        GroupFooter
    };

    void buildColumnMap();
    void addBoundary(int x);
    int columnAt(int pixel) const;
    void exportRows();
    void pickRows();
    void writeLine(LineKind kind, int r, int row = -1, int level = 0);
    void indentCells(int r, int n, int row);
    void previewLine(int& r, int row, int level);
    void masterPreviewLine(int& r, int row, int level);
    void flushGroupFooters(int& r, int remaining);
    GridCellStyle gridLineBorders(GridCellStyle style) const;
    GridCellStyle cellStyle(int row, int viewColumn) const;
    GridCellStyle previewStyle(int row) const;
    bool previewShown() const;
    void putArea(int col, int r, int width, const GridCellStyle& style, const QString& text,
                 const QVariant& value, bool useValue);

    std::vector<int> m_widths;
    std::vector<MapItem> m_items;
    std::vector<int> m_rows;                           // the rows to export
    std::vector<std::pair<int, int>> m_pendingFooters; // level, row
    int m_tableRows = 0;
};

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
