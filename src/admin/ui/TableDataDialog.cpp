/*
 * Lets the user write tables of a database to text files or load them back, one dialog class
 * serving both directions. The constructor builds the widgets, then a background read fills the
 * table list, the columns and the folder; a change of table reads the columns again. start()
 * copies the settings into a shared backup object and gives it to a job with its own connection,
 * so the worker never touches a widget. Progress and the end of the job come back as signals, and
 * finished() writes the import log. m_read stands for the reading of lists and m_job for the real
 * work, each with its own life.
 */
#include "admin/ui/TableDataDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ServerBackup.h"
#include "admin/ui/BackgroundRead.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

// The caller's items come first and the four common separators after them. The list is editable,
// so the user can also type a separator of his own, and the start text is put in as text, not by
// index. The callers pass escape sequences: "\\t" in the source is the two characters backslash
// and t, not a tab.
QComboBox* separatorCombo(const char* name, const QString& text, QStringList items, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    items.append(
        {QStringLiteral("|"), QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\"\"")});
    combo->addItems(items);
    combo->setEditText(text);
    return combo;
}

// The text of a separator list as the server takes it: the item of two double quotes stands
// for one double quote.
QString separatorText(const QComboBox* combo)
{
    const QString text = combo->currentText();
    // Only an exact match is changed: two double quotes give one, while a typed \t or ; passes
    // through as it stands.
    return text == QLatin1String("\"\"") ? QStringLiteral("\"") : text;
}

} // namespace

