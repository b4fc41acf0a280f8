/*
 * Runs the grid's table model and the helpers that build its SQL against a live server. Grid sets
 * up a test database, a connection, a query and a model bound to that query. A test then opens SQL
 * on the query and checks what the model reports: rows, cell states, signals and the record text.
 * Edits go in through the model and are read back over the database's admin connection, so stored
 * data is compared and not the model's own view. ModelChecker can watch a model meanwhile, but it
 * takes over the process-wide Qt message handler, so only one may exist at a time.
 */
#include "QtPrinters.h"
#include "TestServer.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "sqledit/GridSql.h"
#include "sqledit/QueryTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

using State = QueryTableModel::CellState;

// Collects what QAbstractItemModelTester complains about.
class ModelChecker
{
public:
    explicit ModelChecker(QAbstractItemModel* model)
    {
        // A Qt message handler is a plain function with no user pointer, so it reaches the list
        // through this static. It is set before the handler goes in, so that no message finds it
        // null.
        s_messages = &m_messages;
        m_previous = qInstallMessageHandler(&ModelChecker::handle);
        // Created last because the tester already examines the model in its constructor, and those
        // complaints must be collected too. Warning mode turns a broken rule into a log message,
        // which handle() can pick up.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecker()
    {
        // The reverse of the constructor: the tester stops first, while its messages still have a
        // place to go, and the static is cleared once the handler can no longer be called.
        m_tester.reset();
        qInstallMessageHandler(m_previous);
        s_messages = nullptr;
    }
    const QStringList& messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Everything above debug level counts, whatever its source. An unrelated Qt warning during
        // the test therefore also lands in messages() and fails a test that expects an empty list.
        if (s_messages && type != QtDebugMsg)
            s_messages->append(message);
    }
    static inline QStringList* s_messages = nullptr;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// A model over a query on a connection of its own to a fresh test database.
struct Grid
{
    explicit Grid(const QStringList& setup) : conn(connect(db.name())), query(conn.get())
    {
        // The tables exist before any SQL is opened, and the model is bound to a query that is
        // still closed, so the tests see it follow each later open and close.
        db.execAll(setup);
        model.setQuery(&query);
    }
    void open(const QString& sql)
    {
        query.setSql(sql);
        query.open();
    }
    // Table n: id 1..rows, s "row <id>".
    static QStringList numbers(int rows)
    {
        // seq_1_to_N is a virtual table of MariaDB's sequence engine with one row per number.
        // numbers(3) gives (1, 'row 1'), (2, 'row 2') and (3, 'row 3') without a loop of inserts.
        return {QStringLiteral("CREATE TABLE n (id INT PRIMARY KEY, s VARCHAR(20))"),
                QStringLiteral("INSERT INTO n SELECT seq, CONCAT('row ', seq) FROM seq_1_to_%1")
                    .arg(rows)};
    }

    // Declaration order matters: the connection needs the database's name and the query needs the
    // connection. Destruction runs backwards, so the model goes before its query and the
    // connection before the database.
    TestDatabase db;
    std::unique_ptr<Connection> conn;
    Query query;
    QueryTableModel model;
};

} // namespace

TEST(QueryTableModel, PagesInBlocksOfFiftyAsTheViewAsks)
{
    CALVENOR_REQUIRE_SERVER();
    Grid g(Grid::numbers(10000));
    Query& q = g.query;
    QueryTableModel& model = g.model;
    // The query is bound but not open, so there is neither a position nor a count to show.
    EXPECT_EQ(model.recordText(), QStringLiteral("Record ???"));

    g.open(QStringLiteral("SELECT * FROM n ORDER BY id"));
    // The table has 10000 rows, but opening brings in just the first block.
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("s"));
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    // The second number is the count of rows loaded so far, not of the whole result. Fetching more
    // raises it to 150 below while the first number stays 1, since fetching does not move the
    // current record.
    EXPECT_EQ(model.recordText(), QStringLiteral("Record  1 / 50"));

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 100);
    ASSERT_EQ(inserted.size(), 1);
    // rowsInserted carries parent, first and last, with last included: rows 50 to 99 are the 50
    // rows of the second block.
    EXPECT_EQ(inserted[0][1].toInt(), 50);
    EXPECT_EQ(inserted[0][2].toInt(), 99);
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 150);
    EXPECT_EQ(model.data(model.index(149, 1)).toString(), QStringLiteral("row 150"));
    EXPECT_EQ(model.recordText(), QStringLiteral("Record  1 / 150"));

    q.last(); // "Last" reads the rest
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.data(model.index(9999, 0), Qt::EditRole), QVariant(qlonglong(10000)));
    EXPECT_EQ(model.recordText(), QStringLiteral("Record  10000 / 10000"));
    model.fetchMore(QModelIndex()); // nothing left: no change
    EXPECT_EQ(model.rowCount(), 10000);
}

