/*
 * Drives the Describe Object action from a real SQL editor and checks which table description
 * opens, which databases are offered and what SQL reached the server. Each test creates tables
 * whose names carry a random stem, puts the caret on such a name, triggers the action and waits
 * for it to finish. The same stem picks the test's own statements out of the server's general log,
 * so the table names and the log check depend on each other.
 */
#include "MainWindowFixture.h"

#include "db/SqlText.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QUuid>
#include <Qsci/qsciscintilla.h>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

class DescribeObjectTest : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Eight hex digits of a fresh UUID keep names from different runs apart, which matters
        // because the log and the search span the whole server. The leading letter keeps the name
        // from starting with a digit.
        m_stem = QStringLiteral("u") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    }
    // A new SQL editor with the text and the caret inside the word at `caret`.
    void editorAt(const QString& text, const QString& word)
    {
        m_window->action("actSqlEditor")->trigger();
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        ASSERT_NE(sub, nullptr);
        auto* window = qobject_cast<sqledit::SqlEditorWindow*>(sub->widget());
        ASSERT_NE(window, nullptr);
        QsciScintilla* editor = window->fraSQL()->sySQLEdit();
        editor->setText(text);
        // Works for one-line text only, as the line is fixed at 0. The extra 1 puts the caret
        // behind the word's first letter: "select * from " has 14 characters, so the caret lands
        // in column 15.
        editor->setCursorPosition(0, int(text.indexOf(word)) + 1);
        editor->setFocus();
    }
    QList<QDockWidget*> docks() const
    {
        QList<QDockWidget*> out;
        for (QDockWidget* dock : m_window->findChildren<QDockWidget*>()) {
            if (dock->objectName() == QLatin1String("DockableForm"))
                out.append(dock);
        }
        return out;
    }
    // Every statement that named this test's stem, whichever connection of the session sent
    // it (the search runs on a reader connection).
    QStringList sent()
    {
        // Rows appear only while the server writes its general log to this table. This query holds
        // the stem too and can find itself, so callers must look for a fragment that it doesn't
        // contain.
        return test::queryRows(
            m_database->admin(),
            QStringLiteral("SELECT argument FROM mysql.general_log WHERE command_type = 'Query' "
                           "AND argument LIKE %1")
                .arg(
                    m_database->admin().quoteString(QLatin1Char('%') + m_stem + QLatin1Char('%'))));
    }
    // Describe Object, as the action does it, and the search it may start.
    void describe()
    {
        // The search may go on after the trigger returns. An empty status bar is taken as its end,
        // so checks on docks and log belong after this call.
        m_window->action("actDescObj")->trigger();
        ASSERT_TRUE(
            test::waitUntil([this] { return m_window->statusBar()->currentMessage().isEmpty(); }));
    }
    static bool anyContains(const QStringList& list, const QString& part)
    {
        for (const QString& line : list) {
            if (line.contains(part, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    QString m_stem;
};

TEST_F(DescribeObjectTest, KnownTableOpensOverTheCurrentDatabaseWithoutSearching)
{
    const QString table = m_stem + QStringLiteral("orders");
    m_database->exec(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20))")
                         .arg(db::quoteIdentifier(table)));
    m_window->action("actGetObjects")->trigger();
    // The table was created outside the window's session, so its name has to arrive in the
    // session's list before the action can treat it as known.
    ASSERT_TRUE(test::waitUntil([&] { return m_window->session().tableNames().contains(table); }));
    editorAt(QStringLiteral("select * from ") + table, table);
    // Taken after the editor is open, so the comparison at the end covers the describe step alone.
    const QString caption = m_window->windowTitle();
    describe();
    ASSERT_EQ(docks().size(), 1);
    EXPECT_EQ(docks().first()->windowTitle(),
              QStringLiteral("Table - ") + m_database->name() + QLatin1Char('.') + table);
    EXPECT_FALSE(anyContains(sent(), QStringLiteral("show tables")));
    EXPECT_EQ(m_window->windowTitle(), caption);
}

TEST_F(DescribeObjectTest, UnderscoreMatchesOnlyItself)
{
    // An unescaped underscore in LIKE stands for any single character, so a_b would also find axb.
    // Only axb exists here, and a dock would therefore mean a wrong match.
    test::TestDatabase other(QStringLiteral("o"));
    other.exec(QStringLiteral("CREATE TABLE %1 (id INT)")
                   .arg(db::quoteIdentifier(m_stem + QStringLiteral("axb"))));
    const QString word = m_stem + QStringLiteral("a_b");
    editorAt(QStringLiteral("select * from ") + word, word);
    describe();
    EXPECT_TRUE(docks().isEmpty());
    // The C++ literal yields two backslashes, as the log keeps the statement as sent. The server's
    // string parsing turns them into one, which makes the underscore literal in the pattern.
    EXPECT_TRUE(
        anyContains(sent(), QStringLiteral("like '") + m_stem + QStringLiteral("a\\\\_b'")));
}

TEST_F(DescribeObjectTest, TableInTwoDatabasesAsksWhich)
{
    test::TestDatabase first(QStringLiteral("f"));
    test::TestDatabase second(QStringLiteral("s"));
    const QString table = m_stem + QStringLiteral("twin");
    first.exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(db::quoteIdentifier(table)));
    second.exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(db::quoteIdentifier(table)));
    editorAt(QStringLiteral("select * from ") + table, table);

    QStringList offered;
    {
        // The inner block ends this driver's life before a second one is set up for the same
        // dialog title.
        DialogDriver cancel;
        cancel.on(QStringLiteral("Objects from MySQL Server"), [&](QDialog* dialog) {
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cboDatabase"));
            for (int i = 0; i < box->count(); ++i)
                offered.append(box->itemText(i));
            dialog->reject();
        });
        describe();
    }
    // Both lists are sorted because the order in which the databases are offered is not part of
    // the check.
    offered.sort();
    QStringList both{first.name(), second.name()};
    both.sort();
    EXPECT_EQ(offered, both);
    EXPECT_TRUE(docks().isEmpty());

    DialogDriver choose;
    choose.on(QStringLiteral("Objects from MySQL Server"), [&](QDialog* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("cboDatabase"));
        box->setCurrentIndex(box->findText(second.name()));
        dialog->accept();
    });
    // The editor is not set up again: text and caret are still those of the cancelled round, so
    // the same word is described.
    describe();
    ASSERT_EQ(docks().size(), 1);
    EXPECT_EQ(docks().first()->windowTitle(),
              QStringLiteral("Table - ") + second.name() + QLatin1Char('.') + table);
}

} // namespace
