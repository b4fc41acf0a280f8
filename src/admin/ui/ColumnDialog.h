#pragma once

#include "admin/ColumnDefinition.h"
#include "admin/ui/DesignerUi.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// "Alter Table": adds one column to database.table, or changes the column `column` (read whole
// from the server and written back whole, so what the dialog does not show is kept).
class ColumnDialog : public QDialog
{
    Q_OBJECT
public:
    ColumnDialog(session::Session& session, const QString& database, const QString& table,
                 const QString& column = {}, QWidget* parent = nullptr);

    // The statement OK sends for what is entered now.
    QString statement() const;

private:
    void accept() override;

    session::Session& m_session;
    QString m_database;
    QString m_table;
    QString m_column;
    ColumnDefinition m_original;
    ColumnEntries m_entries;
    QComboBox* m_after;
    QCheckBox* m_key;
};

} // namespace calvenor::admin
