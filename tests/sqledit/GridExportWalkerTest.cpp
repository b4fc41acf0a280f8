/*
 * Runs the grid export over views held in memory and checks which cell ends up where. A fake view
 * supplies columns, rows and options; a walker reads it, lays out its columns and rows and fills a
 * table, which a writer subclass keeps for inspection instead of saving. Cell texts carry their
 * row and column numbers, so a misplaced cell names its origin. Table, card and banded views each
 * have their walker tested, and the entry functions are tested with real files. A view must be
 * fully set up before its walker executes.
 */
#include "QtPrinters.h"

#include "sqledit/gridexport/GridCellTable.h"
#include "sqledit/gridexport/GridExport.h"
#include "sqledit/gridexport/GridExportError.h"
#include "sqledit/gridexport/BandedViewWalker.h"
#include "sqledit/gridexport/CardViewWalker.h"
#include "sqledit/gridexport/TableViewWalker.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;

namespace {

using RowKind = GridExportView::RowKind;
using GroupFooters = GridExportView::GroupFooters;

// The defaults describe an unselected data row without grouping, so rows can be filled in bulk
// with FakeRow{}.
struct FakeRow
{
    RowKind kind = RowKind::Data;
    int level = 0;
    bool selected = false;
};

// A grid view held in plain members: columns, rows with their kinds and levels, options.
class FakeView : public GridExportView
{
public:
    QStringList captions{"a", "b", "c"};
    std::vector<int> widths{100, 100, 100};
    std::vector<FakeRow> rows;
    bool header = true, footer = false, preview = false, previewTop = false, office = false;
    bool expanded = true;
    int levels = 0;
    GroupFooters footers = GroupFooters::Invisible;
    GridLines lines = GridLines::Both;
    Kind viewKind = Kind::Table;
    bool paged = false;
    // Each setPagedMode argument in call order. The paged flag itself is not changed by those
    // calls, so tests compare this list.
    QList<bool> pagedCalls;

    Kind kind() const override { return viewKind; }
    bool headerShown() const override { return header; }
    bool footerShown() const override { return footer; }
    GroupFooters groupFooters() const override { return footers; }
    bool office11GroupRows() const override { return office; }
    GridLines gridLines() const override { return lines; }
    bool previewVisible() const override { return preview; }
    // The preview text is taken from the third column, index 2; -1 stands for no preview.
    int previewColumn() const override { return preview ? 2 : -1; }
    bool previewOnTop() const override { return previewTop; }
    int columnCount() const override { return int(captions.size()); }
    QString caption(int i) const override { return captions[i]; }
    int columnWidth(int i) const override { return widths[size_t(i)]; }
    int groupingLevels() const override { return levels; }
    int rowCount() const override { return int(rows.size()); }
    RowKind rowKind(int r) const override { return rows[size_t(r)].kind; }
    int rowLevel(int r) const override { return rows[size_t(r)].level; }
    // One flag answers for every row. The rows listed in the view do not change with it, so a
    // group can be collapsed and still have data rows after it.
    bool rowExpanded(int) const override { return expanded; }
    bool rowSelected(int r) const override { return rows[size_t(r)].selected; }
    // The number is the row's index in the view, not a count of groups.
    QString groupText(int r) const override { return QStringLiteral("group %1").arg(r); }
    QString displayText(int r, int c) const override
    {
        // Row 4, column 0 reads r4c0. The row is the view's index, which differs from the output
        // row once headers, groups or unselected rows come into play.
        return QStringLiteral("r%1c%2").arg(r).arg(c);
    }
    QString footerText(int i) const override { return QStringLiteral("sum%1").arg(i); }
    QString groupFooterText(int r, int level, int i) const override
    {
        return QStringLiteral("g%1l%2i%3").arg(r).arg(level).arg(i);
    }
    bool pagedMode() const override { return paged; }
    void setPagedMode(bool on) override { pagedCalls.append(on); }

