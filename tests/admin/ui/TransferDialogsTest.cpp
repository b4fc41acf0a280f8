#include "admin/ui/ExportManagerDialog.h"
#include "admin/ui/TableDataDialog.h"
#include "admin/ui/TransferDialog.h"

#include "../RoleChain.h"
#include "../TransferSupport.h"
#include "OwnAccount.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace calvenor;
using namespace calvenor::admin;
using calvenor::test::DialogDriver;

namespace {

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void setChecked(QWidget* dialog, const char* name, bool on)
{
    auto* box = child<QCheckBox>(dialog, name);
    if (box->isChecked() != on)
        box->click();
}

QTreeWidget* checkList(QWidget* dialog, const char* frame)
{
    return dialog->findChild<QWidget*>(QString::fromLatin1(frame))->findChild<QTreeWidget*>();
}

QStringList checkedItems(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            out.append(list->topLevelItem(i)->text(0));
    }
    return out;
}

// The routines and triggers of a database: name and definition.
QStringList routinesOf(db::Connection& c)
{
    QStringList out;
    for (const QString& row : test::queryRows(
             c, QStringLiteral("SELECT ROUTINE_NAME, ROUTINE_DEFINITION FROM "
                               "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() "
                               "ORDER BY 1")))
        out.append(row);
    for (const QString& row : test::queryRows(
             c, QStringLiteral("SELECT TRIGGER_NAME, ACTION_STATEMENT FROM "
                               "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                               "ORDER BY 1")))
        out.append(row);
    return out;
}

class ExportManagerTest : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        test::loadHostileFixture(m_database->name());
        ASSERT_TRUE(m_dir.isValid());
    }

    // Drives the export manager as the user would: `prepare` sets the controls, then "Export"
    // runs to its end; the dialog is closed afterwards.
    void runExport(const std::function<void(QDialog*)>& prepare, DialogDriver& driver,
                   ExportManagerDialog::OpenFile openFile = {})
    {
        driver.on(QStringLiteral("Database export manager"), [&](QDialog* d) {
            auto* dialog = qobject_cast<ExportManagerDialog*>(d);
            // The lists arrive in the background, also after another database is chosen.
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            child<QLineEdit>(d, "edPath")->setText(m_dir.path());
            prepare(d);
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            child<QPushButton>(d, "btnOk")->click();
            EXPECT_TRUE(test::waitUntil([&] { return !dialog->isRunning(); }));
            d->reject();
        });
        showExportManager(m_session, nullptr, std::move(openFile));
    }

    QTemporaryDir m_dir;
};

// The single-file export of the current database restores with the client into a fresh
// database, equal table by table, routine by routine.
TEST_F(ExportManagerTest, OneFileRestoresIntoAFreshDatabase)
{
    DialogDriver driver;
    QStringList opened;
    runExport(
        [](QDialog* d) {
            setChecked(d, "chkStoredProcedures", true);
            setChecked(d, "chkOpenFile", true);
        },
        driver, [&](const QString& path) { opened.append(path); });
    EXPECT_EQ(driver.errors, QStringList());
    const QString file = m_dir.filePath(m_database->name() + QStringLiteral(".sql"));
    EXPECT_EQ(opened, QStringList{file});
    ASSERT_TRUE(QFile::exists(file));
    test::TestDatabase fresh(QStringLiteral("fresh"));
    test::runClient(test::serverParams(), fresh.name(), file);
    EXPECT_EQ(test::contentsOf(fresh.admin()), test::contentsOf(connection()));
    EXPECT_EQ(routinesOf(fresh.admin()), routinesOf(connection()));
    EXPECT_EQ(test::contentsOf(fresh.admin()).size(), 8);
}

// One file per object: each restores on its own (tables, then views, then routines); a
// failing object is reported, stays checked, and the others go on and are unchecked.
TEST_F(ExportManagerTest, PerObjectFilesGoOnAfterAFailureAndKeepItChecked)
{
    // A folder where the file of table "empty" should go: that file cannot be written.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("empty.sql")));
    DialogDriver driver;
    QStringList leftTables;
    QStringList leftRoutines;
    driver.on(QStringLiteral("Database export manager"), [&](QDialog* d) {
        auto* dialog = qobject_cast<ExportManagerDialog*>(d);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        child<QLineEdit>(d, "edPath")->setText(m_dir.path());
        setChecked(d, "chkOnlyfile", false);
        setChecked(d, "chkStoredProcedures", true);
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_TRUE(test::waitUntil([&] { return !dialog->isRunning(); }));
        leftTables = checkedItems(checkList(d, "fraListView"));
        leftRoutines = checkedItems(checkList(d, "fraStoredList"));
        d->reject();
    });
    showExportManager(m_session, nullptr);
    EXPECT_EQ(leftTables, QStringList{QStringLiteral("empty")});
    EXPECT_EQ(leftRoutines, QStringList());
    ASSERT_EQ(driver.errors.size(), 1);
    EXPECT_TRUE(driver.errors[0].startsWith(QStringLiteral("empty: ")))
        << driver.errors[0].toStdString();

    test::TestDatabase fresh(QStringLiteral("fresh"));
    auto source = test::contentsOf(connection());
    QStringList tables;
    QStringList views;
    for (auto it = source.begin(); it != source.end(); ++it) {
        if (it.key() != QLatin1String("empty"))
            (it.value().size() == 1 ? views : tables).append(it.key());
    }
    // Views in the order they read each other.
    views.sort();
    std::reverse(views.begin(), views.end());
    for (const QString& name :
         tables + views + QStringList{QStringLiteral("proc \"p\""), QStringLiteral("fn 'f', g;h")})
        test::runClient(test::serverParams(), fresh.name(),
                        m_dir.filePath(name + QStringLiteral(".sql")));
    source.remove(QStringLiteral("empty"));
    EXPECT_EQ(test::contentsOf(fresh.admin()), source);
    EXPECT_EQ(routinesOf(fresh.admin()), routinesOf(connection()));
}

// One file per object with the database section ticked: the section has a file of its own, and
// restoring every file in the order written brings the dropped database back equal.
TEST_F(ExportManagerTest, PerObjectFilesWithTheDatabaseSectionRestoreInOrder)
{
    DialogDriver driver;
    QStringList order;
    runExport(
        [](QDialog* d) {
            setChecked(d, "chkOnlyfile", false);
            setChecked(d, "chkdbscript", true);
            setChecked(d, "chkStoredProcedures", true);
        },
        driver);
    EXPECT_EQ(driver.errors, QStringList());
    const QString databaseFile =
        m_dir.filePath(m_database->name() + QStringLiteral(" database .sql"));
    ASSERT_TRUE(QFile::exists(databaseFile));
    auto before = test::contentsOf(connection());
    const QStringList routines = routinesOf(connection());
    QStringList tables;
    QStringList views;
    for (auto it = before.begin(); it != before.end(); ++it)
        (it.value().size() == 1 ? views : tables).append(it.key());
    views.sort();
    std::reverse(views.begin(), views.end());
    // No object's file touches the database itself.
    for (const QString& name : tables) {
        QFile file(m_dir.filePath(name + QStringLiteral(".sql")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_FALSE(file.readAll().contains("DROP DATABASE")) << name.toStdString();
    }
    m_session.close();
    m_database->exec(
        QStringLiteral("DROP DATABASE %1").arg(db::quoteIdentifier(m_database->name())));
    test::runClient(test::serverParams(), QString(), databaseFile);
    for (const QString& name :
         tables + views + QStringList{QStringLiteral("proc \"p\""), QStringLiteral("fn 'f', g;h")})
        test::runClient(test::serverParams(), QString(),
                        m_dir.filePath(name + QStringLiteral(".sql")));
    auto c = test::connect(m_database->name());
    EXPECT_EQ(test::contentsOf(*c), before);
    EXPECT_EQ(routinesOf(*c), routines);
}

// Cancel during a run of one file per object stops after the object it is at and says which
// files were written: exactly those that are in the folder.
TEST_F(ExportManagerTest, CancelStopsThePerObjectRunAndNamesTheWrittenFiles)
{
    DialogDriver driver;
    QString said;
    int objects = 0;
    driver.on(QStringLiteral("Database export manager"), [&](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            said = box->text();
            box->accept();
            return;
        }
        auto* dialog = qobject_cast<ExportManagerDialog*>(d);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        child<QLineEdit>(d, "edPath")->setText(m_dir.path());
        setChecked(d, "chkOnlyfile", false);
        setChecked(d, "chkStoredProcedures", true);
        objects = checkList(d, "fraListView")->topLevelItemCount() +
                  checkList(d, "fraStoredList")->topLevelItemCount();
        child<QPushButton>(d, "btnOk")->click();
        child<QPushButton>(d, "btnCancelJob")->click();
        EXPECT_TRUE(test::waitUntil([&] { return !dialog->isRunning(); }));
        EXPECT_TRUE(test::waitUntil([&] { return !said.isEmpty(); }));
        d->reject();
    });
    showExportManager(m_session, nullptr);
    const QStringList files =
        QDir(m_dir.path()).entryList(QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_TRUE(said.startsWith(QStringLiteral("Export cancelled. Files written:\n")))
        << said.toStdString();
    QStringList named = said.section(u'\n', 1).split(u'\n');
    if (named == QStringList{QStringLiteral("none")})
        named.clear();
    for (QString& path : named)
        path = QFileInfo(path).fileName();
    named.sort();
    QStringList onDisk = files;
    onDisk.sort();
    EXPECT_EQ(named, onDisk);
    EXPECT_LT(onDisk.size(), objects);
    EXPECT_EQ(driver.errors, QStringList());
}

// The full export writes the database section and users; dropping the database and running
// the script brings it back equal.
TEST_F(ExportManagerTest, FullExportRecreatesTheDatabase)
{
    // A user whose role reaches the database through another role: the script makes the roles
    // again before the user.
    test::RoleChain chain(
        m_database->admin(), QStringLiteral("x") + m_database->name().section(u'_', -2),
        QStringLiteral("SELECT ON %1.*").arg(db::quoteIdentifier(m_database->name())));
    const QStringList grantsBefore = chain.grants();

    DialogDriver driver;
    runExport([](QDialog* d) { setChecked(d, "chkfull", true); }, driver);
    EXPECT_EQ(driver.errors, QStringList());
    const QString file = m_dir.filePath(m_database->name() + QStringLiteral(".sql"));
    ASSERT_TRUE(QFile::exists(file));
    // The server's reserved account is no user to restore.
    QFile script(file);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_FALSE(script.readAll().contains("`mariadb.sys`"));
    script.close();
    auto before = test::contentsOf(connection());
    const QStringList routines = routinesOf(connection());
    m_session.close();
    m_database->exec(
        QStringLiteral("DROP DATABASE %1").arg(db::quoteIdentifier(m_database->name())));
    // The users section grants what the server's own accounts hold (PROXY of root among them),
    // which this account may not grant: those statements fail and the rest goes on.
    chain.drop();
    test::runClient(test::serverParams(), QString(), file, true);
    auto c = test::connect(m_database->name());
    EXPECT_EQ(test::contentsOf(*c), before);
    EXPECT_EQ(routinesOf(*c), routines);
    EXPECT_EQ(chain.grants(), grantsBefore);
}

// A database other than the current one: its script says which database it fills, so run from
// a session in the current database it restores there and leaves the current one alone.
TEST_F(ExportManagerTest, OtherDatabaseRestoresWithoutTouchingTheCurrentOne)
{
    test::TestDatabase other(QStringLiteral("other,db;x"));
    other.execAll({QStringLiteral("CREATE TABLE `a,b` (id INT PRIMARY KEY, v VARCHAR(9))"),
                   QStringLiteral("INSERT INTO `a,b` VALUES (1, 'one'), (2, 'two')"),
                   QStringLiteral("CREATE TABLE `c;d` (id INT)")});
    const auto before = test::contentsOf(other.admin());
    const auto current = test::contentsOf(connection());
    DialogDriver driver;
    runExport(
        [&](QDialog* d) {
            auto* combo = child<QComboBox>(d, "cobodb");
            combo->setCurrentIndex(combo->findText(other.name()));
            ASSERT_TRUE(test::waitUntil(
                [d] { return !qobject_cast<ExportManagerDialog*>(d)->isLoading(); }));
            // One of the two tables checked: only that one is written.
            checkList(d, "fraListView")->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        },
        driver);
    EXPECT_EQ(driver.errors, QStringList());
    const QString file = m_dir.filePath(other.name() + QStringLiteral(".sql"));
    ASSERT_TRUE(QFile::exists(file));
    other.exec(QStringLiteral("DROP TABLE `a,b`"));
    test::runClient(test::serverParams(), m_database->name(), file);
    EXPECT_EQ(test::contentsOf(other.admin()), before);
    EXPECT_EQ(test::contentsOf(connection()), current);
}

// "Copy to Clipboard": the script goes to the clipboard, no file is written.
TEST_F(ExportManagerTest, ClipboardGetsTheScript)
{
    QApplication::clipboard()->clear();
    DialogDriver driver;
    runExport([](QDialog* d) { child<QRadioButton>(d, "radiClip")->click(); }, driver);
    EXPECT_EQ(driver.errors, QStringList());
    const QString script = QApplication::clipboard()->text();
    EXPECT_TRUE(script.contains(QStringLiteral("CREATE TABLE `a,b`")))
        << script.left(500).toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `c;d`")));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

class TableDataTest : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // The import log is one file of the user's data folder: each test writes its own, so
        // tests running at the same time do not read each other's.
        if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
            m_dataHome = qgetenv("XDG_DATA_HOME");
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
        m_ownDataHome = true;
        connection().execute(QStringLiteral(
            "CREATE TABLE `t,1` (id INT PRIMARY KEY, s TEXT, v VARCHAR(40), n INT)"));
        connection().execute(QStringLiteral(
            "INSERT INTO `t,1` VALUES (1, 'tab\\there', 'new\\nline', 1), "
            "(2, 'quote '' \"dq\" \\\\ |pipe|', 'ünïcødé 🙂', NULL), (3, NULL, '', 0)"));
        connection().execute(QStringLiteral("CREATE TABLE `t;2` (k INT, w VARCHAR(5))"));
        connection().execute(QStringLiteral("INSERT INTO `t;2` VALUES (7, 'x'), (NULL, NULL)"));
    }

    QStringList checksums()
    {
        return test::queryRows(connection(),
                               QStringLiteral("CHECKSUM TABLE `t,1`, `t;2` EXTENDED"));
    }

    void run(const QString& title, const std::function<void(QDialog*)>& prepare,
             DialogDriver& driver, bool importing)
    {
        driver.on(title, [&](QDialog* d) {
            auto* dialog = qobject_cast<TableDataDialog*>(d);
            // The lists are read in the background, also after another table is chosen.
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            prepare(d);
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            child<QPushButton>(d, "btnOk")->click();
            EXPECT_TRUE(test::waitUntil([&] { return !dialog->isRunning(); }));
            d->reject();
        });
        if (importing)
            showTableDataImport(m_session, m_database->name(), nullptr);
        else
            showTableDataExport(m_session, m_database->name(), nullptr);
    }

    void TearDown() override
    {
        if (m_ownDataHome && m_dataHome)
            qputenv("XDG_DATA_HOME", *m_dataHome);
        else if (m_ownDataHome)
            qunsetenv("XDG_DATA_HOME");
        SessionFixture::TearDown();
    }

    QTemporaryDir m_dir;
    std::optional<QByteArray> m_dataHome;
    bool m_ownDataHome = false;
};

// A table whose columns the account may no longer read: the dialog shows the server's error
// instead of a table without columns.
TEST_F(TableDataTest, ColumnsThatCannotBeReadShowTheError)
{
    const QString db = db::quoteIdentifier(m_database->name());
    db::Connection& admin = m_database->admin();
    test::OwnAccount own(admin, QStringLiteral("calv_td"));
    for (const char* table : {"`t,1`", "`t;2`"})
        admin.execute(QStringLiteral("GRANT SELECT ON %1.%2 TO %3")
                          .arg(db, QLatin1String(table), own.account()));
    DialogDriver driver;
    QStringList fields;
    driver.on(QStringLiteral("Table data export"), [&](QDialog* d) {
        auto* dialog = qobject_cast<TableDataDialog*>(d);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        admin.execute(QStringLiteral("REVOKE SELECT ON %1.`t;2` FROM %2").arg(db, own.account()));
        child<QComboBox>(d, "coboTables")->setCurrentText(QStringLiteral("t;2"));
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        auto* list = child<QListWidget>(d, "liboFields");
        for (int i = 0; i < list->count(); ++i)
            fields.append(list->item(i)->text());
        d->reject();
    });
    showTableDataExport(own.open(m_database->name()), m_database->name(), nullptr);
    EXPECT_TRUE(fields.isEmpty()) << fields.join(u',').toStdString();
    ASSERT_EQ(driver.errors.size(), 1) << driver.titles.join(u',').toStdString();
    EXPECT_TRUE(driver.errors.first().contains(QLatin1String("1142")))
        << driver.errors.first().toStdString();
}

// All tables out with the dialogs' separators and back in, read on the server or on this
// computer: every table round trips with its own columns, and the log is written here.
TEST_F(TableDataTest, AllTablesRoundTripAndTheLogIsWritten)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local);
        const QString folder = m_dir.filePath(local ? QStringLiteral("l") : QStringLiteral("s"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList before = checksums();
        DialogDriver driver;
        run(
            QStringLiteral("Table data export"),
            [&](QDialog* d) {
                EXPECT_EQ(child<QComboBox>(d, "coboFEnclosed")->currentText(), QStringLiteral("|"));
                // A single table's column choice does not apply to all tables.
                child<QListWidget>(d, "liboFields")->item(1)->setSelected(false);
                setChecked(d, "chkAlltables", true);
                child<QLineEdit>(d, "rxfiedFile")->setText(folder);
            },
            driver, false);
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/t,1")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/t;2")));
        connection().execute(QStringLiteral("TRUNCATE TABLE `t,1`"));
        connection().execute(QStringLiteral("TRUNCATE TABLE `t;2`"));
        QFile::remove(TableDataDialog::logPath());
        run(
            QStringLiteral("Table data import"),
            [&](QDialog* d) {
                setChecked(d, "chkAlltables", true);
                child<QLineEdit>(d, "rxfiedFile")->setText(folder);
                child<QRadioButton>(d, local ? "radiLocalFile" : "radiServerFile")->click();
            },
            driver, true);
        EXPECT_EQ(driver.errors, QStringList());
        EXPECT_EQ(checksums(), before);
        QFile log(TableDataDialog::logPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("MySQL Calvenor Import Data \rImport date : ")));
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nTable : `t,1` \rRecords: 3  Deleted: 0")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nTable : `t;2` \rRecords: 2")));
    }
}

