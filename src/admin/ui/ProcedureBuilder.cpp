/*
 * Edits, compiles and runs one stored routine in a document window. In edit mode the source goes
 * to a RoutineCompiler in the session's queue; outside it the Execute tab reads the parameters on
 * a reader connection, lets the user fill them in and runs the routine as a job in the same queue.
 * The job's worker and the result grid both use m_proc, so the grid lets go of it before a run and
 * gets it back when the run ends. Closing in mid-run hands m_proc over to the worker's side
 * instead of waiting.
 */
#include "admin/ui/ProcedureBuilder.h"
#include "widgets/ThemeIcons.h"

#include "admin/AdminTexts.h"
#include "admin/RoutineCompiler.h"
#include "admin/RoutineSource.h"
#include "admin/ui/BackgroundRead.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/StoredProc.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "resources/session/OptionNames.h"
#include "session/LeftRun.h"
#include "session/OptionsStore.h"
#include "session/Session.h"
#include "session/SessionQueue.h"
#include "sqledit/ui/DataGridFrame.h"
#include "sqledit/ui/SqlEditorWindow.h"
#include "sqledit/ui/SqlTextFrame.h"
#include "widgets/DocumentHost.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/JobProgressBar.h"
#include "widgets/WaitCursor.h"
#include "widgets/PlainMessageBox.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace calvenor::admin {

namespace {

// Column positions 0 to 5 in the parameter table. Their order has to match the header labels set
// in the constructor, and their count the 6 columns the table is created with.
enum Column
{
    NameColumn,
    DataTypeColumn,
    TypeColumn,
    ValueColumn,
    NullColumn,
    SizeColumn,
};

// The row of a function's value in the parameter list.
constexpr char ResultRow[] = "RESULT";

// "Integer" and "Float" are also compared as text in typedValue, so a change to either word has to
// be made in both places.
const QStringList& dataTypes()
{
    static const QStringList list{
        QStringLiteral("String"), QStringLiteral("Integer"),   QStringLiteral("Float"),
        QStringLiteral("Date"),   QStringLiteral("Cursor"),    QStringLiteral("Blob"),
        QStringLiteral("Memo"),   QStringLiteral("TimeStamp"), QStringLiteral("Unknown")};
    return list;
}

// These words are also what directionText writes into the cells, and runEnded compares the cell
// with "IN" to decide whether a value is read back.
const QStringList& directions()
{
    static const QStringList list{QStringLiteral("IN"), QStringLiteral("OUT"),
                                  QStringLiteral("IN/OUT")};
    return list;
}

// Pick lists for the "DataType" and "Type" cells.
class PickListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (index.column() != DataTypeColumn && index.column() != TypeColumn)
            return QStyledItemDelegate::createEditor(parent, option, index);
        // Only these two columns have a fixed set of words; the others keep the default editor for
        // free text.
        auto* box = new QComboBox(parent);
        box->addItems(index.column() == DataTypeColumn ? dataTypes() : directions());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The combo box isn't editable, so a cell text missing from its list leaves the first
        // entry chosen, "String" or "IN".
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The result has to be one of the words in directions(), otherwise the pick list can't preselect
// the cell's value.
QString directionText(db::StoredProc::Mode mode)
{
    switch (mode) {
    case db::StoredProc::Mode::In:
        return QStringLiteral("IN");
    case db::StoredProc::Mode::Out:
        return QStringLiteral("OUT");
    case db::StoredProc::Mode::InOut:
        return QStringLiteral("IN/OUT");
    }
    return {};
}

// The cell's text as a number for the number types (when it is one), else as text.
QVariant typedValue(const QString& dataType, const QString& text)
{
    // The C locale keeps the decimal point a "." whatever the user's regional settings. As
    // Integer, " 12 " gives the number 12, while "12a" and an empty cell stay text; dates and the
    // other types are passed on as typed.
    bool ok = false;
    if (dataType == QLatin1String("Integer")) {
        const qlonglong number = QLocale::c().toLongLong(text.trimmed(), &ok);
        if (ok)
            return number;
    } else if (dataType == QLatin1String("Float")) {
        const double number = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok)
            return number;
    }
    return text;
}

} // namespace

