// The Excel workbook reader, checked cell by cell against python3-xlrd on the same files.
#include "BiffBuilder.h"
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "import/readers/xls/BiffRecords.h"
#include "import/readers/xls/FormulaEvaluator.h"
#include "import/readers/xls/Workbook.h"
#include "import/readers/xls/XlsImporter.h"
#include "import/readers/xls/XlsError.h"

#include "export/CallbackSource.h"
#include "export/xls/XlsExporter.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace calvenor::importer;
using namespace calvenor::importer::xls;
using namespace calvenor::importer::test;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(CALVENOR_FIXTURES_DIR "/import/xls/") + QLatin1String(name);
}

QString escaped(QString text)
{
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\t"), QLatin1String("\\t"));
    text.replace(QLatin1String("\r"), QLatin1String("\\r"));
    text.replace(QLatin1String("\n"), QLatin1String("\\n"));
    return text;
}

// The lines xls_cells.py prints, from our reader.
QStringList dump(const Workbook& wb)
{
    QStringList names;
    for (int i = 0; i < wb.sheetCount(); ++i)
        names.append(escaped(wb.sheet(i).name));
    QStringList out{QStringLiteral("sheets\t") + names.join(QLatin1Char('\t')),
                    QStringLiteral("datemode\t%1").arg(wb.dateMode1904() ? 1 : 0)};
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const Worksheet& sheet = wb.sheet(s);
        for (int r = 0; r < sheet.rowCount(); ++r) {
            const Row* row = sheet.findRow(r);
            if (!row)
                continue;
            for (const Cell& c : row->cells) {
                QString kind;
                QString value;
                switch (c.type) {
                case ValueType::Empty:
                    continue;
                case ValueType::Text:
                    kind = QStringLiteral("T");
                    value = escaped(c.text);
                    break;
                case ValueType::Number:
                    kind = wb.isDateFormat(c.xf) ? QStringLiteral("D") : QStringLiteral("N");
                    value = QString::asprintf("%.17g", c.number);
                    break;
                case ValueType::Boolean:
                    kind = QStringLiteral("B");
                    value = c.boolean ? QStringLiteral("1") : QStringLiteral("0");
                    break;
                case ValueType::Error:
                    kind = QStringLiteral("E");
                    value = errorCodeText(c.errorCode);
                    break;
                }
                out.append(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                               .arg(s)
                               .arg(c.row)
                               .arg(c.column)
                               .arg(kind, value));
            }
        }
    }
    return out;
}