// In a latin1 database a utf8mb4 column comes back as it was (the file is written and read as
// bytes, each column in its own character set), and the separator item of two double quotes
// stands for one double quote.
TEST_F(TableDataTest, LatinDatabaseWithUnicodeColumnAndQuoteEnclosure)
{
    connection().execute(QStringLiteral("ALTER DATABASE ") +
                         db::quoteIdentifier(m_database->name()) +
                         QStringLiteral(" CHARACTER SET latin1"));
    connection().execute(QStringLiteral(
        "CREATE TABLE wide (id INT PRIMARY KEY, u VARCHAR(20) CHARACTER SET utf8mb4, "
        "l VARCHAR(20))"));
    connection().execute(QStringLiteral(
        "INSERT INTO wide VALUES (1, 'ünï 🙂', 'çà, \\\"q\\\"'), (2, NULL, '')"));
    const auto checksum = [this] {
        return test::queryRows(connection(), QStringLiteral("CHECKSUM TABLE wide EXTENDED"));
    };
    const QStringList before = checksum();
    const auto separators = [](QDialog* d) {
        for (const char* name : {"coboFEnclosed", "coboFTerminated"}) {
            auto* combo = child<QComboBox>(d, name);
            const int quotes = combo->findText(QStringLiteral("\"\""));
            ASSERT_GE(quotes, 0) << name;
            combo->setCurrentIndex(name[5] == 'E' ? quotes : combo->findText(QStringLiteral(",")));
        }
        auto* tables = child<QComboBox>(d, "coboTables");
        tables->setCurrentIndex(tables->findText(QStringLiteral("wide")));
    };
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local);
        const QString folder = m_dir.filePath(local ? QStringLiteral("l") : QStringLiteral("s"));
        ASSERT_TRUE(QDir().mkpath(folder));
        DialogDriver driver;
        run(
            QStringLiteral("Table data export"),
            [&](QDialog* d) {
                separators(d);
                child<QLineEdit>(d, "rxfiedFile")->setText(folder);
            },
            driver, false);
        QFile file(folder + QStringLiteral("/wide"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().split('\n').value(0),
                  QByteArray("1,\"\xC3\xBCn\xC3\xAF \xF0\x9F\x99\x82\",\"\xE7\xE0, "
                             "\\\"q\\\"\""));
        connection().execute(QStringLiteral("TRUNCATE TABLE wide"));
        run(
            QStringLiteral("Table data import"),
            [&](QDialog* d) {
                separators(d);
                child<QLineEdit>(d, "rxfiedFile")->setText(folder);
                child<QRadioButton>(d, local ? "radiLocalFile" : "radiServerFile")->click();
            },
            driver, true);
        EXPECT_EQ(driver.errors, QStringList());
        EXPECT_EQ(checksum(), before);
        EXPECT_EQ(test::queryRows(connection(), QStringLiteral("SELECT u FROM wide WHERE id = 1")),
                  QStringList{QStringLiteral("ünï 🙂")});
    }
}

