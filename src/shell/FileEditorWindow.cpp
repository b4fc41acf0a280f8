#include "shell/FileEditorWindow.h"

#include "widgets/DocumentHost.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "platform/AppPaths.h"
#include "sqledit/EditorStrings.h"
#include "sqledit/ui/EditorAppearance.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

constexpr int CompletionListId = 1;
// How long after a typed "." the completion list opens.
constexpr int CompletionDelay = 1000;
// The completion list's size: lines in view, and its width in pixels.
constexpr int CompletionLines = 10;
constexpr int CompletionWidth = 260;

// The host's shared actions the popup carries, in popup order.
constexpr const char* SharedPopupActions[] = {
    "EditCopy",   "EditPaste", "EditCut",        "EditSelectAll",    "EditUndo",
    "dxEditRedo", "actFind",   "actSearchAgain", "actSearchPrevius", "actSearchReplace"};

// Whether a completion item's leading text (before the tab) goes on from the typed word.
bool goesOnFrom(const QString& item, const QString& typed)
{
    return item.section(QLatin1Char('\t'), 0, 0).startsWith(typed, Qt::CaseInsensitive);
}

} // namespace

FileEditorWindow::FileEditorWindow(Kind kind, QWidget* parent)
    : QWidget(parent), m_editor(new QsciScintilla(this)), m_popup(new QMenu(this)),
      m_completionTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("formPHPEditor"));
    setProperty(widgets::KeepAcrossConnections, true);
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
    addAction(sqlList);
    m_popup->addAction(sqlList);
    auto* complete = new QAction(this);
    complete->setObjectName(QStringLiteral("actCompletion"));
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    complete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(complete, &QAction::triggered, this, &FileEditorWindow::showCompletion);
    addAction(complete);
    m_editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_editor->mapToGlobal(at)); });

    m_completionTimer->setObjectName(QStringLiteral("tmrCompletion"));
    m_completionTimer->setSingleShot(true);
    m_completionTimer->setInterval(CompletionDelay);
    connect(m_completionTimer, &QTimer::timeout, this, &FileEditorWindow::showCompletion);
    connect(m_editor, &QsciScintilla::SCN_CHARADDED, this, [this](int character) {
        if (character == '.')
            m_completionTimer->start();
        // A letter typed into the open list narrows it to the items that still match, once the
        // editor has taken the letter.
        else if (m_editor->isListActive() && QChar(character).isLetterOrNumber())
            QTimer::singleShot(0, this, &FileEditorWindow::showCompletion);
    });
    connect(m_editor, &QsciScintilla::userListActivated, this,
            [this](int id, const QString& chosen) {
                if (id == CompletionListId)
                    chooseCompletion(int(m_items.indexOf(chosen)));
            });
}

void FileEditorWindow::loadCodeTemplates()
{
    QFile file(appDataPath(QStringLiteral("Utils/php.dci")));
    if (file.open(QIODevice::ReadOnly))
        m_templates = sqledit::parseCodeTemplates(QString::fromUtf8(file.readAll()));
}

void FileEditorWindow::addHostActions(QWidget* host)
{
    QAction* first = m_popup->actions().value(0);
    for (const char* name : SharedPopupActions) {
        if (auto* act = host->findChild<QAction*>(QLatin1String(name)))
            m_popup->insertAction(first, act);
    }
}

void FileEditorWindow::showTemplateList()
{
    m_items.clear();
    m_inserts.clear();
    for (const sqledit::CodeTemplate& item : m_templates) {
        m_items.append(item.shortcut + QLatin1Char('\t') + item.description);
        m_inserts.append(item.body);
    }
    showCompletion();
}

QString FileEditorWindow::typedWord(long* start, long* caret) const
{
    const long at = m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long from = m_editor->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION,
                                              static_cast<unsigned long>(at), true);
    if (start)
        *start = from;
    if (caret)
        *caret = at;
    return from < at ? m_editor->text(int(from), int(at)) : QString();
}

void FileEditorWindow::showCompletion()
{
    m_completionTimer->stop();
    // Only the items whose leading text goes on from the word being typed.
    const QString typed = typedWord();
    QStringList shown;
    for (const QString& item : std::as_const(m_items)) {
        if (goesOnFrom(item, typed))
            shown.append(item);
    }
    // The list box places itself on the editor's screen: an editor that is not on one (hidden)
    // keeps the items without the box.
    const QPoint centre = m_editor->mapToGlobal(m_editor->rect().center());
    if (shown.isEmpty() || !m_editor->isVisible() || !QGuiApplication::screenAt(centre)) {
        m_editor->cancelList();
        return;
    }
    const QFont font = m_editor->lexer() ? m_editor->lexer()->defaultFont() : m_editor->font();
    const int charWidth = qMax(1, QFontMetrics(font).averageCharWidth());
    m_editor->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXHEIGHT, CompletionLines);
    m_editor->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXWIDTH, CompletionWidth / charWidth);
    m_editor->showUserList(CompletionListId, shown);
}

void FileEditorWindow::chooseCompletion(int index)
{
    if (index < 0 || index >= m_inserts.size())
        return;
    // The item takes the place of the word it was matched with.
    long start = 0;
    long caret = 0;
    const QString typed = typedWord(&start, &caret);
    if (!typed.isEmpty() && goesOnFrom(m_items.value(index), typed))
        m_editor->SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(start),
                                caret - start);
    int line = 0;
    int column = 0;
    m_editor->getCursorPosition(&line, &column);
    m_editor->insert(m_inserts[index]);
    // The caret goes behind the inserted text.
    const int position =
        m_editor->positionFromLineIndex(line, column) + int(m_inserts[index].toUtf8().size());
    int endLine = 0;
    int endColumn = 0;
    m_editor->lineIndexFromPosition(position, &endLine, &endColumn);
    m_editor->setCursorPosition(endLine, endColumn);
}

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
    m_editor->setModified(false);
    setEditorFileName(path);
}

void FileEditorWindow::setKind(Kind kind)
{
    m_kind = kind;
    if (kind == Kind::Java)
        m_editor->setLexer(new QsciLexerJava(m_editor));
    else
        m_editor->setLexer(new QsciLexerHTML(m_editor));
}

QString FileEditorWindow::text() const
{
    return m_editor->text();
}

QString FileEditorWindow::path() const
{
    return property(widgets::EditorPathProperty).toString();
}

void FileEditorWindow::setEditorFileName(const QString& path)
{
    setProperty(widgets::EditorPathProperty, path);
    setWindowTitle(m_kind == Kind::Java ? QFileInfo(path).fileName() : path);
}

void FileEditorWindow::save(const QString& path)
{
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
    if (answer == QMessageBox::Yes && m_saveHandler && m_saveHandler()) {
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace calvenor::shell
