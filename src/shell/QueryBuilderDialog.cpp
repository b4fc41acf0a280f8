/*
 * Composes a SELECT statement from the columns ticked in a tree of tables. The constructor starts
 * reading the table names, expanding a table starts a read of its columns, and the results arrive
 * in callbacks that fill the tree. Ticking a column changes its item, which makes updateSql
 * compose the whole statement again, so the choice is kept nowhere but in the tree. The text can
 * be copied to the clipboard but not edited.
 */
#include "shell/QueryBuilderDialog.h"

#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Job.h"
#include "session/AppTexts.h"
#include "session/ReaderJob.h"
#include "session/Session.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// Set on a table item when its column read starts, not when it ends.
constexpr int LoadedRole = Qt::UserRole + 1;

// The first column of every row; a statement the server refuses leaves the list empty, as the
// builder shows what it can read and says nothing of what it cannot.
QStringList firstColumnQuietly(db::Connection& reader, const QString& sql)
{
    try {
        return db::queryFirstColumn(reader, sql);
    } catch (const db::DbError&) {
        return {};
    }
}

QTreeWidgetItem* loadingItem()
{
    auto* item = new QTreeWidgetItem({session::appText(session::AppText::ListLoading)});
    // Without flags the row can be neither selected nor ticked.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

} // namespace

QueryBuilderDialog::QueryBuilderDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_tables(new QTreeWidget), m_sql(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("OQBuilderDialog"));
    setWindowTitle(session::mainText("queryBuilder.Caption"));
    m_tables->setObjectName(QStringLiteral("trvTables"));
    m_tables->setHeaderLabels({session::mainText("queryBuilder.Tables")});
    m_sql->setObjectName(QStringLiteral("memoSQL"));
    m_sql->setReadOnly(true);
    auto* copy = new QPushButton(session::mainText("queryBuilder.Copy"));
    copy->setObjectName(QStringLiteral("btnCopy"));
    auto* close = new QPushButton(session::mainText("queryBuilder.Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tables, 2);
    layout->addWidget(new QLabel(session::mainText("queryBuilder.Sql")));
    layout->addWidget(m_sql, 1);
    layout->addLayout(buttons);
    resize(480, 520);

    m_tables->addTopLevelItem(loadingItem());
    const QString sql = session::mainText("queryBuilder.TablesSql");
    // Raised before a read starts and lowered in whichever callback ends it, so it counts the
    // reads still pending.
    ++m_reads;
    session::readOnReader<QStringList>(
        m_session.connection(), this,
        [sql](db::Connection& reader, Job&) { return firstColumnQuietly(reader, sql); },
        [this](const QStringList& names) {
            --m_reads;
            m_tables->clear();
            for (const QString& name : names) {
                auto* table = new QTreeWidgetItem(m_tables, {name});
                // A childless item shows no expander by default, and without one the user could
                // not open the table to trigger loadColumns.
                table->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
        },
        [this](const QString&) {
            --m_reads;
            m_tables->clear();
        });
    connect(m_tables, &QTreeWidget::itemExpanded, this, &QueryBuilderDialog::loadColumns);
    connect(m_tables, &QTreeWidget::itemChanged, this, &QueryBuilderDialog::updateSql);
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_sql->toPlainText()); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void QueryBuilderDialog::loadColumns(QTreeWidgetItem* table)
{
    if (!table || table->parent() || table->data(0, LoadedRole).toBool())
        return;
    // Marked before the result is there, so collapsing and expanding the table meanwhile does not
    // start a second read.
    table->setData(0, LoadedRole, true);
    table->addChild(loadingItem());
    const QString name = table->text(0);
    const QString sql = session::mainText("queryBuilder.ColumnsSql") + db::quoteIdentifier(name);
    ++m_reads;
    // The callbacks hold the table item itself, so it must stay in the tree while the read runs;
    // the tree is cleared only when the read of the table names ends.
    session::readOnReader<QStringList>(
        m_session.connection(), this,
        [sql](db::Connection& reader, Job&) { return firstColumnQuietly(reader, sql); },
        [this, table](const QStringList& columns) {
            --m_reads;
            // Filling in the columns would fire itemChanged and rebuild the statement over and
            // over; they arrive unticked, so the text cannot change.
            const QSignalBlocker block(m_tables);
            qDeleteAll(table->takeChildren());
            for (const QString& name : columns) {
                auto* column = new QTreeWidgetItem(table, {name});
                column->setFlags(column->flags() | Qt::ItemIsUserCheckable);
                // Qt draws a checkbox only once a check state has been set.
                column->setCheckState(0, Qt::Unchecked);
            }
            // Also reached when the server refuses the statement, as that gives an empty list: the
            // expander goes and the table stays marked as loaded.
            if (table->childCount() == 0)
                table->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        },
        [this, table](const QString&) {
            --m_reads;
            qDeleteAll(table->takeChildren());
            table->setData(0, LoadedRole, false); // expanding it again reads again
        });
}

QString QueryBuilderDialog::selectText() const
{
    QStringList tables;
    QList<QStringList> columns;
    for (int t = 0; t < m_tables->topLevelItemCount(); ++t) {
        const QTreeWidgetItem* table = m_tables->topLevelItem(t);
        QStringList ticked;
        for (int c = 0; c < table->childCount(); ++c) {
            if (table->child(c)->checkState(0) == Qt::Checked)
                ticked.append(table->child(c)->text(0));
        }
        if (!ticked.isEmpty()) {
            tables.append(table->text(0));
            columns.append(ticked);
        }
    }
    // Nothing ticked gives an empty text, which clears the statement box.
    if (tables.isEmpty())
        return {};
    QStringList fields;
    // With id and name ticked in users, the fields are just those two names, quoted; once id in
    // orders is ticked too, every field gets its table in front, as a bare id would be ambiguous.
    for (qsizetype t = 0; t < tables.size(); ++t) {
        for (const QString& column : columns.at(t))
            fields.append(tables.size() > 1 ? db::quoteQualified(tables.at(t), column)
                                            : db::quoteIdentifier(column));
    }
    QStringList from;
    for (const QString& table : tables)
        from.append(db::quoteIdentifier(table));
    // No join condition is added; several tables are simply listed with commas.
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
           QStringLiteral("\nFROM ") + from.join(QStringLiteral(", "));
}

void QueryBuilderDialog::updateSql()
{
    m_sql->setPlainText(selectText());
}

} // namespace calvenor::shell
