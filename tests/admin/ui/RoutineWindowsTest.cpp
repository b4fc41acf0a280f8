/*
 * Drives the windows that edit, run, rename, create and clone stored database objects against a
 * live server, then compares what a window shows with what the server holds and has logged. The
 * base fixture gives each test its own database, a session open on it and a host window. The
 * windows act through the session, while rows() reads the outcome over the admin connection and so
 * stays out of the session's statement log. Dialogs are modal: a handler is registered under the
 * dialog's title before the blocking run() call and must end the dialog for run() to return. Work
 * happens in the background, so a test waits for isLoading() or isRunning() to turn false before
 * it reads a result.
 */
#include "OwnAccount.h"
#include "TestServer.h"
#include "WidgetTestSupport.h"

#include "admin/RoutineCompiler.h"
#include "admin/RoutineSource.h"
#include "admin/ui/CloneObjectDialog.h"
#include "admin/ui/ProcedureBuilder.h"
#include "admin/ui/RenameObject.h"
#include "admin/ui/TriggerDialog.h"
#include "admin/ui/UdfManager.h"
#include "admin/ui/ViewDialog.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "resources/session/OptionNames.h"
#include "session/OptionsStore.h"
#include "session/Session.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/DocumentHost.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cctype>

using namespace calvenor;
using namespace calvenor::admin;
using namespace calvenor::test;

namespace {

// The main window as the builder sees it: a document area and the shared editor actions.
class TestHost : public QMainWindow, public widgets::DocumentHost
{
public:
    // The area has the window as its parent and becomes its central widget, so Qt deletes it with
    // the window and m_area must not be deleted by hand.
    TestHost() : m_area(new QMdiArea(this)) { setCentralWidget(m_area); }
    QWidget* hostWidget() override { return this; }
    QMdiArea* documentArea() override { return m_area; }
    // Only records the value, so that a test can see whether the builder switched the shared
    // actions on when it opened and off when it closed.
    void setEditorActionsEnabled(bool value) override { editorActions = value; }
    void updateEditorRunActions() override {}

    // Holds the last value reported. It starts false, so a true read after a builder opens must
    // have come from a call.
    bool editorActions = false;

private:
    QMdiArea* m_area;
};

// A session on a database of its own with table items(id, qty); the messages it shows are
// collected in m_errors.
class RoutineWindows : public testing::Test
{
protected:
    // gtest still calls TearDown when this stops early at a failed assertion, with m_db then null.
    // The order matters: the settings path comes before anything that may read options, and the
    // database must exist before the session opens on it.
    void SetUp() override
    {
        CALVENOR_REQUIRE_SERVER();
        ASSERT_TRUE(m_settings.isValid());
        // QSettings::setPath does not reach QSettings objects that already exist, so it has to
        // come before the session and the windows are used. It keeps the user's own INI settings
        // out of the tests and the tests' out of theirs.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        m_db = std::make_unique<TestDatabase>(QStringLiteral("routines"));
        m_db->exec(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, qty INT)"));
        // Set before open(), so that a message raised while connecting is collected as well and
        // does not go unnoticed.
        m_session.setErrorDisplay([this](const QString& message) { m_errors.append(message); });
        db::ConnectionParams params = serverParams();
        params.database = m_db->name();
        m_session.open(params);
        m_host.resize(1000, 700);
        m_host.show();
    }

    // Undoes SetUp in reverse: the windows go first because they work on the session, then the
    // session closes, and the database object is released last.
    void TearDown() override
    {
        // A builder whose text is modified asks whether to save when it closes. No handler is left
        // to answer by now, so the flag is cleared first; otherwise the close would wait on a
        // question box.
        for (QMdiSubWindow* sub : m_host.documentArea()->subWindowList()) {
            if (auto* builder = qobject_cast<ProcedureBuilder*>(sub->widget()))
                builder->fraSQL()->sySQLEdit()->setModified(false);
        }
        m_host.documentArea()->closeAllSubWindows();
        m_session.close();
        m_db.reset();
    }

    // Returns one string for each row with the columns joined by '|', as in "1|42". It runs on the
    // admin connection, so the query neither shows up in sent() nor depends on the sql_mode a test
    // gave the session.
    QStringList rows(const QString& sql) { return queryRows(m_db->admin(), sql); }
    // Quotes for the admin connection, which is the one rows() sends the text on. The quoting of
    // one connection need not suit another with a different sql_mode.
    QString literal(const QString& text) { return m_db->admin().quoteString(text); }
    // Looks up the log by the session's current connection thread. Reopening the session gives a
    // new thread, so positions in this list can only be compared while the same connection stays
    // open.
    QStringList sent() { return loggedStatements(m_session.connection().threadId()); }
    // Gives an empty string for an object that does not exist, which the tests use to prove that a
    // drop took effect.
    QString showCreate(const QString& kind, const QString& name)
    {
        return loadRoutineSource(m_db->admin(), kind, m_db->name(), name);
    }
    // Replaces the text by an edit on the selection, as a user would make it, rather than by
    // loading a new text.
    void setEditorText(ProcedureBuilder& builder, const QString& text)
    {
        builder.fraSQL()->sySQLEdit()->selectAll();
        builder.fraSQL()->sySQLEdit()->replaceSelectedText(text);
    }
    // The builder of a navigator node (run mode for a double-click, edit mode for Edit), once its
    // source has arrived.
    ProcedureBuilder* openBuilder(const QString& name, const QString& kind, const QString& database,
                                  bool editMode)
    {
        // A builder already open for the same node is returned again instead of a second one, so
        // the result need not be a new window or be in the mode asked for.
        ProcedureBuilder* builder =
            openRoutineBuilder(m_session, m_host, name, kind, database, editMode);
        // The null test comes first, so a failed open is reported without touching the pointer.
        // The null is still returned, and callers that go on to use the builder stop on it
        // themselves.
        EXPECT_TRUE(builder && waitUntil([builder] { return !builder->isLoading(); }));
        return builder;
    }
    // Compile, waited for.
    void compile(ProcedureBuilder& builder)
    {
        // Triggering a disabled action does nothing, and the wait below would then end at once. A
        // test therefore has to check an effect of the compile and not just that this returned.
        builder.actCompile()->trigger();
        EXPECT_TRUE(waitUntil([&builder] { return !builder.isRunning(); }));
    }
    // The Execute tab, once its parameter list has arrived.
    void showExecuteTab(ProcedureBuilder& builder)
    {
        // Index 1 is the Execute tab. Going to it starts the read of the parameter list, which
        // isLoading() covers just as it covers the source, so rows of the list may be read only
        // after the wait.
        builder.pacoProcedure()->setCurrentIndex(1);
        EXPECT_TRUE(waitUntil([&builder] { return !builder.isLoading(); }));
    }
    // The cell must exist: item() returns null for one that was never filled, so tests check
    // rowCount() first.
    QString cell(QTableWidget* list, int row, int column)
    {
        return list->item(row, column)->text();
    }
    // A row or column outside the model gives an invalid index and from it an empty string, so
    // missing results fail the comparison instead of ending the test run.
    QString gridCell(ProcedureBuilder& builder, int row, int column)
    {
        QAbstractItemModel* model = builder.fraData()->cxdbgrData()->model();
        return model->index(row, column).data().toString();
    }

    // Declared first and therefore destroyed last, so the settings directory outlives the session
    // and the windows that may still use it.
    QTemporaryDir m_settings;
    std::unique_ptr<TestDatabase> m_db;
    session::Session m_session;
    QStringList m_errors;
    // Declared last and so destroyed first: windows still inside the host go before the session
    // they refer to.
    TestHost m_host;
};

// --- procedure builder ---

struct KindCase
{
    // Serves three uses: the navigator's kind passed to the builder, the key for routineKeyword()
    // and the suffix of the test's name. The last allows letters, digits and underscores only.
    const char* kind;
    const char* createText; // %1: the back-quoted name; the body holds "+ 1"
};

// In each body "+ 1" is the piece that the test turns into "+ 2", so a new entry needs it too. The
// trigger relies on the items table made in SetUp.
const KindCase builderKinds[] = {
    {"Procedures", "CREATE PROCEDURE %1(IN a INT, OUT b INT)\nBEGIN\n  SET b = a + 1;\nEND"},
    {"Functions", "CREATE FUNCTION %1(a INT) RETURNS INT\nDETERMINISTIC\nRETURN a + 1"},
    {"Triggers",
     "CREATE TRIGGER %1 BEFORE INSERT ON items\nFOR EACH ROW\nSET NEW.qty = NEW.qty + 1"},
};

// gtest finds this by argument lookup when it prints a parameter. Without it the struct would be
// printed as raw bytes, which are pointer values that change from run to run.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.kind;
}

// RoutineWindows is a plain fixture; the second base is what adds GetParam() and lets TEST_P be
// used with it.
class BuilderKinds : public RoutineWindows, public testing::WithParamInterface<KindCase>
{
};

