/*
 * Shows three lists and a column of buttons through which the user pairs destination columns with
 * source fields. The lists mirror the shared SourceFieldMap by row number: a button handler turns
 * current rows into indexes or passes the full column list, lets the map change, rebuilds the
 * lists with showLists and then calls notify. Selection changes reach notify too, which refreshes
 * the button states before it runs the changed callback. Rows must stay in the map's order, so
 * code that changes the map elsewhere has to call showLists afterwards.
 */
#include "import/ui/FieldMapPage.h"
#include "import/ui/StepLabel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

namespace calvenor::importer {

namespace {

QTreeWidget* list(const char* name, QWidget* parent)
{
    auto* w = new QTreeWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setRootIsDecorated(false);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    return w;
}

// The tooltip repeats the caption, which may not fit the 31-pixel width the constructor gives
// these buttons.
QToolButton* button(const char* name, const char* textId, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(wizardText(textId));
    b->setToolTip(b->text());
    return b;
}

void selectFirst(QTreeWidget* w)
{
    if (w->topLevelItemCount() > 0)
        w->setCurrentItem(w->topLevelItem(0));
}

} // namespace

FieldMapPage::FieldMapPage(const Names& names, SourceFieldMap& lists, QStringList columns,
                           QWidget* parent)
    : QWidget(parent), m_lists(lists), m_columns(std::move(columns))
{
    setObjectName(QLatin1String(names.page));
    m_step = addPlacedStepLabel(this);

    m_dataSet = list(names.dataSet, this);
    m_dataSet->setHeaderLabels({wizardText("dbf.dataSet")});
    m_dataSet->setGeometry(6, 66, 170, 305);
    m_source = list(names.source, this);
    m_source->setHeaderLabels({QString()});
    m_source->setGeometry(181, 66, 150, 305);
    m_map = list(names.map, this);
    m_map->setColumnCount(3);
    m_map->setHeaderLabels(
        {wizardText("dbf.dataSet"), QStringLiteral("="), wizardText(names.mapCaptionId)});
    m_map->setGeometry(370, 66, 193, 305);

    m_add = button(names.add, "dbf.add", this);
    m_autoFill = button(names.autoFill, "wizard.autoFill", this);
    m_remove = button(names.remove, "dbf.remove", this);
    m_clear = button(names.clear, "wizard.clear", this);
    // The buttons stand in the gap between the source list, which ends at x = 331, and the map at
    // x = 370, at y = 90, 120, 150 and 180.
    int y = 90;
    for (QToolButton* b : {m_add, m_autoFill, m_remove, m_clear}) {
        b->setGeometry(335, y, 31, 25);
        y += 30;
    }

    connect(m_add, &QToolButton::clicked, this, [this] { added(); });
    connect(m_autoFill, &QToolButton::clicked, this, [this] { autoFilled(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { removed(); });
    connect(m_clear, &QToolButton::clicked, this, [this] { cleared(); });
    for (QTreeWidget* w : {m_dataSet, m_source, m_map})
        connect(w, &QTreeWidget::currentItemChanged, this, [this] { notify(); });
    showLists();
}

// Later calls return the existing box and ignore both arguments.
QCheckBox* FieldMapPage::addOption(const char* name, const QString& caption)
{
    if (!m_option) {
        m_option = new QCheckBox(caption, this);
        m_option->setObjectName(QLatin1String(name));
        m_option->setGeometry(6, 376, 300, 20);
    }
    return m_option;
}

void FieldMapPage::setSourceFields(const QStringList& fields, const QString& caption)
{
    m_lists.fields = fields;
    m_source->setHeaderLabels({caption});
    m_source->clear();
    for (const QString& f : fields)
        m_source->addTopLevelItem(new QTreeWidgetItem(QStringList{f}));
    selectFirst(m_source);
    // With an empty field list selectFirst selects nothing, so this direct call is what updates
    // the buttons and the listener.
    notify();
}

void FieldMapPage::showLists()
{
    // Blocked signals keep notify from running on half-filled lists, which is why the button
    // states are refreshed directly at the end.
    const QSignalBlocker a(m_dataSet), b(m_source), c(m_map);
    m_dataSet->clear();
    for (const QString& column : m_lists.unmapped)
        m_dataSet->addTopLevelItem(new QTreeWidgetItem(QStringList{column}));
    // The source list is refilled when its row count differs from the model's; otherwise it is
    // left alone, so the user's current field survives an add or a remove.
    if (m_source->topLevelItemCount() != m_lists.fields.size()) {
        m_source->clear();
        for (const QString& f : m_lists.fields)
            m_source->addTopLevelItem(new QTreeWidgetItem(QStringList{f}));
        selectFirst(m_source);
    }
    m_map->clear();
    for (const SourceFieldMap::Pair& p : m_lists.map)
        m_map->addTopLevelItem(
            new QTreeWidgetItem(QStringList{p.column, QStringLiteral("="), p.field}));
    selectFirst(m_dataSet);
    selectFirst(m_map);
    updateButtons();
}

void FieldMapPage::updateButtons()
{
    m_add->setEnabled(m_dataSet->currentItem() && m_source->currentItem());
    m_remove->setEnabled(m_map->currentItem() != nullptr);
    m_clear->setEnabled(m_map->topLevelItemCount() > 0);
    m_autoFill->setEnabled(true);
}

void FieldMapPage::notify()
{
    updateButtons();
    if (changed)
        changed();
}

void FieldMapPage::added()
{
    // With no current item the index is -1.
    const int column = m_dataSet->indexOfTopLevelItem(m_dataSet->currentItem());
    const int field = m_source->indexOfTopLevelItem(m_source->currentItem());
    if (!m_lists.add(column, field))
        return;
    showLists();
    // showLists has selected the first pair; this moves to the last one. With a single pair that
    // row is already current and no signal comes, so notify is still called below.
    m_map->setCurrentItem(m_map->topLevelItem(m_map->topLevelItemCount() - 1));
    notify();
}

void FieldMapPage::autoFilled()
{
    m_lists.autoFill(m_columns);
    showLists();
    notify();
}

void FieldMapPage::removed()
{
    if (!m_lists.remove(m_map->indexOfTopLevelItem(m_map->currentItem())))
        return;
    showLists();
    notify();
}

void FieldMapPage::cleared()
{
    m_lists.clear(m_columns);
    showLists();
    notify();
}

} // namespace calvenor::importer
