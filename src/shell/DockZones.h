#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace calvenor::shell {

// Where a description view dropped on another one goes: beside it on a side, or with it as a
// page of a tabbed host.
enum class DockZone
{
    None,
    Left,
    Top,
    Right,
    Bottom,
    Centre
};

// The zone of a view of `size` that holds `at` (view coordinates): the outer fifth of each side
// (left and right run the whole height), the middle for the tabbed host; the zones are tried in
// the order left, top, right, bottom, centre. None outside the view.
DockZone dockZoneAt(QSize size, QPoint at);

// The part of the view the dropped view would take, shown while it is dragged: half of the view
// on a side, the centre zone itself for a page. Null for None.
QRect dockPreviewRect(QSize size, DockZone zone);

} // namespace calvenor::shell
