/*
 * Checks the reading of XML data packets. Tests write small files into a temporary directory and
 * then load them, either straight through XmlPacketFile or through XmlPacketImporter into an
 * in-memory list destination. The direct route covers grammar, encodings, references and field
 * lists, where the text of the ImportError is compared. The importer route goes through XmlRun and
 * compares the delivered rows, usually once loaded whole and once tag by tag, because both modes
 * must agree. A file has to be written and closed before it is loaded, and the reader's options
 * have to be set before run().
 */
#include "MemoryDestination.h"
#include "TestPrint.h"

#include "export/CallbackSource.h"
#include "export/writers/XmlExporter.h"
#include "import/ImportConversions.h"
#include "import/ImportFormats.h"
#include "import/ImportTexts.h"
#include "import/readers/XmlPacketFile.h"
#include "import/readers/XmlPacketImporter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

// Several tests reuse one path for case after case, so the old content has to go: a shorter text
// written over a longer one must not keep its tail. The QFile closes at the end of the function,
// which puts the bytes on disk before a reader opens the path. A failed ASSERT leaves only this
// helper, not the calling test.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// An unreadable file and an empty one both give an empty array, so a caller can ask only whether
// there is content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One import into a MemoryDestination. The reader keeps the address of dest, so dest is declared
// first and thus destroyed last, and an XmlRun has to stay where it was built: a copy's reader
// would still point at the other object's dest.
struct XmlRun
{
    MemoryDestination dest;
    XmlPacketImporter reader;

    // The map entries are written "destination column=packet field". Options such as write on fly
    // or skipped rows are set on reader by the test after construction and before run().
    XmlRun(const QString& file, QStringList columns, QStringList map) : dest(std::move(columns))
    {
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        reader.setFileName(file);
        reader.setMap(map);
    }
    // An ImportError from execute() passes through to the caller. The rows delivered up to then
    // can still be read from dest, which is why some tests look at dest.rows instead of the
    // returned list.
    QList<QStringList> run()
    {
        reader.execute();
        return dest.rows;
    }
};

// A packet in the layout such files commonly have: attrname fields, an empty PARAMS element
// closed straight after its name, and a ROW of the second field missing one attribute.
const char* const commonPacket =
    "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"Name\" fieldtype=\"string\" "
    "WIDTH=\"30\"/><FIELD attrname=\"City\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
    "<PARAMS/></METADATA><ROWDATA><ROW ID=\"1\" Name=\"Ann &amp; Bob\" City=\"Graz\"/>"
    "<ROW ID=\"2\" Name=\"Cleo\"/><ROW ID=\"3\" Name='say \"hi\"' City=\"Köln\"/></ROWDATA>"
    "</DATAPACKET>";

} // namespace

