/*
 * Drives the table design dialogs as a user would, against a live server, and checks both the
 * statements sent and the table the server then holds. A test registers a handler per window title
 * on a DialogDriver and then opens the dialog; the handler fills it in and has to see it closed
 * before the opening call returns. The dialogs read and write in the background, so the helpers
 * wait after steps that start a read or send a statement. DesignerDialogs gives the tests the sent
 * statements and errors of the program's session, while a separate admin connection prepares
 * tables and reads them back.
 */
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "admin/ui/ColumnDialog.h"
#include "admin/ui/DesignerLaunchers.h"
#include "admin/ui/KeyManagerDialogs.h"
#include "admin/ui/TableDesignerDialog.h"
#include "admin/ui/TableSqlGeneratorDialog.h"
#include "db/SqlText.h"
#include "sqledit/TableSql.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "sqledit/ui/TableDesignHooks.h"
#include "sqledit/ui/TableWindow.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include <algorithm>
#include <cctype>

// Test tables list only the fields a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace calvenor;
using calvenor::test::DialogDriver;
using calvenor::test::queryRows;

namespace {

// Waits until a designer dialog has the server's lists (read in the background).
bool listsLoaded(QWidget* dialog)
{
    using namespace calvenor::admin;
    // The loading state is asked of the concrete class, so a new dialog class with background
    // reads needs a branch here. The result is that of the wait: false means the time ran out,
    // which callers turn into a failure.
    return calvenor::test::waitUntil([dialog] {
        if (auto* d = qobject_cast<TableDesignerDialog*>(dialog))
            return !d->isLoading();
        if (auto* d = qobject_cast<ColumnDialog*>(dialog))
            return !d->isLoading();
        if (auto* d = qobject_cast<IndexManagerDialog*>(dialog))
            return !d->isLoading();
        if (auto* d = qobject_cast<ConstraintManagerDialog*>(dialog))
            return !d->isLoading();
        if (auto* d = qobject_cast<ForeignKeyDialog*>(dialog))
            return !d->isLoading();
        // A dialog of another class counts as loaded at once, so waiting on it checks nothing.
        return true;
    });
}

// Waits until what a designer dialog sent on OK was answered by the server.
bool applied(QWidget* dialog)
{
    using namespace calvenor::admin;
    // Mirrors listsLoaded() with isRunning(). The set of classes differs: RenameTableDialog is
    // only here and ForeignKeyDialog only there, so pressing a button of the latter through
    // press() would not wait.
    return calvenor::test::waitUntil([dialog] {
        if (auto* d = qobject_cast<TableDesignerDialog*>(dialog))
            return !d->isRunning();
        if (auto* d = qobject_cast<ColumnDialog*>(dialog))
            return !d->isRunning();
        if (auto* d = qobject_cast<IndexManagerDialog*>(dialog))
            return !d->isRunning();
        if (auto* d = qobject_cast<ConstraintManagerDialog*>(dialog))
            return !d->isRunning();
        if (auto* d = qobject_cast<RenameTableDialog*>(dialog))
            return !d->isRunning();
        return true;
    });
}

// Finds a descendant at any depth by its object name and its type. The names must match the
// dialogs' own spelling, such as "edLenght" or "chkforeing". A miss is recorded as a non-fatal
// failure that shows the name, and null is returned.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Presses the button as the user does and waits until the server answered what it sent.
void press(QWidget* dialog, const char* button)
{
    // click() runs the connected slots before it returns and does nothing on a disabled button.
    child<QPushButton>(dialog, button)->click();
    // A fatal assertion leaves only this helper; the calling handler goes on with its next line.
    // The same holds for the other void helpers below.
    ASSERT_TRUE(applied(dialog));
}

// Replaces the whole text of a line edit. QLineEdit::setText() emits textChanged but not
// textEdited, so this reaches only what a dialog has connected to the former.
void setText(QWidget* dialog, const char* name, const QString& text)
{
    child<QLineEdit>(dialog, name)->setText(text);
}

// Chooses the item as the user does and waits for what the choice reads.
void choose(QWidget* dialog, const char* name, const QString& item)
{
    auto* combo = child<QComboBox>(dialog, name);
    // An editable box takes text that is not in its list, so there is no item to look up and a
    // misspelt name would not be noticed here. This path also does not wait for lists.
    if (combo->isEditable()) {
        combo->setCurrentText(item);
        return;
    }
    // The match is exact and case-sensitive: "int" does not find "INT". A missing item fails with
    // the name of the box instead of leaving the old choice in place.
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << name << " has no " << item.toStdString();
    combo->setCurrentIndex(index);
    // A choice can start a new read, for instance the columns of a chosen table, and the next step
    // may need its result.
    ASSERT_TRUE(listsLoaded(dialog));
}

// Shows tab `index` of `tabs` and waits for what it reads.
void showTab(QWidget* dialog, const char* tabs, int index)
{
    // Tabs count from 0. In the index and constraint managers the tests use tab 1 for dropping.
    child<QTabWidget>(dialog, tabs)->setCurrentIndex(index);
    ASSERT_TRUE(listsLoaded(dialog));
}

// Types a member of an enum or set into the member line of `editor` and presses Enter.
void addMember(QWidget* dialog, const char* editor, const QString& member)
{
    // The member line is searched for inside the editor, in two steps, because the editor's own
    // name differs by dialog: "edExtraValue" in the designer, "edValues" in the column dialog.
    auto* line = child<QWidget>(dialog, editor)->findChild<QLineEdit*>(QStringLiteral("edMember"));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    line->setText(member);
    // Return is what hands the member over. The text goes in as one member, so "b,c" stays a
    // single one and an empty string can be entered as well.
    QTest::keyClick(line, Qt::Key_Return);
}

// Clicks instead of calling setChecked(), so that slots on clicked() run too. A box that is
// already ticked is left alone, since a click would clear it.
void tick(QWidget* dialog, const char* name)
{
    auto* box = child<QCheckBox>(dialog, name);
    if (!box->isChecked())
        box->click();
}

// The check list inside frame `frame`: ticks the rows whose name (column 1) is listed.
QTreeWidget* checkList(QWidget* dialog, const char* frame)
{
    // Several frames of one dialog hold a tree with the name "dxtrData", so the frame has to be
    // found first.
    return child<QWidget>(dialog, frame)->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
}

// Adds to the ticks already there and clears none. Rows are ticked in list order, whatever the
// order of `names`, and a name that is not in the list is passed over without a failure.
void tickRows(QWidget* dialog, const char* frame, const QStringList& names)
{
    QTreeWidget* list = checkList(dialog, frame);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (names.contains(list->topLevelItem(i)->text(1)))
            list->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Returns the names in list order, not in the order in which they were ticked.
QStringList checkedRows(QWidget* dialog, const char* frame)
{
    QStringList out;
    QTreeWidget* list = checkList(dialog, frame);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.append(list->topLevelItem(i)->text(1));
    return out;
}

// Accepts the information box a dialog shows after its work; other handlers get the dialog.
DialogDriver::Handler orInfo(DialogDriver::Handler handler)
{
    // A message box that arrives under the title the handler was registered for would otherwise be
    // searched for the dialog's fields. The handler is copied into the closure, so a temporary
    // lambda may be passed.
    return [handler](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            box->accept();
            return;
        }
        handler(dialog);
    };
}

// One column as the designer's entry panel takes it.
struct Entry
{
    // The tests fill this struct by position, so a field added in the middle shifts the values of
    // the entries below. Apart from name and type, an empty field means that addEntry() leaves the
    // panel's input as it is.
    QString name;
    QString type;
    QString length;
    QString scale;
    QString defaultValue;
    QStringList values; // members, typed one by one
    QString collation;
    QString comment;
    // Object names of check boxes, clicked in this order after the other inputs are filled.
    QStringList ticks;
    QString constraint; // with a reference: Foreign Key is ticked
    // Decides whether the column has a reference: when this is empty, the other reference fields
    // are not used.
    QString refTable;
    QString refColumn;
    // Event and rule go together. When the event is empty, neither is chosen, as for the second
    // column of a composite key whose first column has set them.
    QString event;
    QString rule;
};

// Fixture shared by the suites below. The base supplies the session the dialogs work in, the test
// database, the statements sent and the errors shown; this class adds the steps that fill and
// confirm the dialogs.
class DesignerDialogs : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        // A skip in the base only leaves the base's SetUp(). Without the IsSkipped() check the
        // next line would go on to use m_database in a test that is not to run.
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        m_db = m_database->name();
    }

    // Keeps the statements that begin with `head`, case-sensitively and in the order sent. Tests
    // that look at one step of several compare the count before and after it, or pick a statement
    // by its index.
    QStringList sentLike(const QString& head)
    {
        QStringList out;
        for (const QString& s : sent())
            if (s.startsWith(head))
                out.append(s);
        return out;
    }

    // The server's own text of the table, or an empty string when no row comes back. It is read
    // over the admin connection, so the sql_mode or character set of the session under test does
    // not alter how it is written.
    QString showCreate(const QString& table)
    {
        const QStringList rows =
            queryRows(m_database->admin(), "SHOW CREATE TABLE " + db::quoteQualified(m_db, table));
        // queryRows() joins the columns with '|', and the first is the table name. Taking
        // everything from field 1 to the end keeps a '|' inside the CREATE text; a table name with
        // a '|' in it would shift the cut.
        return rows.isEmpty() ? QString() : rows.first().section(u'|', 1);
    }

    // Enters one column in the designer and adds it.
    void addEntry(QDialog* d, const Entry& e)
    {
        // The type comes before length, default and members because choosing it changes the other
        // inputs: timestamp, for one, empties and disables the default.
        setText(d, "edName", e.name);
        choose(d, "coboDataType", e.type);
        if (!e.length.isEmpty())
            setText(d, "edLenght", e.length);
        if (!e.scale.isEmpty())
            setText(d, "edScale", e.scale);
        if (!e.defaultValue.isEmpty())
            setText(d, "edDefault", e.defaultValue);
        for (const QString& member : e.values)
            addMember(d, "edExtraValue", member);
        if (!e.collation.isEmpty())
            choose(d, "coboCollation", e.collation);
        if (!e.comment.isEmpty())
            setText(d, "edComment", e.comment);
        // The byte array from toLatin1() is a temporary that lives until the end of this
        // statement, which covers the whole call to tick().
        for (const QString& box : e.ticks)
            tick(d, box.toLatin1().constData());
        if (!e.refTable.isEmpty()) {
            // Must be set before the tick: the click opens the foreign key dialog, and its handler
            // reads m_reference while tick() is still running.
            m_reference = e;
            tick(d, "chkforeing"); // opens "Foreign key options"
        }
        // Adds the panel's column to the designer's list; nothing is sent to the server until OK.
        child<QToolButton>(d, "spbuadd")->click();
    }

    // Registers the handler that answers the dialog opened by addEntry(). It reads m_reference
    // when it runs, not when it is registered, so one registration serves all entries of a design.
    void answerForeignKeys(DialogDriver& driver)
    {
        driver.on(QStringLiteral("Foreign key options"), [this](QDialog* f) {
            ASSERT_TRUE(listsLoaded(f));
            setText(f, "edConstraint", m_reference.constraint);
            // The table comes before the column, since the column box is filled from the chosen
            // table; choose() waits for that read.
            choose(f, "coboTables", m_reference.refTable);
            choose(f, "coboFields", m_reference.refColumn);
            if (!m_reference.event.isEmpty()) {
                choose(f, "coboEvent", m_reference.event);
                choose(f, "coboRule", m_reference.rule);
            }
            child<QPushButton>(f, "btnOk")->click();
        });
    }

    // Creates `table` in the designer from the entries; returns the dialog's outcome.
    void design(const QString& table, const QList<Entry>& entries, const QString& engine)
    {
        // The outcome is left in m_source, m_errors and sent(). One driver carries both handlers
        // because the foreign key dialog opens while the designer's handler is still at work.
        // Capturing by reference is sound here: the designer closes before this function returns.
        DialogDriver driver;
        answerForeignKeys(driver);
        driver.on(QStringLiteral("Table Properties"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            choose(d, "cobodb", m_db);
            setText(d, "edtName", table);
            choose(d, "coboTableType", engine);
            for (const Entry& e : entries)
                addEntry(d, e);
            // The Source tab shows the statement before it runs.
            child<QTabWidget>(d, "pacoTableProperties")->setCurrentIndex(2);
            // Taken before OK, so that a test can compare the shown text with the statement really
            // sent, and print it when the server refuses it.
            m_source = child<QsciScintilla>(d, "fraSQL")->text();
            // A refused statement leaves the designer open. It is then rejected by hand, because
            // showTableDesigner() would otherwise not return; the refusal itself is seen in
            // m_errors.
            press(d, "btnOk");
            if (d->isVisible())
                d->reject();
        });
        admin::showTableDesigner(m_session, nullptr);
    }

    // Lives in the common fixture because two suites run it under differently made sessions. Its
    // fatal assertions end only this function, so a caller that goes on has to ask
    // HasFatalFailure().
    void checkColumnIdentity(const QString& table);

    // Runs `sql` in the editor as the user does and waits until the run ended.
    static void runInEditor(sqledit::SqlEditorWindow& editor, const QString& sql)
    {
        // setText() replaces what an earlier run left, so only `sql` is executed.
        editor.fraSQL()->sySQLEdit()->setText(sql);
        editor.findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        // The run is in the background; a following statement or dialog relies on the new session
        // state.
        ASSERT_TRUE(calvenor::test::waitUntil([&] { return !editor.isRunning(); }));
    }

    // Opens the column dialog, applies `change` and confirms. An empty column name opens it for a
    // new column, which sends ADD instead of CHANGE. Without `change` the dialog is confirmed as
    // it was loaded.
    void editColumn(const QString& table, const QString& column,
                    const std::function<void(QDialog*)>& change = {})
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            // Calling an empty std::function would throw std::bad_function_call.
            if (change)
                change(d);
            // A change may already have closed the dialog, and then there is no OK left to press.
            if (!d->isVisible())
                return;
            press(d, "btnOk");
            if (d->isVisible())
                d->reject();
        });
        admin::showColumnDialog(m_session, m_db, table, column, nullptr);
    }

    // The index and constraint managers, opened on a table of the test database (empty: on
    // what they choose themselves).
    struct KeyManager
    {
        // The window title, under which the test registers its handler.
        const char* title;
        const char* frame; // the frame of its column list
        // Opens the dialog and returns when it is closed, so the handler must be registered first
        // and must end the dialog.
        std::function<void()> open;
    };
    std::vector<KeyManager> keyManagers(const QString& table)
    {
        // Without a table the database stays empty too, so the managers start from their own
        // choice. The closures below copy both strings because they are called after this function
        // has returned.
        const QString database = table.isEmpty() ? QString() : m_db;
        return {{"Constraint Manager", "fraConstraint",
                 [this, database, table] {
                     admin::showConstraintManager(m_session, database, table, 0, nullptr);
                 }},
                {"Index Manager", "fraFields", [this, database, table] {
                     admin::showIndexManager(m_session, database, table, {}, nullptr);
                 }}};
    }

    QString m_db;
    // The entry whose reference is being entered, handed from addEntry() to the foreign key
    // handler.
    Entry m_reference;
    // Text of the Source tab as design() read it just before OK.
    QString m_source;
};

