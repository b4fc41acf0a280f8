/*
 * Browses related tables by chaining panels, where each panel's query takes a value from the
 * current row of the panel before it. Choosing a table only reads its field names and first key
 * column in the background; "Create relation" then builds the SELECT, stores it in the panel and
 * hands it to the panel's grid frame. From then on row changes and finished reads in one panel
 * lead to follow() on the next, which binds the new value and reruns the stored SQL. The list of
 * tables is read once per window and shared by the panels, and results of background reads are
 * applied through callbacks that expect panels to have been closed meanwhile.
 */
#include "sqledit/ui/MasterDetailWindow.h"
#include "widgets/ThemeIcons.h"

#include "db/Connection.h" // before Query.h, which needs it complete
#include "db/Query.h"
#include "db/SqlText.h"
#include "platform/Error.h"
#include "session/ReaderJob.h"
#include "session/ServerRoutines.h"
#include "session/Session.h"
#include "sqledit/GridTexts.h"
#include "sqledit/ui/DataGridFrame.h"
#include "widgets/DocumentHost.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace calvenor::sqledit {

namespace {

QString nullCaption()
{
    return gridText("grid.NullPage", "<Null>");
}

} // namespace

MasterDetailPanel::MasterDetailPanel(session::Session& session, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TframeMasterDetail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    // Each combo is found by its object name and is not editable, so its text is an entry of the
    // list or empty.
    auto addCombo = [this, top](const char* name, const QString& caption) {
        top->addWidget(new QLabel(caption, this));
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setEditable(false);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumContentsLength(12);
        top->addWidget(combo);
        return combo;
    };
    m_table = addCombo("coboTable", QStringLiteral("Table "));
    m_keyFields = addCombo("coboKeyFields", QStringLiteral("Key Field"));
    m_ref = addCombo("coboRef", QStringLiteral("Reference Field"));
    auto* toolbar = new QToolBar(this);
    m_createRelation = toolbar->addAction(QStringLiteral("Create relation"));
    m_createRelation->setObjectName(QStringLiteral("TBItem1"));
    widgets::setThemeIcon(m_createRelation, "insert-link", QStyle::SP_FileLinkIcon);
    top->addWidget(toolbar);
    top->addStretch(1);
    layout->addLayout(top);
    m_frame = new DataGridFrame(session, this);
    m_frame->setObjectName(QStringLiteral("fraDataMaster"));
    m_frame->mySqlTable()->setParamCheck(true); // the relation's :reference is bound
    // The program builds the panels' SQL: their rows are read on readers in the background.
    m_frame->mySqlTable()->setStreamOnReader(true);
    m_frame->setReadsInBackground(true);
    layout->addWidget(m_frame, 1);
    // activated fires only for a choice made by the user. Code that clears or refills the table
    // list therefore does not start a field read, and has to set the tab caption itself, as
    // createRelation does.
    connect(m_table, &QComboBox::activated, this, [this] { emit tableChosen(this); });
    connect(m_createRelation, &QAction::triggered, this,
            [this] { emit createRelationRequested(this); });
}

