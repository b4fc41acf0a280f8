/*
 * Builds update, insert, delete and select statements for one table from the key and update
 * columns the user selects, and lets the user edit each text. The table name has to be set before
 * the database name, because setting the database starts the read that looks for that table. The
 * read fills both column lists with everything selected and, when a table was named, generates at
 * once. The four texts are kept by statement type and share one editor, so an edited text is
 * stored back before another type is shown.
 */
#include "admin/ui/TableSqlGeneratorDialog.h"

#include "admin/TableKeys.h"
#include "admin/ui/BackgroundRead.h"
#include "admin/ui/DesignerUi.h"
#include "platform/Error.h"
#include "session/Session.h"

#include <QButtonGroup>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace calvenor::admin {

namespace {

QListWidget* fieldList(QWidget* parent, const char* name)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list is also the context object, so the connection ends with it and the captured pointer
    // is not used after its deletion.
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [list](const QPoint& pos) {
        QMenu menu;
        menu.setObjectName(QStringLiteral("FieldListPopup"));
        menu.addAction(QStringLiteral("&Select All"), list, &QListWidget::selectAll);
        menu.addAction(QStringLiteral("&Clear All"), list, &QListWidget::clearSelection);
        menu.exec(list->mapToGlobal(pos));
    });
    return list;
}

// Walks the rows from top to bottom so the names keep the list's order, whatever order they were
// clicked in. With id, name and price listed, clicking price and then id gives id, price.
QStringList selectedItems(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            out.append(list->item(i)->text());
    return out;
}

} // namespace

TableSqlGeneratorDialog::TableSqlGeneratorDialog(session::Session& session, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("UpdateSQLEditForm"));
    setWindowTitle(designerText("designer.generatorCaption"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto* fieldsPage = new QWidget;
    fieldsPage->setObjectName(QStringLiteral("FieldsPage"));
    auto* group = new QGroupBox(QStringLiteral(" SQL Generation "), fieldsPage);
    m_table = new QComboBox(group);
    m_table->setObjectName(QStringLiteral("UpdateTableName"));
    m_keys = fieldList(group, "KeyFieldList");
    m_updates = fieldList(group, "UpdateFieldList");
    m_quote = new QCheckBox(QStringLiteral("&Quote Field Names"), group);
    m_quote->setObjectName(QStringLiteral("QuoteFields"));
    m_bind = new QLineEdit(QStringLiteral("&"), group);
    m_bind->setObjectName(QStringLiteral("edBind"));
    m_bind->setMaxLength(1);
    m_getFields = new QPushButton(QStringLiteral("Get &Table Fields"), group);
    m_getFields->setObjectName(QStringLiteral("GetTableFieldsButton"));
    m_generate = new QPushButton(QStringLiteral("&Generate SQL"), group);
    m_generate->setObjectName(QStringLiteral("GenerateButton"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Table &Name:"), m_table);
    form->addRow(QStringLiteral("&Key Fields:"), m_keys);
    form->addRow(QStringLiteral("Update &Fields:"), m_updates);
    form->addRow(m_quote);
    form->addRow(QStringLiteral("Bind"), m_bind);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_getFields);
    buttons->addWidget(m_generate);
    form->addRow(buttons);
    (new QVBoxLayout(fieldsPage))->addWidget(group);
    m_pages->addTab(fieldsPage, QStringLiteral("Options"));

    auto* sqlPage = new QWidget;
    sqlPage->setObjectName(QStringLiteral("SQLPage"));
    m_memo = new QPlainTextEdit(sqlPage);
    m_memo->setObjectName(QStringLiteral("SQLMemo"));
    // Lets eventFilter see the editor's keys before the editor handles them.
    m_memo->installEventFilter(this);
    auto* typeBox = new QGroupBox(QStringLiteral("Statement Type"), sqlPage);
    typeBox->setObjectName(QStringLiteral("StatementType"));
    m_type = new QButtonGroup(this);
    auto* typeRow = new QHBoxLayout(typeBox);
    // The order is fixed: each position becomes the button's id and the index into m_texts, which
    // generate fills as update, insert, delete, select.
    const char* captions[] = {"&Update", "&Insert", "&Delete", "&Select"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(captions[i]), typeBox);
        m_type->addButton(radio, i);
        typeRow->addWidget(radio);
    }
    m_type->button(0)->setChecked(true);
    auto* sqlLayout = new QVBoxLayout(sqlPage);
    sqlLayout->addWidget(new QLabel(QStringLiteral("S&QL Text:"), sqlPage));
    sqlLayout->addWidget(m_memo);
    sqlLayout->addWidget(typeBox);
    m_pages->addTab(sqlPage, QStringLiteral("SQL"));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(row);

    connect(ok, &QPushButton::clicked, this, &TableSqlGeneratorDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_getFields, &QPushButton::clicked, this, [this] {
        // The load empties both column lists at once, so the settingsChanged that follows keeps
        // Generate disabled until the columns arrive.
        loadTableColumns();
        settingsChanged();
    });
    connect(m_generate, &QPushButton::clicked, this, &TableSqlGeneratorDialog::generate);
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] {
        loadTableColumns();
        settingsChanged();
    });
    connect(m_keys, &QListWidget::itemSelectionChanged, this,
            &TableSqlGeneratorDialog::settingsChanged);
    connect(m_updates, &QListWidget::itemSelectionChanged, this,
            &TableSqlGeneratorDialog::settingsChanged);
    connect(m_quote, &QCheckBox::toggled, this, &TableSqlGeneratorDialog::settingsChanged);
    // idClicked comes from the user's clicks, not from setChecked, so the initial choice above
    // does not reach the handler.
    connect(m_type, &QButtonGroup::idClicked, this, &TableSqlGeneratorDialog::statementTypeClicked);
    settingsChanged();
}

