/*
 * Exercises the export dialog without opening a window. Settings and columns go into an
 * ExportDialogModel, a test changes it as a user would, and then looks at its lists, titles and
 * pages, at the writer it creates, or at the options file it saves and loads. The last part hands
 * such a writer to an ExportRun, which exports a snapshot of rows on a worker thread and reports
 * back through the event loop. The builders at the top are shared, and many expected values follow
 * from them: fields are addressed by their position in fiveColumns(), from 0 for id to 4 for
 * Photo.
 */
#include "ExportTestSupport.h"

#include "db/Field.h"
#include "export/ExportDialogModel.h"
#include "export/ExportRun.h"
#include "export/ExportTexts.h"
#include "export/Exporter.h"
#include "export/RowSnapshotSource.h"
#include "export/writers/HtmlExporter.h"
#include "export/writers/SqlExporter.h"
#include "export/writers/TextExporter.h"
#include "export/xls/XlsExporter.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace calvenor;
using namespace calvenor::exporter;
using calvenor::exporter::test::readFile;

namespace {

using Page = DialogPage;
using Fmt = ExportFormat;

// The caption starts out equal to the name, so it counts as unchanged until a test edits it. The
// alignment follows the type, which is why id is later expected at the right and Name at the left,
// and the width of 10 comes back as the text "10" in the caption grid.
DialogColumn column(const QString& name, ColumnType type, bool blob = false)
{
    DialogColumn c;
    c.name = name;
    c.caption = name;
    c.type = type;
    c.width = 10;
    c.isBlob = blob;
    c.align = isNumericType(type) ? ColumnAlignment::Right : ColumnAlignment::Left;
    return c;
}

// id, Name, Price (a user format), Born, Photo (a BLOB).
QList<DialogColumn> fiveColumns()
{
    // The order is part of the tests, which use these positions as indexes. Photo is a String
    // column marked as a BLOB, the one kind of field that is left out when nothing has been chosen
    // for export.
    QList<DialogColumn> c{column(QStringLiteral("id"), ColumnType::Integer),
                          column(QStringLiteral("Name"), ColumnType::String),
                          column(QStringLiteral("Price"), ColumnType::Float),
                          column(QStringLiteral("Born"), ColumnType::Date),
                          column(QStringLiteral("Photo"), ColumnType::String, true)};
    // This format is why a dialog built on these columns opens with one user format already in its
    // list.
    c[2].format = QStringLiteral("0.000");
    return c;
}

// The default name has no extension; a new dialog on Excel shows it as expfile.xls. The path
// serves as text only, since the tests that really export pass a name inside a temporary
// directory. A fresh copy of these settings also stands for the opening values when a load is
// expected to leave something alone.
ExportDialogSettings gridSettings(const QString& fileName = QStringLiteral("/tmp/out/expfile"))
{
    ExportDialogSettings s = ExportDialogSettings::forDataGrid();
    s.fileName = fileName;
    return s;
}

// Turns positions into field names so that a failed comparison can be read. The indexes are not
// checked, so they must come from the same model.
QStringList names(const ExportDialogModel& m, const QList<int>& indexes)
{
    QStringList out;
    for (int i : indexes)
        out << m.columns()[i].name;
    return out;
}

// Gives the bytes a saved file would hold without touching the disk, for checks on the raw text
// such as its first lines or a word that must not appear.
QString iniText(const IniFile& ini)
{
    return QString::fromUtf8(ini.toBytes());
}

} // namespace

TEST(ExportDialogModel, OffersTheFormatsWithAWriterInNumberOrder)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    const QList<Fmt> offered = m.offeredFormats();
    // No Access writer exists on this platform.
    EXPECT_FALSE(offered.contains(Fmt::Access));
    EXPECT_TRUE(offered.contains(Fmt::Pdf));
    QStringList texts;
    // Joining the names compares the set, the order and the wording in one step.
    for (Fmt f : offered)
        texts << exportTypeName(f);
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("MS Excel|MS Word|RTF|HTML|XML|DBF|PDF|Text File|CSV File|DIF File|"
                             "SYLK File|LaTeX|SQL|Windows Clipboard"));
    EXPECT_EQ(m.exportType(), Fmt::Xls);

    ExportDialogSettings onlyCsv = gridSettings();
    // Access is allowed here but has no writer, so CSV is all that remains. The dialog then opens
    // on CSV instead of Excel, where the unrestricted one above starts.
    onlyCsv.allowedExports = formatBit(Fmt::Csv) | formatBit(Fmt::Access);
    ExportDialogModel csv(onlyCsv, fiveColumns());
    EXPECT_EQ(csv.offeredFormats(), QList<Fmt>{Fmt::Csv});
    EXPECT_EQ(csv.exportType(), Fmt::Csv);
    csv.setExportType(Fmt::Xls); // not offered: nothing changes
    EXPECT_EQ(csv.exportType(), Fmt::Csv);
}

TEST(ExportDialogModel, ChecksSourceBeforeAllowedFormats)
{
    // Two things are wrong at once: no grid is assigned and no format is allowed. The message
    // shows which of them is tested first.
    ExportDialogSettings s = gridSettings();
    s.allowedExports = 0;
    s.exportSource = SourceKind::DBGrid;
    try {
        s.check(false);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Export source (DBGrid) is not assigned"));
    }
    try {
        // With true the missing grid is passed over, and the empty set of formats is the error
        // that comes out.
        s.check(true);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Property Allowed cannot be empty"));
    }
    // A Custom source gets through the same call with nothing assigned, as long as formats are
    // allowed.
    s.exportSource = SourceKind::Custom;
    s.allowedExports = kAllExportFormats;
    EXPECT_NO_THROW(s.check(false));
}

TEST(ExportDialogModel, ShowsThePagesOfEachFormat)
{
    // Pages in this order: Fields, Formats, HeaderFooter, Captions, then the format's own.
    const QList<Page> pages{Page::Fields, Page::Formats, Page::HeaderFooter, Page::Captions,
                            Page::Xls,    Page::Rtf,     Page::Html,         Page::Xml,
                            Page::Sql,    Page::Ascii};
    // Read a mask from left to right against the pages above: "1010000010" for SQL means Fields,
    // HeaderFooter and Sql. Word shares the RTF page, and CSV shares the Ascii page with the text
    // format. A new page needs a new column in each mask as well as an entry in the list.
    const struct
    {
        Fmt format;
        const char* visible; // one letter per page above
    } cases[] = {
        {Fmt::Xls, "1111100000"},       {Fmt::Word, "1111010000"},  {Fmt::Rtf, "1111010000"},
        {Fmt::Html, "1111001000"},      {Fmt::Xml, "1100000100"},   {Fmt::Dbf, "1000000000"},
        {Fmt::Txt, "1111000001"},       {Fmt::Csv, "1111000001"},   {Fmt::Dif, "1111000000"},
        {Fmt::Sylk, "1111000000"},      {Fmt::Latex, "1111000000"}, {Fmt::Sql, "1010000010"},
        {Fmt::Clipboard, "1111000000"},
    };
    ExportDialogModel m(gridSettings(), fiveColumns());
    // One model goes through all the formats in turn, so a page left visible by the format before
    // would show up as a wrong digit.
    for (const auto& c : cases) {
        m.setExportType(c.format);
        QString got;
        for (Page p : pages)
            got += m.isPageVisible(p) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QLatin1String(c.visible)) << exportTypeName(c.format).toStdString();
        // The page that picks the format has no digit in the masks because it is there for each of
        // them. It is also the page the dialog falls back to.
        EXPECT_TRUE(m.isPageVisible(Page::ExportType));
    }

    ExportDialogSettings few = gridSettings();
    // This dialog opens on Excel, whose mask above shows all four common pages. With these bits
    // only Fields is left, so a common page needs both the format and its option bit.
    few.commonOptions = coFields | coOptions;
    ExportDialogModel fewPages(few, fiveColumns());
    EXPECT_TRUE(fewPages.isPageVisible(Page::Fields));
    EXPECT_FALSE(fewPages.isPageVisible(Page::Formats));
    EXPECT_FALSE(fewPages.isPageVisible(Page::Captions));
    EXPECT_FALSE(fewPages.isPageVisible(Page::HeaderFooter));
}

// A page stays on top through a change of format as long as the new format has it too. Otherwise
// the dialog goes back to the page that picks the format, not to a neighbouring page.
TEST(ExportDialogModel, PageOnTopGivesWayWhenItDoesNotBelongToTheFormat)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    m.setExportType(Fmt::Csv);
    m.setCurrentPage(Page::Formats);
    m.setExportType(Fmt::Xml); // XML has a Formats page
    EXPECT_EQ(m.currentPage(), Page::Formats);
    m.setCurrentPage(Page::Captions);
    m.setExportType(Fmt::Csv);
    EXPECT_EQ(m.currentPage(), Page::Captions);
    m.setExportType(Fmt::Sql); // SQL has no Captions page
    EXPECT_EQ(m.currentPage(), Page::ExportType);
    // The SQL page belongs to SQL alone, so moving on to the text format cannot keep it.
    m.setCurrentPage(Page::Sql);
    m.setExportType(Fmt::Txt);
    EXPECT_EQ(m.currentPage(), Page::ExportType);
}