// The session's sql_mode and character set as the user sets them in an SQL editor of the
// program before opening the table; an empty character set keeps the connection's.
struct SessionMode
{
    // Value for sql_mode, put between single quotes as it stands; the names hold no quote. An
    // empty string is also sent and clears the mode.
    const char* mode;
    const char* charset;

    // GoogleTest finds this by argument-dependent lookup and prints the mode and character set in
    // place of raw pointers.
    friend void PrintTo(const SessionMode& m, std::ostream* os)
    {
        *os << "'" << m.mode << "' " << m.charset;
    }
};

const SessionMode sessionModes[] = {
    {"", ""},
    {"ANSI_QUOTES", ""},
    {"ANSI", ""},
    {"NO_BACKSLASH_ESCAPES", ""},
    {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", ""},
    {"NO_BACKSLASH_ESCAPES", "gbk"},
    {"ANSI_QUOTES", "gbk"},
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// differ. "ANSI_QUOTES,NO_BACKSLASH_ESCAPES" without a character set becomes
// "mANSI_QUOTES_NO_BACKSLASH_ESCAPES_", and the row of two empty strings becomes "m_".
std::string sessionModeName(const testing::TestParamInfo<SessionMode>& info)
{
    std::string name = std::string("m") + info.param.mode + "_" + info.param.charset;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// Takes WithParamInterface instead of TestWithParam because the GoogleTest base class already
// comes in through DesignerDialogs.
class SessionModes : public DesignerDialogs, public testing::WithParamInterface<SessionMode>
{
protected:
    // The session goes over to the case's character set and sql_mode in an SQL editor.
    void switchInEditor()
    {
        const SessionMode& m = GetParam();
        // The editor works on m_session, the session the dialogs use later, so the settings
        // outlast this window.
        sqledit::SqlEditorWindow editor(m_session, nullptr);
        // Tests the first character: an empty string skips SET NAMES, while sql_mode below is set
        // in any case.
        if (*m.charset)
            runInEditor(editor, QStringLiteral("SET NAMES ") + QLatin1String(m.charset));
        runInEditor(editor,
                    QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(m.mode)));
        // Ends only this helper, which is why the tests ask HasFatalFailure() right after calling
        // it.
        ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }
};

// Runs the suite's two tests once per row of sessionModes, that is 7 times each.
INSTANTIATE_TEST_SUITE_P(Cases, SessionModes, testing::ValuesIn(sessionModes), sessionModeName);

TEST_P(SessionModes, RoundTripOfEveryColumnPropertyLeavesTheTableAsItWas)
{
    switchInEditor();
    if (HasFatalFailure())
        return;
    // The two-column primary key lets the entries `a` and `b` refer to it together; it has to
    // exist before the designer offers the table.
    m_database->exec(QStringLiteral(
        "CREATE TABLE `parent` (`x` int NOT NULL, `y` int NOT NULL, PRIMARY KEY (`x`, `y`)) "
        "ENGINE=InnoDB"));
    // The entries hold what quoting and splitting could damage: a default with a quote and a
    // back-slash, enum members with a comma, a quote and no text at all. `a` and `b` name the same
    // constraint, so they have to end up as one foreign key over both columns.
    const QList<Entry> entries = {
        {"id", "int", "10", {}, {}, {}, {}, "the key", {"chkPk", "chkAutoInc", "chkUnsigned"}},
        {"price",
         "decimal",
         "10",
         "2",
         "1.50",
         {},
         {},
         {},
         {"chkMandatory", "chkUnsigned", "chkZerofill"}},
        {"label", "varchar", "20", {}, "it's\\", {}, "utf8mb4_bin", "a 'quoted' \\ one", {}},
        {"code", "char", "3", {}, {}, {}, {}, {}, {"chkBinary"}},
        {"kind", "enum", {}, {}, {}, {"a", "b,c", "it's", ""}, {}, {}, {}},
        {"note", "text", {}, {}, {}, {}, {}, {}, {}},
        {"a", "int", {}, {}, {}, {}, {}, {}, {}, "fk_ab", "parent", "x", "DELETE", "CASCADE"},
        {"b", "int", {}, {}, {}, {}, {}, {}, {}, "fk_ab", "parent", "y"},
        {"made", "datetime", {}, {}, "2020-01-02 03:04:05", {}, {}, {}, {}},
        {"flag", "tinyint", "1", {}, "0", {}, {}, {}, {"chkMandatory"}},
    };
    design(QStringLiteral("every"), entries, QStringLiteral("InnoDB"));
    ASSERT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString() << "\n"
                                    << m_source.toStdString();
    const QStringList creates = sentLike(QStringLiteral("CREATE TABLE"));
    ASSERT_EQ(creates.size(), 1);
    // The Source tab has to show the very statement that OK sends, character for character.
    EXPECT_EQ(creates.first(), m_source);
    EXPECT_TRUE(creates.first().contains(QStringLiteral("ENGINE = `InnoDB`")));
    const QString before = showCreate(QStringLiteral("every"));
    for (const char* expected :
         {"`id` int(10) unsigned NOT NULL AUTO_INCREMENT COMMENT 'the key'",
          "`price` decimal(10,2) unsigned zerofill NOT NULL DEFAULT 00000001.50",
          "COLLATE utf8mb4_bin DEFAULT 'it''s\\\\' COMMENT 'a ''quoted'' \\\\ one'",
          "`kind` enum('a','b,c','it''s','')", "`made` datetime DEFAULT '2020-01-02 03:04:05'",
          "`flag` tinyint(1) NOT NULL DEFAULT 0",
          "CONSTRAINT `fk_ab` FOREIGN KEY (`a`, `b`) REFERENCES `parent` (`x`, `y`) ON DELETE "
          "CASCADE",
          "PRIMARY KEY (`id`)", "ENGINE=InnoDB"})
        EXPECT_TRUE(before.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                  << before.toStdString();

    // Each column opened in the column dialog and confirmed unchanged.
    for (const Entry& e : entries)
        editColumn(QStringLiteral("every"), e.name);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // One ALTER per entry, 10 in all. This count shows that an unchanged column was really
    // rewritten; without it, equal table texts could also mean that nothing was sent.
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).size(), entries.size());
    EXPECT_EQ(showCreate(QStringLiteral("every")), before);
}

// Loads a column into the dialog, compares the inputs with its definition and renames it; then
// opens a primary-key column and one that does not exist.
TEST_F(DesignerDialogs, ColumnDialogReadsTheWholeDefinition)
{
    m_database->exec(QStringLiteral(
        "CREATE TABLE `t` (`id` int PRIMARY KEY, `d` decimal(10,2) unsigned zerofill NOT NULL "
        "DEFAULT 3.25 COMMENT 'money', `s` set('x','y') DEFAULT 'x')"));
    DialogDriver driver;
    QStringList seen;
    driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        // isVisibleTo() asks whether the box is hidden within the dialog itself. The values read
        // here are compared below in the same order; flags become "1" or "0".
        seen << child<QComboBox>(d, "coboDataType")->currentText()
             << child<QLineEdit>(d, "edLenght")->text() << child<QLineEdit>(d, "edScale")->text()
             << QString::number(child<QCheckBox>(d, "chkUnsigned")->isChecked())
             << QString::number(child<QCheckBox>(d, "chkZerofill")->isChecked())
             << QString::number(child<QCheckBox>(d, "chkMandatory")->isChecked())
             << child<QLineEdit>(d, "edDefault")->text() << child<QLineEdit>(d, "edComment")->text()
             << QString::number(child<QCheckBox>(d, "chkKey")->isVisibleTo(d));
        // Renaming keeps every other property.
        setText(d, "edName", QStringLiteral("amount"));
        press(d, "btnOk");
    });
    admin::showColumnDialog(m_session, m_db, QStringLiteral("t"), QStringLiteral("d"), nullptr);
    // The default 3.25 comes back as 00000003.25 because a zerofill decimal(10,2) is padded to 8
    // digits before the point. The last "0" says that the Key box is hidden for this column.
    EXPECT_EQ(seen,
              (QStringList{"decimal", "10", "2", "1", "1", "1", "00000003.25", "money", "0"}));
    // The whole statement is compared: CHANGE rewrites the full definition, so a property left out
    // here would be lost in the table.
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")),
              QStringList{"ALTER TABLE " + db::quoteQualified(m_db, QStringLiteral("t")) +
                          " CHANGE `d` `amount` decimal(10,2) unsigned zerofill NOT NULL "
                          "DEFAULT 00000003.25 COMMENT 'money'"});
    EXPECT_TRUE(showCreate(QStringLiteral("t"))
                    .contains(QStringLiteral("`amount` decimal(10,2) unsigned zerofill NOT NULL "
                                             "DEFAULT 00000003.25 COMMENT 'money'")));
    // The primary-key column shows Key ticked and locked.
    driver.on(QStringLiteral("Alter Table"), [](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        EXPECT_TRUE(child<QCheckBox>(d, "chkKey")->isChecked());
        // Locked as well as ticked, so the user cannot take the key away from this dialog.
        EXPECT_FALSE(child<QCheckBox>(d, "chkKey")->isEnabled());
        d->reject();
    });
    admin::showColumnDialog(m_session, m_db, QStringLiteral("t"), QStringLiteral("id"), nullptr);

    // A column that is no longer there is told, and OK sends nothing.
    bool okEnabled = true;
    driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        okEnabled = child<QPushButton>(d, "btnOk")->isEnabled();
        // Return in a dialog presses its default button, so the keyboard is tried too and not only
        // the state of the button.
        QTest::keyClick(d, Qt::Key_Return);
        if (d->isVisible())
            d->reject();
    });
    // The rename above has already sent one ALTER, so the check compares counts around this step.
    const qsizetype alters = sentLike(QStringLiteral("ALTER TABLE")).size();
    admin::showColumnDialog(m_session, m_db, QStringLiteral("t"), QStringLiteral("gone"), nullptr);
    EXPECT_FALSE(okEnabled);
    // Comparing the complete list also proves that the two earlier dialogs reported no error.
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("The table t has no column gone (it may have "
                                                   "been renamed or dropped meanwhile).")});
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).size(), alters);
}

