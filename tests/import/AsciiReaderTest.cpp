/*
 * Runs TextImporter over fixture files and over files written on the spot, and compares the rows
 * that reach a MemoryDestination, the error texts and the row count. TextRun serves the fixture
 * tests; the parameterized cases write their own bytes and build the destination's columns from
 * their map. A separator selects delimited reading with column numbers in the map, while a null
 * separator selects fixed width with start;length pairs. The last tests cover map errors, saved
 * templates and encodings.
 */
#include "MemoryDestination.h"
#include "TestPrint.h"
#include "TestServer.h"

#include "import/readers/TextImporter.h"

#include "platform/IniFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

// The reader keeps a pointer to dest, so dest is declared first and an object of this type must
// not be copied or moved.
struct TextRun
{
    MemoryDestination dest;
    TextImporter reader;
    QStringList errors;

    TextRun(const QString& fixture, QStringList columns, QStringList map) : dest(std::move(columns))
    {
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(calvenor::test::fixturePath(QStringLiteral("import/") + fixture));
        reader.setMap(map);
        reader.setComma(QLatin1Char(','));
        reader.onImportError = [this](Importer&) {};
    }
    void run()
    {
        QTemporaryDir dir;
        reader.setErrorLog(true);
        reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
        reader.execute();
        // Cuts each log line after its first " - ", so tests compare the message alone; 3 is the
        // length of that separator.
        for (const QString& line : reader.errorLines())
            errors.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
    }
    QStringList rows() const
    {
        QStringList out;
        for (const QStringList& r : dest.rows)
            out.append(r.join(QLatin1Char('|')));
        return out;
    }
};

} // namespace

TEST(TextReader, ReadsQuotedFieldsAcrossLinesAfterAByteOrderMark)
{
    TextRun t(QStringLiteral("quoted.csv"),
              {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")},
              {QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("note=3")});
    t.reader.setSkipFirstRows(1);
    t.run();
    // Quoting protects the comma in the name and the CR LF in the note, and a doubled quote comes
    // out as one. The two-line record is one row, hence the processed count of 3.
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("1|Smith, John|He said \"hi\""),
                                     QStringLiteral("2|plain|two\r\nlines"),
                                     QStringLiteral("3|Ünïcödé|last")}));
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.reader.processedCount(), 3);
}

TEST(TextReader, ShortRowsGetEmptyValuesAndRowsWithMoreFieldsAreErrors)
{
    TextRun t(QStringLiteral("ragged.csv"),
              {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")},
              {QStringLiteral("id=1"), QStringLiteral("name=2"), QStringLiteral("note=3")});
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("1|a|x"), QStringLiteral("2|b|"),
                                     QStringLiteral("4|d|w")}));
    EXPECT_EQ(t.errors, QStringList({QStringLiteral("Line 3 has 4 field(s) instead of 3")}));
    EXPECT_EQ(t.reader.processedCount(), 4);
}

TEST(TextReader, BrokenTextAndAnOpenQuoteAtTheEndAreRowErrors)
{
    TextRun t(QStringLiteral("broken.csv"), {QStringLiteral("id"), QStringLiteral("name")},
              {QStringLiteral("id=1"), QStringLiteral("name=2")});
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("1|ok")}));
    EXPECT_EQ(t.errors, QStringList({QStringLiteral("Line 2 is not valid UTF-8 text"),
                                     QStringLiteral("Line 3: a quoted field starts here and is not "
                                                    "closed before the end of the file")}));
}

TEST(TextReader, ColumnsBeyondEveryLineGiveEmptyValues)
{
    TextRun t(QStringLiteral("ragged.csv"), {QStringLiteral("id"), QStringLiteral("name")},
              {QStringLiteral("id=1"), QStringLiteral("name=5")});
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("1|"), QStringLiteral("2|"),
                                     QStringLiteral("3|"), QStringLiteral("4|")}));
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(TextReader, SkipsLeadingLinesThenBlankLinesWithoutCounting)
{
    TextRun t(QStringLiteral("skip.csv"), {QStringLiteral("id"), QStringLiteral("name")},
              {QStringLiteral("id=1"), QStringLiteral("name=2")});
    t.reader.setSkipFirstRows(2);
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("1|a"), QStringLiteral("2|b")}));
}

