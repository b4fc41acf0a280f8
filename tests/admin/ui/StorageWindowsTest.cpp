#include "CaseName.h"
#include "OwnAccount.h"

#include "admin/StorageSizes.h"
#include "admin/ui/DatabaseSizesWindow.h"
#include "admin/ui/SetPasswordDialog.h"
#include "admin/ui/TableMaintenanceDialog.h"
#include "admin/ui/TableStatusWindow.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "session/AccountCipher.h"
#include "session/AccountStore.h"
#include "SettingsFolder.h"
#include "SentByThread.h"
#include "SessionFixture.h"
#include "WidgetTestSupport.h"
#include "widgets/DocumentHost.h"

#include <algorithm>

#include <unistd.h>

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace calvenor;
using namespace calvenor::test;

namespace {

class TestHost : public widgets::DocumentHost
{
public:
    QWidget* hostWidget() override { return &m_area; }
    QMdiArea* documentArea() override { return &m_area; }
    void setEditorActionsEnabled(bool) override {}
    void updateEditorRunActions() override {}
    QMdiArea m_area;
};

QStringList barLabels(QChartView* view)
{
    QStringList out;
    for (QAbstractSeries* s : view->chart()->series())
        for (QBarSet* set : static_cast<QAbstractBarSeries*>(s)->barSets())
            out.append(set->label());
    return out;
}

// Each bar as the chart draws it: the name of its category on the axis and its value. The k-th
// bar set is expected in the k-th category alone; a set with a value anywhere else gives an
// empty name.
QList<std::pair<QString, qint64>> chartBars(QChartView* view)
{
    QList<std::pair<QString, qint64>> out;
    QStringList categories;
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Horizontal))
        if (auto* names = qobject_cast<QBarCategoryAxis*>(axis))
            categories = names->categories();
    int k = 0;
    for (QAbstractSeries* s : view->chart()->series())
        for (QBarSet* set : static_cast<QAbstractBarSeries*>(s)->barSets()) {
            bool alone = set->count() == categories.size();
            for (int i = 0; i < set->count(); ++i)
                alone = alone && (i == k || set->at(i) == 0);
            out.append({alone ? categories.value(k) : QString(), qint64(set->at(k))});
            ++k;
        }
    return out;
}

// Each row's texts as the list shows them, top to bottom.
QList<QStringList> listRows(const QAbstractItemView* list)
{
    const QAbstractItemModel* model = list->model();
    QList<QStringList> out;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        out.append(cells);
    }
    return out;
}

// SHOW TABLE STATUS of a database as the client reads it on `connection`, in its order: name,
// engine, rows, data and index in whole KB, dates and comment.
QList<QStringList> clientTableStatus(db::Connection& connection, const QString& database)
{
    db::Query show(&connection);
    show.setMacroCheck(false);
    show.setFetchAll(true);
    show.setSql(QStringLiteral("SHOW TABLE STATUS FROM ") + db::quoteIdentifier(database));
    show.open();
    QList<QStringList> out;
    for (int r = 0; r < show.rowCount(); ++r) {
        QStringList cells;
        for (const char16_t* column : {u"Name", u"Engine", u"Rows", u"Data_length", u"Index_length",
                                       u"Create_time", u"Update_time", u"Comment"})
            cells.append(show.text(r, show.fieldIndex(column)));
        cells[2] = QString::number(cells[2].toLongLong());
        cells[3] = QString::number(admin::wholeKilobytes(cells[3]));
        cells[4] = QString::number(admin::wholeKilobytes(cells[4]));
        out.append(cells);
    }
    return out;
}

class StorageWindowsTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (IsSkipped())
            return;
        m_database->execAll({
            QStringLiteral("CREATE TABLE inno (id INT PRIMARY KEY, t TEXT) ENGINE=InnoDB "
                           "COMMENT='Grüße <&>'"),
            QStringLiteral("INSERT INTO inno SELECT seq, REPEAT('x', 200) FROM seq_1_to_500"),
            QStringLiteral("CREATE TABLE `my``isam` (id INT, KEY (id)) ENGINE=MyISAM"),
            QStringLiteral("INSERT INTO `my``isam` SELECT seq FROM seq_1_to_300"),
            QStringLiteral("CREATE TABLE gone (id INT) ENGINE=InnoDB"),
            QStringLiteral("CREATE VIEW v AS SELECT id FROM inno"),
            QStringLiteral("ANALYZE TABLE inno, `my``isam`"),
        });
    }
    // name → {rows, data KB, index KB} as information_schema.TABLES has them.
    QHash<QString, QList<qint64>> figures()
    {
        QHash<QString, QList<qint64>> out;
        for (const QString& line : queryRows(
                 connection(), QStringLiteral("SELECT TABLE_NAME, COALESCE(TABLE_ROWS, 0), "
                                              "COALESCE(DATA_LENGTH, 0) DIV 1024, "
                                              "COALESCE(INDEX_LENGTH, 0) DIV 1024 FROM "
                                              "information_schema.TABLES WHERE TABLE_SCHEMA = ") +
                                   connection().quoteString(m_database->name()))) {
            const QStringList cells = line.split(QLatin1Char('|'));
            out.insert(cells[0],
                       {cells[1].toLongLong(), cells[2].toLongLong(), cells[3].toLongLong()});
        }
        return out;
    }
    TestHost m_host;
};