    // Group rows at levels 0 … levels-1 with data rows (at level `levels`) under them.
    void fillRows()
    {
        // Row counts that the tests rely on: no levels give 4 data rows; one level gives G D D
        // twice, 6 rows with 4 data rows; two levels give 12 rows with 6 data rows. Set levels
        // before calling this.
        rows.clear();
        if (levels == 0) {
            for (int i = 0; i < 4; ++i)
                rows.push_back({RowKind::Data, 0});
            return;
        }
        for (int g = 0; g < 2; ++g) {
            for (int l = 0; l < levels; ++l)
                rows.push_back({RowKind::Group, l});
            for (int i = 0; i < 2; ++i)
                rows.push_back({RowKind::Data, levels});
            // A second inner group under the same outer one, so that a level 1 group also follows
            // data rows and not just a level 0 group. Each half then reads G0 G1 D D G1 D.
            if (levels == 2) {
                rows.push_back({RowKind::Group, 1});
                rows.push_back({RowKind::Data, 2});
            }
        }
    }
};

// Keeps the table for the test instead of writing it.
class KeptTable : public GridHtmlWriter
{
public:
    using GridHtmlWriter::GridHtmlWriter;
    // Counts the calls instead of writing, so a test can tell that the output step ran and no file
    // appears.
    void writeOutput() override { ++outputs; }
    int outputs = 0;
    // Rows that got at least one styled or filled cell.
    int linesWritten() const
    {
        int lines = 0;
        for (int r = 0; r < rowCount(); ++r) {
            bool any = false;
            // A style of 0 or more means that a style was assigned. Indent cells have a style but
            // no text, so checking the data alone would miss them.
            for (int c = 0; c < columnCount(); ++c)
                any = any || cell(c, r).style >= 0 || cell(c, r).hasData;
            lines += any ? 1 : 0;
        }
        return lines;
    }
    QString text(int c, int r) const { return valueText(cell(c, r)); }
};

// The walker owns the table, so the table pointer is good only as long as the walker in the same
// object lives.
struct Walk
{
    std::unique_ptr<TableViewWalker> walker;
    KeptTable* table;
};

Walk walk(FakeView& view, bool saveAll = true)
{
    auto table = std::make_unique<KeptTable>(QStringLiteral("walker-test.html"));
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
    KeptTable* kept = table.get();
    auto walker = std::make_unique<TableViewWalker>(std::move(table), view);
    // Whether all rows or just the selected ones are exported must be set before execute, which
    // does the whole export.
    walker->setSaveAll(saveAll);
    walker->execute();
    return {std::move(walker), kept};
}

} // namespace

TEST(TableViewWalker, RowCountEqualsTheLinesWrittenInEveryCombination)
{
    // Counts the cases so that a shortened loop is noticed: 2 * 2 * 3 * 3 * 3 * 2 * 2 = 432.
    int combinations = 0;
    for (int header = 0; header < 2; ++header)
        for (int footer = 0; footer < 2; ++footer)
            for (int preview = 0; preview < 3; ++preview)
                for (int levels = 0; levels < 3; ++levels)
                    for (GroupFooters mode :
                         {GroupFooters::Invisible, GroupFooters::VisibleWhenExpanded,
                          GroupFooters::AlwaysVisible})
                        for (int expanded = 0; expanded < 2; ++expanded)
                            for (int office = 0; office < 2; ++office) {
                                FakeView view;
                                view.header = header;
                                view.footer = footer;
                                // The three preview cases are none, below the row and, for 2,
                                // above it.
                                view.preview = preview > 0;
                                view.previewTop = preview == 2;
                                view.levels = levels;
                                view.footers = mode;
                                view.expanded = expanded;
                                view.office = office;
                                // Comes after levels is set, because the rows are built from it.
                                view.fillRows();
                                SCOPED_TRACE(testing::Message()
                                             << "header " << header << " footer " << footer
                                             << " preview " << preview << " levels " << levels
                                             << " mode " << int(mode) << " expanded " << expanded
                                             << " office " << office);
                                Walk w = walk(view);
                                const int count = w.walker->rowCount();
                                ASSERT_EQ(w.table->rowCount(), count);
                                // The count alone could be right with a row left blank. Comparing
                                // it with the rows that really got a cell catches a row that was
                                // counted but not written.
                                EXPECT_EQ(w.table->linesWritten(), count);
                                // Group footers of the groups shown, each written once.
                                int footers = 0;
                                // One footer is expected for each group row: 0, 2 or 6 of them for
                                // 0, 1 or 2 levels. VisibleWhenExpanded adds them only when the
                                // groups are open.
                                for (const FakeRow& row : view.rows) {
                                    if (row.kind == RowKind::Group &&
                                        (mode == GroupFooters::AlwaysVisible ||
                                         (mode == GroupFooters::VisibleWhenExpanded && expanded)))
                                        ++footers;
                                }
                                // Preview lines go with data rows only, hence 4, 4 and 6. With two
                                // levels and header, footer, preview and AlwaysVisible all on, the
                                // sum is 1 + 12 + 6 + 6 + 1 = 26.
                                const int expected = header + int(view.rows.size()) +
                                                     (preview ? (levels == 0   ? 4
                                                                 : levels == 1 ? 4
                                                                               : 6)
                                                              : 0) +
                                                     footers + footer;
                                EXPECT_EQ(count, expected);
                                ++combinations;
                            }
    EXPECT_EQ(combinations, 432);
}

