#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class CheckListFrame;
class JobProgressBar;
} // namespace calvenor::widgets

namespace calvenor::admin {

// "Database export manager": the checked tables and routines of a database, with its
// database script and users, dumped to one file, one file per object, or the clipboard. The
// dump runs in a worker with a connection of its own, with progress and cancel.
class ExportManagerDialog : public QDialog
{
    Q_OBJECT
public:
    using OpenFile = std::function<void(const QString& path)>;

    ExportManagerDialog(session::Session& session, OpenFile openFile, QWidget* parent = nullptr);
    ~ExportManagerDialog() override;

    void exportNow();
    bool isRunning() const;
    // The databases or the chosen database's tables and routines are being read (in the
    // background; Export waits for them).
    bool isLoading() const { return !m_read.isNull(); }

private:
    void databaseChanged();
    void readLists(bool withDatabases);
    void listsRead();
    void partClicked();
    void fullToggled(bool on);
    void updateEnabled();

    session::Session& m_session;
    OpenFile m_openFile;
    std::unique_ptr<Job> m_job;
    QPointer<Job> m_read;
    bool m_readingDatabases = false;

    QComboBox* m_cobodb;
    QCheckBox* m_chkAll;
    QTabWidget* m_tabs;
    widgets::CheckListFrame* m_fraListView;
    widgets::CheckListFrame* m_fraStoredList;
    QCheckBox* m_chkfull;
    QCheckBox* m_chktable;
    QCheckBox* m_chkdata;
    QCheckBox* m_chkdbscript;
    QCheckBox* m_chkdbusers;
    QCheckBox* m_chkStoredProcedures;
    QPushButton* m_direedit;
    QLineEdit* m_edPath;
    QLineEdit* m_edFileName;
    QCheckBox* m_chkOnlyfile;
    QRadioButton* m_radiFile;
    QRadioButton* m_radiClip;
    QCheckBox* m_chkOpenFile;
    QCheckBox* m_chkstatements;
    QCheckBox* m_chkDisableKeys;
    QCheckBox* m_chkLock;
    QCheckBox* m_chkDelayed;
    QCheckBox* m_chlExtended;
    QProgressBar* m_prgrbar;
    widgets::JobProgressBar* m_jobBar;
    QPushButton* m_btnOk;
    QPushButton* m_btnClose;
};

// Shows the export manager modally. `openFile` opens a saved script in an editor of the main
// window ("Open file after export").
void showExportManager(session::Session& session, QWidget* parent,
                       ExportManagerDialog::OpenFile openFile = {});

} // namespace calvenor::admin