// One edit in the column dialog and the one change it makes to the table's text.
struct ColumnEdit
{
    // The name the column has when the dialog is opened, not the one it may get from the edit.
    const char* column;
    // Runs in the open dialog before OK; it should touch one property only, as the rest is
    // expected to stay.
    std::function<void(QDialog*)> change;
    // Has to occur exactly once in the table's text: the test fails when it is missing, and the
    // replacement would change all places where it stands.
    const char* before; // the column's line before and after, as SHOW CREATE TABLE shows it
    const char* after;
};

// Opens every column of a table of every kind of column in the column dialog and confirms it
// unchanged: the table's text stays byte for byte; then one edit at a time changes only what
// was edited. The table is created and read back in the default sql_mode; the dialog works in
// the session as it is. The default of `tx` ends in U+4E57, whose gbk bytes end in the byte of
// a back-slash.
void DesignerDialogs::checkColumnIdentity(const QString& table)
{
    // There are two layers of escapes: four back-slashes in C++ are two in SQL and one in the
    // value. The default of `tx` is thus a'b\c, a line break and two Chinese characters. The
    // columns mix checks, generated and invisible columns, compression, expression defaults and
    // character sets, which a CHANGE has to repeat in full to keep.
    m_database->exec(
        QStringLiteral("CREATE TABLE %1 (`id` int PRIMARY KEY,"
                       " `e` ENUM('a,b','c','','it''s','back\\\\slash') NOT NULL DEFAULT 'c',"
                       " `s` SET('x','it''s') DEFAULT 'x', `j` JSON, `q` INT CHECK (q > 0),"
                       " `h` INT INVISIBLE DEFAULT 7, `g` INT AS (q + 1) VIRTUAL,"
                       " `g2` INT AS (q * 2) PERSISTENT,"
                       " `ts` TIMESTAMP NULL DEFAULT NULL ON UPDATE current_timestamp(),"
                       " `ts2` TIMESTAMP(3) NOT NULL DEFAULT current_timestamp(3)"
                       " ON UPDATE current_timestamp(3),"
                       " `c` TEXT COMPRESSED, `c2` VARCHAR(100) COMPRESSED CHARACTER SET utf8mb4"
                       " COLLATE utf8mb4_bin, `w` VARCHAR(10) CHARACTER SET latin1 COLLATE"
                       " latin1_bin COMMENT 'x''y\\\\z', `d` DATE DEFAULT (curdate()),"
                       " `n` INT DEFAULT (id + 1), `b` BIT(3) DEFAULT b'101',"
                       " `dd` DOUBLE DEFAULT -1.5e10, `f` FLOAT(7,3) UNSIGNED ZEROFILL, `p` POINT,"
                       " `vc` VARCHAR(5) NOT NULL INVISIBLE DEFAULT 'q' COMMENT 'hid',"
                       " `tx` VARCHAR(20) CHARACTER SET utf8mb4 DEFAULT 'a''b\\\\c\\n\u4e2d\u4e57',"
                       " `gx` VARCHAR(30) AS (concat(w, 'q''\\\\')) VIRTUAL,"
                       " `ck` VARCHAR(5) CHECK (ck <> 'it''s\\\\'))"
                       " DEFAULT CHARSET=latin1")
            .arg(db::quoteIdentifier(table)));
    // Under a lax sql_mode a member that a rewrite lost would turn the row's value into ''.
    db::Connection& admin = m_database->admin();
    // Saved so that the admin connection can go back to its own mode; the text of SHOW CREATE
    // TABLE depends on it.
    const QString adminMode =
        queryRows(admin, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0);
    admin.execute(QStringLiteral("SET SESSION sql_mode = ''"));
    // The value 'a,b' is one member with a comma in it. A dialog that split the list at commas
    // would write the members 'a' and 'b', and this row would lose its value. `tx` is not named,
    // so the row takes its default.
    m_database->exec(QStringLiteral("INSERT INTO %1 (`id`, `e`, `j`) VALUES (1, 'a,b', '[]')")
                         .arg(db::quoteIdentifier(table)));
    // Put back before the table's text is read, since all later comparisons need it written in the
    // same mode.
    admin.execute(QStringLiteral("SET SESSION sql_mode = ") + admin.quoteString(adminMode));
    const QString before = showCreate(table);
    // All 23 columns of the table above; a column added there must be added here to be checked.
    const QStringList columns = {"id", "e", "s", "j", "q",  "h", "g", "g2", "ts", "ts2", "c", "c2",
                                 "w",  "d", "n", "b", "dd", "f", "p", "vc", "tx", "gx",  "ck"};
    // The function may run several times in one test, so only the statements from here on are
    // counted.
    const qsizetype alters = sentLike(QStringLiteral("ALTER TABLE")).size();
    for (const QString& column : columns)
        editColumn(table, column);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // Makes sure that the equal text below comes from 23 rewrites and not from dialogs that sent
    // nothing.
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).size() - alters, columns.size());
    EXPECT_EQ(showCreate(table), before);
    // The definition can match while the data was damaged on the way, so the stored row is read
    // too: the enum member and the value that came from the default.
    EXPECT_EQ(queryRows(m_database->admin(),
                        QStringLiteral("SELECT `e`, `tx` FROM %1").arg(db::quoteIdentifier(table))),
              QStringList{QStringLiteral("a,b|a'b\\c\n\u4e2d\u4e57")});

    // The server places the clauses in its own order: a new comment on `q` appears before CHECK,
    // and NOT NULL on `h` before INVISIBLE. The comment typed for `gx` is q\' and is shown as
    // 'q\\''' with both characters doubled, while the quote inside its expression keeps the form
    // \'.
    const QList<ColumnEdit> edits = {
        {"e", [](QDialog* d) { addMember(d, "edValues", QStringLiteral("new, one")); },
         "`e` enum('a,b','c','','it''s','back\\\\slash') NOT NULL DEFAULT 'c'",
         "`e` enum('a,b','c','','it''s','back\\\\slash','new, one') NOT NULL DEFAULT 'c'"},
        {"q", [](QDialog* d) { setText(d, "edComment", QStringLiteral("positive")); },
         "`q` int(11) DEFAULT NULL CHECK (`q` > 0)",
         "`q` int(11) DEFAULT NULL COMMENT 'positive' CHECK (`q` > 0)"},
        {"h", [](QDialog* d) { tick(d, "chkMandatory"); }, "`h` int(11) INVISIBLE DEFAULT 7",
         "`h` int(11) NOT NULL INVISIBLE DEFAULT 7"},
        {"g", [](QDialog* d) { setText(d, "edComment", QStringLiteral("next")); },
         "`g` int(11) GENERATED ALWAYS AS (`q` + 1) VIRTUAL",
         "`g` int(11) GENERATED ALWAYS AS (`q` + 1) VIRTUAL COMMENT 'next'"},
        {"ts", [](QDialog* d) { setText(d, "edName", QStringLiteral("touched")); },
         "`ts` timestamp NULL DEFAULT NULL ON UPDATE current_timestamp()",
         "`touched` timestamp NULL DEFAULT NULL ON UPDATE current_timestamp()"},
        {"c2", [](QDialog* d) { setText(d, "edLenght", QStringLiteral("120")); },
         "`c2` varchar(100) /*M!100301 COMPRESSED*/ CHARACTER SET utf8mb4 COLLATE utf8mb4_bin",
         "`c2` varchar(120) /*M!100301 COMPRESSED*/ CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"},
        {"tx", [](QDialog* d) { setText(d, "edLenght", QStringLiteral("25")); },
         "`tx` varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci DEFAULT "
         "'a''b\\\\c\\n\u4e2d\u4e57'",
         "`tx` varchar(25) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci DEFAULT "
         "'a''b\\\\c\\n\u4e2d\u4e57'"},
        {"gx", [](QDialog* d) { setText(d, "edComment", QStringLiteral("q\\'")); },
         "`gx` varchar(30) GENERATED ALWAYS AS (concat(`w`,'q\\'\\\\')) VIRTUAL",
         "`gx` varchar(30) GENERATED ALWAYS AS (concat(`w`,'q\\'\\\\')) VIRTUAL COMMENT "
         "'q\\\\'''"},
    };
    // The edits add up: the text expected after one is the starting point of the next. A failed
    // edit therefore makes the later comparisons fail as well.
    QString expected = before;
    for (const ColumnEdit& edit : edits) {
        SCOPED_TRACE(edit.column);
        // Guards the replacement: if the old line were not found, replace() would change nothing
        // and the expected text would be wrong without a word.
        ASSERT_TRUE(expected.contains(QString::fromUtf8(edit.before))) << expected.toStdString();
        expected.replace(QString::fromUtf8(edit.before), QString::fromUtf8(edit.after));
        editColumn(table, QString::fromUtf8(edit.column), edit.change);
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
        EXPECT_EQ(showCreate(table), expected);
    }
}

