#pragma once

class QMdiArea;
class QWidget;

namespace calvenor::widgets {

// Document windows that stay open across a disconnect or reconnect (SQL, PHP and Java editors)
// set this dynamic property to true on their widget; every other document window is asked to
// close before the connection goes (it may ask to save, and may refuse).
inline constexpr char KeepAcrossConnections[] = "keepAcrossConnections";
// Editor windows keep the path of the file they show in this dynamic property of their widget,
// so that opening the same file again brings them to the front.
inline constexpr char EditorPathProperty[] = "editorPath";

// What the main window offers the document windows it hosts: the document area, the window that
// owns dialogs and the shared actions, and the state of the shared editor actions. GUI thread
// only.
class DocumentHost
{
public:
    // Owner of document windows and modal dialogs; holds the shared actions and highlighter.
    virtual QWidget* hostWidget() = 0;
    // Where document windows live (add them with addSubWindow).
    virtual QMdiArea* documentArea() = 0;
    // The 14 shared editor actions (find, search, replace, undo, redo, clipboard, select all,
    // save, save as, send mail, go to line): editor windows enable them when activated and
    // disable them when they close.
    virtual void setEditorActionsEnabled(bool value) = 0;
    // Sets the run actions of every open SQL editor to whether the connection is open.
    virtual void updateEditorRunActions() = 0;

protected:
    ~DocumentHost() = default;
};

} // namespace calvenor::widgets
