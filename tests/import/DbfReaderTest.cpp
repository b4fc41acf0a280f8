/*
 * Checks the reading of DBF tables and their memo files at two levels: DbfFile read record by
 * record, and DbfImporter run into a MemoryDestination through DbfRun. A script run once for the
 * suite writes the sample tables and prints as JSON what an independent reader finds in them; the
 * DbfFixtures tests share both through static pointers. Tests that damage or rename a table write
 * copies into a temporary folder of their own, so the shared tables stay as the script wrote them.
 * The last tests need no script: one saves and reloads importer settings, the other builds a table
 * byte by byte to control each date, logical and memo.
 */
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "import/ImportTexts.h"
#include "import/readers/DbfFile.h"
#include "import/readers/DbfImporter.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

// The fixed path wins when it exists; otherwise the bare name leaves the search to QProcess, which
// looks through PATH.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

// Writes the python3-dbf tables into a folder and keeps what python3-dbfread reads from them.
class DbfFixtures : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. A failed assertion here leaves this function
    // at once, so s_oracle then stays null.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QProcess p;
        p.start(python(), {QStringLiteral(CALVENOR_DBF_SCRIPT), s_dir->path()});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Standard output must hold one JSON object and nothing else. Text that does not parse
        // gives an empty object, and the field name comparison then fails against an empty list.
        s_oracle = new QJsonObject(QJsonDocument::fromJson(p.readAllStandardOutput()).object());
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, so this also works after a setup that stopped
        // early. Deleting s_dir removes the folder with the tables in it.
        delete s_oracle;
        delete s_dir;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
    static QJsonObject* s_oracle;
};
QTemporaryDir* DbfFixtures::s_dir = nullptr;
QJsonObject* DbfFixtures::s_oracle = nullptr;

// Decides whether two readings of one field agree, given its type letter. Types without a rule of
// their own, and numbers where one side is empty, must match as exact text, so an empty number
// equals only another empty one.
bool sameValue(QChar type, const QString& mine, const QString& theirs)
{
    // The outside reader gives no value for a logical "?" or blank; ours gives the character.
    if (type == QLatin1Char('L') && theirs.isEmpty())
        return mine == QStringLiteral("?") || mine == QStringLiteral(" ");
    // The two readers may write one number differently, such as "12.50" and "12.5", so numbers are
    // compared by value.
    if ((type == QLatin1Char('N') || type == QLatin1Char('F')) && !mine.isEmpty() &&
        !theirs.isEmpty())
        return mine.toDouble() == theirs.toDouble();
    return mine == theirs;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The assertion needs a void function, which is why this returns nothing. When the file cannot be
// opened only this helper ends; the calling test is marked as failed but carries on.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// One importer run with its destination and its collected errors. A test may change the reader's
// settings between construction and run(). The reader is given the address of dest, so dest is
// declared first and thus destroyed last, and an object of this type should not be copied or
// moved.
struct DbfRun
{
    MemoryDestination dest;
    DbfImporter reader;
    QStringList errors;

    // The columns are the destination's names; each map entry has the form column=FIELD. The date
    // format is fixed here so that expected rows can be written as 2021-03-15 whatever the
    // machine's locale.
    DbfRun(const QString& file, QStringList columns, QStringList map) : dest(std::move(columns))
    {
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(file);
        reader.setMap(map);
        reader.formats().shortDateFormat = QStringLiteral("yyyy-mm-dd");
        reader.formats().dateSeparator = QLatin1Char('-');
        reader.onImportError = [](Importer&) {};
    }
    void run()
    {
        // The log folder lives only until run() returns. The errors are taken from the reader's
        // own list, not from the log file. If execute() throws, errors stays empty, but the rows
        // already stored in dest can still be read.
        QTemporaryDir dir;
        reader.setErrorLog(true);
        reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
        reader.execute();
        // Drops what stands before the first " - " and the three characters of that separator, so
        // tests compare the bare message.
        for (const QString& line : reader.errorLines())
            errors.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
    }
    // Gives one text per row with "|" between the columns. Empty values stay visible: a name with
    // no date, a "?" and no memo becomes "Chloé||?|".
    QStringList rows() const
    {
        QStringList out;
        for (const QStringList& r : dest.rows)
            out.append(r.join(QLatin1Char('|')));
        return out;
    }
};

} // namespace