// A database of thousands of tables is read in parts side by side: every line must still be the
// one SHOW TABLE STATUS gives, in its order, names that differ in letter case or only match under
// the server's collation included; each part is handed over as it comes, and the status is those
// parts in their order.
TEST_F(StorageWindowsTest, TableStatusOfThousandsOfTablesIsWhatShowTableStatusGives)
{
    QStringList make{QStringLiteral("CREATE TABLE `Inno` (id INT) ENGINE=InnoDB COMMENT='upper'"),
                     QStringLiteral("CREATE TABLE `grüße` (id INT) ENGINE=Aria"),
                     QStringLiteral("CREATE TABLE `grusse` (id INT) ENGINE=InnoDB"),
                     QStringLiteral("INSERT INTO `grüße` VALUES (1), (2)"),
                     // Written out now: a later close would move their Update_time between the
                     // reads compared below.
                     QStringLiteral("FLUSH TABLES `grüße`, `my``isam`")};
    for (int i = 0; i < 2100; ++i)
        make.append(QStringLiteral("CREATE TABLE t%1 (id INT PRIMARY KEY)").arg(i));
    m_database->execAll(make);

    const QList<QStringList> expected = clientTableStatus(connection(), m_database->name());
    ASSERT_EQ(expected.size(), 2100 + 7);

    QList<QList<admin::TableStatusLine>> parts;
    const admin::TableStatus status = admin::readTableStatus(
        connection(), m_database->name(),
        [&parts](const QList<admin::TableStatusLine>& lines) { parts.append(lines); });
    ASSERT_GE(parts.size(), 2);
    QStringList partNames;
    for (const QList<admin::TableStatusLine>& part : parts)
        for (const admin::TableStatusLine& t : part)
            partNames.append(t.name);
    QStringList statusNames;
    for (const admin::TableStatusLine& t : status.tables)
        statusNames.append(t.name);
    EXPECT_EQ(partNames, statusNames);
    QList<QStringList> read;
    qint64 rows = 0;
    for (const admin::TableStatusLine& t : status.tables) {
        read.append({t.name, t.engine, QString::number(t.rows), QString::number(t.dataKb),
                     QString::number(t.indexKb), t.created, t.updated, t.comment});
        rows += t.rows;
    }
    ASSERT_EQ(read.size(), expected.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i].join(u'|').toStdString(), expected[i].join(u'|').toStdString()) << i;
    EXPECT_EQ(status.rows, rows);
    // It was read in parts, on more than one session.
    const QStringList sessions = queryRows(
        connection(),
        QStringLiteral("SELECT DISTINCT thread_id FROM mysql.general_log WHERE "
                       "argument LIKE '%CAST(TABLE_NAME AS BINARY) >=%' AND argument LIKE ") +
            connection().quoteString(QLatin1Char('%') + m_database->name() + QLatin1Char('%')));
    EXPECT_GT(sessions.size(), 1);
}