// Two of four columns chosen: both statements name just those, back-quoted, in list order.
TEST_F(TableDataTest, ChosenColumnsAreSentAsQuotedNames)
{
    DialogDriver driver;
    const QString folder = m_dir.path();
    run(
        QStringLiteral("Table data export"),
        [&](QDialog* d) {
            auto* fields = child<QListWidget>(d, "liboFields");
            ASSERT_EQ(fields->count(), 4);
            fields->item(0)->setSelected(false);
            fields->item(2)->setSelected(false);
            // "n" moves above "s".
            fields->setCurrentRow(3, QItemSelectionModel::NoUpdate);
            child<QToolButton>(d, "spbuUp")->click();
            child<QToolButton>(d, "spbuUp")->click();
            child<QLineEdit>(d, "rxfiedFile")->setText(folder);
        },
        driver, false);
    EXPECT_EQ(driver.errors, QStringList());
    QFile file(folder + QStringLiteral("/t,1"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().split('\n').value(0), QByteArray("1\t|tab\there|"));
    const QString sent = QStringLiteral("SELECT `n`, `s` INTO OUTFILE ") +
                         connection().quoteString(folder + QStringLiteral("/t,1"));
    const QString like =
        QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE LEFT(argument, %1) = %2")
            .arg(sent.size())
            .arg(connection().quoteString(sent));
    EXPECT_EQ(test::queryRows(connection(), like), QStringList{QStringLiteral("1")});
}

class TransferDialogTest : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        const auto second = test::secondServerParams();
        if (!second)
            GTEST_SKIP() << "no second test server (the CTest fixture second_server starts it)";
        m_second = *second;
        test::loadHostileFixture(m_database->name());
        m_target.setParams(m_second);
        m_target.open();
        m_targetDb = QStringLiteral("dialog target %1").arg(QCoreApplication::applicationPid());
        m_target.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_targetDb));
        m_target.execute(QStringLiteral("CREATE DATABASE `%1`").arg(m_targetDb));
        m_target.setDatabase(m_targetDb);
    }
    void TearDown() override
    {
        if (m_target.isConnected())
            m_target.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_targetDb));
        SessionFixture::TearDown();
    }

    // Plays the user of the dialog: fills the target, presses "&Ok", answers the question
    // whether to replace tables, and waits for the transfer.
    DialogDriver::Handler user(bool replace, QStringList& asked, QStringList& info)
    {
        return [this, replace, &asked, &info](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                asked.append(box->text());
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                return;
            }
            auto* dialog = qobject_cast<TransferDialog*>(d);
            // The source's tables arrive in the background; OK waits for them.
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            child<QLineEdit>(d, "edLogin")->setText(m_second.user);
            child<QLineEdit>(d, "edPassword")->setText(m_second.password);
            child<QLineEdit>(d, "edServer")->setText(m_second.server);
            child<QLineEdit>(d, "edDatabase")->setText(m_targetDb);
            child<QLineEdit>(d, "edPort")->setText(QString::number(m_second.port));
            child<QPushButton>(d, "btnOk")->click();
            EXPECT_TRUE(test::waitUntil([&] { return !dialog->isRunning(); }));
            const QString text = child<QPlainTextEdit>(d, "memoInfo")->toPlainText();
            info = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
            d->reject();
        };
    }

    db::ConnectionParams m_second;
    db::Connection m_target;
    QString m_targetDb;
};