// Every value of every record, deleted ones included, equals what python3-dbfread reads.
TEST_F(DbfFixtures, EveryValueEqualsTheOutsideReader)
{
    for (const QString& name :
         {QStringLiteral("db3.dbf"), QStringLiteral("fox.dbf"), QStringLiteral("vfp.dbf")}) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject expected = (*s_oracle)[name].toObject();
        DbfFile file(path(name));
        QStringList fields;
        for (const QJsonValue& v : expected[QStringLiteral("fields")].toArray())
            fields.append(v.toString());
        // Must stop the test on a mismatch, because the loop below uses the positions in fields to
        // index the values and type letters of both sides.
        ASSERT_EQ(file.fieldNames(), fields);
        const QString types = expected[QStringLiteral("types")].toString();
        // Both sides are split into live and deleted records and later joined in that order. The
        // comparison therefore does not depend on where the expected list places its deleted
        // records among the others.
        QList<QStringList> live, deleted;
        while (!file.atEnd()) {
            file.readRecord();
            QStringList values;
            for (int i = 0; i < file.fieldCount(); ++i)
                values.append(file.value(i));
            (file.deleted() ? deleted : live).append(values);
        }
        QList<QStringList> expectedLive, expectedDeleted;
        for (const QJsonValue& r : expected[QStringLiteral("records")].toArray()) {
            QStringList values;
            for (const QJsonValue& v : r[QStringLiteral("values")].toArray())
                values.append(v.toString());
            (r[QStringLiteral("deleted")].toBool() ? expectedDeleted : expectedLive).append(values);
        }
        // Checked per group before joining: one live record too many and one deleted too few would
        // give the same total. Equal sizes also keep the index r valid for both lists.
        ASSERT_EQ(live.size(), expectedLive.size());
        ASSERT_EQ(deleted.size(), expectedDeleted.size());
        live += deleted;
        expectedLive += expectedDeleted;
        for (int r = 0; r < live.size(); ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                EXPECT_TRUE(sameValue(types[c], live[r][c], expectedLive[r][c]))
                    << "record " << r << " field " << fields[c].toStdString() << ": "
                    << live[r][c].toStdString() << " vs " << expectedLive[r][c].toStdString();
            }
        }
    }
}

TEST_F(DbfFixtures, MemoOverTwoBlocksAndCodePageFromTheLanguageDriver)
{
    DbfFile file(path(QStringLiteral("db3.dbf")));
    EXPECT_EQ(file.memoKind(), DbfFile::MemoKind::DBase);
    EXPECT_EQ(file.codePage(), QByteArray("windows-1252"));
    // Two reads make record 2 the current one; value() then answers for that record.
    file.readRecord();
    file.readRecord();
    const QString memo = file.value(4);
    // 700 bytes do not fit in one 512-byte block, so the text has to be carried on into the next.
    // The count is in characters, which equals bytes here because windows-1252 uses one byte for
    // each.
    EXPECT_EQ(memo.size(), 700);
    EXPECT_TRUE(memo.contains(QStringLiteral("ÄÖÜ é & <tag>")));
    EXPECT_EQ(file.value(0), QStringLiteral("Bernd Müller"));
    EXPECT_EQ(DbfFile(path(QStringLiteral("fox.dbf"))).memoKind(), DbfFile::MemoKind::FoxPro);
    // The lookup from language driver byte to code page is static, so these two values are checked
    // without a table that carries them.
    EXPECT_EQ(DbfFile::codePageOf(0x65), QByteArray("IBM866"));
    EXPECT_EQ(DbfFile::codePageOf(0xC9), QByteArray("windows-1251"));
}

