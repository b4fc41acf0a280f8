/*
 * Changes a table's indexes, its primary and foreign keys, and its name, through three dialogs.
 * The two key managers share one path for reading: reload merges a new request with what a
 * cancelled read still owed, shows loading texts and starts a background read, and apply moves the
 * resulting KeyLists into the widgets. The user's choice is kept in the m_wanted members, because
 * the combo boxes hold a loading text in between. A set of Read bits travels with each request and
 * tells which lists in the result count. Statements run one after another through
 * applyEachInSession, and done cancels the jobs still under way.
 */
#include "admin/ui/KeyManagerDialogs.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/TableKeys.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/DesignerUi.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/TreeListFrame.h"
#include "widgets/TreeListHelpers.h"
#include "widgets/PlainMessageBox.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include <utility>

namespace calvenor::admin {

namespace {

QComboBox* combo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A list frame `name` whose first column is a check column "Sel".
QTreeWidget* checkList(QWidget* parent, const char* name, const QStringList& captions,
                       const QList<int>& widths)
{
    // Only the inner list is returned; the constructors get back to this frame with parentWidget()
    // when they put it into a layout.
    auto* frame = new widgets::TreeListFrame(parent);
    frame->setObjectName(QLatin1String(name));
    QTreeWidget* list = frame->dxtrData();
    widgets::addTreeListColumn(widgets::TreeListColumn::CheckBox, list, QStringLiteral("Sel"), 20,
                               false);
    // Adds up the column widths for the minimum width below. `captions` and `widths` must have
    // equal length, as one index serves both. Widths of 150, 60 and 60 give 20 + 270 = 290, to
    // which the frame and the scroll bar are added.
    int total = 20;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        widgets::addTreeListColumn(widgets::TreeListColumn::Text, list, captions[i], widths[i],
                                   true);
        total += widths[i];
    }
    // Every column shows whole, the last one ("Null") included.
    list->setMinimumWidth(total + 2 * list->frameWidth() +
                          list->verticalScrollBar()->sizeHint().width());
    return list;
}

// Column 0 holds the tick, so texts[0] goes to column 1, texts[1] to column 2 and so on. The new
// row is appended to `list`, which owns it.
QTreeWidgetItem* checkRow(QTreeWidget* list, const QStringList& texts)
{
    auto* item = new QTreeWidgetItem(list);
    item->setCheckState(0, Qt::Unchecked);
    for (qsizetype i = 0; i < texts.size(); ++i)
        item->setText(int(i) + 1, texts[i]);
    return item;
}

// What a key manager reads again: each also reads what follows from it (the databases choose a
// database whose tables are read, the tables a table whose columns are read).
constexpr unsigned ReadDatabases = 1;
constexpr unsigned ReadTables = 2;
// The values are single bits, so that requests can be joined with | and tested one by one.
constexpr unsigned ReadTable = 4;  // the chosen table's columns and its indexes or keys
constexpr unsigned ReadRefers = 8; // the columns of the table a foreign key goes to

// Adds the reads that depend on the ones asked for. The order of the two tests matters, since the
// second has to see the bit set by the first: 1 becomes 3 and then 15, 2 becomes 14, while 4 and 8
// stay as they are.
unsigned withFollowers(unsigned what)
{
    if (what & ReadDatabases)
        what |= ReadTables;
    if (what & ReadTables)
        what |= ReadTable | ReadRefers;
    return what;
}

// The item equal to `wanted` ignoring case, else the first; empty for an empty list.
QString pick(const QStringList& items, const QString& wanted)
{
    // With the items "crm" and "shop", "Shop" gives "shop" in the list's spelling, and "old" or an
    // empty wish gives "crm".
    for (const QString& item : items)
        if (item.compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return items.value(0);
}

// The name lands in column 1 and carries the row's key text as user data, while the tick in column
// 0 starts off.
void fillColumns(QTreeWidget* list, const std::vector<TableColumnRow>& columns)
{
    list->clear();
    for (const TableColumnRow& row : columns)
        checkRow(list, {row.name, row.type, row.null})->setData(1, Qt::UserRole, row.key);
    // A long type ("enum('a','b',...)", "decimal(10,2) unsigned zerofill") shows whole.
    widgets::widenColumnsToContents(list);
}

// The box loses its real text here, so code that needs the user's choice during a read has to take
// it from the m_wanted members and not from currentText().
void showLoading(QComboBox* box)
{
    const QString loading = adminText("window.loading");
    setComboItems(box, {loading}, loading);
    box->setEnabled(false);
}

// The name column of a check list (column 1) says "Loading...".
void showLoading(QTreeWidget* list)
{
    // The row gets no check state and no flags, so it can be neither ticked nor selected.
    list->clear();
    auto* row = new QTreeWidgetItem(list);
    row->setText(1, adminText("window.loading"));
    row->setFlags(Qt::NoItemFlags);
}

} // namespace

// The lists a key manager reads, as the reader found them.
struct KeyLists
{
    // The Read bits this result answers. A list whose bit is missing is empty because it was not
    // read, not because the server has nothing.
    unsigned read = 0;
    QStringList databases;
    // The database and table the lists belong to. They can differ from the ones asked for, when
    // those were not found and the first entry was taken.
    QString database;
    QStringList tables;
    QString table;
    std::vector<TableColumnRow> columns;
    // Filled for the index manager only; `keys` is filled for the constraint manager only.
    QStringList indexes;
    std::vector<TableKey> keys;
    QString refers;
    QStringList refersColumns;
};

namespace {

// A copy of the dialog's wishes made when the read starts, so that the reader needs no access to
// the dialog.
struct KeyListsWanted
{
    // Expected with the followers already included, as readKeyLists tests each bit by itself and
    // adds none.
    unsigned read = 0;
    QString database;
    QString table;
    bool indexes = false;
    bool keys = false;
    bool refers = false; // a foreign key: the columns of `refersTable`
    QString refersTable;
};

// Works from the databases down, each step using the name settled by the one before. Asked for
// "Shop" with no table, on a server with "crm" and "shop", it settles on "shop", reads its tables,
// takes the first one and reads its columns. A cancelled job skips the remaining steps and returns
// what there is.
KeyLists readKeyLists(db::Connection& reader, const KeyListsWanted& wanted, Job& job)
{
    KeyLists lists;
    // Names whose list is not read again are passed through as they were asked for.
    lists.read = wanted.read;
    lists.database = wanted.database;
    lists.table = wanted.table;
    lists.refers = wanted.refersTable;
    if (wanted.read & ReadDatabases) {
        for (const QStringList& row : readRows(reader, QStringLiteral("SHOW DATABASES")).rows)
            lists.databases.append(row.value(0));
        lists.database = pick(lists.databases, wanted.database);
    }
    if (wanted.read & ReadTables) {
        // If there is no database or the job was cancelled, `tables` stays empty, both picks below
        // give an empty name, and the later steps are skipped by their tests for empty.
        if (!lists.database.isEmpty() && !job.isCancelled())
            lists.tables = readTableNames(reader, lists.database);
        lists.table = pick(lists.tables, wanted.table);
        // The referenced table is chosen from the same database, and an empty wish again means the
        // first table.
        lists.refers = pick(lists.tables, wanted.refersTable);
    }
    if ((wanted.read & ReadTable) && !lists.table.isEmpty() && !job.isCancelled()) {
        lists.columns = readTableColumns(reader, lists.database, lists.table);
        if (wanted.indexes)
            lists.indexes = readIndexNames(reader, lists.database, lists.table);
        if (wanted.keys)
            lists.keys = readTableKeys(reader, lists.database, lists.table);
    }
    // The bit alone is not enough: ReadTables brings ReadRefers with it for both managers, but
    // only a foreign key needs these columns.
    if ((wanted.read & ReadRefers) && wanted.refers && !lists.refers.isEmpty() &&
        !job.isCancelled()) {
        for (const TableColumnRow& row : readTableColumns(reader, lists.database, lists.refers))
            lists.refersColumns.append(row.name);
    }
    return lists;
}

// A read on its way is replaced by one that also reads what it would have: the lists to read
// now, `what` and what they bring with them.
unsigned replaceRead(QPointer<Job>& read, unsigned pending, unsigned what)
{
    // The cancelled read never delivers, so its bits are carried into the new one. With 15 pending
    // and 4 asked, the result is 15 and the databases still get read. With no read under way,
    // `pending` is stale and 4 stays 4.
    if (read) {
        read->cancel();
        read = nullptr;
    } else {
        pending = 0;
    }
    return withFollowers(pending | what);
}

// Reads `wanted` in the background for `dialog`, which owns `read`; `apply` gets the lists on the
// GUI thread, or, after a failure that is shown, empty lists for what was asked.
Job* startKeyListsRead(QObject* dialog, session::Session& session, const KeyListsWanted& wanted,
                       QPointer<Job>& read, std::function<void(const KeyLists&)> apply)
{
    // `read` is captured by reference, so it must be a member of `dialog`, which is passed along
    // as the owner of the read.
    return readInBackground<KeyLists>(
        session.connection(), dialog,
        [wanted](db::Connection& reader, Job& job) { return readKeyLists(reader, wanted, job); },
        [&read, apply](KeyLists lists) {
            // Cleared before `apply`, so that the dialog no longer counts as loading:
            // setSelectedFields, called at the end of the index manager's apply, would otherwise
            // store the fields again instead of ticking them.
            read = nullptr;
            apply(lists);
        },
        [&read, apply, &session, asked = wanted.read](const QString& error) {
            read = nullptr;
            // Empty lists that carry the asked bits make `apply` replace the loading texts and
            // enable the boxes again. This happens before the message is shown, so the dialog
            // behind it is already in order.
            KeyLists none;
            none.read = asked;
            apply(none);
            session.showError(error);
        });
}

// Adds the row to `layout` and connects the closing button. The other button is returned
// unconnected, since its action differs from dialog to dialog.
QPushButton* buttonsRow(QDialog* dialog, QVBoxLayout* layout, const char* okName)
{
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(dialog, QStringLiteral("&Close"), QStringLiteral("btnClose"));
    buttons.ok->setObjectName(QLatin1String(okName));
    layout->addLayout(buttons.row);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons.ok;
}

} // namespace

// --- index manager ---

IndexManagerDialog::IndexManagerDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("formIndexManager"));
    setWindowTitle(designerText("designer.indexCaption"));
    auto* group = new QGroupBox(QStringLiteral("Database options"), this);
    m_database = combo(group, "cobodb");
    m_table = combo(group, "coboTable");
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Database"), m_database);
    form->addRow(QStringLiteral("Table"), m_table);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pacoIndex"));
    auto* addTab = new QWidget;
    addTab->setObjectName(QStringLiteral("tabAddIndex"));
    m_type = combo(addTab, "coboType");
    // The order must match the values of IndexKind, because run() casts the selected position
    // straight to that type.
    m_type->addItems({QStringLiteral("Normal Index"), QStringLiteral("Unique Index"),
                      QStringLiteral("FullText Index")});
    m_indexName = new QLineEdit(addTab);
    m_indexName->setObjectName(QStringLiteral("edIndexName"));
    m_columns = checkList(addTab, "fraFields",
                          {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Null")},
                          {150, 60, 60});
    auto* addForm = new QFormLayout(addTab);
    addForm->addRow(QStringLiteral("Type"), m_type);
    addForm->addRow(QStringLiteral("Name"), m_indexName);
    addForm->addRow(m_columns->parentWidget());
    m_tabs->addTab(addTab, QStringLiteral("Add index"));
    auto* dropTab = new QWidget;
    dropTab->setObjectName(QStringLiteral("tabDropIndex"));
    m_indexes = checkList(dropTab, "fraDropIndex", {QStringLiteral("Name")}, {150});
    m_checkAll = new QCheckBox(QStringLiteral("Check all"), dropTab);
    m_checkAll->setObjectName(QStringLiteral("chkall"));
    auto* dropLayout = new QVBoxLayout(dropTab);
    dropLayout->addWidget(m_indexes->parentWidget());
    dropLayout->addWidget(m_checkAll);
    m_tabs->addTab(dropTab, QStringLiteral("Drop index"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(m_tabs);
    m_ok = buttonsRow(this, layout, "btnAdd");
    connect(m_ok, &QPushButton::clicked, this, &IndexManagerDialog::run);
    connect(m_checkAll, &QCheckBox::clicked, this,
            [this](bool on) { setAllChecked(m_indexes, on); });
    // A table name of the old database means nothing in the new one, so it is cleared and the read
    // settles on the first table.
    connect(m_database, &QComboBox::currentIndexChanged, this, [this] {
        // Stored before reload, which overwrites the box with the loading text.
        m_wantedDatabase = m_database->currentText();
        m_wantedTable.clear();
        reload(ReadTables);
    });
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] {
        m_wantedTable = m_table->currentText();
        reload(ReadTable);
    });
    // A tab shown again shows the table as it is now.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { reload(ReadTable); });
    m_wantedDatabase = session.currentDatabase();
    // Asks for everything: the databases bring the tables, and those bring the columns and
    // indexes.
    reload(ReadDatabases);
}

