#pragma once

#include "admin/TableStatementGenerator.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Generate table SQL": update, insert, delete and select statements for one table, written
// from its key and update columns with bind placeholders. Nothing is sent to the server but the
// reads of the table list and the columns.
class TableSqlGeneratorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TableSqlGeneratorDialog(session::Session& session, QWidget* parent = nullptr);

    // The table to preselect (bare name, may be empty); call before setDatabaseName.
    void setTableName(const QString& table);
    // The database (bare name): fills the table list and, with a table set, generates at once.
    void setDatabaseName(const QString& database);
    // The statement text shown now (what OK hands over).
    QString sqlText() const;
    void generate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadTableColumns();
    void settingsChanged();
    void statementTypeClicked(int type);
    void keepEditedText();
    void accept() override;

    session::Session& m_session;
    QString m_database;
    QString m_tableName;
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
