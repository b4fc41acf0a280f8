// Values that windows put into statements, over every character set and sql_mode a session may
// have, also when the user changed them in an SQL editor: each reaches the server as one literal
// holding exactly the value.

#include "MainWindowFixture.h"

#include "admin/AdminTexts.h"
#include "admin/ui/SetPasswordDialog.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "db/TextCodec.h"
#include "session/ProjectStrings.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/ObjectSelectionDialog.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include <unistd.h>

using namespace calvenor;
using calvenor::test::DialogDriver;

namespace {

struct SessionCase
{
    const char* charset;
    const char* mode;
};

void PrintTo(const SessionCase& c, std::ostream* os)
{
    *os << c.charset << " '" << c.mode << "'";
}

class SessionLiterals : public test::MainWindowFixture,
                        public ::testing::WithParamInterface<SessionCase>
{
protected:
    QString charset() const { return QString::fromLatin1(GetParam().charset); }
    QString mode() const { return QString::fromLatin1(GetParam().mode); }

    // A new SQL editor, opened as the user opens one, with text typed into it.
    sqledit::SqlEditorWindow* openEditor(const QString& text)
    {
        m_window->action("actSqlEditor")->trigger();
        QMdiSubWindow* sub = m_window->documentArea()->activeSubWindow();
        auto* editor = sub ? qobject_cast<sqledit::SqlEditorWindow*>(sub->widget()) : nullptr;
        if (editor)
            editor->fraSQL()->sySQLEdit()->setText(text);
        return editor;
    }

    // Runs the editor's text as the user does and waits for the run to end.
    static void run(sqledit::SqlEditorWindow* editor)
    {
        editor->findChild<QAction*>(QStringLiteral("actRun"))->trigger();
        ASSERT_TRUE(test::waitUntil([editor] { return !editor->isRunning(); }));
    }

    static QStringList gridRows(sqledit::SqlEditorWindow* editor)
    {
        QStringList rows;
        QAbstractItemModel* model = editor->resultView()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }

    // The session goes over to the case's character set and sql_mode as the user does it: with
    // statements run in an SQL editor after connecting in another character set.
    void switchInEditor()
    {
        auto* editor = openEditor(QStringLiteral("SET NAMES ") + charset());
        ASSERT_NE(editor, nullptr);
        run(editor);
        editor->fraSQL()->sySQLEdit()->setText(QStringLiteral("SET sql_mode = '%1'").arg(mode()));
        run(editor);
        ASSERT_EQ(test::queryRows(session(), QStringLiteral("SELECT @@character_set_client, "
                                                            "@@sql_mode")),
                  QStringList{charset() + QLatin1Char('|') + mode()});
    }

    // A character of the case's character set whose encoding ends in the back-slash byte, as the
    // server reads it; empty for character sets without one. With `letter`, one that is a letter
    // (the editor takes it as part of a word).
    QString backslashTrailCharacter(bool letter = false)
    {
        const db::TextCodec* codec = db::TextCodec::forCharset(charset());
        if (codec->isUtf8() || charset() == QLatin1String("latin1"))
            return {};
        auto admin = test::connect();
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            const QByteArray pair = QByteArray(1, char(lead)) + '\\';
            const QString ch = codec->decode(pair);
            if (ch.size() != 1 || ch == QChar::ReplacementCharacter || codec->encode(ch) != pair ||
                (letter && !ch[0].isLetter()))
                continue;
            QStringList server;
            try {
                server = test::queryRows(
                    *admin, QStringLiteral("SELECT HEX(CONVERT(_%1 X'%2' USING utf8mb4))")
                                .arg(charset(), QString::fromLatin1(pair.toHex())));
            } catch (const db::DbError&) {
                continue; // no character of the server's
            }
            if (server.value(0) == QString::fromLatin1(ch.toUtf8().toHex().toUpper()))
                return ch;
        }
        return {};
    }

    // Hostile values: each breaks out of a literal escaped for another sql_mode or character
    // set than the session's.
    QStringList hostileValues()
    {
        QStringList values = {
            QStringLiteral("' OR 1=1 -- "),
            QStringLiteral("x\\' OR 1=1 -- "),
            QStringLiteral("C:\\temp`\""),
            QString::fromUtf8("\xc4\x81\\' OR 1=1 -- "),
        };
        const QString trail = backslashTrailCharacter();
        if (!trail.isEmpty())
            values.append(trail + QStringLiteral("' OR 1=1 -- "));
        return values;
    }

    static QString hexOf(const QString& value)
    {
        return QString::fromLatin1(value.toUtf8().toHex().toUpper());
    }
};

// Connected in another character set than the one the case goes over to in an editor.
db::ConnectionParams startParams(const QString& target, const QString& database)
{
    db::ConnectionParams params = test::serverParams();
    params.database = database;
    params.charset =
        target == QLatin1String("utf8mb4") ? QStringLiteral("latin1") : QStringLiteral("utf8mb4");
    return params;
}

} // namespace

