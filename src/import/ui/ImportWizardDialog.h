#pragma once

#include "import/ImportWizardModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor {
class Job;
}

namespace calvenor::importer {

class AccessTablePage;
class FieldMapPage;
class FixedWidthViewer;
class ImportProgressDialog;
class ImportWizard;
class ImportWizardRun;
class InfoPanel;
class LoadingWindow;
class XlsSourcePage;

// The import wizard's window: step 0 chooses the source and its file, step 1 maps the source to
// the destination columns (fixed-width or delimited text), step 2 sets the value formats and
// step 3 the run options; Execute imports with what is set, off the GUI thread, with the
// progress window.
class ImportWizardDialog : public QDialog
{
    Q_OBJECT
public:
    ImportWizardDialog(ImportWizard& component, QWidget* parent = nullptr);
    ~ImportWizardDialog() override;

    ImportWizardModel& model() { return *m_model; }

    // Moves to step n with its checks; errors are shown and the step stays.
    void goToStep(int n);
    // The same, throwing the check's error.
    void goToStepOrThrow(int n);
    void updateButtons();
    // Loads a template and shows its values (jumping to the last step when it says so). A
    // template of an Access source first reads the database's lists in the background
    // (isLoading), as the Access pages do.
    void loadTemplate(const QString& path);
    void saveTemplate(const QString& path);
    // Starts a run (what Execute does).
    void execute();
    bool isRunning() const;
    ImportWizardRun* lastRun() const { return m_run.get(); }
    ImportProgressDialog* progressDialog() const;
    // Whether the user's source choice (radio buttons) applied.
    void chooseSource(SourceType type);
    FixedWidthViewer* viewer() const { return m_viewer; }

    // A page is reading its source file (the loading window shows; Back and Cancel stop it).
    bool isLoading() const { return !m_load.isNull(); }

    void reject() override;

protected:
    // Closing by the window's frame neither asks nor saves the template.
    void closeEvent(QCloseEvent* event) override;
    // A template loaded as the wizard opens that reads an Access database starts reading here.
    void showEvent(QShowEvent* event) override;

private:
    void createFirstPage();
    void createTextPage();
    void createCsvPage();
    void createDbfPage();
    void createFormatsPage();
    void createLastPage();
    QWidget* addPage(const char* name);
    QLabel* addStepLabel(QWidget* page);
    void showInfo(QWidget* page, const QString& text);

    // model -> controls
    void showFirstPage();
    void showTextFields();
    void showCsvFields();
    void showBaseFormats();
    void showFieldFormat();
    void showLastPage();
    void showKeyColumns();
    void showAll();

    void setUpTextPage();
    void setUpCsvPage();
    void setUpDbfPage();
    void showDbfPage();
    // XML and Access pages
    void createXmlPage();
    void createAccessPages();
    void setUpExcelPage();
    void applyTemplate(const QString& path, const ImportWizardModel::TemplateLists* lists);
    // Reads the lists of a template's Access source in the background, then calls `apply`.
    void readTemplate(const QString& path,
                      std::function<void(const ImportWizardModel::TemplateLists*)> apply);
    // The component's Boolean and null lists over the ones a template brought.
    void keepComponentLists();
    void setUpXmlPage();
    void setUpAccessTablePage();
    void setUpAccessMapPage();
    void showXmlAndAccessPages();
    void loadCsvPreview();
    void textRowChanged();
    void csvRowChanged();
    void viewerSelectionChanged();
    void readBaseFormats();
    void tuningChanged();
    void updateTuningEnables();
    void addReplacement();
    void editReplacement();
    void deleteReplacement();
    void moveKeyColumns(QListWidget* from, QListWidget* to, int index, bool all);
    void readKeyColumns();
    void errorLogClicked(bool on);
    void runFinished(const QString& error);
    void endRun();
    void showErrorLogFile(const QString& path);
    FieldFormat* currentFormat();
    // Reads for a page on a worker thread while the loading window shows; `apply` takes the
    // result on the GUI thread once the work ran through. A failure goes back to `backStep` and
    // shows the error; stopLoad() cancels the work and forgets its result.
    void startLoad(const QString& fileName, int backStep, std::function<void(Job&)> work,
                   std::function<void()> apply);
    void stopLoad();
    void returnToStep(int step);
    void showAccessTables();
    void showAccessFields();

    ImportWizard& m_component;
    std::unique_ptr<ImportWizardModel> m_model;
    bool m_filling = false;
    bool m_fillingKeys = false;

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_bHelp = nullptr;
    QPushButton* m_bBack = nullptr;
    QPushButton* m_bNext = nullptr;
    QPushButton* m_bCancel = nullptr;
    QPushButton* m_bOk = nullptr;
    InfoPanel* m_info = nullptr;

    // first page
    QWidget* m_tsImportType = nullptr;
    QList<QRadioButton*> m_sourceButtons;
    QComboBox* m_cbComma = nullptr;
    QComboBox* m_cbQuote = nullptr;
    QComboBox* m_cbEncoding = nullptr;
    QLineEdit* m_edAccessPassword = nullptr;
    QLineEdit* m_edtFileName = nullptr;
    QToolButton* m_spbBrowse = nullptr;
    QPushButton* m_btnLoadTemplate = nullptr;
    QCheckBox* m_chGoToLastPage = nullptr;
    QCheckBox* m_chAutoSaveTemplate = nullptr;
    QLabel* m_image = nullptr;