// Values written by our XML writer read back unchanged, loaded whole and tag by tag.
TEST(XmlPacketReader, RoundTripWithTheXmlWriter)
{
    QTemporaryDir dir;
    // Row 2 holds line breaks and a tab, which XML's attribute normalisation would turn into
    // spaces if they stood there unescaped. Row 3 leaves ASCII, with one character outside the
    // 16-bit range. "&amp; stays" comes back unchanged only if it is escaped once and decoded
    // once. The null string of row 4 compares equal to an empty one.
    const QList<QVariantList> values = {
        {1, QStringLiteral("a & \"b\" < c > d"), QStringLiteral("it's 'single'")},
        {2, QStringLiteral("line one\r\nline two\nthree"), QStringLiteral("tab\there")},
        {3, QStringLiteral("Grüße, Ærø, Ελλάδα, 日本語, 😀"), QStringLiteral("&amp; stays")},
        {4, QString(), QStringLiteral("<ROW A=\"1\"/>")},
    };
    exporter::CallbackSource source;
    const QStringList names = {QStringLiteral("ID"), QStringLiteral("Name Ö"),
                               QStringLiteral("Note")};
    const exporter::ColumnType types[] = {
        exporter::ColumnType::Integer, exporter::ColumnType::String, exporter::ColumnType::String};
    // names and types run in parallel, so a new column needs an entry in both and a value in each
    // row.
    for (int i = 0; i < names.size(); ++i) {
        exporter::CallbackColumn& c = source.columns().add();
        c.setColumnName(names[i]);
        c.setCaption(names[i]);
        c.setColumnType(types[i]);
    }
    // The two callbacks count differently. With four rows, recNo 0 to 3 lets the export go on and
    // recNo 4 ends it, whereas the value callback subtracts one and so gets 1 for the first row.
    // Both capture values by reference, which therefore has to live until runExport() returns.
    source.setOnGetNextRecord(
        [&](exporter::CallbackSource&, int recNo, bool& eof) { eof = recNo >= values.size(); });
    source.setOnGetColumnValue(
        [&](exporter::CallbackSource&, int recNo, const exporter::CallbackColumn& column,
            QVariant& value) { value = values.value(recNo - 1).value(column.index()); });
    exporter::XmlExporter writer;
    writer.setLocale(QLocale::c());
    writer.setExportSource(exporter::SourceKind::Custom);
    writer.setCustomSource(&source);
    writer.setFileName(dir.filePath(QStringLiteral("out.xml")));
    writer.runExport();

    // The space in "Name Ö" cannot stand in an attribute name, so the field comes back as
    // "Name_Ö". The map further down asks for "name_ö", which also shows that fields are found
    // without regard to letter case beyond ASCII.
    XmlPacketFile fields(writer.fileName());
    fields.load(true);
    EXPECT_EQ(fields.fieldNames(), QStringList({QStringLiteral("ID"), QStringLiteral("Name_Ö"),
                                                QStringLiteral("Note")}));
    for (bool onFly : {false, true}) {
        SCOPED_TRACE(onFly ? "tag by tag" : "loaded");
        XmlRun t(
            writer.fileName(),
            {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")},
            {QStringLiteral("id=ID"), QStringLiteral("name=name_ö"), QStringLiteral("note=Note")});
        t.reader.setWriteOnFly(onFly);
        const QList<QStringList> rows = t.run();
        ASSERT_EQ(rows.size(), values.size());
        for (int r = 0; r < values.size(); ++r) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rows[r][c], values[r][c].toString()) << "row " << r << " column " << c;
        }
        EXPECT_EQ(t.reader.errorCount(), 0);
    }
}

// The grammar: what is accepted and the message of what is not.
TEST(XmlPacketReader, GrammarCases)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("g.xml"));
    const QString decl = QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>\n");
    // error and rows exclude each other: rows is compared only when error is empty, so refused
    // cases carry a 0 that nobody reads.
    struct Case
    {
        QString text;
        QString error; // empty: accepted
        int rows;
    };
    const QString packet =
        QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\"/></FIELDS></METADATA>"
                       "<ROWDATA><ROW A=\"1\" /><ROW A=\"2\"/></ROWDATA></DATAPACKET>");
    // Positions in the messages have two origins. decl is 39 characters long with its line break,
    // so the t of "<A>text" stands at 39 + 4 = 43, counted from the start of the file. Faults
    // inside a tag are reported with small numbers such as 1, 2 or 4 although decl stands before
    // them, so those count within the tag.
    const Case cases[] = {
        {decl + packet, {}, 2},
        // Ends with ">" and no line break; white space and a byte-order mark before it.
        {QStringLiteral("\xFEFF \r\n\t") + decl + packet, {}, 2},
        {QStringLiteral("<?xml encoding=\"UTF-8\" version=\"1.0\"?><A/>"),
         QStringLiteral("Version attribute expected but encoding found"), 0},
        {QStringLiteral("<?xml version=\"1.0\" foo=\"x\"?><A/>"),
         QStringLiteral("Unexpected attriute name foo"), 0},
        {QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\" standalone=\"no\"?><A/>"),
         QStringLiteral("Attribute standalone duplicates"), 0},
        {packet, QStringLiteral("XML header failed"), 0},
        {QString(), QStringLiteral("XML header failed"), 0},
        {decl + QStringLiteral("<!-- note -->") + packet,
         QStringLiteral("Unexpected symbol ! at position 1"), 0},
        {decl + QStringLiteral("<!DOCTYPE x>") + packet,
         QStringLiteral("Unexpected symbol ! at position 1"), 0},
        {decl + QStringLiteral("<?pi x?>") + packet,
         QStringLiteral("Unexpected symbol ? at position 1"), 0},
        {decl + QStringLiteral("<A>text</A>"),
         QStringLiteral("Unexpected symbol t at position %1").arg(decl.size() + 4), 0},
        {decl + QStringLiteral("<A><B/ x=\"1\"></A>"),
         QStringLiteral("Unexpected symbol / at position 2"), 0},
        {decl + QStringLiteral("<A b=\"1\" c></A>"), {}, 0},
        {decl + QStringLiteral("<A b=1></A>"), QStringLiteral("Unexpected symbol 1 at position 4"),
         0},
        {decl + QStringLiteral("<A></a>"), QStringLiteral("/a - corresponding tag not found"), 0},
        {decl + QStringLiteral("</A>"), QStringLiteral("/A - corresponding tag not found"), 0},
        // A cut-off file is an error, not a shorter import.
        {decl + QStringLiteral("<DATAPACKET><ROWDATA><ROW A=\"1\"/>"),
         QStringLiteral("The file %1 ends before the element ROWDATA is closed").arg(file), 0},
        {decl + QStringLiteral("<DATAPACKET><ROWDATA><ROW A=\"1\""),
         QStringLiteral("The file %1 ends inside a tag").arg(file), 0},
        {decl + QStringLiteral("<A b=\"1></A>"),
         QStringLiteral("The value of attribute b has no closing quote"), 0},
        // Any child of ROWDATA is a row, whatever its name; the last ROWDATA counts.
        {decl + QStringLiteral("<DATAPACKET><ROWDATA><ROW/></ROWDATA><ROWDATA><R/><X a='1'/>"
                               "<ROW/></ROWDATA></DATAPACKET>"),
         {},
         3},
        {decl + QStringLiteral("<datapacket><rowdata><row/></rowdata></datapacket>"), {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeAll(file, c.text.toUtf8());
        XmlPacketFile f(file);
        // An empty error stands for "accepted", which works because each refusal in the table has
        // a message of its own. Any exception other than ImportError leaves the loop and fails the
        // test.
        QString error;
        try {
            f.load();
        } catch (const ImportError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(f.rowCount(), c.rows);
        }
    }
}