// What python3-xlrd reads from the file.
QStringList xlrdDump(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(CALVENOR_IMPORT_TESTS_DIR "/xls_cells.py"), path});
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.split(QLatin1Char('\n'));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A workbook written by our own XLS writer: numbers, texts (long, accented, Cyrillic), dates,
// date-times, booleans and empty values.
QString exportedWorkbook(const QString& path)
{
    using calvenor::exporter::CallbackColumn;
    using calvenor::exporter::CallbackSource;
    using calvenor::exporter::ColumnType;
    const QList<std::pair<const char*, ColumnType>> columns{
        {"id", ColumnType::Integer},  {"price", ColumnType::Float}, {"day", ColumnType::Date},
        {"at", ColumnType::DateTime}, {"name", ColumnType::String}, {"ok", ColumnType::Boolean}};
    QList<QVariantList> rows;
    for (int i = 1; i <= 300; ++i)
        rows.append({i, i * 1.25 - 100,
                     QStringLiteral("2024-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                     QStringLiteral("1999-12-31 23:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                     i % 7 == 0
                         ? QVariant()
                         : QVariant(QStringLiteral("Grüße Жук %1 ").arg(i).repeated(1 + i % 9)),
                     i % 2 ? QStringLiteral("true") : QStringLiteral("false")});
    CallbackSource source;
    for (const auto& [name, type] : columns) {
        CallbackColumn& c = source.columns().add();
        c.setColumnName(QString::fromLatin1(name));
        c.setCaption(QString::fromLatin1(name));
        c.setColumnType(type);
    }
    source.setOnGetNextRecord(
        [rows](CallbackSource&, int recNo, bool& eof) { eof = recNo >= rows.size(); });
    source.setOnGetColumnValue(
        [rows](CallbackSource&, int recNo, const CallbackColumn& column, QVariant& value) {
            value = rows.value(recNo - 1).value(column.index());
        });
    calvenor::exporter::XlsExporter x;
    x.setLocale(QLocale::c());
    x.setExportSource(calvenor::exporter::SourceKind::Custom);
    x.setCustomSource(&source);
    x.setFileName(path);
    x.runExport();
    return path;
}

// A workbook with what LibreOffice does not write: LABEL and RSTRING cells, a FORMULA with its
// STRING, MULRK and MULBLANK, rich and phonetic shared strings, a string switching from 8-bit to
// 16-bit characters inside a CONTINUE, error cells, custom formats and a chart sheet.
QByteArray handBuiltWorkbook(bool date1904 = false)
{
    // SST: 5 strings, the fourth split across the SST record and its CONTINUE.
    QByteArray first = le32(9) + le32(5) + ustr(QStringLiteral("plain"), 2, false) +
                       ustr(QStringLiteral("rich"), 2, false, 2) +
                       ustr(QStringLiteral("phon"), 2, false, 0, 6);
    // "abcЖЗИ": 3 characters 8-bit here, then a CONTINUE whose characters are 16-bit.
    first += le16(6) + char(0) + QByteArray("abc");
    QByteArray second = QByteArray(1, char(1)) + le16(0x416) + le16(0x417) + le16(0x418) +
                        ustr(QStringLiteral("after"), 2, false);
    const QByteArray sst = record(0x00FC, first) + record(0x003C, second);

    QByteArray cells;
    for (int i = 0; i < 5; ++i)
        cells += record(0x00FD, cellHead(0, i, 0) + le32(quint32(i)));
    cells += record(0x0204, cellHead(1, 0, 0) + ustr(QStringLiteral("Grüße Ж"), 2, true));
    cells += record(0x00D6, cellHead(1, 1, 0) + ustr(QStringLiteral("rs text"), 2, false) +
                                le16(1) + le16(0) + le16(0));
    cells += record(0x0203, cellHead(2, 0, 0) + le64(3.25));
    cells += record(0x027E, cellHead(2, 1, 0) + le32(6));          // integer 1
    cells += record(0x027E, cellHead(2, 2, 0) + le32(0x3FF00001)); // 1.0 / 100
    cells += record(0x027E, cellHead(2, 3, 0) + le32(quint32(-123 * 4 + 2)));
    cells += record(0x00BD, le16(3) + le16(1) + le16(0) + le32(10 * 4 + 2) + le16(0) +
                                le32(0x40240001) + le16(0) + le32(quint32(-7 * 4 + 3)) + le16(3));
    cells += record(0x00BE, le16(4) + le16(0) + le16(0) + le16(0) + le16(0) + le16(0) + le16(3));
    cells += record(0x0205, cellHead(5, 0, 0) + char(1) + char(0));
    cells += record(0x0205, cellHead(5, 1, 0) + char(0x07) + char(1));
    cells += record(0x0205, cellHead(5, 2, 0) + char(0x2A) + char(1));
    const QByteArray tokens = QByteArray("\x1E\x2A\x00", 3); // the integer 42
    auto formula = [&](int row, int col, const QByteArray& result) {
        return record(0x0006, cellHead(row, col, 0) + result + le16(0) + le32(0) +
                                  le16(int(tokens.size())) + tokens);
    };
    auto special = [](int type, int value) {
        return QByteArray(1, char(type)) + char(0) + char(value) + QByteArray(3, '\0') +
               le16(0xFFFF);
    };
    cells += formula(6, 0, special(0, 0)) + record(0x0207, ustr(QStringLiteral("abc"), 2, false));
    cells += formula(6, 1, le64(42));
    cells += formula(6, 2, special(1, 1));
    cells += formula(6, 3, special(2, 0x07));
    cells += formula(6, 4, special(3, 0));
    cells += record(0x0203, cellHead(7, 0, 1) + le64(40000.25));
    cells += record(0x0203, cellHead(7, 1, 2) + le64(-2.5));
    cells += record(0x0203, cellHead(7, 2, 3) + le64(36526.75));
    cells += record(0x0201, cellHead(9, 5, 0));

    QByteArray other;
    other += record(0x0203, cellHead(0, 0, 0) + le64(1e300));
    other += record(0x00FD, cellHead(2, 2, 0) + le32(4));
    return buildWorkbook({{QStringLiteral("Hand"), cells},
                          {QStringLiteral("Chart"), record(0x1001, le16(1)), 0x20},
                          {QStringLiteral("Second"), other}},
                         sst, date1904);
}

// Cells whose records come out of row order (the first sheet) or out of column order within rows
// that come in order (the second), some cells written twice (the later record counts), and
// numbers of every form a sheet keeps them in: the two kinds of the RK form, and beside it.
// Shared strings written in 16-bit characters that fit in 8 bits, and (`wide`) one that does not.
QByteArray shuffledWorkbook(bool wide)
{
    const QStringList strings{QStringLiteral("Grüße"), QStringLiteral("plain"),
                              wide ? QStringLiteral("Жук") : QStringLiteral("Maß"),
                              QStringLiteral("ÿ end")};
    QByteArray sst = le32(quint32(strings.size())) + le32(quint32(strings.size()));
    for (const QString& text : strings)
        sst += ustr(text, 2, text != QLatin1String("plain"));
    const double numbers[] = {0,      -1e-300,   1,          0.1,       -999.75,  1e300,
                              5e-324, 536870911, -536870912, 536870912, 1e15 + 1, 1.0 / 3};
    QList<QByteArray> cells;
    for (int i = 0; i < int(std::size(numbers)); ++i)
        cells.append(record(0x0203, cellHead(i % 5, 7 - i % 8, 0) + le64(numbers[i])));
    std::reverse(cells.begin(), cells.end());
    cells.insert(3, record(0x0205, cellHead(4, 0, 0) + char(1) + char(0)));
    cells.append(record(0x0204, cellHead(2, 5, 0) + ustr(QStringLiteral("later"), 2, false)));
    cells.append(record(0x027E, cellHead(0, 7, 0) + le32(quint32(-77 * 4 + 2))));
    for (int i = 0; i < strings.size(); ++i)
        cells.insert(i * 3, record(0x00FD, cellHead(6 - i, 8 + i, 0) + le32(quint32(i))));
    QByteArray unordered;
    for (const QByteArray& c : cells)
        unordered += c;
    QByteArray columnsBackwards;
    for (int row = 0; row < 4; ++row) {
        for (int col = 6; col >= 0; col -= 2)
            columnsBackwards += record(0x0203, cellHead(row, col, 0) + le64(row * 10 + col + 0.5));
        columnsBackwards += record(0x0203, cellHead(row, 4, 0) + le64(-row));
    }
    return buildWorkbook(
        {{QStringLiteral("Unordered"), unordered}, {QStringLiteral("Backwards"), columnsBackwards}},
        record(0x00FC, sst));
}

} // namespace