// The importer: deleted records follow skipDeleted, the first records follow skipFirstRows, map
// names match ignoring case, dates come in the importer's date format.
TEST_F(DbfFixtures, ImportsRowsSkippingDeletedAndFirstRecords)
{
    // The rows are compared without Bernd's, while processed counts his too when he is imported.
    // With db3.dbf and deleted records skipped, 5 records less 1 deleted give 4 processed but 3
    // listed rows.
    struct Case
    {
        const char* file;
        bool skipDeleted;
        int skipFirst;
        QStringList rows;
        int processed;
    };
    const QString anna = QStringLiteral("Anna|2021-03-15|T|short memo");
    const QString chloe = QStringLiteral("Chloé||?|");
    const QString dora = QStringLiteral("Dora|2000-02-29|T|third\r\nwith break");
    const QString emil = QStringLiteral("Emil|1901-01-01|F|last");
    // Skipped first records are counted as they lie in the file, deleted ones included. In
    // fox.dbf, skipping 2 passes over deleted record 1 and Bernd, leaving 3. Were only live
    // records counted, Chloé would be lost as well and 2 would remain.
    const Case cases[] = {
        // Bernd's row (a 700-byte memo) is left out of the comparison, not of the counts.
        {"db3.dbf", true, 0, {anna, dora, emil}, 4},         // record 3 deleted
        {"db3.dbf", false, 0, {anna, chloe, dora, emil}, 5}, // deleted ones imported too
        {"fox.dbf", true, 2, {chloe, dora, emil}, 3},        // records 1 (deleted) and 2 skipped
        {"fox.dbf", true, 0, {chloe, dora, emil}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DbfRun t(path(QString::fromLatin1(c.file)),
                 {QStringLiteral("name"), QStringLiteral("born"), QStringLiteral("active"),
                  QStringLiteral("note")},
                 {QStringLiteral("name=name"), QStringLiteral("born=Born"),
                  QStringLiteral("active=ACTIVE"), QStringLiteral("note=note")});
        // These settings have to be made before run(), which executes the import straight away.
        t.reader.setSkipDeleted(c.skipDeleted);
        t.reader.setSkipFirstRows(c.skipFirst);
        t.run();
        QStringList rows = t.rows();
        rows.removeIf([](const QString& r) { return r.startsWith(QStringLiteral("Bernd")); });
        EXPECT_EQ(rows, c.rows);
        EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(t.reader.processedCount(), c.processed);
    }
}

TEST_F(DbfFixtures, ARecordLimitCountsOnlyImportedRecords)
{
    DbfRun t(path(QStringLiteral("fox.dbf")), {QStringLiteral("name")},
             {QStringLiteral("name=NAME")});
    // Record 1 of fox.dbf is deleted and skipped by default. If it used up part of the limit, only
    // Bernd would arrive; the limit of 2 must still yield two rows.
    t.reader.setImportRecCount(2);
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("Bernd Müller"), QStringLiteral("Chloé")}));
}

TEST_F(DbfFixtures, FileNamesWithoutExtensionAndOpeningErrors)
{
    QTemporaryDir dir;
    // The dot in the folder name must not be taken for the start of a file extension. The name is
    // also asked for in lower case while the files are in upper case, so on a case-sensitive file
    // system both table and memo have to be found by ignoring case.
    const QString folder = dir.filePath(QStringLiteral("with.dot"));
    QDir().mkpath(folder);
    writeAll(folder + QStringLiteral("/DATA.DBF"), readAll(path(QStringLiteral("db3.dbf"))));
    writeAll(folder + QStringLiteral("/DATA.DBT"), readAll(path(QStringLiteral("db3.dbt"))));
    DbfFile file(folder + QStringLiteral("/data"));
    EXPECT_EQ(file.fileName(), folder + QStringLiteral("/DATA.DBF"));
    file.readRecord();
    EXPECT_EQ(file.value(4), QStringLiteral("short memo"));

    writeAll(dir.filePath(QStringLiteral("empty.dbf")), QByteArray());
    // 20 bytes are fewer than the 32 of the fixed DBF header, so this file is not empty but cannot
    // be a table either.
    writeAll(dir.filePath(QStringLiteral("short.dbf")), QByteArray(20, '\x03'));
    const struct
    {
        QString file;
        QString message;
    } errors[] = {
        {dir.filePath(QStringLiteral("empty.dbf")), QStringLiteral("File is empty!")},
        {dir.filePath(QStringLiteral("short.dbf")), QStringLiteral("Table file is invalid!")},
        {dir.filePath(QStringLiteral("missing.dbf")), QStringLiteral("File open error")},
    };
    for (const auto& e : errors) {
        try {
            DbfFile f(e.file);
            // Reached only if the constructor does not throw. It records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << e.file.toStdString();
        } catch (const ImportError& error) {
            EXPECT_EQ(error.message(), e.message);
        }
    }
}

