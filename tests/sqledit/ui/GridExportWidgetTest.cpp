/*
 * Exports a data grid to Excel, HTML, XML and text through the real save dialogs and checks the
 * written files by reading them back with independent readers: LibreOffice, Python's HTML parser,
 * QXmlStreamReader and a fixed-width text built by hand. The fixture fills a table g with 70 rows,
 * frame() opens a grid on it, and exportThrough() answers the dialog and waits for the file. The
 * reader functions turn a file into a list of rows of cells, and serverRows() gives the same shape
 * straight from the server, so that the two can be compared as they are. A dialog handler has to
 * be registered before its action is triggered, and a file may be read only once the frame is no
 * longer busy.
 */
#include "../GridExportTestSupport.h"
#include "../QtPrinters.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "sqledit/ui/DataGridFrame.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include "HostileTable.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// Types the file name into the save dialog and accepts it.
DialogDriver::Handler chooseFile(const QString& path)
{
    // The path is copied into the handler, which runs later, when the dialog opens and this
    // function has long returned.
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // A dialog of another kind fails the test and is also rejected, so that it does not stay
        // open over the rest of the test.
        if (!files) {
            ADD_FAILURE() << "not a file dialog";
            dialog->reject();
            return;
        }
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        // The folder is set first because only the bare file name is typed below and the dialog
        // resolves it against its current folder.
        files->setDirectory(QFileInfo(path).absolutePath());
        // "fileNameEdit" is the object name of the name box in Qt's own file dialog; a dialog
        // without that box gets the path through selectFile() instead.
        if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        else
            files->selectFile(path);
        // accept() can return with the dialog still open when it objects to the typed name. done()
        // then closes it with the Accepted result, so that the caller still sees a confirmed
        // dialog.
        dialog->accept();
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    };
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a missing
// export shows up in the caller's comparison.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CSV text → rows of cells ("," and '"').
QList<QStringList> parseCsv(const QString& text)
{
    // One pass with a single state, inside or outside quotes. Commas and line ends separate only
    // outside quotes, so a quoted cell keeps its line feed as data. A row is added at its line
    // feed, which means that text after the last line feed is not returned.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote, and the extra ++i skips its
            // second half. The cell "say ""q""" gives say "q": two pairs are read as quotes and
            // the single last one closes the cell. The length check lets a quote at the very end
            // of the text close as well.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
        } else if (c != QLatin1Char('\r')) {
            // Carriage returns outside quotes are dropped, so CR LF and LF line ends read alike.
            cell += c;
        }
    }
    return rows;
}

// The workbook's one sheet as LibreOffice reads it, converted headless to UTF-8 CSV.
QList<QStringList> libreOfficeRows(const QString& xls, const QString& dir)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // The ASSERT_ macros return without a value and cannot be used in a function that returns
    // rows. The failure is therefore recorded here and the early return written out.
    EXPECT_FALSE(soffice.isEmpty()) << "LibreOffice is not installed";
    if (soffice.isEmpty())
        return {};
    const QString out = dir + QStringLiteral("/csv");
    QDir().mkpath(out);
    // The run gets a profile of its own below the test's directory. With the user's profile, a
    // LibreOffice that is already open could take over the request and the conversion would not be
    // this process's work.
    QProcess p;
    // Both output channels are merged so that the message for a missing CSV file shows whatever
    // the program printed on either.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The profile as a URL: the folder's name may hold blanks.
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString(QUrl::FullyEncoded),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033"),
             QStringLiteral("--outdir"), out, xls});
    EXPECT_TRUE(p.waitForFinished(300000));
    // The converter names its result after the workbook: MyGridExp.xls becomes csv/MyGridExp.csv.
    const QString csv =
        out + QLatin1Char('/') + QFileInfo(xls).completeBaseName() + QStringLiteral(".csv");
    EXPECT_TRUE(QFile::exists(csv)) << p.readAll().toStdString();
    return parseCsv(QString::fromUtf8(readAll(csv)));
}