// Both directions share these members, but the radio buttons and the label about local files are
// made for an import only. They stay null in an export, so code that uses them must test the
// pointer or the direction first.
TableDataDialog::TableDataDialog(Direction direction, session::Session& session,
                                 const QString& database, QWidget* parent)
    : QDialog(parent), m_direction(direction), m_session(session), m_database(database)
{
    const bool exporting = direction == Direction::Export;
    setObjectName(exporting ? QStringLiteral("formDbDataExport") : QStringLiteral("formdbImport"));
    setWindowTitle(adminText(exporting ? "textdata.exportCaption" : "textdata.importCaption"));

    m_coboTables = new QComboBox(this);
    m_coboTables->setObjectName(QStringLiteral("coboTables"));
    // An import may name a table that is not in the list, so the name can be typed; an export can
    // only pick one that was read.
    m_coboTables->setEditable(!exporting);
    m_liboFields = new QListWidget(this);
    m_liboFields->setObjectName(QStringLiteral("liboFields"));
    // Each click switches one row on or off without touching the others; the selected rows are the
    // columns that take part.
    m_liboFields->setSelectionMode(QAbstractItemView::MultiSelection);
    m_spbuUp = new QToolButton(this);
    m_spbuUp->setObjectName(QStringLiteral("spbuUp"));
    m_spbuUp->setArrowType(Qt::UpArrow);
    m_spbuUp->setToolTip(adminText("textdata.up"));
    m_spbuDown = new QToolButton(this);
    m_spbuDown->setObjectName(QStringLiteral("spbuDown"));
    m_spbuDown->setArrowType(Qt::DownArrow);
    m_spbuDown->setToolTip(adminText("textdata.down"));
    m_chkAlltables = new QCheckBox(adminText("textdata.allTables"), this);
    m_chkAlltables->setObjectName(QStringLiteral("chkAlltables"));

    m_coboFTerminated =
        separatorCombo("coboFTerminated", QStringLiteral("\\t"), {QStringLiteral("\\t")}, this);
    m_coboFEnclosed = separatorCombo("coboFEnclosed", QStringLiteral("|"), {}, this);
    m_coboFEscaped =
        separatorCombo("coboFEscaped", QStringLiteral("\\\\"), {QStringLiteral("\\\\")}, this);
    m_coboLTermined =
        separatorCombo("coboLTermined", QStringLiteral("\\n"), {QStringLiteral("\\n")}, this);
    // The binary mode of old servers is gone: text is the only mode.
    m_coboMode = new QComboBox(this);
    m_coboMode->setObjectName(QStringLiteral("coboMode"));
    m_coboMode->addItem(adminText("textdata.modeText"));

    m_rxfiedFile = new QLineEdit(this);
    m_rxfiedFile->setObjectName(QStringLiteral("rxfiedFile"));
    auto* folderGroup = new QGroupBox(adminText("textdata.folderGroup"), this);
    auto* folderLayout = new QVBoxLayout(folderGroup);
    folderLayout->addWidget(m_rxfiedFile);
    if (!exporting) {
        // Both buttons have the same parent, which makes them exclusive: checking one clears the
        // other.
        m_radiServerFile = new QRadioButton(adminText("textdata.readOnServer"), folderGroup);
        m_radiServerFile->setObjectName(QStringLiteral("radiServerFile"));
        m_radiServerFile->setChecked(true);
        m_radiLocalFile = new QRadioButton(adminText("textdata.readLocal"), folderGroup);
        m_radiLocalFile->setObjectName(QStringLiteral("radiLocalFile"));
        folderLayout->addWidget(m_radiServerFile);
        folderLayout->addWidget(m_radiLocalFile);
        m_lblLocalOff = new QLabel(adminText("textdata.localOff"), folderGroup);
        m_lblLocalOff->setObjectName(QStringLiteral("lblLocalOff"));
        m_lblLocalOff->setWordWrap(true);
        // Stays hidden until loadTables() learns that the server refuses local files.
        m_lblLocalOff->hide();
        folderLayout->addWidget(m_lblLocalOff);
    }
    auto* note = new QLabel(adminText("textdata.folderNote"), folderGroup);
    note->setWordWrap(true);
    folderLayout->addWidget(note);

    m_prgbar = new QProgressBar(this);
    m_prgbar->setObjectName(QStringLiteral("prgbar"));
    m_jobBar = new widgets::JobProgressBar(this);
    m_btnOk = new QPushButton(adminText(exporting ? "textdata.export" : "textdata.import"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnClose = new QPushButton(adminText("textdata.close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* fieldButtons = new QVBoxLayout;
    fieldButtons->addWidget(m_spbuUp);
    fieldButtons->addWidget(m_spbuDown);
    fieldButtons->addStretch();
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_liboFields);
    fieldRow->addLayout(fieldButtons);
    auto* form = new QFormLayout;
    form->addRow(adminText("textdata.tables"), m_coboTables);
    form->addRow(adminText("textdata.fields"), fieldRow);
    form->addRow(QString(), m_chkAlltables);
    form->addRow(adminText("textdata.fieldTerminated"), m_coboFTerminated);
    form->addRow(adminText("textdata.fieldEnclosed"), m_coboFEnclosed);
    form->addRow(adminText("textdata.fieldEscaped"), m_coboFEscaped);
    form->addRow(adminText("textdata.lineTerminated"), m_coboLTermined);
    form->addRow(adminText("textdata.mode"), m_coboMode);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(folderGroup);
    layout->addWidget(m_prgbar);
    layout->addWidget(m_jobBar);
    layout->addLayout(buttons);

    // In an import this fires for each typed letter as well, which is why loadFields() first
    // cancels the read before it.
    connect(m_coboTables, &QComboBox::currentTextChanged, this, [this] { loadFields(); });
    connect(m_spbuUp, &QToolButton::clicked, this, [this] { moveField(-1); });
    connect(m_spbuDown, &QToolButton::clicked, this, [this] { moveField(1); });
    connect(m_btnOk, &QPushButton::clicked, this, &TableDataDialog::start);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    if (!exporting) {
        m_log.append(adminText("textdata.logTitle") + QLatin1Char('\r') +
                     adminText("textdata.logDate") +
                     QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) +
                     QLatin1Char('\r'));
    }
    // Comes last, because it disables widgets made above and its handlers fill them.
    loadTables();
}

// A running job is cancelled and let go: its statement is killed on a helper thread and the
// work ends on its own (it holds copies only).
TableDataDialog::~TableDataDialog() = default;

// The folder may not exist yet; finished() creates it before it writes.
QString TableDataDialog::logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/log.txt");
}

namespace {

// The columns of a table; none for a table that does not exist (a name typed by hand). Any
// other failure is the server's error, never an empty list.
QStringList readFields(db::Connection& reader, const QString& database, const QString& table)
{
    constexpr unsigned NoSuchTable = 1146;
    try {
        return db::queryFirstColumn(
            reader, QStringLiteral("SHOW FIELDS FROM %1").arg(db::quoteQualified(database, table)));
    } catch (const db::DbError& e) {
        // Only this one code becomes an empty list. A lost connection or a missing right is thrown
        // on, so the read ends as an error and the user does not take it for a table without
        // columns.
        if (e.code() == NoSuchTable)
            return {};
        throw;
    }
}

} // namespace

// Gathers everything the dialog needs at its opening in one background read. Start, the table list
// and the columns stay disabled until listsRead() runs, on success or failure.
void TableDataDialog::loadTables()
{
    struct Lists
    {
        QStringList tables;
        QStringList fields;
        QString folder;
        bool localFiles = true; // the server takes files sent by this computer
    };
    m_btnOk->setEnabled(false);
    m_coboTables->setEnabled(false);
    m_liboFields->setEnabled(false);
    m_read = readInBackground<Lists>(
        m_session.connection(), this,
        [database = m_database](db::Connection& reader, Job&) {
            Lists lists;
            // The FULL form adds the Table_type column that the condition needs to leave out
            // views. Only the first column, the name, is kept.
            lists.tables = db::queryFirstColumn(
                reader, QStringLiteral("SHOW FULL TABLES FROM %1 WHERE Table_type <> 'VIEW'")
                            .arg(db::quoteIdentifier(database)));
            // The first table's columns are read here because the list is filled below with its
            // signals blocked, so loadFields() does not run for it.
            if (!lists.tables.isEmpty())
                lists.fields = readFields(reader, database, lists.tables.first());
            // The one folder the server may read and write when it is restricted to one.
            lists.folder =
                db::queryFirstColumn(reader, QStringLiteral("SELECT @@secure_file_priv")).value(0);
            // An empty value means that the server is not tied to one folder; its temporary folder
            // is then offered as a start. value(0) also gives an empty text when no row came back.
            if (lists.folder.isEmpty())
                lists.folder =
                    db::queryFirstColumn(reader, QStringLiteral("SELECT @@tmpdir")).value(0);
            // Off by default on MySQL 8: a LOAD DATA LOCAL would fail for every table.
            lists.localFiles =
                db::queryFirstColumn(reader, db::ServerDialect::localInfileQuery()).value(0) !=
                QLatin1String("0");
            return lists;
        },
        [this](Lists lists) {
            listsRead();
            {
                // Clearing and filling the list would emit currentTextChanged, and loadFields()
                // would then empty the columns and start a second read of what has just arrived.
                const QSignalBlocker block(m_coboTables);
                m_coboTables->clear();
                m_coboTables->addItems(lists.tables);
                m_coboTables->setCurrentIndex(lists.tables.isEmpty() ? -1 : 0);
            }
            m_liboFields->clear();
            m_liboFields->addItems(lists.fields);
            // With all columns selected, start() sends no column list, which is the plain case of
            // a whole table.
            m_liboFields->selectAll();
            m_rxfiedFile->setText(lists.folder);
            if (m_radiLocalFile && !lists.localFiles) {
                // An exclusive button cannot simply be unchecked, so the other one is checked to
                // move the choice away before this one is disabled.
                if (m_radiLocalFile->isChecked())
                    m_radiServerFile->setChecked(true);
                m_radiLocalFile->setEnabled(false);
                m_radiLocalFile->setToolTip(m_lblLocalOff->text());
                m_lblLocalOff->show();
            }
        },
        [this](const QString& error) {
            listsRead();
            widgets::showErrorMessage(error);
        });
}

// The common end of both reads, for success and for failure. Clearing m_read makes isLoading()
// false, and each handler calls this before it fills a widget or shows an error.
void TableDataDialog::listsRead()
{
    m_read = nullptr;
    m_btnOk->setEnabled(true);
    m_coboTables->setEnabled(true);
    m_liboFields->setEnabled(true);
}

void TableDataDialog::loadFields()
{
    // A newer name replaces the read on its way: if "a" is typed and then "ab", the read for "a"
    // is cancelled before the one for "ab" starts.
    if (m_read) {
        m_read->cancel();
        m_read = nullptr;
    }
    // Emptied at once, so that the columns of the former table never stand beside the new name.
    m_liboFields->clear();
    const QString table = m_coboTables->currentText();
    if (table.isEmpty())
        return;
    m_btnOk->setEnabled(false);
    m_liboFields->setEnabled(false);
    // A table typed by hand that does not exist (yet) has no columns to choose.
    m_read = readInBackground<QStringList>(
        m_session.connection(), this,
        [database = m_database, table](db::Connection& reader, Job&) {
            return readFields(reader, database, table);
        },
        [this](QStringList fields) {
            listsRead();
            m_liboFields->addItems(fields);
            m_liboFields->selectAll();
        },
        [this](const QString& error) {
            listsRead();
            widgets::showErrorMessage(error);
        });
}

// Moves the current row by one place, up for -1 and down for 1. Without a current row, or at an
// end of the list, nothing happens: with three rows, the current row 2 and step 1, the target 3 is
// not below the count.
void TableDataDialog::moveField(int step)
{
    const int row = m_liboFields->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_liboFields->count())
        return;
    // Taking an item out of the list loses its selection, so it is noted here and put back after
    // the insert.
    const bool selected = m_liboFields->item(row)->isSelected();
    QListWidgetItem* item = m_liboFields->takeItem(row);
    m_liboFields->insertItem(to, item);
    item->setSelected(selected);
    // Makes the moved row current again, so that a further click moves the same column. NoUpdate
    // keeps this from changing which rows are selected.
    m_liboFields->setCurrentItem(item, QItemSelectionModel::NoUpdate);
}

