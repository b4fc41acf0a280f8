/*
 * Drives the importer core from a list of rows into a table held in memory, so that no server is
 * needed for its checks, modes, commits, errors, log and templates. A test wires a ListReader to a
 * MemoryDestination, sets rows, options and callbacks, and calls execute(). It then compares three
 * views of the same run: the rows left in the destination, the reader's counters, and what the
 * callbacks saw. Settings and callbacks have to be in place before execute(), which runs the whole
 * import before it returns. Larger families of cases are tables of parameters, where a row gives
 * the settings and the outcome expected of them.
 */
#include "ListReader.h"
#include "TestPrint.h"
#include "MemoryDestination.h"

#include "import/ImportConversions.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace calvenor;
using namespace calvenor::importer;
using namespace calvenor::importer::test;

namespace {

// Turns a row into one string with commas between the values, so whole tables compare as a
// QStringList and print readably when they differ. Commas inside a value are not escaped: the one
// value "a,b" and the two values "a" and "b" give the same text, so test values must not contain
// commas.
QStringList joined(const QList<QStringList>& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out.append(r.join(QLatin1Char(',')));
    return out;
}

// A reader into a two-column memory table (id, name), map id=1, name=2.
struct Fixture
{
    // Declared before the reader, which is given its address: members are destroyed in reverse
    // order, so the table outlives the reader that points to it.
    MemoryDestination dest{{QStringLiteral("id"), QStringLiteral("name")}};
    ListReader reader;
    Fixture()
    {
        // The kind selects which destination is used and setListView() supplies it. Both are
        // needed, since a kind without its object is refused when the run starts.
        reader.setImportDestination(DestinationKind::ListView);
        reader.setListView(&dest);
        // The number is the field's place in the source row, counted from 1: with the row "7,a",
        // "id=1" gives id the value 7 and "name=2" gives name the value a.
        reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2")});
        // Date and time formats are spelled out so that the tests don't depend on the regional
        // settings of the machine they run on.
        ImportFormats f;
        f.shortDateFormat = QStringLiteral("yyyy-mm-dd");
        f.dateSeparator = QLatin1Char('-');
        f.shortTimeFormat = QStringLiteral("hh:nn:ss");
        f.timeSeparator = QLatin1Char(':');
        reader.setFormats(f);
    }
};

// Runs f and gives back the message of the Error it throws. When nothing is thrown the result is a
// marker text, so a test that expects an error fails with a readable difference. Exceptions of
// other types are not caught and fail the test by themselves.
QString errorText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// --- checks before anything runs -----------------------------------------------------------

struct CheckCase
{
    // Used as the last part of the test's name, so it has to be unique in its table and made of
    // letters, digits and underscores.
    const char* name;
    // Applied to a fixture that is otherwise ready to run, so a case has to spoil one setting and
    // nothing else.
    std::function<void(Fixture&)> setup;
    // Compared as a whole with the message thrown, so the texts in the table must match the
    // importer's wording letter for letter.
    const char* error;

    // googletest finds this function by the argument's type and prints the case's name with it.
    // Without it a failure would show the raw bytes of the struct.
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

class ImporterChecks : public testing::TestWithParam<CheckCase>
{
};

TEST_P(ImporterChecks, RefuseBadSettingsBeforeTheLogIsOpened)
{
    QTemporaryDir dir;
    Fixture fx;
    // The log is switched on with a valid path so that its absence afterwards means something: a
    // run that opened its log before checking the settings would leave the file behind.
    fx.reader.setErrorLog(true);
    fx.reader.setErrorLogFileName(dir.filePath(QStringLiteral("run.log")));
    // The case's change comes after the fixture's and the log's settings, so it has the last word
    // before execute().
    GetParam().setup(fx);
    EXPECT_EQ(errorText([&] { fx.reader.execute(); }), QString::fromUtf8(GetParam().error));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("run.log"))));
    // The destination must not have been started either: a refused run leaves no trace in the log
    // or in the table.
    EXPECT_FALSE(fx.dest.began);
}