// The session's mode is switched by a statement from the editor. ColumnDialogServerModes covers
// the other way, in which the mode is there from the start.
TEST_P(SessionModes, ColumnDialogKeepsEveryClauseAndChangesOnlyWhatWasEdited)
{
    switchInEditor();
    if (HasFatalFailure())
        return;
    checkColumnIdentity(QStringLiteral("ident"));
}

// The same under each sql_mode the server gives every new session, which the program never set:
// on a server of the tests' own, held alone while its global mode is changed.
class ColumnDialogServerModes : public DesignerDialogs
{
protected:
    void SetUp() override
    {
        // Checked before the base's SetUp(), so a skipped test opens no session. GTEST_SKIP() also
        // returns from this function.
        if (!m_server.isReady())
            GTEST_SKIP() << "no server of its own (the CTest fixture mode_server starts it)";
        DesignerDialogs::SetUp();
    }

    // Built together with the fixture object and so already there in SetUp().
    test::GlobalsServer m_server{QStringLiteral(CALVENOR_MODE_SERVER_DIR)};
};

TEST_F(ColumnDialogServerModes, KeepEveryClauseAndChangeOnlyWhatWasEdited)
{
    // The last round also has the server write names without quotes where they need none.
    const struct
    {
        const char* mode;
        // Written to sql_quote_show_create as 1 or 0. With 0 the text that new sessions read has
        // names without quotes where possible, which a reader of that text has to cope with.
        bool quoteNames;
    } rounds[] = {{"ANSI_QUOTES", true},
                  {"ANSI", true},
                  {"NO_BACKSLASH_ESCAPES", true},
                  {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", true},
                  {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", false}};
    // Gives the tables the names ident1 to ident5, as those of earlier rounds are still in the
    // database.
    int number = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(std::string(round.mode) + (round.quoteNames ? "" : " names bare"));
        // Global values apply to sessions that start afterwards. Connections already open keep
        // theirs, so the session has to be closed and opened again to take them over.
        m_database->exec(QStringLiteral("SET GLOBAL sql_mode = '%1', sql_quote_show_create = %2")
                             .arg(QLatin1String(round.mode))
                             .arg(int(round.quoteNames)));
        // A session that starts now has the mode without ever sending it.
        m_session.close();
        db::ConnectionParams params = test::serverParams();
        // The new session needs the test database set again; the server's parameters do not carry
        // it here.
        params.database = m_db;
        m_session.open(params);
        // Proves that the mode reached the new session before anything is tested with it. Only the
        // first name is looked for: "ANSI_QUOTES,NO_BACKSLASH_ESCAPES" gives "ANSI_QUOTES", as the
        // server may list further modes around it.
        ASSERT_TRUE(queryRows(connection(), QStringLiteral("SELECT @@SESSION.sql_mode"))
                        .value(0)
                        .contains(QString::fromLatin1(round.mode).section(u',', 0, 0)));
        checkColumnIdentity(QStringLiteral("ident%1").arg(++number));
        // Stops the rounds, since a fatal failure has only left checkColumnIdentity().
        if (HasFatalFailure())
            return;
    }
}

struct Refusal
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    const char* name;
    const char* type;
    const char* length;
    const char* defaultValue;

    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }
};

