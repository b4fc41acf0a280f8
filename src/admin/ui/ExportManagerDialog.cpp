/*
 * Lets the user pick tables and routines of one database and dumps them through a background job.
 * Names arrive by readLists: a reader job collects them in a plain struct, and its completion
 * handler fills the widgets, with listsRead as the clean-up shared by success and failure.
 * exportNow then copies the widget state into an ExportPlan before its job starts, so the worker
 * reads the plan and touches no widget. The outcome comes back through a shared object that the
 * handler of the job's finished signal reads to untick rows, fill the clipboard, open the file and
 * report failures.
 */
#include "admin/ui/ExportManagerDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/LoadingState.h"
#include "admin/ExportPlan.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "resources/session/OptionNames.h"
#include "session/OptionsStore.h"
#include "session/Session.h"
#include "widgets/CheckListFrame.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"
#include "widgets/ListFillers.h"

#include <QApplication>
#include <QMessageBox>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace calvenor::admin {

namespace {

// Runs one statement and copies the result out as text, one inner list per row in the server's
// column order. An empty result gives an empty list, so callers can loop over it without a test.
QList<QStringList> rowsOf(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    q.setMacroCheck(false);
    // The loops below run up to rowCount(), so the complete result is asked for before open().
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    QList<QStringList> out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList row;
        for (int col = 0; col < q.fieldCount(); ++col)
            row.append(q.text(r, col));
        out.append(row);
    }
    return out;
}

