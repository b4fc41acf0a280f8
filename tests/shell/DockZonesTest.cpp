/*
 * Checks the docking geometry on one fixed view size with a table of points, each carrying the
 * zone it must fall in and the preview rectangle that zone must yield. The preview is asked for
 * with the expected zone, not the computed one, so a wrong zone and a wrong rectangle fail
 * separately.
 */
#include "shell/DockZones.h"

#include <gtest/gtest.h>

using namespace calvenor::shell;

namespace {

// A 500 x 300 view: the fifths are 100 wide and 60 high; left and right run the whole height and
// win over top and bottom in the corners.
struct ZoneCase
{
    QPoint at;
    DockZone zone;
    QRect preview;
};

TEST(DockZones, TheFirstZoneThatHoldsThePointWinsAndPreviewsItsHalf)
{
    const QSize size(500, 300);
    // The points sit on the zone limits: x = 100 still belongs to Left and x = 101 does not. (100,
    // 299) also lies in the bottom fifth, yet Left wins.
    const ZoneCase cases[] = {
        {{0, 0}, DockZone::Left, QRect(QPoint(0, 0), QPoint(250, 300))},
        {{100, 299}, DockZone::Left, QRect(QPoint(0, 0), QPoint(250, 300))},
        {{101, 0}, DockZone::Top, QRect(QPoint(0, 0), QPoint(500, 150))},
        {{399, 60}, DockZone::Top, QRect(QPoint(0, 0), QPoint(500, 150))},
        {{400, 150}, DockZone::Right, QRect(QPoint(250, 0), QPoint(500, 300))},
        {{500, 300}, DockZone::Right, QRect(QPoint(250, 0), QPoint(500, 300))},
        {{250, 240}, DockZone::Bottom, QRect(QPoint(0, 150), QPoint(500, 300))},
        {{250, 61}, DockZone::Centre, QRect(QPoint(100, 60), QPoint(400, 240))},
        {{250, 150}, DockZone::Centre, QRect(QPoint(100, 60), QPoint(400, 240))},
        {{501, 150}, DockZone::None, QRect()},
        {{-1, 150}, DockZone::None, QRect()},
    };
    for (const ZoneCase& c : cases) {
        EXPECT_EQ(dockZoneAt(size, c.at), c.zone) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(dockPreviewRect(size, c.zone), c.preview) << c.at.x() << "," << c.at.y();
    }
}

} // namespace
