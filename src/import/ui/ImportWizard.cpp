/*
 * Checks what an import needs, runs the wizard window and hooks both into the data grids. The
 * handler given to setGridImportHandler builds a wizard for one use, fills its settings and table
 * from the grid's frame and calls execute, which runs checkExecute before it creates the modal
 * dialog. Errors thrown on the way are shown by the handler.
 */
#include "import/ui/ImportWizard.h"

#include "import/ImportConstants.h"
#include "import/ImportTexts.h"
#include "import/ui/ImportWizardDialog.h"

#include "db/Query.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/GridImportHook.h"
#include "widgets/ErrorDisplay.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace calvenor::importer {

ImportWizard::ImportWizard(QObject* parent) : QObject(parent) {}

ImportWizard::~ImportWizard() = default;

db::Query* ImportWizard::dataSet() const
{
    return m_dataSet;
}

void ImportWizard::setDataSet(db::Query* query)
{
    m_dataSet = query;
}

void ImportWizard::checkExecute() const
{
    // Tested before the destination, so an empty list is reported even when the data set is
    // missing too. Three destination kinds are refused outright, and UserDefined passes without a
    // data set.
    if (settings.allowedImports.isEmpty())
        throw ImportError(importText(ids::AllowedImportsEmpty));
    switch (settings.importDestination) {
    case DestinationKind::DataSet:
        if (!m_dataSet)
            throw ImportError(importText(ids::DataSetNotDefined));
        break;
    case DestinationKind::DBGrid:
        throw ImportError(importText(ids::DBGridNotDefined));
    case DestinationKind::ListView:
        throw ImportError(importText(ids::ListViewNotDefined));
    case DestinationKind::StringGrid:
        throw ImportError(importText(ids::StringGridNotDefined));
    case DestinationKind::UserDefined:
        break;
    }
}

void ImportWizard::execute(QWidget* parent)
{
    checkExecute();
    ImportWizardDialog dialog(*this, parent);
    // exec returns only when the window is closed, so the dialog can work on this object by
    // reference until then.
    dialog.exec();
}

void registerImportWizard()
{
    sqledit::setGridImportHandler([](sqledit::DataGridFrame& frame) {
        ImportWizard wizard;
        wizard.settings.formats.booleanTrue = QStringList{QStringLiteral("True")};
        wizard.settings.formats.booleanFalse = QStringList{QStringLiteral("False")};
        wizard.settings.formats.nullValues = QStringList{QStringLiteral("Null")};
        wizard.settings.errorLogFileName = QStringLiteral("error.log");
        wizard.settings.addType = AddType::Insert;
        wizard.settings.fileName = frame.importFileName();
        // Templates: "Load template" on the first page, "Save template" on the last.
        wizard.settings.showSaveLoadButtons = true;
        wizard.setDataSet(frame.mySqlTable());
        // Becomes null when the frame is destroyed, and the callback then skips the refresh.
        QPointer<sqledit::DataGridFrame> guard(&frame);
        wizard.onAfterImport = [guard] {
            if (guard) {
                if (QAction* refresh = guard->action(QStringLiteral("actRefresh")))
                    refresh->trigger();
            }
        };
        try {
            wizard.execute(&frame);
        } catch (const Error& e) {
            widgets::showErrorMessage(e);
        }
    });
}

} // namespace calvenor::importer