TEST_P(SessionLiterals, DropUserDropsTheTickedAccountsAlone)
{
    ASSERT_TRUE(test::connectWindow(*m_window, startParams(charset(), m_database->name())));
    waitForDatabases();
    switchInEditor();
    if (HasFatalFailure())
        return;
    // Under NO_BACKSLASH_ESCAPES, 'p\' -- ' names "p\": the decoy must stay.
    const QString prefix =
        QStringLiteral("dq%1%2%3").arg(getpid()).arg(charset().left(2)).arg(mode().left(2));
    // The server keeps a user name without its trailing blanks: each ends in a letter.
    QStringList targets = {prefix + QStringLiteral("' -- x"),
                           prefix + QStringLiteral("'OR 1=1-- x")};
    if (const QString trail = backslashTrailCharacter(); !trail.isEmpty())
        targets.append(prefix + trail + QStringLiteral("' OR 1=1 -- x"));
    const QStringList decoys = {prefix + QLatin1Char('\\'), prefix + QStringLiteral("keep")};
    db::Connection& admin = m_database->admin();
    for (const QString& user : targets + decoys) {
        admin.execute(QStringLiteral("CREATE USER %1@'localhost'").arg(admin.quoteString(user)));
    }
    const QString mine = QStringLiteral("SELECT User FROM mysql.user WHERE LEFT(User, %1) = %2 "
                                        "ORDER BY User")
                             .arg(prefix.size())
                             .arg(admin.quoteString(prefix));

    DialogDriver driver;
    QStringList offered;
    driver.on(QStringLiteral("Delete Database Users "), [&](QDialog* dialog) {
        auto* selection = qobject_cast<widgets::ObjectSelectionDialog*>(dialog);
        ASSERT_TRUE(test::waitUntil([selection] { return !selection->isLoading(); }));
        auto* list = selection->list();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            const bool target = std::any_of(targets.begin(), targets.end(), [&](const QString& t) {
                return item->text(0) == t || item->text(0).startsWith(t + QLatin1Char('@'));
            });
            item->setCheckState(0, target ? Qt::Checked : Qt::Unchecked);
            if (item->text(0).startsWith(prefix))
                offered.append(item->text(0));
        }
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The question before anything goes names every ticked account and no other.
    QString question;
    driver.on(QStringLiteral("Confirm"), [&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        question = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    m_window->action("actDeleteUser")->trigger();
    EXPECT_EQ(offered.size(), targets.size() + decoys.size()) << offered.join('\n').toStdString();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    QStringList named = question.split(QLatin1Char('\n')).mid(1);
    QStringList accounts;
    for (const QString& user : targets)
        accounts.append(user + QStringLiteral("@localhost"));
    std::sort(named.begin(), named.end());
    std::sort(accounts.begin(), accounts.end());
    EXPECT_EQ(named, accounts) << question.toStdString();

    QStringList left = test::queryRows(admin, mine);
    QStringList expected = decoys;
    std::sort(expected.begin(), expected.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    // One DROP USER per ticked account, on whichever of the session's connections it ran.
    const QStringList sent = test::loggedStatementsHolding(prefix);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const QString& s) {
                                return s.startsWith(QLatin1String("DROP USER"),
                                                    Qt::CaseInsensitive);
                            }),
              targets.size());
    for (const QString& user : targets + decoys)
        admin.execute(
            QStringLiteral("DROP USER IF EXISTS %1@'localhost'").arg(admin.quoteString(user)));
}

TEST_P(SessionLiterals, MacroValueAskedInAnEditorRunIsOneLiteral)
{
    ASSERT_TRUE(test::connectWindow(*m_window, startParams(charset(), m_database->name())));
    waitForDatabases();
    switchInEditor();
    if (HasFatalFailure())
        return;
    QStringList values = hostileValues();
    values.append(QStringLiteral("a\nb")); // a line feed, not the two characters \n
    auto* editor = openEditor(QStringLiteral("SELECT HEX(CONVERT(&v USING utf8mb4)) AS h"));
    ASSERT_NE(editor, nullptr);
    for (const QString& value : values) {
        DialogDriver driver;
        driver.on(sqledit::editorText(sqledit::EditorText::ParamsCaption), [&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edValue"))->setText(value);
            dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        });
        run(editor);
        EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
        const QStringList rows = gridRows(editor);
        ASSERT_EQ(rows.size(), 1) << value.toStdString();
        const db::TextCodec* codec = session().codec();
        if (codec->decode(codec->encode(value)) == value)
            EXPECT_EQ(rows[0], hexOf(value)) << value.toStdString();
        else // a first character the character set cannot hold: the rest arrives as it is
            EXPECT_TRUE(rows[0].endsWith(hexOf(value.mid(1)))) << value.toStdString();
    }
}

TEST_P(SessionLiterals, DescribeObjectFindsTheTableByItsOwnName)
{
    // A name as the editor takes it under the caret (letters, digits and "_"): an "_" that must
    // match itself alone, beside a character ending in the back-slash byte where the character
    // set has one.
    const QString table = QStringLiteral("d%1_%2").arg(backslashTrailCharacter(true)).arg(getpid());
    test::TestDatabase other(QStringLiteral("d"));
    other.exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(db::quoteIdentifier(table)));
    // In a database of its own: a pattern read as a wildcard would find two databases.
    test::TestDatabase decoy(QStringLiteral("e"));
    decoy.exec(QStringLiteral("CREATE TABLE %1 (id INT)")
                   .arg(db::quoteIdentifier(QString(table).replace(u'_', u'x'))));
    ASSERT_TRUE(test::connectWindow(*m_window, startParams(charset(), m_database->name())));
    waitForDatabases();
    switchInEditor();
    if (HasFatalFailure())
        return;
    auto* editor = openEditor(QStringLiteral("select * from ") + table);
    ASSERT_NE(editor, nullptr);
    editor->fraSQL()->sySQLEdit()->setCursorPosition(0, 16);
    editor->fraSQL()->sySQLEdit()->setFocus();
    DialogDriver driver;
    m_window->action("actDescObj")->trigger();
    // The search runs in the background; the status bar says so until it ends.
    ASSERT_TRUE(
        test::waitUntil([this] { return m_window->statusBar()->currentMessage().isEmpty(); }));
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();
    QStringList titles;
    for (QDockWidget* dock : m_window->findChildren<QDockWidget*>()) {
        if (dock->objectName() == QLatin1String("DockableForm"))
            titles.append(dock->windowTitle());
    }
    EXPECT_EQ(titles,
              QStringList{QStringLiteral("Table - ") + other.name() + QLatin1Char('.') + table});
}

