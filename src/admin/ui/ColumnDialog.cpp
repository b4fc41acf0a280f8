/*
 * Builds the form for one table column and turns its entries into an add or a change statement.
 * The constructor lays out the entries and starts a background read of the collations and the
 * table's columns; showColumns then fills the position list for a new column or loads the column
 * to change. An empty m_column means "add" throughout. OK lays the entries over m_original, makes
 * the statement from the result and sends it through the session. m_read and m_apply hold the jobs
 * on their way, and closing the dialog cancels both.
 */
#include "admin/ui/ColumnDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/ui/BackgroundRead.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace calvenor::admin {

ColumnDialog::ColumnDialog(session::Session& session, const QString& database, const QString& table,
                           const QString& column, QWidget* parent)
    : QDialog(parent), m_session(session), m_database(database), m_table(table), m_column(column)
{
    setObjectName(QStringLiteral("frmAlterTable"));
    setWindowTitle(designerText("designer.columnCaption"));
    auto* group = new QGroupBox(QStringLiteral("Field Options"), this);
    m_group = group;
    // Set before create(), which picks the "Not Null" label by this flag and hands it on to the
    // type rules.
    m_entries.columnDialog = true;
    m_entries.create(group, QStringLiteral("edValues"));
    m_after = new QComboBox(group);
    m_after->setObjectName(QStringLiteral("cobotherFields"));
    m_key = new QCheckBox(QStringLiteral("Key"), group);
    m_key->setObjectName(QStringLiteral("chkKey"));
    // Hidden until showColumns finds that the column to change is in the primary key. It only
    // informs: statement() does not read it.
    m_key->hide();
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Name"), m_entries.name);
    form->addRow(QStringLiteral("Data Type"), m_entries.type);
    form->addRow(QStringLiteral("Length"), m_entries.length);
    form->addRow(QStringLiteral("Decimals"), m_entries.scale);
    form->addRow(QStringLiteral("Default Value"), m_entries.defaultValue);
    form->addRow(QStringLiteral("Values"), m_entries.values);
    form->addRow(QStringLiteral("Collation"), m_entries.collation);
    form->addRow(QStringLiteral("Comment"), m_entries.comment);
    form->addRow(QStringLiteral("Position After"), m_after);
    auto* checks = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_entries.notNull, m_entries.autoIncrement,
                                                      m_entries.isUnsigned, m_entries.zeroFill,
                                                      m_entries.binary, m_key})
        checks->addWidget(w);
    form->addRow(checks);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(this, QStringLiteral("&Close"), QStringLiteral("btnClose"));
    layout->addLayout(buttons.row);
    m_ok = buttons.ok;
    connect(buttons.ok, &QPushButton::clicked, this, &ColumnDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because readLists disables the group and m_ok, and m_ok is known only once the
    // buttons exist.
    readLists();
}

namespace {

// What the background read hands to the dialog. When columnsError is set, `columns` stayed empty,
// while the collations are still usable.
struct ColumnLists
{
    QStringList collations;
    std::vector<ColumnDefinition> columns;
    QString columnsError;
};

} // namespace