TEST(TableViewWalker, GroupedColumnMapAndRows)
{
    FakeView view;
    view.levels = 1;
    view.expanded = false;
    view.rows = {{RowKind::Group, 0}, {RowKind::Data, 1}};
    Walk w = walk(view);
    // The group level takes 16 from the first column, which keeps 84, so the total width stays
    // 300.
    EXPECT_EQ(w.walker->columnWidths(), (std::vector<int>{16, 84, 100, 100}));
    const auto& items = w.walker->headerItems();
    ASSERT_EQ(items.size(), 3u);
    // The first caption covers the indent and the rest of its column, so the second one starts at
    // output column 2 instead of 1.
    EXPECT_EQ(items[0].first, 0);
    EXPECT_EQ(items[0].span, 2);
    EXPECT_EQ(items[1].first, 2);
    EXPECT_EQ(items[2].first, 3);
    KeptTable& t = *w.table;
    // Cells are addressed by column first, then row. Row 0 is the header, row 1 the group and row
    // 2 the data row.
    EXPECT_EQ(t.cell(0, 0).colSpan, 2);
    EXPECT_EQ(t.text(0, 0), QStringLiteral("a"));
    // The plus sign marks a collapsed group. It stands in the indent column, and the group text
    // spans the three columns after it.
    EXPECT_EQ(t.text(0, 1), QStringLiteral("+"));
    EXPECT_EQ(t.text(1, 1), QStringLiteral("group 0"));
    EXPECT_EQ(t.cell(1, 1).colSpan, 3);
    // The table holds one more than the 16 the walker worked out.
    EXPECT_EQ(t.columnWidth(0), 17);
    // The data row starts at column 1.
    EXPECT_EQ(t.text(1, 2), QStringLiteral("r1c0"));
    EXPECT_EQ(t.text(2, 2), QStringLiteral("r1c1"));
    EXPECT_EQ(t.text(0, 2), QString());
    // The cell in front of the data has no text but still gets a style.
    EXPECT_GE(t.cell(0, 2).style, 0); // the indent cell
}

TEST(TableViewWalker, Office11RowsStartOneColumnLeft)
{
    FakeView view;
    view.levels = 1;
    view.office = true;
    view.rows = {{RowKind::Group, 0}, {RowKind::Data, 1}};
    Walk w = walk(view);
    // In this mode the data row has no indent cell: its first value starts at column 0 and spans
    // the indent as well.
    EXPECT_EQ(w.table->text(0, 2), QStringLiteral("r1c0"));
    EXPECT_EQ(w.table->cell(0, 2).colSpan, 2);
}

