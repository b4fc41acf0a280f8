// The style lists of the RTF "Data Styles" tab: edits of several rows, alignment buttons,
// resets and what the writer gets.
#include "export/ExportDialogModel.h"
#include "export/RtfStyleLists.h"

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using List = RtfStyleLists::List;

// Fills a list of RTF styles from a set of options, selects and edits rows as a dialog's controls
// would, and reads the result back row by row or through the options handed out. Selection is the
// shared state: edits, alignment buttons and the item reset work on what is selected in the
// current list, so the select calls come first. The last test goes through the dialog model and
// ends at the options of the RTF writer it creates.
TEST(RtfStyleLists, AnEditOfSeveralRowsCopiesOnlyThatProperty)
{
    RtfStyleLists lists;
    RtfOptions options;
    options.footerStyle.font.italic = true;
    options.headerStyle.allowBackground = false;
    lists.setOptions(options);
    EXPECT_EQ(lists.caption(List::Base, 2), QStringLiteral("DATA"));
    for (int r : {0, 1, 3})
        lists.setSelected(List::Base, r, true);
    // The row selected last is the current one.
    EXPECT_EQ(lists.currentRow(), 3);
    // The edit runs on each selected row's own style. Copying one row's whole style to the others
    // would spread the footer's italic to row 0 and wipe the caption's centring.
    lists.edit([](RtfStyle& s) { s.font.bold = true; });
    for (int r : {0, 1, 3})
        EXPECT_TRUE(lists.style(List::Base, r).font.bold) << r;
    EXPECT_FALSE(lists.style(List::Base, 2).font.bold);
    EXPECT_TRUE(lists.style(List::Base, 3).font.italic);
    EXPECT_FALSE(lists.style(List::Base, 0).font.italic);
    // The CAPTION row keeps its centring.
    EXPECT_EQ(lists.style(List::Base, 1).alignment, RtfTextAlignment::Center);

    // A flag the rows do not share shows as none.
    EXPECT_FALSE(lists.shared<bool>([](const RtfStyle& s) { return s.allowBackground; }));
    // The header (row 0) was loaded with false, so the rows disagreed; one write to the selected
    // rows makes the value shared again.
    lists.edit([](RtfStyle& s) { s.allowBackground = true; });
    EXPECT_EQ(lists.shared<bool>([](const RtfStyle& s) { return s.allowBackground; }), true);

    // Text that is no number leaves the size as it was.
    lists.setFontSizeText(QStringLiteral("x"));
    EXPECT_EQ(lists.style(List::Base, 0).font.size, 10);

    // Alignment: left stays left, a released button gives left.
    lists.selectOnly(List::Base, 2);
    lists.pressAlignment(RtfTextAlignment::Right, true);
    EXPECT_EQ(lists.style(List::Base, 2).alignment, RtfTextAlignment::Right);
    lists.pressAlignment(RtfTextAlignment::Right, false);
    EXPECT_EQ(lists.style(List::Base, 2).alignment, RtfTextAlignment::Left);
    lists.pressAlignment(RtfTextAlignment::Left, true);
    EXPECT_EQ(lists.style(List::Base, 2).alignment, RtfTextAlignment::Left);
}

TEST(RtfStyleLists, ResetsAndTheWritersOptions)
{
    RtfStyleLists lists;
    lists.setOptions(RtfOptions());
    // style() returns a reference that can be written through, so these changes need no selection.
    for (int r = 0; r < RtfStyleLists::kBaseCount; ++r)
        lists.style(List::Base, r).font.size = 30;
    lists.selectOnly(List::Base, 2);
    lists.resetAll();
    EXPECT_EQ(lists.currentRow(), 2);
    for (int r = 0; r < RtfStyleLists::kBaseCount; ++r) {
        const RtfStyle& s = lists.style(List::Base, r);
        EXPECT_EQ(s.font.size, 10);
        EXPECT_EQ(s.font.bold, r == RtfStyleLists::kCaptionRow) << r;
        EXPECT_EQ(s.alignment, r == RtfStyleLists::kCaptionRow ? RtfTextAlignment::Center
                                                               : RtfTextAlignment::Left);
    }

    lists.setCurrentList(List::Strips);
    lists.strips().add();
    // Adding a strip also selects it, so the edit below works on index 1.
    lists.strips().add();
    lists.edit([](RtfStyle& s) { s.backgroundColor = exportColor(1, 2, 3); });
    // Strip rows have one selection: only the second row changed.
    RtfOptions out;
    lists.applyTo(out);
    ASSERT_EQ(out.stripStyles.size(), 2);
    EXPECT_EQ(out.stripStyles[0].backgroundColor, clWhite);
    EXPECT_EQ(out.stripStyles[1].backgroundColor, exportColor(1, 2, 3));
    EXPECT_TRUE(out.captionStyle.font.bold);
    // Resets the selected strip; applying the options again then replaces the colour in out.
    lists.resetItem();
    lists.applyTo(out);
    EXPECT_EQ(out.stripStyles[1].backgroundColor, clWhite);
}

TEST(RtfStyleLists, TheDialogHandsTheStylesToTheWriter)
{
    DialogColumn column;
    column.name = column.caption = QStringLiteral("id");
    ExportDialogModel model(ExportDialogSettings(), {column});
    model.setExportType(ExportFormat::Rtf);
    RtfStyleLists& lists = model.rtfStyles();
    lists.selectOnly(List::Base, 3);
    lists.edit([](RtfStyle& s) { s.font.size = 17; });
    lists.setCurrentList(List::Strips);
    lists.strips().add();
    lists.edit([](RtfStyle& s) { s.highlightColor = exportColor(9, 8, 7); });
    std::unique_ptr<Exporter> writer = model.createWriter();
    // The stored options are reachable through the concrete writer; a null cast means the model
    // made a writer of another format.
    auto* rtf = dynamic_cast<RtfExporter*>(writer.get());
    ASSERT_NE(rtf, nullptr);
    EXPECT_EQ(rtf->options().footerStyle.font.size, 17);
    EXPECT_EQ(rtf->options().headerStyle.font.size, 10);
    ASSERT_EQ(rtf->options().stripStyles.size(), 1);
    EXPECT_EQ(rtf->options().stripStyles[0].highlightColor, exportColor(9, 8, 7));
}