// `name` becomes the object name, while `text` is a key looked up by adminText, not the caption
// itself. The initial state is set here, before the constructor connects any signal, so no handler
// sees it.
QCheckBox* checkBox(const char* name, const char* text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(adminText(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

QTreeWidget* listOf(widgets::CheckListFrame* frame)
{
    return frame->liviData();
}

} // namespace

ExportManagerDialog::ExportManagerDialog(session::Session& session, OpenFile openFile,
                                         QWidget* parent)
    : QDialog(parent), m_session(session), m_openFile(std::move(openFile))
{
    setObjectName(QStringLiteral("frmExportDb"));
    setWindowTitle(adminText("exportmanager.caption"));

    m_cobodb = new QComboBox(this);
    m_cobodb->setObjectName(QStringLiteral("cobodb"));
    m_chkAll = checkBox("chkAll", "exportmanager.checkAll", true, this);
    m_tabs = new QTabWidget(this);
    m_fraListView = new widgets::CheckListFrame(m_tabs);
    m_fraListView->setObjectName(QStringLiteral("fraListView"));
    m_fraStoredList = new widgets::CheckListFrame(m_tabs);
    m_fraStoredList->setObjectName(QStringLiteral("fraStoredList"));
    // Both lists have a single column, and exportNow takes the object's name from column 0 of each
    // row.
    widgets::addListColumn(listOf(m_fraListView), adminText("exportmanager.colTables"), 200);
    widgets::addListColumn(listOf(m_fraStoredList), adminText("exportmanager.colStored"), 200);
    m_tabs->addTab(m_fraListView, adminText("exportmanager.tabTables"));
    m_tabs->addTab(m_fraStoredList, adminText("exportmanager.tabStored"));

    // With these defaults and nothing changed, Export writes the scripts and the data of the
    // ticked tables to a single file.
    m_chkfull = checkBox("chkfull", "exportmanager.full", false, this);
    m_chktable = checkBox("chktable", "exportmanager.tableScript", true, this);
    m_chkdata = checkBox("chkdata", "exportmanager.tableData", true, this);
    m_chkdbscript = checkBox("chkdbscript", "exportmanager.dbScripts", false, this);
    m_chkdbusers = checkBox("chkdbusers", "exportmanager.dbUsers", false, this);
    m_chkStoredProcedures =
        checkBox("chkStoredProcedures", "exportmanager.storedProcedures", false, this);
    // Stays off until the server version has been looked at near the end of this constructor.
    m_chkStoredProcedures->setEnabled(false);

    m_edPath = new QLineEdit(this);
    m_edPath->setObjectName(QStringLiteral("edPath"));
    // The text comes from the saved option, the default folder or the folder picker, never from
    // typing.
    m_edPath->setReadOnly(true);
    m_direedit = new QPushButton(adminText("exportmanager.pickFolder"), this);
    m_direedit->setObjectName(QStringLiteral("direedit"));
    m_edFileName = new QLineEdit(this);
    m_edFileName->setObjectName(QStringLiteral("edFileName"));
    m_chkOnlyfile = checkBox("chkOnlyfile", "exportmanager.onlyFile", true, this);
    // Both radio buttons have the dialog as parent, so Qt keeps them exclusive. Choosing radiClip
    // therefore also toggles radiFile, and one connection on radiFile is enough to notice either
    // choice.
    m_radiFile = new QRadioButton(adminText("exportmanager.saveToFile"), this);
    m_radiFile->setObjectName(QStringLiteral("radiFile"));
    m_radiFile->setChecked(true);
    m_radiClip = new QRadioButton(adminText("exportmanager.copyToClipboard"), this);
    m_radiClip->setObjectName(QStringLiteral("radiClip"));
    m_chkOpenFile = checkBox("chkOpenFile", "exportmanager.openFile", false, this);
    m_chkstatements = checkBox("chkstatements", "exportmanager.dropStatements", true, this);
    m_chkDisableKeys = checkBox("chkDisableKeys", "exportmanager.disableKeys", true, this);
    m_chkLock = checkBox("chkLock", "exportmanager.lock", false, this);
    m_chkDelayed = checkBox("chkDelayed", "exportmanager.delayed", false, this);
    m_chlExtended = checkBox("chlExtended", "exportmanager.extended", false, this);
    m_prgrbar = new QProgressBar(this);
    m_prgrbar->setObjectName(QStringLiteral("prgrbar"));
    m_jobBar = new widgets::JobProgressBar(this);
    m_btnOk = new QPushButton(adminText("exportmanager.export"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnClose = new QPushButton(adminText("exportmanager.close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_cobodb, 1);
    top->addWidget(m_chkAll);
    auto* parts = new QVBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(m_chkfull), static_cast<QWidget*>(m_chktable),
          static_cast<QWidget*>(m_chkdata), static_cast<QWidget*>(m_chkdbscript),
          static_cast<QWidget*>(m_chkdbusers), static_cast<QWidget*>(m_chkStoredProcedures)})
        parts->addWidget(w);
    auto* options = new QVBoxLayout;
    for (QWidget* w : {m_chkstatements, m_chkDisableKeys, m_chkLock, m_chkDelayed, m_chlExtended})
        options->addWidget(w);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_tabs, 1);
    middle->addLayout(parts);
    middle->addLayout(options);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_edPath, 1);
    pathRow->addWidget(m_direedit);
    auto* files = new QFormLayout;
    files->addRow(adminText("exportmanager.path"), pathRow);
    files->addRow(adminText("exportmanager.fileName"), m_edFileName);
    auto* fileOptions = new QHBoxLayout;
    // The casts give the braced list one element type, because check boxes and radio buttons are
    // mixed in it.
    for (QWidget* w : {static_cast<QWidget*>(m_chkOnlyfile), static_cast<QWidget*>(m_radiFile),
                       static_cast<QWidget*>(m_radiClip), static_cast<QWidget*>(m_chkOpenFile)})
        fileOptions->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(adminText("exportmanager.database"), this));
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(files);
    layout->addLayout(fileOptions);
    layout->addWidget(m_prgrbar);
    layout->addWidget(m_jobBar);
    layout->addLayout(buttons);

    connect(m_cobodb, &QComboBox::currentTextChanged, this, [this] { databaseChanged(); });
    // This handles the rows that are there now. Rows that arrive later take their state from the
    // same box when the read completes.
    connect(m_chkAll, &QCheckBox::clicked, this, [this](bool on) {
        widgets::checkAllListItems(listOf(m_fraListView), on);
        widgets::checkAllListItems(listOf(m_fraStoredList), on);
    });
    // These use clicked, not toggled, on purpose: fullToggled clears the same boxes with
    // setChecked, which emits toggled but not clicked. With toggled, clearing them would run
    // partClicked and take the tick off chkfull again.
    for (QCheckBox* box :
         {m_chktable, m_chkdata, m_chkdbscript, m_chkdbusers, m_chkStoredProcedures})
        connect(box, &QCheckBox::clicked, this, [this] { partClicked(); });
    connect(m_chkfull, &QCheckBox::toggled, this, &ExportManagerDialog::fullToggled);
    connect(m_chkOnlyfile, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(m_radiFile, &QRadioButton::toggled, this, [this] { updateEnabled(); });
    connect(m_direedit, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_edPath->text());
        // An empty string means the folder picker was cancelled, and the earlier folder stays.
        if (!folder.isEmpty()) {
            m_edPath->setText(folder);
            m_edPath->setToolTip(folder);
        }
    });
    connect(m_btnOk, &QPushButton::clicked, this, &ExportManagerDialog::exportNow);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // On show: the routines exist from major version 5 on.
    if (m_session.serverMajorVersion() < 5)
        m_tabs->setTabVisible(1, false);
    else
        m_chkStoredProcedures->setEnabled(true);
    const QString defaultPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/Backups/");
    // A stored folder is used only if it still exists. A missing one is not created again: the
    // default under the application data folder takes its place and is created with its parents.
    QString path = session::readOptionString(session::opt::BackupDirectory, defaultPath);
    if (path.isEmpty() || !QDir(path).exists()) {
        path = defaultPath;
        QDir().mkpath(path);
    }
    m_edPath->setText(path);
    m_edPath->setToolTip(path);
    // The first read also fetches the databases, since the combo box is still empty and cannot
    // name one.
    readLists(true);
    updateEnabled();
}

