#pragma once

#include "admin/TableDesign.h"
#include "admin/ui/DesignerUi.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QPushButton;
class QsciScintilla;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Table Properties": a new table designed column by column and created with one CREATE TABLE.
// The lists the server gives (databases, engines, collations) are read in the background on a
// reader connection: they say "Loading..." and OK waits until they arrive.
class TableDesignerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TableDesignerDialog(session::Session& session, QWidget* parent = nullptr);

    // The design as the dialog holds it, and its statement.
    TableDesign design() const;
    QString createTableText() const;
    // Appends the column of the entry panel, unless it is refused (a warning says why).
    bool addColumn();
    void deleteSelectedColumns();
    // The server's lists are still being read.
    bool isLoading() const { return !m_read.isNull(); }

private:
    struct ServerLists;
    void readServerLists();
    void primaryKeyClicked();
    void foreignKeyClicked();
    void editForeignKey();
    void tabChanged(int index);
    void accept() override;

    session::Session& m_session;
    QTabWidget* m_tabs;
    QComboBox* m_database;
    QLineEdit* m_name;
    QComboBox* m_engine;
    QComboBox* m_rowFormat;
    QPlainTextEdit* m_comment;
    ColumnEntries m_entries;
    QCheckBox* m_primaryKey;
    QCheckBox* m_index;
    QCheckBox* m_foreignKey;
    QTreeWidget* m_list;
    QsciScintilla* m_source;
    QList<DesignColumn> m_columns; // one per list row
    bool m_hasReference = false;
    ColumnReference m_reference; // of the column being entered
    QPushButton* m_ok = nullptr;
    QPointer<Job> m_read;
};

// "Foreign key options": the table and column a new column refers to.
class ForeignKeyDialog : public QDialog
{
    Q_OBJECT
public:
    ForeignKeyDialog(session::Session& session, const QString& columnName, const QString& database,
                     QWidget* parent = nullptr);
    ColumnReference reference() const;

private:
    void tableChanged();

    session::Session& m_session;
    QString m_database;
    QLineEdit* m_constraint;
    QComboBox* m_tables;
    QComboBox* m_fields;
    QComboBox* m_event;
    QComboBox* m_rule;
};

} // namespace calvenor::admin