// A database of more than a thousand tables shows its first part while the rest is read, then
// every table with the figures SHOW TABLE STATUS gives, in its order: under any sql_mode and on
// gbk and sjis sessions, whose names hold characters with a back-slash as second byte (表 in
// sjis, 乗 and 籠 in gbk), quotes and back-slashes. A column chosen before the status came keeps
// the parts in its order.
TEST_F(StorageWindowsTest, ManyTablesShowInPartsUnderEverySessionMode)
{
    const QStringList odd{
        QStringLiteral("表"),     QStringLiteral("能力"),   QStringLiteral("ソース"),
        QStringLiteral("乗車"),   QStringLiteral("籠"),     QStringLiteral("中文表"),
        QStringLiteral("データ"), QStringLiteral("x表\\y"), QStringLiteral("a'b\"c")};
    QStringList make;
    for (const QString& name : odd)
        make.append(QStringLiteral("CREATE TABLE %1 (id INT) ENGINE=MyISAM COMMENT='n表'")
                        .arg(db::quoteIdentifier(name)));
    // The fixture's four and these: the first part (the names in byte order) ends in the ASCII
    // names, the second starts among the others.
    for (int i = 0; i < 995; ++i)
        make.append(QStringLiteral("CREATE TABLE t%1 (id INT) ENGINE=MyISAM")
                        .arg(i, 3, 10, QLatin1Char('0')));
    make.append(QStringLiteral("FLUSH TABLES"));
    m_database->execAll(make);
    const int total = 4 + 995 + int(odd.size());

    const struct
    {
        const char* mode;
        const char* charset;
        bool sortFirst;
    } cases[] = {{"", "utf8mb4", false},
                 {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "gbk", false},
                 {"NO_BACKSLASH_ESCAPES", "sjis", false},
                 {"ANSI_QUOTES", "sjis", true}};
    test::SentByThread sent(connection().monitor());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.charset);
        connection().execute(QStringLiteral("SET NAMES ") + QLatin1String(c.charset));
        connection().execute(
            QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(c.mode)));
        // What the client gets on this session, in its order, as the list shows it.
        QList<QStringList> expected = clientTableStatus(connection(), m_database->name());
        for (QStringList& cells : expected) {
            cells[3] += QStringLiteral(" KB");
            cells[4] += QStringLiteral(" KB");
        }
        ASSERT_EQ(expected.size(), total);
        for (const QString& name : odd)
            ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const QStringList& row) {
                return row[0] == name;
            })) << name.toStdString();

        sent.fromWorkers.clear();
        admin::TableStatusWindow* window =
            admin::TableStatusWindow::show(m_session, m_host, m_database->name());
        if (c.sortFirst)
            window->list()->sortByColumn(0, Qt::DescendingOrder);
        // The rows and panels each time the list changed, and whether the rows stood in the
        // chosen order whenever the model said they did.
        QList<int> shownCounts;
        QStringList tablesPanel;
        bool alwaysSorted = true;
        QAbstractItemModel* model = window->list()->model();
        const auto names = [&] {
            QStringList out;
            for (int r = 0; r < model->rowCount(); ++r)
                out.append(model->index(r, 0).data().toString());
            return out;
        };
        const auto descending = [](const QString& a, const QString& b) {
            const int k = a.compare(b, Qt::CaseInsensitive);
            return k != 0 ? k > 0 : a > b;
        };
        const auto changed = [&] {
            shownCounts.append(model->rowCount());
            tablesPanel.append(window->panelTexts().value(1));
        };
        const auto ordered = [&] {
            const QStringList n = names();
            alwaysSorted = alwaysSorted && std::is_sorted(n.begin(), n.end(), descending);
        };
        QObject::connect(model, &QAbstractItemModel::modelReset, window, changed);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, window, changed);
        if (c.sortFirst) {
            QObject::connect(model, &QAbstractItemModel::modelReset, window, ordered);
            QObject::connect(model, &QAbstractItemModel::layoutChanged, window, ordered);
        }
        ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

        // The first part alone first, the list not yet told as complete; then all of them.
        ASSERT_GE(shownCounts.size(), 2);
        EXPECT_EQ(shownCounts.first(), 1000);
        EXPECT_EQ(tablesPanel.first(), QStringLiteral("Tables : Loading..."));
        EXPECT_EQ(shownCounts.last(), total);
        EXPECT_EQ(window->panelTexts().value(1), QStringLiteral("Tables : %1").arg(total));
        QList<QStringList> rows = listRows(window->list());
        if (c.sortFirst) {
            EXPECT_TRUE(alwaysSorted);
            const QStringList n = names();
            EXPECT_TRUE(std::is_sorted(n.begin(), n.end(), descending));
            window->list()->sortByColumn(-1, Qt::AscendingOrder); // the server's order again
            rows = listRows(window->list());
        }
        ASSERT_EQ(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i].join(u'|').toStdString(), expected[i].join(u'|').toStdString()) << i;
        // In parts by name range, not by the one statement.
        EXPECT_EQ(sent.fromWorkers.filter(QStringLiteral("SHOW TABLE STATUS")).size(), 0)
            << sent.fromWorkers.join(u'\n').toStdString();
        EXPECT_EQ(sent.fromWorkers.filter(QStringLiteral("CAST(TABLE_NAME AS BINARY) >=")).size(),
                  1)
            << sent.fromWorkers.join(u'\n').toStdString();
        window->parentWidget()->close();
    }
}

