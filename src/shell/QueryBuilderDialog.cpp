#include "shell/QueryBuilderDialog.h"

#include "db/Query.h"
#include "db/SqlText.h"
#include "session/AppTexts.h"
#include "session/SessionQueries.h"
#include "widgets/WaitCursor.h"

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

constexpr int LoadedRole = Qt::UserRole + 1;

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

    {
        widgets::WaitCursor wait;
        auto query = session::openQuery(m_session, session::mainText("queryBuilder.TablesSql"));
        while (query && query->isActive() && !query->eof()) {
            auto* table = new QTreeWidgetItem(m_tables, {query->text(0)});
            table->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            query->next();
        }
    }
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
    table->setData(0, LoadedRole, true);
    widgets::WaitCursor wait;
    const QSignalBlocker block(m_tables);
    auto query = session::openQuery(m_session, session::mainText("queryBuilder.ColumnsSql") +
                                                   db::quoteIdentifier(table->text(0)));
    while (query && query->isActive() && !query->eof()) {
        auto* column = new QTreeWidgetItem(table, {query->text(0)});
        column->setFlags(column->flags() | Qt::ItemIsUserCheckable);
        column->setCheckState(0, Qt::Unchecked);
        query->next();
    }
    if (table->childCount() == 0)
        table->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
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
    if (tables.isEmpty())
        return {};
    QStringList fields;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        for (const QString& column : columns.at(t))
            fields.append(tables.size() > 1 ? db::quoteQualified(tables.at(t), column)
                                            : db::quoteIdentifier(column));
    }
    QStringList from;
    for (const QString& table : tables)
        from.append(db::quoteIdentifier(table));
    return QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
           QStringLiteral("\nFROM ") + from.join(QStringLiteral(", "));
}

void QueryBuilderDialog::updateSql()
{
    m_sql->setPlainText(selectText());
}

} // namespace calvenor::shell
