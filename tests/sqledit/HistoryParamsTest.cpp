/*
 * Checks the statement history and the parameter history, each of which keeps its rows in a memory
 * table and saves them to a file in a folder. The tests add entries, then load the file into a
 * second table or read its raw bytes, so they see what was written and not just what is in memory.
 * Both move a repeated entry to the end and drop the oldest beyond a limit. They differ on a
 * broken file: the statement history reports it through a signal, the parameter history throws.
 * Formatting of parameter values as SQL literals is covered too.
 */
#include "QtPrinters.h"

#include "db/Connection.h"
#include "db/MemTable.h"
#include "platform/Error.h"
#include "session/SqlHistory.h"
#include "sqledit/ParameterHistory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::sqledit;
using namespace calvenor::session;

namespace {

// Collects one field of each row as text, in row order.
QStringList column(const MemTable& table, const QString& field)
{
    QStringList out;
    for (int r = 0; r < table.rowCount(); ++r)
        out.append(table.value(r, field).toString());
    return out;
}

// A history over its own table in a folder of its own, recording on.
struct HistoryFixture
{
    // The order of declaration matters: the history is destroyed before the table it points to,
    // and the folder is removed last.
    QTemporaryDir dir;
    MemTable table;
    SqlHistory history;
    HistoryFixture()
    {
        // The table gets its fields before the history receives it.
        table.setFields(SqlHistory::fieldDefs());
        history.setDirectory(dir.path());
        history.setTable(&table);
        history.setEnabled(true);
    }
    // The rows as the file holds them.
    QStringList saved()
    {
        // Loading into a separate table keeps the one in use untouched and shows what is on disk.
        MemTable copy;
        copy.setFields(SqlHistory::fieldDefs());
        copy.load(history.fileName());
        return column(copy, QStringLiteral("sql"));
    }
};

} // namespace

TEST(SqlHistory, FilesLiveInTheProgramsDataFolderUnlessSetElsewhere)
{
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // Both paths are taken while the variable names the temporary folder; the checks below work on
    // these copies.
    const QString history = SqlHistory().fileName();
    const QString params = ParameterHistory().fileName();
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(history.startsWith(data.path() + QLatin1Char('/'))) << history.toStdString();
    EXPECT_TRUE(history.endsWith(QStringLiteral("/history.vtd")));
    EXPECT_EQ(QFileInfo(params).dir(), QFileInfo(history).dir());
    EXPECT_TRUE(params.endsWith(QStringLiteral("/params.vtd")));
}

TEST(SqlHistory, OffRecordsNothingAndLeavesNoFile)
{
    HistoryFixture f;
    f.history.setEnabled(false);
    // Being switched off counts as success, so callers see no failure.
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("select 1"), QStringLiteral("root")));
    EXPECT_FALSE(QFileInfo::exists(f.history.fileName()));
}

TEST(SqlHistory, RecordsTrimmedStatementsNewestLastWithoutDuplicates)
{
    HistoryFixture f;
    const QString owner = QStringLiteral("a_user_name_longer_than_twenty");
    // Stored as "select 1" without the surrounding white space, which lets the fourth call find it
    // as a duplicate.
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("  select 1\n"), owner));
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("SELECT 1"), QStringLiteral("root")));
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("select 2"), QStringLiteral("root")));
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("select 1 "), QStringLiteral("root")));
    EXPECT_EQ(f.history.fileName(), f.dir.filePath(QStringLiteral("history.vtd")));
    // The last call removed the first entry and added itself at the end. "SELECT 1" stays because
    // duplicates are compared with regard to letter case.
    EXPECT_EQ(f.saved(), QStringList({"SELECT 1", "select 2", "select 1"}));
    // Neither group nor others may read or write the file.
    EXPECT_EQ(QFileInfo(f.history.fileName()).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);

    // The date text follows the locale and fits its field; the owner is cut to 20.
    EXPECT_EQ(f.table.value(2, u"owner").toString(), QStringLiteral("root"));
    EXPECT_EQ(f.table.value(2, u"date").toString().size() <= SqlHistory::DateLength, true);
    // A fixed time and locale keep the expected text independent of the machine.
    const QDateTime when(QDate(2026, 3, 4), QTime(13, 5, 6));
    EXPECT_EQ(SqlHistory::dateText(when, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("04.03.26 13:05:06"));
    // The name has 30 characters, so the last 10 are lost.
    f.history.addStatement(QStringLiteral("select 3"), owner);
    EXPECT_EQ(f.table.value(3, u"owner").toString(), owner.left(20));
}