// The cells of every table row of an HTML page, as Python's HTML parser reads them.
QList<QStringList> htmlRows(const QString& path)
{
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json\n"
                        "from html.parser import HTMLParser\n"
                        "class P(HTMLParser):\n"
                        "    def __init__(s):\n"
                        "        super().__init__(convert_charrefs=True); s.rows=[]; s.cell=None\n"
                        "    def handle_starttag(s, tag, a):\n"
                        "        if tag=='tr': s.rows.append([])\n"
                        "        if tag=='td': s.cell=''\n"
                        "        if tag=='br' and s.cell is not None: s.cell+='\\n'\n"
                        "    def handle_endtag(s, tag):\n"
                        "        if tag=='td': s.rows[-1].append(s.cell); s.cell=None\n"
                        "    def handle_data(s, d):\n"
                        "        if s.cell is not None: s.cell+=d\n"
                        "p=P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
                        "print(json.dumps(p.rows))\n"),
         path});
    p.waitForFinished(60000);
    QList<QStringList> rows;
    const QByteArray json = p.readAllStandardOutput();
    // A script that failed or never started leaves the standard output empty, and its error text
    // then goes into the message.
    EXPECT_FALSE(json.isEmpty()) << p.readAllStandardError().toStdString();
    // A tiny JSON reading: a list of lists of strings.
    QString text = QString::fromUtf8(json);
    QStringList row;
    QString cell;
    bool inString = false;
    // Depth 1 is the outer list and depth 2 a row. For [["a", "b"], ["c"]] each inner bracket
    // brings the depth from 2 back to 1 and stores a row, while the last one brings it to 0 and
    // stores nothing. Commas and blanks between the strings match no branch.
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            if (c == QLatin1Char('\\')) {
                const QChar n = text[++i];
                if (n == QLatin1Char('n'))
                    cell += QLatin1Char('\n');
                else if (n == QLatin1Char('u')) {
                    cell += QChar(text.mid(i + 1, 4).toUShort(nullptr, 16));
                    i += 4;
                } else
                    cell += n;
            } else if (c == QLatin1Char('"')) {
                inString = false;
                row.append(cell);
                cell.clear();
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 1) {
            rows.append(row);
            row.clear();
        }
    }
    return rows;
}