// The databases are read again so that the name is matched against the server's list. This also
// works during a read, which is then replaced.
void IndexManagerDialog::setDatabaseName(const QString& database)
{
    m_wantedDatabase = database;
    m_wantedTable.clear();
    reload(ReadDatabases);
}

// Takes effect once the tables have been read; a name that is not among them gives way to the
// first table.
void IndexManagerDialog::setTableName(const QString& table)
{
    m_wantedTable = table;
    reload(ReadTables);
}

// Adds ticks and removes none, and names without a row are passed over. During a read the rows do
// not exist yet, so the fields wait in m_wantedFields until apply.
void IndexManagerDialog::setSelectedFields(const QStringList& fields)
{
    if (isLoading()) {
        m_wantedFields = fields;
        return;
    }
    for (int i = 0; i < m_columns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_columns->topLevelItem(i);
        if (fields.contains(item->text(1)))
            item->setCheckState(0, Qt::Checked);
    }
}

void IndexManagerDialog::reload(unsigned what)
{
    m_pending = replaceRead(m_read, m_pending, what);
    if (m_pending & ReadDatabases)
        showLoading(m_database);
    if (m_pending & ReadTables)
        showLoading(m_table);
    // No test of the bits is needed here: each request this dialog makes includes ReadTable,
    // directly or as a follower.
    showLoading(m_columns);
    showLoading(m_indexes);
    m_ok->setEnabled(false);
    KeyListsWanted wanted;
    wanted.read = m_pending;
    wanted.database = m_wantedDatabase;
    wanted.table = m_wantedTable;
    // `refers` keeps its default of false, so the ReadRefers bit that comes along costs no query.
    wanted.indexes = true;
    m_read = startKeyListsRead(this, m_session, wanted, m_read,
                               [this](const KeyLists& lists) { apply(lists); });
}

