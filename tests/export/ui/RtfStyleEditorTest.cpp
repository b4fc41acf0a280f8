// The RTF "Data Styles" tab as a user drives it: several base rows edited at once, the greyed
// check box of a mixed flag, resets, and the sample painted with and without highlight.
#include "export/RtfStyleLists.h"
#include "export/ui/ExportDrawing.h"
#include "export/ui/RtfStyleEditor.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace calvenor::exporter;
using List = RtfStyleLists::List;

namespace {

// Clicks a row with the real mouse path, so selection and current row change as they do for a
// user. visualItemRect() is in viewport coordinates, which is why the click goes to the viewport
// and not to the tree. A missing row ends only this helper, not the calling test.
void clickRow(QTreeWidget* tree, int row, Qt::KeyboardModifiers mods = {})
{
    QTreeWidgetItem* item = tree->topLevelItem(row);
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualItemRect(item).center());
}

// An editor over its own style lists, shown at a fixed size so that rows can be clicked and the
// sample painted. The editor is held by pointer because it is built only after the options are in
// the lists; it is declared after them, so it is destroyed first.
struct RtfFixture
{
    RtfFixture()
    {
        RtfOptions options;
        // Makes base row 2 differ from row 0 in this one flag, which gives the mixed selection its
        // grey check box.
        options.dataStyle.allowBackground = false;
        lists.setOptions(options);
        editor = std::make_unique<RtfStyleEditor>(lists);
        editor->resize(900, 500);
        editor->show();
        base = editor->findChild<QTreeWidget*>(QStringLiteral("lstRTFBaseStyles"));
    }
    template <typename T> T* child(const char* name)
    {
        // Gives null for an unknown name or a wrong widget type; nothing is reported here.
        return editor->findChild<T*>(QLatin1String(name));
    }
    RtfStyleLists lists;
    std::unique_ptr<RtfStyleEditor> editor;
    QTreeWidget* base = nullptr;
};

} // namespace

TEST(RtfStyleEditor, MixedFlagsGreyTheBoxAndEditsGoToEverySelectedRow)
{
    RtfFixture f;
    ASSERT_EQ(f.base->topLevelItemCount(), 4);
    EXPECT_EQ(f.base->topLevelItem(1)->text(0), QStringLiteral("CAPTION"));
    clickRow(f.base, 0);
    // Control adds the row to the selection, so rows 0 and 2 are now edited together.
    clickRow(f.base, 2, Qt::ControlModifier);
    auto* allow = f.child<QCheckBox>("chRTFAllowBackground");
    EXPECT_EQ(allow->checkState(), Qt::PartiallyChecked);
    // Showing a mixed state must not write anything: both rows still hold their own flag.
    EXPECT_TRUE(f.lists.style(List::Base, 0).allowBackground);
    EXPECT_FALSE(f.lists.style(List::Base, 2).allowBackground);
    EXPECT_EQ(f.child<QPushButton>("bRTFResetItem")->text(), QStringLiteral("Reset selected"));
    // A click on the grey box moves it to checked, and that one value goes to both rows.
    allow->click();
    EXPECT_EQ(allow->checkState(), Qt::Checked);
    EXPECT_TRUE(f.lists.style(List::Base, 0).allowBackground);
    EXPECT_TRUE(f.lists.style(List::Base, 2).allowBackground);

    // Bold on three rows changes only bold. The button shows the current row (CAPTION, bold).
    clickRow(f.base, 1, Qt::ControlModifier);
    // Set directly in the lists, on a row that is not the current one. If the bold button copied
    // the whole style of the current row instead of the one flag, this italic would be lost.
    f.lists.style(List::Base, 0).font.italic = true;
    auto* bold = f.child<QToolButton>("bRTFFontBold");
    EXPECT_TRUE(bold->isChecked());
    // The button starts checked from CAPTION, so the first click clears bold on all three rows and
    // the second sets it on all three.
    bold->click();
    for (int r : {0, 1, 2})
        EXPECT_FALSE(f.lists.style(List::Base, r).font.bold) << r;
    bold->click();
    for (int r : {0, 1, 2})
        EXPECT_TRUE(f.lists.style(List::Base, r).font.bold) << r;
    // Row 3 was never selected and must stay as it was.
    EXPECT_FALSE(f.lists.style(List::Base, 3).font.bold);
    EXPECT_TRUE(f.lists.style(List::Base, 0).font.italic);
    EXPECT_FALSE(f.lists.style(List::Base, 2).font.italic);
    EXPECT_EQ(f.lists.style(List::Base, 1).alignment, RtfTextAlignment::Center);

    // A colour from the colour dialog goes to all three.
    f.editor->setColorChooser([](const QColor&) { return QColor(10, 20, 30); });
    f.child<QToolButton>("bRTFBackgroundColor")->click();
    for (int r : {0, 1, 2})
        EXPECT_EQ(f.lists.style(List::Base, r).backgroundColor, exportColor(10, 20, 30)) << r;

    // Pressing the left button that is already down keeps left.
    clickRow(f.base, 3);
    auto* left = f.child<QToolButton>("bRTFFontLeft");
    EXPECT_TRUE(left->isChecked());
    // The alignment buttons act as a group: a click on the one that is down must not release it
    // and leave the row without an alignment.
    left->click();
    EXPECT_EQ(f.lists.style(List::Base, 3).alignment, RtfTextAlignment::Left);
    EXPECT_TRUE(left->isChecked());
    f.child<QToolButton>("bRTFFontRight")->click();
    EXPECT_EQ(f.lists.style(List::Base, 3).alignment, RtfTextAlignment::Right);
    EXPECT_FALSE(left->isChecked());

    // Reset all: CAPTION bold and centred again, the others plain.
    f.editor->setResetQuestion([] { return true; });
    f.child<QPushButton>("bRTFResetAll")->click();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(f.lists.style(List::Base, r).font.bold, r == 1) << r;
        EXPECT_EQ(f.lists.style(List::Base, r).backgroundColor, clWhite) << r;
    }
    EXPECT_EQ(f.lists.style(List::Base, 1).alignment, RtfTextAlignment::Center);
    // The reset restores the styles but keeps the selection made before it.
    EXPECT_TRUE(f.base->topLevelItem(3)->isSelected());
}