TEST(SqlHistory, KeepsPasswordsOutOfTheFile)
{
    HistoryFixture f;
    f.history.addStatement(QStringLiteral("CREATE USER u IDENTIFIED BY 'S3cr3t'"),
                           QStringLiteral("o"));
    f.history.addStatement(QStringLiteral("CHANGE MASTER TO MASTER_PASSWORD='S3cr3t'"),
                           QStringLiteral("o"));
    EXPECT_EQ(f.saved(), QStringList({"CREATE USER u IDENTIFIED BY '*****'",
                                      "CHANGE MASTER TO MASTER_PASSWORD='*****'"}));
    QFile file(f.history.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes, since the check above covers just the sql field.
    EXPECT_FALSE(file.readAll().contains("S3cr3t"));
}

TEST(SqlHistory, KeepsAHundredOldRowsPlusTheNewOne)
{
    HistoryFixture f;
    // Filled directly, past addStatement, to reach exactly 100 rows, s0 to s99.
    for (int i = 0; i < 100; ++i)
        f.table.append({QStringLiteral("s%1").arg(i), QStringLiteral("o"), QStringLiteral("d")});
    // Writes the prepared rows so that the file and the table agree before a statement is added.
    f.history.saveHistory();
    f.history.addStatement(QStringLiteral("new"), QStringLiteral("o"));
    QStringList rows = f.saved();
    EXPECT_EQ(rows.size(), 101);
    EXPECT_EQ(rows.first(), QStringLiteral("s0"));
    // The next one trims back to 100 first; a duplicate among the trimmed rows is gone already.
    f.history.addStatement(QStringLiteral("s0"), QStringLiteral("o"));
    rows = f.saved();
    // Trimming dropped s0, leaving s1 to s99 and "new"; the added s0 makes 101 again.
    EXPECT_EQ(rows.size(), 101);
    EXPECT_EQ(rows.first(), QStringLiteral("s1"));
    EXPECT_EQ(rows.last(), QStringLiteral("s0"));
}

TEST(SqlHistory, FileErrorsNeverThrowAndAreReportedOnce)
{
    HistoryFixture f;
    // A folder that cannot exist: its parent is a file.
    QFile blocker(f.dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder path now names a plain file, so no history file can be made under it.
    f.history.setDirectory(blocker.fileName());
    QStringList reports;
    QObject::connect(&f.history, &SqlHistory::historyFailed,
                     [&](const QString& message) { reports.append(message); });
    EXPECT_FALSE(f.history.addStatement(QStringLiteral("select 1"), QStringLiteral("o")));
    EXPECT_FALSE(f.history.addStatement(QStringLiteral("select 2"), QStringLiteral("o")));
    // Two failures in a row give one report, so a lasting fault does not repeat its message with
    // each statement.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("The SQL history could not be recorded: ")));
    EXPECT_EQ(f.history.lastError(), reports[0]);

    // Once it works again, a new failure is reported again.
    f.history.setDirectory(f.dir.path());
    EXPECT_TRUE(f.history.addStatement(QStringLiteral("select 3"), QStringLiteral("o")));
    // The success clears the error, and that is what allows the next failure to be reported.
    EXPECT_TRUE(f.history.lastError().isEmpty());
    QFile broken(f.history.fileName());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a saved table");
    broken.close();
    // Adding to an existing file fails when its content is no saved table, instead of replacing
    // it.
    EXPECT_FALSE(f.history.addStatement(QStringLiteral("select 4"), QStringLiteral("o")));
    EXPECT_EQ(reports.size(), 2);
    // A malformed file is left as it was.
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), QByteArray("not a saved table"));
}