// Opened from the navigator with Edit, changed and compiled; a text that does not compile shows
// the server's error with its line and leaves the object as it was. The name is hostile.
TEST_P(BuilderKinds, EditCompileAndFailedCompileKeepsTheObject)
{
    const QString kind = QString::fromLatin1(GetParam().kind);
    // Holds a backquote, a space, both kinds of quotes and a semicolon, so it breaks any statement
    // that puts it in unquoted. As an identifier its backquote is doubled: `we``ird 'n"ame; x`.
    const QString name = QStringLiteral("we`ird 'n\"ame; x");
    m_db->exec(QString::fromLatin1(GetParam().createText).arg(db::quoteIdentifier(name)));
    // The session's current database is another one: the object is found in its own.
    TestDatabase other(QStringLiteral("routines_other"));
    // From here on, a statement that leaves out the database name would act on the other database,
    // so the builder has to qualify what it loads and compiles.
    m_session.setCurrentDatabase(other.name());

    ProcedureBuilder* builder = openBuilder(name, kind, m_db->name(), /*editMode=*/true);
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->windowTitle(), name);
    // Panel 2 carries the object's name. In the checks of these tests panel 1 tells how a compile
    // went and panel 0 whether the text is modified.
    EXPECT_EQ(builder->panelText(2), name);
    // Edit mode has no Execute tab for any of the three kinds. In run mode a procedure does show
    // it.
    EXPECT_FALSE(builder->executeTabVisible());
    const QString loaded = builder->fraSQL()->sySQLEdit()->text();
    EXPECT_TRUE(loaded.contains(QStringLiteral("+ 1"))) << loaded.toStdString();

    // Works on a copy, since replace() changes the string in place and the loaded text should stay
    // as it was read.
    QString changed = loaded;
    changed.replace(QStringLiteral("+ 1"), QStringLiteral("+ 2"));
    setEditorText(*builder, changed);
    compile(*builder);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // Only the words around the time are compared, because the figure between them differs from
    // run to run.
    EXPECT_TRUE(builder->panelText(1).startsWith(QStringLiteral("SQL Executed in : ")));
    EXPECT_TRUE(builder->panelText(1).endsWith(QStringLiteral(" seconds")));
    // Used twice: it proves that "+ 2" reached the server, and it is the state that the failed
    // compile further down must leave as it is.
    const QString after = showCreate(kind, name);
    EXPECT_TRUE(after.contains(QStringLiteral("+ 2"))) << after.toStdString();
    const QStringList log = sent();
    // The object is replaced by one statement and no DROP is sent. There is thus no moment without
    // the object, and a text the server refuses cannot cost the user the old one.
    EXPECT_FALSE(log.filter(QStringLiteral("CREATE OR REPLACE")).isEmpty());
    EXPECT_TRUE(log.filter(QRegularExpression(QStringLiteral("^DROP"))).isEmpty());
    // A CREATE that lost its database name would have made the routine in the session's current
    // database, so the count there has to stay 0.
    EXPECT_TRUE(rows(QStringLiteral("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                                    "ROUTINE_SCHEMA = %1")
                         .arg(literal(other.name())))
                    .value(0) == QLatin1String("0"));

    // A text that does not compile: error on line 3, the object unchanged.
    setEditorText(*builder, QStringLiteral("CREATE %1 %2\n-- line two\nSELEC nothing")
                                .arg(routineKeyword(kind), db::quoteIdentifier(name)));
    compile(*builder);
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("at line 3")))
        << m_errors.first().toStdString();
    // The editor's mark counts from 1 as the server does, so the number in the message and the
    // marked line are both 3.
    EXPECT_EQ(builder->fraSQL()->errorLine(), 3);
    // Comparing with the source stored after the good compile shows that the refused text changed
    // nothing, not even in part.
    EXPECT_EQ(showCreate(kind, name), after);

    // Dropped by its qualified, quoted name as the navigator does.
    m_session.connection().execute(dropStatement(kind, m_db->name(), name));
    // An empty source means the object is gone, so the drop found the right database although
    // another one is current.
    EXPECT_EQ(showCreate(kind, name), QString());
}

// The generator turns the kind into the suffix, so a failure reads as .../Procedures and not as an
// index.
INSTANTIATE_TEST_SUITE_P(Kinds, BuilderKinds, testing::ValuesIn(builderKinds),
                         [](const auto& info) { return std::string(info.param.kind); });

// --- the session's sql_mode ---

// An object created under a sql_mode of its own.
struct StoredCase
{
    // Same role as in KindCase: the navigator's kind, from which routineKeyword() gives the word
    // for SHOW CREATE.
    const char* kind;
    const char* name;
    // The sql_mode in force while the object is created. The server stores it with the object and
    // runs the body under it from then on, whatever the caller's mode is.
    const char* mode;
    // Must parse under this entry's own mode. It need not parse under the others, and that is the
    // point of these cases.
    const char* createText;
};

// Each text changes its meaning, or fails to parse, under another mode. "dq" is a string in
// p_plain but an identifier with ANSI_QUOTES. After C++ unescaping f_ansi returns 'x\', where the
// backslash would escape the closing quote without NO_BACKSLASH_ESCAPES. In t_nbe 'a\b' has three
// characters, but only two where \b is read as a backspace.
const StoredCase storedObjects[] = {
    {"Procedures", "p_plain", "",
     "CREATE PROCEDURE p_plain() SELECT \"dq\" AS a, 'b\\\\c''d' AS b"},
    {"Functions", "f_ansi", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES",
     "CREATE FUNCTION \"f_ansi\"() RETURNS VARCHAR(10) DETERMINISTIC RETURN 'x\\'"},
    {"Triggers", "t_nbe", "NO_BACKSLASH_ESCAPES",
     "CREATE TRIGGER t_nbe BEFORE INSERT ON items FOR EACH ROW "
     "SET NEW.qty = NEW.qty + LENGTH('a\\b')"},
};

// The session's sql_mode and character set as the user sets them in an SQL editor.
struct SessionMode
{
    // May list several modes separated by commas. An empty string is a value of its own: it clears
    // the mode.
    const char* mode;
    const char* charset; // empty: the connection's
};

void PrintTo(const SessionMode& m, std::ostream* os)
{
    *os << "'" << m.mode << "' " << m.charset;
}

// Opens the objects of storedObjects with Edit and compiles each unchanged from the session as
// it is: each keeps its text, sql_mode and character sets, and the session's own come back.
class StoredObjects : public RoutineWindows
{
protected:
    // Creates each object on the admin connection under its own mode. This does not touch the
    // session under test, whose mode the caller sets separately.
    void createStoredObjects()
    {
        db::Connection& admin = m_db->admin();
        for (const StoredCase& c : storedObjects) {
            admin.execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(c.mode)));
            admin.execute(QString::fromUtf8(c.createText));
        }
        // rows() and literal() use this same connection later, so it must not stay in the last
        // entry's NO_BACKSLASH_ESCAPES, where backslashes in literals would be read differently.
        admin.execute(QStringLiteral("SET SESSION sql_mode = ''"));
    }

    // For each object, compares the stored definition and the session's settings before and after
    // a compile without edits. Callers may run it repeatedly, because it closes its windows and is
    // meant to leave both as they were.
    void compileEachUnchanged()
    {
        const QString session = QStringLiteral(
            "SELECT @@SESSION.sql_mode, @@character_set_client, @@collation_connection");
        // Asked on the session's own connection, as only that one can tell its settings. The query
        // therefore appears in sent() too, and it begins with "SELECT @@", which the filter
        // further down looks for.
        const QStringList sessionBefore = queryRows(m_session.connection(), session);
        for (const StoredCase& c : storedObjects) {
            // Adds the object's name to each failure inside the loop, which would otherwise point
            // at the same line for all three.
            SCOPED_TRACE(c.name);
            // Taken before the builder opens, so that a change made by merely loading the source
            // would be noticed as well.
            const QString before = stored(c.kind, c.name);
            ASSERT_FALSE(before.isEmpty());
            ProcedureBuilder* builder = openBuilder(QLatin1String(c.name), QLatin1String(c.kind),
                                                    m_db->name(), /*editMode=*/true);
            ASSERT_NE(builder, nullptr);
            // Counted after the source has loaded, so that statements sent while opening are left
            // out and only those of the compile are looked at.
            const qsizetype sentBefore = sent().size();
            compile(*builder);
            EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
            // Emptied so that a message raised for one object is not reported again for the next.
            m_errors.clear();
            // Compared as std::string so that gtest prints both definitions readably when they
            // differ.
            EXPECT_EQ(stored(c.kind, c.name).toStdString(), before.toStdString());
            // The object's settings go in and the session's come back with one statement each,
            // the session's own kept on the server meanwhile (nothing read back first).
            const QStringList settings =
                sent()
                    .mid(sentBefore)
                    .filter(QRegularExpression(QStringLiteral("^(SET|SELECT @@)")));
            // One SET brings in the object's settings and one brings back the session's. A third
            // entry would mean that the settings were first read to the client or set one by one.
            EXPECT_EQ(settings.size(), 2) << settings.join(QLatin1Char('\n')).toStdString();
            // Has to come after the statements were collected: this query is logged on the same
            // connection and matches the filter, so asked earlier it would make the count 3.
            EXPECT_EQ(queryRows(m_session.connection(), session), sessionBefore);
            // Keeps closeAllSubWindows() below from raising the question whether to save.
            builder->fraSQL()->sySQLEdit()->setModified(false);
        }
        // Opening a node that is already open returns its existing window. The windows must go
        // before this runs again, or a later round would compile in builders left from an earlier
        // session.
        m_host.documentArea()->closeAllSubWindows();
    }

    // They do what they did: the function returns `x\`, the trigger adds 3.
    void checkBehaviour()
    {
        // The C++ literal "x\\" is the two characters x and backslash. Another result would mean
        // that f_ansi had lost its NO_BACKSLASH_ESCAPES mode.
        EXPECT_EQ(
            rows(QStringLiteral("SELECT %1()").arg(db::quoteIdentifier(QStringLiteral("f_ansi")))),
            QStringList{QStringLiteral("x\\")});
        // The trigger adds LENGTH('a\b'), which is 3 in its own mode, so qty 1 becomes 4. Had the
        // mode been lost, the length would be 2 and the result 3. The fixed key 1 means that this
        // can run only once for each database.
        m_db->exec(QStringLiteral("INSERT INTO items VALUES (1, 1)"));
        EXPECT_EQ(rows(QStringLiteral("SELECT qty FROM items")), QStringList{QStringLiteral("4")});
    }