// Every table arrives equal on the second server; a table that exists there is replaced only
// after the user agreed, and refusing sends nothing.
TEST_F(TransferDialogTest, CopiesTheTablesAndAsksBeforeReplacing)
{
    m_target.execute(QStringLiteral("CREATE TABLE `a,b` (keep INT)"));
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QStringList asked;
        QStringList info;
        DialogDriver driver;
        driver.on(QStringLiteral("Transfer database"), user(replace, asked, info));
        showTransferDatabase(m_session, nullptr);
        EXPECT_EQ(driver.errors, QStringList());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(QStringLiteral("a,b")));
        if (!replace) {
            EXPECT_EQ(info, QStringList());
            EXPECT_EQ(test::queryRows(m_target, QStringLiteral("SHOW TABLES")),
                      QStringList{QStringLiteral("a,b")});
            continue;
        }
        EXPECT_EQ(info.value(0), QStringLiteral("Connected to database ....... ") + m_targetDb);
        EXPECT_EQ(info.value(1),
                  QStringLiteral("Inti export current database ....... ") + m_database->name());
        EXPECT_EQ(info.value(info.size() - 2),
                  QStringLiteral("Finish transfer database ....... ") + m_database->name());
        EXPECT_EQ(info.last(), QStringLiteral("Disconect to database ....... ") + m_targetDb);
        // Tables and views alike.
        EXPECT_EQ(test::contentsOf(m_target), test::contentsOf(connection()));
    }
}

