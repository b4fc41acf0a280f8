#include "widgets/ThemeIcons.h"

#include <QAction>
#include <QApplication>
#include <QStandardPaths>

namespace calvenor::widgets {

namespace {

// Without a desktop that names its icon theme, only "hicolor" would be searched, which holds
// hardly any action icons: the GNOME theme is used then, and otherwise searched after the
// desktop's own theme.
void useInstalledTheme()
{
    static const bool done = [] {
        // Themes live in the "icons" folders of the data folders (/usr/share/icons); a platform
        // without a desktop theme of its own (offscreen) searches none of them.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir))
                paths.append(dir);
        }
        QIcon::setThemeSearchPaths(paths);
        const QString installed = QStringLiteral("Adwaita");
        const QString theme = QIcon::themeName();
        const QString fallback = QIcon::fallbackThemeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(installed);
        else if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(installed);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    useInstalledTheme();
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return QApplication::style()->standardIcon(fallback);
}

void setThemeIcon(QAction* action, const char* name, QStyle::StandardPixmap fallback)
{
    action->setIcon(themeIcon(name, fallback));
}

} // namespace calvenor::widgets