private:
    // SHOW CREATE without the time a trigger was created.
    QString stored(const char* kind, const char* name)
    {
        // SHOW CREATE gives the name, the sql_mode, the statement, two connection settings and the
        // database collation as fields 0 to 5. A trigger has its creation time as a seventh, which
        // changes with each replacement and is cut off. Cutting at '|' works because none of the
        // stored texts holds that character.
        const QString keyword = routineKeyword(QString::fromLatin1(kind));
        return rows(QStringLiteral("SHOW CREATE %1 %2")
                        .arg(keyword, db::quoteQualified(m_db->name(), QLatin1String(name))))
            .value(0)
            .section(u'|', 0, 5);
    }
};

class BuilderModes : public StoredObjects, public testing::WithParamInterface<SessionMode>
{
};

// With the session's sql_mode and character set set in an SQL editor.
TEST_P(BuilderModes, CompileUnchangedKeepsTheObjectAndTheSession)
{
    // Comes before the session's settings change. The objects are made on the admin connection, so
    // the two sets of modes stay independent of each other.
    createStoredObjects();
    // The editor works on the same session as the builders, so what is SET here is in force when
    // they compile. It stays alive until the end of the test.
    sqledit::SqlEditorWindow editor(m_session, nullptr);
    // Puts in the text, runs it and waits, so that the next statement is not started while one is
    // still running.
    const auto runInEditor = [&editor](const QString& sql) {
        editor.fraSQL()->sySQLEdit()->setText(sql);
        editor.findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        return waitUntil([&editor] { return !editor.isRunning(); });
    };
    // An empty charset leaves the connection's own, so SET NAMES is sent only for the entry that
    // names one.
    if (*GetParam().charset) {
        ASSERT_TRUE(runInEditor(QStringLiteral("SET NAMES ") + QLatin1String(GetParam().charset)));
    }
    ASSERT_TRUE(runInEditor(
        QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(GetParam().mode))));
    compileEachUnchanged();
    checkBehaviour();
}

// Covers both sides of each stored mode: the session has it, lacks it or has it together with the
// other one. ANSI is a combined mode that the server reads back as a longer list, so the tests
// compare with the value read and not with the one set. In gbk the second byte of a character may
// equal a backslash, which makes escaping depend on the character set too.
const SessionMode builderModes[] = {
    {"", ""},
    {"ANSI_QUOTES", ""},
    {"ANSI", ""},
    {"NO_BACKSLASH_ESCAPES", ""},
    {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", ""},
    {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "gbk"},
};

INSTANTIATE_TEST_SUITE_P(Modes, BuilderModes, testing::ValuesIn(builderModes),
                         [](const auto& info) {
                             // The leading "m" and the underscore keep the name from being empty:
                             // the entry with two empty strings becomes "m_". The last entry
                             // becomes "mANSI_QUOTES_NO_BACKSLASH_ESCAPES_gbk".
                             std::string name =
                                 std::string("m") + info.param.mode + "_" + info.param.charset;
                             // gtest accepts only letters, digits and underscores here, so the
                             // comma between modes has to go. The cast is needed because isalnum()
                             // is undefined for a negative char.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// With each sql_mode set on the server for every new session, which the program never sent: on a
// server of the tests' own, held alone while its global mode is changed.
class BuilderServerModes : public StoredObjects
{
protected:
    // Skips before the base SetUp, so nothing is created on a server that is not ready. TearDown
    // still runs after a skip and then meets a null m_db.
    void SetUp() override
    {
        if (!m_server.isReady())
            GTEST_SKIP() << "no server of its own (the CTest fixture mode_server starts it)";
        StoredObjects::SetUp();
    }

    // Built with the fixture object before SetUp asks whether it is ready, and released only after
    // TearDown has closed the session and let go of the database.
    GlobalsServer m_server{QStringLiteral(CALVENOR_MODE_SERVER_DIR)};
};

TEST_F(BuilderServerModes, CompileUnchangedKeepsTheObjectAndTheSession)
{
    // Done once, ahead of the loop: the same three objects pass through all four modes, so a
    // change made in one round would still be there at the end.
    createStoredObjects();
    for (const char* mode :
         {"ANSI_QUOTES", "ANSI", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        // A new global mode applies to connections opened afterwards and leaves open ones alone.
        // The admin connection thus keeps its cleared mode, and the session has to be closed and
        // opened again to get the new one.
        m_db->exec(QStringLiteral("SET GLOBAL sql_mode = '%1'").arg(QLatin1String(mode)));
        m_session.close();
        db::ConnectionParams params = serverParams();
        params.database = m_db->name();
        m_session.open(params);
        compileEachUnchanged();
        // A fatal assertion inside the helper leaves only the helper. Without this check the loop
        // would go on with the next mode after a failure.
        if (HasFatalFailure())
            return;
    }
    // Called once, after the last mode, since it inserts a row with a fixed key.
    checkBehaviour();
}

TEST_F(RoutineWindows, ProcedureRunsWithInOutAndInOutParameters)
{
    // One parameter of each direction. The SELECT inside also returns a result set, so OUT values
    // and rows have to arrive from the same call.
    m_db->exec(QStringLiteral(
        "CREATE PROCEDURE calc(IN a INT, OUT b INT, INOUT c VARCHAR(20))\nBEGIN\n"
        "  SET b = a * 10; SET c = CONCAT(c, '!');\n  SELECT a AS given, b AS tenfold;\nEND"));
    // A double-click opens the builder in run mode.
    ProcedureBuilder* builder =
        openBuilder(QStringLiteral("calc"), QStringLiteral("Procedures"), m_db->name(),
                    /*editMode=*/false);
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->executeTabVisible());
    // In run mode the source is only shown: the editor is read-only and compiling is disabled, so
    // a double-click cannot change the routine.
    EXPECT_TRUE(builder->fraSQL()->sySQLEdit()->isReadOnly());
    EXPECT_FALSE(builder->actCompile()->isEnabled());
    // The grid here shows what a call returned, not a table's rows, so the actions that would
    // write to a table have to be off.
    for (const char* name : {"actImportData", "actImportCsv", "actDeleteRecords", "actPasteRows"})
        EXPECT_FALSE(builder->fraData()->action(QString::fromLatin1(name))->isEnabled()) << name;
    showExecuteTab(*builder);
    // Columns as the checks below use them: 0 name, 1 type, 2 direction, 3 value, 4 the Null box
    // and 5 the length, which is 20 for VARCHAR(20).
    QTableWidget* params = builder->dxtrData();
    ASSERT_EQ(params->rowCount(), 3);
    EXPECT_EQ(cell(params, 0, 0), QStringLiteral("a"));
    EXPECT_EQ(cell(params, 0, 1), QStringLiteral("Integer"));
    EXPECT_EQ(cell(params, 0, 2), QStringLiteral("IN"));
    EXPECT_EQ(cell(params, 1, 2), QStringLiteral("OUT"));
    EXPECT_EQ(cell(params, 2, 1), QStringLiteral("String"));
    EXPECT_EQ(cell(params, 2, 2), QStringLiteral("IN/OUT"));
    EXPECT_EQ(cell(params, 2, 5), QStringLiteral("20"));

    // Values are given only for the IN and the INOUT parameter; b stays empty and is filled by the
    // run. The quote in "it's" checks that a string value is quoted on its way to the server.
    params->item(0, 3)->setText(QStringLiteral("4"));
    params->item(2, 3)->setText(QStringLiteral("it's"));
    builder->buExecute()->click();
    ASSERT_TRUE(test::waitUntil([builder] { return !builder->isRunning(); }));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // The results come back into the Value column: b is 4 * 10 = 40, and c gets its '!' appended
    // and replaces the value typed in.
    EXPECT_EQ(cell(params, 1, 3), QStringLiteral("40"));
    EXPECT_EQ(cell(params, 2, 3), QStringLiteral("it's!"));
    // The procedure's own result set goes to the grid: given = 4 and tenfold = 40 in its first
    // row.
    EXPECT_EQ(gridCell(*builder, 0, 0), QStringLiteral("4"));
    EXPECT_EQ(gridCell(*builder, 0, 1), QStringLiteral("40"));
    const QStringList calls = sent().filter(QStringLiteral("CALL "));
    // Stops here on an empty list, since last() must not be called on one.
    ASSERT_FALSE(calls.isEmpty());
    // The call names the database as well as the routine, and the integer goes in without quotes.
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("CALL ") +
                                        db::quoteQualified(m_db->name(), QStringLiteral("calc")) +
                                        QStringLiteral("(4, ")))
        << calls.last().toStdString();

    // Null ticked: no value goes for the parameter.
    params->item(0, 4)->setCheckState(Qt::Checked);
    // The cell for a still holds "4", so the NULL in the call shows that the ticked box wins over
    // the text.
    builder->buExecute()->click();
    ASSERT_TRUE(test::waitUntil([builder] { return !builder->isRunning(); }));
    EXPECT_TRUE(sent().filter(QStringLiteral("CALL ")).last().contains(QStringLiteral("(NULL, ")));
    // NULL * 10 is NULL, so b comes back as NULL and the run ticks its Null box.
    EXPECT_EQ(params->item(1, 4)->checkState(), Qt::Checked);
}

// A procedure that runs for a while: the window keeps handling events meanwhile, Cancel shows,
// and the OUT value and the rows arrive once it ends.
TEST_F(RoutineWindows, ProcedureRunLeavesTheWindowResponsiveAndItsResultsArrive)
{
    // The sleep gives the ticker below time for up to 1500 / 20 = 75 ticks. DO returns no rows, so
    // the only result set is the row 'done'.
    m_db->exec(QStringLiteral("CREATE PROCEDURE slow(OUT b INT)\nBEGIN\n  DO SLEEP(1.5);\n"
                              "  SET b = 7;\n  SELECT 'done' AS state;\nEND"));
    ProcedureBuilder* builder =
        openBuilder(QStringLiteral("slow"), QStringLiteral("Procedures"), m_db->name(),
                    /*editMode=*/false);
    ASSERT_NE(builder, nullptr);
    showExecuteTab(*builder);
    QTableWidget* params = builder->dxtrData();
    ASSERT_EQ(params->rowCount(), 1);

    int ticksDuringRun = 0;
    bool cancelShown = false;
    // Declared after the variables its handler captures by reference, so it is destroyed before
    // them and cannot fire into locals that are gone.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Ticks before the start or after the end do not count, because they would say nothing
        // about the window during the run.
        if (!builder->isRunning())
            return;
        ++ticksDuringRun;
        // Looked up again at each tick, and one sighting is enough. isVisibleTo() asks about the
        // button within the builder, whether or not the window itself is on the screen.
        for (auto* cancel : builder->findChildren<QPushButton*>(QStringLiteral("btnCancelJob")))
            cancelShown = cancelShown || (cancel->isVisibleTo(builder) && cancel->isEnabled());
    });
    ticker.start(20);
    builder->buExecute()->click();
    // True straight after click(), which shows that the click came back without waiting for the
    // procedure. Execute is disabled at the same time, so a second run cannot be started over the
    // first.
    EXPECT_TRUE(builder->isRunning());
    EXPECT_FALSE(builder->buExecute()->isEnabled());
    ASSERT_TRUE(test::waitUntil([builder] { return !builder->isRunning(); }));
    // A run that blocked the event loop would give no ticks at all. The bound is far below the
    // possible 75, so a slow machine does not fail the test.
    EXPECT_GT(ticksDuringRun, 5);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(cell(params, 0, 3), QStringLiteral("7"));
    EXPECT_EQ(gridCell(*builder, 0, 0), QStringLiteral("done"));
    EXPECT_TRUE(builder->buExecute()->isEnabled());
}

