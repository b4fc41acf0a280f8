#pragma once

#include "import/ImportWizardModel.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace calvenor::db {
class Query;
}

namespace calvenor::importer {

class ImportWizardDialog;

// The import wizard as the program uses it: the settings it starts from and the table it imports
// into (an open query over one table). execute() checks them and shows the wizard modally; the
// wizard's runs write into the query's table on a connection of their own.
class ImportWizard : public QObject
{
    Q_OBJECT
public:
    explicit ImportWizard(QObject* parent = nullptr);
    ~ImportWizard() override;

    ImportWizardSettings settings;
    db::Query* dataSet() const;
    // Not owned; cleared when the query is destroyed.
    void setDataSet(db::Query* query);

    // Called before a template is loaded (path).
    std::function<void(const QString& path)> onLoadTemplate;
    // After each run, on the GUI thread.
    std::function<void()> onAfterImport;
    // Opens the error log after a run (default: the desktop's viewer for .log and .txt files).
    std::function<void(const QString& path)> showErrorLog;

    // Throws ImportError when no source is allowed or the destination is missing; otherwise
    // shows the wizard until it is closed.
    void execute(QWidget* parent = nullptr);
    // The checks of execute.
    void checkExecute() const;

private:
    QPointer<db::Query> m_dataSet;
};

// Registers the wizard as what "Import Data" of the data grids does: it opens on the grid's table
// with the frame's import file name and refreshes the grid after each run.
void registerImportWizard();

} // namespace calvenor::importer
