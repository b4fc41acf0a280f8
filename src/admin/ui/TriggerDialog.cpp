/*
 * Builds a CREATE TRIGGER statement from the dialog's fields and runs it in the session. The first
 * show starts a background read of the databases and the current one's tables; choosing or typing
 * another database reads only its tables. Both go through startRead, which holds OK disabled until
 * the answer or the error arrives. m_tablesOf remembers which database the table list belongs to,
 * and OK is refused while it differs from the database box. The Source tab and OK take their text
 * from the same builder, so the tab shows what would be sent.
 */
#include "admin/ui/TriggerDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ObjectStatements.h"
#include "admin/ResultRows.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/DesignerUi.h"
#include "admin/ui/RoutineDialogParts.h"
#include "db/SqlText.h"
#include "session/Session.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/ListFillers.h"

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

// With NoInsert, text typed and confirmed with Enter stays in the edit field and is not added to
// the list, so the list holds only what the code put there.
QComboBox* editableCombo(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TriggerDialog::TriggerDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_pages(new QTabWidget(this)),
      m_database(editableCombo("cobodb", this)), m_table(editableCombo("coboTable", this)),
      m_name(new QLineEdit(this)), m_time(editableCombo("cobotrgtime", this)),
      m_event(editableCombo("cobotrgEvent", this)), m_memo(newSqlMemo(this, parent)),
      m_fraSQL(new sqledit::SqlTextFrame(session, nullptr, this))
{
    setObjectName(QStringLiteral("formTrgMgr"));
    setWindowTitle(adminText("routines.newTrigger"));
    m_pages->setObjectName(QStringLiteral("pacoTrg"));
    m_name->setObjectName(QStringLiteral("edName"));
    m_time->addItems({QStringLiteral("BEFORE"), QStringLiteral("AFTER")});
    // Filling an empty combo selects its first item; -1 undoes that, so timing and event start
    // blank and must be chosen.
    m_time->setCurrentIndex(-1);
    m_event->addItems(
        {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")});
    m_event->setCurrentIndex(-1);

    auto* general = new QWidget(this);
    auto* generalLayout = new QVBoxLayout(general);
    auto* dbGroup = new QGroupBox(adminText("routines.databaseOptions"), general);
    auto* dbForm = new QFormLayout(dbGroup);
    dbForm->addRow(adminText("routines.database"), m_database);
    dbForm->addRow(adminText("routines.table"), m_table);
    auto* infoGroup = new QGroupBox(adminText("routines.triggerInfo"), general);
    auto* infoForm = new QFormLayout(infoGroup);
    infoForm->addRow(adminText("routines.name"), m_name);
    infoForm->addRow(adminText("routines.triggerTime"), m_time);
    infoForm->addRow(adminText("routines.triggerEvent"), m_event);
    generalLayout->addWidget(dbGroup);
    generalLayout->addWidget(infoGroup);
    generalLayout->addWidget(new QLabel(adminText("routines.sql"), general));
    generalLayout->addWidget(m_memo, 1);
    m_pages->addTab(general, adminText("routines.general"));
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    m_fraSQL->sySQLEdit()->setReadOnly(true);
    m_pages->addTab(m_fraSQL, adminText("routines.source"));
    // The statement is rebuilt on each visit to the Source tab (index 1), so edits made on the
    // first tab show up without any change tracking.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            showReadOnlyText(*m_fraSQL, buildCreateTrigger());
    });
    // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
    // list in startRead does not start another read.
    connect(m_database, &QComboBox::activated, this, [this] { cobodbChange(); });
    // A database typed in (rather than picked) gets its tables once the typing is done.
    connect(m_database->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the field merely loses focus; the comparison keeps that
        // from reading the same tables again.
        if (m_database->currentText() != m_tablesOf)
            cobodbChange();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    m_ok = addOkCloseButtons(*this, *layout, "btnOk", "btnCancel", adminText("routines.close"));
    connect(m_ok, &QPushButton::clicked, this, &TriggerDialog::btnOkClick);
    resize(560, 520);
}

int TriggerDialog::run(session::Session& session, QWidget* parent)
{
    TriggerDialog dialog(session, parent);
    return dialog.exec();
}

// Starts the first read when the dialog is first shown. m_filled keeps a later show, such as after
// hiding, from replacing what the user has chosen.
void TriggerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_filled) {
        m_filled = true;
        fillDatabases();
    }
}