// Adds nothing but the parameter; the type of its own keeps these cases apart from the other
// suites.
class RefusedColumn : public DesignerDialogs, public testing::WithParamInterface<Refusal>
{
};

// Adds a column the server refuses, and checks that the dialog stays open with the input unchanged
// and that the table is as before.
TEST_P(RefusedColumn, KeepsTheDialogAndItsValues)
{
    const Refusal& r = GetParam();
    m_database->exec(QStringLiteral("CREATE TABLE `t` (`id` int, `v` varchar(10))"));
    const QString before = showCreate(QStringLiteral("t"));
    DialogDriver driver;
    bool stayed = false;
    QStringList kept;
    driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        setText(d, "edName", QString::fromUtf8(r.name));
        // Chosen before length and default, because a choice of type may reset those inputs.
        choose(d, "coboDataType", QString::fromLatin1(r.type));
        setText(d, "edLenght", QString::fromLatin1(r.length));
        setText(d, "edDefault", QString::fromUtf8(r.defaultValue));
        press(d, "btnOk");
        // Read before reject() below, which hides the dialog and sets its result.
        stayed = d->isVisible() && d->result() != QDialog::Accepted;
        kept << child<QLineEdit>(d, "edName")->text()
             << child<QComboBox>(d, "coboDataType")->currentText()
             << child<QLineEdit>(d, "edLenght")->text() << child<QLineEdit>(d, "edDefault")->text();
        d->reject();
    });
    // The empty column name opens the dialog for a new column.
    admin::showColumnDialog(m_session, m_db, QStringLiteral("t"), {}, nullptr);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(kept,
              (QStringList{QString::fromUtf8(r.name), QString::fromLatin1(r.type),
                           QString::fromLatin1(r.length), QString::fromUtf8(r.defaultValue)}));
    ASSERT_EQ(m_errors.size(), 1);
    // One ALTER was sent, so the refusal came from the server and not from a check in the dialog.
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).size(), 1);
    EXPECT_EQ(showCreate(QStringLiteral("t")), before);
}

