/*
 * Exports tables to text files, loads them back on a live server and compares table checksums to
 * show that the contents survive. The fixture fills a test database with awkward names and values
 * and opens a session on it, and the tests drive ServerBackup or the bare connection through that
 * session. The server itself writes the export files, so it must be able to reach the fixture's
 * temporary folder. Further tests compare generated SQL as text and check which file a local load
 * may read.
 */
#include "admin/ServerBackup.h"
#include "TestServer.h"

#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::admin;

namespace {

TEST(DecodeLiteralText, TurnsEscapesIntoTheirCharacters)
{
    // Text that is no known escape stays as typed: a lone back-slash remains one back-slash, and
    // \x keeps both characters. The empty case matches QString() because Qt treats null and empty
    // strings as equal.
    const struct
    {
        const char* text;
        QString chars;
    } cases[] = {
        {"\\t", QStringLiteral("\t")},  {"\\n", QStringLiteral("\n")},
        {"\\\\", QStringLiteral("\\")}, {"|", QStringLiteral("|")},
        {"\\'", QStringLiteral("'")},   {"'", QStringLiteral("'")},
        {"\\", QStringLiteral("\\")},   {"\\r\\n", QStringLiteral("\r\n")},
        {"\\x", QStringLiteral("\\x")}, {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeLiteralText(QString::fromLatin1(c.text)), c.chars) << c.text;
}

class ServerBackupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        m_db = std::make_unique<test::TestDatabase>(QStringLiteral("textdata"));
        ASSERT_TRUE(m_dir.isValid());
        // Doubled back-slashes leave escapes such as \t to the server, so row 1 really holds a tab
        // and a newline. The values collide with the separators used below, and row 3 puts a NULL
        // beside an empty string, which the text file must keep apart.
        m_db->execAll({
            QStringLiteral("CREATE TABLE `odd, tab;le` (id INT PRIMARY KEY, s TEXT, "
                           "v VARCHAR(40), n INT, b VARBINARY(10))"),
            QStringLiteral(
                "INSERT INTO `odd, tab;le` VALUES "
                "(1, 'tab\\there', 'new\\nline', 1, 0x00FF5C0A09),"
                "(2, 'quote '' and \"dq\" and \\\\ back', 'ünïcødé 🙂', NULL, NULL),"
                "(3, NULL, '', 0, ''),"
                "(4, '|pipe| and \\r cr', 'a\\tb\\nc', -5, 0x7C)"),
            QStringLiteral("CREATE TABLE other (k INT PRIMARY KEY, w VARCHAR(10))"),
            QStringLiteral("INSERT INTO other VALUES (1, 'x'), (2, NULL)"),
        });
        auto params = test::serverParams();
        params.database = m_db->name();
        m_c.setParams(params);
        // Comes before open(), because a client announces its support for LOAD DATA LOCAL while
        // connecting.
        m_c.enableLocalFiles(true);
        m_c.open();
    }

    // Returns one row for each of the two tables. EXTENDED makes the server read every row, so the
    // result follows the contents.
    QStringList checksums()
    {
        return test::queryRows(m_c, QStringLiteral("CHECKSUM TABLE `odd, tab;le`, other EXTENDED"));
    }

    // Members are destroyed in reverse order, so the connection goes before the folder and the
    // test database.
    std::unique_ptr<test::TestDatabase> m_db;
    QTemporaryDir m_dir;
    db::Connection m_c;
};

// Export and re-import of every table round trips, read on the server or on this computer,
// with the separators the dialogs start with and with others.
TEST_F(ServerBackupTest, ExportAndImportRoundTrip)
{
    const struct
    {
        bool local;
        const char* terminated;
        const char* enclosed;
        const char* lines;
    } cases[] = {
        {false, "\\t", "|", "\\n"},
        {true, "\\t", "|", "\\n"},
        {false, ",", "\"", "\\r\\n"},
        {true, ";", "", "|"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(run);
        // Each run needs its own folder, because SELECT ... INTO OUTFILE refuses to overwrite an
        // existing file.
        const QString folder = m_dir.filePath(QStringLiteral("run%1").arg(run++));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList before = checksums();
        ServerBackup backup(&m_c);
        backup.path = folder;
        backup.fieldsTerminatedBy = QString::fromLatin1(c.terminated);
        backup.enclosedBy = QString::fromLatin1(c.enclosed);
        backup.linesTerminatedBy = QString::fromLatin1(c.lines);
        backup.backup();
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/odd, tab;le")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/other")));
        m_c.execute(QStringLiteral("TRUNCATE TABLE `odd, tab;le`"));
        m_c.execute(QStringLiteral("TRUNCATE TABLE other"));
        // Set after backup(), so it only decides who opens the file for the restore: the server,
        // or this client.
        backup.local = c.local;
        QStringList messages;
        backup.onTableMsg = [&](const QString& table, const QString& info) {
            messages.append(table + QLatin1Char(' ') + info);
        };
        backup.restore();
        EXPECT_EQ(checksums(), before);
        // With tableNames left empty both tables are restored, and each reports once. The 4 is the
        // number of rows SetUp inserted.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("`odd, tab;le` Records: 4")))
            << messages[0].toStdString();
    }
}