TEST_F(RoutineWindows, FunctionRunsAndTriggerHasNoExecuteTab)
{
    m_db->exec(
        QStringLiteral("CREATE FUNCTION twice(a INT) RETURNS INT DETERMINISTIC RETURN a * 2"));
    m_db->exec(
        QStringLiteral("CREATE TRIGGER trg BEFORE INSERT ON items FOR EACH ROW SET NEW.qty = 1"));
    ProcedureBuilder* function =
        openBuilder(QStringLiteral("twice"), QStringLiteral("Functions"), m_db->name(), false);
    showExecuteTab(*function);
    QTableWidget* params = function->dxtrData();
    // Two rows for a function with one parameter: its return value is listed after the parameters
    // as RESULT, with the direction OUT.
    ASSERT_EQ(params->rowCount(), 2);
    EXPECT_EQ(cell(params, 1, 0), QStringLiteral("RESULT"));
    EXPECT_EQ(cell(params, 1, 1), QStringLiteral("Integer"));
    EXPECT_EQ(cell(params, 1, 2), QStringLiteral("OUT"));
    params->item(0, 3)->setText(QStringLiteral("21"));
    function->buExecute()->click();
    ASSERT_TRUE(test::waitUntil([function] { return !function->isRunning(); }));
    // The one value 21 * 2 = 42 is shown in both places, in the grid and in the RESULT row.
    EXPECT_EQ(gridCell(*function, 0, 0), QStringLiteral("42"));
    EXPECT_EQ(cell(params, 1, 3), QStringLiteral("42"));

    ProcedureBuilder* trigger =
        openBuilder(QStringLiteral("trg"), QStringLiteral("Triggers"), m_db->name(), false);
    // The trigger was opened in run mode, where a procedure has the tab. A trigger cannot be
    // called, so it is left out for the kind and not for the mode.
    EXPECT_FALSE(trigger->executeTabVisible());
    EXPECT_TRUE(trigger->fraSQL()->sySQLEdit()->text().contains(QStringLiteral("SET NEW.qty = 1")));
    // The same node again brings the open window to the front.
    EXPECT_EQ(openBuilder(QStringLiteral("trg"), QStringLiteral("Triggers"), m_db->name(), true),
              trigger);
    // The function's window and the trigger's. Asking for the trigger again in edit mode returned
    // the same pointer and added no window.
    EXPECT_EQ(m_host.documentArea()->subWindowList().size(), 2);
}

TEST_F(RoutineWindows, NewProcedureAndFunctionFromTheirTemplates)
{
    // Needs no wait for a source, as the text is a template and is there at once.
    ProcedureBuilder* procedure = newProcedure(m_session, m_host);
    EXPECT_EQ(procedure->windowTitle(), QStringLiteral("Procedure Builder"));
    EXPECT_EQ(procedure->objectKind(), QStringLiteral("Procedures"));
    EXPECT_TRUE(procedure->editMode());
    EXPECT_TRUE(procedure->fraSQL()->sySQLEdit()->text().contains(
        QStringLiteral("CREATE PROCEDURE `new_procedure`")));
    compile(*procedure);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // Before the compile the title is the general one. Afterwards it is the name of the object
    // that was created, while the kind stays the same.
    EXPECT_EQ(procedure->windowTitle(), QStringLiteral("new_procedure"));
    EXPECT_EQ(procedure->objectKind(), QStringLiteral("Procedures"));
    EXPECT_FALSE(
        showCreate(QStringLiteral("Procedures"), QStringLiteral("new_procedure")).isEmpty());

    // Files dropped on the source are added at its end.
    QTemporaryDir files;
    QFile piece(files.filePath(QStringLiteral("piece.sql")));
    ASSERT_TRUE(piece.open(QIODevice::WriteOnly));
    piece.write("-- dropped text\n");
    // Closed before the drop, so that the text is written to disk when the builder reads it.
    piece.close();
    // The check below expects a line break before the added text, so it starts on a line of its
    // own and does not join the last line of the source.
    procedure->dropFiles({piece.fileName()});
    EXPECT_TRUE(
        procedure->fraSQL()->sySQLEdit()->text().endsWith(QStringLiteral("\n-- dropped text\n")));

    ProcedureBuilder* function = newFunction(m_session, m_host);
    compile(*function);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(function->windowTitle(), QStringLiteral("my_function"));
    // The template's function takes one argument and returns 0 for it. Calling it by its qualified
    // name proves that it was created in the test's database.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT %1.my_function(5)").arg(db::quoteIdentifier(m_db->name()))),
        QStringList{QStringLiteral("0")});
}

TEST_F(RoutineWindows, ClosingAModifiedSourceAsksToSave)
{
    ProcedureBuilder* builder = newProcedure(m_session, m_host);
    // Opening a builder switched the shared actions on; the end of the test checks that closing
    // the last one switches them off.
    EXPECT_TRUE(m_host.editorActions);
    builder->fraSQL()->sySQLEdit()->insert(QStringLiteral("-- more\n"));
    EXPECT_EQ(builder->panelText(0), QStringLiteral("Modified"));
    QStringList questions;
    // The handler reads this by reference when the question appears, so one handler gives Cancel
    // the first time and No the second.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    DialogDriver driver;
    driver.on(QStringLiteral("Procedure Builder"), [&](QDialog* d) {
        auto* box = static_cast<QMessageBox*>(d);
        questions.append(box->text());
        box->button(answer)->click();
    });
    // value(0) gives null for an empty list instead of failing, and the next line stops the test
    // on it.
    QMdiSubWindow* sub = m_host.documentArea()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    sub->close();
    ASSERT_TRUE(waitUntil([&] { return !questions.isEmpty(); }));
    // Compared letter by letter, with both spaces before the name. It also shows that the question
    // came once.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Save editor to  'Procedure Builder'?")});
    // Cancel must keep the window, and the text in it, open.
    EXPECT_EQ(m_host.documentArea()->subWindowList().size(), 1);

    answer = QMessageBox::No;
    sub->close();
    // Waited for because a closed sub-window may leave the area only when events are handled
    // again.
    EXPECT_TRUE(waitUntil([&] { return m_host.documentArea()->subWindowList().isEmpty(); }));
    // The second close asked again: the earlier Cancel did not clear the modified state.
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(m_host.editorActions);
}

