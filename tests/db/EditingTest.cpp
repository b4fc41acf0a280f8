/*
 * Edits rows of an open Query and compares what the query shows afterwards with what the server
 * holds. The usual path is to move to a row, call setValue, which puts the query into its Edit
 * state, and then post, which sends the change and returns to Browse; a refused post throws and
 * stays in Edit. The same write can be taken apart into beginPost or beginRemove, RowWrite::run on
 * another thread, and endWrite back on the query's own. One test needs no server, as it judges
 * statements by their text alone.
 */
#include "TestServer.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/Job.h"

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::db;
using namespace calvenor::test;

namespace {

// Reads the first column of a fresh SELECT, so that a test sees the server's rows and not those
// the edited query keeps. NULL comes out as "<null>", which keeps it apart from an empty string.
QStringList column(Connection& c, const QString& sql)
{
    Query q(&c);
    // An & in the statement then stays as written and is not taken for the start of a macro.
    q.setMacroCheck(false);
    q.setSql(sql);
    q.open();
    // open() may stop after a first block of rows, so the rest must be read before rowCount() can
    // bound the loop.
    q.fetchAllRows();
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out.append(q.isNull(r, 0) ? QStringLiteral("<null>") : q.text(r, 0));
    return out;
}

} // namespace

TEST(Editing, WorksThroughHostileNames)
{
    CALVENOR_REQUIRE_SERVER();
    // The names of database, table and columns hold backticks, spaces and a quote, so a name that
    // any step fails to quote breaks its statement.
    TestDatabase db(QStringLiteral("ed`it d"));
    const QString table = quoteIdentifier(QStringLiteral("we`ird ta ble"));
    db.exec(QStringLiteral("CREATE TABLE %1 (`i``d` INT AUTO_INCREMENT PRIMARY KEY, "
                           "`na me` VARCHAR(40), `v'al` INT)")
                .arg(table));
    db.exec(
        QStringLiteral("INSERT INTO %1 (`na me`, `v'al`) VALUES ('a', 1), ('b', 2)").arg(table));

    auto main = connect(db.name());
    Query q(main.get());
    // The rows come in on a reader connection while the writes go out on main, whose log is
    // searched below.
    q.setStreamOnReader(true);
    q.setSql(QStringLiteral("SELECT * FROM ") + table);
    q.open();
    ASSERT_TRUE(q.canModify());

    // Rows count from 0, so this is the row with id 2.
    q.moveTo(1);
    q.setValue(u"na me", QStringLiteral("it's \\ b"));
    q.post();
    EXPECT_EQ(q.state(), Query::State::Browse);

    q.append();
    q.setValue(u"na me", QStringLiteral("c"));
    q.post();
    // The row sits at index 2, after the two inserted above, and shows the id the server gave it
    // although the test never set one.
    EXPECT_EQ(q.text(2, 0), QStringLiteral("3")); // auto-increment read back

    q.first();
    q.remove();
    EXPECT_EQ(q.rowCount(), 2);

    EXPECT_EQ(column(*main, QStringLiteral("SELECT `na me` FROM %1 ORDER BY 1").arg(table)),
              QStringList({QStringLiteral("c"), QStringLiteral("it's \\ b")}));

    // Picked by main's thread id, so statements of other sessions stay out.
    const QStringList log = loggedStatements(main->threadId());
    const QString update = log.filter(QStringLiteral("UPDATE")).value(0);
    EXPECT_EQ(update, QStringLiteral("UPDATE `%1`.`we``ird ta ble` SET `na me` = 'it\\'s \\\\ b' "
                                     "WHERE `i``d` = 2")
                          .arg(escapeIdentifier(db.name())));
}

TEST(Editing, RefusedPostKeepsTheTypedValues)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(5) NOT NULL)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT * FROM t ORDER BY id"));
    q.open();
    q.moveTo(1);
    // The row being edited has id 2, and id 1 belongs to the row above it.
    q.setValue(u"id", 1); // duplicate key
    q.setValue(u"s", QStringLiteral("typed"));
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), Query::State::Edit);
    EXPECT_EQ(q.text(1, 1), QStringLiteral("typed"));
    // The row on the server still has id 2, so the second post must look for that stored key and
    // not for the refused 1 or the new 3.
    q.setValue(u"id", 3);
    EXPECT_NO_THROW(q.post());
    EXPECT_EQ(column(db.admin(), QStringLiteral("SELECT s FROM t ORDER BY id")),
              QStringList({QStringLiteral("a"), QStringLiteral("typed")}));
}

