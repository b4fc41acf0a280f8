/*
 * Shows one project as a tree with a root node and a child for each file entry, keeping the
 * project file behind m_project, the path list m_files and the tree in step. Adding or removing a
 * file changes the project file first, then the list and the tree, so an Error on the way leaves
 * the panel as it was. Opening an editor is left to the m_openFile callback, and visibility to the
 * owner through showRequested and hideRequested. An empty project file name means that no project
 * is open.
 */
#include "shell/ProjectPanel.h"

#include "session/AppTexts.h"
#include "session/MailMessage.h"
#include "session/ProjectStrings.h"
#include "shell/ExtraTexts.h"
#include "widgets/ThemeIcons.h"
#include "widgets/DocumentHost.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/ListFillers.h"

#include "platform/Error.h"
#include "widgets/FileDialogFilter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {

// Holds the full path on a file node, whose visible text is only the file name; the root node
// carries none.
constexpr int PathRole = Qt::UserRole + 1;
constexpr int ProjectImage = 25;
constexpr int DefaultFileImage = 18;

QString text(const char* id)
{
    return extraText(QStringLiteral("projects.") + QLatin1String(id));
}

QString shared(session::ProjectString id)
{
    return session::projectString(id);
}

} // namespace

ProjectPanel::ProjectPanel(QMdiArea* documents, FileOpener openFile, QWidget* parent)
    : QWidget(parent), m_documents(documents), m_openFile(std::move(openFile)),
      m_tree(new QTreeWidget)
{
    setObjectName(QStringLiteral("pnlProjects"));
    m_tree->setObjectName(QStringLiteral("trviProjects"));
    m_tree->setHeaderHidden(true);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbProjects"));
    auto add = [this, bar](const char* name, const char* caption, const char* icon,
                           QStyle::StandardPixmap fallback, void (ProjectPanel::*slot)()) {
        QAction* act = bar->addAction(text(caption));
        act->setObjectName(QString::fromLatin1(name));
        widgets::setThemeIcon(act, icon, fallback);
        connect(act, &QAction::triggered, this, slot);
    };
    add("tbAddFile", "AddFile", "list-add", QStyle::SP_FileDialogNewFolder,
        &ProjectPanel::askAddFile);
    add("tbRemoveFile", "RemoveFile", "list-remove", QStyle::SP_TrashIcon,
        &ProjectPanel::removeSelectedFile);
    add("tbSendMail", "SendMail", "mail-send", QStyle::SP_ArrowRight, &ProjectPanel::sendMail);
    add("tbDropProject", "DropProject", "edit-delete", QStyle::SP_TrashIcon,
        &ProjectPanel::dropProject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_tree, 1);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* node) { openNode(node); });
}

