/*
 * Edits one PHP or Java file in a window with highlighting, code templates and a completion list.
 * The kind chosen at construction sets the lexer and the caption; the path constructor derives it
 * from the suffix and then loads the file. Loading and saving both use UTF-8, clear the editor's
 * modified mark and record the path. That mark decides whether closing asks, and a Yes goes to the
 * save handler, whose result decides whether the window closes.
 */
#include "shell/FileEditorWindow.h"

#include "widgets/DocumentHost.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "platform/AppPaths.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/ui/CompletionList.h"
#include "sqledit/ui/EditorAppearance.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// How long after a typed "." the completion list opens.
constexpr int CompletionDelay = 1000;

// The host's shared actions the popup carries, in popup order.
constexpr const char* SharedPopupActions[] = {
    "EditCopy",   "EditPaste", "EditCut",        "EditSelectAll",    "EditUndo",
    "dxEditRedo", "actFind",   "actSearchAgain", "actSearchPrevius", "actSearchReplace"};

} // namespace

FileEditorWindow::FileEditorWindow(Kind kind, QWidget* parent)
    : QWidget(parent), m_editor(new QsciScintilla(this)), m_popup(new QMenu(this)),
      m_completionTimer(new QTimer(this)), m_completion(new sqledit::CompletionList(*m_editor))
{
    setObjectName(QStringLiteral("formPHPEditor"));
    setProperty(widgets::KeepAcrossConnections, true);
    // An accepted close deletes the window, so pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setObjectName(QStringLiteral("SynMemo"));
    m_editor->setUtf8(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setKind(kind);
    setWindowTitle(kind == Kind::Java ? session::mainText("javaEditorCaption")
                                      : session::mainText("phpEditorCaption"));
    // The editing flags of the options store belong to the SQL editors; this one takes the look.
    sqledit::applyEditorAppearance(*m_editor);
    loadCodeTemplates();

    m_popup->setObjectName(QStringLiteral("PopupMenu"));
    auto* sqlList = new QAction(sqledit::editorText(sqledit::EditorText::PopupSqlList), this);
    sqlList->setObjectName(QStringLiteral("actSqlList"));
    sqlList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    sqlList->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(sqlList, &QAction::triggered, this, &FileEditorWindow::showTemplateList);
    // The shortcut works while the focus is in the editor, a child of this window; for that the
    // action must belong to the window, not just to the popup.
    addAction(sqlList);
    m_popup->addAction(sqlList);
    auto* complete = new QAction(this);
    complete->setObjectName(QStringLiteral("actCompletion"));
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    complete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(complete, &QAction::triggered, this, &FileEditorWindow::showCompletion);
    // Added to the window alone: the shortcut works, but the popup does not list it.
    addAction(complete);
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_editor->mapToGlobal(at)); });

    m_completionTimer->setObjectName(QStringLiteral("tmrCompletion"));
    m_completionTimer->setSingleShot(true);
    m_completionTimer->setInterval(CompletionDelay);
    connect(m_completionTimer, &QTimer::timeout, this, &FileEditorWindow::showCompletion);
    connect(m_editor, &QsciScintilla::SCN_CHARADDED, this, [this](int character) {
        // Another dot within the delay restarts it, so the list opens 1000 ms after the last one.
        if (character == '.')
            m_completionTimer->start();
    });
}

void FileEditorWindow::loadCodeTemplates()
{
    // A file that cannot be opened leaves the templates as they are, without a message.
    QFile file(appDataPath(QStringLiteral("Utils/php.dci")));
    if (file.open(QIODevice::ReadOnly))
        m_templates = sqledit::parseCodeTemplates(QString::fromUtf8(file.readAll()));
}

void FileEditorWindow::addHostActions(QWidget* host)
{
    // Inserting before the entry that was first keeps the array's order and puts the shared
    // actions above the template entry. Names the host lacks are skipped.
    QAction* first = m_popup->actions().value(0);
    for (const char* name : SharedPopupActions) {
        if (auto* act = host->findChild<QAction*>(QLatin1String(name)))
            m_popup->insertAction(first, act);
    }
}

void FileEditorWindow::showTemplateList()
{
    // Entries with the same index must belong to the same template, so both lists grow in the same
    // pass.
    QStringList items;
    QStringList inserts;
    for (const sqledit::CodeTemplate& item : m_templates) {
        items.append(item.shortcut + QLatin1Char('\t') + item.description);
        inserts.append(item.body);
    }
    // A dot typed just before must not open the completion over this list.
    m_completionTimer->stop();
    m_completion->show(items, inserts, sqledit::CompletionList::MatchOn::LeadingText);
}

void FileEditorWindow::showCompletion()
{
    m_completionTimer->stop();
    m_completion->showAgain();
}

const QStringList& FileEditorWindow::completionItems() const
{
    return m_completion->items();
}

void FileEditorWindow::chooseCompletion(int index)
{
    m_completion->choose(index);
}

// A php suffix in any case gives Php, as in INDEX.PHP; anything else, no suffix included, gives
// Java. Throws Error when the file cannot be opened.
FileEditorWindow::FileEditorWindow(const QString& path, QWidget* parent)
    : FileEditorWindow(QFileInfo(path).suffix().toLower() == QLatin1String("php") ? Kind::Php
                                                                                  : Kind::Java,
                       parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            session::appText(session::AppText::CannotOpenFile).arg(path, file.errorString()));
    m_editor->setText(QString::fromUtf8(file.readAll()));
    // Loading is not an edit; with the mark set, closing would ask about an untouched file.
    m_editor->setModified(false);
    setEditorFileName(path);
}

void FileEditorWindow::setKind(Kind kind)
{
    m_kind = kind;
    // The lexer belongs to the editor as its child. The HTML lexer also covers PHP blocks within a
    // page.
    if (kind == Kind::Java)
        m_editor->setLexer(new QsciLexerJava(m_editor));
    else
        m_editor->setLexer(new QsciLexerHTML(m_editor));
}

QString FileEditorWindow::text() const
{
    return m_editor->text();
}

// Empty while no path has been set.
QString FileEditorWindow::path() const
{
    return property(widgets::EditorPathProperty).toString();
}

void FileEditorWindow::setEditorFileName(const QString& path)
{
    setProperty(widgets::EditorPathProperty, path);
    // For /src/Foo.java the title is Foo.java; a PHP file shows its whole path.
    setWindowTitle(m_kind == Kind::Java ? QFileInfo(path).fileName() : path);
}

void FileEditorWindow::save(const QString& path)
{
    // Comes first: if it throws, the editor stays modified and keeps its old path.
    writeFileAtomically(path, m_editor->text().toUtf8());
    m_editor->setModified(false);
    setEditorFileName(path);
}

void FileEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!m_editor->isModified()) {
        event->accept();
        return;
    }
    const auto answer = QMessageBox::question(
        this, windowTitle(), session::mainText("savePrompt").arg(windowTitle()),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::No) {
        event->accept();
        return;
    }
    // Without a handler, or when it returns false, the window stays open and the text is kept.
    if (answer == QMessageBox::Yes && m_saveHandler && m_saveHandler()) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace calvenor::shell
