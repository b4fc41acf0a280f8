/*
 * Floating description windows that can be dragged onto one another and share a host window, as
 * tabs or side by side. The title bar turns mouse moves into beginDrag, dragTo and endDrag on its
 * view; a drop on another view goes through dockDescriptionView, which finds or creates the host
 * and has it take the views. Dragging a docked view releases it from its host first. The home
 * window stays the parent of floating views and of hosts, so a search from it reaches each view. A
 * host counts its views after a change and dissolves when fewer than two are left.
 */
#include "shell/DescriptionDocks.h"

#include "shell/ExtraTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace calvenor::shell {

namespace {

// The title bar of a view: its caption and a close button. Dragging it moves the view and
// docks it where it is dropped.
class DescriptionTitleBar : public QWidget
{
public:
    explicit DescriptionTitleBar(DescriptionView* view) : QWidget(view), m_view(view)
    {
        setObjectName(QStringLiteral("titleBar"));
        auto* caption = new QLabel(view->windowTitle(), this);
        caption->setTextFormat(Qt::PlainText); // it names a server's object
        caption->setObjectName(QStringLiteral("lblCaption"));
        connect(view, &QWidget::windowTitleChanged, caption, &QLabel::setText);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("btnClose"));
        close->setAutoRaise(true);
        close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        // The view deletes itself on close, and its destroyed signal is what makes a host count
        // its views again.
        connect(close, &QToolButton::clicked, view, &QWidget::close);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 2, 2, 2);
        layout->addWidget(caption, 1);
        layout->addWidget(close);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Kept in global coordinates, because the view moves under the cursor during the drag.
        m_pressedAt = event->globalPosition().toPoint();
        m_dragging = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        const QPoint at = event->globalPosition().toPoint();
        if (!m_dragging) {
            // Until the cursor has gone the platform's drag distance nothing moves, so a plain
            // click doesn't pull a docked view out of its host.
            if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
                return;
            m_dragging = true;
            // The drag begins from the pressed point, not the current one, so the view stays held
            // where it was grabbed.
            m_view->beginDrag(m_pressedAt);
        }
        m_view->dragTo(at);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return QWidget::mouseReleaseEvent(event);
        m_dragging = false;
        m_view->endDrag(event->globalPosition().toPoint());
        event->accept();
    }

private:
    DescriptionView* m_view;
    QPoint m_pressedAt;
    bool m_dragging = false;
};

} // namespace

