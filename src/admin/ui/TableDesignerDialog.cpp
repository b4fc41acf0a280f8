/*
 * Collects the design of a new table and creates it on the server. The designer keeps finished
 * columns in m_columns and shows them in m_list, row for row, so both must change together; the
 * entry widgets hold only the column being typed. ForeignKeyDialog picks the table and column that
 * this column refers to and hands back the choice when it is accepted. Both dialogs fill their
 * lists by background reads, keep OK disabled meanwhile and cancel open reads in done(). The
 * Source tab and accept() use the same CREATE TABLE text, built from the current design.
 */
#include "admin/ui/TableDesignerDialog.h"

#include "admin/AdminTexts.h"
#include "admin/ResultRows.h"
#include "admin/ui/BackgroundRead.h"

#include "admin/TableKeys.h"
#include "db/Connection.h"
#include "platform/Job.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

// A flag that is off gives an empty cell, which keeps the column list easy to scan.
QString yes(bool on)
{
    return on ? QStringLiteral("Y") : QString();
}

// Text for the column list only. Column a with a reference to t and b, event DELETE and rule "SET
// NULL " gives FOREIGN KEY (a) REFERENCES t (b) ON DELETE SET NULL, with the names quoted. The
// constraint name is not shown.
QString referenceText(const QString& column, const ColumnReference& ref)
{
    QString text = QLatin1String("FOREIGN KEY (") + db::quoteIdentifier(column) +
                   QLatin1String(") REFERENCES ") + db::quoteIdentifier(ref.table) +
                   QLatin1String(" (") + db::quoteIdentifier(ref.column) + u')';
    // The ON clause needs both halves; an event without a rule, or the reverse, adds nothing. The
    // trim matters because some rules are listed with a space at the end.
    if (!ref.event.isEmpty() && !ref.rule.trimmed().isEmpty())
        text += QLatin1String(" ON ") + ref.event + u' ' + ref.rule.trimmed();
    return text;
}

} // namespace