// "duplicate" names the column `v`, which the table already has; "badDefault" gives an int the
// default abc.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedColumn,
                         testing::Values(Refusal{"duplicate", "v", "int", "", ""},
                                         Refusal{"badDefault", "n", "int", "", "abc"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The table name is taken, so the server refuses the CREATE. The designer has to stay open and
// keep the name and both columns for another try.
TEST_F(DesignerDialogs, RefusedTableKeepsTheDesigner)
{
    m_database->exec(QStringLiteral("CREATE TABLE `taken` (`id` int)"));
    DialogDriver driver;
    bool stayed = false;
    int rows = 0;
    driver.on(QStringLiteral("Table Properties"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        choose(d, "cobodb", m_db);
        setText(d, "edtName", QStringLiteral("taken"));
        addEntry(d, {"id", "int"});
        addEntry(d, {"id2", "int"});
        press(d, "btnOk");
        // Has to be noted here, while the dialog is still open.
        stayed = d->isVisible();
        rows = child<QTreeWidget>(d, "dxtrFields")->topLevelItemCount();
        EXPECT_EQ(child<QLineEdit>(d, "edtName")->text(), QStringLiteral("taken"));
        d->reject();
    });
    admin::showTableDesigner(m_session, nullptr);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(m_errors.size(), 1);
}

// Checks made by the designer itself, before anything is sent: a refused entry brings a warning
// and is not added to the list.
TEST_F(DesignerDialogs, DesignerRefusesDuplicateNamesAndVarcharWithoutSize)
{
    DialogDriver driver;
    QStringList cells;
    // Warnings open while addEntry() is running in the other handler. Their texts go into the same
    // list as the column names read later, so one comparison covers order and content.
    driver.on(QStringLiteral("Warning"), [&](QDialog* box) {
        cells << static_cast<QMessageBox*>(box)->text();
        box->accept();
    });
    driver.on(QStringLiteral("Table Properties"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        addEntry(d, {"id", "int"});
        // Differs from `id` only in case, and column names do not distinguish case on the server,
        // so it counts as a duplicate.
        addEntry(d, {"ID", "int"});
        addEntry(d, {"v", "varchar"});
        addEntry(d, {"c", "char"});
        // Choosing timestamp empties and disables the default.
        setText(d, "edDefault", QStringLiteral("x"));
        choose(d, "coboDataType", QStringLiteral("timestamp"));
        EXPECT_FALSE(child<QLineEdit>(d, "edDefault")->isEnabled());
        EXPECT_TRUE(child<QLineEdit>(d, "edDefault")->text().isEmpty());
        // Primary Key ticks and locks Mandatory.
        tick(d, "chkPk");
        EXPECT_TRUE(child<QCheckBox>(d, "chkMandatory")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "chkMandatory")->isEnabled());
        auto* list = child<QTreeWidget>(d, "dxtrFields");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            cells << list->topLevelItem(i)->text(0);
        d->reject();
    });
    admin::showTableDesigner(m_session, nullptr);
    // Two warnings, for "ID" and for the varchar without a size, and then the two columns that
    // were accepted: char needs no size. The texts are compared as they are shown, including the
    // trailing blank.
    EXPECT_EQ(cells, (QStringList{"The name already exists ",
                                  "The varchar field most have a size !! ", "id", "c"}));
}

// Return in the name line must add the column and not press OK. Index ticked on two columns must
// give two single-column indexes, not one over both.
TEST_F(DesignerDialogs, EnterAddsTheColumnAndEachTickedIndexIsItsOwn)
{
    DialogDriver driver;
    int rowsBeforeOk = 0;
    driver.on(QStringLiteral("Table Properties"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        choose(d, "cobodb", m_db);
        setText(d, "edtName", QStringLiteral("people"));
        for (const auto& [name, type, length] :
             {std::tuple{"name", "varchar", "20"}, std::tuple{"pid", "int", ""}}) {
            setText(d, "edName", QString::fromLatin1(name));
            choose(d, "coboDataType", QString::fromLatin1(type));
            // Set for both rounds, even when empty, so that the 20 of the first column cannot
            // carry over to the int.
            setText(d, "edLenght", QString::fromLatin1(length));
            tick(d, "chkIndex");
            auto* line = child<QLineEdit>(d, "edName");
            line->setFocus();
            QTest::keyClick(line, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible());
        }
        rowsBeforeOk = child<QTreeWidget>(d, "dxtrFields")->topLevelItemCount();
        // The two Return keys have so far only filled the list; the CREATE follows from OK.
        EXPECT_TRUE(sentLike(QStringLiteral("CREATE TABLE")).isEmpty());
        press(d, "btnOk");
        if (d->isVisible())
            d->reject();
    });
    admin::showTableDesigner(m_session, nullptr);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    EXPECT_EQ(rowsBeforeOk, 2);
    const QString created = showCreate(QStringLiteral("people"));
    // The index takes the column's name and holds that column alone.
    EXPECT_TRUE(created.contains(QStringLiteral("KEY `name` (`name`)"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("KEY `pid` (`pid`)"))) << created.toStdString();
}

struct Hostile
{
    const char* label;
    QString name;
    // Null leaves the session's mode as it is; an empty string would count as a mode and clear it.
    const char* mode = nullptr; // the session's sql_mode, set in an SQL editor first

    friend void PrintTo(const Hostile& h, std::ostream* os) { *os << h.label; }
};

class HostileNames : public DesignerDialogs, public testing::WithParamInterface<Hostile>
{
};

// Takes one awkward name through the life of a table: create, add a column, index, foreign key,
// rename, drop the index, drop the keys. Each step builds on the table the previous one left, so
// the order cannot be changed.
TEST_P(HostileNames, EveryDialogQuotesThem)
{
    if (GetParam().mode) {
        sqledit::SqlEditorWindow editor(m_session, nullptr);
        runInEditor(
            editor,
            QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(GetParam().mode)));
    }
    const QString n = GetParam().name;
    // For the name a`b this gives `a``b`: the back-quote inside is doubled. The expected
    // statements below are put together from these quoted forms.
    const QString q = db::quoteIdentifier(n);
    const QString n2 = n + QStringLiteral("2");
    const QString q2 = db::quoteIdentifier(n2);
    const QString renamed = n + QStringLiteral("_new");
    const QString table = db::quoteQualified(m_db, n);
    const QString newTable = db::quoteQualified(m_db, renamed);
    m_database->exec(QStringLiteral("CREATE TABLE `p` (`id` int PRIMARY KEY) ENGINE=InnoDB"));

    // The table and its key column share the name, so both places are checked in one statement.
    design(n, {{n, "int", {}, {}, {}, {}, {}, {}, {"chkPk"}}, {"v", "varchar", "10"}},
           QStringLiteral("InnoDB"));
    EXPECT_EQ(sentLike(QStringLiteral("CREATE TABLE")),
              QStringList{"CREATE TABLE " + table + " (\n  " + q + " int NOT NULL,\n  `v` " +
                          "varchar(10),\n  PRIMARY KEY (" + q + ")\n) ENGINE = `InnoDB` " +
                          "ROW_FORMAT = DEFAULT"});

    // No column name means a new column. Choosing `v` as the other field puts it directly behind
    // `v`, which the AFTER clause shows.
    editColumn(n, {}, [&](QDialog* d) {
        setText(d, "edName", n2);
        choose(d, "coboDataType", QStringLiteral("int"));
        choose(d, "cobotherFields", QStringLiteral("v"));
    });
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).value(0),
              "ALTER TABLE " + table + " ADD " + q2 + " int AFTER `v`");

    {
        DialogDriver driver;
        driver.on(QStringLiteral("Index Manager"), orInfo([&](QDialog* d) {
                      ASSERT_TRUE(listsLoaded(d));
                      choose(d, "coboType", QStringLiteral("Unique Index"));
                      setText(d, "edIndexName", n);
                      // The index takes the columns in list order: `v` and then the new column,
                      // which was added behind it.
                      tickRows(d, "fraFields", {QStringLiteral("v"), n2});
                      press(d, "btnAdd");
                      // After a successful add the ticks are gone, so the next index starts from
                      // an empty choice.
                      EXPECT_TRUE(checkedRows(d, "fraFields").isEmpty());
                      d->reject();
                  }));
        admin::showIndexManager(m_session, m_db, n, {}, nullptr);
    }
    EXPECT_EQ(sentLike(QStringLiteral("CREATE UNIQUE INDEX")),
              QStringList{"CREATE UNIQUE INDEX " + q + " ON " + table + " (`v`, " + q2 + ")"});

    {
        DialogDriver driver;
        driver.on(QStringLiteral("Constraint Manager"), orInfo([&](QDialog* d) {
                      ASSERT_TRUE(listsLoaded(d));
                      choose(d, "coboTable", QStringLiteral("p"));
                      tickRows(d, "fraConstraint", {QStringLiteral("id")});
                      choose(d, "coboColumnRefered", n2);
                      choose(d, "coboOnDelete", QStringLiteral("cascade"));
                      press(d, "btnOk");
                      d->reject();
                  }));
        admin::showConstraintManager(m_session, m_db, n, 1, nullptr);
    }
    // The second ALTER of this test; the first added the column. value() gives an empty string
    // when it is missing, so the comparison fails instead of reading past the end.
    EXPECT_EQ(sentLike(QStringLiteral("ALTER TABLE")).value(1),
              "ALTER TABLE " + table + " ADD FOREIGN KEY (" + q2 + ") REFERENCES " +
                  db::quoteQualified(m_db, QStringLiteral("p")) + " (`id`) ON DELETE cascade");
    EXPECT_TRUE(showCreate(n).contains("FOREIGN KEY (" + q2 +
                                       ") REFERENCES `p` (`id`) ON DELETE "
                                       "CASCADE"));

    {
        DialogDriver driver;
        // The title contains the raw name, so the handler must be registered with the same text.
        driver.on(QStringLiteral("Rename Table[ ") + n + QStringLiteral(" ]"), [&](QDialog* d) {
            setText(d, "edNewName", renamed);
            press(d, "btnOk");
        });
        EXPECT_TRUE(admin::showRenameTable(m_session, m_db, n, nullptr));
    }
    EXPECT_EQ(sentLike(QStringLiteral("RENAME TABLE")),
              QStringList{"RENAME TABLE " + table + " TO " + newTable});

    {
        DialogDriver driver;
        driver.on(QStringLiteral("Index Manager"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            showTab(d, "pacoIndex", 1);
            // The index still has the old name, as only the table was renamed. The drop goes
            // through although the foreign key needs an index: this one starts with `v`, so it
            // does not serve the key on the second column.
            tickRows(d, "fraDropIndex", {n});
            press(d, "btnAdd");
            d->reject();
        });
        admin::showIndexManager(m_session, m_db, renamed, {}, nullptr);
    }
    EXPECT_EQ(sentLike(QStringLiteral("DROP INDEX")),
              QStringList{"DROP INDEX " + q + " ON " + newTable});

    {
        DialogDriver driver;
        driver.on(QStringLiteral("Constraint Manager"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            choose(d, "coboTable", renamed);
            showTab(d, "pacoConstraint", 1);
            child<QCheckBox>(d, "chkall")->click();
            press(d, "btnOk");
            d->reject();
        });
        admin::showConstraintManager(m_session, m_db, renamed, 0, nullptr);
    }
    // Two separate statements, the primary key first. The foreign key was added without a name, so
    // the server chose one and only the beginning of the statement can be compared.
    const QStringList drops = sentLike("ALTER TABLE " + newTable + " DROP");
    ASSERT_EQ(drops.size(), 2);
    EXPECT_EQ(drops[0], "ALTER TABLE " + newTable + " DROP PRIMARY KEY");
    EXPECT_TRUE(drops[1].startsWith("ALTER TABLE " + newTable + " DROP FOREIGN KEY `"));
    const QString after = showCreate(renamed);
    EXPECT_FALSE(after.contains(QStringLiteral("PRIMARY KEY"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("FOREIGN KEY"))) << after.toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

// The last row has a double quote and a back-slash in the name, and runs in the mode that gives
// both characters another meaning.
INSTANTIATE_TEST_SUITE_P(Cases, HostileNames,
                         testing::Values(Hostile{"quote", QStringLiteral("it's")},
                                         Hostile{"backquote", QStringLiteral("a`b")},
                                         Hostile{"blank", QStringLiteral("two words")},
                                         Hostile{"nonAscii", QStringLiteral("Größe")},
                                         Hostile{"reserved", QStringLiteral("select")},
                                         Hostile{"doubleQuoteUnderAnsiQuotes",
                                                 QStringLiteral("a\"b\\"),
                                                 "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The ticked indexes are dropped in one go: a drop the server refuses is shown and the next one
// is still sent; the list then shows the table as it is.
TEST_F(DesignerDialogs, IndexManagerDropsTheRestAfterARefusedDrop)
{
    // The foreign key on `a` needs the index `ka`, so the server refuses to drop it, while `kb` is
    // free to go.
    m_database->execAll({
        QStringLiteral("CREATE TABLE `parent` (`id` int PRIMARY KEY) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE `child` (`a` int, `b` int, KEY `ka` (`a`), KEY `kb` (`b`), "
                       "FOREIGN KEY (`a`) REFERENCES `parent` (`id`)) ENGINE=InnoDB"),
    });
    DialogDriver driver;
    QStringList left;
    driver.on(QStringLiteral("Index Manager"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        showTab(d, "pacoIndex", 1);
        tickRows(d, "fraDropIndex", {QStringLiteral("ka"), QStringLiteral("kb")});
        press(d, "btnAdd");
        // The list is read again after the drops; looking at it earlier could show the old rows.
        ASSERT_TRUE(listsLoaded(d));
        QTreeWidget* list = checkList(d, "fraDropIndex");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            left << list->topLevelItem(i)->text(1);
        d->reject();
    });
    admin::showIndexManager(m_session, m_db, QStringLiteral("child"), {}, nullptr);
    // Both statements were sent although the first one failed, and the single error below names
    // `ka`.
    EXPECT_EQ(sentLike(QStringLiteral("DROP INDEX")).size(), 2);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("ka"))) << m_errors.first().toStdString();
    EXPECT_EQ(left, QStringList{QStringLiteral("ka")});
    const QString after = showCreate(QStringLiteral("child"));
    EXPECT_TRUE(after.contains(QStringLiteral("KEY `ka`"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("KEY `kb`"))) << after.toStdString();
}

// A key over two columns must appear as one row with both columns in order. The names have capital
// letters, a blank and a back-quote, which the row must show as the server writes them.
TEST_F(DesignerDialogs, ConstraintManagerListsCompositeKeysFromTheServer)
{
    m_database->execAll({
        QStringLiteral("CREATE TABLE `Parent` (`x` int NOT NULL, `y` int NOT NULL, "
                       "PRIMARY KEY (`x`, `y`)) ENGINE=InnoDB"),
        QStringLiteral("CREATE TABLE `Child` (`a` int, `b` int, CONSTRAINT `fk it``s` "
                       "FOREIGN KEY (`a`, `b`) REFERENCES `Parent` (`x`, `y`)) ENGINE=InnoDB"),
    });
    DialogDriver driver;
    QStringList rows;
    driver.on(QStringLiteral("Constraint Manager"), [&](QDialog* d) {
        ASSERT_TRUE(listsLoaded(d));
        choose(d, "coboTable", QStringLiteral("Child"));
        showTab(d, "pacoConstraint", 1);
        QTreeWidget* list = checkList(d, "fraDropConstraint");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1) + " | " + list->topLevelItem(i)->text(2);
        // The same tree is filled anew for the other table, and choose() waits for that, so the
        // pointer stays in use. The rows are appended to the first table's.
        choose(d, "coboTable", QStringLiteral("Parent"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(1) + " | " + list->topLevelItem(i)->text(2);
        d->reject();
    });
    // Opened without database and table, so the handler picks the table itself.
    admin::showConstraintManager(m_session, {}, {}, 0, nullptr);
    EXPECT_EQ(rows, (QStringList{"FOREING KEY | CONSTRAINT `fk it``s` FOREIGN KEY (`a`, `b`) "
                                 "REFERENCES `Parent` (`x`, `y`)",
                                 "PRIMARY | PRIMARY KEY (`x`, `y`)"}));
}

// The managers open wide enough for every column of their column lists, "Null" the last.
TEST_F(DesignerDialogs, KeyManagersShowTheirColumnListsWhole)
{
    m_database->exec(QStringLiteral("CREATE TABLE `t` (`id` int NOT NULL, `v` text)"));
    for (const KeyManager& manager : keyManagers({})) {
        SCOPED_TRACE(manager.title);
        DialogDriver driver;
        int right = 0;
        int visible = 0;
        QString last;
        driver.on(QString::fromLatin1(manager.title), [&](QDialog* d) {
            QTreeWidget* list = checkList(d, manager.frame);
            QHeaderView* header = list->header();
            const int column = header->count() - 1;
            last = list->headerItem()->text(column);
            // Right edge of the last column in viewport coordinates: its start plus its width. A
            // start of 300 and a width of 60 give 360, which must not exceed the viewport's width,
            // or the user would have to scroll.
            right = header->sectionViewportPosition(column) + header->sectionSize(column);
            visible = list->viewport()->width();
            d->reject();
        });
        manager.open();
        // Also shows that the handler ran: `last` would still be empty, and two zeros alone would
        // satisfy the next check.
        EXPECT_EQ(last, QStringLiteral("Null"));
        EXPECT_LE(right, visible);
    }
}

// A long column type shows whole in the managers' column lists, which the user may widen still.
TEST_F(DesignerDialogs, KeyManagersShowLongTypesWhole)
{
    m_database->exec(QStringLiteral("CREATE TABLE `t` (`id` int NOT NULL, `choice` "
                                    "enum('alpha','beta','gamma','delta','epsilon'), `amount` "
                                    "decimal(12,4) unsigned zerofill)"));
    for (const KeyManager& manager : keyManagers(QStringLiteral("t"))) {
        SCOPED_TRACE(manager.title);
        DialogDriver driver;
        driver.on(QString::fromLatin1(manager.title), [&](QDialog* d) {
            QTreeWidget* list = checkList(d, manager.frame);
            // Waits for the content itself: three rows that begin with `id` can only be the
            // columns of this table.
            ASSERT_TRUE(test::waitUntil([list] {
                return list->topLevelItemCount() == 3 &&
                       list->topLevelItem(0)->text(1) == QLatin1String("id");
            }));
            QHeaderView* header = list->header();
            // Starts at 1: column 0 holds the check boxes and has no text to cut off.
            for (int column = 1; column < header->count(); ++column) {
                // sizeHintForColumn() is public in QAbstractItemView but protected in QTreeView,
                // hence the cast.
                EXPECT_GE(header->sectionSize(column),
                          static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column))
                    << list->headerItem()->text(column).toStdString();
                EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive);
            }
            d->reject();
        });
        manager.open();
        // Exactly one dialog with this title opened, so the checks in the handler did run.
        EXPECT_EQ(driver.titles, QStringList{QString::fromLatin1(manager.title)});
    }
}

// Follows the generator's text through a change of options, an edit by hand and a switch between
// the statement kinds. The table name has a back-quote in it to show the difference between bare
// and quoted names.
TEST_F(DesignerDialogs, GeneratorWritesStatementsAndKeepsEdits)
{
    m_database->exec(QStringLiteral("CREATE TABLE `it``ems` (`id` int PRIMARY KEY, `name` text)"));
    DialogDriver driver;
    QStringList shown;
    driver.on(QStringLiteral("Generate table SQL"), [&](QDialog* d) {
        auto* generator = qobject_cast<admin::TableSqlGeneratorDialog*>(d);
        // The cast is tested first, so a dialog of another class fails here and is not waited for.
        ASSERT_TRUE(generator && test::waitUntil([generator] { return !generator->isLoading(); }));
        auto* memo = child<QPlainTextEdit>(d, "SQLMemo");
        shown << memo->toPlainText();
        auto* keys = child<QListWidget>(d, "KeyFieldList");
        // Takes `name` out of the key fields, so the new WHERE clause has only `id`.
        keys->item(1)->setSelected(false);
        child<QCheckBox>(d, "QuoteFields")->setChecked(true);
        child<QPushButton>(d, "GenerateButton")->click();
        shown << memo->toPlainText();
        memo->selectAll();
        // Goes in as an edit of the document, like typing over the selected text.
        memo->insertPlainText(QStringLiteral("edited update"));
        QList<QRadioButton*> radios = d->findChildren<QRadioButton*>();
        // Switches to the insert statement, and radios[0] below back to the update. The edit must
        // survive this round trip.
        radios[1]->click();
        shown << memo->toPlainText();
        radios[0]->click();
        child<QPushButton>(d, "OkButton")->click();
    });
    const QString text =
        admin::runTableSqlGenerator(m_session, m_db, QStringLiteral("it`ems"), nullptr);
    // The entries are read by index below, so a handler that ended early must stop the test here.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], QStringLiteral("update it`ems\nset\n  id = :id,\n  name = :name\nwhere\n"
                                       "  id = &OLD_id and\n  name = &OLD_name"));
    EXPECT_EQ(shown[1], QStringLiteral("update `it``ems`\nset\n  `it``ems`.`id` = :id,\n"
                                       "  `it``ems`.`name` = :name\nwhere\n"
                                       "  `it``ems`.`id` = &OLD_id"));
    // The insert lists both fields, although `name` is no longer a key field, and keeps the
    // quoting that was ticked for the update.
    EXPECT_EQ(shown[2], QStringLiteral("insert into `it``ems`\n  (`it``ems`.`id`, "
                                       "`it``ems`.`name`)\nvalues\n  (&id, &name)"));
    EXPECT_EQ(text, QStringLiteral("edited update"));
}