TEST(TextReader, FixedWidthTakesCharacterPositions)
{
    // Map values are start;length, counted from 0. In the second row 4;10 asks for ten characters
    // but takes the eight that are left, 56789012, and 10;2 takes the last two of these again, so
    // ranges may overlap. A range past the end of a line gives an empty value, as in the first
    // row.
    TextRun t(
        QStringLiteral("fixed.txt"),
        {QStringLiteral("code"), QStringLiteral("rest"), QStringLiteral("far")},
        {QStringLiteral("code=0;3"), QStringLiteral("rest=4;10"), QStringLiteral("far=10;2")});
    // Replaces the comma set by the constructor, which would make the reader split fields.
    t.reader.setComma(QChar());
    t.run();
    EXPECT_EQ(t.rows(), QStringList({QStringLiteral("ABC|EF|"), QStringLiteral("123|56789012|12"),
                                     QStringLiteral("ÄÖÜ|bcdefgh|h")}));
    EXPECT_TRUE(t.errors.isEmpty());
}

TEST(TextReader, LineEndsSplitAcrossReadBlocksCountOnce)
{
    // A CR LF pair that straddles the reader's 1 MiB blocks ends one line, not two.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line has 2 + (2^20 - 3) = 2^20 - 1 bytes, so the CR is the last byte of the first block
    // and the LF the first byte of the second. The rows after it end in a lone CR and a lone LF.
    const QByteArray first = "1," + QByteArray((1 << 20) - 3, 'x');
    file.write(first + "\r\n2,y\r3,z\n");
    file.close();
    MemoryDestination dest({QStringLiteral("id"), QStringLiteral("v")});
    TextImporter reader;
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(&dest);
    reader.setFileName(path);
    reader.setComma(QLatin1Char(','));
    reader.setMap({QStringLiteral("id=1"), QStringLiteral("v=2")});
    reader.execute();
    ASSERT_EQ(dest.rows.size(), 3);
    EXPECT_EQ(dest.rows[0][1].size(), (1 << 20) - 3);
    EXPECT_EQ(dest.rows[1], QStringList({QStringLiteral("2"), QStringLiteral("y")}));
    EXPECT_EQ(dest.rows[2], QStringList({QStringLiteral("3"), QStringLiteral("z")}));
}

// A file's bytes as they are, read with a separator (code 0: fixed width) and a map.
struct TextCase
{
    // Also the last part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Written up to its first zero byte, so a case cannot contain one.
    const char* bytes;
    char comma;
    std::vector<const char*> map;  // "column=value"; the destination has these columns
    std::vector<const char*> rows; // values joined by "|"