// A path and separators holding quotes and back-slashes reach the server as escaped literals.
TEST_F(ServerBackupTest, QuotesInPathAndSeparatorsAreEscaped)
{
    const QString folder = m_dir.filePath(QStringLiteral("it's \\ \"here\""));
    ASSERT_TRUE(QDir().mkpath(folder));
    ServerBackup backup(&m_c);
    backup.tableNames = {QStringLiteral("other")};
    backup.path = folder;
    // The separator reads '\'x. Decoding turns \' into a quote, leaving two quotes and an x;
    // quoting then puts a back-slash before each quote, which gives the '\'\'x' looked for below.
    backup.fieldsTerminatedBy = QStringLiteral("'\\'x");
    backup.enclosedBy = QStringLiteral("\"");
    const QStringList before = checksums();
    backup.backup();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/other")));
    m_c.execute(QStringLiteral("DELETE FROM other"));
    backup.restore();
    EXPECT_EQ(checksums(), before);
    const QStringList sent = test::loggedStatements(m_c.threadId());
    const QString escapedPath = m_c.quoteString(folder + QStringLiteral("/other"));
    EXPECT_TRUE(escapedPath.contains(QStringLiteral("it\\'s \\\\ \\\"here\\\"")));
    int found = 0;
    for (const QString& s : sent) {
        if (s.startsWith(QLatin1String("SELECT * INTO OUTFILE ")) ||
            s.startsWith(QLatin1String("LOAD DATA INFILE "))) {
            EXPECT_TRUE(s.contains(escapedPath)) << s.toStdString();
            EXPECT_TRUE(s.contains(QStringLiteral("FIELDS TERMINATED BY '\\'\\'x'")))
                << s.toStdString();
            ++found;
        }
    }
    // One export and one import. Without this count the loop would pass even if no statement
    // matched.
    EXPECT_EQ(found, 2);
}

// Column lists are separate back-quoted names; without them every column is written.
TEST_F(ServerBackupTest, ColumnListsAreQuotedNames)
{
    ServerBackup backup(&m_c);
    backup.path = QStringLiteral("/data");
    // Only text is built, so /data need not exist. The path keeps t`x unchanged while the table
    // name doubles its back quote. Of the default separators, the newline appears as an escape and
    // the tab as a raw character.
    EXPECT_EQ(backup.backupStatement(QStringLiteral("t`x")),
              QStringLiteral("SELECT * INTO OUTFILE '/data/t`x' CHARACTER SET binary\r\n"
                             "FIELDS TERMINATED BY '\t' OPTIONALLY ENCLOSED BY '' ESCAPED BY "
                             "'\\\\'\r\nLINES TERMINATED BY '\\n'\r\nFROM `t``x`"));
    backup.fields = {QStringLiteral("a,b"), QStringLiteral("c`")};
    backup.local = true;
    backup.priority = BackupPriority::Concurrent;
    backup.duplicates = RestoreDuplicates::Replace;
    backup.ignoreLines = 2;
    EXPECT_EQ(backup.restoreStatement(QStringLiteral("t")),
              QStringLiteral("LOAD DATA CONCURRENT LOCAL INFILE '/data/t'\r\n"
                             "REPLACE INTO TABLE `t` CHARACTER SET binary\r\n"
                             "FIELDS TERMINATED BY '\t' OPTIONALLY ENCLOSED BY '' ESCAPED BY "
                             "'\\\\'\r\nLINES TERMINATED BY '\\n'\r\nIGNORE 2 LINES\r\n"
                             "(`a,b`, `c```)"));
    EXPECT_TRUE(backup.backupStatement(QStringLiteral("t"))
                    .startsWith(QStringLiteral("SELECT `a,b`, `c``` INTO OUTFILE '/data/t'")));
}

// The server gets only the file the program chose: a LOAD DATA LOCAL naming another file is
// refused on this computer.
TEST_F(ServerBackupTest, LocalLoadReadsOnlyTheChosenFile)
{
    const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
    const QString secret = m_dir.filePath(QStringLiteral("secret"));
    for (const QString& path : {chosen, secret}) {
        // Going out of scope closes and flushes f before a load reads it. Tab and newline are LOAD
        // DATA's default separators.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(path == chosen ? "7\tseven\n" : "9\tsecret\n");
    }
    const QString load = QStringLiteral("LOAD DATA LOCAL INFILE %1 INTO TABLE other");
    EXPECT_THROW(m_c.executeLocalLoad(load.arg(m_c.quoteString(secret)), chosen), db::DbError);
    // Without a chosen file nothing is read either.
    EXPECT_THROW(m_c.execute(load.arg(m_c.quoteString(chosen))), db::DbError);
    m_c.executeLocalLoad(load.arg(m_c.quoteString(chosen)), chosen);
    // Rows 1 and 2 come from SetUp; the absent 9 shows that the refused load stored nothing.
    EXPECT_EQ(test::queryRows(m_c, QStringLiteral("SELECT * FROM other ORDER BY k")),
              (QStringList{"1|x", "2|<null>", "7|seven"}));
}

} // namespace