DescriptionView::DescriptionView(QMainWindow* home, const QString& caption, QWidget* content)
    : QDockWidget(home), m_home(home)
{
    setObjectName(QStringLiteral("DockableForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    // The title bar moves the view itself; no dock area of the main window takes it.
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setTitleBarWidget(new DescriptionTitleBar(this));
    setWidget(content);
    QScreen* screen = home->screen() ? home->screen() : QGuiApplication::primaryScreen();
    floatAt(firstPlacement(screen ? screen->geometry() : QRect(0, 0, 1024, 768)));
}

// Lower right part of the screen, 100 pixels from both edges. For a 1920 x 1080 screen at 0,0 the
// width is 921 (integer division), the height 540 - 100 = 440, and the top left corner lands at
// 899,540.
QRect DescriptionView::firstPlacement(const QRect& screen)
{
    const int width = screen.width() * 48 / 100;
    const int height = screen.height() / 2 - 100;
    return QRect(screen.left() + screen.width() - width - 100,
                 screen.top() + screen.height() - height - 100, width, height);
}

// Null while the view floats, since its parent is then the home window, which is not a host.
DescriptionHost* DescriptionView::host() const
{
    return qobject_cast<DescriptionHost*>(parentWidget());
}

QRect DescriptionView::screenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void DescriptionView::floatAt(const QRect& geometry)
{
    // A view coming from a host leaves that window's layout first, then is added to the home
    // window to become its child again. The dock area named is of no importance, because the view
    // is made floating right after.
    if (auto* owner = qobject_cast<QMainWindow*>(parentWidget()); owner && owner != m_home)
        owner->removeDockWidget(this);
    if (parentWidget() != m_home)
        m_home->addDockWidget(Qt::RightDockWidgetArea, this);
    setFloating(true);
    setGeometry(geometry);
    show();
}

void DescriptionView::beginDrag(QPoint pressedAt)
{
    // Releasing comes before the offset is taken, as it makes the view a floating window that can
    // follow the cursor. It may also dissolve the host.
    if (DescriptionHost* from = host())
        from->release(this);
    // Distance from the view's corner to the cursor, which dragTo subtracts again: grabbed at
    // 510,305 with the corner at 500,300 it is 10,5, so a cursor at 700,400 puts the corner at
    // 690,395.
    m_grabOffset = pressedAt - screenRect().topLeft();
    if (!m_preview) {
        // Without a parent the band is a window of its own and can lie over another view; nothing
        // would delete it, so it is tied to the view's end. Later drags use it again.
        m_preview = new QRubberBand(QRubberBand::Rectangle);
        m_preview->setObjectName(QStringLiteral("dockPreview"));
        connect(this, &QObject::destroyed, m_preview, &QObject::deleteLater);
    }
}

void DescriptionView::dragTo(QPoint at)
{
    move(at - m_grabOffset);
    DescriptionView* target = viewAt(at);
    const DockZone zone =
        target ? dockZoneAt(target->size(), target->mapFromGlobal(at)) : DockZone::None;
    if (zone == DockZone::None) {
        m_preview->hide();
        return;
    }
    // The preview rectangle is relative to the target, so it is shifted to the target's place on
    // the screen.
    m_preview->setGeometry(
        dockPreviewRect(target->size(), zone).translated(target->mapToGlobal(QPoint(0, 0))));
    m_preview->show();
}

void DescriptionView::endDrag(QPoint at)
{
    if (m_preview)
        m_preview->hide();
    // The zone is worked out afresh from the drop point, by the same steps as in dragTo. Dropped
    // outside other views or in no zone, the view stays floating where it is.
    DescriptionView* target = viewAt(at);
    if (!target)
        return;
    const DockZone zone = dockZoneAt(target->size(), target->mapFromGlobal(at));
    if (zone != DockZone::None)
        dockDescriptionView(this, target, zone);
}

DescriptionView* DescriptionView::viewAt(QPoint at) const
{
    // Hosts are children of the home window, so this recursive search finds docked views as well
    // as floating ones. The dragged view is skipped, as it lies under the cursor itself.
    for (DescriptionView* view : m_home->findChildren<DescriptionView*>()) {
        if (view != this && view->isVisible() && view->screenRect().contains(at))
            return view;
    }
    return nullptr;
}

DescriptionHost::DescriptionHost(Kind kind, QWidget* home)
    : QMainWindow(home, Qt::Window), m_kind(kind)
{
    setObjectName(kind == Kind::Pages ? QStringLiteral("TabDockHost")
                                      : QStringLiteral("ConjoinDockHost"));
    setAttribute(Qt::WA_DeleteOnClose);
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    if (kind == Kind::Pages)
        setWindowTitle(extraText("main.describe.HostCaption"));
}

QList<DescriptionView*> DescriptionHost::views() const
{
    QList<DescriptionView*> out;
    // An entry counts only while the view exists and is still this window's child; destroyed views
    // leave a null pointer behind.
    for (const QPointer<DescriptionView>& view : m_views) {
        if (view && view->parentWidget() == this)
            out.append(view);
    }
    return out;
}

void DescriptionHost::take(DescriptionView* view, DescriptionView* target, DockZone zone)
{
    if (auto* owner = qobject_cast<QMainWindow*>(view->parentWidget()))
        owner->removeDockWidget(view);
    view->setFloating(false);
    m_views.append(view);
    // The count waits for the event loop, so it runs once the view's destructor has finished. With
    // the host as context, the timer is dropped if the host goes first.
    connect(view, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &DescriptionHost::viewsChanged); });
    if (!target) {
        // The first view of a new host: there is nothing yet to tab it with or split.
        addDockWidget(Qt::LeftDockWidgetArea, view);
    } else if (m_kind == Kind::Pages || zone == DockZone::Centre) {
        addDockWidget(Qt::LeftDockWidgetArea, view);
        tabifyDockWidget(target, view);
    } else {
        const Qt::Orientation orientation =
            zone == DockZone::Left || zone == DockZone::Right ? Qt::Horizontal : Qt::Vertical;
        addDockWidget(Qt::LeftDockWidgetArea, view);
        splitDockWidget(target, view, orientation);
        // A split puts the second after the first: splitting again the other way round puts
        // the target after the view for a drop on the left or the top.
        if (zone == DockZone::Left || zone == DockZone::Top)
            splitDockWidget(view, target, orientation);
    }
    view->show();
    view->raise();
    // Without a target the host is still being filled. Counting now would find a single view and
    // dissolve the host before the second one arrives.
    if (target) {
        // Shown before the count, because the caption is built from visible views and a view in a
        // hidden window isn't visible.
        show();
        viewsChanged();
    }
}