TEST(ExportDialogModel, FileNameTakesTheExtensionOfTheFormat)
{
    // Only what follows the last dot of the file name itself is replaced. "/tmp/a.b/report" keeps
    // the dot of its folder and gains ".html", and "x.tar.gz" becomes "x.tar.slk". The clipboard
    // has no extension to give, an empty name stays empty, and with autoChange off the name is
    // left as typed.
    const struct
    {
        const char* start;
        Fmt format;
        bool autoChange;
        const char* expected;
    } cases[] = {
        {"/tmp/out/expfile", Fmt::Xls, true, "/tmp/out/expfile.xls"},
        {"/tmp/out/expfile.xls", Fmt::Csv, true, "/tmp/out/expfile.csv"},
        {"/tmp/a.b/report", Fmt::Html, true, "/tmp/a.b/report.html"},
        {"/tmp/out/x.tar.gz", Fmt::Sylk, true, "/tmp/out/x.tar.slk"},
        {"/tmp/out/data.txt", Fmt::Clipboard, true, "/tmp/out/data.txt"},
        {"/tmp/out/data.txt", Fmt::Sql, false, "/tmp/out/data.txt"},
        {"", Fmt::Csv, true, ""},
    };
    for (const auto& c : cases) {
        ExportDialogSettings s = gridSettings(QLatin1String(c.start));
        s.autoChangeFileExt = c.autoChange;
        // setExportType() ignores a format that is not offered, so the mask has to include the one
        // under test.
        s.allowedExports = formatBit(Fmt::Txt) | formatBit(c.format);
        ExportDialogModel m(s, fiveColumns());
        // Opening the dialog can already put an extension on the name, so the starting text is set
        // once more before the format changes.
        m.setFileName(QLatin1String(c.start));
        m.setExportType(c.format);
        EXPECT_EQ(m.values().fileName, QLatin1String(c.expected)) << c.start;
    }
    ExportDialogModel m(gridSettings(), fiveColumns());
    // The caption shows the file name without its folder, and with the extension of the current
    // format.
    EXPECT_EQ(m.dialogCaption(), QStringLiteral("Export dialog -- Export to [expfile.xls]"));
    // Without a name the caption loses its second half and the export cannot be started.
    m.setFileName(QString());
    EXPECT_EQ(m.dialogCaption(), QStringLiteral("Export dialog"));
    EXPECT_FALSE(m.isStartEnabled());
    // The clipboard needs no file: Start becomes available although the name is still empty, and
    // the name can no longer be edited.
    m.setExportType(Fmt::Clipboard);
    EXPECT_TRUE(m.isStartEnabled());
    EXPECT_FALSE(m.isFileNameEnabled());
}

TEST(ExportDialogModel, FieldsReturnInColumnOrder)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    m.addAllExportedFields();
    EXPECT_TRUE(m.availableFields().isEmpty());
    EXPECT_EQ(names(m, m.exportedFields()), QStringList({"id", "Name", "Price", "Born", "Photo"}));
    // The argument is a row of the exported list, not a column index, and the rows close up after
    // each removal. Once Price and id are gone the list is Name, Born, Photo, so row 1 in the
    // third call is Born.
    m.removeExportedField(2); // Price
    m.removeExportedField(0); // id
    EXPECT_EQ(names(m, m.availableFields()), QStringList({"id", "Price"}));
    m.removeExportedField(1); // Born
    EXPECT_EQ(names(m, m.availableFields()), QStringList({"id", "Price", "Born"}));
    // Here the row counts in the available list, which is id, Price, Born at this point.
    m.addExportedField(1); // Price to the end
    EXPECT_EQ(names(m, m.exportedFields()), QStringList({"Name", "Photo", "Price"}));
    // The run follows the order of the exported list, so Price comes after Photo although its
    // column stands before it.
    EXPECT_EQ(m.runFields(), QStringList({"Name", "Photo", "Price"}));
    m.removeAllExportedFields();
    EXPECT_EQ(names(m, m.availableFields()), QStringList({"id", "Name", "Price", "Born", "Photo"}));
    // Nothing chosen: every field but the BLOB.
    EXPECT_EQ(m.runFields(), QStringList({"id", "Name", "Price", "Born"}));
}

TEST(ExportDialogModel, FieldsDraggedBetweenTheLists)
{
    using L = FieldList;
    // The row counts in the list the entry comes from, the target in the list it is dropped on,
    // where -1 stands for no entry. newRow is what dropField() returns: the place the entry ended
    // up at in its new list, or -1 when nothing moved.
    struct Step
    {
        L from;
        int row;
        L onto;
        int target;
        int newRow;
        QStringList available;
        QStringList exported;
    };
    // Each step works on the lists the one before left.
    const Step steps[] = {
        // The second available field onto the fourth: after it; the fourth onto the second:
        // before it.
        {L::Available, 1, L::Available, 3, 3, {"id", "Price", "Born", "Name", "Photo"}, {}},
        {L::Available, 3, L::Available, 1, 1, {"id", "Name", "Price", "Born", "Photo"}, {}},
        // On no entry: nothing.
        {L::Available, 0, L::Available, -1, -1, {"id", "Name", "Price", "Born", "Photo"}, {}},
        // Onto the exported list: to its end, wherever it is dropped.
        {L::Available, 3, L::Exported, 0, 0, {"id", "Name", "Price", "Photo"}, {"Born"}},
        {L::Available, 0, L::Exported, -1, 1, {"Name", "Price", "Photo"}, {"Born", "id"}},
        {L::Exported, 0, L::Exported, 1, 1, {"Name", "Price", "Photo"}, {"id", "Born"}},
        // Back from the exported list: in column order.
        {L::Exported, 1, L::Available, 0, 2, {"Name", "Price", "Born", "Photo"}, {"id"}},
        {L::Exported, 0, L::Available, 3, 0, {"id", "Name", "Price", "Born", "Photo"}, {}},
        // A row that is not there: nothing.
        {L::Exported, 0, L::Available, 0, -1, {"id", "Name", "Price", "Born", "Photo"}, {}},
    };
    ExportDialogModel m(gridSettings(), fiveColumns());
    // The signal has to come once for each move and not at all for a drop without effect. Two of
    // the nine steps move nothing, so seven signals are expected at the end.
    int changes = 0;
    QObject::connect(&m, &ExportDialogModel::fieldsChanged, [&changes] { ++changes; });
    int moved = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.available.join(QLatin1Char(',')).toStdString());
        EXPECT_EQ(m.dropField(s.from, s.row, s.onto, s.target), s.newRow);
        moved += s.newRow >= 0 ? 1 : 0;
        EXPECT_EQ(names(m, m.availableFields()), s.available);
        EXPECT_EQ(names(m, m.exportedFields()), s.exported);
    }
    EXPECT_EQ(changes, moved);
}

TEST(ExportDialogModel, CaptionRowOfAStringGrid)
{
    // A string grid of three rows; its columns are named by their numbers.
    ExportDialogSettings s = gridSettings();
    s.exportSource = SourceKind::StringGrid;
    s.captionRow = 0;
    s.stringGrid.rowCount = 3;
    // The callback takes the column first and the row second, while the text names the row first:
    // cell(1, 2) gives "r2c1".
    s.stringGrid.cell = [](int column, int row) {
        return QStringLiteral("r%1c%2").arg(row).arg(column);
    };
    const QList<DialogColumn> columns{column(QStringLiteral("0"), ColumnType::String),
                                      column(QStringLiteral("1"), ColumnType::String),
                                      column(QStringLiteral("2"), ColumnType::String)};
    ExportDialogModel m(s, columns);
    // Read when the dialog opens.
    EXPECT_EQ(m.captionRows()[2].caption, QStringLiteral("r0c2"));
    // Connected after the model was built, so the reading done while it opens is not counted.
    int changes = 0;
    QObject::connect(&m, &ExportDialogModel::captionsChanged, [&changes] { ++changes; });

    const struct
    {
        const char* typed;
        int row;
        const char* caption1;
    } cases[] = {
        {"2", 2, "r2c1"},   // the third row
        {"x", 2, "r2c1"},   // no number: the row stays
        {"1", 1, "r1c1"},   //
        {"3", 3, "r1c1"},   // no such row: the captions stay
        {" 0 ", 0, "r0c1"}, //
    };
    // The steps build on each other, as the captions left by one entry are what an unusable entry
    // must keep. After "1" has loaded r1c1, the "3" is stored as the row but finds no fourth row
    // to read, so r1c1 stays. Blanks around a number do not matter: " 0 " reads as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m.setCaptionRow(QLatin1String(c.typed));
        EXPECT_EQ(m.values().captionRow, c.row);
        EXPECT_EQ(m.captionRows()[1].caption, QLatin1String(c.caption1));
    }
    // Four of the five entries change the stored row; "x" leaves it at 2 and adds no signal.
    EXPECT_EQ(changes, 4);

    // Another source reads nothing.
    ExportDialogModel other(gridSettings(), fiveColumns());
    other.setCaptionRow(QStringLiteral("1"));
    EXPECT_EQ(other.values().captionRow, 1);
    EXPECT_EQ(other.captionRows()[1].caption, QStringLiteral("Name"));
}