TEST(QueryTableModel, ReopenStartsANewGenerationAndDropsStaleRows)
{
    CALVENOR_REQUIRE_SERVER();
    Grid g(Grid::numbers(500));
    Query& q = g.query;
    QueryTableModel& model = g.model;
    // Declared after the grid, so it is destroyed before the model it watches, and created before
    // the first open, so that the reset and the insertions are checked as well.
    ModelChecker checker(&model);

    g.open(QStringLiteral("SELECT * FROM n"));
    // A second block brings the old result to 100 rows, more than a fresh open loads, so rows left
    // over from it would show.
    model.fetchMore(QModelIndex());
    const int generation = model.generation();
    const int rows = model.rowCount();

    // A sort change rewrites line 1 and opens again: a reset, not an insertion.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    q.setSql(sortedSql(q.sql(), QString(), {{QStringLiteral("id"), Qt::DescendingOrder}}));
    q.open();
    EXPECT_GT(model.generation(), generation);
    EXPECT_EQ(reset.size(), 2); // closed, then opened
    EXPECT_EQ(inserted.size(), 0);
    // The ids run from 1 to 500, so descending order must put 500 in the first row.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("500"));

    // Rows announced for a result the model does not show any more change nothing.
    const int now = model.rowCount();
    // Emitted by hand with no fetch behind it. A model that believed the announced numbers would
    // grow by rows that it cannot read.
    emit q.rowsFetched(now, 50);
    EXPECT_EQ(model.rowCount(), now);
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    emit q.rowsFetched(0, rows);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
    // complaints themselves.
    EXPECT_EQ(checker.messages(), QStringList());
}

TEST(QueryTableModel, KeepsNullEmptyAndNotLoadedApart)
{
    CALVENOR_REQUIRE_SERVER();
    Grid g({QStringLiteral("CREATE TABLE c (id INT PRIMARY KEY, s VARCHAR(5), d DECIMAL(5,2))"),
            QStringLiteral("INSERT INTO c VALUES (1, NULL, 1.5), (2, '', NULL), (3, 'x', 0)")});
    const QueryTableModel& model = g.model;
    g.open(QStringLiteral("SELECT * FROM c ORDER BY id"));

    const QModelIndex null = model.index(0, 1), empty = model.index(1, 1);
    EXPECT_EQ(model.cellState(0, 1), State::Null);
    EXPECT_EQ(model.cellState(1, 1), State::Value);
    // The result has rows 0 to 2 and columns 0 to 2. A row or a column beyond them is answered
    // with NotLoaded, so callers may ask about cells that are not there yet.
    EXPECT_EQ(model.cellState(3, 1), State::NotLoaded);
    EXPECT_EQ(model.cellState(0, 9), State::NotLoaded);
    EXPECT_EQ(model.data(null, QueryTableModel::CellStateRole).toInt(), int(State::Null));
    // NULL and '' both turn into an empty string, so isValid() is what tells them apart: an
    // invalid variant for NULL, a valid empty one for ''.
    EXPECT_FALSE(model.data(null).isValid());
    EXPECT_FALSE(model.data(null, Qt::EditRole).isValid());
    EXPECT_TRUE(model.data(empty).isValid());
    EXPECT_EQ(model.data(empty).toString(), QString());
    // The column is DECIMAL(5,2), so the stored 1.5 is shown with both decimals.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("1.50"));
    EXPECT_TRUE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // Text columns return no alignment at all, which leaves the choice to the view.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::TextAlignmentRole).isValid());
}

TEST(QueryTableModel, EditsPostThroughTheQueryAndAFailedPostKeepsTheTypedValue)
{
    CALVENOR_REQUIRE_SERVER();
    Grid g({QStringLiteral("CREATE TABLE e (id INT PRIMARY KEY, s VARCHAR(10))"),
            QStringLiteral("INSERT INTO e VALUES (1, 'a'), (2, 'b'), (3, 'c')")});
    QueryTableModel& model = g.model;
    ModelChecker checker(&model);
    QStringList failures;
    QObject::connect(&model, &QueryTableModel::editFailed,
                     [&](const QString& message, bool) { failures.append(message); });
    g.open(QStringLiteral("SELECT * FROM e ORDER BY id"));
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // Moving to another row posts the pending one.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("a2")));
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("")));
    EXPECT_TRUE(model.submit());
    auto values = [&] {
        // Reads the table over the admin connection, so the model's pending values cannot leak
        // into the result. IFNULL turns NULL into the word NULL, which keeps it apart from an
        // empty string.
        Query check(&g.db.admin());
        check.setSql(QStringLiteral("SELECT IFNULL(s, 'NULL') FROM e ORDER BY id"));
        // rowCount() counts fetched rows only, so the loop below needs the whole result to be
        // loaded.
        check.setFetchAll(true);
        check.open();
        QStringList out;
        for (int r = 0; r < check.rowCount(); ++r)
            out.append(check.text(r, 0));
        return out;
    };
    EXPECT_EQ(values(), QStringList({"a2", "", "c"}));

    // A duplicate key: the post fails, the typed values stay on show.
    EXPECT_TRUE(model.setData(model.index(2, 0), 1));
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("typed")));
    EXPECT_FALSE(model.submit());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("Duplicate")));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("typed"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::EditRole).toInt(), 1);
    // Setting a cell of another row does not drop them either.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("z")));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("typed"));
    EXPECT_TRUE(model.setData(model.index(2, 0), 4));
    EXPECT_TRUE(model.submit());
    EXPECT_EQ(values(), QStringList({"a2", "", "typed"}));

    // Insert and delete, and a cancelled edit.
    EXPECT_TRUE(model.insertRows(model.rowCount(), 1));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.setData(model.index(3, 0), 9));
    EXPECT_TRUE(model.setData(model.index(3, 1), QVariant())); // NULL
    EXPECT_TRUE(model.submit());
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 3);
    // Row 0 was removed, so this index now means id 2, whose stored text is empty. revert() must
    // bring that back without posting anything; ids 2, 4 and 9 then read "", "typed" and NULL.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("gone")));
    model.revert();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString());
    EXPECT_EQ(values(), QStringList({"", "typed", "NULL"}));
    EXPECT_EQ(checker.messages(), QStringList());
}