TEST(XmlPacketReader, FileErrorsAndEncodings)
{
    QTemporaryDir dir;
    // The file object is built inside the try as well, so a refusal is caught whether the
    // constructor or load() raises it.
    auto loadError = [](const QString& path) {
        try {
            XmlPacketFile f(path);
            f.load();
        } catch (const ImportError& e) {
            return e.message();
        }
        return QString();
    };
    // An undefined name and a name without a file are told apart, because the user has to do
    // something different about each.
    EXPECT_EQ(loadError(QString()), QStringLiteral("File name is not defined"));
    const QString missing = dir.filePath(QStringLiteral("none.xml"));
    EXPECT_EQ(loadError(missing), QStringLiteral("File %1 not found").arg(missing));

    // The declaration's encoding decides; invalid bytes are an error, not wrong text.
    const QString latin = dir.filePath(QStringLiteral("latin.xml"));
    writeAll(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DATAPACKET><ROWDATA>"
                    "<ROW A=\"K\xF6ln\"/></ROWDATA></DATAPACKET>");
    XmlPacketFile f(latin);
    f.load();
    // The attribute is written as A and asked for as a, so this line checks both the Latin-1
    // decoding of byte F6 and the lookup without regard to case.
    EXPECT_EQ(f.rowDataTag()->children[0]->attribute(QStringLiteral("a")), QStringLiteral("Köln"));
    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    // The same byte F6 without an encoding in the declaration: the text then counts as UTF-8,
    // where F6 followed by the letter l is no valid sequence.
    writeAll(bad, "<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><ROW A=\"K\xF6ln\"/></ROWDATA>"
                  "</DATAPACKET>");
    EXPECT_EQ(loadError(bad), QStringLiteral("The file %1 is not valid UTF-8 text").arg(bad));
    writeAll(bad, "<?xml version=\"1.0\" encoding=\"no-such-set\"?><A/>");
    EXPECT_EQ(loadError(bad),
              QStringLiteral("The file %1 names an unknown encoding no-such-set").arg(bad));
}