// After the session's account set its own new password, the session logs in with it: the table
// status reads on a new reader. The connection dialog's stored account that keeps a password
// for this login is offered the new one and takes it on yes; one stored without a password is
// left alone.
TEST_F(StorageWindowsTest, OwnNewPasswordIsWhatTheSessionLogsInWithLater)
{
    QTemporaryDir settings(settingsFolderTemplate());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    db::Connection& admin = m_database->admin();
    const QString user = QStringLiteral("calv_own_%1").arg(getpid());
    const QString account = admin.quoteString(user) + QStringLiteral("@'%'");
    admin.execute(QStringLiteral("DROP USER IF EXISTS ") + account);
    m_database->execAll(
        {QStringLiteral("CREATE USER ") + account + QStringLiteral(" IDENTIFIED BY 'old pw'"),
         QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO ") + account +
             QStringLiteral(" WITH GRANT OPTION")});
    db::ConnectionParams params = serverParams();
    params.user = user;
    params.password = QStringLiteral("old pw");
    params.database = m_database->name();
    const QString port = QString::number(params.port);
    session::writeAccount(QStringLiteral("kept pw"), user, params.password, params.server, {}, port,
                          false);
    session::writeAccount(QStringLiteral("no pw"), user, {}, params.server, {}, port, false);
    session::writeAccount(QStringLiteral("other login"), QStringLiteral("someone"), params.password,
                          params.server, {}, port, false);

    session::Session own;
    QStringList errors;
    own.setErrorDisplay([&](const QString& message) { errors.append(message); });
    own.open(params);
    DialogDriver driver;
    driver.on(QStringLiteral("Change Database Password"), [&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))
            ->setText(QStringLiteral("new pw"));
        dialog->findChild<QLineEdit*>(QStringLiteral("edRePassword"))
            ->setText(QStringLiteral("new pw"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        auto* setPassword = qobject_cast<admin::SetPasswordDialog*>(dialog);
        EXPECT_TRUE(waitUntil([setPassword] { return !setPassword->isRunning(); }));
        if (dialog->isVisible())
            dialog->reject();
    });
    QStringList asked;
    driver.on(QStringLiteral("Stored account"), [&](QDialog* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        asked.append(box->text());
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(admin::SetPasswordDialog::run(own, nullptr), QDialog::Accepted);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.value(0).contains(QStringLiteral("\"kept pw\"")))
        << asked.value(0).toStdString();
    QHash<QString, QString> stored;
    for (const session::StoredAccount& a : session::readAccounts())
        stored.insert(a.name,
                      a.password.isEmpty() ? QString() : session::decipherPassword(a.password));
    EXPECT_EQ(stored.value(QStringLiteral("kept pw")), QStringLiteral("new pw"));
    EXPECT_EQ(stored.value(QStringLiteral("no pw")), QString());
    EXPECT_EQ(stored.value(QStringLiteral("other login")), QStringLiteral("old pw"));

    // The reader the change went on stays busy: the table status needs a new one.
    {
        db::ReaderLease busy = own.connection().lendReader();
        admin::TableStatusWindow* window =
            admin::TableStatusWindow::show(own, m_host, m_database->name());
        ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
        EXPECT_EQ(listRows(window->list()).size(), 4);
        // The window goes before the session it reads for.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            delete sub;
        else
            delete window;
    }
    EXPECT_EQ(own.connection().sessionCopy().params.password, QStringLiteral("new pw"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    own.close();
    admin.execute(QStringLiteral("DROP USER ") + account);
}

TEST_F(StorageWindowsTest, TableStatusEqualsTheServersFiguresWithOneBarPerTable)
{
    const auto expected = figures();
    ASSERT_EQ(expected.size(), 4);
    // No database given: the current one, named in the first panel.
    admin::TableStatusWindow* window = admin::TableStatusWindow::show(m_session, m_host, {});
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const QList<QStringList> rows = listRows(window->list());
    ASSERT_EQ(rows.size(), 4);
    qint64 sumRows = 0, sumData = 0, sumIndex = 0;
    for (const QStringList& row : rows) {
        ASSERT_TRUE(expected.contains(row[0])) << row[0].toStdString();
        const QList<qint64> f = expected.value(row[0]);
        EXPECT_EQ(row[2], QString::number(f[0])) << row[0].toStdString();
        EXPECT_EQ(row[3], QString::number(f[1]) + QStringLiteral(" KB"));
        EXPECT_EQ(row[4], QString::number(f[2]) + QStringLiteral(" KB"));
        sumRows += f[0];
        sumData += f[1];
        sumIndex += f[2];
    }
    const auto byName = [&](const char* name) {
        for (const QStringList& row : rows)
            if (row[0] == QLatin1String(name))
                return row;
        return QStringList();
    };
    EXPECT_EQ(byName("inno")[1], QStringLiteral("InnoDB"));
    EXPECT_EQ(byName("my`isam")[1], QStringLiteral("MyISAM"));
    EXPECT_EQ(byName("inno")[7], QStringLiteral("Grüße <&>"));
    EXPECT_EQ(
        window->panelTexts(),
        (QStringList{
            QStringLiteral("Database : ") + m_database->name(), QStringLiteral("Tables : 4"),
            QStringLiteral("Records : ") + QString::number(sumRows),
            QStringLiteral("Table size : ") + QString::number(sumData) + QStringLiteral(" KB"),
            QStringLiteral("Index size : ") + QString::number(sumIndex) + QStringLiteral(" KB")}));
    EXPECT_EQ(window->chart()->chart()->title(), QStringLiteral("Tables Size (KB)"));
    const QStringList bars = barLabels(window->chart());
    ASSERT_EQ(bars.size(), 4);
    for (const QStringList& row : rows)
        EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [&](const QString& b) {
            return b.startsWith(row[0] + QStringLiteral(" ("));
        }));
}

TEST_F(StorageWindowsTest, ManyTablesAreListedAsTheServerReportsThemAndSortByAColumn)
{
    // 200 more tables, each with its own row count (numbers of one to four digits, in an order
    // apart from the names'), beside the fixture's four.
    QStringList make;
    for (int i = 0; i < 200; ++i)
        make.append(QStringLiteral("CREATE TABLE t%1 (id INT) ENGINE=MyISAM COMMENT='c%2' AS "
                                   "SELECT seq AS id FROM seq_1_to_%3")
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .arg(199 - i)
                        .arg((i * 73 % 200) * 7 + 1));
    m_database->execAll(make);
    // Name, type, records, data and index KB, dates and comment, as the server has them.
    QHash<QString, QStringList> expected;
    for (const QString& line : queryRows(
             m_database->admin(),
             QStringLiteral("SELECT TABLE_NAME, COALESCE(ENGINE, ''), COALESCE(TABLE_ROWS, 0), "
                            "CONCAT(COALESCE(DATA_LENGTH, 0) DIV 1024, ' KB'), "
                            "CONCAT(COALESCE(INDEX_LENGTH, 0) DIV 1024, ' KB'), "
                            "COALESCE(CREATE_TIME, ''), COALESCE(UPDATE_TIME, ''), TABLE_COMMENT "
                            "FROM information_schema.TABLES WHERE TABLE_SCHEMA = ") +
                 m_database->admin().quoteString(m_database->name()))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        expected.insert(cells[0], cells);
    }
    ASSERT_EQ(expected.size(), 204);

    test::SentByThread sent(connection().monitor());
    admin::TableStatusWindow* window =
        admin::TableStatusWindow::show(m_session, m_host, m_database->name());
    ASSERT_EQ(window->list()->model()->rowCount(), 1);
    EXPECT_EQ(listRows(window->list())[0][0], QStringLiteral("Loading..."));
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const QList<QStringList> rows = listRows(window->list());
    QHash<QString, QStringList> shown;
    for (const QStringList& row : rows)
        shown.insert(row[0], row);
    EXPECT_EQ(rows.size(), 204);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(window->panelTexts().value(1), QStringLiteral("Tables : 204"));
    // Read off the GUI thread, in one statement.
    const QString statement =
        QStringLiteral("SHOW TABLE STATUS FROM ") + db::quoteIdentifier(m_database->name());
    EXPECT_EQ(sent.fromWorkers.count(statement), 1);
    EXPECT_TRUE(sent.fromGui.filter(QStringLiteral("TABLE STATUS"), Qt::CaseInsensitive).isEmpty())
        << sent.fromGui.join(QLatin1Char('\n')).toStdString();

    // A click on a column's title sorts by it; records and sizes as numbers. The chosen table
    // stays chosen.
    QTreeView* list = window->list();
    const int chosen = int(rows.indexOf(shown.value(QStringLiteral("t010"))));
    list->setCurrentIndex(list->model()->index(chosen, 0));
    const auto column = [&](int c) {
        QStringList out;
        for (const QStringList& row : listRows(list))
            out.append(row[c]);
        return out;
    };
    const auto sortedBy = [&](int c, bool descending) {
        QList<QStringList> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const QStringList& a, const QStringList& b) {
                             const qint64 x = a[c].section(QLatin1Char(' '), 0, 0).toLongLong();
                             const qint64 y = b[c].section(QLatin1Char(' '), 0, 0).toLongLong();
                             return descending ? x > y : x < y;
                         });
        QStringList out;
        for (const QStringList& row : sorted)
            out.append(row[0]);
        return out;
    };
    QHeaderView* header = list->header();
    const auto click = [&](int c) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    };
    m_host.m_area.resize(900, 600);
    m_host.m_area.show();
    QApplication::processEvents();
    click(2);
    const Qt::SortOrder first = header->sortIndicatorOrder();
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(column(0), sortedBy(2, first == Qt::DescendingOrder));
    click(2);
    EXPECT_NE(header->sortIndicatorOrder(), first);
    EXPECT_EQ(column(0), sortedBy(2, first != Qt::DescendingOrder));
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("t010"));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(list->currentIndex().row()));
    // By the comment, a text: the two empty ones, then c0, c1, c10, c100, ...
    list->sortByColumn(7, Qt::AscendingOrder);
    EXPECT_EQ(column(7).mid(0, 6), (QStringList{{},
                                                {},
                                                QStringLiteral("c0"),
                                                QStringLiteral("c1"),
                                                QStringLiteral("c10"),
                                                QStringLiteral("c100")}));
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("t010"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(StorageWindowsTest, ManyTablesChartTheLargestAndTheRestAsOneBar)
{
    // 25 tables in all: MyISAM tables of distinct sizes beside the fixture's four.
    for (int i = 1; i <= 21; ++i)
        m_database->execAll(
            {QStringLiteral("CREATE TABLE t%1 (id INT, c CHAR(40)) ENGINE=MyISAM").arg(i),
             QStringLiteral("INSERT INTO t%1 SELECT seq, 'x' FROM seq_1_to_%2")
                 .arg(i)
                 .arg(i * 200 + 100)});
    QList<std::pair<QString, qint64>> bySize;
    const auto expected = figures();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        bySize.append({it.key(), it.value()[1] + it.value()[2]});
    ASSERT_EQ(bySize.size(), 25);
    std::sort(bySize.begin(), bySize.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    ASSERT_GT(bySize[19].second, bySize[20].second) << "the fixture's sizes leave no clear cut";
    qint64 othersKb = 0;
    for (int i = 20; i < bySize.size(); ++i)
        othersKb += bySize[i].second;

    admin::TableStatusWindow* window =
        admin::TableStatusWindow::show(m_session, m_host, m_database->name());
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    EXPECT_EQ(window->list()->model()->rowCount(), 25);
    const QStringList labels = barLabels(window->chart());
    const qint64 lastValue = chartBars(window->chart()).value(20).second;
    ASSERT_EQ(labels.size(), 21);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end() - 1, [&](const QString& l) {
            return l.startsWith(bySize[i].first + QStringLiteral(" ("));
        })) << bySize[i].first.toStdString();
    EXPECT_TRUE(labels.last().startsWith(QStringLiteral("Other tables (5) (")))
        << labels.last().toStdString();
    EXPECT_EQ(lastValue, othersKb);
}

