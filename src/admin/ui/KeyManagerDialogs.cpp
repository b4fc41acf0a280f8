#include "admin/ui/KeyManagerDialogs.h"

#include "admin/TableKeys.h"
#include "admin/ui/DesignerUi.h"
#include "platform/Error.h"
#include "session/Session.h"
#include "widgets/DialogButtons.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/TreeListFrame.h"
#include "widgets/TreeListHelpers.h"
#include "widgets/WaitCursor.h"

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
    auto* frame = new widgets::TreeListFrame(parent);
    frame->setObjectName(QLatin1String(name));
    QTreeWidget* list = frame->dxtrData();
    widgets::addTreeListColumn(widgets::TreeListColumn::CheckBox, list, QStringLiteral("Sel"), 20,
                               false);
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

QTreeWidgetItem* checkRow(QTreeWidget* list, const QStringList& texts)
{
    auto* item = new QTreeWidgetItem(list);
    item->setCheckState(0, Qt::Unchecked);
    for (qsizetype i = 0; i < texts.size(); ++i)
        item->setText(int(i) + 1, texts[i]);
    return item;
}

void fillColumns(session::Session& session, QTreeWidget* list, const QString& database,
                 const QString& table)
{
    widgets::WaitCursor wait;
    list->clear();
    if (table.isEmpty())
        return;
    try {
        for (const TableColumnRow& row : readTableColumns(session.connection(), database, table))
            checkRow(list, {row.name, row.type, row.null})->setData(1, Qt::UserRole, row.key);
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
    }
}

QStringList tablesOf(session::Session& session, const QString& database)
{
    if (database.isEmpty())
        return {};
    try {
        return readTableNames(session.connection(), database);
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
    }
    return {};
}

QWidget* buttonsRow(QDialog* dialog, QVBoxLayout* layout, const char* okName)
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
    QWidget* ok = buttonsRow(this, layout, "btnAdd");
    connect(static_cast<QPushButton*>(ok), &QPushButton::clicked, this, &IndexManagerDialog::run);
    connect(m_checkAll, &QCheckBox::clicked, this,
            [this](bool on) { setAllChecked(m_indexes, on); });
    connect(m_database, &QComboBox::currentIndexChanged, this,
            &IndexManagerDialog::databaseChanged);
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] {
        loadColumns();
        loadIndexes();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            loadIndexes();
        else
            loadColumns();
    });
    setComboItems(m_database, readDatabases(session), session.currentDatabase());
    if (m_database->currentIndex() < 0 && m_database->count() > 0)
        m_database->setCurrentIndex(0);
    databaseChanged();
}

void IndexManagerDialog::setDatabaseName(const QString& database)
{
    setComboItems(m_database, readDatabases(m_session), database);
    databaseChanged();
}

void IndexManagerDialog::setTableName(const QString& table)
{
    const QSignalBlocker block(m_table);
    m_table->setCurrentIndex(m_table->findText(table, Qt::MatchFixedString));
    loadColumns();
    loadIndexes();
}

void IndexManagerDialog::setSelectedFields(const QStringList& fields)
{
    for (int i = 0; i < m_columns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_columns->topLevelItem(i);
        if (fields.contains(item->text(1)))
            item->setCheckState(0, Qt::Checked);
    }
}

void IndexManagerDialog::databaseChanged()
{
    {
        const QSignalBlocker block(m_table);
        setComboItems(m_table, tablesOf(m_session, m_database->currentText()));
        m_table->setCurrentIndex(m_table->count() > 0 ? 0 : -1);
    }
    loadColumns();
    loadIndexes();
}

void IndexManagerDialog::loadColumns()
{
    fillColumns(m_session, m_columns, m_database->currentText(), m_table->currentText());
}

void IndexManagerDialog::loadIndexes()
{
    widgets::WaitCursor wait;
    m_indexes->clear();
    if (m_table->currentText().isEmpty())
        return;
    try {
        for (const QString& name : readIndexNames(m_session.connection(), m_database->currentText(),
                                                  m_table->currentText()))
            checkRow(m_indexes, {name});
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
    }
}

void IndexManagerDialog::run()
{
    const QString database = m_database->currentText();
    const QString table = m_table->currentText();
    if (m_tabs->currentIndex() == 1) {
        // A refused drop is shown and the next one still runs.
        for (const QString& name : checkedNames(m_indexes))
            runStatement(m_session, dropIndexStatement(name, database, table));
        loadIndexes();
        return;
    }
    const auto kind = static_cast<IndexKind>(std::max(0, m_type->currentIndex()));
    const QString name = m_indexName->text();
    if (!runStatement(m_session,
                      createIndexStatement(kind, name, database, table, checkedNames(m_columns))))
        return;
    QMessageBox::information(this, windowTitle(), designerText("designer.indexCreated").arg(name));
    setAllChecked(m_columns, false);
    m_indexName->clear();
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
    QWidget* ok = buttonsRow(this, layout, "btnOk");
    static_cast<QPushButton*>(ok)->setText(QStringLiteral("&OK"));
    connect(static_cast<QPushButton*>(ok), &QPushButton::clicked, this,
            &ConstraintManagerDialog::run);
    connect(m_checkAll, &QCheckBox::clicked, this, [this](bool on) { setAllChecked(m_keys, on); });
    connect(m_database, &QComboBox::currentIndexChanged, this,
            &ConstraintManagerDialog::databaseChanged);
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] {
        loadColumns();
        loadKeys();
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, &ConstraintManagerDialog::typeChanged);
    connect(m_refers, &QComboBox::currentIndexChanged, this,
            &ConstraintManagerDialog::refersChanged);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            loadKeys();
        else
            loadColumns();
    });
    setComboItems(m_database, readDatabases(session), session.currentDatabase());
    if (m_database->currentIndex() < 0 && m_database->count() > 0)
        m_database->setCurrentIndex(0);
    databaseChanged();
    typeChanged();
}