TEST(ExportDialogModel, UserFormats)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    // The column with a format of its own shows it; the others none.
    ASSERT_EQ(m.userFormats().size(), 1);
    EXPECT_EQ(m.userFormats()[0].field, QStringLiteral("Price"));
    EXPECT_EQ(m.userFormats()[0].format, QStringLiteral("0.000"));
    // Fields that can take a format are the number and date columns. Name and Photo are strings
    // and are not listed.
    EXPECT_EQ(names(m, m.formatFields()), QStringList({"id", "Price", "Born"}));
    EXPECT_EQ(m.formatSuggestions(ColumnType::Integer), QStringList({"#,###,##0", "0"}));
    EXPECT_EQ(m.formatSuggestions(ColumnType::Float).size(), 4);
    EXPECT_EQ(m.formatSuggestions(ColumnType::DateTime).size(), 8);

    EXPECT_EQ(m.addUserFormat(QStringLiteral("id"), QString()), -1); // empty: nothing
    EXPECT_EQ(m.addUserFormat(QStringLiteral("id"), QStringLiteral("0")), 1);
    // A new entry goes to the end, so id got row 1 behind Price. A second format for Price, found
    // whatever the case of the name, removes its old entry and appends the new one: id moves up to
    // row 0 and Price lands on row 1 again.
    EXPECT_EQ(m.addUserFormat(QStringLiteral("PRICE"), QStringLiteral("0.00")), 1);
    ASSERT_EQ(m.userFormats().size(), 2);
    EXPECT_EQ(m.userFormats()[0].field, QStringLiteral("id"));
    EXPECT_EQ(m.userFormats()[1].format, QStringLiteral("0.00"));
    m.editUserFormat(0, QStringLiteral("#,##0"));
    EXPECT_EQ(m.userFormats()[0].format, QStringLiteral("#,##0"));
    m.clearUserFormats(-1); // nothing selected: stays
    EXPECT_EQ(m.userFormats().size(), 2);
    // The result is a row that still exists: after the last of two entries is deleted, that is row
    // 0.
    EXPECT_EQ(m.deleteUserFormat(1), 0);
    EXPECT_EQ(m.userFormats().size(), 1);
    m.clearUserFormats(0);
    EXPECT_TRUE(m.userFormats().isEmpty());
    // With the list empty there is nothing left for the buttons to act on.
    EXPECT_FALSE(m.userFormatButtonsEnabled());
}

TEST(ExportDialogModel, CaptionGridFollowsTheFormat)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    // The doubled ampersand in the page titles is Qt's way of showing one & instead of marking a
    // shortcut key. The page title names the width before the alignment, while the grid has the
    // Align column before Width.
    const struct
    {
        Fmt format;
        const char* titles;
        const char* page;
    } cases[] = {
        {Fmt::Xls, "Field name|Caption|Width", "Caption && Width"},
        {Fmt::Html, "Field name|Caption|Align", "Caption && Align"},
        {Fmt::Rtf, "Field name|Caption|Align|Width", "Caption && Width && Align"},
        {Fmt::Txt, "Field name|Caption|Align|Width", "Caption && Width && Align"},
        {Fmt::Csv, "Field name|Caption", "Caption"},
    };
    for (const auto& c : cases) {
        m.setExportType(c.format);
        EXPECT_EQ(m.captionGridTitles().join(QLatin1Char('|')), QLatin1String(c.titles));
        EXPECT_EQ(m.captionsPageTitle(), QLatin1String(c.page));
    }
    m.setExportType(Fmt::Txt);
    EXPECT_EQ(m.captionRows()[0].align, QStringLiteral("Right"));
    EXPECT_EQ(m.captionRows()[1].align, QStringLiteral("Left"));
    EXPECT_EQ(m.captionRows()[1].width, QStringLiteral("10"));
    // The place of the width column depends on whether Align stands before it: Field name,
    // Caption, Align, Width makes it 3, and without Align it is 2. A caller has to ask again after
    // the format changes.
    EXPECT_EQ(m.widthColumn(), 3);
    m.setExportType(Fmt::Xls);
    EXPECT_EQ(m.widthColumn(), 2);

    // The combo's order is Left, Center, Right whatever the texts say.
    EXPECT_EQ(ExportDialogModel::alignKeyword(0), QStringLiteral("Left"));
    EXPECT_EQ(ExportDialogModel::alignKeyword(1), QStringLiteral("Center"));
    EXPECT_EQ(ExportDialogModel::alignKeyword(2), QStringLiteral("Right"));
    // No selection (-1) and a text that is no known alignment both fall back to Left, so the
    // result is a valid keyword in either case.
    EXPECT_EQ(ExportDialogModel::alignKeyword(-1), QStringLiteral("Left"));
    EXPECT_EQ(ExportDialogModel::alignKeyword(QStringLiteral("nonsense")), QStringLiteral("Left"));
}

TEST(ExportDialogModel, WriterGetsEveryValueOfTheDialog)
{
    ExportDialogModel m(gridSettings(QStringLiteral("/tmp/somewhere/orders.sql")), fiveColumns());
    m.setExportType(Fmt::Sql);
    m.edit().sql.statementTerm = QChar(); // empty terminator: the writer keeps its own
    m.edit().exportRecCount = 7;
    m.edit().skipRecCount = 2;
    m.setHeader({QStringLiteral("-- head")});
    // Row 1 of the available list, so the writer is to export this field and no other.
    m.addExportedField(1); // Name
    {
        std::unique_ptr<Exporter> w = m.createWriter();
        auto* sql = qobject_cast<SqlExporter*>(w.get());
        // Fatal on purpose, as the lines below use the pointer. The cast also proves that the
        // format led to the right class of writer.
        ASSERT_NE(sql, nullptr);
        // No table name was entered, so the writer has one made from the file name: orders.sql
        // gives ORDERS. The last line of this block checks that the made-up name did not find its
        // way back into the dialog.
        EXPECT_EQ(sql->tableName(), QStringLiteral("ORDERS"));
        EXPECT_EQ(sql->statementTerm(), QLatin1Char(';'));
        EXPECT_EQ(sql->fileName(), QStringLiteral("/tmp/somewhere/orders.sql"));
        EXPECT_EQ(w->exportRecCount(), 7);
        EXPECT_EQ(w->skipRecCount(), 2);
        EXPECT_EQ(w->header(), QStringList{QStringLiteral("-- head")});
        EXPECT_EQ(w->exportedFields(), QStringList{QStringLiteral("Name")});
        // The format of Price goes along although only Name is exported.
        EXPECT_EQ(w->userFormats(), QStringList{QStringLiteral("Price=0.000")});
        EXPECT_TRUE(m.values().sql.tableName.isEmpty()); // the dialog's own name stays empty
    }

    // Captions pass only where they differ from the field name (case counts); TXT takes
    // alignments and widths from the grid.
    m.setExportType(Fmt::Txt);
    m.setCaption(0, QStringLiteral("id"));
    m.setCaption(1, QStringLiteral("NAME"));
    m.setCaptionAlign(2, QStringLiteral("Center"));
    // An emptied width means that no width is passed for Price, while id keeps its 10.
    m.setCaptionWidth(2, QString());
    {
        std::unique_ptr<Exporter> w = m.createWriter();
        ASSERT_NE(qobject_cast<TextExporter*>(w.get()), nullptr);
        // QStringList::contains() compares whole entries, so the absence of a key whatever its
        // value is checked on the joined text.
        EXPECT_FALSE(w->captions().join(QLatin1Char(',')).contains(QStringLiteral("id=")));
        EXPECT_TRUE(w->captions().contains(QStringLiteral("Name=NAME")));
        EXPECT_TRUE(w->columnsAlign().contains(QStringLiteral("Price=Center")));
        EXPECT_TRUE(w->columnsAlign().contains(QStringLiteral("id=Right")));
        EXPECT_FALSE(w->columnsWidth().join(QLatin1Char(',')).contains(QStringLiteral("Price=")));
        EXPECT_TRUE(w->columnsWidth().contains(QStringLiteral("id=10")));
    }

    // Multi-file HTML switched off passes no record count.
    m.setExportType(Fmt::Html);
    m.edit().htmlMultiFile.fileRecCount = 0;
    {
        std::unique_ptr<Exporter> w = m.createWriter();
        auto* html = qobject_cast<HtmlExporter*>(w.get());
        ASSERT_NE(html, nullptr);
        EXPECT_EQ(html->maxRecords(), 0);
        // Nothing above touched the cell padding; this is the default arriving at the writer.
        EXPECT_EQ(html->tableOptions().cellPadding, 4);
    }
    m.setExportType(Fmt::Xls);
    m.edit().xls.options.setSheetTitle(QString());
    {
        std::unique_ptr<Exporter> w = m.createWriter();
        auto* xls = qobject_cast<XlsExporter*>(w.get());
        ASSERT_NE(xls, nullptr);
        // An empty sheet title ends up as Sheet1 in the writer. The footer is an untouched default
        // in Excel's own notation, where &P is the page number and &N the number of pages.
        EXPECT_EQ(xls->options().sheetTitle(), QStringLiteral("Sheet1"));
        EXPECT_EQ(xls->options().pageFooter, QStringLiteral("Page &P of &N"));
    }
}