TEST(XlsReader, CellsEqualWhatXlrdReads)
{
    QTemporaryDir dir;
    const QString hand = dir.filePath(QStringLiteral("hand.xls"));
    writeFile(hand, handBuiltWorkbook());
    const QString hand1904 = dir.filePath(QStringLiteral("hand1904.xls"));
    writeFile(hand1904, handBuiltWorkbook(true));
    const QString exported = exportedWorkbook(dir.filePath(QStringLiteral("export.xls")));
    const QString shuffled = dir.filePath(QStringLiteral("shuffled.xls"));
    writeFile(shuffled, shuffledWorkbook(false));
    const QString shuffledWide = dir.filePath(QStringLiteral("shuffled-wide.xls"));
    writeFile(shuffledWide, shuffledWorkbook(true));
    for (const QString& path : {fixture("mixed.xls"), fixture("long.xls"), fixture("formulas.xls"),
                                exported, hand, hand1904, shuffled, shuffledWide}) {
        SCOPED_TRACE(path.toStdString());
        Workbook wb;
        wb.open(path);
        ASSERT_TRUE(wb.loaded());
        const QStringList expected = xlrdDump(path);
        ASSERT_GT(expected.size(), 2);
        EXPECT_EQ(dump(wb), expected);
    }
}

TEST(XlsReader, HandBuiltCellsHoldTheirValues)
{
    Workbook wb;
    wb.load(handBuiltWorkbook());
    ASSERT_EQ(wb.sheetCount(), 2);
    const Worksheet& s = wb.sheet(0);
    EXPECT_EQ(wb.sheet(1).name, QStringLiteral("Second"));
    EXPECT_EQ(wb.sheetIndexByName(QStringLiteral("SECOND")), 1);
    EXPECT_EQ(s.cellAt(0, 3)->text, QStringLiteral("abcЖЗИ"));
    EXPECT_EQ(s.cellAt(0, 4)->text, QStringLiteral("after"));
    EXPECT_EQ(s.cellAt(1, 0)->text, QStringLiteral("Grüße Ж"));
    EXPECT_EQ(s.cellAt(2, 1)->number, 1.0);
    EXPECT_EQ(s.cellAt(2, 2)->number, 0.01);
    EXPECT_EQ(s.cellAt(6, 0)->text, QStringLiteral("abc"));
    EXPECT_EQ(s.rowCount(), 10);
    EXPECT_EQ(s.columnCount(), 6);
    EXPECT_EQ(s.cellAt(8, 0), nullptr);
    EXPECT_EQ(s.cellAt(1000, 10), nullptr);
    ASSERT_NE(s.cellAt(9, 5), nullptr); // a blank cell still widens the sheet
    EXPECT_EQ(s.findColumn(5)->minRow, 9);
    EXPECT_EQ(s.findRow(4)->minColumn, 0); // MULBLANK cells count
    EXPECT_EQ(s.findRow(4)->maxColumn, 3);
    EXPECT_EQ(s.findColumn(3)->minRow, 0);
    EXPECT_EQ(s.findColumn(3)->maxRow, 6);
    EXPECT_EQ(s.findRow(8), nullptr);
    EXPECT_THROW(s.cellAt(65536, 0), ImportError);
    EXPECT_THROW(s.cellAt(0, 256), ImportError);
    EXPECT_EQ(wb.kind(*s.cellAt(7, 0)), CellKind::DateTime);
    EXPECT_EQ(wb.kind(*s.cellAt(7, 1)), CellKind::Number); // [Red] is a colour, not a day
    EXPECT_EQ(wb.kind(*s.cellAt(7, 2)), CellKind::DateTime);
    EXPECT_EQ(wb.kind(*s.cellAt(5, 1)), CellKind::Boolean);
    EXPECT_EQ(wb.kind(*s.cellAt(6, 1)), CellKind::Other);
}