MasterDetailWindow::MasterDetailWindow(session::Session& session, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("formMasterDetail"));
    setWindowTitle(gridText("grid.MasterDetailCaption", "Master detail browser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pacoMasterDetail"));
    m_pages->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_pages);

    m_menu = new QMenu(this);
    QAction* add = m_menu->addAction(QStringLiteral("&New data panel"));
    add->setObjectName(QStringLiteral("actNewPanel"));
    QAction* close = m_menu->addAction(QStringLiteral("&Close data panel"));
    close->setObjectName(QStringLiteral("actClosePanel"));
    connect(add, &QAction::triggered, this, [this] { addPanel(); });
    connect(close, &QAction::triggered, this, &MasterDetailWindow::closePanel);
    connect(m_pages, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_pages->mapToGlobal(at)); });

    // The master has to be made first: makePanel connects a new panel to the page directly before
    // it.
    MasterDetailPanel* master = makePanel(QStringLiteral("  &Master"));
    master->setObjectName(QStringLiteral("fraMaster"));
    MasterDetailPanel* detail = makePanel(QStringLiteral("  &Detail"));
    detail->setObjectName(QStringLiteral("fraDetail"));
    for (MasterDetailPanel* p : {master, detail})
        p->fraDataMaster()->pacoData()->setTabVisible(1, false); // the "&Form" tab

    // The empty first entry means "no table" and gives the list a count of 1 until the names come.
    for (MasterDetailPanel* p : {master, detail}) {
        p->coboTable()->addItem(QString());
        p->coboTable()->setPlaceholderText(gridText("grid.Loading", "Loading..."));
    }
    if (m_session.isConnected()) {
        // The tables are read on a reader in the background; the lists fill when they came.
        auto filled = [this] {
            m_tablesRead = nullptr;
            for (int i = 0; i < panelCount(); ++i) {
                QComboBox* tables = panel(i)->coboTable();
                tables->setPlaceholderText(QString());
                // A list with more than the empty entry has its names already and must not get
                // them twice.
                if (tables->count() <= 1)
                    tables->addItems(m_tables);
            }
        };
        m_tablesRead = session::readOnReader<QStringList>(
            m_session.connection(), this,
            [](db::Connection& reader, Job&) {
                return session::queryFieldList(reader, QStringLiteral("show table status "),
                                               QStringLiteral("name"));
            },
            [this, filled](QStringList tables) {
                m_tables = tables;
                filled();
            },
            [this, filled](const QString& error) {
                // The lists are put in order before the error is shown, so they do not stay at
                // "Loading...".
                filled();
                m_session.showError(error);
            });
    }
    master->fraDataMaster()->setServerFilter(true);
    // Connected only now, because adding the first page already emits currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, &MasterDetailWindow::pageChanged);
}

int MasterDetailWindow::panelCount() const
{
    return m_pages->count();
}

// Null for an index outside the pages, such as -1 or panelCount(), since the tab widget returns no
// page there. Callers use this to ask for a next panel that may not exist.
MasterDetailPanel* MasterDetailWindow::panel(int index) const
{
    return qobject_cast<MasterDetailPanel*>(m_pages->widget(index));
}

// Adds the page before connecting, as its index tells which panel it follows. The first page gets
// index 0 and follows nothing.
MasterDetailPanel* MasterDetailWindow::makePanel(const QString& caption)
{
    auto* p = new MasterDetailPanel(m_session, m_pages);
    const int index = m_pages->addTab(p, caption);
    connect(p, &MasterDetailPanel::tableChosen, this, &MasterDetailWindow::tableChosen);
    connect(p, &MasterDetailPanel::createRelationRequested, this,
            &MasterDetailWindow::createRelation);
    if (index > 0) {
        // The panel follows the current row of the panel before it, also once that panel's
        // rows came.
        DataGridFrame* previous = panel(index - 1)->fraDataMaster();
        // The index is looked up at each signal instead of being captured, so it is the panel's
        // present position. With p as the context object, both connections end when closePanel
        // deletes the panel.
        auto followPrevious = [this, p] {
            const int at = m_pages->indexOf(p);
            if (at > 0)
                follow(at);
        };
        connect(previous->mySqlTable(), &db::Query::currentRowChanged, p, followPrevious);
        connect(previous, &DataGridFrame::dataOpened, p, followPrevious);
    }
    return p;
}

// While the table list is still being read, m_tables is empty and the panel starts with the empty
// entry alone; the constructor's callback fills it later.
MasterDetailPanel* MasterDetailWindow::addPanel()
{
    MasterDetailPanel* p = makePanel(nullCaption());
    p->coboTable()->addItem(QString());
    p->coboTable()->addItems(m_tables);
    return p;
}

void MasterDetailWindow::closePanel()
{
    // Master and detail always stay: with three pages the one at index 2 goes, with two nothing
    // happens.
    if (m_pages->count() <= 2)
        return;
    QWidget* last = m_pages->widget(m_pages->count() - 1);
    m_pages->removeTab(m_pages->count() - 1);
    // removeTab only takes the page out of the tab widget and leaves the object alive, so it is
    // deleted here. Being the last, it has no panel that follows it.
    delete last;
}