// Only remembers the name. It takes effect in the next read that includes the tables, so call it
// before setDatabaseName.
void TableSqlGeneratorDialog::setTableName(const QString& table)
{
    m_tableName = table;
}

void TableSqlGeneratorDialog::setDatabaseName(const QString& database)
{
    m_database = database;
    readLists(true);
}

void TableSqlGeneratorDialog::loadTableColumns()
{
    readLists(false);
}

// Starts one background read for the columns and, if asked, the table names before them. Both
// column lists are emptied first, so columns of the previous table are not shown for the new one.
void TableSqlGeneratorDialog::readLists(bool withTables)
{
    // The helper's answer replaces the caller's wish: from here on it decides whether the table
    // names are read too.
    withTables = replaceListsRead(m_read, m_readingTables, withTables);
    struct Lists
    {
        QStringList tables;
        QString table;
        QStringList columns;
    };
    // A read with tables looks for the name set from outside, since the combo box is yet to be
    // filled; otherwise the user's choice in the combo box counts.
    const QString table = withTables ? m_tableName : m_table->currentText();
    m_keys->clear();
    m_updates->clear();
    // Without a table there are no columns to ask for. A read with tables goes on even then,
    // because the worker can fall back to the first table.
    if (!withTables && table.isEmpty())
        return;
    m_keys->setEnabled(false);
    m_updates->setEnabled(false);
    m_getFields->setEnabled(false);
    m_generate->setEnabled(false);
    m_read = readInBackground<Lists>(
        m_session.connection(), this,
        [withTables, database = m_database, table](db::Connection& reader, Job& job) {
            Lists lists;
            lists.table = table;
            if (withTables) {
                lists.tables = readTableNames(reader, database);
                const auto found =
                    std::find_if(lists.tables.cbegin(), lists.tables.cend(), [&](const QString& t) {
                        return t.compare(table, Qt::CaseInsensitive) == 0;
                    });
                // Takes the server's spelling of the name, or the first table if none matches.
                // With customers and orders listed, "Orders" gives orders and "sales" gives
                // customers. An empty list gives an empty name, and then no columns are read.
                lists.table = found != lists.tables.cend() ? *found : lists.tables.value(0);
            }
            if (!lists.table.isEmpty() && !job.isCancelled()) {
                for (const TableColumnRow& row : readTableColumns(reader, database, lists.table))
                    lists.columns.append(row.name);
            }
            return lists;
        },
        [this, withTables](Lists lists) {
            listsRead();
            if (withTables) {
                // Filling the combo box changes its index, which would start another column read
                // although the columns are already here.
                const QSignalBlocker block(m_table);
                setComboItems(m_table, lists.tables, lists.table);
            }
            m_keys->addItems(lists.columns);
            m_updates->addItems(lists.columns);
            m_keys->selectAll();
            m_updates->selectAll();
            settingsChanged();
            // Only a read with tables generates by itself. After the user picks another table, the
            // old statements stay until Generate is pressed.
            if (withTables && !m_tableName.isEmpty())
                generate();
        },
        [this](const QString& error) {
            listsRead();
            settingsChanged();
            m_session.showError(error);
        });
}

