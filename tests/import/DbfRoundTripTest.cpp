/*
 * Sends four fixed rows through the dBASE writer and checks the resulting table three times:
 * record by record with DbfFile, by a DbfImporter run into memory, and by a Python script in a
 * separate process. The column list, the rows written and the texts expected back are matched by
 * position, so a row or column added to one needs its counterpart at the same place in the others.
 * The table is written first and the checks then read it from disk. A failed count or name check
 * ends the test, because the loops after it index by those counts.
 */
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "export/CallbackSource.h"
#include "export/writers/DbfExporter.h"
#include "import/readers/DbfFile.h"
#include "import/readers/DbfImporter.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

struct Column
{
    const char* name;
    exporter::ColumnType type;
    // 0 leaves the size unset on the exporter's column.
    int size;
};

const Column columns[] = {
    {"NAME", exporter::ColumnType::String, 30},   {"COUNT", exporter::ColumnType::Integer, 0},
    {"AMOUNT", exporter::ColumnType::Float, 0},   {"BORN", exporter::ColumnType::Date, 0},
    {"ACTIVE", exporter::ColumnType::Boolean, 0}, {"BIG", exporter::ColumnType::Bigint, 0},
};

// The rows written, and what each value reads back as from the table (dates as the file holds
// them, logical values as their character, blanks for nulls: a logical's blank is the
// character the reader hands on).
const QList<QVariantList> written = {
    {QStringLiteral("Ann & \"Bob\" <x>"), 1, 12.5, QStringLiteral("2021-03-15"), true,
     QStringLiteral("9007199254740993")},
    {QStringLiteral("Zoë Ærø, Ñandú ½ €"), -42, -0.125, QStringLiteral("1899-12-31"), false,
     QStringLiteral("-12345678901234")},
    {QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    {QStringLiteral("  leading blanks"), 0, 1234567.8901, QStringLiteral("9999-12-31"), true,
     QStringLiteral("0")},
};
// Floats come back with four decimals, so the written numbers have at most four and lose nothing:
// -0.125 becomes -0.1250. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
// through double would show.
const QList<QStringList> readBack = {
    {QStringLiteral("Ann & \"Bob\" <x>"), QStringLiteral("1"), QStringLiteral("12.5000"),
     QStringLiteral("20210315"), QStringLiteral("T"), QStringLiteral("9007199254740993")},
    {QStringLiteral("Zoë Ærø, Ñandú ½ €"), QStringLiteral("-42"), QStringLiteral("-0.1250"),
     QStringLiteral("18991231"), QStringLiteral("F"), QStringLiteral("-12345678901234")},
    {QString(), QString(), QString(), QString(), QStringLiteral(" "), QString()},
    {QStringLiteral("  leading blanks"), QStringLiteral("0"), QStringLiteral("1234567.8901"),
     QStringLiteral("99991231"), QStringLiteral("T"), QStringLiteral("0")},
};

// Returns the name the writer holds after the run, and the caller opens the table under that name.
QString writeTable(const QString& path)
{
    exporter::CallbackSource source;
    for (const Column& c : columns) {
        exporter::CallbackColumn& col = source.columns().add();
        col.setColumnName(QString::fromLatin1(c.name));
        col.setCaption(QString::fromLatin1(c.name));
        col.setColumnType(c.type);
        if (c.size > 0)
            col.setSize(c.size);
    }
    // With four rows the end is reported once recNo reaches 4.
    source.setOnGetNextRecord(
        [](exporter::CallbackSource&, int recNo, bool& eof) { eof = recNo >= written.size(); });
    // Values take recNo from 1, so record 1 is written[0]. QList::value() gives an invalid
    // QVariant for an index out of range.
    source.setOnGetColumnValue(
        [](exporter::CallbackSource&, int recNo, const exporter::CallbackColumn& column,
           QVariant& value) { value = written.value(recNo - 1).value(column.index()); });
    exporter::DbfExporter writer;
    // A fixed locale keeps the output independent of the settings of the machine.
    writer.setLocale(QLocale::c());
    writer.setExportSource(exporter::SourceKind::Custom);
    // The writer gets the address of a local, which has to live until runExport() returns.
    writer.setCustomSource(&source);
    writer.setFileName(path);
    writer.runExport();
    return writer.fileName();
}

} // namespace