// Headers, records and memos that reach past the end are reported as damage with the place named.
TEST_F(DbfFixtures, DamagedFilesNameTheRecordAndTheField)
{
    QTemporaryDir dir;
    const QByteArray table = readAll(path(QStringLiteral("db3.dbf")));
    const QByteArray memo = readAll(path(QStringLiteral("db3.dbt")));
    // Each call overwrites the same t.dbf and t.dbt, so the work on one copy has to be finished
    // before the next is made. The shared base name lets the memo be found beside its table.
    const auto copy = [&](const QByteArray& t, const QByteArray& m) {
        writeAll(dir.filePath(QStringLiteral("t.dbf")), t);
        writeAll(dir.filePath(QStringLiteral("t.dbt")), m);
        return dir.filePath(QStringLiteral("t.dbf"));
    };
    // Reads every field of every record and returns the message of the first ImportError, or an
    // empty text when there is none. The fields are read too because a bad memo may show only when
    // its value is asked for.
    const auto errorOf = [](const QString& file) {
        try {
            DbfFile f(file);
            while (!f.atEnd()) {
                f.readRecord();
                for (int i = 0; i < f.fieldCount(); ++i)
                    f.value(i);
            }
        } catch (const ImportError& e) {
            return e.message();
        }
        return QString();
    };
    // The second record cut in its date field.
    const int header = quint8(table[8]) | quint8(table[9]) << 8;
    // Lengths are stored as 16 bits with the low byte first. The cast to quint8 keeps bytes of
    // 0x80 and above from turning negative before they are combined.
    const int recordLength = quint8(table[10]) | quint8(table[11]) << 8;
    // The cut keeps the header, record 1, and of record 2 the deletion mark, the 32 bytes of
    // fields before BORN and 3 of the 8 date digits.
    EXPECT_TRUE(
        errorOf(copy(table.left(header + recordLength + 1 + 20 + 12 + 3), memo))
            .endsWith(QStringLiteral("record 2 ends past the end of the file in field BORN")));
    // A header length past the end.
    QByteArray badHeader = table;
    // Sets the high byte of the header length, which makes it at least 0x7F00, or 32512 bytes,
    // more than this small table has.
    badHeader[9] = '\x7F';
    EXPECT_TRUE(errorOf(copy(badHeader, memo)).contains(QStringLiteral("header length")));
    // A memo cut after its first block.
    EXPECT_TRUE(errorOf(copy(table, memo.left(1024)))
                    .endsWith(QStringLiteral("record 2, field NOTE: memo block 2 lies past the end "
                                             "of the memo file ") +
                              dir.filePath(QStringLiteral("t.dbt"))))
        << errorOf(copy(table, memo.left(1024))).toStdString();

    // Through the importer a cut record stops the run, a bad memo is an error of its row.
    DbfRun t(copy(table, memo.left(1024)), {QStringLiteral("name"), QStringLiteral("note")},
             {QStringLiteral("name=NAME"), QStringLiteral("note=NOTE")});
    // 1024 bytes of memo are blocks 0 and 1, so Anna's memo in block 1 is still whole while block
    // 2 starts exactly at the end of the file.
    t.run();
    // Records 2, 4 and 5 have their memos in the cut part; record 3 is deleted.
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("Anna|short memo")}));
    // Ends the test on a wrong count, since errors[0] is read next.
    ASSERT_EQ(t.errors.size(), 3);
    EXPECT_TRUE(t.errors[0].contains(QStringLiteral("record 2, field NOTE")))
        << t.errors[0].toStdString();

    // Leaves two whole records and 5 bytes of the third. Record 3 is marked deleted, yet its cut
    // must still stop the run rather than be skipped unnoticed.
    DbfRun cut(copy(table.left(header + 2 * recordLength + 5), memo), {QStringLiteral("name")},
               {QStringLiteral("name=NAME")});
    try {
        cut.run();
        ADD_FAILURE() << "a cut file imported without an error";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("record 3"))) << e.message().toStdString();
    }
    // The rows stored before the exception stay in the destination; nothing is rolled back.
    EXPECT_EQ(cut.rows(), QStringList({QStringLiteral("Anna"), QStringLiteral("Bernd Müller")}));
}