void DescriptionHost::release(DescriptionView* view)
{
    // Read before the move to the home window, so the view floats exactly where it was docked.
    const QRect place = view->screenRect();
    m_views.removeAll(view);
    view->floatAt(place);
    viewsChanged();
}

void DescriptionHost::viewsChanged()
{
    // Floating the last view and closing the window can lead back here; once dissolving has begun,
    // further calls do nothing.
    if (m_dissolving)
        return;
    const QList<DescriptionView*> left = views();
    m_views.removeAll(nullptr);
    if (left.size() <= 1) {
        m_dissolving = true;
        if (!left.isEmpty()) {
            // Emptied before close(), so that closeEvent finds no views and leaves the last one
            // floating.
            m_views.clear();
            left.first()->floatAt(left.first()->screenRect());
        }
        close();
        return;
    }
    // The caption joins the titles, each followed by a space: views "a" and "b" give "a b ". A
    // host with pages keeps the fixed caption from its constructor.
    if (m_kind == Kind::SideBySide) {
        QString caption;
        for (DescriptionView* view : left) {
            if (view->isVisible())
                caption += view->windowTitle() + QLatin1Char(' ');
        }
        setWindowTitle(caption);
    }
}

void DescriptionHost::closeEvent(QCloseEvent* event)
{
    m_dissolving = true;
    // Closing a host of several views closes them all, while a single one goes back to floating.
    // The list is copied and cleared first, so the host no longer tracks the views while they
    // close.
    const QList<DescriptionView*> left = views();
    m_views.clear();
    if (left.size() == 1)
        left.first()->floatAt(left.first()->screenRect());
    else
        for (DescriptionView* view : left)
            view->close();
    event->accept();
}

void dockDescriptionView(DescriptionView* source, DescriptionView* target, DockZone zone)
{
    if (zone == DockZone::None || source == target)
        return;
    // A target that is already docked keeps its host and that host's kind, so a drop on the left
    // side of a view in a Pages host still becomes a tab. The zone picks the kind only for a new
    // host.
    DescriptionHost* host = target->host();
    if (!host) {
        // The new host opens over the target's old place, which has to be read before take() moves
        // the target into it.
        const QRect place = target->screenRect();
        host = new DescriptionHost(zone == DockZone::Centre ? DescriptionHost::Kind::Pages
                                                            : DescriptionHost::Kind::SideBySide,
                                   target->home());
        host->setGeometry(place);
        host->take(target, nullptr, DockZone::None);
    }
    host->take(source, target, zone);
    host->show();
}

} // namespace calvenor::shell