// Common end of a read, whether it worked or failed. The buttons are left to settingsChanged,
// which both handlers call afterwards, because they depend on what the lists now hold.
void TableSqlGeneratorDialog::listsRead()
{
    m_read = nullptr;
    m_readingTables = false;
    m_keys->setEnabled(true);
    m_updates->setEnabled(true);
}

// Generate needs a table and entries in both lists. It is the number of entries that counts here,
// not how many are selected.
void TableSqlGeneratorDialog::settingsChanged()
{
    m_getFields->setEnabled(!m_table->currentText().isEmpty());
    m_generate->setEnabled(m_getFields->isEnabled() && m_keys->count() > 0 &&
                           m_updates->count() > 0);
}

// Replaces all four texts, including edited ones, and then shows the SQL page with the type that
// is checked.
void TableSqlGeneratorDialog::generate()
{
    StatementGeneratorInput input;
    input.table = m_table->currentText();
    input.keyColumns = selectedItems(m_keys);
    input.updateColumns = selectedItems(m_updates);
    input.quoteNames = m_quote->isChecked();
    input.bindPrefix = m_bind->text();
    const GeneratedStatements out = generateTableStatements(input);
    m_texts[0] = out.update;
    m_texts[1] = out.insert;
    m_texts[2] = out.remove;
    m_texts[3] = QStringList{out.select};
    m_shown = m_type->checkedId();
    m_memo->setPlainText(m_texts[m_shown].join(u'\n'));
    // Marks the text as unedited, so keepEditedText stores it back only after the user has changed
    // it.
    m_memo->document()->setModified(false);
    m_pages->setCurrentIndex(1);
}

// Splitting at line breaks undoes the join used for showing: an edited text of two lines is stored
// as two entries. An unedited text leaves the stored one alone.
void TableSqlGeneratorDialog::keepEditedText()
{
    if (m_memo->document()->isModified())
        m_texts[m_shown] = m_memo->toPlainText().split(u'\n');
}

void TableSqlGeneratorDialog::statementTypeClicked(int type)
{
    // Must run before m_shown changes. Going from Update to Insert stores the edited text at index
    // 0 and then shows index 1; the other order would put the update text over the insert one.
    keepEditedText();
    m_shown = type;
    m_memo->setPlainText(m_texts[type].join(u'\n'));
    m_memo->document()->setModified(false);
}

// Gives the text of the shown statement type only, with the user's edits as they stand in the
// editor.
QString TableSqlGeneratorDialog::sqlText() const
{
    return m_memo->toPlainText();
}

void TableSqlGeneratorDialog::accept()
{
    keepEditedText();
    QDialog::accept();
}

// Escape in the editor closes the dialog as Cancel does, and returning true keeps the key from the
// editor. The event type is tested before the cast, which is valid for key events only.
bool TableSqlGeneratorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace calvenor::admin
