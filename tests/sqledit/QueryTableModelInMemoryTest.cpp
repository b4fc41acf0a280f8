/*
 * Drives the table model of the grid over an in-memory row source, so paging, cell states and
 * editing are tested without a server. The source is attached first and opened afterwards, and the
 * model then takes up its first rows. Reads and edits go through the model, while the source can
 * be told to fail a fetch or refuse a post. The tests compare both sides: what the model shows and
 * signals, and the state and rows the source holds.
 */
#include "FakeRowSource.h"
#include "QtPrinters.h"

#include "sqledit/QueryTableModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using calvenor::test::FakeRowSource;

namespace {

using CellState = QueryTableModel::CellState;

// Rows 1..count: an INT id and the text "row <id>".
FakeRowSource numbers(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, QStringLiteral("row %1").arg(i)});
    return FakeRowSource({FakeRowSource::field(QStringLiteral("id"), db::FieldType::Integer),
                          FakeRowSource::field(QStringLiteral("s"))},
                         rows);
}

// A model on an in-memory data set, with the messages of the edits the model refused.
struct ModelOnRows
{
    // Attaches the source and listens for failures before any test opens it, so no message is
    // missed. The handler keeps a pointer to this object.
    explicit ModelOnRows(int count) : source(numbers(count))
    {
        model.setSource(&source);
        QObject::connect(&model, &QueryTableModel::editFailed,
                         [this](const QString& message, bool) { failures.append(message); });
    }
    // Declared before the model, so it outlives the model that points to it.
    FakeRowSource source;
    QueryTableModel model;
    QStringList failures;
};

struct PagingCase
{
    int rows;
    // For 120 rows this is 50, 100, 120: the first block on opening, then one entry for each
    // fetch. Its size less one is the number of fetches expected.
    QList<int> shown; // the model's rows after opening, then after each fetchMore

    // This text also becomes the end of the test's name, so it must be unique and use just
    // letters, digits and underscores.
    friend void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.rows << "_rows"; }
};

class QueryTableModelPaging : public testing::TestWithParam<PagingCase>
{
};

} // namespace

// Each fetchMore asks the data set for exactly one block of 50 more rows, the rows arrive as one
// insertion at the end, and once a read comes back short there is nothing more to fetch.
TEST_P(QueryTableModelPaging, FetchesFiftyRowsAtATimeUntilTheEnd)
{
    const PagingCase& c = GetParam();
    FakeRowSource source = numbers(c.rows);
    QueryTableModel model;
    model.setSource(&source);
    // The source is not a db::Query, so the model has none to offer.
    EXPECT_EQ(model.query(), nullptr);
    source.open();
    ASSERT_EQ(model.rowCount(), c.shown.first());
    // Remembered to show that fetching more rows leaves the generation as it is.
    const int generation = model.generation();

    // Created after opening, so the first block is not among the recorded insertions.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int step = 1; step < c.shown.size(); ++step) {
        ASSERT_TRUE(model.canFetchMore(QModelIndex())) << "before fetch " << step;
        model.fetchMore(QModelIndex());
        EXPECT_EQ(model.rowCount(), c.shown[step]);
    }
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    // One request per fetch, each for a full block, even where fewer rows remain.
    EXPECT_EQ(source.fetchRequests(), QList<int>(c.shown.size() - 1, QueryTableModel::fetchBlock));
    EXPECT_EQ(model.generation(), generation);

    QList<std::pair<int, int>> ranges, expected;
    for (const QList<QVariant>& args : inserted)
        ranges.append({args[1].toInt(), args[2].toInt()});
    // Works out the inserted ranges from the row counts: 50, 100, 120 gives 50 to 99 and 100 to
    // 119. A fetch that brings nothing, such as 50 to 50, must not signal an insertion.
    for (int step = 1; step < c.shown.size(); ++step) {
        if (c.shown[step] > c.shown[step - 1])
            expected.append({c.shown[step - 1], c.shown[step] - 1});
    }
    EXPECT_EQ(ranges, expected);
    // The last row shows that the blocks were added in order; with no rows there is no cell to
    // read.
    if (c.rows > 0) {
        EXPECT_EQ(model.data(model.index(c.rows - 1, 1)).toString(),
                  QStringLiteral("row %1").arg(c.rows));
    }
}

// 49 rows come back short at once, so the end is known. With 50 or 150 the last block is full, and
// one more, empty fetch is needed to find the end.
INSTANTIATE_TEST_SUITE_P(Cases, QueryTableModelPaging,
                         testing::Values(PagingCase{0, {0}}, PagingCase{49, {49}},
                                         PagingCase{50, {50, 50}}, PagingCase{51, {50, 51}},
                                         PagingCase{120, {50, 100, 120}},
                                         PagingCase{150, {50, 100, 150, 150}}),
                         testing::PrintToStringParamName());