// addPanel leaves the "&Form" tab as it is, so the tab is hidden here for the panel that is last
// when the page changes.
void MasterDetailWindow::pageChanged()
{
    if (MasterDetailPanel* last = panel(m_pages->count() - 1))
        last->fraDataMaster()->pacoData()->setTabVisible(1, false);
}

void MasterDetailWindow::tableChosen(MasterDetailPanel* p)
{
    const int index = m_pages->indexOf(p);
    if (index < 0)
        return;
    const QString table = p->coboTable()->currentText();
    // The empty entry changes the caption only. Rows already shown stay until createRelation
    // closes them.
    if (table.isEmpty()) {
        m_pages->setTabText(index, nullCaption());
        return;
    }
    m_pages->setTabText(index, table);
    // The fields are read on a reader in the background; a newer choice replaces the read.
    if (m_fieldsRead)
        m_fieldsRead->cancel();
    for (QComboBox* combo : {p->coboKeyFields(), p->coboRef()}) {
        combo->clear();
        combo->setPlaceholderText(gridText("grid.Loading", "Loading..."));
    }
    // The panel can be closed while its fields are being read, so the callback holds a guarded
    // pointer that turns null with it.
    const QPointer<MasterDetailPanel> chosen(p);
    // The fields, and the first key column the grid edits by.
    using Fields = std::pair<QStringList, QString>;
    auto fill = [this, chosen, table](const Fields& read) {
        // Reset before the check below, so that isReading() ends even if the panel is gone.
        m_fieldsRead = nullptr;
        if (!chosen)
            return;
        QString key = read.second;
        // The key column may come quoted: `id` has four characters, and mid(1, 2) leaves id. The
        // size test keeps a lone backquote, which both starts and ends with one, from being taken
        // for a quoted name.
        if (key.startsWith(QLatin1Char('`')) && key.endsWith(QLatin1Char('`')) && key.size() > 1)
            key = key.mid(1, key.size() - 2);
        // The key is stored together with its table, so that firstKeyOf gives nothing when another
        // table has been chosen since.
        chosen->setFirstKey(table, key);
        for (QComboBox* combo : {chosen->coboKeyFields(), chosen->coboRef()}) {
            combo->setPlaceholderText(QString());
            combo->clear();
            combo->addItems(read.first);
            // Nothing chosen yet: an empty key is taken from the reference field's name.
            combo->setCurrentIndex(-1);
        }
    };
    // An error from the field list goes to the error callback, while one from the key lookup is
    // swallowed and leaves the key empty, as the fields are useful without it.
    m_fieldsRead = session::readOnReader<Fields>(
        m_session.connection(), this,
        [name = db::quoteIdentifier(table)](db::Connection& reader, Job&) {
            Fields read;
            read.first = session::queryFieldList(reader, QStringLiteral("show fields FROM ") + name,
                                                 QStringLiteral("field"));
            try {
                read.second = session::getFirstKeyColumn(reader, name);
            } catch (const Error&) {
                // No key columns: the grid works without.
            }
            return read;
        },
        fill,
        [this, fill](const QString& error) {
            // An empty result clears both lists, their placeholders and the stored key before the
            // error is shown.
            fill(Fields());
            m_session.showError(error);
        });
}