TEST(QueryTableModel, ReadOnlyResultsAreNotEditableAndAGoneQueryEmptiesTheModel)
{
    CALVENOR_REQUIRE_SERVER();
    Grid g({});
    QueryTableModel& model = g.model;
    // The result comes from no table, so there is nowhere to write an edit to.
    g.open(QStringLiteral("SELECT 1 AS a"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), 2));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));

    // A data set that goes away leaves an empty model behind.
    auto gone = std::make_unique<Query>(g.conn.get());
    model.setQuery(gone.get());
    gone->setSql(QStringLiteral("SELECT 1"));
    gone->open();
    EXPECT_EQ(model.rowCount(), 1);
    // The query is destroyed while the model still points to it. The model has to notice by
    // itself, empty its rows and return null from query() instead of a dangling pointer.
    gone.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.query(), nullptr);
    EXPECT_EQ(model.recordText(), QStringLiteral("Record ???"));
}

// --- server-side value lists, count and rewritten SQL
// ---------------------------------------------

TEST(GridSqlServer, ValueListStopsAtTheFirstNull)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    // Inside back quotes a doubled one stands for a single one, so the column is called we`ird.
    // Below, the table name is passed already quoted and the column name raw.
    db.exec(QStringLiteral("CREATE TABLE `v t` (`we``ird` VARCHAR(10))"));
    db.exec(QStringLiteral("INSERT INTO `v t` VALUES ('b'), ('a'), ('b'), (NULL), ('c')"));
    db.exec(QStringLiteral("CREATE TABLE n (x INT)"));
    db.exec(QStringLiteral("INSERT INTO n VALUES (NULL), (1)"));
    // The values come in stored order: b, a, b again, NULL, c. The repeated b is listed once and
    // NULL ends the list, so c is left out. In table n the NULL comes first, which leaves nothing.
    EXPECT_EQ(fetchValueList(db.admin(), QStringLiteral("`v t`"), QStringLiteral("we`ird")),
              QVariantList({QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(fetchValueList(db.admin(), QStringLiteral("n"), QStringLiteral("x")), QVariantList());
    // The count covers all five rows, the duplicate and the NULL included.
    EXPECT_EQ(fetchRecordCountMessage(db.admin(), QStringLiteral("`v t`")),
              QStringLiteral("Records for table `v t` : 5"));
}

TEST(GridSqlServer, FilteredAndSortedSqlFindsExactlyTheStoredValues)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE f (id INT, s VARCHAR(40))"));
    // Pasted in unescaped, the quote would end the literal and the rest would add a condition that
    // is true for each row. The final backslash would swallow the closing quote.
    const QString hostile = QStringLiteral("x') OR ('1'='1 \\");
    Query ins(&db.admin());
    ins.setParamCheck(true);
    ins.setSql(QStringLiteral("INSERT INTO f VALUES (1, 'plain'), (2, :v), (3, :v)"));
    // One value serves both places where :v stands, so rows 2 and 3 hold the same text.
    ins.setParam(QStringLiteral("v"), hostile);
    ins.execute();

    const QString clause = filterClause(
        filterText({{QStringLiteral("s"), {{FilterOperator::Equal, hostile}}, true}}, db.admin()));
    const QString sql = sortedSql(QStringLiteral("select id from f"), clause,
                                  {{QStringLiteral("id"), Qt::DescendingOrder}});
    Query q(&db.admin());
    q.setMacroCheck(false);
    q.setSql(sql);
    q.open();
    // Three rows would mean that the value broke out of its literal, none that it was changed on
    // the way. The check is fatal because the lines below read both rows.
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.text(0, 0), QStringLiteral("3"));
    EXPECT_EQ(q.text(1, 0), QStringLiteral("2"));
}