TEST(ParamFormat, ValueAsLiteralOfItsType)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case
    {
        QString value, type;
        QLocale locale;
        QString expected;
    };
    // Integer values stay bare and the other listed types are quoted. Float text gets a decimal
    // point whatever the locale: German "3,14" becomes '3.14', and "3.14" is accepted there as
    // well. Type names are matched with regard to letter case, so "string" is not recognised and
    // its value passes unquoted.
    const QList<Case> cases = {
        {QStringLiteral("42"), QStringLiteral("Integer"), english, QStringLiteral("42")},
        {QStringLiteral("abc"), QStringLiteral("String"), english, QStringLiteral("'abc'")},
        {QStringLiteral("O'Brien \\ x"), QStringLiteral("Char"), english,
         QStringLiteral("'O''Brien \\\\ x'")},
        {QStringLiteral("2024-02-29"), QStringLiteral("Date"), english,
         QStringLiteral("'2024-02-29'")},
        {QStringLiteral("2024-02-29 10:00"), QStringLiteral("DateTime"), english,
         QStringLiteral("'2024-02-29 10:00'")},
        {QStringLiteral("10:00"), QStringLiteral("Time"), english, QStringLiteral("'10:00'")},
        {QStringLiteral("3.14"), QStringLiteral("Float"), english, QStringLiteral("'3.14'")},
        {QStringLiteral("3,14"), QStringLiteral("Float"), german, QStringLiteral("'3.14'")},
        {QStringLiteral("3.14"), QStringLiteral("Float"), german, QStringLiteral("'3.14'")},
        {QStringLiteral("x"), QStringLiteral("string"), english, QStringLiteral("x")},
    };
    const Connection offline; // quotes as no sql_mode can misread
    for (const Case& c : cases)
        EXPECT_EQ(formatParamValue(c.value, c.type, c.locale, offline), c.expected)
            << c.value.toStdString() << " " << c.type.toStdString();
    // The default type is the third of the offered names.
    EXPECT_EQ(paramTypeNames().indexOf(defaultParamType()), 2);
}

TEST(ParamHistory, StoresThirtyNamesAndFindsThemIgnoringCase)
{
    QTemporaryDir dir;
    MemTable table;
    table.setFields(ParameterHistory::fieldDefs());
    ParameterHistory params;
    params.setDirectory(dir.path());
    params.setTable(&table);
    params.addParam(QStringLiteral("id"), QStringLiteral("1"), QStringLiteral("Integer"));
    params.addParam(QStringLiteral("name"), QStringLiteral("it's"), QStringLiteral("String"));
    params.addParam(QStringLiteral("id"), QStringLiteral("2"), QStringLiteral("Integer"));
    // The second "id" replaced the first and went to the end, behind "name".
    EXPECT_EQ(column(table, QStringLiteral("VarName")), QStringList({"name", "id"}));
    const Connection offline;
    // The type stored with the entry decides the form: a String is quoted with its quote doubled,
    // an Integer below stays bare.
    EXPECT_EQ(params.storedValue(params.findParam(QStringLiteral("NAME")), QLocale::c(), offline),
              QStringLiteral("'it''s'"));
    EXPECT_EQ(params.storedValue(params.findParam(QStringLiteral("Id")), QLocale::c(), offline),
              QStringLiteral("2"));
    // "name" is in row 0, so a search starting at row 1 misses it.
    EXPECT_EQ(params.findParam(QStringLiteral("name"), 1), -1); // searched from that row down
    EXPECT_EQ(params.findParam(QStringLiteral("other")), -1);

    for (int i = 0; i < 40; ++i)
        params.addParam(QStringLiteral("p%1").arg(i), QString::number(i),
                        QStringLiteral("Integer"));
    MemTable saved;
    saved.setFields(ParameterHistory::fieldDefs());
    saved.load(params.fileName());
    EXPECT_EQ(params.fileName(), dir.filePath(QStringLiteral("params.vtd")));
    EXPECT_EQ(saved.rowCount(), ParameterHistory::MaxRows);
    // 42 names were added in all. The 30 newest are p10 to p39, so "name", "id" and p0 to p9 are
    // gone.
    EXPECT_EQ(saved.value(0, u"VarName").toString(), QStringLiteral("p10"));

    // A file that cannot be read is the caller's error.
    QFile broken(params.fileName());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("junk");
    broken.close();
    // Unlike the statement history, loading here passes the error on as an exception.
    EXPECT_THROW(params.loadParams(), Error);
}