TEST_F(RoutineWindows, WithoutDropObjectAnExistingRoutineIsRefused)
{
    // Written before the builder opens, which takes the setting up as its dropObject().
    session::writeOptionBool(session::opt::DropObject, false);
    m_db->exec(QStringLiteral("CREATE PROCEDURE kept() SELECT 1"));
    ProcedureBuilder* builder =
        openBuilder(QStringLiteral("kept"), QStringLiteral("Procedures"), m_db->name(), true);
    EXPECT_FALSE(builder->dropObject());
    const QString before = showCreate(QStringLiteral("Procedures"), QStringLiteral("kept"));
    // A copy, since replace() in the next statement changes it in place.
    QString text = builder->fraSQL()->sySQLEdit()->text();
    setEditorText(*builder, text.replace(QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2")));
    compile(*builder);
    // Without leave to replace, the server refuses to create a routine that exists. That gives one
    // message, and the source on the server stays at SELECT 1.
    EXPECT_EQ(m_errors.size(), 1);
    EXPECT_EQ(showCreate(QStringLiteral("Procedures"), QStringLiteral("kept")), before);
}

TEST_F(RoutineWindows, RenameAsksTheNewNameForRoutinesAndViews)
{
    m_db->execAll({QStringLiteral("CREATE PROCEDURE p_old() SELECT 1"),
                   QStringLiteral("CREATE VIEW v_old AS SELECT id FROM items")});
    struct Case
    {
        const char* kind;
        const char* name;
        const char* newName;
        // A query for the names in the database, where %1 takes the quoted schema name. Routines
        // and views are listed in different tables, so each case brings its own.
        const char* check;
    };
    for (const Case& c :
         {Case{"Procedures", "p_old", "p `new';",
               "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1"},
          Case{"Views", "v_old", "v `new';",
               "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = %1"}}) {
        // Made anew for each case, so that the handler for one old name is gone before the next
        // rename asks its question.
        DialogDriver driver;
        driver.on(QStringLiteral("Rename ") + QLatin1String(c.name), [&](QDialog* d) {
            auto* dialog = static_cast<QInputDialog*>(d);
            // The question starts with the old name filled in, so a user can change a part of it.
            EXPECT_EQ(dialog->textValue(), QLatin1String(c.name));
            dialog->setTextValue(QString::fromUtf8(c.newName));
            dialog->accept();
        });
        // The server renames in the background; the caller hears of it once it answered.
        bool renamed = false;
        renameObjectAsked(m_session, &m_host, QString::fromLatin1(c.kind), m_db->name(),
                          QString::fromLatin1(c.name), [&] { renamed = true; });
        EXPECT_TRUE(waitUntil([&] { return renamed; }));
        // Exactly one row with the new name: the old object is gone as well, and no copy is left
        // beside the new one.
        EXPECT_EQ(rows(QString::fromLatin1(c.check).arg(literal(m_db->name()))),
                  QStringList{QString::fromUtf8(c.newName)});
    }
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

// The rename question judges what the renaming account may give on the routine's database as
// the server does: a grant on a name pattern (escaped or bare wildcards) covers it, a grant on
// the database's own name wins over a pattern, and the roles the account has on count. The
// routine's grants are read once, and go with the routine where the account may give them.
TEST_F(RoutineWindows, RenameJudgesPatternAndRoleGrants)
{
    db::Connection& admin = m_db->admin();
    const QString database = m_db->name();
    // In a grant on a database an underscore is a wildcard for one character, and "\_" stands for
    // the underscore itself: a_b is written a\_b. The copy is needed because replace() would
    // otherwise have to change the constant name.
    const QString escapedName =
        db::quoteIdentifier(QString(database).replace(QLatin1Char('_'), QStringLiteral("\\_")));
    // Takes the part before the first underscore and adds '%', so a database a_b is covered by the
    // pattern `a%`.
    const QString barePattern = db::quoteIdentifier(database.section(u'_', 0, 1) + u'%');
    // Accounts and roles belong to the whole server and not to a database. The process id keeps
    // test programs that run side by side from using the same names.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString grantee =
        admin.quoteString(QStringLiteral("g'\\") + pid) + QStringLiteral("@'%'");
    // The quote, the backslash and the character outside ASCII have to survive being read in a
    // session that uses gbk and NO_BACKSLASH_ESCAPES.
    const QString role = db::quoteIdentifier(QStringLiteral("rr'\\角") + pid);
    const QString routinePrivileges = QStringLiteral("CREATE ROUTINE, ALTER ROUTINE, EXECUTE");
    admin.execute(QStringLiteral("CREATE USER ") + grantee);
    admin.execute(QStringLiteral("CREATE ROLE ") + role);
    struct Drop
    {
        db::Connection& admin;
        QString grantee, role;
        // Runs on every way out of the test, also when an ASSERT returns early. It still happens
        // before TearDown releases the database object that owns the admin connection.
        ~Drop()
        {
            admin.execute(QStringLiteral("DROP USER IF EXISTS ") + grantee);
            admin.execute(QStringLiteral("DROP ROLE IF EXISTS ") + role);
        }
    } drop{admin, grantee, role};
    // The role may pass these privileges on. An account that holds nothing but this role therefore
    // has to be judged by the role's grant.
    admin.execute(QStringLiteral("GRANT %1 ON %2.* TO %3 WITH GRANT OPTION")
                      .arg(routinePrivileges, db::quoteIdentifier(database), role));

    struct Case
    {
        const char* procedure;
        QStringList grants; // %1: the renaming account
        // Whether the question must say that the account may not give the routine's grants again
        // under the new name.
        bool warned;
    };
    // The arg() overload with several values fills all places in one pass, so the text "%1" given
    // as the last value is not filled in itself. It stays as the place for the account, which is
    // known only inside the loop: "... TO %3 ..." becomes "... TO %1 ...".
    const QString withGrantOption = QStringLiteral("GRANT %1 ON %2.* TO %3 WITH GRANT OPTION");
    // The first two give the privileges through a pattern with the right to pass them on. In
    // p_own_wins the entry for the exact name lacks that right and hides the pattern that has it,
    // so a warning is due. In p_role the right comes only through a role that is on by default.
    const Case cases[] = {
        {"p_escaped",
         {withGrantOption.arg(routinePrivileges, escapedName, QStringLiteral("%1"))},
         false},
        {"p_bare",
         {withGrantOption.arg(routinePrivileges, barePattern, QStringLiteral("%1"))},
         false},
        {"p_own_wins",
         {withGrantOption.arg(routinePrivileges, barePattern, QStringLiteral("%1")),
          QStringLiteral("GRANT %1 ON %2.* TO %3")
              .arg(routinePrivileges, db::quoteIdentifier(database), QStringLiteral("%1"))},
         true},
        {"p_role",
         {QStringLiteral("GRANT %1 TO %2").arg(role, QStringLiteral("%1")),
          QStringLiteral("SET DEFAULT ROLE %1 FOR %2").arg(role, QStringLiteral("%1"))},
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        const QString name = QString::fromLatin1(c.procedure);
        const QString newName = name + QStringLiteral(" new'\\");
        // A new account for each case, numbered by n, so that the grants of one case cannot help
        // the next.
        OwnAccount renaming(admin, QStringLiteral("ren'\\%1_").arg(++n));
        // Its own routine: the rename makes it again under the same definer.
        m_db->execAll({QStringLiteral("CREATE DEFINER = %1 PROCEDURE %2() SELECT 1")
                           .arg(renaming.account(), name),
                       QStringLiteral("GRANT EXECUTE, ALTER ROUTINE ON PROCEDURE %1 TO %2")
                           .arg(db::quoteQualified(database, name), grantee)});
        // Lets the account read the server's grant tables, where the rename looks up who holds
        // privileges on the routine.
        admin.execute(QStringLiteral("GRANT SELECT ON mysql.* TO ") + renaming.account());
        for (const QString& grant : c.grants)
            admin.execute(grant.arg(renaming.account()));
        // The session belongs to the account object and is valid only as long as that exists,
        // which is to the end of this round.
        session::Session& session = renaming.open(database);
        {
            // The session's own settings, which the reads beside it take over.
            sqledit::SqlEditorWindow editor(session, nullptr);
            for (const char* sql :
                 {"SET NAMES gbk", "SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES'"}) {
                editor.fraSQL()->sySQLEdit()->setText(QString::fromLatin1(sql));
                editor.findChild<QAction*>(QStringLiteral("actRun"))->trigger();
                ASSERT_TRUE(waitUntil([&editor] { return !editor.isRunning(); }));
            }
        }
        QString question;
        DialogDriver driver;
        driver.on(QStringLiteral("Rename ") + name, [&](QDialog* d) {
            auto* dialog = static_cast<QInputDialog*>(d);
            question = dialog->labelText();
            dialog->setTextValue(newName);
            dialog->accept();
        });
        bool renamed = false;
        renameObjectAsked(session, &m_host, QStringLiteral("Procedures"), database, name,
                          [&] { renamed = true; });
        // Ends on an error as well as on success, so a refused rename is reported at once with its
        // message and not after the whole waiting time.
        ASSERT_TRUE(waitUntil([&] { return renamed || !renaming.errors.isEmpty(); }));
        EXPECT_TRUE(renaming.errors.isEmpty()) << renaming.errors.join(u'\n').toStdString();
        EXPECT_EQ(question.contains(QStringLiteral("may not grant")), c.warned)
            << question.toStdString();
        // The rename's reads, not the test's own.
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE thread_id <> "
                                      "CONNECTION_ID() AND argument LIKE '%FROM mysql.procs_priv%' "
                                      "AND argument LIKE %1")
                           .arg(literal(QLatin1Char('%') + database + QStringLiteral("%'") + name +
                                        QLatin1Char('%')))),
                  QStringList{QStringLiteral("1")});
        // The pattern matches the old name and the new one, so a grant left on the old routine
        // would show as an extra row. With the right to pass grants on, the one row carries the
        // new name and both privileges. In the warned case there is none: the grant went with the
        // old routine and could not be given again.
        EXPECT_EQ(rows(QStringLiteral("SELECT Routine_name, Proc_priv FROM mysql.procs_priv WHERE "
                                      "Db = %1 AND User = %2 AND Routine_name LIKE %3")
                           .arg(literal(database), literal(QStringLiteral("g'\\") + pid),
                                literal(name + u'%'))),
                  c.warned ? QStringList()
                           : QStringList{newName + QStringLiteral("|Execute,Alter Routine")});
    }
}

// --- new view ---

TEST_F(RoutineWindows, NewViewWithAHostileName)
{
    // Pasted in without quoting, the backquote would end the identifier and the DROP would take
    // the items table with it.
    const QString name = QStringLiteral("v`; DROP TABLE items; -- 'x\"");
    DialogDriver driver;
    QString source;
    driver.on(QStringLiteral("New View"), [&](QDialog* d) {
        auto* dialog = static_cast<ViewDialog*>(d);
        dialog->edName()->setText(name);
        dialog->synMemo()->setText(QStringLiteral("select id, qty from items"));
        // Index 1 is the page with the statement. Going there builds it from the name and the
        // query entered before, so the text is read only after the switch.
        dialog->pacoView()->setCurrentIndex(1);
        source = dialog->fraSQL()->sySQLEdit()->text();
        dialog->btnOk()->click();
    });
    // Blocks while the dialog is open, which is why the handler had to be registered beforehand.
    // The return value is the dialog's result.
    EXPECT_EQ(ViewDialog::run(m_session, &m_host), QDialog::Accepted);
    EXPECT_EQ(source, QStringLiteral("CREATE VIEW ") + db::quoteIdentifier(name) +
                          QStringLiteral(" AS \nselect id, qty from items"));
    // The server stored the name character for character, including the part that looks like a
    // statement.
    EXPECT_EQ(rows(QStringLiteral("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE "
                                  "TABLE_SCHEMA = %1")
                       .arg(literal(m_db->name()))),
              QStringList{name});
    // The count is 0 because nothing was inserted. What matters is that the query works at all,
    // which it would not if the table had been dropped.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM items")), QStringList{QStringLiteral("0")});
    m_session.connection().execute(QStringLiteral("DROP VIEW ") +
                                   db::quoteQualified(m_db->name(), name));
    EXPECT_TRUE(
        rows(QStringLiteral("SELECT 1 FROM information_schema.VIEWS WHERE TABLE_SCHEMA = %1")
                 .arg(literal(m_db->name())))
            .isEmpty());
}

TEST_F(RoutineWindows, NewViewRefusedStaysOpen)
{
    DialogDriver driver;
    bool stayedOpen = false;
    driver.on(QStringLiteral("New View"), [&](QDialog* d) {
        auto* dialog = static_cast<ViewDialog*>(d);
        dialog->synMemo()->setText(QStringLiteral("select * from items"));
        dialog->btnOk()->click();
        // OK being enabled again is the sign that the attempt is over; the state read before that
        // would say nothing about the refusal.
        ASSERT_TRUE(waitUntil([dialog] { return dialog->btnOk()->isEnabled(); }));
        // Checks the result as well as the visibility, since a dialog that was accepted is about
        // to close.
        stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        // The dialog stays open after a refusal, so it has to be closed here for run() to return.
        dialog->reject();
    });
    EXPECT_EQ(ViewDialog::run(m_session, &m_host), QDialog::Rejected);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(m_errors.size(), 1);
}

// --- new trigger ---

// A database typed into the list (not picked from it) gets its own tables before OK creates the
// trigger on one of them.
TEST_F(RoutineWindows, NewTriggerInATypedDatabase)
{
    TestDatabase other(QStringLiteral("routines_typed"));
    other.exec(QStringLiteral("CREATE TABLE `only here` (id INT, qty INT)"));
    DialogDriver driver;
    QStringList tablesAfterTyping;
    driver.on(QStringLiteral("New Trigger"), [&](QDialog* d) {
        auto* dialog = static_cast<TriggerDialog*>(d);
        // The lists are read in the background after the dialog appears, and a database typed
        // before they arrive could be overwritten by them.
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        QLineEdit* typed = dialog->cobodb()->lineEdit();
        typed->setFocus();
        // The field already holds a database name. Selecting it makes the typed characters replace
        // it rather than add to it.
        typed->selectAll();
        // Sends key events as a keyboard does, so the name arrives as typed text and not as a
        // choice from the list.
        QTest::keyClicks(typed, other.name());
        dialog->edName()->setText(QStringLiteral("typed_trg"));
        dialog->cobotrgtime()->setCurrentText(QStringLiteral("BEFORE"));
        dialog->cobotrgEvent()->setCurrentText(QStringLiteral("INSERT"));
        dialog->synMemo()->setText(QStringLiteral("SET NEW.qty = 3"));
        // OK straight after typing: the list is read first, and nothing is created yet.
        dialog->btnOk()->click();
        // The first OK only started the read of the typed database's tables. The dialog must still
        // be open, and the second OK below then creates the trigger.
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        for (int i = 0; i < dialog->coboTable()->count(); ++i)
            tablesAfterTyping.append(dialog->coboTable()->itemText(i));
        EXPECT_TRUE(dialog->isVisible());
        dialog->btnOk()->click();
    });
    EXPECT_EQ(TriggerDialog::run(m_session, &m_host), QDialog::Accepted);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // Exactly the one table of the typed database. The items table, from the database first shown,
    // must no longer be offered.
    EXPECT_EQ(tablesAfterTyping, QStringList{QStringLiteral("only here")});
    EXPECT_EQ(rows(QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM "
                                  "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1")
                       .arg(literal(other.name()))),
              QStringList{QStringLiteral("typed_trg|only here")});
}