TEST(XmlPacketReader, ReferencesAreDecodedOnceFromLeftToRight)
{
    // The first case shows why one pass matters: "&amp;lt;" becomes "&lt;", and a second pass
    // would turn it into "<". Names match in any letter case. An unknown name, code 0, a lone
    // surrogate such as D800 and a bare ampersand stay as they were typed.
    const struct
    {
        const char* raw;
        QString value;
    } cases[] = {
        {"a &amp;lt; b", QStringLiteral("a &lt; b")},
        {"&QUOT;&Amp;&lt;&GT;&apos;", QStringLiteral("\"&<>'")},
        {"one&#13;&#10;two&#9;&#x263A;", QStringLiteral("one\r\ntwo\t\u263A")},
        {"&nbsp; &#0; &#xD800; & x;", QStringLiteral("&nbsp; &#0; &#xD800; & x;")},
        {"trailing &", QStringLiteral("trailing &")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlPacketFile::decodeValue(QString::fromUtf8(c.raw)), c.value) << c.raw;
}

// The common layout with <PARAMS/> imports in both modes; a missing attribute is empty, and
// skipped rows are the first ones in both modes.
TEST(XmlPacketReader, CommonLayoutWithParamsImportsInBothModes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("common.xml"));
    writeAll(file, commonPacket);
    XmlPacketFile fields(file);
    fields.load(true);
    EXPECT_EQ(fields.fieldNames(),
              QStringList({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("City")}));
    // Rows are listed as id, name, city, while the destination below has its columns as city,
    // name, id. Expected rows are therefore turned round with r[2], r[1], r[0], and a reader that
    // ignored the map and went by position would fail.
    const QList<QStringList> all = {
        {QStringLiteral("1"), QStringLiteral("Ann & Bob"), QStringLiteral("Graz")},
        {QStringLiteral("2"), QStringLiteral("Cleo"), QString()},
        {QStringLiteral("3"), QStringLiteral("say \"hi\""), QStringLiteral("Köln")},
    };
    for (bool onFly : {false, true}) {
        for (int skip : {0, 1}) {
            SCOPED_TRACE(std::to_string(onFly) + " skip " + std::to_string(skip));
            XmlRun t(file, {QStringLiteral("city"), QStringLiteral("name"), QStringLiteral("id")},
                     {QStringLiteral("id=id"), QStringLiteral("name=NAME"),
                      QStringLiteral("city=City")});
            t.reader.setWriteOnFly(onFly);
            t.reader.setSkipFirstRows(skip);
            QList<QStringList> expected;
            for (const QStringList& r : all.mid(skip))
                expected.append({r[2], r[1], r[0]});
            EXPECT_EQ(t.run(), expected);
            // Skipped rows do not count as processed: with skip 1 the three rows of the packet
            // give 2.
            EXPECT_EQ(t.reader.processedCount(), 3 - skip);
        }
    }
}

TEST(XmlPacketReader, FieldListOfTheWizard)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.xml"));
    const QString decl = QStringLiteral("<?xml version=\"1.0\"?>");
    // The first case ends in a cut-off tag after FIELDS, which goes unnoticed because reading
    // stops before it; its first field also shows that attrname wins over FieldName. A FIELD with
    // neither attribute is an error of its own. An empty or missing FIELDS, or a root that is not
    // DATAPACKET, counts as an empty list.
    const struct
    {
        QString text;
        QStringList names;
        QString error;
    } cases[] = {
        {decl + QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD FieldName=\"A\" "
                               "attrname=\"B\"/><FIELD FieldName=\"C\"/></FIELDS></METADATA>"
                               "<ROWDATA><broken"),
         {QStringLiteral("B"), QStringLiteral("C")},
         {}},
        {decl + QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD x=\"1\"/></FIELDS>"
                               "</METADATA></DATAPACKET>"),
         {},
         QStringLiteral("XML read with errors")},
        {decl + QStringLiteral("<DATAPACKET><METADATA></METADATA></DATAPACKET>"),
         {},
         QStringLiteral("XML field list is empty")},
        {decl + QStringLiteral("<PACKET><METADATA><FIELDS/></METADATA></PACKET>"),
         {},
         QStringLiteral("XML field list is empty")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeAll(file, c.text.toUtf8());
        QString error;
        // names is filled only after load() has returned, so a refused case compares an empty
        // list.
        QStringList names;
        try {
            XmlPacketFile f(file);
            // The wizard reads up to the end of FIELDS only.
            f.load(true);
            names = f.fieldNames();
        } catch (const ImportError& e) {
            error = e.message();
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(error, c.error);
    }
}

