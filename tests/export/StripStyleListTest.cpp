// The strip-style lists of the export dialog without widgets: numbering, order, selection,
// toolbar state and the style files.
#include "export/StripStyleList.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::exporter;

namespace {

QStringList captions(const XlsStripStyleList& l)
{
    QStringList out;
    for (const auto& r : l.rows())
        out.append(r.caption);
    return out;
}

// The tests tell styles apart by font size alone, so a style can be followed while its row moves.
XlsFormat sized(int size)
{
    XlsFormat f;
    f.font.size = size;
    return f;
}

TEST(XlsStripStyles, OrderSelectionAndNumbering)
{
    XlsStripStyleList l;
    EXPECT_FALSE(l.canDelete());
    EXPECT_FALSE(l.canSave());
    l.add();
    l.add();
    l.add();
    EXPECT_EQ(captions(l), (QStringList{"ITEM_1", "ITEM_2", "ITEM_3"}));
    // The focused index counts from 0 and goes to the row just added: after three add() calls it
    // is 2, while that row's caption is ITEM_3.
    EXPECT_EQ(l.focused(), 2);
    EXPECT_FALSE(l.canMoveDown());
    EXPECT_TRUE(l.canMoveUp());

    l.setRows({sized(8), sized(9), sized(10)});
    l.selectOnly(2);
    l.moveUp();
    // Styles and selection move, captions stay with their places.
    EXPECT_EQ(l.focused(), 1);
    EXPECT_EQ(l.rows()[1].style.font.size, 10);
    EXPECT_EQ(l.rows()[2].style.font.size, 9);
    EXPECT_TRUE(l.rows()[1].selected);
    EXPECT_FALSE(l.rows()[2].selected);
    EXPECT_EQ(captions(l), (QStringList{"ITEM_1", "ITEM_2", "ITEM_3"}));
    l.moveUp();
    EXPECT_FALSE(l.canMoveUp());
    l.moveUp(); // nothing to move
    EXPECT_EQ(l.rows()[0].style.font.size, 10);

    // Deleting the last row selects the new last row.
    l.selectOnly(2);
    l.removeSelected();
    ASSERT_EQ(l.rows().size(), 2);
    EXPECT_EQ(l.focused(), 1);
    EXPECT_TRUE(l.rows()[1].selected);
    // Several selected rows go at once.
    l.setSelected(0, true);
    // Row 1 is still selected from the deletion above, so selecting row 0 as well makes both go in
    // one call.
    l.removeSelected();
    EXPECT_TRUE(l.rows().isEmpty());
    EXPECT_EQ(l.focused(), -1);
    EXPECT_FALSE(l.canDelete());
    EXPECT_FALSE(l.canMoveUp());
    EXPECT_FALSE(l.canMoveDown());
    EXPECT_FALSE(l.canSave());
}

TEST(XlsStripStyles, StyleFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("styles.xst");
    {
        // An unrelated section is put on disk first. save() must replace the whole file, because
        // sections() below may list nothing but the three styles.
        IniFile old(path);
        old.writeString(QStringLiteral("OPTIONS"), QStringLiteral("Key"), QStringLiteral("v"));
        old.save();
    }
    XlsStripStyleList l;
    XlsFormat a = sized(12);
    a.font.bold = true;
    // Colours are stored by name: 48 is written as clNavy, and that name reads back as palette
    // index 5. The look survives the round trip, the index does not.
    a.font.color = XlsColor(48); // repeats palette colour 5
    XlsFormat b;
    b.fill.pattern = XlsPattern::Solid;
    b.fill.background = clrRed;
    b.borders.top.style = XlsBorderStyle::Double;
    l.setRows({a, b});
    l.add();
    l.save(path);
    const IniFile written(path);
    // Section numbers start at 0, although the captions given by add() start at 1.
    EXPECT_EQ(written.sections(), (QStringList{"XLS_STYLE_0", "XLS_STYLE_1", "XLS_STYLE_2"}));
    EXPECT_EQ(written.readString(QStringLiteral("XLS_STYLE_0"), QStringLiteral("FontColor")),
              QStringLiteral("clNavy"));
    EXPECT_TRUE(written.hasKey(QStringLiteral("XLS_STYLE_2"), QStringLiteral("Aggregate")));
    EXPECT_FALSE(written.hasKey(QStringLiteral("XLS_STYLE_0"), QStringLiteral("Aggregate")));

    XlsStripStyleList back;
    back.load(path);
    ASSERT_EQ(back.rows().size(), 3);
    // load() takes the caption number from the section name, so XLS_STYLE_0 becomes ITEM_0. The
    // renumbering from 1 happens on a later change of the list.
    EXPECT_EQ(captions(back), (QStringList{"ITEM_0", "ITEM_1", "ITEM_2"}));
    EXPECT_EQ(back.rows()[0].style.font.size, 12);
    EXPECT_TRUE(back.rows()[0].style.font.bold);
    EXPECT_EQ(back.rows()[0].style.font.color, XlsColor(5));
    EXPECT_TRUE(back.rows()[1].style.sameLook(b));
    EXPECT_EQ(back.focused(), 0);
    // Deleting one renumbers the others from 1.
    back.selectOnly(1);
    back.removeSelected();
    EXPECT_EQ(captions(back), (QStringList{"ITEM_1", "ITEM_2"}));
}

TEST(XlsStripStyles, LoadTakesTheStyleSectionsInFileOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mixed.xst");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section names match whatever their case, and sections of another name are skipped. The rows
    // keep the order of the file, so 7 comes before 2, and the gap in the numbers stays.
    f.write("[xls_style_7]\nFontSize=20\n[OTHER]\nFontSize=30\n[XLS_STYLE_2]\nFontSize=14\n");
    f.close();
    XlsStripStyleList l;
    // This row must be gone after load(), which replaces the list instead of adding to it.
    l.add();
    l.load(path);
    ASSERT_EQ(l.rows().size(), 2);
    EXPECT_EQ(captions(l), (QStringList{"ITEM_7", "ITEM_2"}));
    EXPECT_EQ(l.rows()[0].style.font.size, 20);
    EXPECT_EQ(l.rows()[1].style.font.size, 14);
    // A file that does not exist gives an empty list, not the rows loaded before.
    l.load(dir.filePath("none.xst"));
    EXPECT_TRUE(l.rows().isEmpty());
}

TEST(RtfStripStyles, OrderSelectionAndStyleFile)
{
    QTemporaryDir dir;
    RtfStripStyleList l;
    l.add();
    l.add();
    l.add();
    ASSERT_EQ(l.selected(), 2);
    l.remove();
    EXPECT_EQ(l.selected(), 1);
    RtfStyle s;
    s.font.name = QStringLiteral("Courier New");
    s.font.size = 14;
    s.allowHighlight = true;
    s.highlightColor = 0x00FF00;
    s.alignment = RtfTextAlignment::Center;
    RtfStyle t;
    // The colour is set while its flag is off. It must still survive the style file, since whole
    // styles are compared at the end.
    t.allowBackground = false;
    t.backgroundColor = 0x123456;
    l.setRows({s, t, RtfStyle()});
    l.select(1);
    l.moveUp();
    EXPECT_EQ(l.selected(), 0);
    EXPECT_EQ(l.rows()[0].style, t);
    EXPECT_FALSE(l.canMoveUp());
    l.moveDown();
    EXPECT_EQ(l.rows()[1].style, t);
    l.save(dir.filePath("s.rst"));
    RtfStripStyleList back;
    back.load(dir.filePath("s.rst"));
    ASSERT_EQ(back.rows().size(), 3);
    EXPECT_EQ(back.rows()[0].caption, QStringLiteral("ITEM_0"));
    EXPECT_EQ(back.styles(), l.styles());
    back.select(2);
    back.remove();
    EXPECT_EQ(back.selected(), 1);
    // The rows loaded as ITEM_0 and ITEM_1 remain, and renumbering from 1 turns the second into
    // ITEM_2.
    EXPECT_EQ(back.rows()[1].caption, QStringLiteral("ITEM_2"));
}

} // namespace
