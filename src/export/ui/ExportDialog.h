#pragma once

#include "export/ExportDialogModel.h"
#include "export/ExportRun.h"

#include <QDialog>
#include <QPointer>

#include <QColor>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QComboBox;
class QUrl;

namespace calvenor::exporter {

class ExportProgressWindow;

// The export dialog: the formats offered, the pages of the chosen one, and Start, which runs
// the writer off the GUI thread with the progress window. The dialog's values live in its
// ExportDialogModel; the controls show them and write the user's changes back. Controls carry
// the object names of the form (edFileName, rgExportType, bStart, ...).
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog(const ExportDialogSettings& settings, const QList<DialogColumn>& columns,
                 ExportRun::SourceFactory source, QWidget* parent = nullptr);
    ~ExportDialog() override;

    // Checks the settings (source assigned, some format allowed; throws calvenor::Error),
    // then shows the dialog modally.
    static void run(const ExportDialogSettings& settings, const QList<DialogColumn>& columns,
                    ExportRun::SourceFactory source, bool sourceAssigned, QWidget* parent);

    ExportDialogModel& model() { return *m_model; }
    // Start: the writer of the chosen format runs with every value of the dialog.
    void startExport();
    bool isExporting() const;
    ExportRun* currentRun() const { return m_run.get(); }
    ExportProgressWindow* progressWindow() const;
    // The question before an abort; tests answer it. Returns true to abort.
    void setAbortQuestion(std::function<bool()> ask) { m_askAbort = std::move(ask); }
    // The colour dialog (nothing when cancelled) and the file dialogs of the option pages
    // (empty when cancelled); by default the desktop's own. A file dialog is told which button
    // asked, the folder or file to start with and the filter.
    using ColorChooser = std::function<std::optional<QColor>(const QColor& current)>;
    using FileChooser =
        std::function<QString(const QString& button, const QString& start, const QString& filter)>;
    void setColorChooser(ColorChooser choose) { m_chooseColor = std::move(choose); }
    void setFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }
    // Opens the help (by default through the desktop).
    void setUrlOpener(std::function<void(const QUrl&)> open) { m_openUrl = std::move(open); }
    // Selects a format as a click on the format list does.
    void chooseFormat(ExportFormat format);

    void saveOptionsTo(const QString& path);
    void loadOptionsFrom(const QString& path);

signals:
    // A run ended: `error` is empty when it ended well or was aborted.
    void exportFinished(const QString& error, bool aborted);

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void createWidgets();
    QWidget* createExportTypePage();
    QWidget* createFieldsPage();
    QWidget* createFormatsPage();
    QWidget* createHeaderFooterPage();
    QWidget* createCaptionsPage();
    QWidget* createRtfPage();
    QWidget* createXmlPage();
    QWidget* createSqlPage();
    QWidget* createHtmlPage();
    QWidget* createHtmlPreview();
    void pickHtmlColor(HtmlColor which);
    void showHtmlColors();
    QString chooseFile(const QString& button, const QString& start, const QString& filter,
                       const QString& title, bool save);
    QString choosePicture(const QString& button, const QString& current);
    QWidget* createXlsPage();
    QWidget* createAsciiPage();
    QWidget* createPdfPage();

    // Bindings of a control to a value of the model's mirror.
    QCheckBox* check(QWidget* parent, const char* name, int textId, bool* value);
    QLineEdit* lineEdit(QWidget* parent, const char* name, QString* value);
    QLineEdit* numberEdit(QWidget* parent, const char* name, int* value);
    QLineEdit* charEdit(QWidget* parent, const char* name, QChar* value);

    void showAll();
    void showFormat();
    void showFields();
    void showUserFormats();
    void showCaptions();
    void updateStartButton();
    void browse();
    void saveOptions();
    void loadOptions();
    void runEnded(const QString& error, bool aborted);
    void askAbort();
    void setRunning(bool running);

    std::unique_ptr<ExportDialogModel> m_model;
    ExportRun::SourceFactory m_source;
    std::unique_ptr<ExportRun> m_run;
    QPointer<ExportProgressWindow> m_progress;
    std::function<bool()> m_askAbort;
    ColorChooser m_chooseColor;
    FileChooser m_chooseFile;
    std::function<void(const QUrl&)> m_openUrl;
    QList<QPair<QWidget*, HtmlColor>> m_htmlSwatches;
    QComboBox* m_htmlTemplate = nullptr;
    QString m_pictureFolder;
    QList<std::function<void()>> m_refreshers;
    bool m_showing = false;

    QLineEdit* m_fileName = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_showFile = nullptr;
    QTabWidget* m_pages = nullptr;
    QList<QPair<DialogPage, QWidget*>> m_pageWidgets;
    QButtonGroup* m_formatGroup = nullptr;
    QListWidget* m_available = nullptr;
    QListWidget* m_exported = nullptr;
    QComboBox* m_formatFields = nullptr;
    QComboBox* m_userFormat = nullptr;
    QTreeWidget* m_userFormats = nullptr;
    QPushButton* m_editUserFormat = nullptr;
    QPushButton* m_deleteUserFormat = nullptr;
    QPushButton* m_clearUserFormats = nullptr;
    QPlainTextEdit* m_header = nullptr;
    QPlainTextEdit* m_footer = nullptr;
    QTableWidget* m_captions = nullptr;
    QCheckBox* m_allowCaptions = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_tools = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QString m_filter;
};

} // namespace calvenor::exporter