// --- options file ---------------------------------------------------------------------------

TEST(ExportDialogOptions, RoundTripOfEverySection)
{
    QTemporaryDir dir;
    // This dialog lives through the whole loop and collects the changes of each format, while the
    // loading one is new in each round. What the loading one shows beyond its opening values must
    // therefore come from the file.
    ExportDialogModel saved(gridSettings(), fiveColumns());
    ExportDialogSettings& v = saved.edit();
    v.showFile = true;
    v.printFile = true;
    v.goToFirstRecord = false;
    v.exportEmpty = false;
    v.currentRecordOnly = true;
    v.exportRecCount = 12;
    v.skipRecCount = 3;
    v.allowCaptions = false;
    v.captionRow = 2;
    v.formats.setNullString(QStringLiteral("(null)"));
    v.formats.setIntegerFormat(QStringLiteral("#,##0"));
    saved.addUserFormat(QStringLiteral("id"), QStringLiteral("000"));
    // Born is chosen before id so that the saved order differs from the column order; both must
    // come back in the order they were chosen.
    saved.addExportedField(3); // Born
    saved.addExportedField(0); // id
    // Many INI readers take a semicolon for the start of a comment. Here it has to come back as
    // part of the line.
    saved.setHeader({QStringLiteral("first line"), QStringLiteral("second ; line")});
    saved.setFooter({QStringLiteral("the end")});

    // Every format with sections of its own, each with values that are not the defaults.
    const QList<std::pair<Fmt, std::function<void(ExportDialogSettings&)>>> formats = {
        {Fmt::Csv,
         [](ExportDialogSettings& s) {
             s.csv.comma = QLatin1Char(';');
             s.csv.quote = QLatin1Char('\'');
             s.csv.quoteStrings = false;
         }},
        {Fmt::Txt,
         [](ExportDialogSettings& s) {
             s.txt.autoCalcColWidth = false;
             s.txt.colSpacing = 4;
         }},
        {Fmt::Sql,
         [](ExportDialogSettings& s) {
             s.sql.tableName = QStringLiteral("T1");
             s.sql.createTable = true;
             s.sql.commitRecCount = 100;
             s.sql.commitAfterScript = true;
             s.sql.commitStatement = QStringLiteral("COMMIT;");
             s.sql.statementTerm = QLatin1Char('$');
         }},
        {Fmt::Xml,
         [](ExportDialogSettings& s) {
             s.xml.standalone = false;
             s.xml.encoding = QStringLiteral("UTF-8");
         }},
        {Fmt::Html,
         [](ExportDialogSettings& s) {
             s.htmlPage.title = QStringLiteral("Rows");
             s.htmlPage.externalCss = true;
             s.htmlPage.cssFileName = QStringLiteral("/tmp/x.css");
             s.htmlPage.overwriteCssFile = false;
             s.htmlPage.fontName = QStringLiteral("Courier");
             s.htmlPage.backgroundColor = exportColor(0x12, 0x34, 0x56);
             s.htmlPage.linkColor = clWhite;
             s.htmlMultiFile.fileRecCount = 20;
             s.htmlMultiFile.generateIndex = true;
             s.htmlMultiFile.navigationOnTop = false;
             s.htmlMultiFile.nextLinkTitle = QStringLiteral("Onward");
             s.htmlTable.cellPadding = 9;
             s.htmlTable.borderWidth = 0;
             s.htmlTable.oddRowBgColor = exportColor(1, 2, 3);
         }},
        {Fmt::Rtf,
         [](ExportDialogSettings& s) {
             s.rtf.options.pageOrientation = PageOrientation::Landscape;
             s.rtf.options.stripType = RtfStripType::Row;
             s.rtf.options.dataStyle.font.bold = true;
             // Two entries, so that both the length of the list and the contents of the second
             // entry can be checked after loading.
             RtfStyle strip;
             strip.backgroundColor = exportColor(9, 9, 9);
             s.rtf.options.stripStyles = {strip, strip};
         }},
        {Fmt::Xls,
         [](ExportDialogSettings& s) {
             s.xls.options.pageHeader = QStringLiteral("Head");
             s.xls.options.setSheetTitle(QStringLiteral("Rows"));
             s.xls.stripType = XlsStripType::Column;
             s.xls.autoCalcColWidth = true;
             s.xls.pageBackground = QStringLiteral("/tmp/p.bmp");
             s.xls.options.headerFormat.font.italic = true;
             // Two charts: one with a title and two series, one with neither.
             XlsChart chart;
             chart.title = QStringLiteral("Prices");
             chart.style = XlsChartStyle::Pie3d;
             chart.legendPlacement = XlsChartLegendPlacement::Left;
             chart.showLegend = false;
             chart.position.positionType = XlsChartPositionType::Custom;
             // The numbers go in pairs by axis, not by corner: 2 to 7 across and 3 to 20 down. The
             // checks below read the second as x2 and the fourth as y2.
             chart.position.customPosition = {2, 7, 3, 20};
             chart.categoryLabelsColumn = QStringLiteral("Name");
             // Finish one series before adding the next: another addSeries() may move the stored
             // series and leave this reference pointing nowhere.
             XlsChartSeries& byColumn = chart.addSeries();
             byColumn.title = QStringLiteral("Price");
             byColumn.dataColumn = QStringLiteral("id");
             byColumn.color = clrRed;
             XlsChartSeries& fixed = chart.addSeries();
             fixed.dataRangeType = XlsRangeType::Custom;
             // The same pairing as for the position: columns 3 to 3 and rows 2 to 11.
             fixed.dataRange = {3, 3, 2, 11};
             s.xls.charts = {chart, XlsChart()};
         }},
    };
    for (const auto& [format, change] : formats) {
        SCOPED_TRACE(exportTypeName(format).toStdString());
        // The format has to be current before its captions are edited, because whether there is a
        // width or an alignment column depends on it.
        saved.setExportType(format);
        change(saved.edit());
        saved.setCaption(1, QStringLiteral("Full name"));
        if (saved.hasWidthColumn())
            saved.setCaptionWidth(1, QStringLiteral("33"));
        if (saved.hasAlignColumn())
            saved.setCaptionAlign(1, QStringLiteral("Center"));
        // Named after the format, so each round writes and reads a file of its own.
        const QString path = dir.filePath(exportTypeName(format) + QStringLiteral(".cfg"));
        saved.saveOptions(path);

        // A dialog opened on another format reads the file's format first, then its section.
        ExportDialogModel loaded(gridSettings(), fiveColumns());
        // DBF shows none of the Formats, HeaderFooter, Captions or format pages. If the format in
        // the file were not taken over first, the checks below would find opening values.
        loaded.setExportType(Fmt::Dbf);
        loaded.loadOptions(path);
        const ExportDialogSettings& l = loaded.values();
        EXPECT_EQ(loaded.exportType(), format);
        // Switching to another format gives the name another extension, so an equal name means
        // that the one in the file won.
        EXPECT_EQ(l.fileName, saved.values().fileName);
        EXPECT_TRUE(l.showFile);
        EXPECT_TRUE(l.printFile);
        EXPECT_FALSE(l.goToFirstRecord);
        EXPECT_FALSE(l.exportEmpty);
        EXPECT_TRUE(l.currentRecordOnly);
        EXPECT_EQ(l.exportRecCount, 12);
        EXPECT_EQ(l.skipRecCount, 3);
        EXPECT_FALSE(l.allowCaptions);
        EXPECT_EQ(l.captionRow, 2);
        EXPECT_EQ(names(loaded, loaded.exportedFields()), QStringList({"Born", "id"}));
        if (saved.isPageVisible(Page::Formats)) {
            EXPECT_EQ(l.formats.nullString(), QStringLiteral("(null)"));
            EXPECT_EQ(l.formats.integerFormat(), QStringLiteral("#,##0"));
            // Price came with its column and id was added behind it, so the format "000" is
            // expected in row 1.
            ASSERT_EQ(loaded.userFormats().size(), 2);
            EXPECT_EQ(loaded.userFormats()[1].format, QStringLiteral("000"));
        } else {
            // A new dialog opens with the format of Price in this list. Finding it empty shows
            // that loading clears the list even when, as for SQL, the file has no section to fill
            // it from.
            EXPECT_TRUE(loaded.userFormats().isEmpty());
        }
        if (saved.isPageVisible(Page::HeaderFooter)) {
            EXPECT_EQ(l.header, saved.values().header);
            EXPECT_EQ(l.footer, saved.values().footer);
        }
        if (saved.isPageVisible(Page::Captions)) {
            EXPECT_EQ(loaded.captionRows()[1].caption, QStringLiteral("Full name"));
            EXPECT_EQ(loaded.captionRows()[0].caption, QStringLiteral("id"));
            // Listed by hand and not taken from hasWidthColumn(): had that wrongly answered no
            // while saving, the width would be missing here and the test would notice.
            if (format == Fmt::Xls || format == Fmt::Rtf || format == Fmt::Txt) {
                EXPECT_EQ(loaded.captionRows()[1].width, QStringLiteral("33"));
            }
            if (format == Fmt::Rtf || format == Fmt::Html || format == Fmt::Txt) {
                EXPECT_EQ(loaded.captionRows()[1].align, QStringLiteral("Center"));
            }
        }
        const ExportDialogSettings& s = saved.values();
        switch (format) {
        case Fmt::Csv:
            EXPECT_EQ(l.csv.comma, QLatin1Char(';'));
            EXPECT_EQ(l.csv.quote, QLatin1Char('\''));
            EXPECT_FALSE(l.csv.quoteStrings);
            // Looks at the raw file as well: an ordinary separator is written as the character
            // itself, and lines end in CR LF.
            EXPECT_TRUE(QString::fromUtf8(readFile(path)).contains(QStringLiteral("Comma=;\r\n")));
            break;
        case Fmt::Txt:
            EXPECT_FALSE(l.txt.autoCalcColWidth);
            EXPECT_EQ(l.txt.colSpacing, 4);
            break;
        case Fmt::Sql:
            // The reference is the saving dialog's own value, so an expected text needs to be
            // changed in one place only, the table of formats.
            EXPECT_EQ(l.sql.tableName, s.sql.tableName);
            EXPECT_TRUE(l.sql.createTable);
            EXPECT_EQ(l.sql.commitRecCount, 100);
            EXPECT_TRUE(l.sql.commitAfterScript);
            EXPECT_EQ(l.sql.commitStatement, s.sql.commitStatement);
            EXPECT_EQ(l.sql.statementTerm, QLatin1Char('$'));
            break;
        case Fmt::Xml:
            EXPECT_FALSE(l.xml.standalone);
            EXPECT_EQ(l.xml.encoding, s.xml.encoding);
            break;
        case Fmt::Html:
            EXPECT_EQ(l.htmlPage.title, s.htmlPage.title);
            EXPECT_TRUE(l.htmlPage.externalCss);
            EXPECT_EQ(l.htmlPage.cssFileName, s.htmlPage.cssFileName);
            EXPECT_FALSE(l.htmlPage.overwriteCssFile);
            EXPECT_EQ(l.htmlPage.fontName, s.htmlPage.fontName);
            EXPECT_EQ(l.htmlPage.backgroundColor, s.htmlPage.backgroundColor);
            EXPECT_EQ(l.htmlPage.linkColor, clWhite);
            EXPECT_EQ(l.htmlMultiFile.fileRecCount, 20);
            EXPECT_TRUE(l.htmlMultiFile.generateIndex);
            EXPECT_FALSE(l.htmlMultiFile.navigationOnTop);
            EXPECT_EQ(l.htmlMultiFile.nextLinkTitle, s.htmlMultiFile.nextLinkTitle);
            EXPECT_EQ(l.htmlTable.cellPadding, 9);
            EXPECT_EQ(l.htmlTable.borderWidth, 0);
            EXPECT_EQ(l.htmlTable.oddRowBgColor, s.htmlTable.oddRowBgColor);
            break;
        case Fmt::Rtf:
            EXPECT_EQ(l.rtf.options.pageOrientation, PageOrientation::Landscape);
            EXPECT_EQ(l.rtf.options.stripType, RtfStripType::Row);
            EXPECT_TRUE(l.rtf.options.dataStyle.font.bold);
            // Nothing above sets the caption style. Its bold is a default, and it must survive
            // being saved next to the changed data style.
            EXPECT_TRUE(l.rtf.options.captionStyle.font.bold);
            // Fatal, because the next line indexes the list.
            ASSERT_EQ(l.rtf.options.stripStyles.size(), 2);
            EXPECT_EQ(l.rtf.options.stripStyles[1].backgroundColor, exportColor(9, 9, 9));
            break;
        case Fmt::Xls:
            EXPECT_EQ(l.xls.options.pageHeader, s.xls.options.pageHeader);
            EXPECT_EQ(l.xls.options.sheetTitle(), QStringLiteral("Rows"));
            EXPECT_EQ(l.xls.stripType, XlsStripType::Column);
            EXPECT_TRUE(l.xls.autoCalcColWidth);
            EXPECT_EQ(l.xls.pageBackground, s.xls.pageBackground);
            EXPECT_TRUE(l.xls.options.headerFormat.font.italic);
            // As with RTF, a default that was not touched, beside the italic header that was.
            EXPECT_TRUE(l.xls.options.captionsFormat.font.bold);
            ASSERT_EQ(l.xls.charts.size(), 2);
            {
                const XlsChart& c = l.xls.charts[0];
                EXPECT_EQ(c.title, QStringLiteral("Prices"));
                EXPECT_EQ(c.style, XlsChartStyle::Pie3d);
                EXPECT_EQ(c.legendPlacement, XlsChartLegendPlacement::Left);
                EXPECT_FALSE(c.showLegend);
                EXPECT_EQ(c.position.positionType, XlsChartPositionType::Custom);
                EXPECT_EQ(c.position.customPosition.x2, 7);
                EXPECT_EQ(c.position.customPosition.y2, 20);
                EXPECT_EQ(c.categoryLabelsColumn, QStringLiteral("Name"));
                ASSERT_EQ(c.series.size(), 2);
                EXPECT_EQ(c.series[0].title, QStringLiteral("Price"));
                EXPECT_EQ(c.series[0].dataColumn, QStringLiteral("id"));
                EXPECT_EQ(c.series[0].color, clrRed);
                EXPECT_EQ(c.series[1].dataRangeType, XlsRangeType::Custom);
                EXPECT_EQ(c.series[1].dataRange.col2, 3);
                EXPECT_EQ(c.series[1].dataRange.row2, 11);
                // The second chart was added with nothing set, and it comes back as a chart of its
                // own without any series.
                EXPECT_TRUE(l.xls.charts[1].series.isEmpty());
                // The tree names a chart by its title, else by its number.
                const auto& nodes = loaded.xlsExtensions().nodes(XlsExtensionTree::Charts);
                ASSERT_EQ(nodes.size(), 2);
                EXPECT_EQ(nodes[0].caption, QStringLiteral("Prices"));
                EXPECT_EQ(nodes[1].caption, QStringLiteral("Chart_2"));
                // The argument counts from 0 and the caption from 1, so index 1 is shown as
                // Series_2.
                EXPECT_EQ(XlsExtensionTree::seriesCaption(nodes[0], 1), QStringLiteral("Series_2"));
                // In the file: the chart sections and their series sections.
                const IniFile file(path);
                EXPECT_EQ(file.readString(QStringLiteral("XLS_CHART_0"), QStringLiteral("Title")),
                          QStringLiteral("Prices"));
                // Section names count from 0 for both parts: this is the second series of the
                // first chart, the one the tree calls Series_2.
                EXPECT_TRUE(file.hasSection(QStringLiteral("XLS_CHART_0_SERIES_1")));
                // Even a chart left at its defaults writes its keys.
                EXPECT_TRUE(file.hasKey(QStringLiteral("XLS_CHART_1"), QStringLiteral("Style")));
            }
            break;
        default:
            break;
        }
    }
}