// A target database that does not exist yet is created by the transfer, as a restore of the
// dump would create it, and receives the tables the user checked.
TEST_F(TransferDialogTest, CreatesAMissingTargetDatabase)
{
    const QString existing = m_targetDb;
    m_targetDb = existing + QStringLiteral(" missing");
    const QString missing = db::quoteIdentifier(m_targetDb);
    m_target.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + missing);
    QStringList asked;
    QStringList info;
    DialogDriver driver;
    driver.on(QStringLiteral("Transfer database"), user(true, asked, info));
    showTransferDatabase(m_session, nullptr);
    EXPECT_EQ(driver.errors, QStringList());
    EXPECT_EQ(asked, QStringList());
    EXPECT_EQ(info.value(0), QStringLiteral("Created database ....... ") + m_targetDb);
    m_target.setDatabase(m_targetDb);
    EXPECT_EQ(test::contentsOf(m_target), test::contentsOf(connection()));
    m_target.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + missing);
    m_targetDb = existing;
}

// A port that is not a number: the error is shown and nothing is sent.
TEST_F(TransferDialogTest, ABadPortStopsBeforeConnecting)
{
    DialogDriver driver;
    driver.on(QStringLiteral("Transfer database"), [&](QDialog* d) {
        auto* dialog = qobject_cast<TransferDialog*>(d);
        ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
        child<QLineEdit>(d, "edPort")->setText(QStringLiteral("33x"));
        child<QPushButton>(d, "btnOk")->click();
        EXPECT_EQ(child<QPlainTextEdit>(d, "memoInfo")->toPlainText(), QString());
        d->reject();
    });
    showTransferDatabase(m_session, nullptr);
    EXPECT_EQ(driver.errors, QStringList{QStringLiteral("'33x' is not a valid integer value")});
}