TEST(TableViewWalker, NoGridLinesLeaveDataCellsWithoutBordersButTheLastRowGetsBottoms)
{
    FakeView view;
    view.lines = GridExportView::GridLines::None;
    view.fillRows();
    Walk w = walk(view);
    KeptTable& t = *w.table;
    // Row 2 lies in the middle of the four data rows, so neither the header nor the end of the
    // table adds a border to it.
    const GridCellStyle& data = t.styleAt(t.cell(1, 2).style);
    for (const CellBorder& b : data.borders)
        EXPECT_EQ(b.width, 0);
    const GridCellStyle& head = t.styleAt(t.cell(1, 0).style);
    EXPECT_EQ(head.borders[GridCellStyle::Up].width, 1);
    // Row 4 is the last data row under the header at row 0. Its bottom border closes the table
    // even without grid lines.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t.styleAt(t.cell(c, 4).style).borders[GridCellStyle::Down].width, 1) << c;
}

TEST(TableViewWalker, SelectedRowsOnlyTakeTheirGroups)
{
    FakeView view;
    view.levels = 1;
    view.fillRows(); // G D D G D D
    // Index 4 is the first data row under the second group, which stands at index 3.
    view.rows[4].selected = true;
    Walk w = walk(view, false);
    EXPECT_EQ(w.table->rowCount(), 3); // header, its group, the row
    // The first group has no selected row and is left out, so the second one moves up to output
    // row 1 but keeps its text from view row 3.
    EXPECT_EQ(w.table->text(1, 1), QStringLiteral("group 3"));
    EXPECT_EQ(w.table->text(1, 2), QStringLiteral("r4c0"));

    // No header and no selected row leave nothing to put in the table.
    FakeView none;
    none.header = false;
    none.fillRows();
    Walk n = walk(none, false);
    EXPECT_EQ(n.table->rowCount(), 0); // no table at all
    EXPECT_EQ(n.table->outputs, 1);    // but the output still runs
}

TEST(GridExportEntry, ExtensionTypesAndPagedMode)
{
    QTemporaryDir dir;
    FakeView view;
    view.fillRows();
    // The view starts out in paged mode, so the export has something to switch off and give back.
    view.paged = true;
    const QString written =
        exportGridToText(dir.filePath(QStringLiteral("out.dat")), &view, true, true,
                         QStringLiteral(";"), QString(), QString(), QStringLiteral("txt"));
    // The given extension replaces the one in the file name, and the name really used is returned.
    EXPECT_EQ(written, dir.filePath(QStringLiteral("out.txt")));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The captions form the first line. The separator goes between fields but not after the last
    // one, and lines end in \r\n.
    EXPECT_EQ(f.readLine(), QByteArray("a;b;c\r\n"));
    EXPECT_EQ(f.readLine(), QByteArray("r0c0;r0c1;r0c2\r\n"));
    EXPECT_EQ(view.pagedCalls, (QList<bool>{false, true})); // off for the export, then back

    // A failing export gives the paged mode back too, and leaves no file: more rows than a
    // sheet holds.
    view.pagedCalls.clear();
    view.rows.assign(70000, FakeRow{});
    const QString big = dir.filePath(QStringLiteral("big.xls"));
    try {
        exportGridView(big, 1, &view, {});
        ADD_FAILURE() << "no error";
    } catch (const GridExportDataError& e) {
        // The message gives the full row count: 70000 data rows and the header.
        EXPECT_TRUE(e.message().contains(QStringLiteral("70001"))) << e.what();
    }
    EXPECT_EQ(view.pagedCalls, (QList<bool>{false, true}));
    EXPECT_FALSE(QFile::exists(big));
    // With no file name and no view the call returns an empty name and does not throw.
    EXPECT_EQ(exportGridView(QString(), 1, nullptr, {}), QString());
    // A kind of view that cannot be exported is refused before any file is created.
    view.viewKind = GridExportView::Kind::Other;
    try {
        exportGridToHtml(dir.filePath(QStringLiteral("b.html")), &view, true, true, {});
        ADD_FAILURE() << "no error";
    } catch (const GridExportViewError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Grid view does not exist"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.html"))));
}

