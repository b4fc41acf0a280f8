#pragma once

#include "session/ProjectFile.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QMdiArea;

namespace calvenor::shell {

// "Project Manager": the open project's files in the tree `trviProjects`, with the buttons
// "Add File", "Remove File", "Send Mail" and "Drop Project". A double-click opens a file through
// the opener the main window gives. The panel asks its owner to show or hide it.
class ProjectPanel : public QWidget
{
    Q_OBJECT
public:
    using FileOpener = std::function<void(const QString& path)>;
    ProjectPanel(QMdiArea* documents, FileOpener openFile, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    const QStringList& files() const { return m_files; }
    const session::ProjectFile& projectFile() const { return m_project; }
    bool hasProject() const { return !m_project.projectFileName().isEmpty(); }

    // The actions' dialogs: "New project ", "Open project", "Add File".
    void askNewProject();
    void askOpenProject();
    void askAddFile();
    // New project: creates the file when it does not exist, then shows it. An open project is
    // closed first (its editors stay).
    void newProject(const QString& path);
    // Open project: shows the project of an existing file.
    void openProject(const QString& path);
    // Adds a path not yet in the project, to the list, the file and the tree.
    void addFile(const QString& path);
    // Removes the selected file from the project: its list entry, its line in the file, its node.
    void removeSelectedFile();
    // Mails every file of the project through the desktop's mail client.
    void sendMail();
    // Asks, then deletes the project file and closes the project with its editors.
    void dropProject();
    // Close project: closes the windows that show the project's files, empties the panel.
    void closeProject(bool closeEditors);
    // A double-click on a file node: warns when the file is open already, else opens it.
    void openNode(QTreeWidgetItem* node);

signals:
    void showRequested();
    void hideRequested();

private:
    void showProject();

    QMdiArea* m_documents;
    FileOpener m_openFile;
    QTreeWidget* m_tree;
    session::ProjectFile m_project;
    QStringList m_files;
};

} // namespace calvenor::shell
