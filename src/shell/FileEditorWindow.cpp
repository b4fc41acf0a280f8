#include "shell/FileEditorWindow.h"

#include "widgets/DocumentHost.h"
#include "platform/Error.h"
#include "session/AppTexts.h"
#include "session/ProjectStrings.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

namespace calvenor::shell {

FileEditorWindow::FileEditorWindow(const QString& path, QWidget* parent)
    : QWidget(parent), m_editor(new QsciScintilla(this))
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            session::appText(session::AppText::CannotOpenFile).arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();

    setObjectName(QStringLiteral("formFileEditor"));
    setWindowTitle(path);
    setProperty(widgets::EditorPathProperty, path);
    setProperty(widgets::KeepAcrossConnections, true);
    m_editor->setObjectName(QStringLiteral("SynMemo"));
    if (QStringLiteral(".") + QFileInfo(path).suffix().toLower() ==
        session::projectString(session::ProjectString::ExtSql))
        m_editor->setLexer(new QsciLexerSQL(m_editor));
    m_editor->setText(QString::fromUtf8(bytes));
    m_editor->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
}

QString FileEditorWindow::text() const
{
    return m_editor->text();
}

} // namespace calvenor::shell