// Truncated and bit-flipped copies of every fixture: an error or values, never a crash.
TEST_F(DbfFixtures, TruncatedAndBitFlippedCopiesNeverCrash)
{
    QTemporaryDir dir;
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated. Adding or
    // reordering draws changes all later rounds.
    std::mt19937 random(28);
    const struct
    {
        const char* table;
        const char* memo;
    } fixtures[] = {{"db3.dbf", "db3.dbt"}, {"fox.dbf", "fox.fpt"}, {"vfp.dbf", "vfp.fpt"}};
    for (const auto& fx : fixtures) {
        const QByteArray table = readAll(path(QString::fromLatin1(fx.table)));
        const QByteArray memo = readAll(path(QString::fromLatin1(fx.memo)));
        // Only the extension is kept, dbt or fpt, so that the copy lies beside f.dbf under the
        // name its kind of table expects.
        const QString memoName = QFileInfo(QString::fromLatin1(fx.memo)).suffix();
        // Rounds 0 to 99 shorten the table, 100 to 149 shorten the memo file, and 150 to 299 flip
        // four random bits, about one in three of them in the memo.
        for (int round = 0; round < 300; ++round) {
            QByteArray t = table, m = memo;
            if (round < 100) {
                // The added 1 lets the cut fall anywhere from an empty file to the full length.
                t.truncate(int(random() % (table.size() + 1)));
            } else if (round < 150) {
                m.truncate(int(random() % (memo.size() + 1)));
            } else {
                for (int k = 0; k < 4; ++k) {
                    QByteArray& target = (random() % 3 == 0) ? m : t;
                    // The test for empty also prevents a remainder by zero.
                    if (!target.isEmpty())
                        target[int(random() % target.size())] ^= char(1 << (random() % 8));
                }
            }
            writeAll(dir.filePath(QStringLiteral("f.dbf")), t);
            writeAll(dir.filePath(QStringLiteral("f.") + memoName), m);
            try {
                DbfFile f(dir.filePath(QStringLiteral("f.dbf")));
                // A flipped bit in the header can claim far more records than exist; the limit of
                // 100 keeps each round short.
                for (int r = 0; !f.atEnd() && r < 100; ++r) {
                    f.readRecord();
                    for (int i = 0; i < f.fieldCount(); ++i) {
                        // An error in one field must not end the round, so the other fields and
                        // records are still tried. Errors from opening the file or reading a
                        // record go to the outer handler and do end it.
                        try {
                            f.value(i);
                        } catch (const ImportError& e) {
                            EXPECT_FALSE(e.message().isEmpty());
                        }
                    }
                }
            } catch (const ImportError& e) {
                EXPECT_FALSE(e.message().isEmpty());
            }
        }
    }
}

// Saves the setting with one importer and loads it into another through a file on disk. The value
// 4 is not the default, so a setting lost on the way would show.
TEST(DbfTemplate, SkipLinesIsSavedAndRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.ini"));
    {
        DbfImporter a;
        a.setSkipFirstRows(4);
        IniFile ini(file);
        a.writeTemplate(ini);
        ini.save();
    }
    // The writing IniFile has been saved and destroyed by now, so this one takes its content from
    // the file.
    IniFile ini(file);
    DbfImporter b;
    b.readTemplate(ini);
    EXPECT_EQ(b.skipFirstRows(), 4);
}