// Builds three tabs, connects them and starts the read of the server's lists last, since that read
// disables widgets made here, OK among them.
TableDesignerDialog::TableDesignerDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("frmTable"));
    setWindowTitle(designerText("designer.tableCaption"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pacoTableProperties"));

    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("tabGeneral"));
    auto* form = new QFormLayout(general);
    m_database = new QComboBox(general);
    m_database->setObjectName(QStringLiteral("cobodb"));
    m_name = new QLineEdit(general);
    m_name->setObjectName(QStringLiteral("edtName"));
    m_engine = new QComboBox(general);
    m_engine->setObjectName(QStringLiteral("coboTableType"));
    m_rowFormat = new QComboBox(general);
    m_rowFormat->setObjectName(QStringLiteral("coboRowFormat"));
    m_rowFormat->addItems({QStringLiteral("DEFAULT"), QStringLiteral("DYNAMIC"),
                           QStringLiteral("FIXED"), QStringLiteral("COMPRESSED")});
    m_comment = new QPlainTextEdit(general);
    m_comment->setObjectName(QStringLiteral("meComment"));
    form->addRow(QStringLiteral("Database"), m_database);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Type"), m_engine);
    form->addRow(QStringLiteral("Row Format"), m_rowFormat);
    form->addRow(QStringLiteral("Comment"), m_comment);
    m_tabs->addTab(general, QStringLiteral("  &General"));

    auto* columns = new QWidget;
    columns->setObjectName(QStringLiteral("tabColumns"));
    // Must run before the layout below, which places the widgets that it creates.
    m_entries.create(columns, QStringLiteral("edExtraValue"));
    m_primaryKey = new QCheckBox(QStringLiteral("Primary Key"), columns);
    m_primaryKey->setObjectName(QStringLiteral("chkPk"));
    m_index = new QCheckBox(QStringLiteral("Index"), columns);
    m_index->setObjectName(QStringLiteral("chkIndex"));
    m_foreignKey = new QCheckBox(QStringLiteral("Foreign Key"), columns);
    m_foreignKey->setObjectName(QStringLiteral("chkforeing"));
    auto* add = new QToolButton(columns);
    add->setObjectName(QStringLiteral("spbuadd"));
    add->setText(QStringLiteral("+"));
    auto* remove = new QToolButton(columns);
    remove->setObjectName(QStringLiteral("spbuDelete"));
    remove->setText(QStringLiteral("-"));
    auto* grid = new QGridLayout;
    const auto label = [columns](const char* text) {
        return new QLabel(QString::fromLatin1(text), columns);
    };
    grid->addWidget(label("Name"), 0, 0);
    grid->addWidget(m_entries.name, 0, 1);
    grid->addWidget(label("Data Type"), 0, 2);
    grid->addWidget(m_entries.type, 0, 3);
    grid->addWidget(label("Length"), 1, 0);
    grid->addWidget(m_entries.length, 1, 1);
    grid->addWidget(label("Decimals"), 1, 2);
    grid->addWidget(m_entries.scale, 1, 3);
    grid->addWidget(label("Default Value"), 2, 0);
    grid->addWidget(m_entries.defaultValue, 2, 1);
    grid->addWidget(label("Extra Value"), 2, 2);
    grid->addWidget(m_entries.values, 2, 3);
    grid->addWidget(label("Collation"), 3, 0);
    grid->addWidget(m_entries.collation, 3, 1);
    grid->addWidget(label("Comment"), 3, 2);
    grid->addWidget(m_entries.comment, 3, 3);
    auto* checks = new QHBoxLayout;
    // The type is spelled out because the list mixes check boxes and tool buttons, from which the
    // compiler could not work out a common type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_primaryKey, m_entries.notNull, m_entries.autoIncrement, m_index, m_foreignKey,
             m_entries.isUnsigned, m_entries.zeroFill, m_entries.binary, add, remove})
        checks->addWidget(w);
    m_list = new QTreeWidget(columns);
    m_list->setObjectName(QStringLiteral("dxtrFields"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("DataType"),
                             QStringLiteral("Key"), QStringLiteral("Mandatory"),
                             QStringLiteral("Index"), QStringLiteral("Lenght"),
                             QStringLiteral("Default"), QStringLiteral("Auto Increment"),
                             QStringLiteral("Foreign Key"), QStringLiteral("Extra Values")});
    auto* columnsLayout = new QVBoxLayout(columns);
    columnsLayout->addLayout(grid);
    columnsLayout->addLayout(checks);
    columnsLayout->addWidget(m_list);
    m_tabs->addTab(columns, QStringLiteral("  &Columns"));

    auto* sourceTab = new QWidget;
    sourceTab->setObjectName(QStringLiteral("tabSource"));
    m_source = new QsciScintilla(sourceTab);
    m_source->setObjectName(QStringLiteral("fraSQL"));
    // The editor is the lexer's parent, so the lexer is freed together with it.
    m_source->setLexer(new QsciLexerSQL(m_source));
    m_source->setUtf8(true);
    // The text is only a view of the design. Edits here would not find their way back into the
    // columns, so none are allowed.
    m_source->setReadOnly(true);
    auto* sourceLayout = new QVBoxLayout(sourceTab);
    sourceLayout->addWidget(m_source);
    m_tabs->addTab(sourceTab, QStringLiteral("  &Source"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    layout->addLayout(buttons.row);
    m_ok = buttons.ok;
    // OK goes to this class's own accept(), which runs the statement and closes only on success.
    // Cancel goes to QDialog::reject(), which ends in done().
    connect(buttons.ok, &QPushButton::clicked, this, &TableDesignerDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    // clicked, unlike toggled, is not emitted by setChecked(). The handlers can therefore set
    // other boxes, and addColumn() can reset them all, without starting one another.
    connect(m_primaryKey, &QCheckBox::clicked, this, &TableDesignerDialog::primaryKeyClicked);
    connect(m_foreignKey, &QCheckBox::clicked, this, &TableDesignerDialog::foreignKeyClicked);
    connect(add, &QToolButton::clicked, this, &TableDesignerDialog::addColumn);
    connect(remove, &QToolButton::clicked, this, &TableDesignerDialog::deleteSelectedColumns);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TableDesignerDialog::tabChanged);
    // Enter in the column entries adds the column; OK stays for the whole table.
    for (QLineEdit* line : {m_entries.name, m_entries.length, m_entries.scale,
                            m_entries.defaultValue, m_entries.comment})
        runOnEnter(line, [this] { addColumn(); });
    // lineEdit() exists only while the box is editable; a fixed list would give null here.
    runOnEnter(m_entries.collation->lineEdit(), [this] { addColumn(); });

    readServerLists();
}

// What the worker hands over in one piece. An error from the engine list travels as text beside
// the other lists, so that it does not cost the user the databases and collations.
struct TableDesignerDialog::ServerLists
{
    QStringList databases;
    QStringList engines;
    QString enginesError;
    QStringList collations;
};

void TableDesignerDialog::readServerLists()
{
    // The waiting text is an ordinary item, so the lists are disabled to keep it from being
    // chosen. OK is off for the same reason: the text would end up in the statement as a database
    // or engine.
    for (QComboBox* list : {m_database, m_engine, m_entries.collation}) {
        list->addItem(adminText("window.loading"));
        list->setEnabled(false);
    }
    m_ok->setEnabled(false);
    auto firstColumn = [](const ResultRows& rows) {
        QStringList out;
        for (const QStringList& row : rows.rows)
            out.append(row.value(0));
        return out;
    };
    // Used by both handlers. It removes the waiting text before real items go in; after a failed
    // read the lists are left empty but usable.
    auto ready = [this] {
        for (QComboBox* list : {m_database, m_engine, m_entries.collation}) {
            list->clear();
            list->setEnabled(true);
        }
        m_ok->setEnabled(true);
    };
    m_read = readInBackground<ServerLists>(
        m_session.connection(), this,
        [firstColumn](db::Connection& reader, Job&) {
            ServerLists lists;
            lists.databases = firstColumn(readRows(reader, QStringLiteral("SHOW DATABASES")));
            // Caught here so that the read goes on to the collations. An error in either of the
            // other two queries ends the whole read.
            try {
                lists.engines = readEngines(reader);
            } catch (const Error& e) {
                lists.enginesError = e.message();
            }
            lists.collations = firstColumn(readRows(reader, QStringLiteral("SHOW COLLATION")));
            return lists;
        },
        [this, ready, current = m_session.currentDatabase()](ServerLists lists) {
            m_read = nullptr;
            ready();
            setComboItems(m_database, lists.databases, current);
            if (lists.enginesError.isEmpty()) {
                setComboItems(m_engine, lists.engines);
                m_engine->setCurrentIndex(0);
            } else {
                widgets::showErrorMessage(lists.enginesError);
            }
            // A blank entry stands first, so that a column can go without a collation of its own.
            m_entries.collation->addItem(QString());
            m_entries.collation->addItems(lists.collations);
        },
        [this, ready](const QString& error) {
            m_read = nullptr;
            ready();
            m_session.showError(error);
        });
}

// A primary key column cannot be null, so the mandatory box is checked and locked, and the foreign
// key box is locked too. Unchecking only unlocks them: the mandatory mark stays until the user
// removes it.
void TableDesignerDialog::primaryKeyClicked()
{
    const bool on = m_primaryKey->isChecked();
    if (on)
        m_entries.notNull->setChecked(true);
    m_entries.notNull->setEnabled(!on);
    m_foreignKey->setEnabled(!on);
}

void TableDesignerDialog::foreignKeyClicked()
{
    // A foreign key column is taken as neither primary, mandatory nor auto increment, and it is
    // always indexed. Each of these boxes is set and then locked, so the user cannot undo it while
    // the reference stands.
    if (m_foreignKey->isChecked()) {
        m_primaryKey->setChecked(false);
        m_primaryKey->setEnabled(false);
        m_entries.notNull->setChecked(false);
        m_entries.notNull->setEnabled(false);
        m_entries.autoIncrement->setChecked(false);
        m_entries.autoIncrement->setEnabled(false);
        m_index->setChecked(true);
        m_index->setEnabled(false);
        // Comes after the locks: if the dialog is cancelled, editForeignKey() calls this method
        // again with the box off, and the other branch releases them.
        editForeignKey();
    } else {
        // Forgets the reference, so that it cannot stick to the column when it is added. The boxes
        // are only unlocked, and their marks stay as they are.
        m_hasReference = false;
        m_reference = {};
        m_primaryKey->setEnabled(true);
        m_entries.notNull->setEnabled(true);
        // Not simply switched on: the type chosen now decides whether auto increment is possible.
        m_entries.autoIncrement->setEnabled(
            columnTypeRules(m_entries.type->currentText(), false).autoIncrement);
        m_index->setEnabled(true);
    }
}

// Offers the tables of the database chosen on the General tab. The result is kept in m_reference
// until addColumn() takes it or the box is unchecked.
void TableDesignerDialog::editForeignKey()
{
    ForeignKeyDialog dialog(m_session, m_entries.name->text(), m_database->currentText(), this);
    if (dialog.exec() == QDialog::Accepted) {
        m_reference = dialog.reference();
        m_hasReference = true;
    } else {
        // setChecked() emits no clicked signal, so the handler is called by hand. The box is off
        // by then, so it takes the releasing branch and does not open the dialog again.
        m_foreignKey->setChecked(false);
        foreignKeyClicked();
    }
}

// Turns the entries into one more column and empties them for the next. A refused column returns
// false before anything is changed, so the user can correct what he typed.
bool TableDesignerDialog::addColumn()
{
    const QString name = m_entries.name->text();
    // MySQL has no default length for varchar, so a missing one is caught here and not by the
    // server at the very end.
    if (m_entries.type->currentText() == QLatin1String("varchar") &&
        m_entries.length->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, designerText("designer.warningCaption"),
                             designerText("designer.varcharSize"));
        return false;
    }
    // Column names are not case sensitive in MySQL, so "ID" is refused when "Id" is already there.
    for (const DesignColumn& c : m_columns)
        if (c.definition.name.compare(name, Qt::CaseInsensitive) == 0) {
            QMessageBox::warning(this, designerText("designer.warningCaption"),
                                 designerText("designer.nameExists"));
            return false;
        }
    DesignColumn column;
    column.definition = m_entries.read();
    // The designer takes the default as a value, written as a string literal.
    if (!column.definition.defaultValue.isEmpty())
        column.definition.defaultValue =
            m_session.connection().quoteString(column.definition.defaultValue);
    column.primaryKey = m_primaryKey->isChecked();
    column.index = m_index->isChecked();
    // The box alone is not enough; a reference must also have been accepted in the dialog.
    column.foreignKey = m_foreignKey->isChecked() && m_hasReference;
    if (column.foreignKey)
        column.reference = m_reference;
    // The column and its row are both added at the end, which keeps index n in m_columns equal to
    // row n in the list. deleteSelectedColumns() depends on this.
    m_columns.append(column);
    const ColumnDefinition& d = column.definition;
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, d.name);
    item->setText(1, d.type);
    item->setText(2, yes(column.primaryKey));
    item->setText(3, yes(d.notNull));
    item->setText(4, yes(column.index));
    // A length of 10 with 2 decimals shows as 10,2; without decimals only the length appears.
    item->setText(5, d.scale.isEmpty() ? d.length : d.length + u',' + d.scale);
    // Taken from the entry, not from the definition, whose default has been quoted by now.
    item->setText(6, m_entries.defaultValue->text());
    item->setText(7, yes(d.autoIncrement));
    if (column.foreignKey)
        item->setText(8, referenceText(d.name, column.reference));
    if (!d.values.isEmpty()) {
        const QString type = columnTypeSql(d, m_session.connection());
        // Shows the type's text from its first bracket on: with enum('a','b') the bracket is at
        // position 4 and the cell reads ('a','b').
        item->setText(9, type.mid(type.indexOf(u'(')));
    }

    m_entries.clear();
    m_entries.length->clear();
    m_entries.defaultValue->clear();
    m_entries.values->clear();
    // No clicked signal comes from these calls, so the locks set by the key handlers have to be
    // released here by hand, as is the mandatory box below.
    for (QCheckBox* box : {m_primaryKey, m_index, m_foreignKey}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    m_entries.notNull->setEnabled(true);
    // Without this the next column could carry the reference of the one just added.
    m_hasReference = false;
    m_reference = {};
    return true;
}