namespace {

// The base tables of a database (a trigger belongs to one: views, commented "VIEW", are left out).
QStringList readBaseTables(db::Connection& reader, const QString& database)
{
    // The name is quoted as an identifier because it may come from the editable box and hold
    // spaces or back-quotes.
    const ResultRows status = readRows(reader, QStringLiteral("show table status  from ") +
                                                   db::quoteIdentifier(database));
    const int comment = status.column(u"Comment");
    QStringList tables;
    for (int r = 0; r < status.rowCount(); ++r) {
        // Without a Comment column the index is negative and each row is kept, views included,
        // rather than none.
        if (comment < 0 || status.text(r, comment) != QLatin1String("VIEW"))
            tables.append(status.text(r, 0));
    }
    return tables;
}

} // namespace

void TriggerDialog::fillDatabases()
{
    startRead(true);
}

void TriggerDialog::cobodbChange()
{
    startRead(false);
}

// Reads the table list, and with it the database list if asked, then fills the boxes from the
// callbacks. The flag is overwritten with the result of replaceListsRead, and that value decides
// both what is shown as loading and what the callbacks restore, so a box disabled here is enabled
// again by either outcome.
void TriggerDialog::startRead(bool withDatabases)
{
    withDatabases = replaceListsRead(m_read, m_readingDatabases, withDatabases);
    struct Lists
    {
        QStringList databases;
        QString database;
        QStringList tables;
    };
    const QString chosen = withDatabases ? m_session.currentDatabase() : m_database->currentText();
    // For a table read the name is recorded before the answer, so editingFinished on the same name
    // does not restart it. For a full read the database is not known yet and is set by the answer.
    m_tablesOf = withDatabases ? QString() : chosen;
    if (withDatabases)
        showLoading(m_database);
    showLoading(m_table);
    m_ok->setEnabled(false);
    m_read = readInBackground<Lists>(
        m_session.connection(), this,
        [withDatabases, chosen](db::Connection& reader, Job& job) {
            // This part works on captured copies and the reader connection only; widgets are
            // touched in the callbacks.
            Lists lists;
            lists.database = chosen;
            if (withDatabases) {
                for (const QStringList& row :
                     readRows(reader, QStringLiteral("Show databases ")).rows)
                    lists.databases.append(row.value(0));
                // A current database missing from the list, or none at all, falls back to the
                // first listed. With an empty list the name becomes empty and the table read is
                // skipped.
                if (!lists.databases.contains(chosen))
                    lists.database = lists.databases.value(0);
            }
            // Cancellation is checked between the two queries, so a superseded read does not go on
            // to the tables.
            if (!lists.database.isEmpty() && !job.isCancelled())
                lists.tables = readBaseTables(reader, lists.database);
            return lists;
        },
        [this, withDatabases](Lists lists) {
            m_read = nullptr;
            m_readingDatabases = false;
            if (withDatabases) {
                // Clearing and refilling changes the current index several times; the blocker
                // keeps those steps from reaching listeners of the box.
                const QSignalBlocker block(m_database);
                m_database->setEnabled(true);
                m_database->clear();
                m_database->addItems(lists.databases);
                m_database->setCurrentIndex(widgets::indexOfComboItem(m_database, lists.database));
            }
            m_tablesOf = lists.database;
            m_table->setEnabled(true);
            m_table->clear();
            m_table->addItems(lists.tables);
            m_table->setCurrentIndex(m_table->count() > 0 ? 0 : -1);
            m_ok->setEnabled(true);
        },
        [this, withDatabases](const QString& error) {
            // After an error the boxes are enabled again and the table box is emptied of its
            // loading text, so names can still be typed by hand.
            m_read = nullptr;
            m_readingDatabases = false;
            if (withDatabases) {
                m_database->clear();
                m_database->setEnabled(true);
            }
            m_table->clear();
            m_table->setEnabled(true);
            m_ok->setEnabled(true);
            m_session.showError(error);
        });
}

void TriggerDialog::showLoading(QComboBox* combo)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->setEditText(adminText("window.loading"));
    combo->setEnabled(false);
}

QString TriggerDialog::buildCreateTrigger() const
{
    return createTriggerStatement(m_database->currentText(), m_name->text(), m_time->currentText(),
                                  m_event->currentText(), m_table->currentText(), m_memo->text());
}

// Example: the tables shown are those of "shop" and the box now says "sales". The click then only
// starts reading the tables of "sales" and returns; the trigger is created by a second click, once
// OK is enabled again.
void TriggerDialog::btnOkClick()
{
    // The table list must be the typed database's before its table is taken.
    if (m_database->currentText() != m_tablesOf) {
        cobodbChange();
        return;
    }
    // The dialog closes only when the statement succeeded; otherwise the fields stay as typed for
    // another try.
    applyInSession(m_session, this, m_ok, buildCreateTrigger(), [this](bool created) {
        if (created)
            accept();
    });
}

} // namespace calvenor::admin