TEST(CardViewWalker, HorizontalCardsOfSelectedRows)
{
    FakeView view;
    view.viewKind = GridExportView::Kind::Card;
    view.captions = {QStringLiteral("Name"), QStringLiteral("Amount")};
    view.widths = {80, 80};
    // Rows 3 and 6 stay unselected, which leaves the five cards 0, 1, 2, 4 and 5.
    for (int i = 0; i < 7; ++i)
        view.rows.push_back({RowKind::Data, 0, i != 3 && i != 6});
    class Cards : public FakeView
    {
    public:
        // Two cards are stacked before the next column of cards begins, so five cards need three
        // columns, the last one holding a single card.
        int cardsPerColumn() const override { return 2; }
    } cards;
    cards.viewKind = GridExportView::Kind::Card;
    cards.captions = view.captions;
    cards.widths = view.widths;
    cards.rows = view.rows;
    auto table = std::make_unique<KeptTable>(QStringLiteral("cards.html"));
    KeptTable* kept = table.get();
    CardViewWalker walker(std::move(table), cards);
    walker.setSaveAll(false);
    walker.execute();
    std::vector<int> columns;
    for (const auto& card : walker.cards())
        columns.push_back(card.col);
    // Each column of cards takes four table columns, so the captions start at 1, 5 and 9, and
    // three columns of cards give a map 12 wide.
    EXPECT_EQ(columns, (std::vector<int>{1, 1, 5, 5, 9}));
    EXPECT_EQ(walker.mapColumns(), 12);
    // Each card has two lines, one per field. The upper card takes rows 1 and 2, the lower one
    // rows 4 and 5, and rows 0, 3 and 6 lie around them.
    EXPECT_EQ(walker.mapRows(), 7);
    EXPECT_EQ(kept->text(1, 1), QStringLiteral("Name"));
    EXPECT_EQ(kept->text(2, 1), QStringLiteral("r0c0"));
    EXPECT_EQ(kept->text(2, 2), QStringLiteral("r0c1"));
    EXPECT_EQ(kept->text(2, 4), QStringLiteral("r1c0"));
    EXPECT_EQ(kept->text(6, 1), QStringLiteral("r2c0"));
    // The fifth card shows view row 5, as the unselected row 3 takes up no place.
    EXPECT_EQ(kept->text(10, 1), QStringLiteral("r5c0"));
}

namespace {

// Bands "Who" (columns a over b: two column rows) and "What" (c, d side by side), under a
// parent band "All".
class BandedView : public FakeView
{
public:
    BandedView()
    {
        viewKind = Kind::Banded;
        captions = {"a", "b", "c", "d"};
        // The widths fit the bands: a and b are stacked and each fill the 100 of their band, while
        // c and d share 60 + 40.
        widths = {100, 100, 60, 40};
    }
    bool parent = true;
    bool bandHeaders = true;
    // The parent band has the highest index, 2, so dropping it leaves the numbers of the other two
    // unchanged.
    int bandCount() const override { return parent ? 3 : 2; }
    QString bandCaption(int b) const override { return QStringList{"Who", "What", "All"}[b]; }
    int bandWidth(int b) const override { return b == 0 ? 100 : b == 1 ? 100 : 200; }
    // Bands 0 and 1 hang under band 2. The parent itself, or every band when there is no parent,
    // gets -1.
    int bandParent(int b) const override { return parent && b < 2 ? 2 : -1; }
    bool bandHeadersShown() const override { return bandHeaders; }
    int columnBand(int i) const override { return i < 2 ? 0 : 1; }
    // Only b sits on the second line of its band.
    int columnRow(int i) const override { return i == 1 ? 1 : 0; }
    int columnRows() const override { return 2; }
};

} // namespace