TEST(ExportDialogOptions, FileHoldsOnlyWhatThePagesShow)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    // XML has no header and footer page, so this line must not reach the first file. It does reach
    // the SQL file further down, as SQL has that page.
    m.setHeader({QStringLiteral("h")});
    m.setExportType(Fmt::Xml);
    IniFile xml;
    m.saveOptions(xml);
    // FIELDS is missing although XML shows that page, since no field has been chosen.
    EXPECT_EQ(xml.sections(), QStringList({"GENERAL", "FORMATS", "USER_FORMATS", "XML"}));
    // The format is stored as a number. In these tests 4 is HTML, 5 XML, 7 PDF and 9 CSV, so
    // changing the numbers would make existing files open on another format.
    EXPECT_TRUE(iniText(xml).startsWith(QStringLiteral("[GENERAL]\r\nExportType=5\r\n")));

    // Saving into a file of another format replaces every section it had.
    m.setExportType(Fmt::Xls);
    IniFile file;
    m.saveOptions(file);
    EXPECT_TRUE(file.hasSection(QStringLiteral("XLS")));
    EXPECT_TRUE(file.hasSection(QStringLiteral("XLS_OPTION_HYPERLINK")));
    m.setExportType(Fmt::Txt);
    m.saveOptions(file);
    // The Excel sections were in this very object a moment ago. Any left over would describe a
    // format the file no longer has.
    for (const QString& section : file.sections())
        EXPECT_FALSE(section.startsWith(QStringLiteral("XLS"))) << section.toStdString();
    const QByteArray once = file.toBytes();
    m.saveOptions(file);
    EXPECT_EQ(file.toBytes(), once); // two saves in a row give the same file

    // SQL has no Formats, Captions: none written; a tab as comma is "#9".
    m.setExportType(Fmt::Sql);
    IniFile sql;
    m.saveOptions(sql);
    EXPECT_FALSE(sql.hasSection(QStringLiteral("FORMATS")));
    EXPECT_FALSE(sql.hasSection(QStringLiteral("CAPTIONS")));
    EXPECT_TRUE(sql.hasSection(QStringLiteral("HEADER")));

    m.setExportType(Fmt::Csv);
    m.edit().csv.comma = QLatin1Char('\t');
    IniFile csv;
    m.saveOptions(csv);
    // The tab is written as # followed by its character code, 9, and loading turns that back into
    // the character.
    EXPECT_EQ(csv.readString(QStringLiteral("CSV"), QStringLiteral("Comma")), QStringLiteral("#9"));
    ExportDialogModel back(gridSettings(), fiveColumns());
    back.loadOptions(csv);
    EXPECT_EQ(back.values().csv.comma, QLatin1Char('\t'));
}