void IndexManagerDialog::apply(const KeyLists& lists)
{
    // The request is answered in full, so the next reload starts without a debt.
    m_pending = 0;
    if (lists.read & ReadDatabases) {
        setComboItems(m_database, lists.databases, lists.database);
        m_database->setEnabled(true);
    }
    if (lists.read & ReadTables) {
        setComboItems(m_table, lists.tables, lists.table);
        m_table->setEnabled(true);
    }
    // The boxes now show what was really found, including a fallback to the first entry. Taking
    // the names back from them keeps the next reload on the table the user sees.
    m_wantedDatabase = m_database->currentText();
    m_wantedTable = m_table->currentText();
    fillColumns(m_columns, lists.columns);
    m_indexes->clear();
    for (const QString& name : lists.indexes)
        checkRow(m_indexes, {name});
    m_ok->setEnabled(true);
    // Comes last, when the rows are there. The exchange empties m_wantedFields first, so the ticks
    // are set once and do not return with each later read.
    setSelectedFields(std::exchange(m_wantedFields, {}));
}

// Overridden here because accept(), reject() and closing the window all pass through done().
void IndexManagerDialog::done(int result)
{
    // A dialog closed before its lists arrived stops their read, and statements on their way.
    for (Job* job : {m_read.data(), m_apply.data()})
        if (job)
            job->cancel();
    QDialog::done(result);
}

