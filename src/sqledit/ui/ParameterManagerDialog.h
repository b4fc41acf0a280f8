#pragma once

#include "platform/Error.h"
#include "sqledit/ParameterHistory.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace calvenor::db {
class Connection;
class MemTable;
} // namespace calvenor::db

namespace calvenor::session {
class Session;
}

namespace calvenor::sqledit {

// The modal "Parameter Manager": asks a value and a type for one "&name" macro and gives it back
// as an SQL literal of that type (paramValue). Values can be remembered under their name in
// "params.vtd" and reused with "Use Old Param". The file is read when the dialog is created and
// written when it goes, so edits made in the list of old values persist.
class ParameterManagerDialog : public QDialog
{
    Q_OBJECT
public:
    // directory: folder of params.vtd; empty for the program's data folder.
    explicit ParameterManagerDialog(QWidget* parent = nullptr,
                                    const QString& directory = QString());
    ~ParameterManagerDialog() override;

    void setParamName(const QString& name);
    // The value becomes a literal of its type made by this connection, the one that sends it;
    // null: the value is given as typed.
    void setQuotingConnection(const db::Connection* connection) { m_connection = connection; }
    // The formatted value after OK; empty after Cancel.
    const QString& paramValue() const { return m_paramValue; }

    void accept() override;

private:
    void fillGrid();
    void gridEdited(int row, int column);
    void gridDoubleClicked(int row);
    void insertRow();
    void deleteRow();

    db::MemTable* m_vitaParams;
    ParameterHistory m_params;
    QTableWidget* m_grid;
    QComboBox* m_type;
    QLineEdit* m_name;
    QLineEdit* m_value;
    QCheckBox* m_save;
    QCheckBox* m_useOld;
    const db::Connection* m_connection = nullptr;
    bool m_filling = false;
    QString m_paramValue;
};

// The user cancelled the Parameter Manager: the run that asked for the value stops. Already
// "reported", so nothing shows it.
class ParameterInputCancelled : public Error
{
public:
    ParameterInputCancelled();
};

// Makes the Parameter Manager, over parent, the dialog that asks the session's macro values.
// Its Cancel throws ParameterInputCancelled out of the asking.
void installParameterManager(session::Session& session, QWidget* parent);

} // namespace calvenor::sqledit