// Gives each test the table g, whose column order id, name, amount, note is also the order of the
// cells in serverRows().
class GridExport : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip raised in the base SetUp() leaves only that function, so the table must not be
        // created after it.
        if (IsSkipped())
            return;
        // Row n holds 'row n', n * 3 and a NULL note. Row 2 then gets non-ASCII letters, markup
        // characters, quotes, a NULL amount and a line feed; row 3 gets a name of 210 characters
        // (7 * 30) and a note that is a single dot.
        m_database->execAll(
            {QStringLiteral("CREATE TABLE g (id INT PRIMARY KEY, name VARCHAR(300), amount "
                            "INT, note TEXT)"),
             QStringLiteral("INSERT INTO g SELECT seq, CONCAT('row ', seq), seq * 3, NULL FROM "
                            "seq_1_to_70"),
             QStringLiteral("UPDATE g SET name = 'Zo\u00eb \u03a9mega & <b> \"q\"', amount = "
                            "NULL, note = 'two\nlines' WHERE id = 2"),
             QStringLiteral("UPDATE g SET name = REPEAT('long \u00e9 ', 30), note = '.' WHERE id "
                            "= 3")});
    }

    // The caller owns the frame. As a local of the test body it is destroyed before the fixture
    // whose session it was given.
    std::unique_ptr<DataGridFrame> frame()
    {
        auto f = std::make_unique<DataGridFrame>(m_session);
        f->resize(900, 500);
        f->show();
        f->setSQLText(QStringLiteral("select * from `g`"));
        EXPECT_TRUE(f->openData());
        f->setKeyFields(QStringLiteral("id"));
        f->setTableName(QStringLiteral("`g`"));
        return f;
    }

    // Header and rows of the table on the server, NULL as an empty cell.
    QList<QStringList> serverRows()
    {
        QList<QStringList> rows{{"id", "name", "amount", "note"}};
        for (const QString& line :
             queryRows(m_database->admin(),
                       QStringLiteral("SELECT id, name, amount, note FROM g ORDER BY id"))) {
            // queryRows() joins the cells of a row with "|" and writes NULL as <null>. The split
            // is exact only because no value in g contains a bar.
            QStringList cells = line.split(QLatin1Char('|'));
            for (QString& c : cells) {
                if (c == QLatin1String("<null>"))
                    c.clear();
            }
            rows.append(cells);
        }
        return rows;
    }

    // Runs the action with its save dialog answered; waits until the file is there.
    void exportThrough(DataGridFrame& f, const char* action, const QString& caption,
                       const QString& path)
    {
        // The driver lives until the end of this function, so it still stands ready while the
        // export is being waited for.
        DialogDriver driver;
        driver.on(caption, chooseFile(path));
        QAction* act = f.action(QString::fromLatin1(action));
        ASSERT_TRUE(act->isEnabled()) << action;
        act->trigger();
        // The file can exist before it is completely written, so the frame must have finished too.
        // qWaitFor() keeps the event loop running meanwhile, which lets work in the background
        // report back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path) && !f.isBusy(); }, 60000));
        // One dialog with this caption and no other: a second title in the list fails the test as
        // well.
        EXPECT_EQ(driver.titles, QStringList{caption});
    }

    // Deleted with the files in it when the fixture object goes, so the tests can reuse the same
    // file names.
    QTemporaryDir m_dir;
};

} // namespace

// Only part of the 70 rows is in the grid when the export starts. Equality with the 71 rows of
// serverRows(), header included, therefore shows that the export fetches the remaining rows
// itself.
TEST_F(GridExport, ExcelFileOpensInLibreOfficeWithTheTableRows)
{
    auto f = frame();
    ASSERT_LT(f->cxdbgrData()->model()->rowCount(), 70); // paged: not every row read yet
    const QString path = m_dir.filePath(QStringLiteral("MyGridExp.xls"));
    exportThrough(*f, "actExportExcel", QStringLiteral("Export custom grid to Excel"), path);
    QString error;
    // Read before LibreOffice starts, so that a file without a readable stream is reported with
    // its own error text and not just as different rows.
    const QByteArray stream = oleStream(path, &error);
    EXPECT_FALSE(stream.isEmpty()) << error.toStdString();
    QList<QStringList> csv = libreOfficeRows(path, m_dir.path());
    // The note with a line end: LibreOffice's CSV keeps it inside quotes.
    EXPECT_EQ(csv, serverRows());
}

TEST_F(GridExport, HtmlPageHoldsEveryValue)
{
    auto f = frame();
    const QString path = m_dir.filePath(QStringLiteral("MyGridExp.html"));
    exportThrough(*f, "actExportHtml", QStringLiteral("Export custom grid to HTML"), path);
    QList<QStringList> rows = htmlRows(path);
    ASSERT_FALSE(rows.isEmpty());
    rows.removeFirst(); // the column widths
    for (QStringList& row : rows) {
        for (QString& c : row) {
            // The page writes a no-break space where the server has NULL, and serverRows() has an
            // empty string there, so both sides are brought to the empty string.
            if (c == QStringLiteral("\u00a0"))
                c.clear(); // an empty cell
        }
    }
    EXPECT_EQ(rows, serverRows());
}