TEST(Editing, FindsRowsByCompositeKeyOrByAllColumns)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE k (a INT, b VARCHAR(5), v INT, PRIMARY KEY (a, b))"));
    db.exec(QStringLiteral("INSERT INTO k VALUES (1, 'x', 0), (1, 'y', 0)"));
    db.exec(QStringLiteral("CREATE TABLE nokey (a INT, b BLOB)"));
    db.exec(QStringLiteral("INSERT INTO nokey VALUES (1, X'00'), (1, X'00'), (2, NULL)"));

    Query k(&db.admin());
    // The key columns come after v and in reverse order, so the key has to be matched by column
    // and not by position.
    k.setSql(QStringLiteral("SELECT v, b, a FROM k ORDER BY b"));
    k.open();
    k.moveTo(1);
    k.setValue(u"v", 9);
    k.post();
    // Both rows have a = 1. Had the row been found by a alone, both would now hold 9.
    EXPECT_EQ(column(db.admin(), QStringLiteral("SELECT v FROM k ORDER BY b")),
              QStringList({QStringLiteral("0"), QStringLiteral("9")}));

    Query n(&db.admin());
    n.setSql(QStringLiteral("SELECT * FROM nokey"));
    n.open();
    n.first();
    // Rows 0 and 1 are equal in every column, and without a key nothing tells them apart, so the
    // write itself must be held to one row.
    n.setValue(u"a", 5);
    n.post(); // one of the two equal rows, not both
    // This row's b is NULL. In SQL, b = NULL is never true, so the search for the row needs a
    // comparison that treats NULL as a value.
    n.moveTo(2);
    n.setValue(u"a", 6);
    n.post(); // a NULL cell still finds its row
    EXPECT_EQ(column(db.admin(), QStringLiteral("SELECT a FROM nokey ORDER BY a")),
              QStringList({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("6")}));
}

TEST(Editing, RowChangedByAnotherSessionIsReported)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(5))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'a')"));
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT * FROM t"));
    q.open();
    // The query still shows the row, but a write will now match nothing on the server. That counts
    // as an error and not as a change of zero rows.
    db.exec(QStringLiteral("DELETE FROM t"));
    q.setValue(u"s", QStringLiteral("b"));
    EXPECT_THROW(q.post(), DbError);
    EXPECT_EQ(q.state(), Query::State::Edit);
    // Leaves the Edit state first, so that remove() is tried on the row as it was read.
    q.cancel();
    EXPECT_THROW(q.remove(), DbError);
}

TEST(Editing, RowInsertionsAndRemovalsAreAnnouncedBeforeTheRowsChange)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
    Query q(&db.admin());
    q.setSql(QStringLiteral("SELECT id FROM t ORDER BY id"));
    q.open();
    QStringList events;
    auto record = [&](const char* what) {
        // what is copied because it is a parameter of the outer lambda and gone by the time a
        // signal arrives; events and q outlive the connections' use here and are taken by
        // reference.
        return [&, what](int row) {
            // Notes the row count at the moment of the signal: the old count in a "before" event,
            // the new one in the event that follows.
            events.append(
                QStringLiteral("%1 %2 of %3").arg(QLatin1String(what)).arg(row).arg(q.rowCount()));
        };
    };
    QObject::connect(&q, &Query::rowAboutToBeInserted, record("before insert"));
    QObject::connect(&q, &Query::rowInserted, record("inserted"));
    QObject::connect(&q, &Query::rowAboutToBeRemoved, record("before remove"));
    QObject::connect(&q, &Query::rowRemoved, record("removed"));

    q.moveTo(1);
    // The new row goes in at the current index, 1. Cancelling it takes it out again, so it is
    // announced as a removal like a real one.
    q.insert();
    q.cancel();
    q.moveTo(0);
    q.remove();
    q.moveTo(0);
    // Row 0 now shows id 2, as the row with id 1 was removed just above.
    db.exec(QStringLiteral("DELETE FROM t WHERE id = 2"));
    EXPECT_THROW(q.remove(), DbError); // refused: nothing announced
    EXPECT_EQ(events,
              QStringList({"before insert 1 of 3", "inserted 1 of 4", "before remove 1 of 4",
                           "removed 1 of 3", "before remove 0 of 3", "removed 0 of 2"}));
}

TEST(Editing, OnlyStatementsWhoseRowsAreTableRowsCanBeEdited)
{
    struct Case
    {
        // SCOPED_TRACE prints this text with a failure, as it is the case's only name.
        const char* sql;
        bool tableRows;
    };
    // The words that rule out editing count only as keywords of the outer statement: inside
    // quotes, backticks, comments or a subquery, or as a column after a dot, they change nothing.
    // As keywords they are found in either case, across a line break and, for count (*), with a
    // space before the parenthesis.
    const Case cases[] = {
        {"select * from t", true},
        {"SELECT id, name FROM shop.customers WHERE name = 'group by' ORDER BY id", true},
        {"select id from t where id in (select max(id) from u group by k)", true},
        {"select `group`, `distinct` from t -- group by\n", true},
        {"select id /* distinct */ from t # union", true},
        {"select t.count from t", true},
        {"select name, count(*) from t group by name", false},
        {"select name from t GROUP\nBY name", false},
        {"select distinct name from t", false},
        {"select DISTINCTROW name from t", false},
        {"select max(id) as id from t", false},
        {"select id from t order by count (*)", false},
        {"select id from t having id > 1", false},
        {"select id from t union select id from u", false},
        {"(select id from t)", false},
        {"with x as (select * from t) select * from x", false},
        {"show tables", false},
        {"call p()", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Query::selectsTableRows(QString::fromLatin1(c.sql)), c.tableRows);
    }
}

