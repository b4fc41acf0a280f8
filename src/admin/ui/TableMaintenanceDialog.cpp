/*
 * Runs table maintenance statements for one database and shows the server's answers in a list.
 * Data comes in steps: the first show reads the databases, choosing one reads its tables, and the
 * checked tables feed the run. Each step works on a reader connection in the background, and its
 * handlers fill the widgets. One pointer stands for the current list read and another for the run,
 * and closing the dialog cancels both. The run shares a locked queue with the dialog: the worker
 * appends one entry per table, and the dialog empties the queue on progress and once more at the
 * end.
 */
#include "admin/ui/TableMaintenanceDialog.h"

#include "admin/AdminTexts.h"
#include "admin/TableMaintenance.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "widgets/CheckListFrame.h"
#include "widgets/TreeListHelpers.h"
#include "admin/ResultRows.h"
#include "admin/ui/LoadingState.h"
#include "platform/Job.h"
#include "admin/ui/BackgroundRead.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <mutex>
#include <vector>

namespace calvenor::admin {

namespace {

// The parent matters beyond ownership: Qt makes radio buttons with the same parent exclusive.
// Operations and options therefore sit in separate group boxes, so choosing Quick does not uncheck
// Repair.
QRadioButton* radio(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QRadioButton(adminText(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TableMaintenanceDialog::TableMaintenanceDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_cobodb(new QComboBox(this)),
      m_chkAll(new QCheckBox(adminText("maintenance.checkAll"), this)),
      m_result(new QTreeWidget(this)), m_prgrbar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmOptimizingTables"));
    setWindowTitle(adminText("maintenance.caption"));
    m_cobodb->setObjectName(QStringLiteral("cobodb"));
    auto* tablesFrame = new widgets::CheckListFrame(this);
    tablesFrame->setObjectName(QStringLiteral("fraListView"));
    m_tables = tablesFrame->liviData();
    m_tables->setHeaderLabels({adminText("maintenance.tables")});
    m_chkAll->setObjectName(QStringLiteral("chkAll"));
    // Set before the toggled connection exists, so no handler runs. Table rows that arrive later
    // read this state for their own check marks.
    m_chkAll->setChecked(true);

    auto* operations = new QGroupBox(adminText("maintenance.operations"), this);
    m_radiAnalyze = radio(operations, "radiAnalyze", "maintenance.analyze");
    m_radiCheck = radio(operations, "radiCheck", "maintenance.check");
    m_radiOptimize = radio(operations, "radiOptimize", "maintenance.optimize");
    m_radiRepair = radio(operations, "radiRepair", "maintenance.repair");
    m_radiAnalyze->setChecked(true);
    auto* opLayout = new QVBoxLayout(operations);
    for (QRadioButton* b : {m_radiAnalyze, m_radiCheck, m_radiOptimize, m_radiRepair})
        opLayout->addWidget(b);
    auto* options = new QGroupBox(adminText("maintenance.options"), this);
    m_radiQuick = radio(options, "radiQuick", "maintenance.quick");
    m_radiExtended = radio(options, "radiExtended", "maintenance.extended");
    auto* optLayout = new QVBoxLayout(options);
    optLayout->addWidget(m_radiQuick);
    optLayout->addWidget(m_radiExtended);
    // The options start disabled by hand because Analyze is checked above before operationChanged
    // is connected. Neither option is checked at first, which runOperation reads as None.
    m_radiQuick->setEnabled(false);
    m_radiExtended->setEnabled(false);

    m_result->setObjectName(QStringLiteral("fradxList"));
    m_result->setRootIsDecorated(false);
    m_result->setHeaderLabels(
        {adminText("maintenance.tableName"), adminText("maintenance.result")});
    m_result->setColumnWidth(0, 120);
    m_prgrbar->setObjectName(QStringLiteral("prgrbar"));

    auto* ok = new QPushButton(adminText("maintenance.ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    m_ok = ok;
    auto* close = new QPushButton(adminText("maintenance.close"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* form = new QFormLayout;
    form->addRow(adminText("maintenance.database"), m_cobodb);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(tablesFrame);
    left->addWidget(m_chkAll);
    auto* right = new QVBoxLayout;
    right->addWidget(operations);
    right->addWidget(options);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_prgrbar, 1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_result, 1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TableMaintenanceDialog::runOperation);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cobodb, &QComboBox::currentIndexChanged, this,
            &TableMaintenanceDialog::databaseChanged);
    // Overwrites each row's own mark, so single choices are lost when this box is toggled.
    // Changing one row does not change the box.
    connect(m_chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < m_tables->topLevelItemCount(); ++i)
            m_tables->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    });
    for (QRadioButton* b : {m_radiAnalyze, m_radiCheck, m_radiOptimize, m_radiRepair})
        connect(b, &QRadioButton::toggled, this, &TableMaintenanceDialog::operationChanged);
}

// Blocks until the dialog is closed. The dialog lives on the stack and is gone when this returns,
// so a worker must not depend on it.
int TableMaintenanceDialog::run(session::Session& session, QWidget* parent)
{
    TableMaintenanceDialog dialog(session, parent);
    return dialog.exec();
}

void TableMaintenanceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come more than once for the same dialog; the database list is read on the
    // first one only.
    if (m_shown)
        return;
    m_shown = true;
    {
        // The first item added to an empty combo box becomes current. With signals on,
        // databaseChanged would ask for the tables of a database named like the loading text.
        QSignalBlocker block(m_cobodb);
        m_cobodb->addItem(adminText("window.loading"));
        m_cobodb->setEnabled(false);
    }
    showLoadingRow(m_tables);
    m_read = readInBackground<ResultRows>(
        m_session.connection(), this,
        [](db::Connection& reader, Job&) {
            return readRows(reader, QStringLiteral("SHOW DATABASES"));
        },
        [this](ResultRows query) {
            // Cleared before databaseChanged runs below, which would otherwise take this finished
            // read for one still on its way and cancel it.
            m_read = nullptr;
            // Clearing and refilling move the current index. Blocked signals keep those moves from
            // starting table reads for databases nobody chose.
            QSignalBlocker block(m_cobodb);
            m_cobodb->clear();
            m_cobodb->setEnabled(true);
            for (int r = 0; r < query.rowCount(); ++r)
                m_cobodb->addItem(query.text(r, 0));
            // MatchFixedString ignores case, so a current database "Shop" finds the entry "shop".
            // If nothing matches, the first entry is taken, and an empty list gives index -1.
            const int current =
                m_cobodb->findText(m_session.currentDatabase(), Qt::MatchFixedString);
            m_cobodb->setCurrentIndex(current >= 0 ? current : (m_cobodb->count() > 0 ? 0 : -1));
            block.unblock();
            // Called by hand because the index was set with signals blocked; it starts a single
            // table read for the final choice.
            databaseChanged();
        },
        [this](const QString& error) {
            m_cobodb->clear();
            m_cobodb->setEnabled(true);
            m_tables->clear();
            m_session.showError(error);
        });
}

// Rebuilds the table list for the chosen database. It is reached by a change in the combo box and
// directly after the databases arrive. With no current entry the list stays empty and nothing is
// read.
void TableMaintenanceDialog::databaseChanged()
{
    // A list of another database on its way is not wanted any more.
    if (m_read)
        m_read->cancel();
    m_tables->clear();
    if (m_cobodb->currentIndex() < 0)
        return;
    showLoadingRow(m_tables);
    const QString sql =
        QStringLiteral("SHOW TABLE STATUS FROM ") + db::quoteIdentifier(m_cobodb->currentText());
    m_read = readInBackground<ResultRows>(
        m_session.connection(), this,
        [sql](db::Connection& reader, Job&) { return readRows(reader, sql); },
        [this](ResultRows query) {
            m_read = nullptr;
            m_tables->clear();
            for (int r = 0; r < query.rowCount(); ++r) {
                auto* item = new QTreeWidgetItem(QStringList{query.text(r, 0)});
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // The box is read when the rows arrive, not when the read began, so a toggle made
                // while loading still counts.
                item->setCheckState(0, m_chkAll->isChecked() ? Qt::Checked : Qt::Unchecked);
                m_tables->addTopLevelItem(item);
            }
        },
        [this](const QString& error) {
            m_read = nullptr;
            m_tables->clear();
            m_session.showError(error);
        });
}

// Only Check and Repair enable the two options. Switching operations fires toggled for the button
// going off and the one going on; both calls read the current state, so the order does not matter.
void TableMaintenanceDialog::operationChanged()
{
    const bool withOptions = m_radiCheck->isChecked() || m_radiRepair->isChecked();
    m_radiQuick->setEnabled(withOptions);
    m_radiExtended->setEnabled(withOptions);
}

void TableMaintenanceDialog::runOperation()
{
    if (isRunning())
        return;
    m_result->clear();
    // The first checked button wins and Analyze is the fallback. With Repair checked, the first
    // two tests fail and the third gives Repair.
    const MaintenanceVerb verb = m_radiCheck->isChecked()      ? MaintenanceVerb::Check
                                 : m_radiOptimize->isChecked() ? MaintenanceVerb::Optimize
                                 : m_radiRepair->isChecked()   ? MaintenanceVerb::Repair
                                                               : MaintenanceVerb::Analyze;
    const MaintenanceOption option = m_radiQuick->isChecked()      ? MaintenanceOption::Quick
                                     : m_radiExtended->isChecked() ? MaintenanceOption::Extended
                                                                   : MaintenanceOption::None;
    // Database and table names are copied out of the widgets here, since the worker thread may not
    // touch them.
    const QString database = m_cobodb->currentText();
    QStringList tables;
    for (int i = 0; i < m_tables->topLevelItemCount(); ++i)
        if (m_tables->topLevelItem(i)->checkState(0) == Qt::Checked)
            tables.append(m_tables->topLevelItem(i)->text(0));
    m_prgrbar->setRange(0, int(tables.size()));
    m_prgrbar->setValue(0);
    if (tables.isEmpty())
        return;
    // The statements name their tables whole: they run on a reader connection, table by table,
    // and each table's answer is listed as it comes.
    m_ok->setEnabled(false);
    m_cobodb->setEnabled(false);
    // Each table's answer is handed over as it comes: the worker holds nothing of the dialog,
    // which may close before the run ended.
    struct Answers
    {
        std::mutex mutex;
        std::vector<std::pair<QString, QStringList>> pending;
    };
    auto answers = std::make_shared<Answers>();
    // Swapping under the lock keeps it short: the worker can append while the rows are added to
    // the list. If two tables finish before the dialog gets its turn, the first call takes both
    // and the second finds nothing.
    auto takeAnswers = [this, answers] {
        std::vector<std::pair<QString, QStringList>> taken;
        {
            std::lock_guard lock(answers->mutex);
            taken.swap(answers->pending);
        }
        for (const auto& [table, lines] : taken)
            addResult(table, lines);
    };
    // Shared by success and failure. The queue is emptied first so that answers not yet shown
    // still reach the list, then the dialog is opened for another run.
    auto ended = [this, takeAnswers] {
        takeAnswers();
        m_run = nullptr;
        m_ok->setEnabled(true);
        m_cobodb->setEnabled(true);
    };
    m_run = readInBackground<bool>(
        m_session.connection(), this,
        [answers, verb, option, database, tables](db::Connection& reader, Job& job) {
            for (const QString& table : tables) {
                // Checked before each table, so a cancelled run starts no further statement.
                if (job.isCancelled())
                    break;
                QStringList lines;
                try {
                    const ResultRows rows =
                        readRows(reader, maintenanceStatement(verb, option, database, table));
                    const int typeCol = rows.column(u"Msg_type");
                    const int textCol = rows.column(u"Msg_text");
                    // Type and text are found by column name, with positions 2 and 3 as the
                    // fallback. A row with "status" and "OK" becomes "status : OK".
                    for (int r = 0; r < rows.rowCount(); ++r)
                        lines.append(rows.text(r, typeCol >= 0 ? typeCol : 2) +
                                     QStringLiteral(" : ") +
                                     rows.text(r, textCol >= 0 ? textCol : 3));
                } catch (const Error& e) {
                    // A failing table is listed with its error instead of stopping the run.
                    if (job.isCancelled())
                        break;
                    lines.append(QStringLiteral("error : ") + e.message());
                }
                {
                    std::lock_guard lock(answers->mutex);
                    answers->pending.emplace_back(table, lines);
                }
                // Serves as a wake-up only: the connected handler ignores the values and takes the
                // answers from the queue.
                job.reportProgress(0, 0, QString(), true);
            }
            return true;
        },
        [ended](bool) { ended(); },
        [this, ended](const QString& error) {
            ended();
            m_session.showError(error);
        });
    // Connected after the start, so an early progress signal may be missed. Its answer stays in
    // the queue and is taken by the next signal or by the end handler. Having the dialog as
    // context makes the handler run in the dialog's thread.
    connect(m_run, &Job::progress, this, takeAnswers);
}

// Each line becomes a row, but the bar moves once per call. With three tables checked, a second
// table answering two lines adds two rows and moves the bar from 1 to 2.
void TableMaintenanceDialog::addResult(const QString& table, const QStringList& lines)
{
    for (const QString& line : lines)
        m_result->addTopLevelItem(new QTreeWidgetItem(QStringList{table, line}));
    widgets::widenColumnsToContents(m_result);
    m_prgrbar->setValue(m_prgrbar->value() + 1);
}

// OK, Close, Escape and the window's close button all end here in QDialog, which makes it the one
// place to cancel the work.
void TableMaintenanceDialog::done(int result)
{
    // Closing stops what is still being read or run.
    for (Job* job : {m_read.data(), m_run.data()})
        if (job)
            job->cancel();
    QDialog::done(result);
}

} // namespace calvenor::admin