// Truncated and bit-flipped copies of the packets: the import either reads rows or stops with a
// clear error, in both modes; a copy cut anywhere before its last tag is always an error.
TEST(XmlPacketReader, TruncatedAndBitFlippedCopies)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.xml"));
    const QByteArray original(commonPacket);
    // A fixed seed: the standard defines the sequence of mt19937, so a failing round comes back
    // with the same bytes on the next run.
    std::mt19937 random(28);
    for (int round = 0; round < 400; ++round) {
        QByteArray copy = original;
        const bool truncated = round < 200;
        if (truncated) {
            // The length lies between 0 and size - 1, so at least the closing ">" of the last tag
            // is lost and an error can be demanded in each of these rounds.
            copy.truncate(int(random() % original.size()));
        } else {
            // Three single bits are flipped. A flip may land in a value and do no harm to the
            // grammar, or two may hit the same bit and cancel out, so an error is allowed here but
            // not required.
            for (int k = 0; k < 3; ++k)
                copy[int(random() % copy.size())] ^= char(1 << (random() % 8));
        }
        writeAll(file, copy);
        for (bool onFly : {false, true}) {
            XmlRun t(file, {QStringLiteral("id"), QStringLiteral("name")},
                     {QStringLiteral("id=ID"), QStringLiteral("name=Name")});
            t.reader.setWriteOnFly(onFly);
            QString error;
            try {
                t.run();
            } catch (const ImportError& e) {
                error = e.message();
            }
            if (truncated) {
                EXPECT_FALSE(error.isEmpty()) << "cut at " << copy.size();
            }
            // Holds with and without an error, as the packet has three rows to give. The count
            // comes from dest because run() returns nothing once it has thrown.
            EXPECT_LE(t.dest.rows.size(), 3);
        }
    }
    // The last round is a flipped copy of full length, so an empty file here means that the rounds
    // were not written at all.
    EXPECT_EQ(readAll(file).isEmpty(), false);
}

// Deeply nested elements: the reader stops with a clear error in both modes instead of building
// (and later freeing) a tree as deep as the file, and a tree of any depth is freed without
// running out of stack.
TEST(XmlPacketReader, DeepNestingIsAnErrorAndDeepTreesAreFreed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deep.xml"));
    const int depth = 300000;
    QByteArray text("<?xml version=\"1.0\"?>");
    // Seven bytes a level: three for "<a>" and four for "</a>", about 2.1 MB in all.
    text.reserve(text.size() + depth * 7);
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    writeAll(file, text);
    // The declaration takes 21 characters, so the first "<" is at position 22. Each opening tag
    // takes three more, which puts the first tag beyond the limit at 22 + 3 * maxDepth.
    const QString expected =
        QStringLiteral("The file %1 nests elements more than %2 levels deep (at position %3)")
            .arg(file)
            .arg(XmlPacketFile::maxDepth)
            .arg(22 + 3 * XmlPacketFile::maxDepth);
    {
        XmlPacketFile f(file);
        QString error;
        try {
            f.load();
        } catch (const ImportError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, expected);
    }
    for (bool onFly : {false, true}) {
        XmlRun t(file, {QStringLiteral("a")}, {QStringLiteral("a=a")});
        t.reader.setWriteOnFly(onFly);
        QString error;
        try {
            t.run();
        } catch (const ImportError& e) {
            error = e.message();
        }
        EXPECT_EQ(error, expected) << "write on fly " << onFly;
    }
    // Exactly the limit is accepted.
    QByteArray limit("<?xml version=\"1.0\"?>");
    for (int i = 0; i < XmlPacketFile::maxDepth; ++i)
        limit += "<a>";
    for (int i = 0; i < XmlPacketFile::maxDepth; ++i)
        limit += "</a>";
    writeAll(file, limit);
    XmlPacketFile f(file);
    EXPECT_NO_THROW(f.load());

    // load() refuses such a depth, so the chain is built by hand. Each tag is owned by its
    // parent's children, and leaf and parent are plain pointers without ownership.
    auto root = std::make_unique<XmlTag>();
    XmlTag* leaf = root.get();
    for (int i = 0; i < depth; ++i) {
        leaf->children.push_back(std::make_unique<XmlTag>());
        leaf->children.back()->parent = leaf;
        leaf = leaf->children.back().get();
    }
    // The step under test. Were each tag's destructor to call the next one's, 300,000 nested calls
    // would exhaust the stack and end the program here, so reaching the next line is the result.
    root.reset();
    SUCCEED();
}