    // text page
    QWidget* m_tsTXTOptions = nullptr;
    QTreeWidget* m_lvTXTFields = nullptr;
    FixedWidthViewer* m_viewer = nullptr;
    QLineEdit* m_edtTXTSkipLines = nullptr;
    QLabel* m_txtStep = nullptr;

    // CSV page
    QWidget* m_tsCSVOptions = nullptr;
    QTreeWidget* m_lvCSVFields = nullptr;
    QTableWidget* m_sgrCSV = nullptr;
    QComboBox* m_cbCSVColNumber = nullptr;
    QLineEdit* m_edtCSVSkipLines = nullptr;
    QLabel* m_csvStep = nullptr;
    int m_csvColumns = 0;

    // DBF page
    FieldMapPage* m_tsDBFOptions = nullptr;
    // Excel page
    XlsSourcePage* m_tsExcelOptions = nullptr;
    QCheckBox* m_chDBFSkipDeleted = nullptr;

    // XML page, Access pages
    FieldMapPage* m_tsXMLOptions = nullptr;
    QCheckBox* m_chXMLWriteOnFly = nullptr;
    AccessTablePage* m_tsAccessOptions01 = nullptr;
    FieldMapPage* m_tsAccessOptions02 = nullptr;

    // formats page
    QWidget* m_tsFormats = nullptr;
    QTabWidget* m_pgFormats = nullptr;
    QLabel* m_formatsStep = nullptr;
    QLineEdit* m_edtDecimalSeparator = nullptr;
    QLineEdit* m_edtThousandSeparator = nullptr;
    QLineEdit* m_edtShortDateFormat = nullptr;
    QLineEdit* m_edtLongDateFormat = nullptr;
    QLineEdit* m_edtDateSeparator = nullptr;
    QLineEdit* m_edtShortTimeFormat = nullptr;
    QLineEdit* m_edtLongTimeFormat = nullptr;
    QLineEdit* m_edtTimeSeparator = nullptr;
    QPlainTextEdit* m_mmBooleanTrue = nullptr;
    QPlainTextEdit* m_mmBooleanFalse = nullptr;
    QPlainTextEdit* m_mmNullValues = nullptr;
    QTreeWidget* m_lstFormatFields = nullptr;
    QLineEdit* m_edtGeneratorValue = nullptr;
    QLineEdit* m_edtGeneratorStep = nullptr;
    QLineEdit* m_edtConstantValue = nullptr;
    QLineEdit* m_edtNullValue = nullptr;
    QLineEdit* m_edtDefaultValue = nullptr;
    QLineEdit* m_edtLeftQuote = nullptr;
    QLineEdit* m_edtRightQuote = nullptr;
    QComboBox* m_cmbQuoteAction = nullptr;
    QComboBox* m_cmbCharCase = nullptr;
    QComboBox* m_cmbCharSet = nullptr;
    QTreeWidget* m_lvReplacements = nullptr;
    QToolButton* m_tbtAddReplacement = nullptr;
    QToolButton* m_tbtEditReplacement = nullptr;
    QToolButton* m_tbtDelReplacement = nullptr;

    // last page
    QWidget* m_tsCommitOptions = nullptr;
    QLabel* m_lastStep = nullptr;
    QLineEdit* m_edtImportRecCount = nullptr;
    QCheckBox* m_chImportAllRecords = nullptr;
    QLabel* m_laImportOnlyFirst = nullptr;
    QLabel* m_laRecords = nullptr;
    QCheckBox* m_chCommitAfterDone = nullptr;
    QLineEdit* m_edtCommitRecCount = nullptr;
    QCheckBox* m_chCloseAfterImport = nullptr;
    QCheckBox* m_chEnableErrorLog = nullptr;
    QLabel* m_laErrorLogFileName = nullptr;
    QLineEdit* m_edErrorLogFileName = nullptr;
    QToolButton* m_bErrorLogFileName = nullptr;
    QCheckBox* m_chRewriteErrorLogFile = nullptr;
    QCheckBox* m_chShowErrorLog = nullptr;
    QCheckBox* m_chStopOnError = nullptr;
    QButtonGroup* m_rgImportMode = nullptr;
    QButtonGroup* m_rgAddType = nullptr;
    QListWidget* m_lvAvailableColumns = nullptr;
    QListWidget* m_lvSelectedColumns = nullptr;
    QPushButton* m_btnSaveTemplate = nullptr;

    QPointer<Job> m_load;
    // A template's last page, shown once the page being read has its source.
    int m_stepAfterLoad = -1;
    QString m_autoTemplate; // the automatic template still to read, once the window shows
    std::unique_ptr<LoadingWindow> m_loadingWindow;
    std::unique_ptr<ImportWizardRun> m_run;
    QPointer<ImportProgressDialog> m_progress;
    bool m_running = false;
    // A run that closes the wizard had errors: the wizard closes with its progress window.
    bool m_closeWithProgress = false;
};

} // namespace calvenor::importer