// Members are initialised in the order the class declares them, so m_executePage has to be
// declared ahead of the grid, the table, the button and the progress bar that take it as parent.
ProcedureBuilder::ProcedureBuilder(session::Session& session, widgets::DocumentHost* host,
                                   QWidget* parent)
    : QWidget(parent), m_session(session), m_host(host), m_toolBar(new QToolBar(this)),
      m_pages(new QTabWidget(this)), m_executePage(new QWidget(this)),
      m_fraSQL(new sqledit::SqlTextFrame(session, host, this)),
      m_fraData(new sqledit::DataGridFrame(session, m_executePage)),
      m_params(new QTableWidget(0, 6, m_executePage)), m_buExecute(new QToolButton(m_executePage)),
      m_stbaSQL(new QStatusBar(this)), m_proc(std::make_unique<db::StoredProc>()),
      m_progress(new widgets::JobProgressBar(m_executePage))
{
    setObjectName(QStringLiteral("formProcedureBuilder"));
    setWindowTitle(adminText("routines.builderCaption"));

    m_toolBar->setObjectName(QStringLiteral("tbBuilder"));
    m_actCompile = m_toolBar->addAction(adminText("routines.compile"));
    m_actCompile->setObjectName(QStringLiteral("actCompile"));
    widgets::setThemeIcon(m_actCompile, "system-run", QStyle::SP_MediaPlay);
    m_actCompile->setToolTip(adminText("routines.compileHint"));
    m_actCompile->setShortcut(QKeySequence(Qt::Key_F9));
    m_actCompile->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_actCompile, &QAction::triggered, this, &ProcedureBuilder::actCompileExecute);
    m_actClear = m_toolBar->addAction(adminText("routines.clear"));
    m_actClear->setObjectName(QStringLiteral("actClear"));
    widgets::setThemeIcon(m_actClear, "edit-clear", QStyle::SP_DialogResetButton);
    m_actClear->setToolTip(adminText("routines.clearHint"));
    connect(m_actClear, &QAction::triggered, this, &ProcedureBuilder::actClearExecute);
    // The shortcut works while the focus is in a widget that holds the action or in one of its
    // children. Added to the builder as well as the toolbar, F9 works from the editor, and several
    // open builders don't compete for it.
    addAction(m_actCompile);

    m_pages->setObjectName(QStringLiteral("pacoProcedure"));
    m_fraSQL->setObjectName(QStringLiteral("fraSQL"));
    m_pages->addTab(m_fraSQL, adminText("routines.sourceTab"));
    m_pages->addTab(m_executePage, adminText("routines.executeTab"));

    // Execute tab: the parameter list with its run button above the result grid.
    m_params->setObjectName(QStringLiteral("dxtrData"));
    m_params->setHorizontalHeaderLabels(
        {adminText("routines.paramName"), adminText("routines.paramDataType"),
         adminText("routines.paramType"), adminText("routines.paramValue"),
         adminText("routines.paramNull"), adminText("routines.paramSize")});
    m_params->setItemDelegate(new PickListDelegate(m_params));
    m_params->verticalHeader()->hide();
    m_buExecute->setObjectName(QStringLiteral("buExecute"));
    m_buExecute->setText(adminText("routines.runSql"));
    m_buExecute->setToolTip(adminText("routines.runSqlHint"));
    connect(m_buExecute, &QToolButton::clicked, this, &ProcedureBuilder::buExecuteClick);
    m_fraData->setObjectName(QStringLiteral("fraData"));
    m_fraData->pacoData()->setTabVisible(1, false);
    // The actions are looked up by name, and a name the frame doesn't know is passed over.
    for (const char* name : {"actImportData", "actImportCsv", "actDeleteRecords", "actPasteRows"}) {
        if (QAction* act = m_fraData->action(QString::fromLatin1(name)))
            act->setEnabled(false);
    }
    auto* executeLayout = new QVBoxLayout(m_executePage);
    executeLayout->setContentsMargins(0, 0, 0, 0);
    executeLayout->addWidget(m_buExecute);
    executeLayout->addWidget(m_progress);
    executeLayout->addWidget(m_params, 1);
    executeLayout->addWidget(m_fraData, 3);
    // Parameters are read when the Execute tab is first opened, not with the window. After a
    // failed read m_parametersRead is still false, so coming back to the tab tries again.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && !m_parametersRead)
            loadParameters();
    });

    m_stbaSQL->setObjectName(QStringLiteral("stbaSQL"));
    const int widths[4] = {80, 180, 120, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(m_stbaSQL);
        m_panels[i]->setTextFormat(Qt::PlainText); // the routine's name as it is
        m_panels[i]->setMinimumWidth(widths[i]);
        // The last panel, which shows the file name, takes the spare width; the others stay near
        // their minimum.
        m_stbaSQL->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_stbaSQL);

    if (m_host) {
        if (auto* lexer = m_host->hostWidget()->findChild<QsciLexer*>(QStringLiteral("sySqlSync")))
            m_fraSQL->setLexer(lexer);
    }
    m_fraSQL->loadAutoCorrect(appDataPath(QStringLiteral("Utils/upperwords.ini")));
    m_fraSQL->loadCodeTemplates();
    m_fraSQL->applyEditorOptions();
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    // The editor counts lines and columns from 0, so the start of the text shows as 1:1.
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
        m_panels[0]->setText(QStringLiteral("  %1:%2").arg(line + 1).arg(index + 1));
    });
    // This shares panel 0 with the cursor position and the insert mode, so the panel shows
    // whichever was reported last.
    connect(editor, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        m_panels[0]->setText(adminText(modified ? "routines.modified" : "routines.notModified"));
    });
    // Key presses arrive at the editor itself but drops at its viewport, so eventFilter has to
    // watch both.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    // Read once per builder, not at each compile. It tells the compiler whether to replace an
    // existing object, and it also decides whether the builder takes over a new name after a
    // compile.
    m_dropObject = session::readOptionBool(session::opt::DropObject, true);
    applyMode();
}