TEST(XlsReader, DatesFollowTheWorkbooksDateSystemAndFormat)
{
    ImportFormats formats(QLocale::c());
    formats.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    formats.longTimeFormat = QStringLiteral("hh:nn:ss");
    formats.dateSeparator = QLatin1Char('-');
    formats.decimalSeparator = QLatin1Char(',');
    struct Case
    {
        bool date1904;
        int row, col;
        const char* text;
    } cases[] = {
        {false, 7, 0, "2009-07-06 06:00:00"},
        {true, 7, 0, "2013-07-07 06:00:00"},
        {false, 7, 2, "2000-01-01 18:00:00"},
        {false, 7, 1, "-2,5"},
        {false, 2, 0, "3,25"},
        {false, 5, 0, "true"},
        {false, 5, 1, "#DIV/0!"},
        {false, 6, 1, "42"},
    };
    for (const Case& c : cases) {
        Workbook wb;
        wb.load(handBuiltWorkbook(c.date1904));
        EXPECT_EQ(wb.cellText(*wb.sheet(0).cellAt(c.row, c.col), formats),
                  QString::fromUtf8(c.text))
            << c.row << "," << c.col << " 1904=" << c.date1904;
    }
    Workbook wb;
    wb.load(handBuiltWorkbook());
    EXPECT_EQ(wb.serialToDateTime(59).date(), QDate(1900, 2, 28));
    EXPECT_EQ(wb.serialToDateTime(61).date(), QDate(1900, 3, 1));
    EXPECT_EQ(wb.serialToDateTime(0.5).time(), QTime(12, 0));
}

// A date-formatted number outside the years 1 to 9999 is shown as the number, before any
// conversion; the boundary serials of both date systems are dates.
TEST(XlsReader, DateSerialsOutsideTheYearsShowTheirNumber)
{
    const struct
    {
        bool date1904;
        double serial;
        const char* date; // "" for none
    } cases[] = {
        {false, 2958465.99998843, "9999-12-31 23:59:59"},
        {false, 2958466.0, ""},
        {false, -693595.0, "0001-01-01 00:00:00"},
        {false, -693596.0, ""},
        {false, 5.2e81, ""},
        {false, -5.2e81, ""},
        {true, 2957003.99998843, "9999-12-31 23:59:59"},
        {true, 2957004.0, ""},
        {true, -695057.0, "0001-01-01 00:00:00"},
        {true, -695058.0, ""},
        {true, 1e300, ""},
    };
    for (const auto& c : cases) {
        Workbook wb;
        wb.load(handBuiltWorkbook(c.date1904));
        const QDateTime dt = wb.serialToDateTime(c.serial);
        EXPECT_EQ(dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
                  QString::fromLatin1(c.date))
            << c.serial << " 1904=" << c.date1904;
    }
    // A workbook whose date-time cell holds 5.2e81: the preview and the import give the number.
    Workbook wb;
    wb.open(fixture("damaged/date-serial-out-of-range.biff"));
    const Cell* cell = wb.sheet(0).cellAt(1, 3);
    ASSERT_TRUE(cell && wb.isDateFormat(cell->xf));
    EXPECT_EQ(wb.cellText(*cell, ImportFormats(QLocale::c())),
              QStringLiteral("5.24799540763144e+81"));
    MemoryDestination dest({QStringLiteral("stamp")});
    XlsImporter reader;
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(&dest);
    reader.setFileName(fixture("damaged/date-serial-out-of-range.biff"));
    reader.setMap({QStringLiteral("stamp=D2")});
    reader.execute();
    ASSERT_EQ(dest.rows.size(), 1);
    EXPECT_EQ(dest.rows[0], QStringList(QStringLiteral("5.2479954076314365e+81")));
}

