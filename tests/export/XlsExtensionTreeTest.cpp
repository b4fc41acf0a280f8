// The Excel extensions tree without widgets: numbering, adding, deleting with the selection
// that follows, and the hyperlinks' format.
#include "export/XlsExtensionTree.h"
#include "export/xls/XlsExporter.h"

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using Tree = XlsExtensionTree;

namespace {

QStringList captions(const Tree& t, Tree::Kind kind)
{
    QStringList out;
    for (const Tree::Node& n : t.nodes(kind))
        out.append(n.caption);
    return out;
}

TEST(XlsExtensionTree, NodesTakeTheLowestFreeNumber)
{
    Tree t;
    t.select(Tree::Hyperlinks);
    t.add();
    t.add();
    t.add();
    EXPECT_EQ(captions(t, Tree::Hyperlinks),
              (QStringList{"Hyperlink_1", "Hyperlink_2", "Hyperlink_3"}));
    EXPECT_EQ(std::get<XlsHyperlink>(t.nodes(Tree::Hyperlinks)[2].item).title, "Hyperlink_3");
    // A caption in other letters does not hold the number.
    t.nodes(Tree::Hyperlinks)[1].caption = QStringLiteral("hyperlink_2");
    EXPECT_EQ(t.nextFreeNumber(Tree::Hyperlinks, QStringLiteral("Hyperlink_%1")), 2);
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
    t.remove();
    EXPECT_EQ(captions(t, Tree::Notes), (QStringList{"Note_1", "Note_3"}));
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, 1}));
    t.remove();
    EXPECT_EQ(t.selection(), (Tree::Selection{Tree::Notes, 0}));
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
    x.mergedCells().append({1, 2, 3, 4});
    Tree t;
    t.fill(x);
    EXPECT_EQ(captions(t, Tree::Hyperlinks), QStringList{"Home"});
    EXPECT_EQ(captions(t, Tree::MergedCells), QStringList{"Merged Cells (1, 2, 3, 4)"});
    t.select(Tree::Hyperlinks);
    t.add();
    XlsFormat red;
    red.font.color = clrRed;
    t.setHyperlinkFormat(red);
    for (const Tree::Node& n : t.nodes(Tree::Hyperlinks))
        EXPECT_EQ(std::get<XlsHyperlink>(n.item).format.font.color, clrRed)
            << n.caption.toStdString();
    t.add();
    EXPECT_EQ(std::get<XlsHyperlink>(t.nodes(Tree::Hyperlinks).last().item).format.font.color,
              clrRed);
    t.apply(x);
    ASSERT_EQ(x.hyperlinks().size(), 3);
    EXPECT_EQ(x.hyperlinks()[1].title, QStringLiteral("Hyperlink_1"));
    EXPECT_EQ(x.hyperlinks()[0].format.font.color, clrRed);
    EXPECT_EQ(x.mergedCells().size(), 1);
}

} // namespace