TEST_F(GridExport, XmlDocumentHoldsEveryValueAndNamesItsStylesheet)
{
    auto f = frame();
    const QString path = m_dir.filePath(QStringLiteral("DocXML.xml"));
    exportThrough(*f, "actExportXml", QStringLiteral("Export custom grid to XML"), path);
    // The stylesheet lies beside the document and is named after it: DocXML.xml gives
    // DocXML_xml.xsl.
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("DocXML_xml.xsl"))));
    QXmlStreamReader reader(readAll(path));
    QList<QStringList> rows;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("LINE"))
            rows.append(QStringList());
        if (reader.isStartElement() && reader.name() == QLatin1String("CELL")) {
            const QString text = reader.readElementText();
            rows.last().append(text == QLatin1String(".") ? QString() : text);
        }
    }
    // atEnd() is also true after a parse error, so the loop ends quietly on a broken document and
    // the error has to be asked for here.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_FALSE(rows.isEmpty());
    // With the first LINE gone the header leads the list, as it does in serverRows().
    rows.removeFirst();
    QList<QStringList> expected = serverRows();
    // Index 0 is the header, so expected[3] is the row with id 3, whose note really is a dot. The
    // loop above cannot tell it from the placeholder and reads it as empty too.
    expected[3][3].clear(); // a value "." is the empty cell's placeholder
    EXPECT_EQ(rows, expected);
}

TEST_F(GridExport, HostileValuesStayWellFormedInXmlAndWholeInExcel)
{
    createHostileTable(*m_database);
    auto f = std::make_unique<DataGridFrame>(m_session);
    f->resize(900, 500);
    f->show();
    f->setSQLText(QStringLiteral("select * from `hostile`"));
    ASSERT_TRUE(f->openData());
    // These rows have no header, while the exported lists do: rows[3] belongs to cells[4] and
    // sheet[4].
    const QList<QStringList> rows = hostileRows(m_database->admin());
    // Finds a column's position by name, so that the checks below do not depend on the order of
    // the columns.
    const auto column = [](const char* name) {
        return int(hostileColumns().indexOf(QLatin1String(name)));
    };

    // The XML document is well-formed with emoji (one character reference each) and gives the
    // text back.
    const QString xml = m_dir.filePath(QStringLiteral("DocXML.xml"));
    exportThrough(*f, "actExportXml", QStringLiteral("Export custom grid to XML"), xml);
    // A second parser besides Qt's judges the document. A missing xmllint makes waitForFinished()
    // return false and stops the test there.
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QXmlStreamReader reader(readAll(xml));
    QList<QStringList> cells;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("LINE"))
            cells.append(QStringList());
        // The first line gives the column sizes (cells with a height): no values.
        if (reader.isStartElement() && reader.name() == QLatin1String("CELL") &&
            !reader.attributes().hasAttribute(QLatin1String("Height")))
            cells.last().append(reader.readElementText());
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The line of column sizes added no cells and is left as an empty list. Once it is removed,
    // the header and the kHostileRows data rows remain.
    cells.removeAll(QStringList());
    ASSERT_EQ(cells.size(), kHostileRows + 1) << readAll(xml).toStdString();
    EXPECT_EQ(cells[4].value(column("txt")), rows[3][column("txt")]);

    // The workbook as LibreOffice reads it: whole numbers beyond a double's digits and dates
    // before 1900 keep their text.
    const QString xls = m_dir.filePath(QStringLiteral("MyGridExp.xls"));
    exportThrough(*f, "actExportExcel", QStringLiteral("Export custom grid to Excel"), xls);
    const QList<QStringList> sheet = libreOfficeRows(xls, m_dir.path());
    ASSERT_EQ(sheet.size(), kHostileRows + 1);
    // The largest unsigned 64-bit number, 2^64 - 1. The next value is 2^53 + 1, the first whole
    // number a double cannot hold: stored as a number it would come back ending in 992.
    EXPECT_EQ(sheet[1].value(column("ubig")), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(sheet[1].value(column("big")), QStringLiteral("9007199254740993"));
    EXPECT_EQ(sheet[6].value(column("ubig")), QStringLiteral("9007199254740993"));
    EXPECT_EQ(sheet[1].value(column("born")), QStringLiteral("1000-01-01"));
    EXPECT_EQ(sheet[1].value(column("amount")), rows[0][column("amount")]);
    EXPECT_EQ(sheet[4].value(column("txt")), rows[3][column("txt")]);
}