// A running export is cancelled and let go: its statement is killed on a helper thread and
// the dump ends on its own (its work holds copies only).
ExportManagerDialog::~ExportManagerDialog() = default;

// The job object stays in m_job after it has finished, and there is none before the first export,
// so both tests are needed.
bool ExportManagerDialog::isRunning() const
{
    return m_job && m_job->isRunning();
}

void ExportManagerDialog::databaseChanged()
{
    readLists(false);
}

// Fetches the tables and routines of one database, and with `withDatabases` the list of databases
// first. The work is asynchronous: on return the lists are empty or show a loading row, and the
// real rows come in the completion handler.
void ExportManagerDialog::readLists(bool withDatabases)
{
    // The flag may come back changed when a read already under way is replaced, so everything
    // below must use the returned value.
    withDatabases = replaceListsRead(m_read, m_readingDatabases, withDatabases);
    // Carries plain values from the reader job to the completion handler, with no pointer to a
    // widget.
    struct Lists
    {
        QStringList databases;
        QString database;
        QStringList tables;
        QList<std::pair<QString, bool>> routines; // name, is a function
    };
    // When the databases are still to be read the combo box has no usable text, so the session's
    // database is the wish. Otherwise the user's choice counts.
    const QString chosen = withDatabases ? m_session.currentDatabase() : m_cobodb->currentText();
    // With the databases still to come, the file name has to wait, because the database finally
    // taken may differ from the wished one.
    if (!withDatabases)
        m_edFileName->setText(chosen + QStringLiteral(".sql"));
    QTreeWidget* tables = listOf(m_fraListView);
    QTreeWidget* routines = listOf(m_fraStoredList);
    // Cleared ahead of the early return, so that an empty choice leaves empty lists and not the
    // rows of the previous database.
    tables->clear();
    routines->clear();
    if (!withDatabases && chosen.isEmpty())
        return;
    // The lists of the chosen database are read on a reader; Export waits for them.
    showLoadingRow(tables);
    showLoadingRow(routines);
    // Both stay disabled until listsRead, which is why each way out of the read has to call it.
    m_cobodb->setEnabled(false);
    m_btnOk->setEnabled(false);
    const bool withRoutines = m_session.serverMajorVersion() > 4;
    // The reader lambda captures copies only, because it runs in the background while the widgets
    // may change. It queries through `reader`, not through the session's connection.
    m_read = readInBackground<Lists>(
        m_session.connection(), this,
        [withDatabases, chosen, withRoutines](db::Connection& reader, Job& job) {
            Lists lists;
            lists.database = chosen;
            if (withDatabases) {
                for (const QStringList& row : rowsOf(reader, QStringLiteral("SHOW DATABASES")))
                    lists.databases.append(row.value(0));
                // The match ignores case but takes the server's spelling: a session on "Shop" with
                // a listed "shop" continues with "shop". Without a match the first database is
                // taken, and with no databases at all the name is empty and the check below ends
                // the read.
                const auto found = std::find_if(
                    lists.databases.cbegin(), lists.databases.cend(),
                    [&](const QString& d) { return d.compare(chosen, Qt::CaseInsensitive) == 0; });
                lists.database =
                    found != lists.databases.cend() ? *found : lists.databases.value(0);
            }
            if (lists.database.isEmpty() || job.isCancelled())
                return lists;
            // SHOW TABLE STATUS has the name in its first column and lists views along with the
            // tables.
            for (const QStringList& row :
                 rowsOf(reader, QStringLiteral("SHOW TABLE STATUS FROM %1")
                                    .arg(db::quoteIdentifier(lists.database))))
                lists.tables.append(row.value(0));
            if (withRoutines) {
                // Both sides are lowered so that a difference in case between the stored and the
                // chosen database name hides no routine.
                const QString where = QStringLiteral(" WHERE LOWER(Db) = LOWER(%1)")
                                          .arg(reader.quoteString(lists.database));
                // Column 0 of this result is the database and column 1 the routine's name.
                // Procedures are added before functions, which is also the order shown in the
                // list.
                for (const QStringList& row :
                     rowsOf(reader, QStringLiteral("SHOW PROCEDURE STATUS") + where))
                    lists.routines.append({row.value(1), false});
                for (const QStringList& row :
                     rowsOf(reader, QStringLiteral("SHOW FUNCTION STATUS") + where))
                    lists.routines.append({row.value(1), true});
            }
            return lists;
        },
        [this, withDatabases](Lists lists) {
            listsRead();
            if (withDatabases) {
                // Adding items to an empty combo box selects the first one and emits
                // currentTextChanged. Unblocked, that would call databaseChanged and start a
                // second read for a database nobody chose.
                const QSignalBlocker block(m_cobodb);
                m_cobodb->addItems(lists.databases);
                m_cobodb->setCurrentIndex(widgets::indexOfComboItem(m_cobodb, lists.database));
                m_edFileName->setText(lists.database + QStringLiteral(".sql"));
            }
            QTreeWidget* tables = listOf(m_fraListView);
            QTreeWidget* routines = listOf(m_fraStoredList);
            // Takes away the loading rows before the real ones go in.
            tables->clear();
            routines->clear();
            for (const QString& table : lists.tables)
                widgets::addListItem(tables, table, widgets::img::Table);
            for (const auto& [name, isFunction] : lists.routines)
                widgets::addListItem(routines, name,
                                     isFunction ? widgets::img::Function : widgets::img::Procedure);
            // Fresh rows follow the state of chkAll, so a box unticked for the previous database
            // also leaves the new rows unticked.
            widgets::checkAllListItems(tables, m_chkAll->isChecked());
            widgets::checkAllListItems(routines, m_chkAll->isChecked());
        },
        [this](const QString& error) {
            // After a failure the loading rows must go as well, otherwise they would stand in the
            // lists like objects to export.
            listsRead();
            listOf(m_fraListView)->clear();
            listOf(m_fraStoredList)->clear();
            widgets::showErrorMessage(error);
        });
}