bool ProcedureBuilder::eventFilter(QObject* watched, QEvent* event)
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    if (watched == editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        // The editor switches its mode on this key; the panel shows the mode it switches to.
        m_panels[0]->setText(
            adminText(editor->overwriteMode() ? "routines.insert" : "routines.overwrite"));
    }
    if (watched == editor->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList paths;
        if (drop->mimeData()->hasUrls()) {
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
            }
        }
        // The drop is taken from the editor only when it brings at least one local file; dragged
        // text and remote addresses go on to the editor's own handling.
        if (!paths.isEmpty()) {
            dropFiles(paths);
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Appends the files to the end of the source in the order given, read as UTF-8, each preceded by a
// line break: files holding "a" and "b" add "\na\nb". A file that can't be opened adds nothing.
void ProcedureBuilder::dropFiles(const QStringList& paths)
{
    widgets::WaitCursor wait;
    QString buffer;
    for (const QString& path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            buffer += QLatin1Char('\n') + QString::fromUtf8(file.readAll());
    }
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->setUpdatesEnabled(false);
    editor->append(buffer);
    const int last = editor->lines() - 1;
    // The last line has no line end, so its length is the column just after the final character
    // and the cursor lands at the very end.
    editor->setCursorPosition(last, int(editor->text(last).size()));
    editor->setUpdatesEnabled(true);
}

// m_proc is a member and goes before the QWidget base deletes the child widgets, so the grid would
// outlive its data set if it weren't detached here. leaveRun comes first because it may replace
// m_proc. After a normal close these steps find nothing left to do.
ProcedureBuilder::~ProcedureBuilder()
{
    leaveRun();
    m_fraData->stopBackgroundWork();
    m_fraData->setDataSet(nullptr);
}

// The window title doubles as the key by which findBuilder recognises an open routine. An empty
// name is stored, but the title and the panel keep their text.
void ProcedureBuilder::setRoutineName(const QString& name)
{
    m_routineName = name;
    if (name.isEmpty())
        return;
    setWindowTitle(name);
    m_panels[2]->setText(name);
}

void ProcedureBuilder::setObjectKind(const QString& kind)
{
    m_kind = kind;
    applyMode();
}

void ProcedureBuilder::setEditMode(bool on)
{
    m_editMode = on;
    applyMode();
}

// Editing and running exclude each other: edit mode has the toolbar and a writable source, the
// other mode a read-only source and the Execute tab. Every change of mode or kind made through the
// setters has to end here, since the tab depends on both.
void ProcedureBuilder::applyMode()
{
    m_fraSQL->sySQLEdit()->setReadOnly(!m_editMode);
    m_toolBar->setVisible(m_editMode);
    m_actCompile->setEnabled(m_editMode);
    m_actClear->setEnabled(m_editMode);
    m_pages->setTabVisible(1, executeTabVisible());
}

// A trigger is fired by the server and can't be called, so it gets no Execute tab even outside
// edit mode.
bool ProcedureBuilder::executeTabVisible() const
{
    return !m_editMode && routineKeyword(m_kind) != QLatin1String("TRIGGER");
}

QString ProcedureBuilder::panelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void ProcedureBuilder::setBuilderFileName(const QString& path)
{
    m_fileName = path;
    setProperty(widgets::EditorPathProperty, path); // where the main window's Save writes
    m_panels[3]->setText(QFileInfo(path).fileName());
}

// Name, kind and database have to be set before this call, because the reader gets copies of them.
// The editor is disabled until the answer arrives, so nothing can be typed into text that is about
// to be replaced.
void ProcedureBuilder::loadFromServer()
{
    QsciScintilla* editor = m_fraSQL->sySQLEdit();
    editor->setEnabled(false);
    // An empty m_database means the session's current database at the time of the call;
    // loadParameters resolves it the same way.
    const QString database = m_database.isEmpty() ? m_session.currentDatabase() : m_database;
    const auto show = [this, editor](const StoredObject& stored) {
        m_sourceRead = nullptr;
        m_stored = stored;
        editor->setEnabled(true);
        // The read-only state is lifted for the new text and then put back, so loading works in
        // both modes. Clearing the modified flag afterwards keeps the loaded text from counting as
        // an edit.
        const bool readOnly = editor->isReadOnly();
        editor->setReadOnly(false);
        m_fraSQL->setSQLText(stored.text);
        editor->setReadOnly(readOnly);
        editor->setModified(false);
    };
    m_sourceRead = readInBackground<StoredObject>(
        m_session.connection(), this,
        [kind = m_kind, database, name = m_routineName](db::Connection& reader, Job&) {
            return loadStoredObject(reader, kind, database, name);
        },
        show,
        [this, show](const QString& error) {
            // A failed read goes through the same path with an empty StoredObject: the editor is
            // enabled again and m_stored no longer holds settings from an earlier object.
            show(StoredObject());
            m_session.showError(error);
        });
}

void ProcedureBuilder::actCompileExecute()
{
    // One compile at a time: m_compile is set until the completion handler clears it, and a
    // further call in between does nothing.
    if (!m_editMode || m_compile)
        return;
    m_fraSQL->setErrorLine(0);
    // The object is created in the user's session (its sql_mode and current database go with
    // it), through the session's queue: the window stays responsive meanwhile.
    struct Compiled
    {
        QString name;
        QString keyword;
        QString database;
        qint64 ms = 0;
    };
    // Shared by the worker, which fills it in, and the completion handler, which reads it
    // afterwards. The job works on copies of the text and the builder's fields, so it never
    // touches widgets or members from its own thread.
    auto compiled = std::make_shared<Compiled>();
    const QString text = m_fraSQL->sySQLEdit()->text();
    m_actCompile->setEnabled(false);
    m_compile = m_session.queue().run(
        this,
        [compiled, text, kind = m_kind, database = m_database, name = m_routineName,
         replace = m_dropObject, stored = m_stored](db::Connection& main, Job&) {
            QElapsedTimer elapsed;
            elapsed.start();
            RoutineCompiler compiler(main);
            compiler.setObject(kind, database, name);
            compiler.setReplace(replace);
            // An object read from the server keeps the settings it was created under.
            if (!name.isEmpty() && !stored.text.isEmpty())
                compiler.setCreatedUnder(stored);
            try {
                compiler.compile(text);
            } catch (...) {
                // The time is noted before the error travels on, so the panel shows how long a
                // failed compile took as well.
                compiled->ms = elapsed.elapsed();
                throw;
            }
            compiled->ms = elapsed.elapsed();
            compiled->name = compiler.name();
            compiled->keyword = compiler.keyword();
            compiled->database = compiler.database();
        },
        [this, compiled](const QString& error) {
            m_compile = nullptr;
            m_actCompile->setEnabled(m_editMode);
            if (!error.isEmpty()) {
                m_fraSQL->setErrorLine(errorLineOf(error));
                m_session.showError(error);
            } else if (!routineKeyword(compiled->keyword).isEmpty()) {
                // The builder now stands for what was compiled (a renamed object too).
                if (m_routineName.isEmpty() || m_dropObject) {
                    setRoutineName(compiled->name);
                    // m_database stays empty while the object lies in the current database, so
                    // later reads go on following the session. Once a database is set, or the
                    // object was created in another one, the compiled database is stored.
                    if (!m_database.isEmpty() || compiled->database != m_session.currentDatabase())
                        m_database = compiled->database;
                }
                // A kind given by the caller is kept; only a builder without one learns it from
                // the compiled text.
                if (m_kind.isEmpty())
                    m_kind = compiled->keyword;
            }
            m_panels[1]->setText(adminText("routines.executedIn")
                                     .arg(sqledit::elapsedSecondsText(compiled->ms, QLocale())));
        });
}

void ProcedureBuilder::actClearExecute()
{
    m_fraSQL->sySQLEdit()->clear();
}

// What the background read brings back: built whole on the reader's side and handed over by value,
// so no widget is touched before showParameters.
struct ProcedureBuilder::ParameterList
{
    QList<db::StoredProc::Parameter> parameters;
    // A function's value: a row of its own, filled after a run.
    bool hasResult = false;
    QString resultType;
};

// Prepares m_proc for a run on the user's connection, while the definition is read through a
// separate StoredProc on a reader connection. A call during a read returns at once, and the read
// under way serves both callers.
void ProcedureBuilder::loadParameters()
{
    if (m_paramsRead)
        return;
    m_params->setRowCount(0);
    m_parametersRead = false;
    m_proc->close();
    m_proc->setConnection(&m_session.connection());
    const bool isFunction = routineKeyword(m_kind) == QLatin1String("FUNCTION");
    const QString database = m_database.isEmpty() ? m_session.currentDatabase() : m_database;
    m_proc->setProcName(database, m_routineName, isFunction);
    // Without a name there is nothing to look up, so an empty list is shown directly; a waiting
    // run starts from there too.
    if (m_routineName.isEmpty()) {
        showParameters({});
        return;
    }
    m_buExecute->setEnabled(false);
    m_params->setEnabled(false);
    m_paramsRead = readInBackground<ParameterList>(
        m_session.connection(), this,
        [database, name = m_routineName, isFunction](db::Connection& reader, Job&) {
            ParameterList list;
            db::StoredProc definition(&reader);
            definition.setProcName(database, name, isFunction);
            definition.prepare();
            list.parameters = definition.parameters();
            if (isFunction) {
                db::Query returns(&reader);
                returns.setMacroCheck(false);
                returns.setParamCheck(true);
                returns.setFetchAll(true);
                returns.setSql(
                    QStringLiteral("SELECT DTD_IDENTIFIER FROM information_schema.ROUTINES"
                                   " WHERE ROUTINE_SCHEMA = :db AND ROUTINE_NAME = :name"
                                   " AND ROUTINE_TYPE = 'FUNCTION'"));
                returns.setParam(QStringLiteral("db"), database);
                returns.setParam(QStringLiteral("name"), name);
                returns.open();
                // The result row exists for every function, even when the lookup finds no row; its
                // declared type is then empty.
                list.hasResult = true;
                list.resultType = returns.rowCount() > 0 ? returns.text(0, 0) : QString();
            }
            return list;
        },
        [this](ParameterList list) {
            m_paramsRead = nullptr;
            showParameters(list);
        },
        [this](const QString& error) {
            m_paramsRead = nullptr;
            // The waiting run is dropped with the failed read. Left set, the flag would make
            // buExecuteClick ignore further clicks and would start a run as soon as a later read
            // succeeded.
            m_runWhenRead = false;
            m_params->setEnabled(true);
            m_buExecute->setEnabled(true);
            widgets::showPlainMessage(this, QMessageBox::Critical, windowTitle(), error);
        });
}

// Gives m_proc its parameters and adds a table row for each, then one for a function's value. Rows
// are appended, so the table has to be empty on entry, which loadParameters sees to.
void ProcedureBuilder::showParameters(const ParameterList& list)
{
    m_params->setEnabled(true);
    m_proc->parameters() = list.parameters;
    m_parametersRead = true;
    const auto addRow = [this](const QString& parameter, const QString& declaredType,
                               const QString& direction) {
        const int row = m_params->rowCount();
        m_params->insertRow(row);
        auto* name = new QTableWidgetItem(parameter);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_params->setItem(row, NameColumn, name);
        m_params->setItem(row, DataTypeColumn,
                          new QTableWidgetItem(parameterDataType(declaredType)));
        m_params->setItem(row, TypeColumn, new QTableWidgetItem(direction));
        m_params->setItem(row, ValueColumn, new QTableWidgetItem());
        auto* null = new QTableWidgetItem();
        // The cell is a tick box only: it can be checked but takes no text.
        null->setFlags((null->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        null->setCheckState(Qt::Unchecked);
        m_params->setItem(row, NullColumn, null);
        m_params->setItem(row, SizeColumn,
                          new QTableWidgetItem(QString::number(parameterSize(declaredType))));
    };
    for (const db::StoredProc::Parameter& p : list.parameters)
        addRow(p.name, p.dataType, directionText(p.mode));
    if (list.hasResult)
        addRow(QString::fromLatin1(ResultRow), list.resultType, QStringLiteral("OUT"));
    // A run asked for before the list arrived starts now, with the values the new rows hold: empty
    // text, not NULL. The button stays disabled in that case until runEnded.
    if (m_runWhenRead) {
        m_runWhenRead = false;
        startRun();
    } else {
        m_buExecute->setEnabled(true);
    }
}

// A ticked NULL box wins over the value cell. An Integer row with "5" sends the number 5 when
// unticked and NULL when ticked. A function's RESULT row is filled by the run, so it isn't sent.
void ProcedureBuilder::fillParameterValues()
{
    for (int row = 0; row < m_params->rowCount(); ++row) {
        const QString name = m_params->item(row, NameColumn)->text();
        if (name == QLatin1String(ResultRow))
            continue;
        const bool null = m_params->item(row, NullColumn)->checkState() == Qt::Checked;
        m_proc->setParamValue(name, null ? QVariant()
                                         : typedValue(m_params->item(row, DataTypeColumn)->text(),
                                                      m_params->item(row, ValueColumn)->text()));
    }
}

void ProcedureBuilder::buExecuteClick()
{
    // Clicks are ignored while a run is under way or already waiting for the parameters, so one
    // click never leads to two runs.
    if (m_run || m_runWhenRead)
        return;
    if (!m_parametersRead || m_paramsRead) {
        // The parameters first; the run starts when they arrive.
        m_runWhenRead = true;
        m_buExecute->setEnabled(false);
        // If opening the tab has already started a read, this call returns at once and that read's
        // arrival starts the run.
        loadParameters();
        return;
    }
    startRun();
}

void ProcedureBuilder::startRun()
{
    fillParameterValues();
    // The grid has to let go of the procedure before the job is queued, since the worker changes
    // it from then on.
    m_fraData->setDataSet(nullptr);
    // The routine runs in the user's session, through its queue, on a worker: the window stays
    // responsive and Cancel stops the statement. The procedure's data set is the worker's until
    // the run ends.
    db::StoredProc* proc = m_proc.get();
    db::Connection* connection = &m_session.connection();
    // Held jointly by the job and the finished handler, so the time is still there when the
    // handler reads it, after a failure too.
    auto ms = std::make_shared<qint64>(0);
    m_run = std::make_unique<Job>([proc, ms](Job&) {
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            proc->executeProc();
        } catch (...) {
            *ms = elapsed.elapsed();
            throw;
        }
        *ms = elapsed.elapsed();
    });
    m_run->setCancelHook([connection] { connection->cancelRunningStatement(); });
    // Given up with the window, the run ends on its own (leaveRun).
    m_run->setDetachable(true);
    // Connected before the job is queued, so even a very short run is noticed. With this builder
    // as receiver, leaveRun can cut the connection in one call.
    connect(m_run.get(), &Job::finished, this, [this, ms](const QString& error) {
        // The job is the sender of the signal being handled, so it must not be deleted on the
        // spot. Releasing it also empties m_run, which allows the next run.
        m_run.release()->deleteLater();
        runEnded(error, *ms);
    });
    m_buExecute->setEnabled(false);
    m_session.queue().enqueue(m_run.get());
    m_progress->follow(m_run.get(), adminText("routines.runSql"));
}

// Gives up a run without waiting for it. The steps depend on their order: disconnect first, so
// that runEnded isn't called for a window going away, then move the procedure out of the builder,
// and only then cancel.
void ProcedureBuilder::leaveRun()
{
    if (!m_run)
        return;
    disconnect(m_run.get(), nullptr, this, nullptr);
    // The procedure's data set stays with the worker until it ends.
    if (auto* left = session::LeftRun::until(m_session.queue(), m_run->worker())) {
        left->hold(std::move(m_proc));
        // The builder gets a fresh, unused procedure, because closeEvent still calls close() on
        // m_proc afterwards.
        m_proc = std::make_unique<db::StoredProc>();
    }
    m_run.reset(); // cancels: the statement is killed on a helper thread; nothing waits here
}

// Called after success and failure alike, once the worker has finished with m_proc, so the
// procedure may be read and shown here again.
void ProcedureBuilder::runEnded(const QString& error, qint64 ms)
{
    m_buExecute->setEnabled(true);
    if (!error.isEmpty())
        m_session.showError(error);
    m_panels[1]->setText(
        adminText("routines.executedIn").arg(sqledit::elapsedSecondsText(ms, QLocale())));
    // OUT and IN/OUT values come back into the list; a function's value into its RESULT row.
    for (int row = 0; row < m_params->rowCount(); ++row) {
        // The cell's text decides, not the mode in m_proc: a row whose Type cell says "IN" keeps
        // what the user entered.
        if (m_params->item(row, TypeColumn)->text() == QLatin1String("IN"))
            continue;
        const QString name = m_params->item(row, NameColumn)->text();
        // A function's value is the first field of the first row, or NULL when there is no row.
        // NULL shows as an empty value with the box ticked, while an OUT value of 7 shows as "7"
        // with the box cleared.
        const QVariant value =
            name == QLatin1String(ResultRow)
                ? (m_proc->isActive() && m_proc->rowCount() > 0 ? m_proc->value(0, 0) : QVariant())
                : m_proc->paramValue(name);
        m_params->item(row, ValueColumn)->setText(value.toString());
        m_params->item(row, NullColumn)
            ->setCheckState(value.isNull() ? Qt::Checked : Qt::Unchecked);
    }
    m_fraData->setDataSet(m_proc.get());
    m_fraData->setKeyFields(QString());
}

// The result tells closeEvent whether closing may go on; false keeps the window open.
bool ProcedureBuilder::promptSaveEditor()
{
    return m_fraSQL->askToSaveBeforeClose(
        this, adminText("routines.savePrompt").arg(windowTitle()), m_fileName, windowTitle(),
        adminText("routines.fileFilter"),
        [this](const QString& path) { return saveEditorFile(path); });
}

bool ProcedureBuilder::saveEditorFile(const QString& path)
{
    // The path is taken over only after the file was written, so a failed save leaves the former
    // file name in place.
    if (!m_fraSQL->writeToFile(path))
        return false;
    setBuilderFileName(path);
    return true;
}

// The user is asked before anything is taken down, so a refused close leaves a run and its results
// untouched. After that the run is given up and the grid detached before the procedure is closed,
// because the grid reads from it.
void ProcedureBuilder::closeEvent(QCloseEvent* event)
{
    if (!promptSaveEditor()) {
        event->ignore();
        return;
    }
    leaveRun();
    m_fraData->stopBackgroundWork();
    m_fraData->setDataSet(nullptr);
    m_proc->close();
    if (m_host)
        m_host->setEditorActionsEnabled(false);
    event->accept();
}

namespace {

ProcedureBuilder* addBuilderWindow(ProcedureBuilder* builder, widgets::DocumentHost& host)
{
    QMdiArea* area = host.documentArea();
    QMdiSubWindow* sub = area->addSubWindow(builder);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The builder is the connection's context object, so the connection ends with it and the
    // lambda never sees a deleted builder. It's made before the window is shown, so that the first
    // activation counts too. The host is held by reference and has to outlive the builder.
    QObject::connect(area, &QMdiArea::subWindowActivated, builder,
                     [builder, &host](QMdiSubWindow* active) {
                         if (active && active->widget() == builder)
                             host.setEditorActionsEnabled(true);
                     });
    sub->showMaximized();
    builder->fraSQL()->sySQLEdit()->setFocus();
    return builder;
}

} // namespace

// Opens a builder in one of two ways: with a given source, or with a name whose source is read
// from the server. hasSource is separate from the text so that an empty source still counts as
// given; the name is then ignored.
ProcedureBuilder* createBuilder(session::Session& session, widgets::DocumentHost& host,
                                const QString& name, const QString& kind, const QString& database,
                                bool editMode, const QString& source, bool hasSource)
{
    if (session.tableNames().isEmpty() && session.isConnected())
        session.loadTableNames();
    auto* builder = new ProcedureBuilder(session, &host);
    builder->setEditMode(editMode);
    if (hasSource) {
        builder->setObjectKind(kind);
        builder->setDatabaseName(database);
        builder->fraSQL()->setSQLText(source);
        builder->fraSQL()->sySQLEdit()->setModified(false);
    } else if (!name.isEmpty()) {
        // Name, kind and database come before loadFromServer, which copies them into its
        // background read.
        builder->setRoutineName(name);
        builder->setObjectKind(kind);
        builder->setDatabaseName(database);
        builder->loadFromServer();
    }
    return addBuilderWindow(builder, host);
}

ProcedureBuilder* findBuilder(widgets::DocumentHost& host, const QString& caption)
{
    const QList<QMdiSubWindow*> windows = host.documentArea()->subWindowList();
    // Walks the list from its end, so of several builders with the same title the one created last
    // is brought to the front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* builder = qobject_cast<ProcedureBuilder*>((*it)->widget());
        if (builder && builder->windowTitle() == caption) {
            host.documentArea()->setActiveSubWindow(*it);
            (*it)->show();
            return builder;
        }
    }
    return nullptr;
}

// An open window with this title is activated and returned in whatever mode it has; editMode
// applies only to a newly created one. An empty name gives null.
ProcedureBuilder* openRoutineBuilder(session::Session& session, widgets::DocumentHost& host,
                                     const QString& name, const QString& kind,
                                     const QString& database, bool editMode)
{
    if (name.isEmpty())
        return nullptr;
    if (ProcedureBuilder* open = findBuilder(host, name))
        return open;
    return createBuilder(session, host, name, kind, database, editMode);
}

// Name and database are left empty: the first successful compile supplies the name, and the
// database too if it isn't the current one. Until the user types, the template doesn't count as a
// modification.
ProcedureBuilder* newProcedure(session::Session& session, widgets::DocumentHost& host)
{
    return createBuilder(session, host, QString(), QString::fromLatin1(routineKind::Procedures),
                         QString(), true, procedureTemplate(), true);
}

ProcedureBuilder* newFunction(session::Session& session, widgets::DocumentHost& host)
{
    return createBuilder(session, host, QString(), QString::fromLatin1(routineKind::Functions),
                         QString(), true, functionTemplate(), true);
}

} // namespace calvenor::admin
