#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace calvenor::shell {

// "Objects from MySQL Server": when an object name is found in several databases, the main
// window gives the candidate databases (setDatabases) before showing it; on show the list holds
// them with the first selected, and after "&Ok" databaseName() is the chosen one.
class ChooseObjectDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChooseObjectDatabaseDialog(QWidget* parent = nullptr);
    void setDatabases(const QStringList& names) { m_databases = names; }
    QString databaseName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_cboDatabase;
    QStringList m_databases;
};

} // namespace calvenor::shell