// The texts the chart draws (titles, axis labels, legend), as the user reads them.
QStringList drawnTexts(QChartView* view)
{
    QStringList out;
    QApplication::processEvents();
    for (QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            out.append(text->toPlainText());
    return out;
}

// A QLabel shows its text as it is: plain text, or text that Qt would not take for rich text.
bool showsAsItIs(const QLabel* label)
{
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// Names the server sends are shown as they are, markup and all: in the chart's legend and on
// its axis, and in the panels.
TEST_F(StorageWindowsTest, NamesShowAsTheServerHasThem)
{
    const QString table = QStringLiteral("a<b&c`d");
    TestDatabase markup(QStringLiteral("<i>x&y"));
    markup.exec(QStringLiteral("CREATE TABLE %1 (id INT)").arg(db::quoteIdentifier(table)));
    m_host.m_area.resize(1600, 1000);
    m_host.m_area.show();
    admin::TableStatusWindow* window =
        admin::TableStatusWindow::show(m_session, m_host, markup.name());
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const QStringList drawn = drawnTexts(window->chart());
    EXPECT_TRUE(drawn.contains(table)) << drawn.join(u'\n').toStdString(); // the axis
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const QString& text) {
        return text.startsWith(table + QStringLiteral(" (")); // the legend
    })) << drawn.join(u'\n').toStdString();
    for (const QLabel* panel : window->findChildren<QLabel*>())
        EXPECT_TRUE(showsAsItIs(panel)) << panel->text().toStdString();
    EXPECT_TRUE(window->panelTexts().contains(QStringLiteral("Database : ") + markup.name()));

    admin::DatabaseSizesWindow* sizes = admin::DatabaseSizesWindow::show(m_session, m_host);
    ASSERT_TRUE(waitUntil([&] { return !sizes->isLoading(); }));
    // Among the other tests' databases the label may be cut short, never read as markup.
    const QStringList databases = drawnTexts(sizes->chart());
    EXPECT_TRUE(std::any_of(databases.begin(), databases.end(), [](const QString& text) {
        return text.startsWith(QStringLiteral("<i>x"));
    })) << databases.join(u'\n').toStdString();
}