TEST_F(RoutineWindows, NewTriggerInTheChosenDatabase)
{
    TestDatabase other(QStringLiteral("routines_trg"));
    // Two tables and a view: the view is there to show that it is not offered, and the names with
    // spaces to show that they are quoted.
    other.execAll({QStringLiteral("CREATE TABLE `a t` (id INT, qty INT)"),
                   QStringLiteral("CREATE TABLE zz (id INT)"),
                   QStringLiteral("CREATE VIEW `b view` AS SELECT id FROM zz")});
    const QString name = QStringLiteral("t`rg 'x\"; y");
    DialogDriver driver;
    QStringList firstTables;
    QString source;
    driver.on(QStringLiteral("New Trigger"), [&](QDialog* d) {
        auto* dialog = static_cast<TriggerDialog*>(d);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        // The dialog starts with the session's current database and lists its tables.
        EXPECT_EQ(dialog->cobodb()->currentText(), m_db->name());
        for (int i = 0; i < dialog->coboTable()->count(); ++i)
            firstTables.append(dialog->coboTable()->itemText(i));
        EXPECT_EQ(dialog->cobotrgtime()->currentText(), QString());
        // Another database: its tables, the first one chosen.
        const int index = dialog->cobodb()->findText(other.name());
        dialog->cobodb()->setCurrentIndex(index);
        // Qt emits activated() only when the user picks an entry, not for setCurrentIndex(), so
        // the test emits it to act as the user's choice.
        emit dialog->cobodb()->activated(index);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        // The list was replaced and its first entry chosen. It counts two, `a t` and zz, because a
        // trigger of this kind belongs to a table and the view is left out.
        EXPECT_EQ(dialog->coboTable()->currentText(), QStringLiteral("a t"));
        EXPECT_EQ(dialog->coboTable()->count(), 2);
        dialog->edName()->setText(name);
        dialog->cobotrgtime()->setCurrentText(QStringLiteral("BEFORE"));
        dialog->cobotrgEvent()->setCurrentText(QStringLiteral("INSERT"));
        dialog->synMemo()->setText(QStringLiteral("SET NEW.qty = 0"));
        // Switching to the page with the statement builds it from the fields, so all of them are
        // filled in before.
        dialog->pacoTrg()->setCurrentIndex(1);
        source = dialog->fraSQL()->sySQLEdit()->text();
        dialog->btnOk()->click();
    });
    EXPECT_EQ(TriggerDialog::run(m_session, &m_host), QDialog::Accepted);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(firstTables, QStringList{QStringLiteral("items")});
    // Compared line by line, including the leading and trailing spaces. Trigger and table are both
    // qualified, since the chosen database is not the session's current one.
    EXPECT_EQ(source.split(QLatin1Char('\n')),
              (QStringList{
                  QStringLiteral("CREATE TRIGGER ") + db::quoteQualified(other.name(), name) +
                      QStringLiteral(" BEFORE INSERT"),
                  QStringLiteral(" ON ") + db::quoteQualified(other.name(), QStringLiteral("a t")),
                  QStringLiteral(" FOR EACH ROW "), QStringLiteral("SET NEW.qty = 0")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM "
                                  "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1")
                       .arg(literal(other.name()))),
              QStringList{name + QStringLiteral("|a t")});
    // 5 goes in and 0 comes out, so the trigger is not only stored but runs for this table.
    other.exec(QStringLiteral("INSERT INTO `a t` VALUES (1, 5)"));
    EXPECT_EQ(queryRows(other.admin(), QStringLiteral("SELECT qty FROM `a t`")),
              QStringList{QStringLiteral("0")});

    // Edited in the builder and dropped by its qualified name.
    ProcedureBuilder* builder = openBuilder(name, QStringLiteral("Triggers"), other.name(), true);
    QString text = builder->fraSQL()->sySQLEdit()->text();
    setEditorText(*builder, text.replace(QStringLiteral("qty = 0"), QStringLiteral("qty = 9")));
    compile(*builder);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // A second row under a new id shows the edited trigger at work: 5 becomes 9, while the first
    // row keeps its 0.
    other.exec(QStringLiteral("INSERT INTO `a t` VALUES (2, 5)"));
    EXPECT_EQ(queryRows(other.admin(), QStringLiteral("SELECT qty FROM `a t` WHERE id = 2")),
              QStringList{QStringLiteral("9")});
    m_session.connection().execute(dropStatement(QStringLiteral("Triggers"), other.name(), name));
    EXPECT_TRUE(rows(QStringLiteral("SELECT 1 FROM information_schema.TRIGGERS WHERE "
                                    "TRIGGER_SCHEMA = %1")
                         .arg(literal(other.name())))
                    .isEmpty());
}