// Asks once for all selected rows, and not at all when none is selected.
void TableDesignerDialog::deleteSelectedColumns()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    if (QMessageBox::question(this, designerText("designer.deleteCaption"),
                              designerText("designer.deleteColumns"),
                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // From the bottom up, so that a removal does not shift rows still to be looked at: with rows 1
    // and 3 selected, 3 goes first and 1 is still row 1.
    for (int row = m_list->topLevelItemCount() - 1; row >= 0; --row) {
        if (!m_list->topLevelItem(row)->isSelected())
            continue;
        // A row taken out of the list belongs to the caller, so it is deleted here. The same index
        // then goes from m_columns to keep the two in step.
        delete m_list->takeTopLevelItem(row);
        m_columns.removeAt(row);
    }
}

// A snapshot of the widgets and the added columns. A column still being typed in the entries is
// not part of it until addColumn() has taken it.
TableDesign TableDesignerDialog::design() const
{
    TableDesign design;
    design.database = m_database->currentText();
    design.name = m_name->text();
    design.engine = m_engine->currentText();
    design.rowFormat = m_rowFormat->currentText();
    design.comment = m_comment->toPlainText();
    design.columns = m_columns;
    return design;
}

// The only place that builds the statement, so what the Source tab shows and what accept() runs
// come from the same rules.
QString TableDesignerDialog::createTableText() const
{
    return buildCreateTable(design(), m_session.connection());
}

void TableDesignerDialog::tabChanged(int index)
{
    // Tabs count from 0 in the order in which the constructor adds them, so 2 is the source tab; a
    // new order needs a new number here. The text is built on each visit, after changes on the
    // other tabs.
    if (index == 2 && !m_columns.isEmpty())
        m_source->setText(createTableText());
}

// Replaces the usual closing: the statement runs first, and the dialog closes from the callback
// when none was refused.
void TableDesignerDialog::accept()
{
    // OK is not the only way to call this method, so it checks for itself that the lists are there
    // and no statement is on its way.
    if (isLoading() || isRunning())
        return;
    // A refused statement leaves the dialog open with everything entered.
    m_apply = applyEachInSession(m_session, this, m_ok, {createTableText()}, AfterRefusal::Stop,
                                 [this](int refused) {
                                     // Cleared before closing, because QDialog::accept() comes
                                     // through done(), which cancels the job that m_apply still
                                     // points to.
                                     m_apply = nullptr;
                                     if (refused == 0)
                                         QDialog::accept();
                                 });
}

// Accepting, rejecting and closing the window all end here, so one place is enough to stop
// background work.
void TableDesignerDialog::done(int result)
{
    // A dialog closed before its lists arrived stops their read, and a CREATE on its way.
    for (Job* job : {m_read.data(), m_apply.data()})
        if (job)
            job->cancel();
    QDialog::done(result);
}

// Asks for the target of one column's foreign key. The column name is shown for information and
// cannot be edited here.
ForeignKeyDialog::ForeignKeyDialog(session::Session& session, const QString& columnName,
                                   const QString& database, QWidget* parent)
    : QDialog(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("formForeign"));
    setWindowTitle(designerText("designer.foreignCaption"));
    auto* name = new QLineEdit(columnName, this);
    name->setObjectName(QStringLiteral("edName"));
    name->setReadOnly(true);
    m_constraint = new QLineEdit(this);
    m_constraint->setObjectName(QStringLiteral("edConstraint"));
    m_tables = new QComboBox(this);
    m_tables->setObjectName(QStringLiteral("coboTables"));
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("coboFields"));
    m_event = new QComboBox(this);
    m_event->setObjectName(QStringLiteral("coboEvent"));
    m_event->addItems({QStringLiteral("DELETE"), QStringLiteral("UPDATE")});
    // Nothing is preselected for event and rule, so a reference gets an ON clause only when the
    // user asks for one.
    m_event->setCurrentIndex(-1);
    m_rule = new QComboBox(this);
    m_rule->setObjectName(QStringLiteral("coboRule"));
    // Two of the rules end in a space. reference() passes the text on as it stands, and
    // referenceText() trims it.
    m_rule->addItems({QStringLiteral("CASCADE"), QStringLiteral("SET NULL "),
                      QStringLiteral("RESTRICT"), QStringLiteral("NO ACTION "),
                      QStringLiteral("SET DEFAULT")});
    m_rule->setCurrentIndex(-1);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Constraint"), m_constraint);
    form->addRow(QStringLiteral("Table name"), m_tables);
    form->addRow(QStringLiteral("Field name"), m_fields);
    form->addRow(QStringLiteral("Event"), m_event);
    form->addRow(QStringLiteral("Rule"), m_rule);
    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    form->addRow(buttons.row);
    m_ok = buttons.ok;
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Another table needs only its columns read; false leaves the table list alone. The first
    // read, below, fetches both.
    connect(m_tables, &QComboBox::currentIndexChanged, this, [this] { readLists(false); });
    readLists(true);
}