TEST_P(SessionLiterals, ChangedPasswordIsTheOneALoginSends)
{
    const QString user =
        QStringLiteral("pw%1%2%3").arg(getpid()).arg(charset().left(2)).arg(mode().left(2));
    db::Connection& admin = m_database->admin();
    admin.execute(
        QStringLiteral("CREATE USER %1@'%' IDENTIFIED BY 'old'").arg(admin.quoteString(user)));
    ASSERT_TRUE(test::connectWindow(*m_window, startParams(charset(), m_database->name())));
    waitForDatabases();
    switchInEditor();
    if (HasFatalFailure())
        return;
    // The user's node in the navigator, selected as the user selects it.
    QTreeWidget* tree = m_window->trvObjects();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* users = nullptr;
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == session::projectString(session::ProjectString::FolderUsers))
            users = root->child(i);
    }
    ASSERT_NE(users, nullptr);
    expandNode(users);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < users->childCount(); ++i) {
        if (users->child(i)->text(0) == user)
            node = users->child(i);
    }
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);

    const QString password = QString::fromUtf8("\xc3\xbc\xe2\x82\xac"); // ü€
    DialogDriver driver;
    bool answered = false;
    driver.on(admin::adminText("users.passwordCaption") + QLatin1Char(' ') + user,
              [&](QDialog* dialog) {
                  // OK waits for the account's hosts, read in the background.
                  auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
                  if (!test::waitUntil([ok] { return ok->isEnabled(); })) {
                      dialog->reject();
                      return;
                  }
                  dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(password);
                  dialog->findChild<QLineEdit*>(QStringLiteral("edRePassword"))->setText(password);
                  ok->click();
                  // The password goes to the server in the background; the dialog closes once
                  // the server took it.
                  auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
                  EXPECT_TRUE(setPassword &&
                              test::waitUntil([setPassword] { return !setPassword->isRunning(); }));
                  answered = dialog->result() == QDialog::Accepted;
                  if (dialog->isVisible()) // refused: the error says why
                      dialog->reject();
              });
    m_window->action("actSetPasswd")->trigger();
    EXPECT_TRUE(answered) << driver.titles.join('\n').toStdString();
    EXPECT_TRUE(driver.errors.isEmpty()) << driver.errors.join('\n').toStdString();

    db::ConnectionParams login = test::serverParams();
    login.user = user;
    login.password = password;
    db::Connection logged;
    logged.setParams(login);
    EXPECT_NO_THROW(logged.open());
    // The session reads its own character set again.
    EXPECT_EQ(test::queryRows(session(), QStringLiteral("SELECT @@character_set_client")),
              QStringList{charset()});
    admin.execute(QStringLiteral("DROP USER %1@'%'").arg(admin.quoteString(user)));
}

INSTANTIATE_TEST_SUITE_P(
    CharsetsAndModes, SessionLiterals,
    ::testing::Values(SessionCase{"utf8mb4", ""}, SessionCase{"utf8mb4", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"utf8mb4", "ANSI_QUOTES"}, SessionCase{"latin1", ""},
                      SessionCase{"latin1", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"latin1", "ANSI_QUOTES"}, SessionCase{"sjis", ""},
                      SessionCase{"sjis", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"sjis", "ANSI_QUOTES"}, SessionCase{"cp932", ""},
                      SessionCase{"cp932", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"cp932", "ANSI_QUOTES"}, SessionCase{"gbk", ""},
                      SessionCase{"gbk", "NO_BACKSLASH_ESCAPES"}, SessionCase{"gbk", "ANSI_QUOTES"},
                      SessionCase{"big5", ""}, SessionCase{"big5", "NO_BACKSLASH_ESCAPES"},
                      SessionCase{"big5", "ANSI_QUOTES"}));