void ProjectPanel::askNewProject()
{
    QFileDialog dialog(window(), text("NewCaption"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(widgets::fileDialogFilter(shared(session::ProjectString::FilterProjects)));
    // A name typed without an extension gets this one: "sales" becomes "sales.myprj".
    dialog.setDefaultSuffix(QStringLiteral("myprj"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // newProject lets Error through to its caller, so it is shown here; an exception must not
    // travel on into Qt's event handling.
    try {
        newProject(dialog.selectedFiles().first());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ProjectPanel::askOpenProject()
{
    QFileDialog dialog(window(), text("OpenCaption"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(widgets::fileDialogFilter(shared(session::ProjectString::FilterProjects)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        openProject(dialog.selectedFiles().first());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ProjectPanel::askAddFile()
{
    if (!hasProject())
        return;
    QFileDialog dialog(window(), text("AddCaption"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(
        widgets::fileDialogFilter(shared(session::ProjectString::FilterEditorFiles)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        addFile(dialog.selectedFiles().first());
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
}

void ProjectPanel::newProject(const QString& path)
{
    // Closing comes first because closeProject blanks the project file name; called after
    // setProjectFileName it would wipe the new name. Passing false leaves the old project's
    // editors open.
    closeProject(false);
    m_project.setProjectFileName(path);
    m_project.createProjectFile();
    showProject();
}

void ProjectPanel::openProject(const QString& path)
{
    closeProject(false);
    m_project.setProjectFileName(path);
    showProject();
}

// Rebuilds list and tree from the project named in m_project, so the name must be set before the
// call. The root is the only top-level item, which addFile relies on when it takes item 0.
void ProjectPanel::showProject()
{
    m_files = m_project.projectFiles();
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {QFileInfo(m_project.projectFileName()).fileName()});
    widgets::setNodeImage(root, ProjectImage);
    for (const QString& path : m_files) {
        auto* node = new QTreeWidgetItem(root, {QFileInfo(path).fileName()});
        // Has to be the same string as the m_files entry, since removeSelectedFile finds the entry
        // by it.
        node->setData(0, PathRole, path);
        widgets::setNodeImage(node, widgets::fileTypeImage(path, DefaultFileImage));
    }
    m_tree->expandAll();
    emit showRequested();
}

void ProjectPanel::addFile(const QString& path)
{
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    // Without a project the tree has no root. The duplicate test compares whole strings including
    // case, so "a.sql" and "A.sql" count as two files.
    if (!root || m_files.contains(path))
        return;
    // A nonzero result counts as failure; throwing before the append keeps the path out of both
    // list and tree.
    if (m_project.addProjectFile(path) != 0)
        throw Error(session::appText(session::AppText::CannotOpenFile)
                        .arg(m_project.projectFileName(), QString()));
    m_files.append(path);
    auto* node = new QTreeWidgetItem(root, {QFileInfo(path).fileName()});
    node->setData(0, PathRole, path);
    widgets::setNodeImage(node, widgets::fileTypeImage(path, DefaultFileImage));
    root->setExpanded(true);
}

void ProjectPanel::removeSelectedFile()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    // The root node stands for the project itself and has no parent, so it cannot be removed here.
    if (!node || !node->parent())
        return;
    const QString path = node->data(0, PathRole).toString();
    try {
        m_project.removeProjectPath(path);
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
        return;
    }
    m_files.removeAll(path);
    delete node;
}

void ProjectPanel::sendMail()
{
    QStringList files = m_files;
    // Works on a copy: blank entries name nothing to attach, but they stay in m_files.
    files.removeAll(QString());
    if (files.isEmpty())
        return;
    if (!session::sendMailFiles(extraText("main.mailPlaceholder"), text("MailSubject"),
                                text("MailBody"), files))
        widgets::showErrorMessage(extraText("mail.NoMailProgram").arg(session::mailCommand()));
}

void ProjectPanel::dropProject()
{
    if (!hasProject())
        return;
    const QString path = m_project.projectFileName();
    // No is the default button, so pressing Enter by reflex keeps the project file.
    if (QMessageBox::question(window(), text("DropCaption"), text("ConfirmDrop").arg(path),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        // Has to run before closeProject, which blanks the file name held by m_project.
        m_project.deleteProjectFile();
    } catch (const Error& e) {
        widgets::showErrorMessage(e);
    }
    closeProject(true);
}

// Does nothing without a project, not even emit hideRequested, so newProject and openProject can
// call it unconditionally. The windows are matched against m_files, so the list may be cleared
// only after that loop.
void ProjectPanel::closeProject(bool closeEditors)
{
    if (!hasProject())
        return;
    if (closeEditors && m_documents) {
        for (QMdiSubWindow* sub : m_documents->subWindowList()) {
            const QWidget* form = sub->widget();
            const QString path =
                form ? form->property(widgets::EditorPathProperty).toString() : QString();
            // An empty entry is no file: an editor never saved stays open.
            if (!path.isEmpty() && m_files.contains(path))
                sub->close();
        }
    }
    m_tree->clear();
    m_files.clear();
    m_project.setProjectFileName(QString());
    emit hideRequested();
}

void ProjectPanel::openNode(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return;
    const QString path = node->data(0, PathRole).toString();
    if (path.isEmpty())
        return; // an empty entry of the project file names no file
    if (m_documents) {
        // An editor counts as showing the file when its path property equals the node's path
        // exactly. The first match ends the call with a warning, so m_openFile is not reached;
        // without a document area the check is skipped.
        for (QMdiSubWindow* sub : m_documents->subWindowList()) {
            const QWidget* form = sub->widget();
            if (form && form->property(widgets::EditorPathProperty).toString() == path) {
                QMessageBox::warning(window(), text("Caption"),
                                     shared(session::ProjectString::FileAlreadyOpen));
                return;
            }
        }
    }
    m_openFile(path);
}

} // namespace calvenor::shell