TEST(XlsReader, BadFilesEndWithTheirMessage)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"version", bof(0x0005, 0x0500) + eof(), "File is saved with an invalid Excel version"},
        {"not bof", record(0x0203, QByteArray(14, '\0')),
         "Error reading Excel records. File invalid (record 0x0203 at byte 0)"},
        {"length past end", bof(0x0005) + le16(0x00FC) + le16(200) + QByteArray(10, '\0'),
         "Error reading Excel records. File invalid (record 0x00FC at byte 20)"},
        {"no eof", bof(0x0005),
         "Error reading Excel records. File invalid (record 0x000A at byte 20)"},
        {"short cell",
         buildWorkbook({{QStringLiteral("S"), record(0x0203, cellHead(0, 0, 0))}}, {}),
         "Error reading Excel records. File invalid"},
        {"tiny cell", buildWorkbook({{QStringLiteral("S"), record(0x0203, le16(0))}}, {}),
         "Record with ID 0x203 is invalid"},
        {"string without formula",
         buildWorkbook({{QStringLiteral("S"), record(0x0207, ustr(QStringLiteral("x"), 2, false))}},
                       {}),
         "Error reading Excel records. File invalid"},
        {"sst index",
         buildWorkbook({{QStringLiteral("S"), record(0x00FD, cellHead(0, 0, 0) + le32(3))}}, {}),
         "Error reading Excel records. File invalid"},
        {"continue without string",
         buildWorkbook({}, record(0x00FC, le32(1) + le32(1) + le16(4) + char(0) + "ab")),
         "Error reading Excel records. File invalid (record 0x00FC"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        writeFile(path, c.bytes);
        Workbook wb;
        try {
            wb.open(path);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ImportError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message)))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(wb.loaded());
        EXPECT_EQ(wb.sheetCount(), 0);
    }
    Workbook wb;
    EXPECT_THROW(wb.open(dir.filePath(QStringLiteral("missing.xls"))), XlsFileError);
    EXPECT_THROW(wb.open(QString()), XlsFileError);
}

namespace {

enum class Layout
{
    Consecutive, // the stream's sectors one after the other
    Scattered,   // the stream's sectors in reverse order
    Mini         // a stream below 4096 bytes, in the root's mini stream
};

// A compound file of 512-byte sectors holding `stream` as its "Workbook": sector 0 the allocation
// table, sector 1 the directory, then (mini) the mini allocation table and the mini stream or the
// stream's own sectors.
QByteArray compoundFile(const QByteArray& stream, Layout layout)
{
    constexpr quint32 End = 0xFFFFFFFE;
    constexpr quint32 Free = 0xFFFFFFFF;
    const bool mini = layout == Layout::Mini;
    const int sectors = int((stream.size() + 511) / 512);
    std::vector<quint32> fat(128, Free);
    fat[0] = 0xFFFFFFFD;
    fat[1] = End;
    QByteArray body;
    quint32 start = 0;
    QByteArray miniFat;
    if (mini) {
        const int miniSectors = int((stream.size() + 63) / 64);
        for (int k = 0; k < 128; ++k)
            miniFat += le32(k + 1 < miniSectors    ? quint32(k + 1)
                            : k + 1 == miniSectors ? End
                                                   : Free);
        fat[2] = End;
        for (int k = 0; k < sectors; ++k)
            fat[size_t(3 + k)] = k + 1 < sectors ? quint32(4 + k) : End;
        body = miniFat + stream + QByteArray(sectors * 512 - stream.size(), '\0');
    } else {
        QList<QByteArray> parts(sectors);
        for (int k = 0; k < sectors; ++k) {
            const int place = layout == Layout::Scattered ? sectors - 1 - k : k;
            parts[place] = stream.mid(k * 512, 512).leftJustified(512, '\0');
            const int next = layout == Layout::Scattered ? place - 1 : place + 1;
            fat[size_t(2 + place)] = k + 1 < sectors ? quint32(2 + next) : End;
        }
        start = quint32(2 + (layout == Layout::Scattered ? sectors - 1 : 0));
        for (const QByteArray& part : parts)
            body += part;
    }
    auto entry = [](const QString& name, int type, quint32 child, quint32 first, quint32 size) {
        QByteArray e;
        for (QChar c : name)
            e += le16(c.unicode());
        e = e.leftJustified(64, '\0');
        e += le16(int(2 * name.size() + 2)) + char(type) + char(1);
        e += le32(Free) + le32(Free) + le32(child);
        e += QByteArray(36, '\0');
        e += le32(first) + le32(size) + le32(0);
        return e;
    };
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, mini ? 3 : End,
                                 mini ? quint32(sectors * 512) : 0);
    directory += entry(QStringLiteral("Workbook"), 2, Free, start, quint32(stream.size()));
    directory = directory.leftJustified(512, '\0');
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
    header += le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) + QByteArray(6, '\0');
    header += le32(0) + le32(1) + le32(1) + le32(0) + le32(4096);
    header += le32(mini ? 2 : End) + le32(mini ? 1 : 0) + le32(End) + le32(0) + le32(0);
    header = header.leftJustified(512, '\xFF');
    QByteArray fatBytes;
    for (quint32 v : fat)
        fatBytes += le32(v);
    return header + fatBytes + directory + body;
}

} // namespace

