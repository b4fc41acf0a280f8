// The Excel extensions tree without widgets: numbering, adding, deleting with the selection
// that follows, and the hyperlinks' format.
#include "export/XlsExtensionTree.h"
#include "export/xls/XlsExporter.h"

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using Tree = XlsExtensionTree;

namespace {

// Returns the captions of one kind in tree order, so a single comparison checks the count, the
// order and the numbering together.
QStringList captions(const Tree& t, Tree::Kind kind)
{
    QStringList out;
    for (const Tree::Node& n : t.nodes(kind))
        out.append(n.caption);
    return out;
}

// Numbering goes by the captions present at the time of the add, so a number that is freed is used
// again. Merged cells, cells and notes each build their first caption in their own way.
TEST(XlsExtensionTree, NodesTakeTheLowestFreeNumber)
{
    Tree t;
    t.select(Tree::Hyperlinks);
    t.add();
    t.add();
    t.add();
    EXPECT_EQ(captions(t, Tree::Hyperlinks),
              (QStringList{"Hyperlink_1", "Hyperlink_2", "Hyperlink_3"}));
    // The add fills the item's own title with the same text as the node's caption.
    EXPECT_EQ(std::get<XlsHyperlink>(t.nodes(Tree::Hyperlinks)[2].item).title, "Hyperlink_3");
    // A caption in other letters does not hold the number.
    t.nodes(Tree::Hyperlinks)[1].caption = QStringLiteral("hyperlink_2");
    // Hyperlink_1 and Hyperlink_3 still hold their numbers. The comparison is case sensitive, so 2
    // is free again.
    EXPECT_EQ(t.nextFreeNumber(Tree::Hyperlinks, QStringLiteral("Hyperlink_%1")), 2);
    // The new node goes to the end at index 3, not next to the selected node 0, and becomes the
    // selection.
    t.select(Tree::Hyperlinks, 0);
    t.add(); // an item selected adds the same kind
    EXPECT_EQ(t.nodes(Tree::Hyperlinks).last().caption, QStringLiteral("Hyperlink_2"));
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Hyperlinks, 3}));

    t.select(Tree::MergedCells);
    t.add();
    t.select(Tree::Cells);
    t.add();
    t.select(Tree::Notes);
    t.add();
    EXPECT_EQ(captions(t, Tree::MergedCells), QStringList{"Merged Cells 1"});
    // A cell's caption comes from its column and row, both 0 in a new cell, and not from a
    // counter.
    EXPECT_EQ(captions(t, Tree::Cells), QStringList{"Cell(Col: 0 Row: 0)"});
    EXPECT_EQ(captions(t, Tree::Notes), QStringList{"Note_1"});
}

TEST(XlsExtensionTree, DeletingSelectsTheNodeThatTakesThePlace)
{
    Tree t;
    t.select(Tree::Notes);
    t.add();
    t.add();
    t.add();
    t.select(Tree::Notes, 1);
    // With index 1 of three removed, Note_3 moves from 2 to 1 and the selection index stays at 1.
    t.remove();
    EXPECT_EQ(captions(t, Tree::Notes), (QStringList{"Note_1", "Note_3"}));
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, 1}));
    // Index 1 was the last node, so nothing takes its place and the selection steps back to 0.
    t.remove();
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, 0}));
    // No note is left, so the selection falls back to the folder, which is index -1. An empty
    // folder has nothing to delete.
    t.remove();
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, -1}));
    EXPECT_FALSE(t.canDelete());
    // A folder's delete empties it and keeps it selected.
    t.add();
    t.add();
    t.select(Tree::Notes);
    EXPECT_TRUE(t.canDelete());
    t.remove();
    EXPECT_TRUE(t.nodes(Tree::Notes).isEmpty());
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, -1}));
}

TEST(XlsExtensionTree, HyperlinksCarryTheHyperlinkFormatAndReachTheWriter)
{
    XlsExporter x;
    XlsHyperlink& h = x.addHyperlink();
    h.title = QStringLiteral("Home");
    // The four values show up in the caption in this order, unlike the numbered caption of a merge
    // added in the tree.
    x.mergedCells().append({1, 2, 3, 4});
    Tree t;
    t.fill(x);
    EXPECT_EQ(captions(t, Tree::Hyperlinks), QStringList{"Home"});
    EXPECT_EQ(captions(t, Tree::MergedCells), QStringList{"Merged Cells (1, 2, 3, 4)"});
    t.select(Tree::Hyperlinks);
    // "Home" holds no number, so the second node is named Hyperlink_1.
    t.add();
    XlsFormat red;
    red.font.color = clrRed;
    // The format overwrites that of the existing hyperlinks and is also kept for later adds, which
    // the add after the loop shows.
    t.setHyperlinkFormat(red);
    for (const Tree::Node& n : t.nodes(Tree::Hyperlinks))
        EXPECT_EQ(std::get<XlsHyperlink>(n.item).format.font.color, clrRed)
            << n.caption.toStdString();
    t.add();
    EXPECT_EQ(std::get<XlsHyperlink>(t.nodes(Tree::Hyperlinks).last().item).format.font.color,
              clrRed);
    // Applying replaces the writer's lists and does not append to them. "Home" came from the
    // writer, so appending would give four hyperlinks and two merges instead of three and one.
    t.apply(x);
    ASSERT_EQ(x.hyperlinks().size(), 3);
    EXPECT_EQ(x.hyperlinks()[1].title, QStringLiteral("Hyperlink_1"));
    EXPECT_EQ(x.hyperlinks()[0].format.font.color, clrRed);
    EXPECT_EQ(x.mergedCells().size(), 1);
}