// Ends the loading state for both outcomes of readLists. Clearing m_read is what makes isLoading()
// return false.
void ExportManagerDialog::listsRead()
{
    m_read = nullptr;
    m_readingDatabases = false;
    m_cobodb->setEnabled(true);
    m_btnOk->setEnabled(true);
    listOf(m_fraListView)->setEnabled(true);
    listOf(m_fraStoredList)->setEnabled(true);
}

// Choosing a single part ends the full export. Since fullToggled has cleared the parts before,
// clicking the data box while full is on leaves data as the only part ticked.
void ExportManagerDialog::partClicked()
{
    m_chkfull->blockSignals(true);
    m_chkfull->setChecked(false);
    m_chkfull->blockSignals(false);
}

// Switching full on clears the separate parts and returns to a single file. Switching it off
// restores nothing: the parts stay unticked until the user picks some.
void ExportManagerDialog::fullToggled(bool on)
{
    if (!on)
        return;
    for (QCheckBox* box :
         {m_chktable, m_chkdata, m_chkdbscript, m_chkdbusers, m_chkStoredProcedures})
        box->setChecked(false);
    m_chkOnlyfile->setChecked(true);
}

// Saving to one file enables all three controls; one file per object leaves only chkOnlyfile
// enabled; the clipboard leaves only the file name enabled. Ticks are kept on disabled boxes, so
// readers of chkOpenFile must test isEnabled() too.
void ExportManagerDialog::updateEnabled()
{
    const bool toFile = m_radiFile->isChecked();
    m_chkOnlyfile->setEnabled(toFile);
    m_edFileName->setEnabled(!toFile || m_chkOnlyfile->isChecked());
    m_chkOpenFile->setEnabled(toFile && m_chkOnlyfile->isChecked());
}