// A status the server refuses shows its error, never an empty list as if the database had no
// tables: a database dropped under the window, an account whose privileges were revoked.
TEST_F(StorageWindowsTest, TableStatusShowsTheErrorOfARefusedRead)
{
    db::Connection& admin = m_database->admin();
    OwnAccount own(admin, QStringLiteral("calv_st"));
    admin.execute(QStringLiteral("GRANT SELECT ON %1.* TO %2")
                      .arg(db::quoteIdentifier(m_database->name()), own.account()));
    session::Session& restricted = own.open(m_database->name());
    struct Case
    {
        const char* what;
        session::Session* session;
        QStringList* errors;
        QString database;
        std::function<void()> spoil;
        const char* error;
    };
    std::unique_ptr<TestDatabase> gone = std::make_unique<TestDatabase>(QStringLiteral("gone"));
    const QString goneName = gone->name();
    const Case cases[] = {
        {"database dropped", &m_session, &m_errors, goneName, [&] { gone.reset(); }, "1049"},
        {"privileges revoked", &restricted, &own.errors, m_database->name(),
         [&] {
             admin.execute(QStringLiteral("REVOKE SELECT ON %1.* FROM %2")
                               .arg(db::quoteIdentifier(m_database->name()), own.account()));
         },
         "1044"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        admin::TableStatusWindow* window =
            admin::TableStatusWindow::show(*c.session, m_host, c.database);
        ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
        ASSERT_EQ(c.errors->size(), 1);
        EXPECT_TRUE(c.errors->first().contains(QLatin1String(c.error)))
            << c.errors->first().toStdString();
        EXPECT_EQ(window->list()->model()->rowCount(), 0);
    }
}

TEST_F(StorageWindowsTest, DatabaseSizesSumWholeKilobytesPerTable)
{
    const auto expected = figures();
    qint64 rows = 0, kb = 0;
    for (const QList<qint64>& f : expected) {
        rows += f[0];
        kb += f[1] + f[2];
    }
    TestDatabase empty(QStringLiteral("empty"));
    admin::DatabaseSizesWindow* window = admin::DatabaseSizesWindow::show(m_session, m_host);
    ASSERT_TRUE(waitUntil([&] { return !window->isLoading(); }));
    const QList<QStringList> list = listRows(window->list());
    const auto row = [&](const QString& name) {
        for (const QStringList& r : list)
            if (r[0] == name)
                return r;
        return QStringList();
    };
    EXPECT_EQ(row(m_database->name()),
              (QStringList{m_database->name(), QStringLiteral("4"), QString::number(rows),
                           QString::number(kb) + QStringLiteral(" KB")}));
    EXPECT_EQ(row(empty.name()), (QStringList{empty.name(), QStringLiteral("0"),
                                              QStringLiteral("0"), QStringLiteral("0 KB")}));
    EXPECT_EQ(window->chart()->chart()->title(), QStringLiteral("Databases Size (KB)"));
    // One bar per database, each in a category of its own under the database's name (bars of
    // one category stand in one slot, thin, with their labels on top of each other).
    // (The axis draws its names as rich text: escaped, as the database of another test running
    // beside this one, "<i>x&y...", shows.)
    QList<std::pair<QString, qint64>> bars;
    for (const QStringList& r : list)
        bars.append({r[0].toHtmlEscaped(), r[3].chopped(3).toLongLong()});
    EXPECT_EQ(chartBars(window->chart()), bars);
    // The chart is a chart, not a strip, in a window of a usual size.
    m_host.m_area.resize(900, 600);
    m_host.m_area.show();
    QApplication::processEvents();
    EXPECT_GE(window->chart()->height(), 250);
    EXPECT_GE(window->list()->height(), 100);
}

struct VerbCase
{
    const char* operation;
    const char* option; // nullptr: none chosen
    const char* statement;

    // Named by the statement it sends, without the table.
    friend void PrintTo(const VerbCase& c, std::ostream* os)
    {
        *os << calvenor::test::caseName(
            QString::fromUtf8(c.statement).remove(QStringLiteral("%1")).toStdString());
    }
};

class MaintenanceTest : public StorageWindowsTest, public testing::WithParamInterface<VerbCase>
{
};

TEST_P(MaintenanceTest, ListsEveryResultRowAndGoesOnAfterAFailingTable)
{
    const VerbCase c = GetParam();
    const QString db = m_database->name();
    QList<QStringList> results;
    DialogDriver driver;
    driver.on(QStringLiteral("Optimize tables"), [&](QDialog* dialog) {
        auto* maintenance = qobject_cast<admin::TableMaintenanceDialog*>(dialog);
        ASSERT_NE(maintenance, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !maintenance->isLoading(); }));
        EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("cobodb"))->currentText(), db);
        auto* tables = dialog->findChild<QTreeWidget*>(QStringLiteral("liviData"));
        ASSERT_EQ(tables->topLevelItemCount(), 4); // gone, inno, my`isam, v
        // The view is not maintained; "gone" is dropped after it was listed.
        for (int i = 0; i < tables->topLevelItemCount(); ++i)
            if (tables->topLevelItem(i)->text(0) == QLatin1String("v"))
                tables->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        m_database->exec(QStringLiteral("DROP TABLE gone"));
        dialog->findChild<QRadioButton*>(QLatin1String(c.operation))->click();
        auto* quick = dialog->findChild<QRadioButton*>(QStringLiteral("radiQuick"));
        const bool options = QLatin1String(c.operation) == QLatin1String("radiCheck") ||
                             QLatin1String(c.operation) == QLatin1String("radiRepair");
        EXPECT_EQ(quick->isEnabled(), options);
        if (c.option)
            dialog->findChild<QRadioButton*>(QLatin1String(c.option))->click();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
        ok->click();
        // It runs in the background: OK waits for it, the list fills as tables are done.
        EXPECT_TRUE(maintenance->isRunning());
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(waitUntil([&] { return !maintenance->isRunning(); }));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("prgrbar"))->value(), 3);
        auto* resultList = dialog->findChild<QTreeWidget*>(QStringLiteral("fradxList"));
        results = listRows(resultList);
        // The server's texts show whole ("Table does not support optimize, doing recreate").
        for (int column = 0; column < resultList->columnCount(); ++column)
            EXPECT_GE(resultList->header()->sectionSize(column),
                      static_cast<QAbstractItemView*>(resultList)->sizeHintForColumn(column))
                << column;
        dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    });
    admin::TableMaintenanceDialog::run(m_session, nullptr);

    // What the server answers for each table, asked again on another connection. The
    // statements went out on a reader connection, not on the session's own.
    const QStringList everywhere = queryRows(
        m_database->admin(),
        QStringLiteral("SELECT thread_id, argument FROM mysql.general_log WHERE command_type = "
                       "'Query' AND argument LIKE %1")
            .arg(m_database->admin().quoteString(QStringLiteral("%table %") + db +
                                                 QStringLiteral("%"))));
    const QString main = QString::number(connection().threadId()) + QLatin1Char('|');
    QHash<QString, int> expectedRows;
    for (const char* table : {"inno", "my`isam"}) {
        const QString sql =
            QString::fromLatin1(c.statement).arg(db::quoteQualified(db, QLatin1String(table)));
        EXPECT_EQ(std::count_if(everywhere.begin(), everywhere.end(),
                                [&](const QString& row) {
                                    return row.section(QLatin1Char('|'), 1) == sql &&
                                           !row.startsWith(main);
                                }),
                  1)
            << sql.toStdString();
        expectedRows.insert(QLatin1String(table), int(queryRows(m_database->admin(), sql).size()));
    }
    QHash<QString, QStringList> byTable;
    for (const QStringList& r : results)
        byTable[r[0]].append(r[1]);
    EXPECT_EQ(QStringList(byTable.keys()).size(), 3);
    ASSERT_FALSE(byTable.value(QStringLiteral("gone")).isEmpty());
    EXPECT_TRUE(byTable.value(QStringLiteral("gone"))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("doesn't exist")));
    for (const char* table : {"inno", "my`isam"}) {
        const QStringList rows = byTable.value(QLatin1String(table));
        EXPECT_EQ(rows.size(), expectedRows.value(QLatin1String(table))) << table;
        for (const QString& r : rows)
            EXPECT_TRUE(r.contains(QStringLiteral(" : "))) << r.toStdString();
    }
    if (QLatin1String(c.operation) == QLatin1String("radiOptimize")) {
        // InnoDB answers with a note first, then its status.
        const QStringList inno = byTable.value(QStringLiteral("inno"));
        ASSERT_GE(inno.size(), 2);
        EXPECT_TRUE(inno.first().startsWith(QStringLiteral("note : ")));
        EXPECT_EQ(inno.last(), QStringLiteral("status : OK"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Verbs, MaintenanceTest,
    testing::Values(VerbCase{"radiAnalyze", nullptr, "analyze table %1"},
                    VerbCase{"radiCheck", nullptr, "check table %1"},
                    VerbCase{"radiCheck", "radiExtended", "check table %1 Extended"},
                    VerbCase{"radiRepair", nullptr, "repair table %1"},
                    VerbCase{"radiCheck", "radiQuick", "check table %1 Quick"},
                    VerbCase{"radiOptimize", nullptr, "optimize table %1"},
                    VerbCase{"radiRepair", "radiQuick", "repair table %1 Quick"},
                    VerbCase{"radiRepair", "radiExtended", "repair table %1 Extended"}),
    testing::PrintToStringParamName());

} // namespace
