#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace calvenor {
class Job;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {
class JobProgressBar;
}

namespace calvenor::admin {

// The twin dialogs "Table data export" and "Table data import": the server writes one table
// (or every table) of a database into text files of a folder, or loads them back. The work
// runs in a worker with a connection of its own; the dialog stays responsive and can cancel.
class TableDataDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Direction
    {
        Export,
        Import,
    };

    TableDataDialog(Direction direction, session::Session& session, const QString& database,
                    QWidget* parent = nullptr);
    ~TableDataDialog() override;

    // Starts the export or import (the default button does the same).
    void start();
    bool isRunning() const;
    // The table list, the server's folder or a table's columns are being read (in the
    // background; Start waits for them).
    bool isLoading() const { return !m_read.isNull(); }
    // The import log, on this computer.
    static QString logPath();

private:
    void loadTables();
    void loadFields();
    void listsRead();
    void moveField(int step);
    void finished(const QString& error);

    Direction m_direction;
    session::Session& m_session;
    QString m_database;
    QStringList m_log;

    QComboBox* m_coboTables;
    QListWidget* m_liboFields;
    QToolButton* m_spbuUp;
    QToolButton* m_spbuDown;
    QCheckBox* m_chkAlltables;
    QComboBox* m_coboFTerminated;
    QComboBox* m_coboFEnclosed;
    QComboBox* m_coboFEscaped;
    QComboBox* m_coboLTermined;
    QComboBox* m_coboMode;
    QLineEdit* m_rxfiedFile;
    QRadioButton* m_radiServerFile = nullptr;
    QRadioButton* m_radiLocalFile = nullptr;
    QLabel* m_lblLocalOff = nullptr; // why the files of this computer cannot be read
    QProgressBar* m_prgbar;
    QPushButton* m_btnOk;
    QPushButton* m_btnClose;
    widgets::JobProgressBar* m_jobBar;
    std::unique_ptr<Job> m_job;
    QPointer<Job> m_read;
};

// "Table data export" of `database`, modal.
void showTableDataExport(session::Session& session, const QString& database, QWidget* parent);
// "Table data import" into `database`, modal.
void showTableDataImport(session::Session& session, const QString& database, QWidget* parent);

} // namespace calvenor::admin