TEST_F(GridExport, TextFileIsAFixedWidthTable)
{
    auto f = frame();
    const QString path = m_dir.filePath(QStringLiteral("MyGridExp.txt"));
    exportThrough(*f, "actExportText", QStringLiteral("Export custom grid to Text"), path);
    const QList<QStringList> rows = serverRows();
    // Each column is as wide as its longest cell, header included, plus two blanks. The id column
    // is 2 + 2 = 4 wide; amount is 6 + 2 = 8, since its header is longer than 210; name is 210 + 2
    // = 212 because of row 3. The last column is padded as well, and the line feed within the note
    // of row 2 counts as one character.
    std::vector<qsizetype> width(4, 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < 4; ++c)
            width[size_t(c)] = std::max(width[size_t(c)], row[c].size());
    }
    QString expected;
    for (const QStringList& row : rows) {
        for (int c = 0; c < 4; ++c)
            expected += row[c] + QString(2 + width[size_t(c)] - row[c].size(), QLatin1Char(' '));
        expected += QStringLiteral("\r\n");
    }
    EXPECT_EQ(QString::fromUtf8(readAll(path)), expected);
}

TEST_F(GridExport, FormTabExportsCardsAndCancelWritesNothing)
{
    auto f = frame();
    // Cancelled: no file.
    {
        // The block ends this driver before exportThrough() sets up its own for the same caption.
        DialogDriver driver;
        driver.on(QStringLiteral("Export custom grid to Text"),
                  [](QDialog* dialog) { dialog->reject(); });
        f->action(QStringLiteral("actExportText"))->trigger();
        EXPECT_EQ(driver.titles.size(), 1);
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }
    // From here the same action exports the form page instead of the table.
    f->pacoData()->setCurrentIndex(1);
    const QString path = m_dir.filePath(QStringLiteral("cards.txt"));
    exportThrough(*f, "actExportText", QStringLiteral("Export custom grid to Text"), path);
    // Splitting at CR LF leaves the single line feed in the note of row 2 inside its line.
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    // Card one: caption and value side by side, one line per column, from the second line.
    ASSERT_GT(lines.size(), 5);
    EXPECT_TRUE(lines[1].simplified().startsWith(QStringLiteral("id 1"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].simplified().startsWith(QStringLiteral("name row 1")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[6].simplified().startsWith(QStringLiteral("id 2"))) << lines[6].toStdString();
    // Each card has one line that starts with the caption id, so counting those lines counts the
    // cards, and all 70 rows must be there.
    int cards = 0;
    for (const QString& line : lines)
        cards += line.simplified().startsWith(QStringLiteral("id ")) ? 1 : 0;
    EXPECT_EQ(cards, 70);
}

TEST_F(GridExport, ATypedExtensionGivesWayToTheFormats)
{
    auto f = frame();
    // Each format is given the same typed name, report.dat, and must replace the extension with
    // its own.
    const struct
    {
        const char* action;
        const char* caption;
        const char* written;
    } cases[] = {
        {"actExportExcel", "Export custom grid to Excel", "report.xls"},
        {"actExportHtml", "Export custom grid to HTML", "report.html"},
        {"actExportXml", "Export custom grid to XML", "report.xml"},
        {"actExportText", "Export custom grid to Text", "report.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const QString written = m_dir.filePath(QLatin1String(c.written));
        DialogDriver driver;
        // exportThrough() waits for the very path it types. Here the typed and the written names
        // differ, so the steps are spelled out.
        driver.on(QLatin1String(c.caption),
                  chooseFile(m_dir.filePath(QStringLiteral("report.dat"))));
        f->action(QLatin1String(c.action))->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written) && !f->isBusy(); }, 60000));
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("report.dat"))));
    }
}