// --- UDF manager ---

class UdfWindows : public RoutineWindows
{
protected:
    void TearDown() override
    {
        // Has to run before the base TearDown releases m_db, and m_db is null when SetUp stopped
        // early. m_udfNames goes into the IN list as it is, so it must hold quoted names separated
        // by commas.
        if (m_db)
            m_db->exec(QStringLiteral("DELETE FROM mysql.func WHERE name IN (%1)").arg(m_udfNames));
        RoutineWindows::TearDown();
    }
    // The functions this test may leave in mysql.func (tests run side by side: each cleans its
    // own).
    QString m_udfNames = QStringLiteral("'calvenor_udf`x'");
};

TEST_F(UdfWindows, NewFunctionStatementAndMissingLibrary)
{
    DialogDriver driver;
    // Both flags start at the value that fails the checks below, so a handler that never ran
    // cannot pass for a good result.
    bool okAtOpen = true;
    bool stayedOpen = false;
    QString source;
    driver.on(QStringLiteral("UDF manager"), [&](QDialog* d) {
        auto* dialog = static_cast<UdfManager*>(d);
        // Read before anything is filled in: OK is off on the empty form and has to be on by the
        // time it is clicked, since a click on a disabled button does nothing.
        okAtOpen = dialog->btnOK()->isEnabled();
        dialog->edName()->setText(QStringLiteral("calvenor_udf`x"));
        // A full path, of which only the last part may reach the statement: the server takes a
        // library name without a directory. The quote in it has to be escaped.
        dialog->rxFilename()->setText(QStringLiteral("/opt/libs/no_such'udf.so"));
        dialog->coboretuns()->setCurrentIndex(2);
        dialog->pacoUDF()->setCurrentIndex(1);
        source = dialog->fraSQL()->sySQLEdit()->text();
        dialog->btnOK()->click();
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isRunning(); }));
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_EQ(UdfManager::run(m_session, &m_host), QDialog::Rejected);
    EXPECT_FALSE(okAtOpen);
    EXPECT_TRUE(stayedOpen);
    // After C++ unescaping the name's backquote is doubled and the library reads
    // 'no_such\'udf.so'. Index 2 of the return types gives INTEGER.
    const QString statement = QStringLiteral(
        "CREATE FUNCTION `calvenor_udf``x` RETURNS INTEGER SONAME 'no_such\\'udf.so'");
    EXPECT_EQ(source, statement);
    // The statement shown on the page and the one the server received are the same text.
    EXPECT_TRUE(sent().contains(statement)) << sent().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("no_such'udf.so")))
        << m_errors.first().toStdString();
}

// An account that may not read the server's functions is told so, never shown an empty form.
TEST_F(UdfWindows, AFunctionThatCannotBeReadShowsTheError)
{
    test::OwnAccount own(m_db->admin(), QStringLiteral("calv_udf"));
    DialogDriver driver;
    // Starts true, so the check below fails unless the handler ran and found OK disabled.
    bool okEnabled = true;
    driver.on(QStringLiteral("UDF manager"), [&](QDialog* d) {
        auto* dialog = static_cast<UdfManager*>(d);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        // With OK off, the fields that could not be filled cannot be sent as a new definition.
        okEnabled = dialog->btnOK()->isEnabled();
        dialog->reject();
    });
    UdfManager::run(own.open(), &m_host, QStringLiteral("calvenor_udf_agg"));
    EXPECT_FALSE(okEnabled);
    ASSERT_EQ(own.errors.size(), 1);
    // 1142 is the server's code for a command denied on a table, so it is the server's own refusal
    // that reaches the user.
    EXPECT_TRUE(own.errors.first().contains(QLatin1String("1142")))
        << own.errors.first().toStdString();
}

TEST_F(UdfWindows, ExistingFunctionIsLoadedAndReplaced)
{
    struct Run
    {
        // Stands in for the server's ability to replace a function in one statement; the dialog is
        // told through setUseOrReplace().
        bool orReplace;
        // Empty keeps the name that was loaded.
        QString newName;
    };
    m_udfNames = QStringLiteral("'calvenor_udf_agg', 'calvenor_udf_new'");
    for (const Run& run : {Run{false, QString()}, Run{true, QStringLiteral("calvenor_udf_new")},
                           Run{true, QString()}}) {
        // Runs for each case, so each starts from the same row. The row is written straight into
        // mysql.func, which needs no library, and the dialog reads its fields from there. The
        // return type 2 is the one shown as Integer.
        m_db->execAll({QStringLiteral("DELETE FROM mysql.func WHERE name IN "
                                      "('calvenor_udf_agg', 'calvenor_udf_new')"),
                       QStringLiteral("INSERT INTO mysql.func (name, ret, dl, type) VALUES "
                                      "('calvenor_udf_agg', 2, 'udf_example.so', 'aggregate')")});
        m_errors.clear();
        DialogDriver driver;
        driver.on(QStringLiteral("UDF manager"), [&](QDialog* d) {
            auto* dialog = static_cast<UdfManager*>(d);
            ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
            EXPECT_EQ(dialog->edName()->text(), QStringLiteral("calvenor_udf_agg"));
            EXPECT_EQ(dialog->rxFilename()->text(), QStringLiteral("udf_example.so"));
            EXPECT_EQ(dialog->coboretuns()->currentText(), QStringLiteral("Integer"));
            EXPECT_TRUE(dialog->chkAggrgate()->isChecked());
            EXPECT_TRUE(dialog->btnOK()->isEnabled());
            // Set after loading and before OK, so that it overrides what the dialog found out
            // about the server.
            dialog->setUseOrReplace(run.orReplace);
            if (!run.newName.isEmpty())
                dialog->edName()->setText(run.newName);
            dialog->btnOK()->click();
            ASSERT_TRUE(waitUntil([dialog] { return !dialog->isRunning(); }));
            dialog->reject();
        });
        const unsigned long thread = m_session.connection().threadId();
        // The session's log keeps the statements of earlier rounds, so the position before this
        // round is remembered and the part up to it cut off below.
        const int before = loggedStatements(thread).size();
        UdfManager::run(m_session, &m_host, QStringLiteral("calvenor_udf_agg"));
        const QStringList log = loggedStatements(thread).mid(before);
        // Anchored at the start, so only statements that are themselves a CREATE or DROP count and
        // not ones that mention the words.
        const QStringList ddl = log.filter(QRegularExpression(QStringLiteral("^(CREATE|DROP)")));
        if (!run.newName.isEmpty()) {
            // The new one first; it fails (no library), so the old one is not dropped.
            EXPECT_EQ(ddl, QStringList{QStringLiteral("CREATE AGGREGATE FUNCTION "
                                                      "`calvenor_udf_new` RETURNS INTEGER SONAME "
                                                      "'udf_example.so'")});
        } else if (run.orReplace) {
            EXPECT_EQ(ddl, QStringList{QStringLiteral("CREATE OR REPLACE AGGREGATE FUNCTION "
                                                      "`calvenor_udf_agg` RETURNS INTEGER SONAME "
                                                      "'udf_example.so'")});
        } else {
            // Dropped first where the server cannot replace, and created only after that.
            ASSERT_FALSE(ddl.isEmpty());
            EXPECT_EQ(ddl.first(), QStringLiteral("DROP FUNCTION `calvenor_udf_agg`"));
            // Two courses are accepted. If the DROP is refused, it is the only statement, and no
            // CREATE may follow. If it succeeds, exactly one CREATE follows, without OR REPLACE.
            EXPECT_TRUE(ddl.size() == 1 ||
                        ddl.mid(1) == QStringList{QStringLiteral(
                                          "CREATE AGGREGATE FUNCTION `calvenor_udf_agg` RETURNS "
                                          "INTEGER SONAME 'udf_example.so'")})
                << ddl.join(QLatin1Char('\n')).toStdString();
        }
        // Each of the three courses ends at its first failing statement, so there is one message
        // and not a series.
        EXPECT_EQ(m_errors.size(), 1);
    }
}