bool TableDataDialog::isRunning() const
{
    return m_job && m_job->isRunning();
}

// Reads every widget on the calling thread and passes the values on in an object held by shared
// pointers. The job can therefore go on after the dialog is gone.
void TableDataDialog::start()
{
    if (isRunning())
        return;
    auto backup = std::make_shared<ServerBackup>();
    backup->fieldsTerminatedBy = separatorText(m_coboFTerminated);
    backup->enclosedBy = separatorText(m_coboFEnclosed);
    backup->escapedBy = separatorText(m_coboFEscaped);
    backup->linesTerminatedBy = separatorText(m_coboLTermined);
    backup->path = m_rxfiedFile->text();
    if (m_chkAlltables->isChecked()) {
        // Every table with its own columns.
        for (int i = 0; i < m_coboTables->count(); ++i)
            backup->tableNames.append(m_coboTables->itemText(i));
    } else {
        backup->tableNames = {m_coboTables->currentText()};
        QStringList selected;
        for (int i = 0; i < m_liboFields->count(); ++i) {
            if (m_liboFields->item(i)->isSelected())
                selected.append(m_liboFields->item(i)->text());
        }
        // Columns are named only when some are left out: 3 selected of 5 gives a list of 3, while
        // 5 of 5 leaves the list unset.
        if (selected.size() != m_liboFields->count())
            backup->fields = selected;
    }
    const bool importing = m_direction == Direction::Import;
    // The direction is tested first, since the radio button is null in an export.
    backup->local = importing && m_radiLocalFile->isChecked();
    // The worker appends to this list and the finished handler reads it after the job. Both hold
    // it, so it outlives the dialog if need be.
    auto messages = std::make_shared<QStringList>();
    backup->onTableMsg = [messages](const QString& table, const QString& info) {
        messages->append(adminText("textdata.logTable") + table + QLatin1Char(' ') +
                         QLatin1Char('\r') + info);
    };
    // A copy: changing the database here leaves the session's own connection as it was.
    db::ConnectionParams params = m_session.connection().params();
    params.database = m_database;

    m_prgbar->setValue(0);
    m_btnOk->setEnabled(false);
    // The connection is a local of the worker, so it is opened, used and closed on that thread.
    // Local files are allowed on it only when the user chose them.
    m_job = std::make_unique<Job>([backup, params, importing](Job& job) {
        db::Connection connection;
        connection.setParams(params);
        connection.enableLocalFiles(backup->local);
        connection.open();
        backup->setConnection(&connection);
        job.setCancelHook([backup] { backup->cancel(); });
        backup->onProgress = [&job](const QString& table, int num, int count) {
            job.reportProgress(num, count, table, true);
        };
        try {
            importing ? backup->restore() : backup->backup();
        } catch (...) {
            // The hook goes first and the pointer second, here and on the normal way out. The
            // connection dies with this function while the backup may live on, and a late cancel
            // must not reach it.
            job.setCancelHook({});
            backup->setConnection(nullptr);
            throw;
        }
        job.setCancelHook({});
        backup->setConnection(nullptr);
    });
    m_job->setDetachable(true);
    connect(m_job.get(), &Job::progress, this, [this](qint64 done, qint64 total, const QString&) {
        // A total of 0 would divide by zero and is passed over. Otherwise the share is cut to a
        // whole percent: 3 of 8 gives 300 / 8 = 37.
        if (total > 0)
            m_prgbar->setValue(int(done * 100 / total));
    });
    connect(m_job.get(), &Job::finished, this, [this, messages](const QString& error) {
        // Added before finished(), which writes m_log to the file and empties it.
        m_log.append(*messages);
        finished(error);
    });
    // The bar and the handlers are attached before start(), so that even a very short job loses no
    // signal.
    m_jobBar->follow(m_job.get(), adminText("textdata.running").arg(m_database));
    m_job->start();
}

void TableDataDialog::finished(const QString& error)
{
    m_btnOk->setEnabled(true);
    // After an error the bar stays where the work stopped.
    if (error.isEmpty())
        m_prgbar->setValue(100);
    if (m_direction == Direction::Import) {
        // The log of every run, written whatever its outcome; the title only once per dialog.
        const QString path = logPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The file is cut to nothing on opening, so it holds the latest run and not a history.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_log.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        m_log.clear();
    }
    if (!error.isEmpty())
        widgets::showErrorMessage(error);
}

// exec() returns only when the dialog is closed, and the dialog is then destroyed with this scope.
// A job still running at that moment is let go, as the destructor describes.
void showTableDataExport(session::Session& session, const QString& database, QWidget* parent)
{
    TableDataDialog dialog(TableDataDialog::Direction::Export, session, database, parent);
    dialog.exec();
}

void showTableDataImport(session::Session& session, const QString& database, QWidget* parent)
{
    TableDataDialog dialog(TableDataDialog::Direction::Import, session, database, parent);
    dialog.exec();
}

} // namespace calvenor::admin