// Captions are asked for by chart node and index, because a series' caption can differ from its
// title.
QStringList seriesCaptions(const Tree& t, int chart)
{
    QStringList out;
    const Tree::Node& node = t.nodes(Tree::Charts)[chart];
    for (int i = 0; i < std::get<XlsChart>(node.item).series.size(); ++i)
        out.append(Tree::seriesCaption(node, i));
    return out;
}

TEST(XlsExtensionTree, ChartsAndTheirSeriesAreNumberedAndDeletedPerChart)
{
    Tree t;
    t.select(Tree::Charts);
    t.add();
    t.add();
    EXPECT_EQ(captions(t, Tree::Charts), (QStringList{"Chart_1", "Chart_2"}));
    // The series part of the selection is left at its default here, which means the chart itself
    // is selected.
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 1}));
    // The chart's series folder adds to that chart, a selected series to its own chart.
    t.select(Tree::Charts, 0, Tree::kSeriesFolder);
    EXPECT_FALSE(t.canDelete());
    t.add();
    // The third value is the index of the series within its chart.
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 0, 0}));
    t.add();
    t.add();
    EXPECT_EQ(seriesCaptions(t, 0), (QStringList{"Series_1", "Series_2", "Series_3"}));
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 0, 2}));
    EXPECT_TRUE(std::get<XlsChart>(t.nodes(Tree::Charts)[1].item).series.isEmpty());
    EXPECT_EQ(t.selectedSeries()->title, QStringLiteral("Series_3"));
    // A retitled series keeps its caption, and its number stays taken.
    t.selectedSeries()->title = QStringLiteral("Price");
    // Removing Series_2 at index 1 moves the series titled Price from index 2 to 1, still
    // captioned Series_3.
    t.select(Tree::Charts, 0, 1);
    t.remove();
    EXPECT_EQ(seriesCaptions(t, 0), (QStringList{"Series_1", "Series_3"}));
    EXPECT_EQ(std::get<XlsChart>(t.nodes(Tree::Charts)[0].item).series[1].title,
              QStringLiteral("Price"));
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 0, 1}));
    // Captions 1 and 3 are taken, so the new series gets 2, yet it is placed last.
    t.add();
    EXPECT_EQ(seriesCaptions(t, 0), (QStringList{"Series_1", "Series_3", "Series_2"}));
    // The second chart counts its own series, so its first one is Series_1 whatever the first
    // chart holds.
    t.select(Tree::Charts, 1, Tree::kSeriesFolder);
    t.add();
    EXPECT_EQ(seriesCaptions(t, 1), QStringList{"Series_1"});
    // Deleting the last series selects the folder; deleting the folder empties it, keeps it.
    t.remove();
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 1, Tree::kSeriesFolder}));
    EXPECT_FALSE(t.canDelete());
    t.select(Tree::Charts, 0, Tree::kSeriesFolder);
    EXPECT_TRUE(t.canDelete());
    t.remove();
    EXPECT_TRUE(std::get<XlsChart>(t.nodes(Tree::Charts)[0].item).series.isEmpty());
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 0, Tree::kSeriesFolder}));
    EXPECT_EQ(captions(t, Tree::Charts), (QStringList{"Chart_1", "Chart_2"}));
    // A chart goes with its series; the chart after it takes the place.
    t.select(Tree::Charts, 0);
    t.remove();
    EXPECT_EQ(captions(t, Tree::Charts), QStringList{"Chart_2"});
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Charts, 0}));
    // Chart_2 keeps its caption at index 0, so the lowest free number is 1 and Chart_1 lands after
    // it.
    t.add();
    EXPECT_EQ(captions(t, Tree::Charts), (QStringList{"Chart_2", "Chart_1"}));
}

TEST(XlsExtensionTree, SeriesOfTheWritersChartsAreCaptionedByTitleOrNumber)
{
    XlsExporter x;
    XlsChart chart;
    chart.addSeries().title = QStringLiteral("Price");
    chart.addSeries();
    // The list stores a copy, so the series have to be in the chart before it is appended.
    x.charts().append(chart);
    Tree t;
    t.fill(x);
    EXPECT_EQ(captions(t, Tree::Charts), QStringList{"Chart_1"});
    // A series without a title is captioned by its position: the second one becomes Series_2
    // although no Series_1 exists.
    EXPECT_EQ(seriesCaptions(t, 0), (QStringList{"Price", "Series_2"}));
    t.select(Tree::Charts, 0, 0);
    // Price holds no number and Series_2 holds 2, so the third series is numbered 1.
    t.add();
    EXPECT_EQ(seriesCaptions(t, 0), (QStringList{"Price", "Series_2", "Series_1"}));
}

} // namespace
