#include "shell/FileEditorWindow.h"

#include "widgets/DocumentHost.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "session/AppTexts.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qsciscintilla.h>

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>

namespace calvenor::shell {

FileEditorWindow::FileEditorWindow(Kind kind, QWidget* parent)
    : QWidget(parent), m_editor(new QsciScintilla(this))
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
