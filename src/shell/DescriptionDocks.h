#pragma once

#include "shell/DockZones.h"

#include <QDockWidget>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QRubberBand;

namespace calvenor::shell {

class DescriptionHost;

// A floating view of one object's description (Describe Object). Dragged by its title bar onto
// another view it joins that one: on the middle as a page of a tabbed host ("Object
// descriptions"), on a side beside it in a split host; dragged out of a host it floats again.
// GUI thread only.
class DescriptionView : public QDockWidget
{
    Q_OBJECT
public:
    // A floating view of the main window `home`, showing `content`, placed where a new view goes.
    DescriptionView(QMainWindow* home, const QString& caption, QWidget* content);

    // Where a new view goes on a screen of that geometry: 48 % of its width, half its height
    // less 100, 100 pixels off the right and bottom edges.
    static QRect firstPlacement(const QRect& screen);

    // The host the view is docked in; null while it floats on its own.
    DescriptionHost* host() const;
    QMainWindow* home() const { return m_home; }
    // Makes the view a window of its own again at that screen geometry.
    void floatAt(const QRect& geometry);
    // The view's place on the screen.
    QRect screenRect() const;

    // The drag of the title bar: started at a screen point, moved, dropped.
    void beginDrag(QPoint pressedAt);
    void dragTo(QPoint at);
    void endDrag(QPoint at);

private:
    // The other visible view under a screen point, if any.
    DescriptionView* viewAt(QPoint at) const;

    QMainWindow* m_home;
    QPoint m_grabOffset;
    QRubberBand* m_preview = nullptr;
};

// The window that holds description views docked onto each other: as pages ("Object
// descriptions") or side by side (captioned with its views' captions). It dissolves when one
// view or none is left: the last one floats where it is.
class DescriptionHost : public QMainWindow
{
    Q_OBJECT
public:
    enum class Kind
    {
        Pages,
        SideBySide
    };
    DescriptionHost(Kind kind, QWidget* home);

    Kind kind() const { return m_kind; }
    QList<DescriptionView*> views() const;
    // Takes `view` into the host next to `target` (already in it, or null for the first view).
    void take(DescriptionView* view, DescriptionView* target, DockZone zone);
    // Lets a view go that the user drags out; it floats where it was.
    void release(DescriptionView* view);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // After a view came or went: the caption, or the host dissolves.
    void viewsChanged();

    Kind m_kind;
    QList<QPointer<DescriptionView>> m_views;
    bool m_dissolving = false;
};

// Docks `source` onto `target` at the zone: into the target's host, or a new host of the
// zone's kind made where the target is.
void dockDescriptionView(DescriptionView* source, DescriptionView* target, DockZone zone);

} // namespace calvenor::shell