// The workbook stream is found and read whole wherever the compound file keeps it; a compound
// file whose tables do not hold together is not a workbook, and says so at once.
TEST(XlsReader, CompoundFilesGiveTheirWorkbookStream)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    const QByteArray small = handBuiltWorkbook();
    ASSERT_LT(small.size(), 4096);
    const QByteArray large = small + QByteArray(9000 - small.size(), '\0');
    Workbook reference;
    reference.load(small);
    const QStringList expected = dump(reference);
    for (const auto& [name, bytes] :
         {std::pair{"consecutive", compoundFile(large, Layout::Consecutive)},
          std::pair{"scattered", compoundFile(large, Layout::Scattered)},
          std::pair{"mini", compoundFile(small, Layout::Mini)}}) {
        SCOPED_TRACE(name);
        writeFile(path, bytes);
        Workbook wb;
        wb.open(path);
        EXPECT_EQ(dump(wb), expected);
    }

    const QByteArray good = compoundFile(large, Layout::Scattered);
    const qsizetype dirAt = 2 * 512;      // the directory's sector
    const qsizetype bookAt = dirAt + 128; // the Workbook entry
    auto patched = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"no Workbook entry", patched(bookAt, le16('X'))},
        {"Workbook is a storage", patched(bookAt + 66, QByteArray(1, '\1'))},
        {"stream starts past the end", patched(bookAt + 116, le32(9999))},
        {"stream longer than the file", patched(bookAt + 120, le32(1u << 30))},
        {"entry links to itself", patched(bookAt, le16('X')).replace(bookAt + 68, 4, le32(1))},
        {"directory chain loops", patched(512 + 4, le32(1))},
        {"allocation tables past the end", patched(44, le32(100000))},
        {"bad sector size", patched(30, le16(20))},
        {"cut in the stream", good.left(good.size() - 1000)},
        {"cut in the directory", good.left(dirAt + 100)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        Workbook wb;
        try {
            wb.open(path);
            ADD_FAILURE() << "loaded";
        } catch (const XlsFileError& e) {
            EXPECT_EQ(e.message(), excelText("notWorkbook", {path}));
        }
        EXPECT_FALSE(wb.loaded());
    }
}

// The stream is read while its records are taken: a file that another program cuts short
// meanwhile ends in the reader's error, not in the process's end or in cells that are not there.
TEST(XlsReader, FileCutShortWhileLoadingFails)
{
    QByteArray cells;
    for (int row = 0; row < 40000; ++row)
        cells += record(0x0203, cellHead(row, 0, 0) + le64(row));
    const QByteArray stream = buildWorkbook({{QStringLiteral("Long"), cells}}, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    writeFile(path, stream);
    Workbook wb;
    bool cut = false;
    wb.setStopCheck([&] {
        if (!cut)
            cut = QFile::resize(path, stream.size() / 2);
        return false;
    });
    try {
        wb.open(path);
        ADD_FAILURE() << "loaded";
    } catch (const XlsFileError& e) {
        EXPECT_EQ(e.message(), excelText("notWorkbook", {path}));
    }
    EXPECT_TRUE(cut);
    EXPECT_FALSE(wb.loaded());
}

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 where it is not there.
long long statusKib(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    return -1;
}

} // namespace

// A formula filled down is kept once, as a shared formula that each cell points at with five
// bytes. However long the shared formula and however many cells point at it, the memory a read
// takes stays a small multiple of the file's size; each cell still gets the shared tokens moved
// onto its own place.
TEST(XlsReader, SharedFormulaIsKeptOnceForAllItsCells)
{
    constexpr int rows = 2000;
    // A reference to the cell to the right, relative to the formula's cell, then 59,995 additions:
    // 60,000 bytes of tokens for A1:A2000.
    const QByteArray shared =
        QByteArray("\x2C", 1) + le16(0) + le16(0xC001) + QByteArray(59995, '\x03');
    QByteArray cells;
    for (int row = 0; row < rows; ++row) {
        cells += record(0x0006, cellHead(row, 0, 0) + le64(row) + le16(0) + le32(0) + le16(5) +
                                    QByteArray("\x01", 1) + le16(0) + le16(0));
        if (row == 0)
            cells += record(0x04BC, le16(0) + le16(rows - 1) + char(0) + char(0) + le16(0) +
                                        le16(int(shared.size())) + shared);
    }
    const QByteArray stream = buildWorkbook({{QStringLiteral("Filled"), cells}}, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filled.xls"));
    writeFile(path, stream);

    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        ASSERT_TRUE(refs.open(QIODevice::WriteOnly) && refs.write("5") == 1); // peak from now
    }
    const long long before = statusKib("VmRSS");
    Workbook wb;
    wb.open(path);
    const long long added = statusKib("VmHWM") - before;
    ASSERT_GT(before, 0);
    // A small multiple of the file, over the few 2 MiB pages the reader's tables start with.
    EXPECT_LT(added, 16 * stream.size() / 1024 + 16 * 1024)
        << "KiB added by a read of a file of " << stream.size() / 1024 << " KiB";

    const Worksheet& sheet = wb.sheet(0);
    ASSERT_EQ(sheet.rowCount(), rows);
    for (int row : {0, 1, 1234, rows - 1}) {
        const Cell* cell = sheet.cellAt(row, 0);
        ASSERT_TRUE(cell && cell->formula) << "row " << row;
        EXPECT_EQ(cell->number, row);
        EXPECT_EQ(cell->tokens,
                  QByteArray("\x24", 1) + le16(row) + le16(0xC001) + QByteArray(59995, '\x03'))
            << "row " << row;
    }
}

