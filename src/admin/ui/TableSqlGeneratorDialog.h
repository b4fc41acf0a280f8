#pragma once

#include "admin/TableStatementGenerator.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Generate table SQL": update, insert, delete and select statements for one table, written
// from its key and update columns with bind placeholders. Nothing is sent to the server but the
// reads of the table list and the columns, made in the background on a reader connection.
class TableSqlGeneratorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TableSqlGeneratorDialog(session::Session& session, QWidget* parent = nullptr);

    // The table to preselect (bare name, may be empty); call before setDatabaseName.
    void setTableName(const QString& table);
    // The database (bare name): reads the table list and, with a table set, generates once the
    // columns have arrived.
    void setDatabaseName(const QString& database);
    // The table list or the columns are being read.
    bool isLoading() const { return !m_read.isNull(); }
    // The statement text shown now (what OK hands over).
    QString sqlText() const;
    void generate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTableColumns();
    void readLists(bool withTables);
    void listsRead();
    void settingsChanged();
    void statementTypeClicked(int type);
    void keepEditedText();
    void accept() override;

    session::Session& m_session;
    QString m_database;
    QString m_tableName;
    QPointer<Job> m_read; // the table list and the columns of the chosen table
    bool m_readingTables = false;
    QTabWidget* m_pages;
    QComboBox* m_table;
    QListWidget* m_keys;
    QListWidget* m_updates;
    QCheckBox* m_quote;
    QLineEdit* m_bind;
    QPushButton* m_getFields;
    QPushButton* m_generate;
    QPlainTextEdit* m_memo;
    QButtonGroup* m_type;
    int m_shown = 0;
    QStringList m_texts[4]; // update, insert, delete, select
};

} // namespace calvenor::admin
