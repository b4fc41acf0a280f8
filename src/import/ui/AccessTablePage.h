#pragma once

#include "import/ImportWizardModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

namespace calvenor::importer {

// The first Access page of the import wizard: a table of the database, or an SQL query over it
// (typed, or loaded from and saved to a file).
class AccessTablePage : public QWidget
{
    Q_OBJECT
public:
    AccessTablePage(ImportWizardModel& model, QWidget* parent = nullptr);

    QLabel* stepLabel() const { return m_step; }
    QListWidget* tableList() const { return m_tables; }
    QPlainTextEdit* queryEdit() const { return m_sql; }

    // The model's table list, selection, mode and query.
    void showModel();
    // The query's lines from a file, and to a file (a name without extension gets ".sql").
    void loadQuery(const QString& path);
    void saveQuery(const QString& path);

    // Called after every change the user makes.
    std::function<void()> changed;

private:
    void setSource(ImportWizardModel::AccessSource source);
    void notify();

    ImportWizardModel& m_model;
    bool m_filling = false;
    QLabel* m_step = nullptr;
    QRadioButton* m_fromTable = nullptr;
    QRadioButton* m_fromSql = nullptr;
    QListWidget* m_tables = nullptr;
    QPlainTextEdit* m_sql = nullptr;
    QToolButton* m_load = nullptr;
    QToolButton* m_save = nullptr;
};

} // namespace calvenor::importer