// One answer of the worker. tablesRead tells an empty table list that was read from one that was
// not asked for, and columns belong to table.
struct ForeignKeyDialog::Lists
{
    bool tablesRead = false;
    QStringList tables;
    QString table;
    QStringList columns;
};

void ForeignKeyDialog::readLists(bool tables)
{
    // The helper may be replacing a read still on its way, so from here on its answer counts and
    // not the caller's wish.
    tables = replaceListsRead(m_read, m_readingTables, tables);
    const QString loading = adminText("window.loading");
    if (tables) {
        setComboItems(m_tables, {loading}, loading);
        m_tables->setEnabled(false);
    }
    setComboItems(m_fields, {loading}, loading);
    m_fields->setEnabled(false);
    m_ok->setEnabled(false);
    // Runs first in both handlers, so that the dialog is usable again before the lists or an error
    // are shown.
    auto ended = [this] {
        m_read = nullptr;
        m_readingTables = false;
        m_tables->setEnabled(true);
        m_fields->setEnabled(true);
        m_ok->setEnabled(true);
    };
    // The table name is read from the widget here, on the dialog's thread. When the tables are
    // read too, the widget holds only the waiting text, so the name starts empty and the worker
    // takes the first table it finds.
    m_read = readInBackground<Lists>(
        m_session.connection(), this,
        [tables, database = m_database,
         table = tables ? QString() : m_tables->currentText()](db::Connection& reader, Job& job) {
            Lists lists;
            lists.tablesRead = tables;
            lists.table = table;
            if (tables) {
                lists.tables = readTableNames(reader, database);
                lists.table = lists.tables.value(0);
            }
            // A database without tables gives an empty name and so no second query. A cancel that
            // came during the first query also ends the work here.
            if (!lists.table.isEmpty() && !job.isCancelled())
                for (const TableColumnRow& row : readTableColumns(reader, database, lists.table))
                    lists.columns.append(row.name);
            return lists;
        },
        [this, ended](Lists lists) {
            ended();
            showLists(lists);
        },
        [this, ended, tables](const QString& error) {
            ended();
            // Empty lists are shown even after an error, otherwise the waiting text would stay as
            // an item that can be chosen. The table list is emptied only if it was being read.
            Lists none;
            none.tablesRead = tables;
            showLists(none);
            m_session.showError(error);
        });
}

void ForeignKeyDialog::showLists(const Lists& lists)
{
    // When only columns were read, the table list and the user's choice in it stay untouched.
    if (lists.tablesRead) {
        setComboItems(m_tables, lists.tables, lists.table);
    }
    setComboItems(m_fields, lists.columns);
    m_fields->setCurrentIndex(lists.columns.isEmpty() ? -1 : 0);
}

void ForeignKeyDialog::done(int result)
{
    // A dialog closed before its lists arrived stops their read.
    if (m_read)
        m_read->cancel();
    QDialog::done(result);
}

// Called after the dialog was accepted, while its widgets still exist. Event and rule count only
// as a pair: DELETE without a rule leaves both empty, so no half clause is passed on.
ColumnReference ForeignKeyDialog::reference() const
{
    ColumnReference ref;
    ref.constraint = m_constraint->text().trimmed();
    ref.table = m_tables->currentText();
    ref.column = m_fields->currentText();
    if (m_event->currentIndex() >= 0 && m_rule->currentIndex() >= 0) {
        ref.event = m_event->currentText();
        ref.rule = m_rule->currentText();
    }
    return ref;
}

} // namespace calvenor::admin