namespace {

// One record for writeSmallTable. born must be exactly 8 bytes, because it is written without
// padding and a shorter one would shift the fields after it. memoBlock is the first block of the
// memo, 0 for none.
struct SmallRecord
{
    QByteArray born;
    char active;
    int memoBlock;
};

// A dBase III table (language driver 0x03, windows-1252) with the fields BORN D(8), ACTIVE L(1)
// and NOTE M(10), and its memo file: the memos one after the other from block 1, each in whole
// blocks.
QString writeSmallTable(const QString& dir, const QList<SmallRecord>& records,
                        const QList<QByteArray>& memos)
{
    const QList<std::tuple<const char*, char, int>> fields = {
        {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}, {"NOTE", 'M', 10}};
    // 32 bytes of fixed header, 32 for each field and 1 for the closing 0x0D: 32 + 96 + 1 = 129. A
    // record is its deletion mark plus the field lengths, 20 bytes. Both must be changed together
    // with the field list.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    const int recordLength = 1 + 8 + 1 + 10;
    QByteArray table(32, '\0');
    table[0] = '\x83';
    // The record count, header length and record length are stored low byte first at offsets 4, 8
    // and 10, whatever the byte order of the machine.
    qToLittleEndian<quint32>(quint32(records.size()), table.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), table.data() + 8);
    qToLittleEndian<quint16>(quint16(recordLength), table.data() + 10);
    table[29] = '\x03';
    for (const auto& [name, type, length] : fields) {
        // A field description is 32 bytes: the name from 0, the type at 11, the length at 16. The
        // zero fill ends the name, which must therefore stay within 10 characters.
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(name)), name);
        d[11] = type;
        d[16] = char(length);
        table += d;
    }
    table += '\x0D';
    // The leading space marks the record as not deleted. The memo's block number is written as
    // decimal text, right-aligned in 10 characters.
    for (const SmallRecord& r : records)
        table += ' ' + r.born + r.active + QByteArray::number(r.memoBlock).rightJustified(10, ' ');
    table += '\x1A';
    // Block 0 is the memo file's header, so the first memo starts at byte 512 as block 1.
    QByteArray memo(512, '\0');
    for (const QByteArray& m : memos) {
        QByteArray block = m;
        // Rounds up to whole blocks: 9 bytes become 512, 513 become 1024. A memo of two blocks
        // moves the number of the next one up by two.
        block.resize(((block.size() + 511) / 512) * 512, '\0');
        memo += block;
    }
    writeAll(dir + QStringLiteral("/small.dbf"), table);
    writeAll(dir + QStringLiteral("/small.dbt"), memo);
    return dir + QStringLiteral("/small.dbf");
}

} // namespace

// A date field that holds no date refuses its record with the field and the column named (no
// made-up date stands in for it); blanks or zeros are an empty date. A memo ends at the pair
// 0x1A 0x1A (a single 0x1A is part of its text), a soft line break 0x8D is a carriage return,
// and a logical field arrives as its character.
TEST(DbfValues, DatesMemoEndsSoftBreaksAndLogicals)
{
    QTemporaryDir dir;
    // 511 letters put the first 0x1A on the last byte of block 3 and the second on the first byte
    // of block 4. Looking for the pair within single blocks would miss it.
    QByteArray straddling(511, 'z');
    straddling += "\x1A\x1A"; // the end mark across two blocks
    // The memos are numbered 1, 2 and 3 in the order given. 20210230 has eight digits but names a
    // day that does not exist. The text with 0x8D is split in two literals because the "b" that
    // follows would otherwise be read as part of the hex escape.
    const QString file = writeSmallTable(dir.path(),
                                         {{"20210315", 'T', 1},
                                          {"19000301", '?', 2},
                                          {"00000000", ' ', 3},
                                          {"        ", 'F', 0},
                                          {"20210230", 'T', 0},
                                          {"abcdefgh", 'F', 0}},
                                         {QByteArray("one\x1Atwo\x1A\x1A"),
                                          QByteArray("soft\x8D"
                                                     "break\x1A\x1A"),
                                          straddling});
    DbfRun t(file, {QStringLiteral("born"), QStringLiteral("active"), QStringLiteral("note")},
             {QStringLiteral("born=BORN"), QStringLiteral("active=ACTIVE"),
              QStringLiteral("note=NOTE")});
    t.run();
    // Records are numbered from 1 in file order, and the value is quoted as it stands in the
    // table.
    const QString reason = QStringLiteral(
        "Record %1: Value \"%2\" of field BORN cannot be stored in column born: it is not a date "
        "(a dBASE date is written yyyymmdd)");
    EXPECT_EQ(t.errors, QStringList({reason.arg(5).arg(QStringLiteral("20210230")),
                                     reason.arg(6).arg(QStringLiteral("abcdefgh"))}));
    // The two refused records leave no row, while the four others arrive. The blank logical of
    // record 3 comes as empty text, and memo block 0 in record 4 gives an empty note.
    EXPECT_EQ(t.rows(), (QStringList{QStringLiteral("2021-03-15|T|one\x1Atwo"),
                                     QStringLiteral("1900-03-01|?|soft\rbreak"),
                                     QStringLiteral("||") + QString(511, QLatin1Char('z')),
                                     QStringLiteral("|F|")}));
}