TEST(ExportDialogOptions, PdfPageAndFontsRoundTrip)
{
    // Each case sets a page on the saving dialog; the loading one starts from another page
    // (landscape Letter) and must end with exactly the saved page.
    struct Case
    {
        const char* name;
        // A function and not a value, since the page is described by calls on the live options
        // object: units, format, orientation and margins each have a setter.
        std::function<void(PdfPageOptions&)> page;
    };
    const Case cases[] = {
        {"A5 in millimetres",
         [](PdfPageOptions& p) {
             p.setUnits(PageUnits::Millimeter);
             p.setFormat(PageFormat::A5);
         }},
        {"A3 landscape in dots",
         [](PdfPageOptions& p) {
             p.setUnits(PageUnits::Dot);
             p.setFormat(PageFormat::A3);
             p.setOrientation(PageOrientation::Landscape);
         }},
        {"user size landscape in inches",
         [](PdfPageOptions& p) {
             p.setOrientation(PageOrientation::Landscape);
             p.setWidth(9.5);
             p.setHeight(4.25);
             p.setMarginDots(11, 12, 13, 14);
         }},
        {"Letter portrait",
         [](PdfPageOptions& p) {
             p.setFormat(PageFormat::Letter);
             p.setMarginDots(30, 31, 32, 33);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportDialogModel saved(gridSettings(), fiveColumns());
        saved.setLocale(QLocale(QLocale::German)); // "," decimals must not reach the file
        saved.setExportType(Fmt::Pdf);
        // This refers into the saving dialog, so the comparisons at the end of the round see
        // exactly what was set here.
        PdfOptions& o = saved.edit().pdf;
        c.page(o.page);
        o.colSpacing = 2.25;
        o.rowSpacing = 1.5;
        o.gridLineWidth = 3;
        o.headerFont.baseFont = PdfBaseFont::TimesBoldItalic;
        o.headerFont.encoding = PdfEncoding::MacRoman;
        o.headerFont.size = 14;
        o.headerFont.color = exportColor(0x33, 0x33, 0x99);
        o.dataFont.baseFont = PdfBaseFont::Courier;
        o.footerFont.color = exportColor(0, 0, 0x80); // clNavy
        o.captionFont.size = 7;
        IniFile ini;
        saved.saveOptions(ini);
        // Decimals are written with a point whatever the dialog's locale; German would have given
        // "2,25".
        EXPECT_EQ(ini.readString(QStringLiteral("PDF"), QStringLiteral("ColSpacing")),
                  QStringLiteral("2.25"));
        EXPECT_EQ(ini.readString(QStringLiteral("PDF"), QStringLiteral("RowSpacing")),
                  QStringLiteral("1.5"));
        EXPECT_EQ(ini.readString(QStringLiteral("PDF_OPTION_FOOTER"), QStringLiteral("FontColor")),
                  QStringLiteral("clNavy"));
        // Despite its key, the font is stored as a number and not as a name: 11 for
        // TimesBoldItalic.
        EXPECT_EQ(ini.readInteger(QStringLiteral("PDF_OPTION_HEADER"), QStringLiteral("FontName")),
                  11);

        ExportDialogModel loaded(gridSettings(), fiveColumns());
        // The different page proves more than a fresh dialog would: a value the file failed to
        // bring would stay at landscape or Letter and break the comparison.
        loaded.edit().pdf.page.setFormat(PageFormat::Letter);
        loaded.edit().pdf.page.setOrientation(PageOrientation::Landscape);
        loaded.loadOptions(ini);
        EXPECT_EQ(loaded.exportType(), Fmt::Pdf);
        const PdfOptions& l = loaded.values().pdf;
        EXPECT_EQ(l.page, o.page);
        EXPECT_EQ(l.headerFont, o.headerFont);
        EXPECT_EQ(l.captionFont, o.captionFont);
        EXPECT_EQ(l.dataFont, o.dataFont);
        EXPECT_EQ(l.footerFont, o.footerFont);
        // Covers what has no line of its own above, such as both spacings and the width of the
        // grid lines. The separate lines before it tell which part differs when this one fails.
        EXPECT_EQ(l, o);
    }

    // A whole-number spacing keeps one decimal; a comma written elsewhere reads too; what is
    // no number keeps the value the dialog opened with.
    ExportDialogModel m(gridSettings(), fiveColumns());
    m.setExportType(Fmt::Pdf);
    m.edit().pdf.colSpacing = 4;
    IniFile four;
    m.saveOptions(four);
    EXPECT_EQ(four.readString(QStringLiteral("PDF"), QStringLiteral("ColSpacing")),
              QStringLiteral("4.0"));
    IniFile odd;
    // One usable value, one text that is no number and one unknown page format in the same
    // section, to show that a bad entry does not spoil the good one beside it.
    odd.parse("[GENERAL]\r\nExportType=7\r\n[PDF]\r\nColSpacing=2,5\r\nRowSpacing=wide\r\n"
              "PageFormat=42\r\n");
    ExportDialogModel back(gridSettings(), fiveColumns());
    back.loadOptions(odd);
    EXPECT_DOUBLE_EQ(back.values().pdf.colSpacing, 2.5);
    EXPECT_DOUBLE_EQ(back.values().pdf.rowSpacing, gridSettings().pdf.rowSpacing);
    // The unknown page format, 42, leaves the whole page as the dialog opened it.
    EXPECT_EQ(back.values().pdf.page, gridSettings().pdf.page);
}

TEST(ExportDialogModel, HtmlTemplatesAndColours)
{
    ExportDialogModel m(gridSettings(), fiveColumns());
    int changed = 0;
    QObject::connect(&m, &ExportDialogModel::htmlColorsChanged, [&changed] { ++changed; });
    EXPECT_EQ(ExportDialogModel::htmlTemplateNames().join(QLatin1Char('|')),
              QStringLiteral(
                  "Custom|Black&White|Classic|ColorFul|Gray|MS_Money|Murky|Olive|Plain|Simple"));

    // Gray gives every colour of its own; the writer gets them.
    m.setHtmlTemplate(HtmlTemplate::Gray);
    EXPECT_EQ(m.htmlTemplate(), HtmlTemplate::Gray);
    // A writer given the template directly serves as the reference, so no colour values need
    // repeating here.
    HtmlExporter gray;
    gray.setHTMLTemplate(HtmlTemplate::Gray);
    EXPECT_EQ(m.htmlColor(HtmlColor::PageBackground), gray.htmlOptions().backgroundColor);
    EXPECT_EQ(m.htmlColor(HtmlColor::Text), gray.htmlOptions().textFont.color);
    EXPECT_EQ(m.htmlColor(HtmlColor::HeaderBackground), gray.tableOptions().headersRowBgColor);
    // Even rows are matched to the background of the table; only odd rows have a colour of their
    // own.
    EXPECT_EQ(m.htmlColor(HtmlColor::EvenRowBackground), gray.tableOptions().tableBgColor);
    EXPECT_EQ(m.htmlColor(HtmlColor::OddRowBackground), gray.tableOptions().oddRowBgColor);
    EXPECT_EQ(m.htmlColor(HtmlColor::VisitedLink), gray.htmlOptions().vLinkColor);
    m.setExportType(Fmt::Html);
    {
        std::unique_ptr<Exporter> w = m.createWriter();
        auto* html = dynamic_cast<HtmlExporter*>(w.get());
        ASSERT_NE(html, nullptr);
        EXPECT_EQ(html->tableOptions().oddRowBgColor, gray.tableOptions().oddRowBgColor);
        EXPECT_EQ(html->htmlOptions().linkColor, gray.htmlOptions().linkColor);
    }

    // Custom changes nothing; a colour picked again, even the same one, makes it Custom.
    const ExportColor grayOdd = m.htmlColor(HtmlColor::OddRowBackground);
    m.setHtmlTemplate(HtmlTemplate::Custom);
    EXPECT_EQ(m.htmlColor(HtmlColor::OddRowBackground), grayOdd);
    m.setHtmlTemplate(HtmlTemplate::Gray);
    // The colour does not change, only the choice: picking by hand is enough to leave the
    // template.
    m.setHtmlColor(HtmlColor::OddRowBackground, grayOdd);
    EXPECT_EQ(m.htmlTemplate(), HtmlTemplate::Custom);
    m.setHtmlColor(HtmlColor::DataText, exportColor(1, 2, 3));
    EXPECT_EQ(m.values().htmlTable.tableFontColor, exportColor(1, 2, 3));
    // One signal for each of the five calls so far: Gray, Custom, Gray again and two picked
    // colours. Choosing Custom counts too, although it changes no colour.
    EXPECT_EQ(changed, 5);

    // A template file keeps the colours and the font name; loading it makes the choice Custom.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.htf"));
    m.edit().htmlPage.fontName = QStringLiteral("Courier");
    m.saveHtmlTemplate(file);
    // Olive overwrites the colours first, so that what is found after loading can only come from
    // the file.
    m.setHtmlTemplate(HtmlTemplate::Olive);
    EXPECT_NE(m.htmlColor(HtmlColor::DataText), exportColor(1, 2, 3));
    m.loadHtmlTemplate(file);
    EXPECT_EQ(m.htmlTemplate(), HtmlTemplate::Custom);
    EXPECT_EQ(m.htmlColor(HtmlColor::DataText), exportColor(1, 2, 3));
    EXPECT_EQ(m.htmlColor(HtmlColor::OddRowBackground), grayOdd);
    EXPECT_EQ(m.values().htmlPage.fontName, QStringLiteral("Courier"));

    // A dialog opened with a template's colours shows that template; other colours Custom.
    ExportDialogSettings olive = gridSettings();
    {
        // A short-lived dialog fills in the Olive colours, and its values are then used as the
        // opening settings of the next one.
        ExportDialogModel o(olive, fiveColumns());
        o.setHtmlTemplate(HtmlTemplate::Olive);
        olive = o.values();
    }
    EXPECT_EQ(ExportDialogModel(olive, fiveColumns()).htmlTemplate(), HtmlTemplate::Olive);
    // One colour that differs is enough. The template is recognised by its colours, so a single
    // changed link colour turns Olive into Custom.
    olive.htmlPage.aLinkColor = exportColor(7, 7, 7);
    EXPECT_EQ(ExportDialogModel(olive, fiveColumns()).htmlTemplate(), HtmlTemplate::Custom);

    // An options file of the HTML page loads as Custom.
    m.setHtmlTemplate(HtmlTemplate::Gray);
    IniFile ini;
    m.saveOptions(ini);
    ExportDialogModel back(gridSettings(), fiveColumns());
    // Starts from Plain, so both the choice of Custom and the Gray row colour checked below must
    // be the work of loading.
    back.setHtmlTemplate(HtmlTemplate::Plain);
    back.loadOptions(ini);
    EXPECT_EQ(back.htmlTemplate(), HtmlTemplate::Custom);
    EXPECT_EQ(back.htmlColor(HtmlColor::OddRowBackground), grayOdd);
}

TEST(ExportDialogOptions, LoadRules)
{
    // Keys are matched ignoring case; unknown fields are dropped; a missing file gives the
    // settings the dialog opened with; the Access password is read but never written.
    IniFile ini;
    // The keys and section names are all in lower or upper case on purpose. Of the three fields,
    // nosuch is dropped and the other two close up: NAME and ID give the list Name, id. In the
    // same way ghost leaves no user format behind.
    ini.parse("[general]\r\nexporttype=9\r\n[fields]\r\nfield0=NAME\r\nfield1=nosuch\r\n"
              "field2=ID\r\n[user_formats]\r\nprice=0.0\r\nghost=0\r\n[captions]\r\n"
              "NAME=Who\r\n[html]\r\nFileRecCount=20\r\n");
    ExportDialogModel m(gridSettings(), fiveColumns());
    m.loadOptions(ini);
    EXPECT_EQ(m.exportType(), Fmt::Csv);
    EXPECT_EQ(names(m, m.exportedFields()), QStringList({"Name", "id"}));
    ASSERT_EQ(m.userFormats().size(), 1);
    // The file's format takes the place of the "0.000" that came with the column; the two are not
    // kept side by side.
    EXPECT_EQ(m.userFormats()[0].format, QStringLiteral("0.0"));
    EXPECT_EQ(m.captionRows()[1].caption, QStringLiteral("Who"));
    EXPECT_EQ(m.captionRows()[0].caption, QString());    // no key: an empty caption
    EXPECT_EQ(m.values().htmlMultiFile.fileRecCount, 0); // another format's section: not read

    IniFile html;
    html.parse("[GENERAL]\r\nExportType=4\r\n[HTML]\r\nFileRecCount=20\r\n");
    // The same key that was passed over above counts now, because this file names HTML as its
    // format.
    m.loadOptions(html);
    EXPECT_EQ(m.values().htmlMultiFile.fileRecCount, 20);

    QTemporaryDir dir;
    ExportDialogSettings s = gridSettings();
    s.access.password = QStringLiteral("secret");
    ExportDialogModel missing(s, fiveColumns());
    // A change for the load to undo; without it, a load that did nothing would pass as well.
    missing.edit().exportRecCount = 5;
    missing.loadOptions(dir.filePath(QStringLiteral("none.cfg")));
    // Everything is back to the settings as they were passed in: the count is 0 again, and the
    // name is the one given, with no extension added.
    EXPECT_EQ(missing.values().exportRecCount, 0);
    EXPECT_EQ(missing.values().fileName, s.fileName);
    IniFile saved;
    missing.saveOptions(saved);
    EXPECT_FALSE(iniText(saved).contains(QStringLiteral("secret")));
}

TEST(ExportDialogOptions, ColourTexts)
{
    EXPECT_EQ(exportColorText(clWhite), QStringLiteral("clWhite"));
    EXPECT_EQ(exportColorText(exportColor(0, 0, 0x80)), QStringLiteral("clNavy"));
    // The hexadecimal form has blue first and red last: red 0x33, green 0x33 and blue 0x99 become
    // 00 99 33 33. A colour with a name is written by that name, as with clNavy just above.
    EXPECT_EQ(exportColorText(exportColor(0x33, 0x33, 0x99)), QStringLiteral("$00993333"));
    EXPECT_EQ(exportColorFromText(QStringLiteral("$00993333"), 0), exportColor(0x33, 0x33, 0x99));
    EXPECT_EQ(exportColorFromText(QStringLiteral("clnavy"), 0), exportColor(0, 0, 0x80));
    // The second argument is what comes back for a text that is neither a known name nor a number.
    EXPECT_EQ(exportColorFromText(QStringLiteral("bad"), 7u), 7u);
}

// --- the run --------------------------------------------------------------------------------

namespace {

// n rows of two columns: id (1..n) and "row <id>".
std::shared_ptr<RowSnapshot> numberRows(int n)
{
    // The snapshot describes its data twice, as database fields and as export columns, and
    // fieldOfColumn links the two. The three lists must stay in step; here column i simply shows
    // field i.
    auto s = std::make_shared<RowSnapshot>();
    db::Field id;
    id.name = QStringLiteral("id");
    id.type = db::FieldType::Integer;
    id.serverType = db::ServerType::Long;
    id.length = 11;
    db::Field text;
    text.name = QStringLiteral("s");
    text.type = db::FieldType::String;
    text.serverType = db::ServerType::VarString;
    text.length = 20;
    s->fields = {id, text};
    for (int i = 0; i < 2; ++i) {
        SourceColumn c;
        c.name = s->fields[i].name;
        c.caption = c.name;
        c.colType = i == 0 ? ColumnType::Integer : ColumnType::String;
        c.width = 10;
        s->columns << c;
        s->fieldOfColumn << i;
    }
    for (int r = 1; r <= n; ++r) {
        const QByteArray a = QByteArray::number(r);
        const QByteArray b = "row " + a;
        // In each hundredth row the second cell is NULL, given as a null pointer. Its length still
        // counts the unused text, so the pointer and not the length has to decide.
        const char* cells[] = {a.constData(), r % 100 == 0 ? nullptr : b.constData()};
        const unsigned long lengths[] = {(unsigned long)a.size(), (unsigned long)b.size()};
        s->rows.emplace_back(cells, lengths, 2);
    }
    return s;
}

// The source is built when the run calls this, not when the factory is made. The writer gets a
// bare pointer, so whoever receives the returned shared_ptr must hold on to it for as long as the
// writer reads. Its type is void because the holder only has to keep it alive. The lambda's own
// copy of the shared pointer keeps the rows.
ExportRun::SourceFactory snapshotFactory(std::shared_ptr<RowSnapshot> s)
{
    return [s](Exporter& writer, Job&) -> std::shared_ptr<void> {
        auto source = std::make_shared<RowSnapshotSource>(s);
        writer.setExportSource(SourceKind::DBGrid);
        writer.setDBGrid(source.get());
        return source;
    };
}

// The names must match the columns built by numberRows(), since the dialog and the source describe
// the same data.
QList<DialogColumn> snapshotColumns()
{
    return {column(QStringLiteral("id"), ColumnType::Integer),
            column(QStringLiteral("s"), ColumnType::String)};
}

// Runs need an event loop for what comes back from the worker.
class ExportRunTest : public testing::Test
{
protected:
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life. These
    // members are declared before it, so they are built first and destroyed last; moving them
    // below m_app would break that.
    int m_argc = 1;
    char m_name[16] = "test";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
};

// Handles events in slices of up to 20 ms while it waits, so signals sent back to this thread can
// arrive. After a minute it gives up, and a worker that hangs fails the test instead of blocking
// it. The last call of done() tells the caller which of the two happened.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST_F(ExportRunTest, WritesOnAWorkerThreadAndReportsProgress)
{
    QTemporaryDir dir;
    ExportDialogModel m(gridSettings(dir.filePath(QStringLiteral("rows"))), snapshotColumns());
    m.setExportType(Fmt::Csv);
    // The writer is handed over for good: the run owns it from here, and the dialog can create
    // another one.
    ExportRun run(m.createWriter(), snapshotFactory(numberRows(5000)));
    std::atomic<bool> offThread{false};
    const Qt::HANDLE gui = QThread::currentThreadId();
    ExportDialogEvents events;
    // Called from the worker, which is why the flag is atomic. The thread is compared with the id
    // taken in the test's own thread.
    events.onBeginExport = [&](Exporter&) { offThread = QThread::currentThreadId() != gui; };
    run.setEvents(events);
    // A successful run reports an empty text, so an empty start value could not show whether the
    // signal has come. The word "none" stands for not yet.
    QString error = QStringLiteral("none");
    bool aborted = true;
    QObject::connect(&run, &ExportRun::finished, [&](const QString& e, bool a) {
        error = e;
        aborted = a;
    });
    // The events and the connection are in place before the start, as the worker may call them at
    // once.
    run.start();
    ASSERT_TRUE(waitFor([&] { return error != QLatin1String("none"); }));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(offThread);
    EXPECT_EQ(run.lastProgress().exported, 5000);
    EXPECT_EQ(run.lastProgress().state, ExportProgress::State::Finished);
    const QList<QByteArray> lines = readFile(dir.filePath(QStringLiteral("rows.csv"))).split('\n');
    ASSERT_EQ(lines.size(), 5002); // caption, 5000 rows, the empty rest after the last CR LF
    EXPECT_EQ(lines[1], QByteArray("\"1\",\"row 1\"\r"));
    EXPECT_EQ(lines[100], QByteArray("\"100\",\"\"\r")); // NULL
    EXPECT_EQ(lines[4999], QByteArray("\"4999\",\"row 4999\"\r"));
}

TEST_F(ExportRunTest, AbortPutsTheRowsWrittenSoFarInPlaceOfAnOlderFile)
{
    for (const Fmt format : {Fmt::Csv, Fmt::Xls, Fmt::Html}) {
        SCOPED_TRACE(exportTypeName(format).toStdString());
        QTemporaryDir dir;
        ExportDialogModel m(gridSettings(dir.filePath(QStringLiteral("rows"))), snapshotColumns());
        m.setExportType(format);
        const QString target = m.values().fileName;
        for (const bool existing : {false, true}) {
            // The second round overwrites what the first one left in this directory with a marker
            // text, so a target that was never replaced would be noticed. The file closes at the
            // end of this block, before the run starts.
            if (existing) {
                QFile f(target);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("older");
            }
            ExportRun run(m.createWriter(), snapshotFactory(numberRows(3000)));
            ExportDialogEvents events;
            // A handshake between two threads: the worker sets the first flag and waits for the
            // second, the test does the reverse. Both are atomic because each is written in one
            // thread and read in the other.
            std::atomic<bool> reached{false};
            std::atomic<bool> released{false};
            // The worker holds at record 1000 until the GUI has asked to abort.
            events.onExportedRecord = [&](Exporter&, int recNo) {
                if (recNo == 1000) {
                    reached = true;
                    while (!released)
                        QThread::msleep(1);
                }
            };
            run.setEvents(events);
            bool ended = false;
            bool aborted = false;
            QObject::connect(&run, &ExportRun::finished, [&](const QString&, bool a) {
                ended = true;
                aborted = a;
            });
            run.start();
            ASSERT_TRUE(waitFor([&] { return bool(reached); }));
            // Both requests arrive while the worker is still held, so it meets a pause and an
            // abort together once released. The abort has to win, or the wait for the end would
            // run out.
            run.pause();
            run.abort();
            released = true;
            ASSERT_TRUE(waitFor([&] { return ended; }));
            EXPECT_TRUE(aborted);
            const int exported = run.lastProgress().exported;
            // The exact count depends on when the worker notices the request, so only the limits
            // are checked: record 1000 was reported, and the 3000 rows must not all have been
            // written.
            EXPECT_GE(exported, 1000);
            EXPECT_LT(exported, 3000);
            // The writer finished its file with the rows so far and put it in place.
            const QByteArray written = readFile(target);
            EXPECT_NE(written, QByteArray("older"));
            if (format == Fmt::Csv) {
                // The caption line, the rows, the empty rest after the last CR LF.
                EXPECT_EQ(written.split('\n').size(), exported + 2);
            } else if (format == Fmt::Html) {
                // The closing tag shows that the writer ended the document properly and did not
                // just stop after a row.
                EXPECT_TRUE(written.trimmed().endsWith("</HTML>"));
            } else {
                EXPECT_TRUE(written.startsWith("\xD0\xCF\x11\xE0"));
            }
            // No temporary file is left behind.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        }
    }
}

TEST_F(ExportRunTest, PauseHoldsTheRunUntilResumed)
{
    QTemporaryDir dir;
    ExportDialogModel m(gridSettings(dir.filePath(QStringLiteral("rows"))), snapshotColumns());
    m.setExportType(Fmt::Txt);
    ExportRun run(m.createWriter(), snapshotFactory(numberRows(2000)));
    std::atomic<int> last{0};
    ExportDialogEvents events;
    events.onExportedRecord = [&](Exporter&, int) {
        // Asked for on the worker itself, inside the callback of the tenth record, so no eleventh
        // can slip through between the count and the pause.
        if (++last == 10)
            run.pause();
    };
    run.setEvents(events);
    bool ended = false;
    QObject::connect(&run, &ExportRun::finished, [&](const QString&, bool) { ended = true; });
    run.start();
    ASSERT_TRUE(waitFor([&] { return last.load() >= 10; }));
    // Held: no record after the tenth while paused.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The wait above ends at ten or more, so an exact ten here means that none came while events
    // were being handled.
    EXPECT_EQ(last.load(), 10);
    EXPECT_FALSE(ended);
    run.resume();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // Each record was reported once, with none lost or repeated because of the pause.
    EXPECT_EQ(last.load(), 2000);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("rows.txt"))));
}