// Dates and times are read in the packet's own forms, and in the forms our XML export writes,
// with the importer's formats as they are (nothing typed): the text handed on reads back as the
// same date and time under those formats.
TEST(XmlPacketReader, PacketDatesNeedNoTypedFormat)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dates.xml"));
    writeAll(file, "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"D\" fieldtype=\"date\"/><FIELD attrname=\"DT\" "
                   "fieldtype=\"dateTime\"/><FIELD attrname=\"T\" fieldtype=\"time\"/>"
                   "<FIELD FieldName=\"E\" FieldType=\"Date\"/><FIELD FieldName=\"ET\" "
                   "FieldType=\"DateTime\"/><FIELD attrname=\"S\" fieldtype=\"string\"/></FIELDS>"
                   "</METADATA><ROWDATA><ROW D=\"20240229\" DT=\"20240229T10:11:12000\" "
                   "T=\"10:11:12000\" E=\"2024-02-29\" ET=\"2024-02-29T10:11:12\" S=\"20240229\"/>"
                   "<ROW D=\"\" DT=\"not a date\"/></ROWDATA></DATAPACKET>");
    // QDateTime compares instants, so the expected values are fixed to UTC; in local time the
    // result would depend on the machine's zone.
    const QDateTime day(QDate(2024, 2, 29), QTime(0, 0), QTimeZone::utc());
    const QDateTime moment(QDate(2024, 2, 29), QTime(10, 11, 12), QTimeZone::utc());
    for (bool onFly : {false, true}) {
        SCOPED_TRACE(onFly ? "tag by tag" : "loaded");
        XmlRun t(file,
                 {QStringLiteral("d"), QStringLiteral("dt"), QStringLiteral("t"),
                  QStringLiteral("e"), QStringLiteral("et"), QStringLiteral("s")},
                 {QStringLiteral("d=D"), QStringLiteral("dt=DT"), QStringLiteral("t=T"),
                  QStringLiteral("e=E"), QStringLiteral("et=ET"), QStringLiteral("s=S")});
        t.reader.setWriteOnFly(onFly);
        const QList<QStringList> rows = t.run();
        ASSERT_EQ(rows.size(), 2);
        const ImportFormats& formats = t.reader.formats();
        // Text that does not read as a date gives an invalid QDateTime, which is unequal to the
        // expected values, so the check fails with the text in its message instead of stopping on
        // an empty optional.
        const auto read = [&](int column) {
            return textToDateTime(rows[0][column], formats).value_or(QDateTime());
        };
        EXPECT_EQ(read(0), day) << rows[0][0].toStdString();
        EXPECT_EQ(read(1), moment) << rows[0][1].toStdString();
        // Only the time is compared, since a bare time says nothing about a day.
        EXPECT_EQ(read(2).time(), QTime(10, 11, 12)) << rows[0][2].toStdString();
        EXPECT_EQ(read(3), day) << rows[0][3].toStdString();
        EXPECT_EQ(read(4), moment) << rows[0][4].toStdString();
        EXPECT_EQ(rows[0][5], QStringLiteral("20240229")); // a string stays as written
        EXPECT_EQ(rows[1][0], QString());
        EXPECT_EQ(rows[1][1], QStringLiteral("not a date"));
    }
}

// A packet's date-time is handed on as the typed value it is, whatever the importer's formats
// say, with its milliseconds.
TEST(XmlPacketReader, PacketDateTimesKeepTheirMilliseconds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("moments.xml"));
    // The two fraction forms differ: in "12345" the last three digits are the milliseconds, giving
    // 12.345, while ".5" is a decimal fraction and gives .500. The second row has no fraction, and
    // none may appear in its text.
    writeAll(file, "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                   "<FIELD attrname=\"DT\" fieldtype=\"dateTime\"/><FIELD attrname=\"T\" "
                   "fieldtype=\"time\"/></FIELDS></METADATA><ROWDATA>"
                   "<ROW DT=\"20240229T10:11:12345\" T=\"10:11:12.5\"/>"
                   "<ROW DT=\"0100-01-02T00:00:00\" T=\"23:59:59\"/></ROWDATA></DATAPACKET>");
    XmlRun t(file, {QStringLiteral("dt"), QStringLiteral("t")},
             {QStringLiteral("dt=DT"), QStringLiteral("t=T")});
    const QList<QStringList> rows = t.run();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"2024-02-29 10:11:12.345", "10:11:12.500"}));
    EXPECT_EQ(rows[1], (QStringList{"0100-01-02 00:00:00", "23:59:59"}));
}
