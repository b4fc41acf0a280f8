#include "MainWindowFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidgetAction>

using namespace calvenor;

namespace {

using ToolbarIconsTest = test::MainWindowFixture;

// The main window's toolbars and those of every kind of document window, each opened the way a
// user opens it: every action shows an icon, and its caption (the tooltip of an icon) is words,
// never the action's internal name.
TEST_F(ToolbarIconsTest, EveryToolbarActionHasAnIconAndACaption)
{
    m_database->exec(QStringLiteral("CREATE TABLE `Orders` (id INT PRIMARY KEY)"));
    for (const char* name : {"actSqlEditor", "actProcBuilder", "actMasterDetail",
                             "actShowPHPEditor", "actRepTables"}) {
        QAction* act = m_window->action(name);
        ASSERT_TRUE(act->isEnabled()) << name;
        act->trigger();
    }
    // A table window: "Explorer table" on the table's node in the navigator.
    QTreeWidget* tree = m_window->trvObjects();
    QTreeWidgetItem* node = nullptr;
    for (const QString& text :
         {m_database->name(), QStringLiteral("Tables"), QStringLiteral("Orders")}) {
        QTreeWidgetItem* parent = node ? node : tree->topLevelItem(0);
        expandNode(parent);
        node = nullptr;
        for (int i = 0; i < parent->childCount() && !node; ++i) {
            if (parent->child(i)->text(0) == text)
                node = parent->child(i);
        }
        ASSERT_NE(node, nullptr) << text.toStdString();
    }
    tree->setCurrentItem(node);
    m_window->action("actExpTable")->trigger();

    QStringList kinds;
    for (QMdiSubWindow* sub : m_window->documentArea()->subWindowList())
        kinds.append(sub->widget()->metaObject()->className());
    EXPECT_EQ(kinds.size(), 6) << kinds.join(QLatin1Char(' ')).toStdString();

    int checked = 0;
    QStringList bare;
    for (QToolBar* bar : m_window->findChildren<QToolBar*>()) {
        for (QAction* act : bar->actions()) {
            if (act->isSeparator() || qobject_cast<QWidgetAction*>(act))
                continue;
            ++checked;
            const QString where = bar->objectName() + QLatin1Char('/') + act->objectName();
            if (act->icon().isNull())
                bare.append(where + QStringLiteral(" has no icon"));
            if (act->text().isEmpty() || act->text() == act->objectName())
                bare.append(where + QStringLiteral(" is captioned \"") + act->text() + '"');
        }
    }
    EXPECT_GT(checked, 60);
    // The icons come from the desktop's icon theme by their freedesktop names.
    EXPECT_EQ(m_window->action("actSaveAs")->icon().name(), QStringLiteral("document-save-as"));
    EXPECT_TRUE(bare.isEmpty()) << bare.join(QLatin1Char('\n')).toStdString();
}

} // namespace