// A workbook stream in pieces (the runs of a compound file's sectors) reads as the same stream in
// one piece wherever the pieces end: in a record's header, its data, a CONTINUE or a string; a
// stream cut short fails with the same message. The same holds for the window the stream is read
// into a part at a time, wherever its refills fall.
TEST(XlsReader, StreamInPiecesReadsAsOneStream)
{
    const QByteArray whole = handBuiltWorkbook();
    const QByteArrayView all(whole);
    qsizetype window = 0;
    const auto outcome = [&window](const std::vector<QByteArrayView>& pieces) {
        Workbook wb;
        try {
            wb.load(pieces, window);
        } catch (const ImportError& e) {
            return QStringList{e.message()};
        }
        return dump(wb);
    };
    const auto inPieces = [](QByteArrayView bytes, qsizetype width) {
        std::vector<QByteArrayView> pieces;
        for (qsizetype at = 0; at < bytes.size(); at += width)
            pieces.push_back(bytes.sliced(at, std::min(width, bytes.size() - at)));
        return pieces;
    };
    const QStringList expected = outcome({all});
    ASSERT_GT(expected.size(), 2);
    for (qsizetype at = 0; at <= all.size(); ++at)
        ASSERT_EQ(outcome({all.first(at), all.sliced(at)}), expected) << "cut at " << at;
    for (qsizetype width : {1, 3, 512})
        EXPECT_EQ(outcome(inPieces(all, width)), expected) << "pieces of " << width;
    for (qsizetype size = 0; size < all.size(); size += 7) {
        const QStringList cut = outcome({all.first(size)});
        ASSERT_EQ(outcome(inPieces(all.first(size), 5)), cut) << "cut short at " << size;
    }
    // Windows smaller than a record (it grows for one) and windows of every size up to a few
    // records, so that a refill falls at every place of every record.
    for (window = 16; window < 700; window += 1) {
        ASSERT_EQ(outcome({all}), expected) << "window " << window;
        ASSERT_EQ(outcome(inPieces(all, 3)), expected) << "window " << window << ", pieces of 3";
    }
    for (qsizetype size = 0; size < all.size(); size += 11) {
        window = 0;
        const QStringList cut = outcome({all.first(size)});
        window = 40;
        ASSERT_EQ(outcome({all.first(size)}), cut) << "window 40, cut short at " << size;
    }
}

TEST(XlsReader, ValueEncodings)
{
    EXPECT_EQ(rkToDouble(6), 1.0);
    EXPECT_EQ(rkToDouble(0x3FF00001), 0.01);
    EXPECT_EQ(columnLetters(1), QStringLiteral("A"));
    EXPECT_EQ(columnLetters(26), QStringLiteral("Z"));
    EXPECT_EQ(columnLetters(27), QStringLiteral("AA"));
    EXPECT_EQ(columnLetters(256), QStringLiteral("IV"));
    EXPECT_EQ(columnNumber(u"IV"), 256);
    EXPECT_EQ(columnNumber(u"AB"), 28);
    EXPECT_EQ(columnNumber(u"iv"), 0);
    EXPECT_EQ(errorCodeText(0x2A), QStringLiteral("#N/A"));
    EXPECT_EQ(errorCodeText(0x55), QStringLiteral("#NULL!"));
    // A number cell keeps the sign of zero (the dumps compared with xlrd do not show it).
    Workbook wb;
    wb.load(
        buildWorkbook({{QStringLiteral("S"), record(0x0203, cellHead(0, 0, 0) + le64(-0.0))}}, {}));
    EXPECT_TRUE(std::signbit(wb.sheet(0).cellAt(0, 0)->number));
}