// --- clone object ---

TEST_F(RoutineWindows, CloneKeepsColumnsAndDataThatHoldTheTableName)
{
    // The table's name is also a column's name, the start of another one's and a part of the data,
    // in capitals once too. A clone that replaced the name as text would damage at least one of
    // these.
    m_db->execAll({QStringLiteral("CREATE TABLE tbl (tbl_id INT PRIMARY KEY, tbl VARCHAR(40), "
                                  "note TEXT)"),
                   QStringLiteral("INSERT INTO tbl VALUES (1, 'tbl', 'in tbl we trust'), "
                                  "(2, 'xtblx', NULL), (3, 'TBL', 'tbl;tbl')")});
    DialogDriver driver;
    driver.on(QStringLiteral("Clone object"), [&](QDialog* d) {
        auto* dialog = static_cast<CloneObjectDialog*>(d);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        QTreeWidget* list = dialog->fraListView();
        // Matches the whole name, so an entry that merely contains "tbl" is not found, and exactly
        // one must remain.
        const auto found = list->findItems(QStringLiteral("tbl"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Choosing the entry is what proposes the new name, the old one with "_new" added, which
        // is checked next.
        list->setCurrentItem(found.first());
        EXPECT_EQ(dialog->ednewname()->text(), QStringLiteral("tbl_new"));
        EXPECT_TRUE(dialog->chkdata()->isChecked());
        dialog->btnOk()->click();
    });
    EXPECT_EQ(CloneObjectDialog::run(m_session, &m_host), QDialog::Accepted);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    const QString columns = QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM "
                                           "information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 "
                                           "AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION");
    // Compares names and types in their order, so a renamed tbl_id or tbl column would show here.
    EXPECT_EQ(rows(columns.arg(literal(m_db->name()), literal(QStringLiteral("tbl_new")))),
              rows(columns.arg(literal(m_db->name()), literal(QStringLiteral("tbl")))));
    const QStringList sums = rows(QStringLiteral("CHECKSUM TABLE tbl, tbl_new"));
    ASSERT_EQ(sums.size(), 2);
    // Field 0 is the table's name, which differs between the two rows; the checksum follows from
    // field 1 on.
    EXPECT_EQ(sums[0].section(QLatin1Char('|'), 1), sums[1].section(QLatin1Char('|'), 1));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM tbl_new ORDER BY tbl_id")),
              rows(QStringLiteral("SELECT * FROM tbl ORDER BY tbl_id")));
}

// Every stored column comes over, an invisible one too, and generated ones are computed again:
// the copy's extended checksum is the original's.
TEST_F(RoutineWindows, CloneCopiesInvisibleAndSkipsGeneratedColumns)
{
    // Values that are easily lost: hidden has a default of 5 but holds 42 and 43, and the BLOB has
    // a zero byte, 0xFF and a quote (0x27). The two computed columns cannot be given values, so a
    // copy has to leave them out and name the others. The second row is mostly NULL.
    m_db->execAll({QStringLiteral("CREATE TABLE wide (id INT PRIMARY KEY, hidden INT INVISIBLE "
                                  "DEFAULT 5, flags BIT(5), doc JSON, pic BLOB, "
                                  "twice INT AS (id * 2) VIRTUAL, label VARCHAR(20) AS "
                                  "(CONCAT('n', id)) STORED, `a``b` TEXT)"),
                   QStringLiteral("INSERT INTO wide (id, hidden, flags, doc, pic, `a``b`) VALUES "
                                  "(1, 42, b'10101', '{\"k\": [1, 2]}', x'00ff27', 'x'), "
                                  "(2, 43, NULL, NULL, NULL, NULL)")});
    DialogDriver driver;
    driver.on(QStringLiteral("Clone object"), [&](QDialog* d) {
        auto* dialog = static_cast<CloneObjectDialog*>(d);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        QTreeWidget* list = dialog->fraListView();
        list->setCurrentItem(list->findItems(QStringLiteral("wide"), Qt::MatchExactly).value(0));
        dialog->btnOk()->click();
        // A refused copy leaves the dialog open with the server's message.
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isRunning(); }));
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(CloneObjectDialog::run(m_session, &m_host), QDialog::Accepted);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
    // EXTENDED makes the server go through the rows to work out the sum.
    const QStringList sums = rows(QStringLiteral("CHECKSUM TABLE wide, wide_new EXTENDED"));
    ASSERT_EQ(sums.size(), 2);
    EXPECT_EQ(sums[0].section(QLatin1Char('|'), 1), sums[1].section(QLatin1Char('|'), 1));
    // Names the column because SELECT * leaves out an invisible one. A copy that missed it would
    // show the default: "1|5" instead of "1|42".
    EXPECT_EQ(rows(QStringLiteral("SELECT id, hidden FROM wide_new ORDER BY id")),
              (QStringList{QStringLiteral("1|42"), QStringLiteral("2|43")}));
}

TEST_F(RoutineWindows, CloneUnderAHostileNameAndStructureOnly)
{
    m_db->execAll({QStringLiteral("CREATE TABLE src (id INT)"),
                   QStringLiteral("INSERT INTO src VALUES (1), (2)")});
    // Both a name to be quoted and a trap: without quoting, the DROP would remove the table being
    // cloned.
    const QString name = QStringLiteral("x`; DROP TABLE src; --");
    const auto tableCount = [this] {
        return rows(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                   "TABLE_SCHEMA = %1")
                        .arg(literal(m_db->name())))
            .value(0)
            .toInt();
    };
    // Counted before the clone, so that the check needs only the difference and not the number of
    // tables SetUp made.
    const int before = tableCount();
    {
        // The block ends this driver before the second one below is registered for the same title.
        DialogDriver driver;
        driver.on(QStringLiteral("Clone object"), [&](QDialog* d) {
            auto* dialog = static_cast<CloneObjectDialog*>(d);
            ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
            dialog->fraListView()->setCurrentItem(
                dialog->fraListView()->findItems(QStringLiteral("src"), Qt::MatchExactly).value(0));
            dialog->ednewname()->setText(name);
            // With the data box off only the structure is copied, which is why the new table must
            // be empty below.
            dialog->chkdata()->setChecked(false);
            dialog->btnOk()->click();
            waitUntil([dialog] { return !dialog->isRunning(); });
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_EQ(CloneObjectDialog::run(m_session, &m_host), QDialog::Accepted);
    }
    // Exactly one more: the clone was made under the whole name, and the table named in it was not
    // dropped.
    EXPECT_EQ(tableCount(), before + 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM ") + db::quoteIdentifier(name)),
              QStringList{QStringLiteral("0")});
    // The source still has both of its rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM src")), QStringList{QStringLiteral("2")});

    // The same name again: the server's message, the dialog stays open.
    bool stayedOpen = false;
    DialogDriver again;
    again.on(QStringLiteral("Clone object"), [&](QDialog* d) {
        auto* dialog = static_cast<CloneObjectDialog*>(d);
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isLoading(); }));
        dialog->fraListView()->setCurrentItem(
            dialog->fraListView()->findItems(QStringLiteral("src"), Qt::MatchExactly).value(0));
        dialog->ednewname()->setText(name);
        // Now the name is taken, so the server refuses the new table and the dialog has to stay.
        dialog->btnOk()->click();
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->isRunning(); }));
        // Read after the run has ended and before reject(), which would close the dialog in either
        // case.
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    EXPECT_EQ(CloneObjectDialog::run(m_session, &m_host), QDialog::Rejected);
    EXPECT_TRUE(stayedOpen);
    // The first clone left no message, so the one here belongs to the second attempt.
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QStringLiteral("already exists")))
        << m_errors.first().toStdString();
}

} // namespace
