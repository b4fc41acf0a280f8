#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTreeWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Index Manager": creates a normal, unique or full-text index over the ticked columns of a
// table, and drops the ticked indexes.
class IndexManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IndexManagerDialog(session::Session& session, QWidget* parent = nullptr);

    // Chooses the database (and runs its change: the first table is chosen).
    void setDatabaseName(const QString& database);
    void setTableName(const QString& table);
    // Ticks the listed columns.
    void setSelectedFields(const QStringList& fields);

    void loadColumns();
    void loadIndexes();
    // OK: creates the index on the Add index tab, drops the ticked ones on the Drop index tab.
    void run();

private:
    void databaseChanged();

    session::Session& m_session;
    QComboBox* m_database;
    QComboBox* m_table;
    QTabWidget* m_tabs;
    QComboBox* m_type;
    QLineEdit* m_indexName;
    QTreeWidget* m_columns;
    QTreeWidget* m_indexes;
    QCheckBox* m_checkAll;
};

// "Constraint Manager": adds a primary key or a foreign key, and drops the ticked keys.
class ConstraintManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConstraintManagerDialog(session::Session& session, QWidget* parent = nullptr);

    void setDatabaseName(const QString& database);
    // 0 primary key, 1 foreign key.
    void setConstraintType(int kind);
    // Chooses the table that gets the foreign key ("Refers").
    void setTableName(const QString& table);

    void loadColumns();
    void loadKeys();
    // The statement adding the constraint as entered now.
    QString addStatement() const;
    void run();

private:
    void databaseChanged();
    void typeChanged();
    void refersChanged();

    session::Session& m_session;
    QComboBox* m_database;
    QComboBox* m_table;
    QComboBox* m_type;
    QComboBox* m_refers;
    QComboBox* m_referedColumn;
    QComboBox* m_onDelete;
    QComboBox* m_onUpdate;
    QTabWidget* m_tabs;
    QTreeWidget* m_columns;
    QTreeWidget* m_keys;
    QCheckBox* m_checkAll;
};

// "Rename Table": renames database.table.
class RenameTableDialog : public QDialog
{
    Q_OBJECT
public:
    RenameTableDialog(session::Session& session, const QString& database, const QString& table,
                      QWidget* parent = nullptr);
    bool renameTo(const QString& newName);

private:
    void accept() override;

    session::Session& m_session;
    QString m_database;
    QString m_table;
    QLineEdit* m_newName;
};

} // namespace calvenor::admin
