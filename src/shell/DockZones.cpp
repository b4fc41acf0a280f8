#include "shell/DockZones.h"

#include <array>

namespace calvenor::shell {

namespace {

// Each zone with the rectangle that catches the mouse, in the order they are tried.
struct ZoneRect
{
    DockZone zone;
    QRect rect;
};

std::array<ZoneRect, 5> zoneRects(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    // Corners given as left, top, right, bottom; right and bottom are part of the zone.
    auto span = [](int left, int top, int right, int bottom) {
        return QRect(QPoint(left, top), QPoint(right, bottom));
    };
    return {{{DockZone::Left, span(0, 0, w / 5, h)},
             {DockZone::Top, span(w / 5, 0, w / 5 * 4, h / 5)},
             {DockZone::Right, span(w / 5 * 4, 0, w, h)},
             {DockZone::Bottom, span(w / 5, h / 5 * 4, w / 5 * 4, h)},
             {DockZone::Centre, span(w / 5, h / 5, w / 5 * 4, h / 5 * 4)}}};
}

} // namespace

DockZone dockZoneAt(QSize size, QPoint at)
{
    for (const ZoneRect& zone : zoneRects(size)) {
        if (zone.rect.contains(at))
            return zone.zone;
    }
    return DockZone::None;
}

QRect dockPreviewRect(QSize size, DockZone zone)
{
    const int w = size.width();
    const int h = size.height();
    for (const ZoneRect& item : zoneRects(size)) {
        if (item.zone != zone)
            continue;
        QRect r = item.rect;
        switch (zone) {
        case DockZone::Left:
            r.setRight(w / 2);
            break;
        case DockZone::Right:
            r.setLeft(w / 2);
            break;
        case DockZone::Top:
            r = QRect(QPoint(0, 0), QPoint(w, h / 2));
            break;
        case DockZone::Bottom:
            r = QRect(QPoint(0, h / 2), QPoint(w, h));
            break;
        default:
            break;
        }
        return r;
    }
    return {};
}

} // namespace calvenor::shell