// Damaged copies of every workbook: cut short at 200 places and with 2,000 random byte flips.
// Each one either loads or ends with the reader's error; of one that loads, every cell is shown
// as the preview shows it, formulas computed from their (maybe damaged) tokens.
class DamagedWorkbook : public testing::TestWithParam<const char*>
{
};

TEST_P(DamagedWorkbook, LoadsOrFailsCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.xls"));
    const QString name = QLatin1String(GetParam());
    QByteArray original;
    if (name == QLatin1String("exported"))
        original = readFile(exportedWorkbook(dir.filePath(QStringLiteral("export.xls"))));
    else if (name.startsWith(QLatin1String("hand")))
        original = handBuiltWorkbook(name == QLatin1String("hand1904"));
    else
        original = readFile(fixture((name + QStringLiteral(".xls")).toLatin1().constData()));
    ASSERT_FALSE(original.isEmpty());
    QRandomGenerator random(27);
    const ImportFormats formats;
    auto tryLoad = [&](const QByteArray& bytes) {
        writeFile(path, bytes);
        Workbook wb;
        try {
            wb.open(path);
        } catch (const ImportError&) {
            EXPECT_FALSE(wb.loaded());
            return;
        }
        FormulaEvaluator evaluator(wb);
        for (int s = 0; s < wb.sheetCount(); ++s) {
            const Worksheet& sheet = wb.sheet(s);
            for (int r = 0; r < sheet.rowCount(); ++r) {
                const Row* row = sheet.findRow(r);
                for (const Cell& c : row ? row->cells : std::vector<Cell>{}) {
                    const QString text = c.formula ? evaluator.displayText(sheet, c, formats)
                                                   : wb.cellText(c, formats);
                    Q_UNUSED(text)
                }
            }
        }
    };
    for (int i = 0; i < 200; ++i)
        tryLoad(original.left(qsizetype(original.size()) * i / 200));
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes = original;
        const int flips = 1 + int(random.bounded(4));
        for (int k = 0; k < flips; ++k)
            bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
        tryLoad(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(XlsReader, DamagedWorkbook,
                         testing::Values("mixed", "long", "formulas", "people", "exported", "hand",
                                         "hand1904"));

// Numbers in general format: 15 significant digits, halves rounded away from zero, exponents
// outside the plain range, as QString::number writes them.
TEST(XlsReader, NumbersInGeneralFormatMatchFifteenDigitRounding)
{
    ImportFormats formats(QLocale::c());
    formats.decimalSeparator = QLatin1Char('.');
    Workbook wb;
    const double values[] = {0,
                             -0.0,
                             1,
                             -42,
                             100000,
                             0.1 + 0.2,
                             1.0 / 3,
                             -1000.25,
                             1e-4,
                             0.000123456,
                             9.99999e-5,
                             123456789012345.0,
                             999999999999999.0,
                             1e15,
                             1234567890123456.0,
                             64174703534828.25, // an exact tie at the sixteenth digit
                             -79228028342291.25,
                             954807958205080.5,
                             2.5e-300,
                             1.7976931348623157e308,
                             5e-324, // the smallest denormal
                             2.2250738585072014e-308,
                             0.0001, // the nearest double lies below 1e-4
                             0.00010000000000000005,
                             999999999999999.5, // rounds up into exponent form
                             99999999999999.95,
                             9.9999999999999995, // rounds up to the next power of ten
                             0.00099999999999999995,
                             -0.12345678901234549, // just below and just above a half
                             -0.12345678901234551,
                             1.0000000000000002, // rounds to a whole number
                             0.3,
                             2.675};
    const auto check = [&](double v) {
        Cell c;
        c.type = ValueType::Number;
        c.number = v;
        EXPECT_EQ(wb.cellText(c, formats), QString::number(v, 'g', 15)) << v;
    };
    for (double v : values)
        check(v);
    // Around every power of ten the form and the count of whole digits change.
    for (int k = -6; k <= 16; ++k) {
        const double p = std::pow(10.0, k);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300),
                         p * 0.99999999999999995, p * 1.000000000000005, p * 0.5}) {
            check(v);
            check(-v);
        }
    }
    // Many more of every length of digits: thirds and sevenths, quarters, and any bits.
    QRandomGenerator random(42);
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, random.bounded(-6, 17));
        check(random.bounded(1000000) / 7.0 * scale);
        check(-random.bounded(1000000) / 3.0 / scale);
        check(random.bounded(100000000) * 0.25 - 1000);
        check(std::ldexp(double(random.generate64() >> 11), random.bounded(-80, 40)));
        check(double(random.generate64() % 1000000000000000u) /
              std::pow(10.0, random.bounded(1, 6)));
    }
}