// A table written by our dBASE writer reads back with every value equal, through the reader,
// through the import, and as python3-dbfread reads it.
TEST(DbfRoundTrip, EveryValueOfOurWriterReadsBack)
{
    // The directory is removed with this object, so the table has to be read before the test ends.
    QTemporaryDir dir;
    const QString path = writeTable(dir.filePath(QStringLiteral("ours.dbf")));
    ASSERT_TRUE(QFileInfo::exists(path));

    DbfFile file(path);
    QStringList names;
    for (const Column& c : columns)
        names.append(QString::fromLatin1(c.name));
    ASSERT_EQ(file.fieldNames(), names);
    ASSERT_EQ(file.recordCount(), quint32(written.size()));
    for (int r = 0; r < written.size(); ++r) {
        // Moves to the next record, which deleted() and value() then describe.
        file.readRecord();
        EXPECT_FALSE(file.deleted());
        for (int c = 0; c < file.fieldCount(); ++c)
            EXPECT_EQ(file.value(c), readBack[r][c]) << "record " << r << " field " << c;
    }
    EXPECT_TRUE(file.atEnd());

    // The import: dates in the importer's format, values trimmed.
    MemoryDestination dest(names);
    DbfImporter reader;
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(&dest);
    reader.setFileName(path);
    QStringList map;
    for (const QString& n : names)
        map.append(n.toLower() + QLatin1Char('=') + n);
    reader.setMap(map);
    // With this format 20210315 arrives as 2021-03-15, the same text as in written.
    reader.formats().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    reader.formats().dateSeparator = QLatin1Char('-');
    reader.execute();
    ASSERT_EQ(dest.rows.size(), written.size());
    for (int r = 0; r < written.size(); ++r) {
        QStringList expected = readBack[r];
        for (QString& value : expected)
            value = value.trimmed();
        // Field 3 is BORN. A null date stays empty, and the others take the dashed text that was
        // written.
        if (!expected[3].isEmpty())
            expected[3] = written[r][3].toString();
        EXPECT_EQ(dest.rows[r], expected) << "row " << r;
    }
    EXPECT_EQ(reader.errorCount(), 0);

    // python3-dbfread reads the same values.
    QProcess p;
    // Debian's python3, which has python3-dbf and python3-dbfread.
    p.start(QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                ? QStringLiteral("/usr/bin/python3")
                : QStringLiteral("python3"),
            {QStringLiteral(CALVENOR_DBF_SCRIPT), dir.filePath(QStringLiteral("oracle")), path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not valid JSON turns into empty objects here, and the count check below then
    // fails.
    const QJsonObject oracle = QJsonDocument::fromJson(p.readAllStandardOutput())
                                   .object()[QStringLiteral("ours.dbf")]
                                   .toObject();
    const QJsonArray records = oracle[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), written.size());
    for (int r = 0; r < records.size(); ++r) {
        const QJsonArray values = records[r].toObject()[QStringLiteral("values")].toArray();
        ASSERT_EQ(values.size(), names.size());
        for (int c = 0; c < names.size(); ++c) {
            // toString() gives an empty text for a JSON null, which matches the empty texts
            // expected for nulls.
            const QString theirs = values[c].toString();
            // An unset logical is None there.
            const QString mine = columns[c].type == exporter::ColumnType::Boolean
                                     ? readBack[r][c].trimmed()
                                     : readBack[r][c];
            if (columns[c].type == exporter::ColumnType::Float && !mine.isEmpty())
                EXPECT_EQ(theirs.toDouble(), mine.toDouble()) << "record " << r << " field " << c;
            else
                EXPECT_EQ(theirs, mine) << "record " << r << " field " << c;
        }
    }
}