TEST(BandedViewWalker, RecordsSpreadOverTheColumnRowsUnderTheirBands)
{
    BandedView view;
    view.fillRows();
    auto table = std::make_unique<KeptTable>(QStringLiteral("banded.html"));
    KeptTable* t = table.get();
    BandedViewWalker walker(std::move(table), view);
    walker.execute();
    // Four columns need just three output columns, because a and b share the first one.
    EXPECT_EQ(walker.columnWidths(), (std::vector<int>{100, 60, 40}));
    EXPECT_EQ(walker.bandLines(), 2);
    // Band headers: "All" over both, "Who" and "What" below it.
    EXPECT_EQ(t->text(0, 0), QStringLiteral("All"));
    EXPECT_EQ(t->cell(0, 0).colSpan, 3);
    EXPECT_EQ(t->text(0, 1), QStringLiteral("Who"));
    EXPECT_EQ(t->text(1, 1), QStringLiteral("What"));
    EXPECT_EQ(t->cell(1, 1).colSpan, 2);
    // Column headers in two rows, then two output rows per record.
    EXPECT_EQ(t->text(0, 2), QStringLiteral("a"));
    EXPECT_EQ(t->text(1, 2), QStringLiteral("c"));
    EXPECT_EQ(t->text(2, 2), QStringLiteral("d"));
    EXPECT_EQ(t->text(0, 3), QStringLiteral("b"));
    // Rows 0 and 1 hold the bands and rows 2 and 3 the captions, so record 0 takes rows 4 and 5,
    // and record 1 starts at row 6.
    EXPECT_EQ(t->text(0, 4), QStringLiteral("r0c0"));
    EXPECT_EQ(t->text(1, 4), QStringLiteral("r0c2"));
    EXPECT_EQ(t->text(0, 5), QStringLiteral("r0c1"));
    EXPECT_EQ(t->text(0, 6), QStringLiteral("r1c0"));
    // Two band lines, two caption lines and four records of two lines each: 12 rows.
    EXPECT_EQ(t->rowCount(), 2 + 2 + 4 * 2);
    // The band edge after column 0 frames the record.
    EXPECT_EQ(t->styleAt(t->cell(0, 5).style).borders[GridCellStyle::Right].width, 1);
    // Row 5 has no value under c, since c and d have a single line, but the cell is still styled
    // so that the band edge runs down the whole record.
    EXPECT_EQ(t->styleAt(t->cell(1, 5).style).borders[GridCellStyle::Left].width, 1);
}

TEST(BandedViewWalker, RowCountEqualsTheLinesWritten)
{
    for (int header = 0; header < 2; ++header)
        for (int footer = 0; footer < 2; ++footer)
            for (int bands = 0; bands < 2; ++bands)
                for (int parent = 0; parent < 2; ++parent)
                    for (int levels = 0; levels < 3; ++levels)
                        for (int preview = 0; preview < 2; ++preview)
                            for (GroupFooters mode :
                                 {GroupFooters::Invisible, GroupFooters::AlwaysVisible}) {
                                BandedView view;
                                view.header = header;
                                view.footer = footer;
                                view.bandHeaders = bands;
                                // Without the parent there are two bands side by side, so one
                                // level of band headers drops out.
                                view.parent = parent;
                                view.levels = levels;
                                view.preview = preview;
                                view.footers = mode;
                                view.fillRows();
                                SCOPED_TRACE(testing::Message()
                                             << header << footer << bands << parent << levels
                                             << preview << int(mode));
                                auto table = std::make_unique<KeptTable>(
                                    QStringLiteral("banded-count.html"));
                                KeptTable* t = table.get();
                                BandedViewWalker walker(std::move(table), view);
                                walker.execute();
                                ASSERT_EQ(t->rowCount(), walker.rowCount());
                                // No total is worked out by hand here: the walker's count, the
                                // table's size and the rows that got a cell must simply agree,
                                // with every record spread over two lines.
                                EXPECT_EQ(t->linesWritten(), walker.rowCount());
                            }
}
