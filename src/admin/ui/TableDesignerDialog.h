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
// reader connection: they say "Loading..." and OK waits until they arrive. OK sends the CREATE
// TABLE in the user's session through the session's queue (the session's database and sql_mode
// go with it): the dialog closes when the server took it and stays open with the design when the
// server refused it.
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
    // The CREATE TABLE is on its way.
    bool isRunning() const { return !m_apply.isNull(); }

    void done(int result) override;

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
    QPointer<Job> m_apply;
};

// "Foreign key options": the table and column a new column refers to. The database's tables and
// the chosen table's columns are read in the background on a reader connection: a list being read
// says "Loading..." and OK waits for it; a newer choice of table replaces a read on its way.
class ForeignKeyDialog : public QDialog
{
    Q_OBJECT
public:
    ForeignKeyDialog(session::Session& session, const QString& columnName, const QString& database,
                     QWidget* parent = nullptr);
    ColumnReference reference() const;
    // A list is still being read.
    bool isLoading() const { return !m_read.isNull(); }

    void done(int result) override;

private:
    struct Lists;
    // Reads the chosen table's columns, and first the tables when `tables`.
    void readLists(bool tables);
    void showLists(const Lists& lists);

    session::Session& m_session;
    QPointer<Job> m_read;
    bool m_readingTables = false;
    QPushButton* m_ok = nullptr;
    QString m_database;
    QLineEdit* m_constraint;
    QComboBox* m_tables;
    QComboBox* m_fields;
    QComboBox* m_event;
    QComboBox* m_rule;
};

} // namespace calvenor::admin
