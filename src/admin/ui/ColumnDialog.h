#pragma once

#include "admin/ColumnDefinition.h"
#include "admin/ui/DesignerUi.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Alter Table": adds one column to database.table, or changes the column `column` (read whole
// from the server and written back whole, so what the dialog does not show is kept). The
// collations and the table's columns are read in the background on a reader connection: the
// lists say "Loading..." and OK waits until they arrive (a changed column's entries too). OK
// sends the statement in the user's session through the session's queue: the dialog closes
// when the server took it and stays open with everything entered when the server refused it.
class ColumnDialog : public QDialog
{
    Q_OBJECT
public:
    ColumnDialog(session::Session& session, const QString& database, const QString& table,
                 const QString& column = {}, QWidget* parent = nullptr);

    // The statement OK sends for what is entered now.
    QString statement() const;
    // The collations and columns are still being read.
    bool isLoading() const { return !m_read.isNull(); }
    // The statement OK sent is on its way.
    bool isRunning() const { return !m_apply.isNull(); }

    void done(int result) override;

private:
    void accept() override;
    void readLists();
    // Shows the column to change from the table's columns; `complete`: they were read without
    // an error, so a column that is not among them is told.
    void showColumns(const std::vector<ColumnDefinition>& columns, bool complete);

    session::Session& m_session;
    QString m_database;
    QString m_table;
    QString m_column;
    ColumnDefinition m_original;
    ColumnEntries m_entries;
    QComboBox* m_after;
    QCheckBox* m_key;
    QGroupBox* m_group;
    QPushButton* m_ok;
    QPointer<Job> m_read;
    QPointer<Job> m_apply;
};

} // namespace calvenor::admin