// Resets the panel after this one, builds this panel's SELECT and opens it. Without a table the
// panel is closed instead. Without a table or reference field in the previous panel, the SELECT
// gets no condition and reads the whole table.
void MasterDetailWindow::createRelation(MasterDetailPanel* p)
{
    const int index = m_pages->indexOf(p);
    if (index < 0)
        return;
    const QString table = p->coboTable()->currentText();
    QString sql = QStringLiteral("select * from ") + db::quoteIdentifier(table);
    // The next panel's rows belonged to the old relation, so it goes back to "no table". The
    // caption is set by hand because refilling the list emits no tableChosen.
    if (MasterDetailPanel* next = panel(index + 1); next && !table.isEmpty()) {
        next->coboTable()->clear();
        next->coboTable()->addItem(QString());
        next->coboTable()->addItems(m_tables);
        next->fraDataMaster()->dropRowReads(); // rows on their way are not waited for
        next->fraDataMaster()->stopBackgroundWork();
        next->fraDataMaster()->mySqlTable()->close();
        m_pages->setTabText(index + 1, nullCaption());
    }
    DataGridFrame* frame = p->fraDataMaster();
    if (table.isEmpty()) {
        frame->dropRowReads();
        frame->stopBackgroundWork();
        frame->mySqlTable()->close();
        return;
    }
    if (index > 0) {
        MasterDetailPanel* previous = panel(index - 1);
        const QString reference = previous->coboRef()->currentText();
        if (!previous->coboTable()->currentText().isEmpty() && !reference.isEmpty()) {
            // With no key chosen, the field of the same name is tried: reference customer_id
            // selects customer_id in this panel's list.
            if (p->coboKeyFields()->currentText().isEmpty() ||
                p->coboKeyFields()->currentIndex() < 0) {
                p->coboKeyFields()->setCurrentIndex(
                    widgets::indexOfComboItem(p->coboKeyFields(), reference));
            }
            // A parameter name is a plain word: the reference field's name with others replaced.
            QString param = reference;
            // A reference field "cust no" gives the parameter cust_no. With table orders and key
            // cust the result is: select * from `orders` where `cust`=:cust_no. The changed name
            // does no harm, as follow() binds by the names found in the SQL and not by the field
            // name.
            for (QChar& c : param) {
                if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
                    c = QLatin1Char('_');
            }
            sql += QStringLiteral(" where ") +
                   db::quoteIdentifier(p->coboKeyFields()->currentText()) + QStringLiteral("=:") +
                   param;
        }
    }
    // Both the stored SQL and the frame's SQL must be set before follow(), which returns early
    // when the first is empty or the two differ.
    p->setRelationSql(sql);
    panel(0)->fraDataMaster()->enableServerSort();
    panel(0)->fraDataMaster()->setupGridFilter();
    frame->dropRowReads(); // opened again below
    frame->stopBackgroundWork();
    frame->setSQLText(sql);
    // A following panel is opened by follow(), which also binds the value; the master has nothing
    // to bind and is opened directly.
    if (index > 0)
        follow(index);
    else
        frame->openData();
    // Empty if this table's fields have not been read yet or their read found no key.
    frame->setKeyFields(p->firstKeyOf(table));
    frame->enableServerSort();
    frame->setupGridFilter();
}

void MasterDetailWindow::follow(int index)
{
    MasterDetailPanel* p = panel(index);
    MasterDetailPanel* previous = panel(index - 1);
    // A panel for which no relation was created yet does not react to the panel before it.
    if (!p || !previous || p->relationSql().isEmpty())
        return;
    DataGridFrame* frame = p->fraDataMaster();
    // If the frame holds other SQL than the relation's, a row change in the previous panel must
    // not replace it.
    if (frame->sqlText() != p->relationSql())
        return;
    // The previous panel's rows being read: it is followed once they came (dataOpened).
    db::Query* source = previous->fraDataMaster()->mySqlTable();
    if (!source)
        return;
    // Stays invalid when the previous query is closed, has no current row, lacks the reference
    // field or holds NULL there. A current row with 42 in that field gives the text "42".
    QVariant value;
    const QString reference = previous->coboRef()->currentText();
    if (source->isActive() && source->recNo() >= 0) {
        const int f = source->fieldIndex(reference);
        if (f >= 0 && !source->isNull(source->recNo(), f))
            value = source->text(source->recNo(), f);
    }
    // The query may be opened later than this call, so SQL and value are captured as copies and a
    // further row move cannot alter them. The SQL is set first because the parameter names are
    // taken from it; each of them gets the same value.
    frame->openDataWhenIdle([sql = p->relationSql(), value](db::Query& query) {
        query.setSql(sql);
        for (const QString& name : query.paramNames())
            query.setParam(name, value);
    });
}

// The MDI subwindow owns the form and deletes it on closing, so the returned pointer is valid only
// until then. The form keeps a reference to the session, which must outlive it.
MasterDetailWindow* showMasterDetail(session::Session& session, widgets::DocumentHost& host)
{
    auto* form = new MasterDetailWindow(session);
    QMdiSubWindow* window = host.documentArea()->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    return form;
}

} // namespace calvenor::sqledit