void ExportManagerDialog::exportNow()
{
    // This method is public, so it can be called while the button is disabled.
    if (isRunning())
        return;
    ExportPlan plan;
    plan.params = m_session.connection().params();
    plan.database = m_cobodb->currentText();
    // Compared without case: "Shop" chosen in a session on "shop" is the same database and gives
    // false.
    plan.otherDatabase =
        plan.database.compare(m_session.currentDatabase(), Qt::CaseInsensitive) != 0;
    plan.withRoutines = m_session.serverMajorVersion() >= 5;
    plan.toClipboard = m_radiClip->isChecked();
    plan.folder = m_edPath->text();
    plan.fileName = m_edFileName->text();
    // A full export has a fixed set of objects, and neither the part boxes nor chkOnlyfile is
    // consulted.
    if (m_chkfull->isChecked()) {
        plan.mode = ExportPlan::Mode::Full;
        plan.objects = DumpObject::Database | DumpObject::Users | DumpObject::StoredProcs |
                       DumpObject::Tables | DumpObject::Data;
    } else {
        // The condition groups as (onlyFile || toClipboard) ? OnlyFile : PerObject, so a clipboard
        // export is one script whatever chkOnlyfile says.
        plan.mode = m_chkOnlyfile->isChecked() || plan.toClipboard ? ExportPlan::Mode::OnlyFile
                                                                   : ExportPlan::Mode::PerObject;
        if (m_chktable->isChecked())
            plan.objects |= DumpObject::Tables;
        if (m_chkdata->isChecked())
            plan.objects |= DumpObject::Data;
        if (m_chkdbscript->isChecked())
            plan.objects |= DumpObject::Database;
        if (m_chkdbusers->isChecked())
            plan.objects |= DumpObject::Users;
        if (m_chkStoredProcedures->isChecked())
            plan.objects |= DumpObject::StoredProcs;
    }
    plan.options.AddDrop = m_chkstatements->isChecked();
    plan.options.AddLock = m_chkLock->isChecked();
    plan.options.DisableKeys = m_chkDisableKeys->isChecked();
    plan.options.UseDelayedIns = m_chkDelayed->isChecked();
    plan.options.UseExtSyntax = m_chlExtended->isChecked();
    // There is no box for this option; it is off for each export started here.
    plan.options.GenerateHeader = false;
    QTreeWidget* tables = listOf(m_fraListView);
    QTreeWidget* routines = listOf(m_fraStoredList);
    // These grow in step with plan.tables and plan.routines, so index i means the same object in
    // both. The finished handler depends on that when it unticks rows by the indexes in the
    // outcome.
    QList<QTreeWidgetItem*> tableItems;
    QList<QTreeWidgetItem*> routineItems;
    for (int i = 0; i < tables->topLevelItemCount(); ++i) {
        if (tables->topLevelItem(i)->checkState(0) == Qt::Checked) {
            tableItems.append(tables->topLevelItem(i));
            plan.tables.append(tables->topLevelItem(i)->text(0));
        }
    }
    for (int i = 0; i < routines->topLevelItemCount(); ++i) {
        if (routines->topLevelItem(i)->checkState(0) == Qt::Checked) {
            routineItems.append(routines->topLevelItem(i));
            plan.routines.append(routines->topLevelItem(i)->text(0));
        }
    }
    // The test for empty matters: a database without tables would otherwise compare 0 with 0 and
    // count as "all tables". With 5 rows, 5 ticks give true and 4 give false.
    plan.allTables = !plan.tables.isEmpty() && plan.tables.size() == tables->topLevelItemCount();
    plan.allRoutines =
        !plan.routines.isEmpty() && plan.routines.size() == routines->topLevelItemCount();

    // Shared by the worker's lambda and the finished handler, so it lives until the last of them
    // is gone. The worker fills it, and the handler reads it after the job has ended.
    auto outcome = std::make_shared<ExportOutcome>();
    m_prgrbar->setValue(0);
    m_btnOk->setEnabled(false);
    // The lambda holds copies of the plan and the outcome pointer but not `this`, which lets the
    // job outlive the dialog.
    m_job =
        std::make_unique<Job>([plan, outcome](Job& job) { *outcome = runExportPlan(plan, &job); });
    m_job->setDetachable(true);
    connect(m_job.get(), &Job::progress, this, [this](qint64 done, qint64 total, const QString&) {
        // Without a known total there is nothing to divide by, and the bar stays put. The product
        // is formed in 64 bits before the cast: 3 of 8 gives 300 / 8 = 37.
        if (total > 0)
            m_prgrbar->setValue(int(done * 100 / total));
    });
    // Taken now, so that a click during the dump does not change what happens at its end.
    const bool openAfter = m_chkOpenFile->isChecked() && m_chkOpenFile->isEnabled();
    connect(m_job.get(), &Job::finished, this,
            [this, plan, outcome, tableItems, routineItems, openAfter](const QString& error) {
                m_btnOk->setEnabled(true);
                m_prgrbar->setValue(100);
                // This error means the job as a whole failed; no row is unticked and the outcome
                // is not used. Failures of single objects come in outcome->failures further down.
                if (!error.isEmpty()) {
                    widgets::showErrorMessage(error);
                    return;
                }
                // What was exported loses its tick, so the ticks that remain show what is still to
                // do and a second Export takes only those.
                for (int i : outcome->exportedTables)
                    tableItems[i]->setCheckState(0, Qt::Unchecked);
                for (int i : outcome->exportedRoutines)
                    routineItems[i]->setCheckState(0, Qt::Unchecked);
                // The clipboard is filled here and not in the job because Qt allows its use from
                // the GUI thread only.
                if (plan.toClipboard)
                    QApplication::clipboard()->setText(outcome->script);
                else if (openAfter && m_openFile && !outcome->savedFile.isEmpty())
                    m_openFile(outcome->savedFile);
                for (const QString& failure : outcome->failures)
                    widgets::showErrorMessage(failure);
                // A cancelled dump may have completed some files already, so the message names
                // them, or says that there is none.
                if (outcome->cancelled) {
                    QStringList files;
                    for (const QString& file : outcome->writtenFiles)
                        files.append(QDir::toNativeSeparators(file));
                    QMessageBox::information(this, windowTitle(),
                                             adminText("exportmanager.cancelled")
                                                 .arg(files.isEmpty()
                                                          ? adminText("exportmanager.noFile")
                                                          : files.join(QLatin1Char('\n'))));
                }
            });
    // The bar and the handlers above are attached before start(), so that even a very short job
    // cannot finish unnoticed.
    m_jobBar->follow(m_job.get(), adminText("exportmanager.running").arg(plan.database));
    m_job->start();
}

// The dialog lives on the stack and keeps a reference to `session`, which has to stay alive until
// exec() returns.
void showExportManager(session::Session& session, QWidget* parent,
                       ExportManagerDialog::OpenFile openFile)
{
    ExportManagerDialog dialog(session, std::move(openFile), parent);
    dialog.exec();
}

} // namespace calvenor::admin
