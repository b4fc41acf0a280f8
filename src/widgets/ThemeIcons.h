#pragma once

#include <QIcon>
#include <QStyle>

class QAction;

namespace calvenor::widgets {

// An icon of the desktop's icon theme by its freedesktop name ("document-save-as"); where the
// theme has none, the style's standard icon. When the desktop names no theme of its own (or its
// theme lacks a name), the GNOME theme that setup installs is searched before the fallback.
QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback);

// Gives the action themeIcon(name, fallback).
void setThemeIcon(QAction* action, const char* name, QStyle::StandardPixmap fallback);

} // namespace calvenor::widgets