TEST(RtfStyleEditor, SampleShowsTheHighlightOnlyWhenItDiffersFromTheBackground)
{
    RtfFixture f;
    clickRow(f.base, 0);
    RtfSample* sample = f.editor->sample();
    const ExportColor back = exportColor(0, 0, 200);
    const ExportColor highlight = exportColor(250, 250, 0);
    QList<QColor> answers{toQColor(back), toQColor(highlight)};
    // Each opening of the colour dialog takes one answer from the front, so the queue must follow
    // the order of the clicks: background first, then highlight. The list is captured by
    // reference, which lets it be refilled later in the test.
    f.editor->setColorChooser([&answers](const QColor&) { return answers.takeFirst(); });
    f.child<QToolButton>("bRTFBackgroundColor")->click();
    f.child<QToolButton>("bRTFHighlightColor")->click();
    f.child<QCheckBox>("chRTFAllowHighlight")->click();
    ASSERT_TRUE(f.lists.style(List::Base, 0).allowHighlight);

    // Paints the sample anew on each call and counts the pixels of exactly this colour; blended
    // pixels at the edges of letters do not count. The limits used with it are loose because the
    // area covered depends on the font.
    auto count = [sample](const QColor& c) {
        const QImage img = sample->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };
    // The highlight rectangle behind the text, the background around it.
    EXPECT_GT(count(toQColor(highlight)), 50);
    EXPECT_GT(count(toQColor(back)), 2000);
    // The same colour for both: no rectangle, only background.
    answers = {toQColor(back)};
    // Takes the refilled answer, so the highlight is now the background's blue and no pixel of the
    // old yellow may remain.
    f.child<QToolButton>("bRTFHighlightColor")->click();
    EXPECT_EQ(count(toQColor(highlight)), 0);
    // Background off: white.
    f.child<QCheckBox>("chRTFAllowBackground")->click();
    EXPECT_FALSE(f.lists.style(List::Base, 0).allowBackground);
    EXPECT_GT(count(Qt::white), 2000);
}

TEST(RtfStyleEditor, StripStylesToolbar)
{
    RtfFixture f;
    f.child<QTabWidget>("pcRTFStyles")->setCurrentIndex(1);
    auto* strips = f.child<QTreeWidget>("lstRTFStripStyles");
    // With no strip styles yet there is nothing to delete.
    EXPECT_FALSE(f.child<QToolButton>("tbtDelRTFStyle")->isEnabled());
    f.child<QToolButton>("tbtAddRTFStyle")->click();
    f.child<QToolButton>("tbtAddRTFStyle")->click();
    f.child<QToolButton>("tbtAddRTFStyle")->click();
    ASSERT_EQ(strips->topLevelItemCount(), 3);
    EXPECT_TRUE(strips->topLevelItem(2)->isSelected());
    // The new row is the selected one, so only the third style becomes italic. The flag then marks
    // that style while it is moved and deleted.
    f.child<QToolButton>("bRTFFontItalic")->click();
    EXPECT_TRUE(f.lists.strips().rows()[2].style.font.italic);
    EXPECT_FALSE(f.lists.strips().rows()[1].style.font.italic);
    EXPECT_FALSE(f.child<QToolButton>("tbtMoveRTFStyleDown")->isEnabled());
    // Styles A, B, C become A, C, B: the italic C is now at index 1, and the selection follows it
    // there.
    f.child<QToolButton>("tbtMoveRTFStyleUp")->click();
    EXPECT_TRUE(f.lists.strips().rows()[1].style.font.italic);
    EXPECT_TRUE(strips->topLevelItem(1)->isSelected());
    // Deletes the selected italic C and leaves A, B, so the row now at index 1 must be plain.
    f.child<QToolButton>("tbtDelRTFStyle")->click();
    ASSERT_EQ(strips->topLevelItemCount(), 2);
    EXPECT_EQ(strips->topLevelItem(1)->text(0), QStringLiteral("ITEM_2"));
    EXPECT_FALSE(f.lists.strips().rows()[1].style.font.italic);
}
