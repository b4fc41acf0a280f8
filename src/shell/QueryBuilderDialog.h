#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::session {
class Session;
}

namespace calvenor::shell {

// A small query builder: the current database's tables ("show tables"), each with its columns
// (read when the table is expanded), to tick; the SELECT of the ticked columns shows below, to
// copy. Nothing is run. Both lists are read on reader connections in the background; their
// place says "Loading..." until they came. GUI thread only.
class QueryBuilderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QueryBuilderDialog(session::Session& session, QWidget* parent = nullptr);

    QTreeWidget* tables() const { return m_tables; }
    QPlainTextEdit* sqlText() const { return m_sql; }
    // Reads the columns of a table node once.
    void loadColumns(QTreeWidgetItem* table);
    // A list is on its way from the server.
    bool isLoading() const { return m_reads > 0; }
    // The SELECT of the ticked columns: each table's ticked columns (back-quoted, qualified by
    // the back-quoted table when more than one table takes part), FROM the tables.
    QString selectText() const;

private:
    void updateSql();

    session::Session& m_session;
    QTreeWidget* m_tables;
    QPlainTextEdit* m_sql;
    int m_reads = 0;
};

} // namespace calvenor::shell
