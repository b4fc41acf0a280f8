// The format lists of the Excel "Data format" tab: edits of several selected rows, the fill
// rules, resets, the field rows' order and what the writer gets.
#include "export/ExportDialogModel.h"
#include "export/XlsFormatLists.h"
#include "export/xls/XlsExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using List = XlsFormatLists::List;

namespace {

// Builds lists with one Fields row per name and default options. The flags in blobs go by column
// position, and the tests that leave them out get plain fields.
XlsFormatLists fieldLists(const QStringList& names, const QList<bool>& blobs = {})
{
    XlsFormatLists lists;
    lists.setColumns(names, blobs);
    lists.setOptions(XlsOptions());
    return lists;
}

} // namespace

TEST(XlsFormatLists, AnEditOfSeveralRowsCopiesOnlyThatProperty)
{
    XlsFormatLists lists = fieldLists(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // Each of the first three rows differs from the defaults in one property. An edit that copied
    // the whole format of the current row would wipe these differences and be caught below.
    lists.format(List::Fields, 0).font.name = QStringLiteral("Courier");
    lists.format(List::Fields, 1).font.bold = true;
    lists.format(List::Fields, 2).fill.pattern = XlsPattern::Chess;
    lists.setCurrentList(List::Fields);
    lists.setSelected(List::Fields, 0, true);
    lists.setSelected(List::Fields, 1, true);
    lists.setSelected(List::Fields, 2, true);
    // The row selected last becomes the current one.
    EXPECT_EQ(lists.currentRow(), 2);

    lists.setFontSizeText(QStringLiteral("14"));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(lists.format(List::Fields, r).font.size, 14) << r;
    // Row 3 is not selected and keeps the default size of 10.
    EXPECT_EQ(lists.format(List::Fields, 3).font.size, 10);
    // Nothing else moved between the rows.
    EXPECT_EQ(lists.format(List::Fields, 0).font.name, QStringLiteral("Courier"));
    EXPECT_FALSE(lists.format(List::Fields, 0).font.bold);
    EXPECT_TRUE(lists.format(List::Fields, 1).font.bold);
    EXPECT_EQ(lists.format(List::Fields, 1).fill.pattern, XlsPattern::None);
    EXPECT_EQ(lists.format(List::Fields, 2).fill.pattern, XlsPattern::Chess);

    // Differing names show no shared name; a chosen one goes to every selected row.
    EXPECT_FALSE(lists.sharedFontName().has_value());
    // The getter picks one property, and a value comes back when the selected rows agree on it.
    // Here all three have size 14.
    EXPECT_EQ(lists.shared<int>([](const XlsFormat& f) { return f.font.size; }), 14);
    lists.edit([](XlsFormat& f) { f.font.name = QStringLiteral("Tahoma"); });
    EXPECT_EQ(lists.sharedFontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(lists.format(List::Fields, 3).font.name, QStringLiteral("arial"));

    // Not a number: 10.
    lists.setFontSizeText(QStringLiteral("abc"));
    EXPECT_EQ(lists.format(List::Fields, 1).font.size, 10);

    // Aggregates go to the selected rows of the Fields list only.
    lists.setAggregate(XlsAggregate::Sum);
    EXPECT_EQ(lists.sharedAggregate(), XlsAggregate::Sum);
    EXPECT_EQ(lists.fieldRows()[3].format.aggregate, XlsAggregate::None);

    // Deselecting the current row leaves the first selected row current.
    lists.setSelected(List::Fields, 2, false);
    // Row 2 was current. Rows 0 and 1 are still selected, and the lower one takes over.
    EXPECT_EQ(lists.currentRow(), 0);
    lists.setSelected(List::Fields, 0, false);
    lists.setSelected(List::Fields, 1, false);
    // With no row selected there is no current format and the pointer is null, so a caller has to
    // check it before use.
    EXPECT_EQ(lists.currentFormat(), nullptr);
    // Without a current format an edit does nothing.
    lists.setFontSizeText(QStringLiteral("30"));
    for (int r = 0; r < 4; ++r)
        EXPECT_NE(lists.format(List::Fields, r).font.size, 30);
}

// Background and pattern depend on each other: a colour needs a visible pattern, and taking the
// pattern away also takes the colour. Each rule has to hold for both selected rows.
TEST(XlsFormatLists, FillBordersAndTheirRules)
{
    XlsFormatLists lists = fieldLists({QStringLiteral("a"), QStringLiteral("b")});
    lists.setSelected(List::Fields, 0, true);
    lists.setSelected(List::Fields, 1, true);
    // The rows start with pattern None, so setting red also switches them to Solid.
    lists.setFillBackground(clrRed);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(lists.format(List::Fields, r).fill.background, clrRed);
        EXPECT_EQ(lists.format(List::Fields, r).fill.pattern, XlsPattern::Solid);
    }
    // Changing from one visible pattern to another leaves the colour alone.
    lists.setPattern(XlsPattern::Chess);
    EXPECT_EQ(lists.format(List::Fields, 0).fill.background, clrRed);
    // Going back to None resets the background to white on every selected row.
    lists.setPattern(XlsPattern::None);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(lists.format(List::Fields, r).fill.background, clrWhite);
    // White keeps the pattern as it is.
    lists.setFillBackground(clrWhite);
    EXPECT_EQ(lists.format(List::Fields, 0).fill.pattern, XlsPattern::None);

    // Switching a side on gives it the Thin style in both selected rows.
    lists.toggleBorder(XlsBorderSide::Top, true);
    EXPECT_EQ(lists.format(List::Fields, 0).borders.top.style, XlsBorderStyle::Thin);
    EXPECT_EQ(lists.format(List::Fields, 1).borders.top.style, XlsBorderStyle::Thin);
    // The style is changed to Double first, so the release below is shown to clear a style the
    // toggle did not set itself.
    lists.edit([](XlsFormat& f) { f.borders.top.style = XlsBorderStyle::Double; });
    // Releasing a toggle takes the border away.
    lists.toggleBorder(XlsBorderSide::Top, false);
    EXPECT_EQ(lists.format(List::Fields, 0).borders.top.style, XlsBorderStyle::None);
    EXPECT_EQ(lists.format(List::Fields, 0).borders.left.style, XlsBorderStyle::None);
}

TEST(XlsFormatLists, ResetsKeepTheCaptionRowBoldOnlyOnTheOptionsList)
{
    // A field carries the name CAPTION on purpose: a reset that chose the bold row by its caption
    // instead of by list and row would make this field bold.
    XlsFormatLists lists = fieldLists({QStringLiteral("CAPTION"), QStringLiteral("b")});
    for (int r = 0; r < XlsFormatLists::kOptionCount; ++r)
        lists.format(List::Options, r).font.size = 20;
    lists.setCurrentList(List::Options);
    // Only the caption row is selected, while the size of every option row was changed. The reset
    // must therefore reach unselected rows too and leave the selection where it is.
    lists.selectOnly(List::Options, XlsFormatLists::kCaptionRow);
    lists.resetAll();
    EXPECT_EQ(lists.currentRow(), XlsFormatLists::kCaptionRow);
    for (int r = 0; r < XlsFormatLists::kOptionCount; ++r) {
        EXPECT_EQ(lists.format(List::Options, r).font.size, 10) << r;
        // The default format of the caption row is bold, and that of the other option rows is not.
        EXPECT_EQ(lists.format(List::Options, r).font.bold, r == XlsFormatLists::kCaptionRow) << r;
    }

    lists.setCurrentList(List::Fields);
    for (int r = 0; r < 2; ++r)
        lists.format(List::Fields, r).font.italic = true;
    // Row 1 alone is selected, so resetting the item must leave the italic of row 0 in place.
    lists.setSelected(List::Fields, 1, true);
    lists.setAggregate(XlsAggregate::Max);
    // The reset clears the format and the aggregate but keeps the field name, which ties the row
    // to its column.
    lists.resetItem();
    EXPECT_FALSE(lists.format(List::Fields, 1).font.italic);
    EXPECT_EQ(lists.fieldRows()[1].format.aggregate, XlsAggregate::None);
    EXPECT_TRUE(lists.format(List::Fields, 0).font.italic);
    EXPECT_EQ(lists.fieldRows()[1].format.fieldName, QStringLiteral("b"));
    lists.resetAll();
    for (int r = 0; r < 2; ++r) {
        EXPECT_FALSE(lists.format(List::Fields, r).font.italic);
        EXPECT_FALSE(lists.format(List::Fields, r).font.bold) << "no bold for a field CAPTION";
    }
}

// The Fields rows are sorted so that exported fields come first, in export order, followed by the
// rest marked as not exported.
TEST(XlsFormatLists, FieldRowsFollowTheExportedFields)
{
    XlsFormatLists lists = fieldLists({QStringLiteral("id"), QStringLiteral("pic"),
                                       QStringLiteral("name"), QStringLiteral("born")},
                                      {false, true, false, false});
    // Joins each caption with + for exported or - for not. The lists are captured by reference, so
    // each call sees the rows as they are at that moment.
    auto captions = [&lists] {
        QStringList out;
        for (const auto& r : lists.fieldRows())
            out << r.caption + (r.exported ? QStringLiteral("+") : QStringLiteral("-"));
        return out;
    };
    // With no fields chosen, everything but the blob column pic counts as exported.
    EXPECT_EQ(captions(), (QStringList{"id+", "pic-", "name+", "born+"}));
    // Selects name at row 2. The update below moves it to row 3, and the selection has to move
    // with it.
    lists.setSelected(List::Fields, 2, true);
    // Names match in any letter case: BORN finds born. The two chosen fields come first in the
    // given order, then pic and name follow unexported.
    lists.updateFieldRows({QStringLiteral("BORN"), QStringLiteral("id")});
    EXPECT_EQ(captions(), (QStringList{"born+", "id+", "pic-", "name-"}));
    // The selection stays with its row.
    EXPECT_EQ(lists.caption(List::Fields, lists.currentRow()), QStringLiteral("name"));
    // An empty list means no explicit choice, not that nothing is exported. The marks return to
    // the default, with pic still off, while the row order from the last update stays.
    lists.updateFieldRows({});
    EXPECT_EQ(captions(), (QStringList{"born+", "id+", "pic-", "name+"}));
}

// Follows the edits from the dialog's lists and tree, through the model, into the writer it
// creates. It also covers the link between the HYPERLINK option row and the hyperlinks in the
// tree.
TEST(XlsFormatLists, TheDialogHandsFormatsStylesAndItemsToTheWriter)
{
    QList<DialogColumn> columns;
    for (const char* name : {"id", "name"}) {
        DialogColumn c;
        c.name = c.caption = QLatin1String(name);
        columns << c;
    }
    ExportDialogSettings settings;
    ExportDialogModel model(settings, columns);
    model.setExportType(ExportFormat::Xls);
    // Both are references into the model, so edits made through them are what createWriter later
    // reads.
    XlsFormatLists& lists = model.xlsFormats();
    XlsExtensionTree& tree = model.xlsExtensions();
    tree.select(XlsExtensionTree::Hyperlinks);
    // The hyperlinks are added before the HYPERLINK row is edited, so the edit has to change items
    // that already exist.
    tree.add();
    tree.add();

    lists.setCurrentList(List::Fields);
    // Only the row of name is changed. The row of id keeps its defaults, which matters for the
    // count of field formats below.
    lists.selectOnly(List::Fields, 1);
    lists.edit([](XlsFormat& f) { f.font.color = clrRed; });
    lists.setCurrentList(List::Styles);
    lists.strips().add();
    // Adding a strip selects it, so the edit that follows colours the second strip and leaves the
    // first one white.
    lists.strips().add();
    lists.edit([](XlsFormat& f) { f.fill.background = clrYellow; });
    // Editing the HYPERLINK row changes every hyperlink at once.
    lists.setCurrentList(List::Options);
    lists.selectOnly(List::Options, XlsFormatLists::kHyperlinkRow);
    lists.edit([](XlsFormat& f) { f.font.color = clrGreen; });
    for (const auto& node : tree.nodes(XlsExtensionTree::Hyperlinks))
        EXPECT_EQ(std::get<XlsHyperlink>(node.item).format.font.color, clrGreen);
    // Other option rows do not reach the hyperlinks.
    lists.selectOnly(List::Options, 0);
    // Row 0 of the options is the header format, as the writer's options show below.
    lists.edit([](XlsFormat& f) { f.font.color = clrBlue; });
    EXPECT_EQ(
        std::get<XlsHyperlink>(tree.nodes(XlsExtensionTree::Hyperlinks)[0].item).format.font.color,
        clrGreen);

    std::unique_ptr<Exporter> writer = model.createWriter();
    // The cast gives a borrowed pointer; writer still owns the object and must outlive it. The
    // assertion that follows stops the test before a null pointer is used.
    auto* xls = dynamic_cast<XlsExporter*>(writer.get());
    ASSERT_NE(xls, nullptr);
    // A field with an unchanged format is not handed over, so the single entry belongs to name and
    // its index 0 is not the column's position.
    ASSERT_EQ(xls->fieldFormats().size(), 1);
    EXPECT_EQ(xls->fieldFormats()[0].fieldName, QStringLiteral("name"));
    EXPECT_EQ(xls->fieldFormats()[0].font.color, clrRed);
    ASSERT_EQ(xls->stripStyles().size(), 2);
    // An unedited strip is still passed on, unlike an unedited field, because strips count by
    // their order.
    EXPECT_EQ(xls->stripStyles()[0].fill.background, clrWhite);
    EXPECT_EQ(xls->stripStyles()[1].fill.background, clrYellow);
    // Option rows do not arrive as a list: each one goes to its own named format in the writer's
    // options.
    EXPECT_EQ(xls->options().hyperlinkFormat.font.color, clrGreen);
    EXPECT_EQ(xls->options().headerFormat.font.color, clrBlue);
    ASSERT_EQ(xls->hyperlinks().size(), 2);
    // The titles set by the tree's numbering reach the writer along with the format.
    EXPECT_EQ(xls->hyperlinks()[1].title, QStringLiteral("Hyperlink_2"));
    EXPECT_EQ(xls->hyperlinks()[1].format.font.color, clrGreen);
}

// Saves from one model and loads into another. One value is changed in each part, and each changed
// value differs from the default, so a part that was not saved or not loaded shows up.
TEST(XlsFormatLists, TheOptionsFileKeepsFormatsStylesAndItems)
{
    QList<DialogColumn> columns;
    for (const char* name : {"id", "name"}) {
        DialogColumn c;
        c.name = c.caption = QLatin1String(name);
        columns << c;
    }
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const QString path = QDir::temp().filePath(
        QStringLiteral("xls-formats-options-%1.cfg").arg(QCoreApplication::applicationPid()));
    {
        // This model lives only inside the block. What the second model knows beyond the columns
        // can therefore come only from the file.
        ExportDialogModel model(ExportDialogSettings(), columns);
        model.setExportType(ExportFormat::Xls);
        XlsFormatLists& lists = model.xlsFormats();
        lists.selectOnly(List::Fields, 1);
        lists.edit([](XlsFormat& f) { f.font.italic = true; });
        // The aggregate goes to the same selected row as the italic, so both are expected on name
        // after loading.
        lists.setAggregate(XlsAggregate::Max);
        lists.setCurrentList(List::Styles);
        lists.strips().add();
        lists.edit([](XlsFormat& f) { f.borders.left.style = XlsBorderStyle::Double; });
        XlsExtensionTree& tree = model.xlsExtensions();
        // Adds one item of each of the four kinds. Selecting the folder first decides which kind
        // the add creates.
        for (auto kind : {XlsExtensionTree::Hyperlinks, XlsExtensionTree::Notes,
                          XlsExtensionTree::Cells, XlsExtensionTree::MergedCells}) {
            tree.select(kind);
            tree.add();
        }
        std::get<XlsNote>(tree.nodes(XlsExtensionTree::Notes)[0].item).col = 3;
        // Two lines are stored so that loading has to keep them apart; text() joins them with a
        // line feed, giving "a\nb".
        std::get<XlsNote>(tree.nodes(XlsExtensionTree::Notes)[0].item).lines = {"a", "b"};
        std::get<XlsMergedCells>(tree.nodes(XlsExtensionTree::MergedCells)[0].item).lastRow = 9;
        model.saveOptions(path);
    }
    // No export type is set here, so the Xls type checked below has to come from the file.
    ExportDialogModel loaded(ExportDialogSettings(), columns);
    loaded.loadOptions(path);
    // The file is removed before the checks, since a failing ASSERT leaves the test at once and
    // would otherwise leave it behind.
    QFile::remove(path);
    ASSERT_EQ(loaded.exportType(), ExportFormat::Xls);
    const XlsFormatLists& lists = loaded.xlsFormats();
    EXPECT_TRUE(lists.fieldRows()[1].format.font.italic);
    EXPECT_EQ(lists.fieldRows()[1].format.aggregate, XlsAggregate::Max);
    // The loaded format is still tied to its field by name, and the neighbouring row of id stays
    // without italic.
    EXPECT_EQ(lists.fieldRows()[1].format.fieldName, QStringLiteral("name"));
    EXPECT_FALSE(lists.fieldRows()[0].format.font.italic);
    // The sizes are asserted before an element is read, because indexing an empty list would be
    // out of range.
    ASSERT_EQ(lists.strips().rows().size(), 1);
    EXPECT_EQ(lists.strips().rows()[0].caption, QStringLiteral("ITEM_1"));
    EXPECT_EQ(lists.strips().rows()[0].style.borders.left.style, XlsBorderStyle::Double);
    const XlsExtensionTree& tree = loaded.xlsExtensions();
    ASSERT_EQ(tree.nodes(XlsExtensionTree::Hyperlinks).size(), 1);
    EXPECT_EQ(tree.nodes(XlsExtensionTree::Hyperlinks)[0].caption, QStringLiteral("Hyperlink_1"));
    ASSERT_EQ(tree.nodes(XlsExtensionTree::Notes).size(), 1);
    EXPECT_EQ(std::get<XlsNote>(tree.nodes(XlsExtensionTree::Notes)[0].item).text(),
              QStringLiteral("a\nb"));
    EXPECT_EQ(tree.nodes(XlsExtensionTree::Cells).size(), 1);
    ASSERT_EQ(tree.nodes(XlsExtensionTree::MergedCells).size(), 1);
    EXPECT_EQ(std::get<XlsMergedCells>(tree.nodes(XlsExtensionTree::MergedCells)[0].item).lastRow,
              9);
}