// A server that takes no files from its clients (local_infile OFF, the default of MySQL 8; set
// on the second server, which no test loads local files into): the import offers reading on
// the server alone and says why.
TEST_F(TransferDialogTest, AServerWithoutLocalFilesDisablesReadingThem)
{
    const QString was =
        test::queryRows(m_target, QStringLiteral("SELECT @@GLOBAL.local_infile")).value(0);
    m_target.execute(QStringLiteral("SET GLOBAL local_infile = 0"));
    struct Restore
    {
        db::Connection& c;
        QString was;
        ~Restore() { c.execute(QStringLiteral("SET GLOBAL local_infile = ") + was); }
    } restore{m_target, was};
    m_target.execute(QStringLiteral("CREATE TABLE t (id INT)"));
    session::Session second;
    db::ConnectionParams params = m_second;
    params.database = m_targetDb;
    second.open(params);

    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        m_target.execute(QStringLiteral("SET GLOBAL local_infile = ") +
                         QLatin1String(off ? "0" : "1"));
        bool shown = false;
        DialogDriver driver;
        driver.on(QStringLiteral("Table data import"), [&](QDialog* d) {
            auto* dialog = qobject_cast<TableDataDialog*>(d);
            ASSERT_TRUE(test::waitUntil([&] { return !dialog->isLoading(); }));
            auto* local = child<QRadioButton>(d, "radiLocalFile");
            EXPECT_EQ(local->isEnabled(), !off);
            auto* reason = child<QLabel>(d, "lblLocalOff");
            EXPECT_EQ(reason->isVisibleTo(d), off);
            EXPECT_EQ(reason->text(), QStringLiteral("The server does not take files sent by "
                                                     "this computer (local_infile is OFF)."));
            EXPECT_TRUE(child<QRadioButton>(d, "radiServerFile")->isChecked());
            shown = true;
            d->reject();
        });
        showTableDataImport(second, m_targetDb, nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(driver.errors, QStringList());
    }
    second.close();
}

} // namespace