void ConstraintManagerDialog::setDatabaseName(const QString& database)
{
    setComboItems(m_database, readDatabases(m_session), database);
    databaseChanged();
}

void ConstraintManagerDialog::setConstraintType(int kind)
{
    m_type->setCurrentIndex(kind == 1 ? 1 : 0);
    typeChanged();
}

void ConstraintManagerDialog::setTableName(const QString& table)
{
    {
        const QSignalBlocker block(m_refers);
        m_refers->setCurrentIndex(m_refers->findText(table.trimmed(), Qt::MatchFixedString));
    }
    refersChanged();
}

void ConstraintManagerDialog::databaseChanged()
{
    {
        const QSignalBlocker block(m_table);
        setComboItems(m_table, tablesOf(m_session, m_database->currentText()));
        m_table->setCurrentIndex(m_table->count() > 0 ? 0 : -1);
    }
    loadColumns();
    loadKeys();
    if (m_type->currentIndex() == 1)
        typeChanged();
}

void ConstraintManagerDialog::typeChanged()
{
    const bool foreign = m_type->currentIndex() == 1;
    {
        const QSignalBlocker block(m_refers);
        QStringList tables;
        for (int i = 0; foreign && i < m_table->count(); ++i)
            tables.append(m_table->itemText(i));
        setComboItems(m_refers, tables);
        m_refers->setCurrentIndex(tables.isEmpty() ? -1 : 0);
    }
    if (foreign) {
        refersChanged();
    } else {
        m_referedColumn->clear();
        m_onDelete->setCurrentIndex(-1);
        m_onUpdate->setCurrentIndex(-1);
    }
    for (QComboBox* box : {m_refers, m_referedColumn, m_onDelete, m_onUpdate})
        box->setEnabled(foreign);
}

void ConstraintManagerDialog::refersChanged()
{
    QStringList names;
    if (!m_refers->currentText().isEmpty()) {
        try {
            for (const TableColumnRow& row : readTableColumns(
                     m_session.connection(), m_database->currentText(), m_refers->currentText()))
                names.append(row.name);
        } catch (const Error& e) {
            if (!e.isReported())
                widgets::showErrorMessage(e);
        }
    }
    setComboItems(m_referedColumn, names);
    m_referedColumn->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void ConstraintManagerDialog::loadColumns()
{
    fillColumns(m_session, m_columns, m_database->currentText(), m_table->currentText());
}

void ConstraintManagerDialog::loadKeys()
{
    widgets::WaitCursor wait;
    m_keys->clear();
    if (m_table->currentText().isEmpty())
        return;
    try {
        for (const TableKey& key : readTableKeys(m_session.connection(), m_database->currentText(),
                                                 m_table->currentText())) {
            QTreeWidgetItem* row = checkRow(
                m_keys, {key.primary ? QStringLiteral("PRIMARY") : QStringLiteral("FOREING KEY"),
                         key.definition});
            row->setData(1, Qt::UserRole, key.name);
        }
    } catch (const Error& e) {
        if (!e.isReported())
            widgets::showErrorMessage(e);
    }
}

QString ConstraintManagerDialog::addStatement() const
{
    const QString database = m_database->currentText();
    if (m_type->currentIndex() != 1)
        return addPrimaryKeyStatement(database, m_table->currentText(), checkedNames(m_columns));
    return addForeignKeyStatement(database, m_refers->currentText(), m_referedColumn->currentText(),
                                  m_table->currentText(), checkedNames(m_columns),
                                  m_onDelete->currentText(), m_onUpdate->currentText());
}

void ConstraintManagerDialog::run()
{
    const QString database = m_database->currentText();
    const QString table = m_table->currentText();
    if (m_tabs->currentIndex() == 1) {
        for (int i = 0; i < m_keys->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_keys->topLevelItem(i);
            if (row->checkState(0) != Qt::Checked)
                continue;
            // A refused drop is shown and the next one still runs.
            if (row->text(1) == QLatin1String("PRIMARY"))
                runStatement(m_session, dropPrimaryKeyStatement(database, table));
            else
                runStatement(m_session,
                             dropForeignKeyStatement(database, table,
                                                     row->data(1, Qt::UserRole).toString()));
        }
        loadKeys();
        return;
    }
    if (!runStatement(m_session, addStatement()))
        return;
    QMessageBox::information(this, windowTitle(), designerText("designer.constraintCreated"));
    setConstraintType(0);
    setAllChecked(m_columns, false);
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
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, &RenameTableDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool RenameTableDialog::renameTo(const QString& newName)
{
    return runStatement(m_session, renameTableStatement(m_database, m_table, newName));
}

void RenameTableDialog::accept()
{
    if (m_newName->text().isEmpty())
        return;
    if (renameTo(m_newName->text()))
        QDialog::accept();
}

} // namespace calvenor::admin