TEST(QueryTableModelInMemory, AFailedFetchIsReportedAndEndsTheRows)
{
    ModelOnRows m(200);
    FakeRowSource& source = m.source;
    QueryTableModel& model = m.model;
    const QStringList& failures = m.failures;
    source.open();
    source.failNextFetch(QStringLiteral("Lost connection to server during query"));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(failures, QStringList({"Lost connection to server during query"}));
    // The source holds 200 rows, but after the failure the model keeps the 50 it has and offers no
    // further fetch.
    EXPECT_EQ(model.rowCount(), 50);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

// NULL and the empty string stay apart in every role; a cell past the rows read is not loaded.
TEST(QueryTableModelInMemory, KeepsNullEmptyAndNotLoadedApart)
{
    FakeRowSource source({FakeRowSource::field(QStringLiteral("n"), db::FieldType::Integer),
                          FakeRowSource::field(QStringLiteral("s"))},
                         {{1, QVariant()}, {QVariant(), QString()}, {3, QStringLiteral("x")}});
    QueryTableModel model;
    model.setSource(&source);
    source.open();

    struct Cell
    {
        int row, column;
        CellState state;
        QVariant display;
        bool alignedRight;
    };
    // Alignment follows the type of the column and not the value, so a NULL in the Integer column
    // is still aligned right. The last two cells lie past the rows and past the columns.
    const Cell cells[] = {
        {0, 0, CellState::Value, QStringLiteral("1"), true},
        {0, 1, CellState::Null, QVariant(), false},
        {1, 0, CellState::Null, QVariant(), true},
        {1, 1, CellState::Value, QString(), false},
        {2, 1, CellState::Value, QStringLiteral("x"), false},
        {3, 1, CellState::NotLoaded, QVariant(), false},
        {0, 2, CellState::NotLoaded, QVariant(), false},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
        EXPECT_EQ(model.cellState(c.row, c.column), c.state);
        const QModelIndex index = model.index(c.row, c.column);
        // A cell outside the model has no valid index, so its state can be asked for by row and
        // column but not through data().
        if (!index.isValid()) {
            EXPECT_EQ(c.state, CellState::NotLoaded);
            continue;
        }
        EXPECT_EQ(model.data(index, QueryTableModel::CellStateRole).toInt(), int(c.state));
        const QVariant display = model.data(index);
        // NULL shows as an invalid QVariant, the empty string as a valid one.
        EXPECT_EQ(display.isValid(), c.display.isValid());
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(model.data(index, Qt::EditRole).isValid(), c.state == CellState::Value);
        EXPECT_EQ(bool(model.data(index, Qt::TextAlignmentRole).toInt() & Qt::AlignRight),
                  c.alignedRight);
    }
}

TEST(QueryTableModelInMemory, ARefusedPostKeepsTheTypedValues)
{
    ModelOnRows m(3);
    FakeRowSource& source = m.source;
    QueryTableModel& model = m.model;
    const QStringList& failures = m.failures;
    source.open();
    ASSERT_TRUE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);

    source.refusePosts(QStringLiteral("Duplicate entry '1' for key 'PRIMARY'"));
    // The typed values are accepted into the pending edit; nothing is posted until submit().
    EXPECT_TRUE(model.setData(model.index(2, 0), 1));
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("typed")));
    EXPECT_FALSE(model.submit());
    EXPECT_EQ(failures, QStringList({"Duplicate entry '1' for key 'PRIMARY'"}));
    // Still in Edit after the refusal, so the user can correct the values and try again.
    EXPECT_EQ(source.state(), db::RowSource::State::Edit);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("typed"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::EditRole), QVariant(1));

    // Moving to another row posts first: refused again, so nothing moves and nothing is lost.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("z")));
    EXPECT_EQ(failures.size(), 2);
    EXPECT_EQ(source.recNo(), 2);
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("typed"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("row 1"));

    // An empty message lifts the refusal.
    source.refusePosts(QString());
    EXPECT_TRUE(model.submit());
    // Both typed values reach the source with the second submit, without being entered again.
    EXPECT_EQ(source.storedRow(2), QVariantList({1, QStringLiteral("typed")}));
    EXPECT_EQ(source.state(), db::RowSource::State::Browse);
}

// A new row shows as NULL cells until typed into; cancelling it or deleting a row takes the
// row out of the model.
TEST(QueryTableModelInMemory, InsertedAndDeletedRowsFollowTheDataSet)
{
    FakeRowSource source = numbers(3);
    QueryTableModel model;
    model.setSource(&source);
    source.open();

    // The new row takes index 1 and pushes "row 2" down to index 2.
    EXPECT_TRUE(model.insertRows(1, 1));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(source.state(), db::RowSource::State::Insert);
    EXPECT_EQ(model.cellState(1, 0), CellState::Null);
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("new")));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("new"));
    // Cancels the insert along with the typed text, so "row 2" is back at index 1.
    model.revert();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("row 2"));

    // Deleting the first row moves "row 2" up to index 0.
    EXPECT_TRUE(model.removeRows(0, 1));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("row 2"));

    // Takes effect on the cell flags without opening the source again.
    source.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}