// The list view stays set in the cases that switch to another destination kind, which shows that
// the object checked is the one the kind asks for. The file name case has to clear the name on
// purpose, because a reader made by the fixture gets past that check.
INSTANTIATE_TEST_SUITE_P(
    Importer, ImporterChecks,
    testing::Values(
        CheckCase{"NoListView", [](Fixture& f) { f.reader.setListView(nullptr); },
                  "ListView is not defined"},
        CheckCase{"NoStringGrid",
                  [](Fixture& f) { f.reader.setImportDestination(DestinationKind::StringGrid); },
                  "StrinGrid is not defined"},
        CheckCase{"NoDataSet",
                  [](Fixture& f) { f.reader.setImportDestination(DestinationKind::DataSet); },
                  "DataSet is not defined"},
        CheckCase{"NoFileName", [](Fixture& f) { f.reader.setFileName(QString()); },
                  "File name is not specified"},
        CheckCase{"MissingFile",
                  [](Fixture& f) { f.reader.setFileName(QStringLiteral("/no/such.csv")); },
                  "File /no/such.csv does not exist"},
        CheckCase{"EmptyMap", [](Fixture& f) { f.reader.setMap({}); }, "Map is empty"},
        CheckCase{"UnknownMapColumn",
                  [](Fixture& f) {
                      // The first entry is valid and the second misses the column "name" by a
                      // letter, so the message has to name the entry that failed and not just the
                      // first one.
                      f.reader.setMap({QStringLiteral("id=1"), QStringLiteral("nam=2")});
                  },
                  "Column nam is defined in the MAP is not found in the import destination"},
        CheckCase{"NoKeys", [](Fixture& f) { f.reader.setImportMode(ImportMode::Update); },
                  "Key columns are not defined"},
        CheckCase{"UnknownKey",
                  [](Fixture& f) {
                      // The mode has to be one that looks rows up, because InsertAll runs without
                      // key columns. Of the two keys "id" exists and "code" does not, so the check
                      // must go through the whole list.
                      f.reader.setImportMode(ImportMode::Delete);
                      f.reader.setKeyColumns({QStringLiteral("id"), QStringLiteral("code")});
                  },
                  "Key column code is not found in the import destination"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Three rows are read and the callback refuses the second: three are processed, two inserted. No
// key columns are set, which InsertAll allows. The record callback runs for the refused row too,
// with the action 0.
TEST(Importer, InsertAllNeedsNoKeysAndEveryRowCounts)
{
    Fixture fx;
    fx.reader.setRows(splitRows({"1,a", "2,b", "3,c"}));
    QList<int> actions;
    // The answer goes back through the accept reference. The row is indexed by mapped column from
    // 0, so row[1] is the name here.
    fx.reader.onBeforePost = [](Importer&, ImportRow& row, bool& accept) {
        accept = row[1].value != QLatin1String("b");
    };
    fx.reader.onImportRecord = [&](Importer& imp) { actions.append(imp.lastAction()); };
    EXPECT_TRUE(fx.reader.execute());
    EXPECT_EQ(joined(fx.dest.rows), QStringList({QStringLiteral("1,a"), QStringLiteral("3,c")}));
    EXPECT_EQ(actions, QList<int>({1, 0, 1})); // the refused row is counted, nothing written
    EXPECT_EQ(fx.reader.processedCount(), 3);
    EXPECT_EQ(fx.reader.insertedCount(), 2);
    // The total in front adds up the three actions and leaves the refused row out: 2 + 0 + 0 gives
    // 2, although 3 rows were processed.
    EXPECT_EQ(fx.reader.resultText(),
              QStringLiteral("2 row(s) imported: 2 inserted, 0 updated, 0 deleted"));
    EXPECT_TRUE(fx.dest.endedKeep);
    EXPECT_EQ(fx.dest.disabled, 0);
}

// With this destination kind the rows are handed to onUserDefinedImport and nothing else happens
// to them: the record callback stays silent and the processed count stays 0. No destination object
// is needed, and the column names in the map are not checked against one.
TEST(Importer, UserDefinedRowsGoToTheCallbackOnly)
{
    ListReader reader(splitRows({"1,a", "2,b"}));
    reader.setImportDestination(DestinationKind::UserDefined);
    // Takes the second field of the source row. As this is the sole entry of the map, the value
    // arrives as row[0]: the row "1,a" gives "a", not "1".
    reader.setMap({QStringLiteral("anything=2")});
    QStringList seen;
    reader.onUserDefinedImport = [&](Importer&, ImportRow& row) { seen.append(row[0].value); };
    int records = 0;
    reader.onImportRecord = [&](Importer&) { ++records; };
    EXPECT_TRUE(reader.execute());
    EXPECT_EQ(seen, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(records, 0);
    EXPECT_EQ(reader.processedCount(), 0);
    // The same reader runs again in a mode that needs keys. Key columns are looked for in a
    // destination even here, and since there is none with such a column, the run is refused before
    // a row is read.
    reader.setImportMode(ImportMode::Update);
    reader.setKeyColumns({QStringLiteral("anything")});
    EXPECT_EQ(errorText([&] { reader.execute(); }),
              QStringLiteral("Key column anything is not found in the import destination"));
}

// --- the six modes --------------------------------------------------------------------------

struct ModeCase
{
    const char* name;
    ImportMode mode;
    const char* row;   // the imported row: id,name
    bool accept;       // what the before-post callback answers
    // The codes used in the tables are 0 for nothing done, 1 for inserted, 2 for updated and 3 for
    // deleted.
    int action;        // LastAction seen by the record callback
    const char* table; // the rows afterwards, joined by ";"

    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ImporterModes : public testing::TestWithParam<ModeCase>
{
};

// The table holds 1,Ann and 2,Bob; id is the key. "1,ann" finds row 1 by its key, "7,Bob"
// finds no key but a row with the same other values, "9,Zoe" finds neither.
TEST_P(ImporterModes, ActOnTheRowByKeyAndDuplicate)
{
    const ModeCase& c = GetParam();
    Fixture fx;
    // The starting rows are put straight into the table, past the importer, so they don't appear
    // in its counters.
    fx.dest.rows = splitRows({"1,Ann", "2,Bob"});
    fx.reader.setImportMode(c.mode);
    // The key is set for all modes, InsertAll included. That mode ignores it, which is why its
    // case ends with the row 1,Ann twice.
    fx.reader.setKeyColumns({QStringLiteral("id")});
    fx.reader.setRows(splitRows({c.row}));
    int accepted = 0;
    fx.reader.onBeforePost = [&](Importer&, ImportRow&, bool& accept) {
        ++accepted;
        accept = c.accept;
    };
    // No action has the code -1, so a run that never reaches the record callback fails the
    // comparison instead of passing as "nothing done".
    int action = -1;
    fx.reader.onImportRecord = [&](Importer& imp) { action = imp.lastAction(); };
    fx.reader.execute();
    EXPECT_EQ(action, c.action);
    EXPECT_EQ(joined(fx.dest.rows).join(QLatin1Char(';')), QString::fromUtf8(c.table));
    // The row counts as processed whatever became of it: refused, not found, or skipped as a
    // duplicate.
    EXPECT_EQ(fx.reader.processedCount(), 1);
}

// InsertNew looks twice before it adds a row. "1,ann" stops at the key 1; "7,Bob" has a new key,
// but its remaining value equals that of row 2, so it is a duplicate; "7,bob" differs in letter
// case, so it is added. The modes ending in OrInsert make the same duplicate check once the key is
// not found. Delete goes by the key alone: "2,x" removes 2,Bob although the names differ.
INSTANTIATE_TEST_SUITE_P(
    Importer, ImporterModes,
    testing::Values(
        ModeCase{"InsertAll", ImportMode::InsertAll, "1,Ann", true, 1, "1,Ann;2,Bob;1,Ann"},
        ModeCase{"InsertAllRefused", ImportMode::InsertAll, "9,Zoe", false, 0, "1,Ann;2,Bob"},
        ModeCase{"InsertNewKeyFound", ImportMode::InsertNew, "1,ann", true, 0, "1,Ann;2,Bob"},
        ModeCase{"InsertNewDuplicate", ImportMode::InsertNew, "7,Bob", true, 0, "1,Ann;2,Bob"},
        ModeCase{"InsertNewCaseDiffers", ImportMode::InsertNew, "7,bob", true, 1,
                 "1,Ann;2,Bob;7,bob"},
        ModeCase{"InsertNew", ImportMode::InsertNew, "9,Zoe", true, 1, "1,Ann;2,Bob;9,Zoe"},
        ModeCase{"Update", ImportMode::Update, "1,Amy", true, 2, "1,Amy;2,Bob"},
        ModeCase{"UpdateRefused", ImportMode::Update, "1,Amy", false, 0, "1,Ann;2,Bob"},
        ModeCase{"UpdateMissing", ImportMode::Update, "9,Zoe", true, 0, "1,Ann;2,Bob"},
        ModeCase{"UpdateOrInsertFound", ImportMode::UpdateOrInsert, "2,Bea", true, 2,
                 "1,Ann;2,Bea"},
        ModeCase{"UpdateOrInsertNew", ImportMode::UpdateOrInsert, "9,Zoe", true, 1,
                 "1,Ann;2,Bob;9,Zoe"},
        ModeCase{"UpdateOrInsertDuplicate", ImportMode::UpdateOrInsert, "7,Bob", true, 0,
                 "1,Ann;2,Bob"},
        ModeCase{"Delete", ImportMode::Delete, "2,x", true, 3, "1,Ann"},
        ModeCase{"DeleteRefused", ImportMode::Delete, "2,x", false, 0, "1,Ann;2,Bob"},
        ModeCase{"DeleteOrInsertFound", ImportMode::DeleteOrInsert, "1,x", true, 3, "2,Bob"},
        ModeCase{"DeleteOrInsertNew", ImportMode::DeleteOrInsert, "9,Zoe", true, 1,
                 "1,Ann;2,Bob;9,Zoe"},
        ModeCase{"DeleteOrInsertDuplicate", ImportMode::DeleteOrInsert, "7,Bob", true, 0,
                 "1,Ann;2,Bob"}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// --- commit points, the record limit, cancel ------------------------------------------------

struct CommitCase
{
    const char* name;
    int rows;
    // A commit is due each time this many more rows were processed; 0 sets no such points.
    int commitRecCount;
    // When true, the run commits when it is done rather than at points along the way.
    bool commitAfterDone;
    // Numbered from 1, like the rows the test builds, which leaves 0 free to mean that no row
    // fails.
    int failingRow; // 0 none
    // Expected both as the number of onNeedCommit calls and as the commits the destination
    // counted.
    int notifications;

    friend void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }
};

class ImporterCommits : public testing::TestWithParam<CommitCase>
{
};

TEST_P(ImporterCommits, CommitAtTheirPointsAndAlwaysAtTheEnd)
{
    const CommitCase& c = GetParam();
    Fixture fx;
    fx.dest.transactional = true;
    // The destination refuses a row that holds this value, which is how the test makes a chosen
    // row fail.
    fx.dest.failValue = QStringLiteral("BAD");
    QList<QStringList> rows;
    for (int i = 1; i <= c.rows; ++i)
        rows.append(
            {QString::number(i), i == c.failingRow ? QStringLiteral("BAD") : QStringLiteral("x")});
    fx.reader.setRows(rows);
    fx.reader.setErrorLog(true);
    QTemporaryDir dir;
    fx.reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
    fx.reader.setCommitRecCount(c.commitRecCount);
    fx.reader.setCommitAfterDone(c.commitAfterDone);
    // Collects the processed count at each notification. With 10 rows and a point every 3 it holds
    // 3, 6, 9 and 10.
    QList<int> at;
    fx.reader.onNeedCommit = [&](Importer& imp) { at.append(imp.processedCount()); };
    fx.reader.execute();
    // The points collected are added to the failure message, since the bare number would not tell
    // which commit is missing or one too many.
    EXPECT_EQ(at.size(), c.notifications) << QStringList([&] {
                                                 QStringList s;
                                                 for (int n : at)
                                                     s.append(QString::number(n));
                                                 return s;
                                             }())
                                                 .join(QLatin1Char(' '))
                                                 .toStdString();
    EXPECT_EQ(fx.dest.commits, c.notifications);
    EXPECT_TRUE(fx.dest.endedKeep); // the last rows are kept whatever the settings
    // A failed row is missing from the table but does not take its neighbours along: 10 rows with
    // one refused leave 9.
    EXPECT_EQ(fx.dest.keptRows, c.rows - (c.failingRow ? 1 : 0));
    EXPECT_EQ(fx.reader.committedCount(), c.rows - (c.failingRow ? 1 : 0));
}

// Ten rows with a point every 3 give commits at 3, 6 and 9 and one more for row 10. Nine rows end
// exactly on a point, so no extra one follows. With a count of 0 there is no notification at all,
// yet the rows are kept, because ending the destination keeps them without one.
INSTANTIATE_TEST_SUITE_P(
    Importer, ImporterCommits,
    testing::Values(CommitCase{"WhenDone", 10, 100, true, 0, 1},
                    CommitCase{"EveryThreeAndTheRest", 10, 3, false, 0, 4},
                    CommitCase{"EveryThreeNoRest", 9, 3, false, 0, 3},
                    CommitCase{"Never", 10, 0, false, 0, 0},
                    // A failed row counts once: the points stay at rows 3, 6 and 9.
                    CommitCase{"FailedRowCountsOnce", 10, 3, false, 3, 4}),
    [](const testing::TestParamInfo<CommitCase>& info) { return info.param.name; });

// The limit is on rows processed, not on rows written: with a limit of 10 and one refused row, 9
// rows reach the table. The refused row is once in the middle (5) and once the very row that
// reaches the limit (10), where counting it twice or not at all would show.
TEST(Importer, RecordLimitCountsAFailedRowOnce)
{
    for (int failing : {5, 10}) {
        Fixture fx;
        fx.dest.failValue = QStringLiteral("BAD");
        QList<QStringList> rows;
        // 30 rows are offered, well beyond the limit, so the run has to stop by itself rather than
        // run out of rows.
        for (int i = 1; i <= 30; ++i)
            rows.append(
                {QString::number(i), i == failing ? QStringLiteral("BAD") : QStringLiteral("x")});
        fx.reader.setRows(rows);
        QTemporaryDir dir;
        // Needed for the error count below, which stays 0 while the log is off.
        fx.reader.setErrorLog(true);
        fx.reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
        fx.reader.setImportRecCount(10);
        fx.reader.execute();
        EXPECT_EQ(fx.reader.processedCount(), 10) << failing;
        EXPECT_EQ(fx.reader.errorCount(), 1);
        EXPECT_EQ(fx.dest.rows.size(), 9);
    }
}

TEST(Importer, CancelStopsAtTheNextRowAndKeepsWhatWasWritten)
{
    Fixture fx;
    fx.dest.transactional = true;
    fx.reader.setRows(splitRows({"1,a", "2,b", "3,c", "4,d", "5,e"}));
    int notifications = 0;
    fx.reader.onNeedCommit = [&](Importer&) { ++notifications; };
    // The cancel is asked for in the callback of row 2, when that row is already written. It takes
    // effect before row 3 is written, so the table ends with 2 rows.
    fx.reader.onImportRecord = [](Importer& imp) {
        if (imp.processedCount() == 2)
            imp.cancel();
    };
    fx.reader.execute();
    EXPECT_TRUE(fx.reader.canceled());
    EXPECT_EQ(fx.dest.rows.size(), 2);
    EXPECT_EQ(notifications, 0);    // no commit notification after a cancel ...
    EXPECT_TRUE(fx.dest.endedKeep); // ... yet the rows written are kept
    EXPECT_EQ(fx.dest.keptRows, 2);

    // Taking the cancel back lets the run go on.
    Fixture again;
    again.reader.setRows(splitRows({"1,a", "2,b", "3,c"}));
    int asked = 0;
    // Here a cancel is asked for after each row and the cancel callback takes it back each time.
    // The question is put when the run turns to a next row, so three rows lead to two questions:
    // the cancel after the last row has nothing left to stop.
    again.reader.onImportRecord = [](Importer& imp) { imp.cancel(); };
    again.reader.onImportCancel = [&](Importer&, bool& cont) {
        ++asked;
        cont = true;
    };
    again.reader.execute();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(again.dest.rows.size(), 3);
}

TEST(Importer, ACancelCanUndoWhatWasNotCommitted)
{
    // Commit every 2 rows; the cancel comes after the third row.
    Fixture fx;
    fx.dest.transactional = true;
    fx.reader.setRows(splitRows({"1,a", "2,b", "3,c", "4,d", "5,e"}));
    // Without commit points during the run nothing would be committed when the cancel comes, and
    // the undo would take all three rows instead of the third alone.
    fx.reader.setCommitAfterDone(false);
    fx.reader.setCommitRecCount(2);
    fx.reader.setUndoOnCancel(true);
    fx.reader.onImportRecord = [](Importer& imp) {
        if (imp.processedCount() == 3)
            imp.cancel();
    };
    fx.reader.execute();
    EXPECT_TRUE(fx.reader.canceled());
    EXPECT_FALSE(fx.dest.endedKeep); // the third row is undone ...
    EXPECT_EQ(fx.dest.keptRows, 2);  // ... the two committed stay
    EXPECT_EQ(fx.reader.committedCount(), 2);
}

TEST(Importer, StopOnErrorEndsTheRunAndUndoesWhatWasNotCommitted)
{
    // Commit every 2 rows; the destination refuses row 3, and in batches of two the refusal is
    // known only after row 4 was written.
    for (const int batch : {0, 2}) {
        Fixture fx;
        fx.dest.transactional = true;
        fx.dest.failValue = QStringLiteral("BAD");
        fx.dest.batchSize = batch;
        fx.reader.setRows(splitRows({"1,a", "2,b", "3,BAD", "4,d", "5,e"}));
        fx.reader.setCommitAfterDone(false);
        fx.reader.setCommitRecCount(2);
        fx.reader.setStopOnError(true);
        fx.reader.execute();
        // The run ends without an exception, unlike one whose destination is lost. A caller has to
        // ask stoppedByError() to tell it from a run that went through.
        EXPECT_TRUE(fx.reader.stoppedByError());
        EXPECT_FALSE(fx.dest.endedKeep);
        EXPECT_EQ(fx.dest.keptRows, 2);
        EXPECT_EQ(fx.dest.rows.size(), 2);
        EXPECT_EQ(fx.reader.committedCount(), 2);
    }
}

// --- rows written in batches ----------------------------------------------------------------

TEST(Importer, QueuedRowsAreReportedInOrderWithTheirOwnValues)
{
    Fixture fx;
    fx.dest.batchSize = 4;
    fx.dest.failValue = QStringLiteral("BAD");
    fx.reader.setRows(splitRows({"1,a", "2,b", "3,c", "4,d", "5,e", "6,BAD", "7,g", "8,h", "9,i"}));
    fx.reader.setErrorLog(true);
    QTemporaryDir dir;
    fx.reader.setErrorLogFileName(dir.filePath(QStringLiteral("e.log")));
    fx.reader.onBeforePost = [](Importer&, ImportRow& row, bool& accept) {
        accept = row[0].value != QLatin1String("8");
    };
    QStringList seen;
    // Runs for rows that were written and for those that onBeforePost refused, the latter with the
    // action 0 ("8:0"). The row that failed goes to onImportError instead.
    fx.reader.onAfterPost = [&](Importer& imp, ImportRow& row) {
        seen.append(row[0].value + QLatin1Char(':') + QString::number(imp.lastAction()));
    };
    fx.reader.onImportError = [&](Importer& imp) {
        // The count has to be that of the failing row, 6, even if later rows have been read by the
        // time the batch is written.
        seen.append(QStringLiteral("error ") + QString::number(imp.processedCount()) +
                    QLatin1Char(' ') + imp.lastErrorText());
    };
    fx.reader.execute();
    EXPECT_EQ(seen,
              QStringList({QStringLiteral("1:1"), QStringLiteral("2:1"), QStringLiteral("3:1"),
                           QStringLiteral("4:1"), QStringLiteral("5:1"),
                           QStringLiteral("error 6 Record 6: refused: 6,BAD"),
                           QStringLiteral("7:1"), QStringLiteral("8:0"), QStringLiteral("9:1")}));
    EXPECT_EQ(fx.reader.processedCount(), 9);
    // An ASSERT, because the next line takes the first element and must not run on an empty list.
    ASSERT_EQ(fx.reader.errorCount(), 1);
    EXPECT_TRUE(fx.reader.errorLines()[0].endsWith(QStringLiteral(" - Record 6: refused: 6,BAD")));
    // Nine rows less the one the destination refused and the one the callback refused.
    EXPECT_EQ(fx.dest.rows.size(), 7);
}

struct LostCase
{
    const char* name;
    bool transactional;
    // Also the committed count expected of the reader. Without transactions a row counts as
    // committed as soon as it is written.
    int kept; // rows in the table afterwards
    const char* message;

    friend void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }
};

class ImporterLostDestination : public testing::TestWithParam<LostCase>
{
};

// The destination fails at its seventh write, after commits at rows 4 and 8 were due.
TEST_P(ImporterLostDestination, StopsTheRunAndSaysWhatWasKept)
{
    const LostCase& c = GetParam();
    Fixture fx;
    fx.dest.transactional = c.transactional;
    // Six writes succeed and the seventh fails for good. A commit is due at row 4, so rows 5 and 6
    // are the ones whose fate depends on the table: undone with transactions, kept without them.
    fx.dest.fatalAfterWrites = 6;
    fx.reader.setCommitRecCount(4);
    fx.reader.setCommitAfterDone(false);
    QList<QStringList> rows;
    for (int i = 1; i <= 20; ++i)
        rows.append({QString::number(i), QStringLiteral("x")});
    fx.reader.setRows(rows);
    // onAfterImport has to run even though execute() ends with an exception, so that a caller can
    // do its closing work there.
    bool after = false;
    fx.reader.onAfterImport = [&](Importer&) { after = true; };
    EXPECT_EQ(errorText([&] { fx.reader.execute(); }), QString::fromUtf8(c.message));
    EXPECT_TRUE(after);
    EXPECT_FALSE(fx.dest.endedKeep);
    EXPECT_EQ(fx.dest.rows.size(), c.kept);
    EXPECT_EQ(fx.reader.committedCount(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Importer, ImporterLostDestination,
    testing::Values(
        LostCase{"Transactional", true, 4,
                 "The import stopped: 2013 Lost connection to server during query. 4 row(s) were "
                 "imported and committed before it; the rows written after the last commit were "
                 "undone by the server"},
        LostCase{"WithoutTransactions", false, 6,
                 "The import stopped: 2013 Lost connection to server during query. 6 row(s) were "
                 "imported before it and stay in the table, whose engine keeps every row as soon "
                 "as it is written"}),
    [](const testing::TestParamInfo<LostCase>& info) { return info.param.name; });

// The reader fails at its third row while the first two are still waiting in a batch of 10. They
// have to be written and reported before the exception leaves execute(), and the reader closed
// exactly once.
TEST(Importer, AFailingReaderStillReportsAndKeepsEarlierRows)
{
    Fixture fx;
    fx.dest.batchSize = 10;
    fx.reader.setRows(splitRows({"1,a", "2,b", "THROW", "4,d"}));
    int records = 0;
    bool after = false;
    fx.reader.onImportRecord = [&](Importer&) { ++records; };
    fx.reader.onAfterImport = [&](Importer&) { after = true; };
    EXPECT_EQ(errorText([&] { fx.reader.execute(); }), QStringLiteral("cannot read row 3"));
    EXPECT_EQ(records, 2);
    EXPECT_EQ(fx.reader.closed, 1);
    EXPECT_TRUE(after);
    // An error while reading differs from a lost destination: the table is still usable, so the
    // rows that got there are kept.
    EXPECT_TRUE(fx.dest.endedKeep);
    EXPECT_EQ(joined(fx.dest.rows), QStringList({QStringLiteral("1,a"), QStringLiteral("2,b")}));
    EXPECT_EQ(fx.dest.disabled, 0);
}

// --- field formats in a run -----------------------------------------------------------------

TEST(Importer, GeneratorsAndColumnsFedByFieldFormatsAlone)
{
    // The third column is not in the map. It gets its value from a field format alone.
    MemoryDestination dest{{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("code")}};
    ListReader reader(splitRows({"7,a", "8,b", "9,c"}));
    reader.setImportDestination(DestinationKind::ListView);
    reader.setListView(&dest);
    reader.setMap({QStringLiteral("id=1"), QStringLiteral("name=2")});
    // Filled in completely before the next add(), so nothing depends on this reference staying
    // valid when the list grows.
    FieldFormat& gen = reader.fieldFormats().add();
    // Written in other letter case than the column id, and has to find it all the same.
    gen.fieldName = QStringLiteral("ID");
    // The step is added before the first use: 100 + 10 gives 110 for the first row, then 120 and
    // 130. The values 7, 8 and 9 read from the source are replaced.
    gen.generatorValue = 100;
    gen.generatorStep = 10;
    FieldFormat& constant = reader.fieldFormats().add();
    constant.fieldName = QStringLiteral("code");
    constant.constantValue = QStringLiteral("k");
    // The quotes go around the constant as they would around a value that was read: k becomes <k>.
    constant.quoteAction = QuoteAction::Add;
    constant.leftQuote = QStringLiteral("<");
    constant.rightQuote = QStringLiteral(">");
    reader.execute();
    EXPECT_EQ(joined(dest.rows),
              QStringList({QStringLiteral("110,a,<k>"), QStringLiteral("120,b,<k>"),
                           QStringLiteral("130,c,<k>")}));
}

// --- the error log --------------------------------------------------------------------------

TEST(ImporterLog, HoldsTheRunsLinesExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logs/sub/run.log"));
    Fixture fx;
    fx.dest.failValue = QStringLiteral("BAD");
    fx.reader.setRows(splitRows({"1,a", "2,BAD", "3,c", "4,BAD"}));
    fx.reader.setErrorLog(true);
    fx.reader.setErrorLogFileName(path); // its folders do not exist yet
    QStringList opened;
    fx.reader.setShowErrorLog(true);
    // Takes the place of showing the log to the user and records the path it is called with.
    fx.reader.openErrorLog = [&](const QString& p) { opened.append(p); };
    fx.reader.execute();

    QFile file(path);
    // Opened without text translation, so the line ends of the file are compared as they were
    // written, as \r\n.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ts = QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    // The time stamps can't be known beforehand, so a pattern stands in for them; arg() puts it in
    // at each %1. The anchors at both ends make an extra or missing line fail as well.
    const QRegularExpression expected(QStringLiteral("^%1 - Import process started\r\n\r\n"
                                                     "%1 - Record 2: refused: 2,BAD\r\n"
                                                     "%1 - Record 4: refused: 4,BAD\r\n"
                                                     "\r\n%1 - Import process finished\r\n"
                                                     "2 error\\(s\\) found\r\n\r\n$")
                                          .arg(ts));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(expected.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(fx.reader.errorCount(), 2);
    EXPECT_EQ(opened, QStringList{path});

    // A run without errors: the log says so and is not opened.
    Fixture ok;
    ok.reader.setRows(splitRows({"1,a"}));
    ok.reader.setErrorLog(true);
    ok.reader.setErrorLogFileName(path);
    ok.reader.setShowErrorLog(true);
    ok.reader.openErrorLog = [&](const QString& p) { opened.append(p); };
    ok.reader.execute();
    // Closed and opened again to read the rewritten file from its start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 - Import process started\r\n\r\n"
                                                  "%1 - Import process finished\r\n"
                                                  "No error found\r\n\r\n$")
                                       .arg(ts))
                    .match(QString::fromUtf8(file.readAll()))
                    .hasMatch());
    // Still the one opening of the first run: showing the log was asked for here too, but there is
    // no error to show.
    EXPECT_EQ(opened.size(), 1);
}

TEST(ImporterLog, WithoutRewriteAMissingLogIsCreatedThenGrows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grow.log"));
    // The first round finds no file and the second finds the one left by the first, so a single
    // loop covers both creating and appending.
    for (int run = 0; run < 2; ++run) {
        Fixture fx;
        fx.reader.setRows(splitRows({"1,a"}));
        fx.reader.setErrorLog(true);
        fx.reader.setRewriteErrorLogFile(false);
        fx.reader.setErrorLogFileName(path);
        EXPECT_NO_THROW(fx.reader.execute());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("Import process started")), 2);
}

TEST(ImporterLog, OffWritesNothingAndABareNameLiesInTheDataFolder)
{
    Fixture fx;
    fx.dest.failValue = QStringLiteral("BAD");
    fx.reader.setRows(splitRows({"1,BAD"}));
    int errors = 0;
    fx.reader.onImportError = [&](Importer&) { ++errors; };
    // With the log off an error still reaches the callback, but no line is kept, and errorCount()
    // remains 0.
    fx.reader.execute();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(fx.reader.errorCount(), 0);
    // No name was set, so the default name is used, in the application's data folder.
    EXPECT_EQ(fx.reader.errorLogPath(), appDataDir() + QStringLiteral("/error.log"));
    // A relative name with folders is placed under the data folder too, and its backslash becomes
    // a forward slash.
    fx.reader.setErrorLogFileName(QStringLiteral("logs\\run.log"));
    EXPECT_EQ(fx.reader.errorLogPath(), appDataDir() + QStringLiteral("/logs/run.log"));
}

// --- the importer's template sections -------------------------------------------------------

TEST(ImporterTemplate, ReadsBackWhatItWrote)
{
    Fixture fx;
    fx.reader.setFileName(QStringLiteral("/data/in.csv"));
    fx.reader.setImportMode(ImportMode::UpdateOrInsert);
    // Given in the reverse order of the columns, so a reader that sorted them or took the table's
    // order would be noticed.
    fx.reader.setKeyColumns({QStringLiteral("name"), QStringLiteral("id")});
    fx.reader.setCommitRecCount(50);
    fx.reader.setCommitAfterDone(false);
    fx.reader.setImportRecCount(7);
    fx.reader.setErrorLog(true);
    fx.reader.setShowErrorLog(true);
    fx.reader.setRewriteErrorLogFile(false);
    fx.reader.setErrorLogFileName(QStringLiteral("x.log"));
    fx.reader.setGridStartRow(2);
    fx.reader.formats().decimalSeparator = QLatin1Char(',');
    fx.reader.formats().booleanTrue = {QStringLiteral("Yes"), QStringLiteral("1")};
    fx.reader.formats().nullValues = {QStringLiteral("NULL"), QStringLiteral("-")};
    FieldFormat& f = fx.reader.fieldFormats().add();
    f.fieldName = QStringLiteral("name");
    // Two quote characters here and a leading blank in the next value: texts that are easily lost
    // when an INI value is trimmed or unquoted.
    f.constantValue = QStringLiteral("''");
    f.leftQuote = QStringLiteral(" [");
    f.charCase = CharCase::UpperFirstWord;

    IniFile ini;
    fx.reader.writeTemplate(ini);
    // The template passes through its bytes and is parsed again, so the quoting and encoding of
    // the file are tested and not just the keys in memory.
    IniFile read;
    read.parse(ini.toBytes());
    Fixture back;
    back.reader.readTemplate(read);
    EXPECT_EQ(back.reader.fileName(), QStringLiteral("/data/in.csv"));
    EXPECT_EQ(back.reader.map(), fx.reader.map());
    EXPECT_EQ(back.reader.importMode(), ImportMode::UpdateOrInsert);
    EXPECT_EQ(back.reader.keyColumns(), fx.reader.keyColumns());
    EXPECT_EQ(back.reader.commitRecCount(), 50);
    EXPECT_FALSE(back.reader.commitAfterDone());
    EXPECT_EQ(back.reader.importRecCount(), 7);
    EXPECT_TRUE(back.reader.errorLog());
    EXPECT_TRUE(back.reader.showErrorLog());
    EXPECT_FALSE(back.reader.rewriteErrorLogFile());
    EXPECT_EQ(back.reader.errorLogFileName(), QStringLiteral("x.log"));
    EXPECT_EQ(back.reader.importDestination(), DestinationKind::ListView);
    EXPECT_EQ(back.reader.gridStartRow(), 2);
    // The caption row was never set, and -1 is what that reads back as.
    EXPECT_EQ(back.reader.gridCaptionRow(), -1);
    EXPECT_EQ(back.reader.formats().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(back.reader.formats().booleanTrue, fx.reader.formats().booleanTrue);
    EXPECT_EQ(back.reader.formats().nullValues, fx.reader.formats().nullValues);
    ASSERT_EQ(back.reader.fieldFormats().count(), 1);
    EXPECT_EQ(back.reader.fieldFormats()[0], f);

    // Keys a template lacks: mode and destination fall back to their first values.
    IniFile sparse;
    // This section holds one key and is read into a reader that still has all the values from
    // above. That shows what a missing key does: the mode, the destination and the grid row go
    // back to their defaults and the map is emptied, while the file name stays as it was.
    sparse.writeString(QStringLiteral("BASE"), QStringLiteral("CommitRecCount"),
                       QStringLiteral("5"));
    back.reader.readTemplate(sparse);
    EXPECT_EQ(back.reader.importMode(), ImportMode::InsertAll);
    EXPECT_EQ(back.reader.importDestination(), DestinationKind::DataSet);
    EXPECT_EQ(back.reader.gridStartRow(), -1);
    EXPECT_EQ(back.reader.fileName(), QStringLiteral("/data/in.csv"));
    EXPECT_TRUE(back.reader.map().isEmpty());
}