    // Lets googletest print a case by its name instead of a dump of its bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class TextFiles : public testing::TestWithParam<TextCase>
{
};

TEST_P(TextFiles, GiveTheirTextAsWritten)
{
    const TextCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    QStringList columns, map;
    for (const char* m : c.map) {
        map.append(QString::fromUtf8(m));
        columns.append(Importer::mapName(map.back()));
    }
    MemoryDestination dest(columns);
    TextImporter reader;
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(&dest);
    reader.setFileName(path);
    reader.setComma(QChar(QLatin1Char(c.comma)));
    reader.setMap(map);
    QStringList errors;
    reader.onImportError = [&](Importer& imp) { errors.append(imp.lastErrorText()); };
    reader.execute();
    // Expected rows keep a U+FEFF at their start too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                  QStringConverter::Flag::Stateless);
    QStringList expected;
    for (const char* r : c.rows)
        expected.append(utf8.decode(QByteArrayView(r)));
    QStringList rows;
    for (const QStringList& r : dest.rows)
        rows.append(r.join(QLatin1Char('|')));
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// CR, LF and CR LF each end a row outside quotes and stay unchanged inside them; a last row
// without a line end counts too. In the fixed-width cases U+1F600 takes two UTF-16 units but one
// position: 1;3 right after it gives ABC, and 2;5 after x and the pair starts at y.
INSTANTIATE_TEST_SUITE_P(
    TextReader, TextFiles,
    testing::Values(
        TextCase{"CrLfInsideQuotes",
                 "1,\"a\r\nb\"\r\n2,c\r\n",
                 ',',
                 {"id=1", "v=2"},
                 {"1|a\r\nb", "2|c"}},
        TextCase{"LfInsideQuotes", "1,\"a\nb\"\n", ',', {"id=1", "v=2"}, {"1|a\nb"}},
        TextCase{"CrInsideQuotes", "1,\"a\rb\"\r2,c", ',', {"id=1", "v=2"}, {"1|a\rb", "2|c"}},
        TextCase{"MissingFieldsAreEmpty", "a,b\n", ',', {"x=1", "y=2", "z=3"}, {"a|b|"}},
        // Only the byte-order mark that starts the file is dropped.
        TextCase{"MarkStartingALine",
                 "\uFEFF1,a\n\uFEFF2,b\n",
                 ',',
                 {"id=1", "v=2"},
                 {"1|a", "\uFEFF2|b"}},
        TextCase{
            "MarkInsideAQuotedField", "1,\"a\n\uFEFFb\"\n", ',', {"id=1", "v=2"}, {"1|a\n\uFEFFb"}},
        TextCase{"FixedWidthCountsCharacters",
                 "\U0001F600ABCDEF\n",
                 '\0',
                 {"a=0;1", "b=1;3"},
                 {"\U0001F600|ABC"}},
        TextCase{"FixedWidthAfterAPair",
                 "x\U0001F600yz\n",
                 '\0',
                 {"a=2;5", "b=1;1"},
                 {"yz|\U0001F600"}}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TextReader, MapValuesMustFitTheLayout)
{
    TextRun delimited(QStringLiteral("ragged.csv"), {QStringLiteral("id")},
                      {QStringLiteral("id=3x")});
    // Needed beside the try block, which would pass if nothing were thrown. The value 3x is
    // refused as a whole, not read as column 3.
    EXPECT_THROW(delimited.reader.execute(), ImportError);
    try {
        delimited.reader.execute();
    } catch (const ImportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Missing definition of map"));
    }
    // A lone number is a valid column for delimited files but not the start;length pair that fixed
    // width needs.
    TextRun fixed(QStringLiteral("fixed.txt"), {QStringLiteral("id")}, {QStringLiteral("id=5")});
    fixed.reader.setComma(QChar());
    EXPECT_THROW(fixed.reader.execute(), ImportError);
}

TEST(TextReader, TemplateKeepsSeparatorsAsTheirCodes)
{
    TextRun t(QStringLiteral("ragged.csv"), {QStringLiteral("id")}, {QStringLiteral("id=1")});
    t.reader.setComma(QLatin1Char('\t'));
    t.reader.setSkipFirstRows(3);
    IniFile ini;
    t.reader.writeTemplate(ini);
    EXPECT_EQ(ini.readString(QStringLiteral("ASCII_OPTIONS"), QStringLiteral("Comma")),
              QStringLiteral("#9"));
    // Starts with an empty map and a comma as separator, so the tab and the map checked below can
    // only come from the template.
    TextRun back(QStringLiteral("ragged.csv"), {QStringLiteral("id")}, {});
    back.reader.readTemplate(ini);
    EXPECT_EQ(back.reader.comma(), QLatin1Char('\t'));
    EXPECT_EQ(back.reader.quote(), QLatin1Char('"'));
    EXPECT_EQ(back.reader.skipFirstRows(), 3);
    EXPECT_EQ(back.reader.map(), QStringList{QStringLiteral("id=1")});

    // Saving again into the same IniFile must replace the old code; #0 then brings back fixed
    // width.
    t.reader.setComma(QChar());
    t.reader.writeTemplate(ini);
    EXPECT_EQ(ini.readString(QStringLiteral("ASCII_OPTIONS"), QStringLiteral("Comma")),
              QStringLiteral("#0"));
    back.reader.readTemplate(ini);
    EXPECT_TRUE(back.reader.isFixedWidth());
}

TEST(TextReader, ReadsWindowsCodePagesAndUtf16Files)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* encoding;
        QByteArray bytes;
    };
    // Starts with FF FE, the mark of little-endian UTF-16. The literal's bytes are taken as they
    // lie in memory, which fits that mark on a little-endian machine; the - 2 leaves out the
    // closing zero unit.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char*>(u"1,Zo\u00EB\r\n2,Ren\u00E9\r\n"),
                   int(sizeof(u"1,Zo\u00EB\r\n2,Ren\u00E9\r\n") - 2));
    // The encoding that is set decides only for a file without a mark: the first case needs it to
    // read EB and E9 as ë and é, while in the other two the mark wins. The third literal is split
    // because the 1 would otherwise be read as a further hex digit of the escape before it.
    const std::vector<Case> cases = {{"windows-1252", "1,Zo\xEB\n2,Ren\xE9\n"},
                                     {"UTF-8", utf16},
                                     {"windows-1252", "\xEF\xBB\xBF"
                                                      "1,Zo\xC3\xAB\n2,Ren\xC3\xA9\n"}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        MemoryDestination dest({QStringLiteral("id"), QStringLiteral("name")});
        TextImporter reader;
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(path);
        reader.setComma(QLatin1Char(','));
        reader.setEncoding(QLatin1String(c.encoding));
        reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2")});
        reader.execute();
        ASSERT_EQ(dest.rows.size(), 2) << c.encoding;
        EXPECT_EQ(dest.rows[0].value(1), QStringLiteral("Zoë")) << c.encoding;
        EXPECT_EQ(dest.rows[1].value(1), QStringLiteral("René")) << c.encoding;
    }
}