void ColumnDialog::readLists()
{
    // The loading text is an ordinary item of both lists, so currentText() would return it as a
    // collation or a position. That is why OK is off until ready() has cleared it.
    for (QComboBox* list : {m_entries.collation, m_after}) {
        list->addItem(adminText("window.loading"));
        list->setEnabled(false);
    }
    m_ok->setEnabled(false);
    // The entries of a changed column come with the read.
    if (!m_column.isEmpty())
        m_group->setEnabled(false);
    // Run after success and failure alike, and before showColumns. It enables everything, and
    // showColumns then disables what the case forbids. The group must be enabled by then too:
    // ColumnEntries::show asks isEnabled(), which is false for each entry inside a disabled group.
    auto ready = [this] {
        for (QComboBox* list : {m_entries.collation, m_after}) {
            list->clear();
            list->setEnabled(true);
        }
        m_group->setEnabled(true);
        m_ok->setEnabled(true);
    };
    // The reading function gets copies of the names instead of `this`, so it does not depend on
    // the dialog while it runs.
    m_read = readInBackground<ColumnLists>(
        m_session.connection(), this,
        [database = m_database, table = m_table](db::Connection& reader, Job&) {
            ColumnLists lists;
            for (const QStringList& row : readRows(reader, QStringLiteral("SHOW COLLATION")).rows)
                lists.collations.append(row.value(0));
            // A failure here is kept as text so that the collations still reach the dialog. An
            // error from SHOW COLLATION is not caught and leaves the function.
            try {
                lists.columns = readColumnDefinitions(reader, database, table);
            } catch (const Error& e) {
                lists.columnsError = e.message();
            }
            return lists;
        },
        [this, ready](ColumnLists lists) {
            // Ends isLoading(), which makes accept() return early.
            m_read = nullptr;
            ready();
            // The first item put into an empty box becomes its current one, so the empty entry
            // makes "no collation" the starting choice.
            m_entries.collation->addItem(QString());
            m_entries.collation->addItems(lists.collations);
            if (!lists.columnsError.isEmpty()) {
                widgets::showErrorMessage(lists.columnsError);
                // `false` keeps a failed read from being reported a second time as a missing
                // column.
                showColumns(lists.columns, false);
            } else {
                showColumns(lists.columns, true);
            }
        },
        [this, ready](const QString& error) {
            m_read = nullptr;
            ready();
            m_session.showError(error);
            showColumns({}, false);
        });
}

void ColumnDialog::showColumns(const std::vector<ColumnDefinition>& columns, bool complete)
{
    if (m_column.isEmpty()) {
        QStringList names;
        for (const ColumnDefinition& c : columns)
            names.append(c.name);
        setComboItems(m_after, names);
        // Selects the last column: three names give index 2. Without names the index is -1, and
        // statement() passes an empty position.
        m_after->setCurrentIndex(int(names.size()) - 1);
        // ready() enabled the collation whatever the type, so the rules have to be applied again.
        m_entries.applyTypeRules();
        return;
    }
    // The change statement takes no position, so the list has no use here.
    m_after->setEnabled(false);
    // A column that is not there (read or not) is never changed into an empty one.
    m_ok->setEnabled(false);
    // Names are compared exactly, case included. Without a match OK stays disabled and m_original
    // keeps its empty name, which accept() tests as well.
    for (const ColumnDefinition& c : columns)
        if (c.name == m_column) {
            m_ok->setEnabled(true);
            // What the server wrote goes back in the form the session reads now.
            m_original = columnForSession(c, m_session.connection());
            m_entries.show(m_original);
            if (c.primaryKey) {
                m_key->setChecked(true);
                m_key->show();
                m_key->setEnabled(false);
            }
            return;
        }
    if (complete)
        m_session.showError(designerText("designer.columnMissing").arg(m_column, m_table));
}

// Starting from m_original carries over the properties the entries do not show; for a new column
// it is still a default one. A change passes both m_column and the entered name, so the two may
// differ.
QString ColumnDialog::statement() const
{
    const ColumnDefinition column = m_entries.read(m_original);
    const db::Connection& connection = m_session.connection();
    if (m_column.isEmpty())
        return addColumnStatement(m_database, m_table, column, m_after->currentText(), connection);
    return changeColumnStatement(m_database, m_table, m_column, column, connection);
}

// QDialog's accept() and reject() both end here, so one place covers both ways of closing.
void ColumnDialog::done(int result)
{
    // A dialog closed before its lists arrived stops their read, and a change on its way.
    for (Job* job : {m_read.data(), m_apply.data()})
        if (job)
            job->cancel();
    QDialog::done(result);
}

void ColumnDialog::accept()
{
    // The same states that disable the button are tested again here: lists still loading, a
    // statement on its way, or a column to change that was not found.
    if (isLoading() || isRunning() || (!m_column.isEmpty() && m_original.name.isEmpty()))
        return;
    // A refused statement leaves the dialog open with what was entered.
    m_apply = applyEachInSession(m_session, this, m_ok, {statement()}, AfterRefusal::Stop,
                                 [this](int refused) {
                                     // Cleared before QDialog::accept(), since that calls done(),
                                     // which cancels whatever job is still held.
                                     m_apply = nullptr;
                                     if (refused == 0)
                                         QDialog::accept();
                                 });
}

} // namespace calvenor::admin
