/*
 * Copies chosen tables of the session's current database to a database on a server entered in the
 * form. Opening the dialog lists the tables in the background. OK gathers the form into one
 * TransferSettings, and a probe job then connects to the target and looks for chosen tables that
 * exist there. If there are such tables the user is asked first; then DatabaseTransfer runs with
 * the same settings and reports to the log and the progress bars. The OK button is disabled during
 * each of these steps and enabled again wherever one ends, so they do not overlap.
 */
#include "admin/ui/TransferDialog.h"

#include "admin/AdminTexts.h"
#include "admin/DatabaseTransfer.h"
#include "admin/DumpCatalog.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/LoadingState.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/ConnectTexts.h"
#include "session/Session.h"
#include "widgets/CheckListFrame.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"
#include "widgets/ListFillers.h"
#include "widgets/PlainMessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

QLineEdit* lineEdit(const char* name, QWidget* parent, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* checkBox(const char* name, const QString& text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

TransferDialog::TransferDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    using session::ConnectText;
    using session::connectText;
    setObjectName(QStringLiteral("frmTransferdatabase"));
    setWindowTitle(adminText("transfer.caption"));

    m_fraListView = new widgets::CheckListFrame(this);
    m_fraListView->setObjectName(QStringLiteral("fraListView"));
    m_chkAll = checkBox("chkAll", adminText("transfer.checkAll"), true, this);
    m_edLogin = lineEdit("edLogin", this);
    m_edPassword = lineEdit("edPassword", this);
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edServer = lineEdit("edServer", this);
    m_edDatabase = lineEdit("edDatabase", this);
    m_edPort = lineEdit("edPort", this, QStringLiteral("3306"));
    // The same TLS settings as the connection dialog.
    m_chkSSL = checkBox("chkSSL", connectText(ConnectText::UseSsl), false, this);
    m_JvFeditCACert = lineEdit("JvFeditCACert", this);
    m_JvFeditCert = lineEdit("JvFeditCert", this);
    m_JvFeditChipherList = lineEdit("JvFeditChipherList", this);
    m_edClientKey = lineEdit("edClientKey", this);
    m_chkTransTables = checkBox("chkTransTables", adminText("transfer.transTables"), true, this);
    m_chkTransData = checkBox("chkTransData", adminText("transfer.transData"), true, this);
    m_memoInfo = new QPlainTextEdit(this);
    m_memoInfo->setObjectName(QStringLiteral("memoInfo"));
    m_memoInfo->setReadOnly(true);
    m_prgrbar = new QProgressBar(this);
    m_prgrbar->setObjectName(QStringLiteral("prgrbar"));
    m_jobBar = new widgets::JobProgressBar(this);
    m_btnOk = new QPushButton(adminText("transfer.ok"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnClose = new QPushButton(adminText("transfer.close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* target = new QGroupBox(adminText("transfer.target"), this);
    auto* form = new QFormLayout(target);
    form->addRow(connectText(ConnectText::Login), m_edLogin);
    form->addRow(connectText(ConnectText::Password), m_edPassword);
    form->addRow(connectText(ConnectText::Server), m_edServer);
    form->addRow(connectText(ConnectText::Database), m_edDatabase);
    form->addRow(connectText(ConnectText::Port), m_edPort);
    form->addRow(QString(), m_chkSSL);
    form->addRow(connectText(ConnectText::CaFile), m_JvFeditCACert);
    form->addRow(connectText(ConnectText::CertFile), m_JvFeditCert);
    form->addRow(connectText(ConnectText::CipherList), m_JvFeditChipherList);
    form->addRow(connectText(ConnectText::ClientKey), m_edClientKey);
    form->addRow(QString(), m_chkTransTables);
    form->addRow(QString(), m_chkTransData);
    auto* left = new QVBoxLayout;
    left->addWidget(m_fraListView, 1);
    left->addWidget(m_chkAll);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(target);
    auto* info = new QGroupBox(adminText("transfer.info"), this);
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_memoInfo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(info, 1);
    layout->addWidget(m_prgrbar);
    layout->addWidget(m_jobBar);
    layout->addLayout(buttons);

    QTreeWidget* list = m_fraListView->liviData();
    // clicked comes from the user's action only, not from setChecked(). The new state is written
    // to every row of the list.
    connect(m_chkAll, &QCheckBox::clicked, this,
            [list](bool on) { widgets::checkAllListItems(list, on); });
    connect(m_btnOk, &QPushButton::clicked, this, &TransferDialog::transfer);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The column has to exist before readTables() puts the loading row into the list.
    widgets::addListColumn(list, adminText("transfer.colTables"), 200);
    readTables();
}

// Fills the list from a background read. OK stays disabled meanwhile, because transfer() takes the
// table names from the checked rows and would find the loading row instead.
void TransferDialog::readTables()
{
    QTreeWidget* list = m_fraListView->liviData();
    showLoadingRow(list);
    m_btnOk->setEnabled(false);
    m_read = readInBackground<QStringList>(
        m_session.connection(), this,
        [](db::Connection& reader, Job&) {
            return db::queryFirstColumn(reader, QStringLiteral("SHOW TABLES"));
        },
        [this, list](QStringList tables) {
            m_read = nullptr;
            // Takes away the loading row before the names are added.
            list->clear();
            list->setEnabled(true);
            for (const QString& table : tables)
                widgets::addListItem(list, table, widgets::img::Table);
            // The user may have clicked "check all" while the names were being read, so its
            // present state is applied and not an assumed one.
            widgets::checkAllListItems(list, m_chkAll->isChecked());
            m_btnOk->setEnabled(true);
        },
        [this, list](const QString& error) {
            m_read = nullptr;
            list->clear();
            list->setEnabled(true);
            // OK is usable with an empty list too: the settings then name no tables and the probe
            // only tests the connection.
            m_btnOk->setEnabled(true);
            widgets::showErrorMessage(error);
        });
}

// A running transfer is cancelled and let go (DatabaseTransfer's destructor): the dialog goes at
// once.
TransferDialog::~TransferDialog() = default;

// True from the start of the probe to the end of the transfer. A finished DatabaseTransfer object
// is kept until the next one replaces it, so the pointer alone does not tell; reading the table
// list does not count.
bool TransferDialog::isRunning() const
{
    return m_probe || (m_transfer && m_transfer->isRunning());
}

void TransferDialog::addInfo(const QString& line)
{
    m_memoInfo->appendPlainText(line);
}

// Takes a snapshot of the form, checks the port and starts the probe; the transfer itself starts
// from the probe's finished handler. Both work with the snapshot, so edits made in the form
// meanwhile have no effect on this run.
void TransferDialog::transfer()
{
    if (isRunning())
        return;
    TransferSettings settings;
    settings.source = m_session.connection().params();
    // The session's current database replaces the one in the connection's parameters, since the
    // listed tables are meant to come from there.
    settings.source.database = m_session.currentDatabase();
    settings.structure = m_chkTransTables->isChecked();
    settings.data = m_chkTransData->isChecked();
    QTreeWidget* list = m_fraListView->liviData();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            settings.tables.append(list->topLevelItem(i)->text(0));
    }
    // A reference into settings: the lines below fill settings.target, so they must come before
    // the lambdas copy settings.
    db::ConnectionParams& target = settings.target;
    target = db::ConnectionParams();
    target.user = m_edLogin->text();
    target.password = m_edPassword->text();
    target.server = m_edServer->text();
    target.database = m_edDatabase->text();
    // The one value taken over from the source; the rest of the target comes from the form or the
    // defaults.
    target.charset = settings.source.charset;
    target.ssl.enabled = m_chkSSL->isChecked();
    target.ssl.ca = m_JvFeditCACert->text();
    target.ssl.cert = m_JvFeditCert->text();
    target.ssl.cipher = m_JvFeditChipherList->text();
    target.ssl.key = m_edClientKey->text();
    bool portOk = false;
    target.port = m_edPort->text().trimmed().toUInt(&portOk);
    // Both tests are needed: "abc" and "-1" fail to parse, while "70000" parses and is refused by
    // the range. Nothing has been started or disabled yet, so a plain return is enough.
    if (!portOk || target.port > 65535) {
        widgets::showErrorMessage(adminText("transfer.badPort").arg(m_edPort->text()));
        return;
    }

    // The target first, in the background: can we reach it, and which of the tables would be
    // replaced.
    auto replaced = std::make_shared<QStringList>();
    m_btnOk->setEnabled(false);
    // The list of tables to be replaced is shared by the job, which fills it, and the finished
    // handler, which reads it after the job is done. Both outlive this function, hence the shared
    // pointer.
    m_probe = new Job(
        [target, settings, replaced](Job& job) {
            db::Connection probe;
            db::ConnectionParams probeParams = target;
            probeParams.database.clear(); // the transfer creates it when it is missing
            probe.setParams(probeParams);
            probe.open();
            // The connection has been tested at this point. Without structure, data or tables
            // there is nothing that could be replaced, so the query is left out and the list stays
            // empty.
            if (job.isCancelled() || !(settings.structure || settings.data) ||
                settings.tables.isEmpty())
                return;
            // The hook refers to the local connection, so it must be removed before this function
            // is left, by return or by exception.
            job.setCancelHook([&probe] { probe.cancelRunningStatement(); });
            QStringList existing;
            try {
                existing = db::queryFirstColumn(
                    probe,
                    QString::fromLatin1(catalog::TablesOf).arg(probe.quoteString(target.database)));
            } catch (...) {
                // Removes the hook before unwinding destroys the connection, then passes the
                // exception on to the job.
                job.setCancelHook(nullptr);
                throw;
            }
            job.setCancelHook(nullptr);
            // Keeps the order of the chosen tables: with a, b, c chosen and b, c, d existing, the
            // list becomes b, c.
            for (const QString& table : settings.tables) {
                if (existing.contains(table))
                    replaced->append(table);
            }
        },
        this);
    m_probe->setDetachable(true); // the probe holds nothing of the dialog
    connect(m_probe, &Job::finished, this, [this, settings, replaced](const QString& error) {
        // This runs inside the job's own signal, so the job is deleted later by the event loop.
        // Clearing the pointer at once makes isRunning() false again.
        m_probe->deleteLater();
        m_probe = nullptr;
        if (!error.isEmpty()) {
            m_btnOk->setEnabled(true);
            widgets::showErrorMessage(error);
            return;
        }
        // With nothing to replace, the transfer starts without a question.
        if (!replaced->isEmpty()) {
            const auto answer = widgets::askPlain(
                this, windowTitle(),
                adminText("transfer.confirmDrop")
                    .arg(settings.target.database, replaced->join(QLatin1Char('\n'))));
            // Any answer but Yes counts as a refusal and leaves the target as it was, since the
            // probe has only read from it.
            if (answer != QMessageBox::Yes) {
                m_btnOk->setEnabled(true);
                return;
            }
        }
        startTransfer(settings);
    });
    m_probe->start();
}

void TransferDialog::startTransfer(const TransferSettings& settings)
{
    // At least 1, because a QProgressBar with minimum and maximum both 0 shows a busy animation
    // instead of an empty bar.
    m_prgrbar->setMaximum(qMax(1, int(settings.tables.size())));
    m_prgrbar->setValue(0);
    m_btnOk->setEnabled(false);
    // Destroys the object of an earlier transfer; transfer() has made sure that it is no longer
    // running. The signals are connected before start(), so that no early line or result is
    // missed.
    m_transfer = std::make_unique<DatabaseTransfer>(settings);
    connect(m_transfer.get(), &DatabaseTransfer::logLine, this, &TransferDialog::addInfo);
    // Sets the bar to the count of tables done, which runs up to the maximum set above.
    connect(m_transfer.get(), &DatabaseTransfer::tableDone, this,
            [this](const QString&, bool, int done, int) { m_prgrbar->setValue(done); });
    connect(m_transfer.get(), &DatabaseTransfer::finished, this, [this](const QString& error) {
        m_btnOk->setEnabled(true);
        if (!error.isEmpty())
            widgets::showErrorMessage(error);
    });
    m_transfer->start();
    m_jobBar->follow(m_transfer->job(),
                     adminText("transfer.running").arg(settings.target.database));
}

// exec() blocks until the dialog is closed. The dialog lives on the stack, so closing it also
// destroys it, together with a transfer still under way.
void showTransferDatabase(session::Session& session, QWidget* parent)
{
    TransferDialog dialog(session, parent);
    dialog.exec();
}

} // namespace calvenor::admin
