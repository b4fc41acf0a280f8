#include "shell/MenuSkin.h"

#include "resources/session/OptionNames.h"
#include "session/OptionsStore.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>

namespace calvenor::shell {

namespace {

// One style object per skin, kept as a child of the window so it lives as long as the widgets
// that use it.
QStyle* skinStyle(QMainWindow& window, int skinType)
{
    if (skinType == 0)
        return nullptr;
    const QString key = skinType == 2 ? QStringLiteral("Windows") : QStringLiteral("Fusion");
    const QString name = QStringLiteral("menuSkin") + key;
    if (auto* style = window.findChild<QStyle*>(name, Qt::FindDirectChildrenOnly))
        return style;
    QStyle* style = QStyleFactory::create(key);
    if (!style)
        return nullptr;
    style->setObjectName(name);
    style->setParent(&window);
    return style;
}

} // namespace

void applyMenuSkin(QMainWindow& window, int skinType)
{
    if (skinType < 0 || skinType > 2)
        skinType = 1;
    QStyle* style = skinStyle(window, skinType);
    // A null style gives the widget the application's style back.
    auto apply = [style](QWidget* widget) { widget->setStyle(style); };
    apply(window.menuBar());
    for (auto* menu : window.menuBar()->findChildren<QMenu*>())
        apply(menu);
    for (auto* bar : window.findChildren<QToolBar*>())
        apply(bar);
}

int storedMenuSkin()
{
    bool ok = false;
    const int type =
        session::readOptionString(session::opt::SkinType, QStringLiteral("1")).trimmed().toInt(&ok);
    return ok && type >= 0 && type <= 2 ? type : 1;
}

} // namespace calvenor::shell
