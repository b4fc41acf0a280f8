/*
 * Drives the PDF options page through its widgets, looked up by object name, and checks both what
 * the edits show and what arrives in the PdfOptions behind them. Each test gets a fresh page over
 * default options, and the helpers imitate a user by changing a widget and then sending the signal
 * that a real choice or a finished edit would send. Sizes and margins are compared in dots, 72 to
 * the inch, as well as in the text of the chosen unit, so many expected values turn on how a
 * length is rounded or cut between the two.
 */
#include "export/ui/PdfOptionsPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace calvenor::exporter;

namespace {

class PdfOptionsPageTest : public ::testing::Test
{
protected:
    PdfOptionsPageTest() : page(options) { page.show(); }

    QLineEdit* edit(const char* name) const
    {
        // ASSERT_NE needs a void function, so a missing widget is recorded with EXPECT_NE and the
        // null pointer still goes back to the caller.
        auto* e = page.findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    QComboBox* combo(const char* name) const
    {
        auto* c = page.findChild<QComboBox*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Chooses an item as the user does.
    void choose(const char* name, int index)
    {
        QComboBox* c = combo(name);
        c->setCurrentIndex(index);
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // it is sent by hand.
        emit c->activated(index);
    }
    // Types into an edit and leaves it.
    void typeAndLeave(const char* name, const QString& text)
    {
        QLineEdit* e = edit(name);
        e->setText(text);
        // setText() does not count as leaving the field; editingFinished() normally comes from
        // Return or loss of focus.
        emit e->editingFinished();
    }
    QStringList sizeShown() const
    {
        return {edit("edPDFPageWidth")->text(), edit("edPDFPageHeight")->text()};
    }
    // The order left, right, top, bottom matters: the orientation test picks margins out of this
    // list by index.
    QStringList marginsShown() const
    {
        return {edit("edPDFPageMarginLeft")->text(), edit("edPDFPageMarginRight")->text(),
                edit("edPDFPageMarginTop")->text(), edit("edPDFPageMarginBottom")->text()};
    }

    // Must stay declared before page: members are built in this order and destroyed in reverse,
    // and the page works on these options for its whole life.
    PdfOptions options;
    PdfOptionsPage page;
};

TEST_F(PdfOptionsPageTest, A4IsShownInEachUnit)
{
    struct Case
    {
        int units;
        QStringList size;
    };
    // 595 dots are 595 / 72 = 8.264 inches, or 209.9 mm shown as 210; 841 dots are 11.681 inches,
    // or 296.7 mm shown as 297. Unit 2 shows the dots themselves.
    const Case cases[] = {{1, {"210", "297"}}, {2, {"595", "841"}}, {0, {"8.26", "11.68"}}};
    EXPECT_EQ(sizeShown(), (QStringList{"8.26", "11.68"}));
    for (const Case& c : cases) {
        choose("cbPDFPageUnits", c.units);
        EXPECT_EQ(sizeShown(), c.size) << c.units;
        // Switching units may change only the text. Recomputing the width from the shown 8.26
        // inches would give 594.72 dots and could lose one.
        EXPECT_EQ(options.page.widthDots(), 595);
        EXPECT_EQ(options.page.heightDots(), 841);
    }
}

TEST_F(PdfOptionsPageTest, OrientationTurnsSizeAndMarginsAndBack)
{
    const QStringList before = marginsShown();
    choose("cbPDFPageOrientation", 1);
    EXPECT_EQ(sizeShown(), (QStringList{"11.68", "8.26"}));
    // left <- bottom, right <- top, top <- left, bottom <- right
    EXPECT_EQ(marginsShown(), (QStringList{before[3], before[2], before[0], before[1]}));
    // Turning back needs the inverse mapping. Applying the first one twice would exchange left
    // with right and top with bottom instead of restoring them.
    choose("cbPDFPageOrientation", 0);
    EXPECT_EQ(marginsShown(), before);
    EXPECT_EQ(options.page.printBox(), (PdfBox{84, 56, 552, 784}));
}

TEST_F(PdfOptionsPageTest, WidthInMillimetresMakesTheFormatUser)
{
    choose("cbPDFPageUnits", 1);
    typeAndLeave("edPDFPageWidth", QStringLiteral("100"));
    // 100 mm is 100 / 25.4 * 72 = 283.46 dots, cut to 283; back in inches that is 283 / 72 = 3.93.
    EXPECT_EQ(options.page.widthDots(), 283);
    EXPECT_EQ(options.page.format(), PageFormat::User);
    EXPECT_EQ(combo("cbPDFPageFormat")->currentText(), QStringLiteral("User"));
    choose("cbPDFPageUnits", 0);
    EXPECT_EQ(edit("edPDFPageWidth")->text(), QStringLiteral("3.93"));
}

TEST_F(PdfOptionsPageTest, LeavingTheSizeUntouchedMakesTheFormatUserWithTheSameSize)
{
    for (const char* name : {"edPDFPageWidth", "edPDFPageHeight"}) {
        // Leaves the field with the text it already shows. The format becomes User, yet the dots
        // must stay: 8.26 * 72 is 594.72 and 11.68 * 72 is 840.96, so cutting the shown text to
        // dots would make the page smaller.
        typeAndLeave(name, edit(name)->text());
        EXPECT_EQ(options.page.format(), PageFormat::User);
        EXPECT_EQ(combo("cbPDFPageFormat")->currentText(), QStringLiteral("User"));
        EXPECT_EQ(options.page.widthDots(), 595);
        EXPECT_EQ(options.page.heightDots(), 841);
    }
}

TEST_F(PdfOptionsPageTest, FormatChosenInLandscapeGivesItsPortraitSize)
{
    choose("cbPDFPageOrientation", 1);
    // In this unit the edits show whole dots, so the A3 size can be compared without rounding.
    choose("cbPDFPageUnits", 2);
    choose("cbPDFPageFormat", 2); // A3
    EXPECT_EQ(sizeShown(), (QStringList{"841", "1190"}));
    EXPECT_EQ(combo("cbPDFPageOrientation")->currentIndex(), 1);
}

TEST_F(PdfOptionsPageTest, MarginRoundTripsThroughTheUnits)
{
    // The right margin starts at 42 dots.
    EXPECT_EQ(edit("edPDFPageMarginRight")->text(), QStringLiteral("0.58"));
    choose("cbPDFPageUnits", 1);
    // 42 dots are 14.8 mm, shown as 15; 15 mm is 42.5 dots, which still cuts to 42.
    EXPECT_EQ(edit("edPDFPageMarginRight")->text(), QStringLiteral("15"));
    EXPECT_EQ(options.page.marginRightDots(), 42);
    choose("cbPDFPageUnits", 0);
    // Unlike the page size, a margin can drift on a unit change: 0.58 inch is 41.76 dots, cut to
    // 41, and 41 / 72 shows as 0.57.
    EXPECT_EQ(edit("edPDFPageMarginRight")->text(), QStringLiteral("0.57"));
    EXPECT_EQ(options.page.marginRightDots(), 41);
    // Typed and left: the typed value, cut to dots.
    typeAndLeave("edPDFPageMarginRight", QStringLiteral("1"));
    EXPECT_EQ(options.page.marginRightDots(), 72);
    EXPECT_EQ(edit("edPDFPageMarginRight")->text(), QStringLiteral("1.00"));
}

TEST_F(PdfOptionsPageTest, GridValuesReachTheOptions)
{
    QTest::keyClicks(edit("edPDFColSpacing"), QStringLiteral("5"));
    edit("edPDFColSpacing")->setText(QString());
    // Key clicks go through the edit as real typing does. The field is emptied first so that the 5
    // is the whole text, and the option must hold 5.0 before the field is left; leaving it only
    // rewrites the text as 5.0.
    QTest::keyClicks(edit("edPDFColSpacing"), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(options.colSpacing, 5.0);
    emit edit("edPDFColSpacing")->editingFinished();
    EXPECT_EQ(edit("edPDFColSpacing")->text(), QStringLiteral("5.0"));
    edit("edPDFGridLineWidth")->setText(QString());
    QTest::keyClicks(edit("edPDFGridLineWidth"), QStringLiteral("2"));
    EXPECT_EQ(options.gridLineWidth, 2);
}

TEST_F(PdfOptionsPageTest, FontsAreEditedAndPreviewed)
{
    auto* list = page.findChild<QListWidget*>(QStringLiteral("lvPDFFonts"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Header Font"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Footer Font"));
    EXPECT_EQ(combo("cbPDFFontName")->itemText(6), QStringLiteral("Courier Oblique,"));
    auto* sample = page.findChild<QLabel*>(QStringLiteral("paPDFSample"));
    ASSERT_NE(sample, nullptr);

    list->setCurrentRow(2);      // Data Font
    choose("cbPDFFontName", 13); // Zapf Dingbats
    EXPECT_EQ(options.dataFont.baseFont, PdfBaseFont::ZapfDingbats);
    // The sample falls back to Arial for Zapf Dingbats, while the option keeps the font that was
    // chosen.
    EXPECT_EQ(sample->font().family(), QStringLiteral("Arial"));
    choose("cbPDFFontName", 11); // Times Bold Italic
    EXPECT_EQ(sample->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_TRUE(sample->font().bold());
    EXPECT_TRUE(sample->font().italic());
    choose("cbPDFFontEncoding", 2);
    EXPECT_EQ(options.dataFont.encoding, PdfEncoding::MacRoman);
    edit("edPDFFontSize")->setText(QStringLiteral("14"));
    EXPECT_EQ(options.dataFont.size, 14);
    edit("edPDFFontSize")->setText(QString());
    // An empty size does not keep the 14 typed before it; the option goes to 10.
    EXPECT_EQ(options.dataFont.size, 10);
    // The other fonts kept theirs.
    EXPECT_EQ(options.headerFont.baseFont, PdfBaseFont::Helvetica);
    // Selecting another row must load that font into the combo boxes, so the name returns to the
    // header's own entry, index 0.
    list->setCurrentRow(0);
    EXPECT_EQ(combo("cbPDFFontName")->currentIndex(), 0);
}

} // namespace
