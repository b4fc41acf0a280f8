#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

struct KeyLists;

// "Index Manager": creates a normal, unique or full-text index over the ticked columns of a
// table, and drops the ticked indexes. Its lists are read in the background on a reader
// connection; a list being read says "Loading..." and OK waits for it. A database, table or
// columns chosen by the caller before the lists arrive are chosen when they do. OK's statements
// run in the user's session through the session's queue; OK waits until the server answered.
class IndexManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IndexManagerDialog(session::Session& session, QWidget* parent = nullptr);

    // Chooses the database (the first table is chosen).
    void setDatabaseName(const QString& database);
    void setTableName(const QString& table);
    // Ticks the listed columns.
    void setSelectedFields(const QStringList& fields);

    // OK: creates the index on the Add index tab, drops the ticked ones on the Drop index tab.
    void run();
    // A list is still being read.
    bool isLoading() const { return !m_read.isNull(); }
    // OK's statements are on their way.
    bool isRunning() const { return !m_apply.isNull(); }

    void done(int result) override;

private:
    void reload(unsigned what);
    void apply(const KeyLists& lists);

    session::Session& m_session;
    QString m_wantedDatabase;
    QString m_wantedTable;
    QStringList m_wantedFields;
    unsigned m_pending = 0;
    QPointer<Job> m_read;
    QPointer<Job> m_apply;
    QPushButton* m_ok;
    QComboBox* m_database;
    QComboBox* m_table;
    QTabWidget* m_tabs;
    QComboBox* m_type;
    QLineEdit* m_indexName;
    QTreeWidget* m_columns;
    QTreeWidget* m_indexes;
    QCheckBox* m_checkAll;
};

// "Constraint Manager": adds a primary key or a foreign key, and drops the ticked keys. Its
// lists are read in the background and its statements sent as the index manager's are.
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

    // The statement adding the constraint as entered now.
    QString addStatement() const;
    void run();
    // A list is still being read.
    bool isLoading() const { return !m_read.isNull(); }
    // OK's statements are on their way.
    bool isRunning() const { return !m_apply.isNull(); }

    void done(int result) override;

private:
    void typeChanged();
    void reload(unsigned what);
    void apply(const KeyLists& lists);
    bool foreign() const;

    session::Session& m_session;
    QString m_wantedDatabase;
    QString m_wantedTable;
    QString m_wantedRefers;
    unsigned m_pending = 0;
    QPointer<Job> m_read;
    QPointer<Job> m_apply;
    QPushButton* m_ok;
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

// "Rename Table": renames database.table in the user's session through the session's queue; the
// dialog closes when the server took the new name and stays open when it refused it.
class RenameTableDialog : public QDialog
{
    Q_OBJECT
public:
    RenameTableDialog(session::Session& session, const QString& database, const QString& table,
                      QWidget* parent = nullptr);
    // The RENAME is on its way.
    bool isRunning() const { return !m_apply.isNull(); }

    void done(int result) override;

private:
    void accept() override;

    session::Session& m_session;
    QString m_database;
    QString m_table;
    QLineEdit* m_newName;
    QPushButton* m_rename;
    QPointer<Job> m_apply;
};

} // namespace calvenor::admin
