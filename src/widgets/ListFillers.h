#pragma once

#include "session/FileLists.h"

#include <QIcon>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace calvenor::db {
class Query;
}

namespace calvenor::session {
class Session;
}

namespace calvenor::widgets {

// Fillers that move query rows and file lists into list controls and read them back. They read
// a query from its current row to its end (never moving to the first row first) and leave it
// there; a query that is not open counts as one at its end; only the tree fillers close it.
// A "list view" is a QTreeWidget used as a flat list; its columns are added with addListColumn.

// Image indexes of the shared image list: navigator node kinds and file types.
namespace img {
inline constexpr int Root = 0;
inline constexpr int Database = 1;
inline constexpr int CurrentDatabase = 138;
inline constexpr int Folder = 8;
inline constexpr int UsersFolder = 36;
inline constexpr int Table = 24;
inline constexpr int ScriptRoot = 25;
inline constexpr int View = 151;
inline constexpr int Procedure = 113;
inline constexpr int Function = 114;
inline constexpr int Udf = 115;
inline constexpr int Trigger = 171;
inline constexpr int Index = 130;
inline constexpr int PrimaryIndex = 41;
inline constexpr int User = 37;
inline constexpr int XmlFile = 84;
inline constexpr int TextFile = 85;
inline constexpr int PhpFile = 98;
inline constexpr int JavaFile = 97;
} // namespace img

// Node states: a folder whose content comes from the server, an object.
inline constexpr int FolderState = -500;
inline constexpr int ObjectState = -600;
// The only child of a folder that was never expanded.
inline constexpr char PlaceholderText[] = "/-1";

// The icon of an image index of the shared image list (imgIcons16).
QIcon imageIcon(int imageIndex);
// A tree node's image index (its kind) and state; -1 / 0 when none was given.
int nodeImage(const QTreeWidgetItem* node);
int nodeState(const QTreeWidgetItem* node);
// Sets the image index and its icon (the selected image is always the same).
void setNodeImage(QTreeWidgetItem* node, int imageIndex);
void setNodeState(QTreeWidgetItem* node, int state);

// --- trees ---
// Replaces Parent's children by one node per row with the text of field FieldName.
void fillTreeFromField(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                       db::Query& Query, const QString& FieldName);
// Replaces Parent's children by one node per name, in one insertion; each table node
// (WithIndexFolder) holds an unread "Index" folder.
void fillTreeFromNames(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                       const QStringList& Names, bool WithIndexFolder);
// One node per row with the text of the first column, each with an "Index" folder.
void fillTableNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                    db::Query& Query);
// As fillTableNodes, skipping rows whose second column is "VIEW".
void fillTableNodesSkipViews(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             int StateIndex, db::Query& Query);
// Only rows whose second column is "VIEW"; the nodes get no children.
void fillViewNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex, int StateIndex,
                   db::Query& Query);
// The session's databases of "Show databases " + Suffix under Parent, the current one marked,
// each with its category folders ("Tables"; above major version 4 also "Views", "Procedures",
// "Functions", "Triggers"; always last "UDFs").
void fillDatabaseTree(session::Session& session, QTreeWidget* Tree, QTreeWidgetItem* Parent,
                      const QString& Suffix, int MajorVersion);
// The same from database names read already; Current is marked.
void fillDatabaseNodes(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QStringList& Names,
                       const QString& Current, int MajorVersion);
// A child Text (top-level when Parent is null) holding the placeholder child.
QTreeWidgetItem* addFolderNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                               const QString& Text, int StateIndex);
QTreeWidgetItem* addTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Parent, int ImageIndex,
                             const QString& Text, int StateIndex);
// Deletes the first top-level node with all below it, then adds Text as the new first one.
QTreeWidgetItem* resetTreeRoot(QTreeWidget* Tree, int ImageIndex, const QString& Text);
// The first child of Node with image OldImage gets NewImage.
void setChildImageByImage(QTreeWidgetItem* Node, int OldImage, int NewImage);
// The first child of Node whose text is Text gets NewImage.
void setChildImageByText(QTreeWidgetItem* Node, const QString& Text, int NewImage);
// The image of a file by its extension: ".xml", ".txt", ".php", ".java", else DefaultImage.
int fileTypeImage(const QString& path, int DefaultImage);
// A new last top-level node RootText; each file name of Files becomes its first child in turn
// (so they read in reverse order).
void fillScriptFileTree(QTreeWidget* Tree, const QString& RootText, const QStringList& Files,
                        int DefaultImage);
// FileName as the last child of the first top-level node.
void addScriptFileNode(QTreeWidget* Tree, const QString& FileName, int DefaultImage);

// --- lists and combo boxes ---
void fillComboFromField(QComboBox* Combo, db::Query& Query, const QString& FieldName);
void fillComboFromColumn(QComboBox* Combo, db::Query& Query, int Index);
void fillListBoxFromColumn(QListWidget* ListBox, db::Query& Query, int Index);
// The first item equal to Text ignoring case; -1 when none.
int indexOfComboItem(const QComboBox* Combo, const QString& Text);
// Adds a column; the last column fills the rest of the width.
void addListColumn(QTreeWidget* ListView, const QString& Caption, int Width);
// Adds an item; it has a check box when the list view's "checkBoxes" property is true.
QTreeWidgetItem* addListItem(QTreeWidget* ListView, const QString& Caption, int ImageIndex);
void checkAllListItems(QTreeWidget* ListView, bool Checked);
// Checks the first item whose caption equals Caption ignoring case.
void checkListItemByCaption(QTreeWidget* ListView, const QString& Caption);
int countCheckedListItems(const QTreeWidget* ListView);

// The next column a list helper adds (columns added so far); for the tree-list helpers too.
int addedColumnCount(const QTreeWidget* tree);
int AddColumn(QTreeWidget* tree, const QString& caption, int width);

} // namespace calvenor::widgets