void IndexManagerDialog::run()
{
    // Past this point the boxes hold real names and not the loading text, so currentText() can go
    // into a statement.
    if (isLoading() || isRunning())
        return;
    const QString database = m_database->currentText();
    const QString table = m_table->currentText();
    // Position 1 is the drop tab, by the order of the addTab calls in the constructor.
    if (m_tabs->currentIndex() == 1) {
        QStringList drops;
        for (const QString& name : checkedNames(m_indexes))
            drops.append(dropIndexStatement(name, database, table));
        // With nothing ticked the button only refreshes the lists.
        if (drops.isEmpty()) {
            reload(ReadTable);
            return;
        }
        // A refused drop is shown and the next one still runs.
        m_apply = applyEachInSession(m_session, this, m_ok, drops, AfterRefusal::GoOn, [this](int) {
            m_apply = nullptr;
            reload(ReadTable);
        });
        return;
    }
    // An empty selection gives -1, which is raised to 0, the first kind.
    const auto kind = static_cast<IndexKind>(std::max(0, m_type->currentIndex()));
    // Copied into the handler, so that the message names the index that was created even if the
    // field has been edited meanwhile.
    const QString name = m_indexName->text();
    m_apply = applyEachInSession(
        m_session, this, m_ok,
        {createIndexStatement(kind, name, database, table, checkedNames(m_columns))},
        AfterRefusal::Stop, [this, name](int refused) {
            m_apply = nullptr;
            // Another table may have been chosen meanwhile: its lists may still be on their way.
            m_ok->setEnabled(!isLoading());
            // After a refusal the name and the ticks stay, so the user can correct them and try
            // again.
            if (refused > 0)
                return;
            widgets::showPlainMessage(this, QMessageBox::Information, windowTitle(),
                                      designerText("designer.indexCreated").arg(name));
            // The list on the drop tab is not refreshed here; going to that tab reads it again.
            setAllChecked(m_columns, false);
            m_indexName->clear();
        });
}

