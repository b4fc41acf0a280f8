// A table window on a server 100 ms away: opening, sorting, filtering and Refresh read in the
// background (the window answers all along), the rows are those of the server, and Cancel or
// closing the window stops the statement on the server.
#include "FarSessionFixture.h"

#include "session/OptionsStore.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/TableWindow.h"
#include "widgets/JobProgressBar.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QPushButton>
#include <QTableView>

#include <memory>

using namespace calvenor;
using namespace calvenor::sqledit;
using calvenor::test::queryRows;
using calvenor::test::waitUntil;

namespace {

class FarTableWindow : public test::FarSessionFixture
{
protected:
    void TearDown() override
    {
        m_form.reset();
        session::writeOptionBool(session::opt::FetchAllRecords, false);
        test::FarSessionFixture::TearDown();
    }

    TableWindow& window(const QString& table)
    {
        m_form = std::make_unique<TableWindow>(m_session, nullptr, TableScriptSource());
        const QString database = m_database->name();
        m_form->setTable(TableSql(database, table, database));
        m_form->show();
        return *m_form;
    }

    // Column `column` of the rows the window shows.
    QStringList shown(int column) const
    {
        QStringList out;
        QAbstractItemModel* model = m_form->dataView()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, column).data().toString());
        return out;
    }

    // The window's statement runs on the server (seen from the test's own connection).
    bool running(const QString& like)
    {
        return queryRows(m_database->admin(),
                         QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE DB = %1 AND INFO LIKE %2")
                             .arg(m_database->admin().quoteString(m_database->name()),
                                  m_database->admin().quoteString(like))) == QStringList{"1"};
    }

    std::unique_ptr<TableWindow> m_form;
};

TEST_F(FarTableWindow, OpenSortFilterAndRefreshAnswerWhileTheyReadAndShowTheServersRows)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO t SELECT seq, CONCAT('n', seq % 3) FROM seq_1_to_120"),
    });
    QStringList ones;
    for (int id = 1; id <= 120; ++id) {
        if (id % 3 == 1)
            ones.append(QString::number(id));
    }
    QStringList all;
    for (int id = 1; id <= 120; ++id)
        all.append(QString::number(id));
    QStringList descending;
    for (int id = 120; id > 70; --id)
        descending.append(QString::number(id));

    TableWindow& form = window(QStringLiteral("t"));
    DataGridFrame* frame = form.fraData();
    const auto idleWith = [&](const QStringList& ids) {
        return [&, ids] { return !frame->isBusy() && shown(0) == ids; };
    };
    const struct
    {
        const char* step;
        std::function<void()> act;
        QStringList ids; // the first column, as shown
    } steps[] = {
        {"open", [&] { form.openData(); }, all.mid(0, 50)},
        {"sort",
         [&] {
             frame->setSortColumns({{QStringLiteral("id"), Qt::DescendingOrder}});
         },
         descending},
        {"filter",
         [&] {
             frame->setColumnFilter(
                 {QStringLiteral("name"), {{FilterOperator::Equal, QStringLiteral("n1")}}, true});
         },
         ones},
        {"refresh", [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, ones},
        {"clear the filter", [&] { frame->clearFilters(); }, all.mid(0, 50)},
        {"open reading all rows",
         [&] {
             session::writeOptionBool(session::opt::FetchAllRecords, true);
             form.openData();
         },
         all},
        {"refresh, all rows", [&] { frame->action(QStringLiteral("actRefresh"))->trigger(); }, all},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const Load load = this->load(step.act, idleWith(step.ids));
        EXPECT_ANSWERED_WHILE_LOADING(load);
        EXPECT_EQ(shown(0), step.ids);
    }
    EXPECT_EQ(shown(1).mid(0, 3), (QStringList{"n1", "n2", "n0"}));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // Every read went to a reader: the user's session sent none of them.
    for (const QString& sql : sentOnMain())
        EXPECT_FALSE(sql.contains(QStringLiteral("`t`"))) << sql.toStdString();
}

TEST_F(FarTableWindow, CancelAndClosingTheWindowStopTheStatementOnTheServer)
{
    m_database->exec(QStringLiteral("CREATE VIEW slow AS SELECT SLEEP(30) AS s"));
    const QString statement = QStringLiteral("select * from `slow`%");

    TableWindow& form = window(QStringLiteral("slow"));
    form.openData();
    ASSERT_TRUE(waitUntil([&] { return running(statement); }));
    EXPECT_TRUE(form.fraData()->isBusy());
    QPushButton* cancel = form.fraData()->progressBar()->cancelButton();
    ASSERT_TRUE(cancel->isVisible());
    cancel->click();
    // Gone long before the sleep would end.
    EXPECT_TRUE(waitUntil([&] { return !running(statement); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !form.fraData()->isBusy(); }, 10000));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

    form.openData();
    ASSERT_TRUE(waitUntil([&] { return running(statement); }));
    m_form.reset();
    EXPECT_TRUE(waitUntil([&] { return !running(statement); }, 10000));
}

} // namespace