TEST_F(DesignerDialogs, TableWindowOpensTheDialogsThroughItsHooks)
{
    m_database->exec(
        QStringLiteral("CREATE TABLE `t` (`id` int PRIMARY KEY, `a` int, `b` varchar(5)) "
                       "ENGINE=InnoDB"));
    // The hooks are global to the program and may still be set from elsewhere; they are emptied to
    // see a window without them.
    sqledit::setTableDesignHooks({});
    {
        sqledit::TableWindow bare(m_session, nullptr, {});
        EXPECT_FALSE(bare.findChild<QAction*>(QStringLiteral("actAddField"))->isEnabled());
        EXPECT_FALSE(bare.findChild<QAction*>(QStringLiteral("actAddForeingKey"))->isEnabled());
    }
    // Comes before the window is made, since the one made without hooks had these actions
    // disabled.
    admin::registerTableDesignerHooks();
    sqledit::TableWindow form(m_session, nullptr, {});
    form.setTable(sqledit::TableSql(m_db, QStringLiteral("t"), m_db));
    form.openData();
    form.show();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("pacoTabs"));
    tabs->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("tabColumns")));
    // The window reads its columns in the background and again after a dialog has changed the
    // table, so this wait is repeated before rows are used.
    const auto columnsRead = [&form] { return test::waitUntil([&] { return !form.isReading(); }); };
    ASSERT_TRUE(columnsRead());
    QTreeWidget* columns = form.findChild<QWidget*>(QStringLiteral("fraColumns"))
                               ->findChild<QTreeWidget*>(QStringLiteral("dxtrData"));
    // Must be fatal, because the rows are reached by index next.
    ASSERT_EQ(columns->topLevelItemCount(), 3);
    columns->topLevelItem(1)->setSelected(true);
    columns->topLevelItem(2)->setSelected(true);
    auto* addIndex = form.findChild<QAction*>(QStringLiteral("actAddIndex"));
    ASSERT_TRUE(addIndex->isEnabled());
    QStringList ticked;
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Index Manager"), orInfo([&](QDialog* d) {
                      ASSERT_TRUE(listsLoaded(d));
                      // Noted before anything is ticked by the test: the dialog has to open with
                      // the window's selected columns already chosen.
                      ticked = checkedRows(d, "fraFields");
                      setText(d, "edIndexName", QStringLiteral("ix"));
                      press(d, "btnAdd");
                      d->reject();
                  }));
        addIndex->trigger();
    }
    EXPECT_EQ(ticked, (QStringList{"a", "b"}));
    EXPECT_EQ(sentLike(QStringLiteral("CREATE INDEX")),
              QStringList{"CREATE INDEX `ix` ON " + db::quoteQualified(m_db, QStringLiteral("t")) +
                          " (`a`, `b`)"});

    // Rows are replaced when the columns are read again, so the selection is made only after that
    // and items are fetched anew by index.
    ASSERT_TRUE(columnsRead());
    columns->clearSelection();
    columns->topLevelItem(2)->setSelected(true);
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            EXPECT_EQ(child<QLineEdit>(d, "edName")->text(), QStringLiteral("b"));
            setText(d, "edComment", QStringLiteral("note"));
            press(d, "btnOk");
        });
        form.findChild<QAction*>(QStringLiteral("actEditField"))->trigger();
    }
    EXPECT_TRUE(showCreate(QStringLiteral("t"))
                    .contains(QStringLiteral("`b` varchar(5) DEFAULT NULL COMMENT 'note'")));
    {
        DialogDriver driver;
        driver.on(QStringLiteral("Alter Table"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            // Selected in the window, `b` is already set as the neighbour of the new column.
            EXPECT_EQ(child<QComboBox>(d, "cobotherFields")->currentText(), QStringLiteral("b"));
            setText(d, "edName", QStringLiteral("c"));
            choose(d, "coboDataType", QStringLiteral("int"));
            press(d, "btnOk");
        });
        form.findChild<QAction*>(QStringLiteral("actAddField"))->trigger();
    }
    // The columns were read again after the dialog.
    ASSERT_TRUE(columnsRead());
    // The three columns of the start and the added `c`.
    EXPECT_EQ(columns->topLevelItemCount(), 4);
    {
        DialogDriver driver;
        bool refers = false;
        driver.on(QStringLiteral("Constraint Manager"), [&](QDialog* d) {
            ASSERT_TRUE(listsLoaded(d));
            // The manager must open with this table as the one that refers and with the constraint
            // type at index 1 already chosen.
            refers = child<QComboBox>(d, "coboRefers")->currentText() == QLatin1String("t") &&
                     child<QComboBox>(d, "coboConstraintType")->currentIndex() == 1;
            d->reject();
        });
        form.findChild<QAction*>(QStringLiteral("actAddForeingKey"))->trigger();
        EXPECT_TRUE(refers);
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    // Empties the global hooks again, so that tests after this one start without them.
    sqledit::setTableDesignHooks({});
}

} // namespace