// --- constraint manager ---

ConstraintManagerDialog::ConstraintManagerDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("formConstraintManager"));
    setWindowTitle(designerText("designer.constraintCaption"));
    auto* options = new QGroupBox(QStringLiteral("Constraint options"), this);
    m_database = combo(options, "cobodb");
    m_table = combo(options, "coboTable");
    m_type = combo(options, "coboConstraintType");
    // foreign() and addStatement() take position 1 as the foreign key, so this order is fixed.
    m_type->addItems({QStringLiteral("Primary Key"), QStringLiteral("Foreign Key")});
    auto* optionsForm = new QFormLayout(options);
    optionsForm->addRow(QStringLiteral("Database"), m_database);
    optionsForm->addRow(QStringLiteral("Table"), m_table);
    optionsForm->addRow(QStringLiteral("Type"), m_type);
    auto* refs = new QGroupBox(QStringLiteral("References"), this);
    refs->setObjectName(QStringLiteral("grpReferences"));
    m_refers = combo(refs, "coboRefers");
    m_referedColumn = combo(refs, "coboColumnRefered");
    m_onDelete = combo(refs, "coboOnDelete");
    m_onUpdate = combo(refs, "coboOnUpdate");
    // The empty first entry stands for no rule, and its empty text is passed on as such to
    // addForeignKeyStatement.
    const QStringList rules = {QString(),
                               QStringLiteral("cascade"),
                               QStringLiteral("set null"),
                               QStringLiteral("restrict"),
                               QStringLiteral("no action"),
                               QStringLiteral("set default")};
    m_onDelete->addItems(rules);
    m_onDelete->setToolTip(QStringLiteral("ON DELETE"));
    m_onUpdate->addItems(rules);
    m_onUpdate->setToolTip(QStringLiteral("ON UPDATE"));
    auto* refsForm = new QFormLayout(refs);
    refsForm->addRow(QStringLiteral("Refers"), m_refers);
    refsForm->addRow(QStringLiteral("Refered column"), m_referedColumn);
    refsForm->addRow(QStringLiteral("On delete"), m_onDelete);
    refsForm->addRow(QStringLiteral("On update"), m_onUpdate);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pacoConstraint"));
    auto* addTab = new QWidget;
    addTab->setObjectName(QStringLiteral("tabColumns"));
    m_columns = checkList(addTab, "fraConstraint",
                          {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Null")},
                          {150, 60, 60});
    (new QVBoxLayout(addTab))->addWidget(m_columns->parentWidget());
    m_tabs->addTab(addTab, QStringLiteral("Add Constraint"));
    auto* dropTab = new QWidget;
    dropTab->setObjectName(QStringLiteral("tabDropConstraint"));
    // "Name" shows the kind of key; the key's own name is kept as user data of the row.
    m_keys = checkList(dropTab, "fraDropConstraint",
                       {QStringLiteral("Name"), QStringLiteral("Comments")}, {60, 150});
    m_checkAll = new QCheckBox(QStringLiteral("Check all"), dropTab);
    m_checkAll->setObjectName(QStringLiteral("chkall"));
    auto* dropLayout = new QVBoxLayout(dropTab);
    dropLayout->addWidget(m_keys->parentWidget());
    dropLayout->addWidget(m_checkAll);
    m_tabs->addTab(dropTab, QStringLiteral("Drop Constraint"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(refs);
    layout->addWidget(m_tabs);
    m_ok = buttonsRow(this, layout, "btnOk");
    m_ok->setText(QStringLiteral("&OK"));
    connect(m_ok, &QPushButton::clicked, this, &ConstraintManagerDialog::run);
    connect(m_checkAll, &QCheckBox::clicked, this, [this](bool on) { setAllChecked(m_keys, on); });
    // The table and the referenced table both belong to the old database, so both wishes are
    // dropped.
    connect(m_database, &QComboBox::currentIndexChanged, this, [this] {
        m_wantedDatabase = m_database->currentText();
        m_wantedTable.clear();
        m_wantedRefers.clear();
        reload(ReadTables);
    });
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] {
        m_wantedTable = m_table->currentText();
        reload(ReadTable);
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, &ConstraintManagerDialog::typeChanged);
    // Asks for the referenced columns alone, which leaves the column list of the main table and
    // its ticks untouched.
    connect(m_refers, &QComboBox::currentIndexChanged, this, [this] {
        m_wantedRefers = m_refers->currentText();
        reload(ReadRefers);
    });
    // A tab shown again shows the table as it is now.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { reload(ReadTable); });
    m_wantedDatabase = session.currentDatabase();
    // Sets up the References group for the type selected at the start. It runs before the first
    // reload because the boxes are still empty and no read is under way.
    typeChanged();
    reload(ReadDatabases);
}

void ConstraintManagerDialog::setDatabaseName(const QString& database)
{
    m_wantedDatabase = database;
    m_wantedTable.clear();
    m_wantedRefers.clear();
    reload(ReadDatabases);
}

// 1 means foreign key and any other value primary key. The signal is blocked and typeChanged
// called directly, so it runs exactly once, also when the position does not change.
void ConstraintManagerDialog::setConstraintType(int kind)
{
    const QSignalBlocker block(m_type);
    m_type->setCurrentIndex(kind == 1 ? 1 : 0);
    typeChanged();
}

// Sets the table a foreign key refers to, not the table that gets the key.
void ConstraintManagerDialog::setTableName(const QString& table)
{
    m_wantedRefers = table.trimmed();
    // The box shows the loading text now, so the name cannot be looked up in it. It is handed to
    // the new read, which matches it against the tables.
    if (isLoading()) {
        reload(ReadRefers);
        return;
    }
    {
        const QSignalBlocker block(m_refers);
        // The lookup ignores case. A name that is not found gives -1, which leaves the box without
        // a selection and the wish below empty.
        m_refers->setCurrentIndex(m_refers->findText(m_wantedRefers, Qt::MatchFixedString));
    }
    m_wantedRefers = m_refers->currentText();
    reload(ReadRefers);
}

bool ConstraintManagerDialog::foreign() const
{
    return m_type->currentIndex() == 1;
}

// Keeps the References group in line with the type. For a primary key it is emptied and disabled;
// for a foreign key the referenced tables are offered and the columns of the chosen one are read.
void ConstraintManagerDialog::typeChanged()
{
    const bool foreignKey = foreign();
    for (QComboBox* box : {m_refers, m_referedColumn, m_onDelete, m_onUpdate})
        box->setEnabled(foreignKey);
    if (!foreignKey) {
        setComboItems(m_refers, {});
        m_referedColumn->clear();
        // -1 leaves the box blank, so no rule of an earlier foreign key stays on display.
        m_onDelete->setCurrentIndex(-1);
        m_onUpdate->setCurrentIndex(-1);
        return;
    }
    if (isLoading()) {
        reload(ReadRefers); // the tables come with the read on its way
        return;
    }
    // The tables a foreign key may go to are the database's tables.
    QStringList tables;
    // Copied from the table box, which saves a query. It is usable here because the loading case
    // has returned above.
    for (int i = 0; i < m_table->count(); ++i)
        tables.append(m_table->itemText(i));
    setComboItems(m_refers, tables, pick(tables, m_wantedRefers));
    m_wantedRefers = m_refers->currentText();
    reload(ReadRefers);
}

// Unlike the index manager, this one shows the loading text only in the lists whose bits are set,
// because a read of the referenced columns alone is possible here.
void ConstraintManagerDialog::reload(unsigned what)
{
    m_pending = replaceRead(m_read, m_pending, what);
    if (m_pending & ReadDatabases)
        showLoading(m_database);
    if (m_pending & ReadTables) {
        showLoading(m_table);
        if (foreign())
            showLoading(m_refers);
    }
    if (m_pending & ReadTable) {
        showLoading(m_columns);
        showLoading(m_keys);
    }
    if ((m_pending & ReadRefers) && foreign())
        showLoading(m_referedColumn);
    m_ok->setEnabled(false);
    KeyListsWanted wanted;
    wanted.read = m_pending;
    wanted.database = m_wantedDatabase;
    wanted.table = m_wantedTable;
    wanted.keys = true;
    // Lets the reader skip the referenced columns when a primary key is being made.
    wanted.refers = foreign();
    wanted.refersTable = m_wantedRefers;
    m_read = startKeyListsRead(this, m_session, wanted, m_read,
                               [this](const KeyLists& lists) { apply(lists); });
}

// Each list is replaced only if its bit is set. A read asked for with ReadRefers alone brings
// empty columns and keys, and filling them in regardless would wipe lists that are still valid.
void ConstraintManagerDialog::apply(const KeyLists& lists)
{
    m_pending = 0;
    // Asked again on arrival: a change to primary key during the read starts no new one, so the
    // type may differ from the one the read began with.
    const bool foreignKey = foreign();
    if (lists.read & ReadDatabases) {
        setComboItems(m_database, lists.databases, lists.database);
        m_database->setEnabled(true);
    }
    if (lists.read & ReadTables) {
        setComboItems(m_table, lists.tables, lists.table);
        m_table->setEnabled(true);
        setComboItems(m_refers, foreignKey ? lists.tables : QStringList(), lists.refers);
        m_refers->setEnabled(foreignKey);
    }
    m_wantedDatabase = m_database->currentText();
    m_wantedTable = m_table->currentText();
    if (lists.read & ReadTable) {
        fillColumns(m_columns, lists.columns);
        m_keys->clear();
        for (const TableKey& key : lists.keys) {
            QTreeWidgetItem* row = checkRow(
                m_keys, {key.primary ? QStringLiteral("PRIMARY") : QStringLiteral("FOREING KEY"),
                         key.definition});
            // run() needs this name to drop a foreign key, as the visible text shows only the
            // kind. For a primary key the text "PRIMARY" is what run() goes by.
            row->setData(1, Qt::UserRole, key.name);
        }
    }
    if ((lists.read & ReadRefers) && foreignKey) {
        {
            // Selecting the row would otherwise fire the handler of m_refers and start another
            // read of the same columns.
            const QSignalBlocker block(m_refers);
            m_refers->setCurrentIndex(m_refers->findText(lists.refers, Qt::MatchFixedString));
        }
        setComboItems(m_referedColumn, lists.refersColumns);
        // The first column is preselected, and an empty list leaves nothing selected.
        m_referedColumn->setCurrentIndex(lists.refersColumns.isEmpty() ? -1 : 0);
        m_referedColumn->setEnabled(true);
    }
    // Read back after the block above, so that it holds the table really selected.
    m_wantedRefers = m_refers->currentText();
    m_ok->setEnabled(true);
}

void ConstraintManagerDialog::done(int result)
{
    // A dialog closed before its lists arrived stops their read, and statements on their way.
    for (Job* job : {m_read.data(), m_apply.data()})
        if (job)
            job->cancel();
    QDialog::done(result);
}

QString ConstraintManagerDialog::addStatement() const
{
    const QString database = m_database->currentText();
    if (m_type->currentIndex() != 1)
        return addPrimaryKeyStatement(database, m_table->currentText(), checkedNames(m_columns));
    // The referenced table and column come first and the table that gets the key follows. All are
    // plain strings, so swapped arguments would still compile.
    return addForeignKeyStatement(database, m_refers->currentText(), m_referedColumn->currentText(),
                                  m_table->currentText(), checkedNames(m_columns),
                                  m_onDelete->currentText(), m_onUpdate->currentText());
}

void ConstraintManagerDialog::run()
{
    if (isLoading() || isRunning())
        return;
    const QString database = m_database->currentText();
    const QString table = m_table->currentText();
    if (m_tabs->currentIndex() == 1) {
        QStringList drops;
        // The rows are walked directly because the drop needs each row's user data as well as its
        // text.
        for (int i = 0; i < m_keys->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_keys->topLevelItem(i);
            if (row->checkState(0) != Qt::Checked)
                continue;
            if (row->text(1) == QLatin1String("PRIMARY"))
                drops.append(dropPrimaryKeyStatement(database, table));
            else
                drops.append(dropForeignKeyStatement(database, table,
                                                     row->data(1, Qt::UserRole).toString()));
        }
        // As in the index manager, no ticks means only a refresh.
        if (drops.isEmpty()) {
            reload(ReadTable);
            return;
        }
        // A refused drop is shown and the next one still runs.
        m_apply = applyEachInSession(m_session, this, m_ok, drops, AfterRefusal::GoOn, [this](int) {
            m_apply = nullptr;
            reload(ReadTable);
        });
        return;
    }
    m_apply = applyEachInSession(
        m_session, this, m_ok, {addStatement()}, AfterRefusal::Stop, [this](int refused) {
            // Cleared first, so the dialog does not count as running while the message below is
            // open.
            m_apply = nullptr;
            // Another table may have been chosen meanwhile: its lists may still be on their way.
            m_ok->setEnabled(!isLoading());
            if (refused > 0)
                return;
            QMessageBox::information(this, windowTitle(),
                                     designerText("designer.constraintCreated"));
            // Returns to primary key, which also empties the References group through typeChanged.
            // The ticks go too, so the next key starts from a blank form.
            setConstraintType(0);
            setAllChecked(m_columns, false);
        });
}

// --- rename ---

RenameTableDialog::RenameTableDialog(session::Session& session, const QString& database,
                                     const QString& table, QWidget* parent)
    : QDialog(parent), m_session(session), m_database(database), m_table(table)
{
    setObjectName(QStringLiteral("frmRenameTable"));
    setWindowTitle(designerText("designer.renameCaption") + QStringLiteral("[ ") + table +
                   QStringLiteral(" ]"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("edNewName"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("New Name"), m_newName);
    layout->addLayout(form);
    const widgets::DialogButtons buttons =
        widgets::addOkCancelButtons(this, QStringLiteral("&Close"), QStringLiteral("btnClose"));
    buttons.ok->setText(QStringLiteral("&Rename"));
    // Kept so that accept can hand the button to applyEachInSession.
    m_rename = buttons.ok;
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &RenameTableDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the usual closing on accept: the dialog stays open until the server has answered, and
// closes only if the rename was not refused. An empty name or a second click during the run does
// nothing.
void RenameTableDialog::accept()
{
    if (m_newName->text().isEmpty() || isRunning())
        return;
    m_apply = applyEachInSession(m_session, this, m_rename,
                                 {renameTableStatement(m_database, m_table, m_newName->text())},
                                 AfterRefusal::Stop, [this](int refused) {
                                     // Must come before QDialog::accept(), which leads to done(),
                                     // and that cancels whatever m_apply still points to.
                                     m_apply = nullptr;
                                     if (refused == 0)
                                         QDialog::accept();
                                 });
}

void RenameTableDialog::done(int result)
{
    // A dialog closed while its RENAME is on its way stops it.
    if (m_apply)
        m_apply->cancel();
    QDialog::done(result);
}

} // namespace calvenor::admin