// A post or delete taken apart (the grid sends it on a worker): the row takes the server's
// answer on the query's thread, and only where the write began.
TEST(Editing, AWriteSentOnAnotherThreadIsAppliedWhereItBegan)
{
    CALVENOR_REQUIRE_SERVER();
    TestDatabase db(QStringLiteral("rowwrite"));
    db.execAll({QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, "
                               "name VARCHAR(10), price DECIMAL(6,2))"),
                QStringLiteral("INSERT INTO t (name) VALUES ('a'), ('b'), ('c')")});
    auto main = connect(db.name());
    Query q(main.get());
    q.setSql(QStringLiteral("SELECT * FROM t"));
    q.open();
    q.fetchAllRows();
    // Runs the write on a worker and returns the error's message, or an empty string when it went
    // through. The error is caught inside the job, and wait() returns before the string is read,
    // so the two threads never touch it together.
    const auto sendElsewhere = [&](RowWrite& write) {
        QString error;
        Job worker([&](Job&) {
            try {
                write.run(*q.writeConnection());
            } catch (const Error& e) {
                error = e.message();
            }
        });
        worker.start();
        worker.wait();
        return error;
    };

    // A new row: the id the server gave it and the value as stored.
    q.append();
    q.setValue(u"name", QStringLiteral("d"));
    q.setValue(u"price", QStringLiteral("7.5"));
    // Takes the typed values along but leaves the row in its Insert state; endWrite() applies the
    // answer.
    std::shared_ptr<RowWrite> insert = q.beginPost();
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->kind(), RowWrite::Kind::Insert);
    EXPECT_EQ(q.state(), Query::State::Insert); // nothing applied before the server answered
    EXPECT_EQ(sendElsewhere(*insert), QString());
    EXPECT_TRUE(q.endWrite(*insert));
    EXPECT_EQ(q.state(), Query::State::Browse);
    EXPECT_EQ(q.text(3, 0), QStringLiteral("4"));
    // 7.5 was typed, and DECIMAL(6,2) stores 7.50: the row shows the stored value.
    EXPECT_EQ(q.text(3, 2), QStringLiteral("7.50"));

    // An edit the user cancelled while it was on its way reached the server, not the rows.
    q.moveTo(1);
    q.setValue(u"name", QStringLiteral("b2"));
    std::shared_ptr<RowWrite> update = q.beginPost();
    ASSERT_TRUE(update);
    // The write is already made, so cancelling changes the row on this side but does not hold back
    // the UPDATE.
    q.cancel();
    EXPECT_EQ(sendElsewhere(*update), QString());
    // False says that the edit the write began from is over and that nothing was applied. The
    // query keeps 'b' while the server has 'b2'.
    EXPECT_FALSE(q.endWrite(*update));
    EXPECT_EQ(q.text(1, 1), QStringLiteral("b"));
    EXPECT_EQ(column(*main, QStringLiteral("SELECT name FROM t WHERE id = 2")), QStringList{"b2"});

    // An edit with nothing changed sends nothing.
    q.edit();
    // An empty pointer means there is nothing to send, so callers must test it before they run it.
    EXPECT_FALSE(q.beginPost());
    EXPECT_EQ(q.state(), Query::State::Browse);

    // A delete; a refused one leaves the rows as they were.
    q.moveTo(0);
    std::shared_ptr<RowWrite> remove = q.beginRemove();
    ASSERT_TRUE(remove);
    EXPECT_EQ(sendElsewhere(*remove), QString());
    EXPECT_TRUE(q.endWrite(*remove));
    EXPECT_EQ(q.rowCount(), 3);
    EXPECT_EQ(q.recNo(), 0);
    // Row 0 is now the one with id 2, which still shows 'b' from the cancelled edit.
    EXPECT_EQ(q.text(0, 1), QStringLiteral("b"));
    db.exec(QStringLiteral("DELETE FROM t WHERE id = 3"));
    // The rows shown are ids 2, 3 and 4, so index 1 is the row that was just deleted on the
    // server.
    q.moveTo(1);
    std::shared_ptr<RowWrite> gone = q.beginRemove();
    // The failed write is never handed to endWrite(), so the query keeps its three rows although
    // the server has two.
    EXPECT_FALSE(sendElsewhere(*gone).isEmpty());
    EXPECT_EQ(q.rowCount(), 3);
    EXPECT_EQ(column(*main, QStringLiteral("SELECT id FROM t ORDER BY id")),
              (QStringList{"2", "4"}));
}
