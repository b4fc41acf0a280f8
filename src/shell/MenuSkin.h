#pragma once

class QMainWindow;

namespace calvenor::shell {

// The look of the main window's menus and toolbars, by the options' "Skin Type": 0 "Disabled"
// (the desktop's own style), 1 "Office XP" (a flat style), 2 "Windows XP" (the classic
// bevelled style). Other values fall back to 1, the default. The styles belong to the window.
void applyMenuSkin(QMainWindow& window, int skinType);

// The "Skin Type" option read from the options store (default 1).
int storedMenuSkin();

} // namespace calvenor::shell
