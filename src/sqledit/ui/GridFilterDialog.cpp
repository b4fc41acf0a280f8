/*
 * Turns a ColumnFilter into two pairs of operator and value boxes with an And/Or choice, and reads
 * the widgets back into a new ColumnFilter. The constructor builds and fills the boxes before it
 * loads the current conditions, since loading looks each operator up among the box's items. An
 * operator travels as the item's data, so neither its caption nor its position matters to the
 * result. Apart from the field name the widgets are the only state: filter() reads them as they
 * stand at the time of the call.
 */
#include "sqledit/ui/GridFilterDialog.h"

#include "widgets/DialogButtons.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace calvenor::sqledit {

namespace {

QString operatorCaption(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Equal:
        return QStringLiteral("equals");
    case FilterOperator::NotEqual:
        return QStringLiteral("does not equal");
    case FilterOperator::Less:
        return QStringLiteral("is less than");
    case FilterOperator::LessOrEqual:
        return QStringLiteral("is less than or equal to");
    case FilterOperator::Greater:
        return QStringLiteral("is greater than");
    case FilterOperator::GreaterOrEqual:
        return QStringLiteral("is greater than or equal to");
    case FilterOperator::Like:
        return QStringLiteral("is like");
    case FilterOperator::NotLike:
        return QStringLiteral("is not like");
    case FilterOperator::IsNull:
        return QStringLiteral("is blank");
    case FilterOperator::IsNotNull:
        return QStringLiteral("is not blank");
    }
    // Reached only by a value outside the cases above, which gets an empty caption.
    return {};
}

} // namespace

QList<FilterOperator> GridFilterDialog::operators()
{
    return {FilterOperator::Equal,       FilterOperator::NotEqual, FilterOperator::Less,
            FilterOperator::LessOrEqual, FilterOperator::Greater,  FilterOperator::GreaterOrEqual,
            FilterOperator::Like,        FilterOperator::NotLike,  FilterOperator::IsNull,
            FilterOperator::IsNotNull};
}

GridFilterDialog::GridFilterDialog(const QString& fieldName, const QStringList& values,
                                   const ColumnFilter& current, QWidget* parent)
    : QDialog(parent), m_field(fieldName)
{
    setWindowTitle(QStringLiteral("Custom Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Show rows where:"), this);
    layout->addWidget(caption);
    auto* name = new QLabel(fieldName, this);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);

    auto* grid = new QGridLayout;
    m_join = new QButtonGroup(this);
    auto* andButton = new QRadioButton(QStringLiteral("&And"), this);
    auto* orButton = new QRadioButton(QStringLiteral("&Or"), this);
    // The ids carry meaning: setMatchAny() checks button 1 for "or", and filter() compares
    // checkedId() with 1.
    m_join->addButton(andButton, 0);
    m_join->addButton(orButton, 1);
    for (int i = 0; i < 2; ++i) {
        m_operator[i] = new QComboBox(this);
        m_operator[i]->setObjectName(QStringLiteral("cbOperator%1").arg(i + 1));
        // This item has no data, so currentData() is invalid while it is chosen and filter() skips
        // the pair.
        m_operator[i]->addItem(QString()); // no condition
        for (FilterOperator op : operators())
            m_operator[i]->addItem(operatorCaption(op), int(op));
        m_value[i] = new QComboBox(this);
        m_value[i]->setObjectName(QStringLiteral("cbValue%1").arg(i + 1));
        m_value[i]->setEditable(true);
        m_value[i]->setInsertPolicy(QComboBox::NoInsert);
        m_value[i]->addItems(values);
        // Filling a combo box selects its first item; without this reset the first listed value
        // would look like one the user had chosen.
        m_value[i]->setCurrentIndex(-1);
        m_value[i]->setMinimumContentsLength(20);
        // The pairs take grid rows 0 and 2, which leaves row 1 between them for the radio buttons.
        grid->addWidget(m_operator[i], i * 2, 0);
        grid->addWidget(m_value[i], i * 2, 1);
    }
    auto* joins = new QHBoxLayout;
    joins->addWidget(andButton);
    joins->addWidget(orButton);
    joins->addStretch();
    grid->addLayout(joins, 1, 0, 1, 2);
    layout->addLayout(grid);

    // Conditions past the second have no boxes and are not loaded, so filter() cannot return them.
    for (int i = 0; i < 2 && i < current.conditions.size(); ++i) {
        const FilterCondition& c = current.conditions[i];
        m_operator[i]->setCurrentIndex(m_operator[i]->findData(int(c.op)));
        if (c.value.isValid() && !c.value.isNull())
            m_value[i]->setEditText(c.value.toString());
    }
    // With fewer than two conditions there is nothing to join, so the choice starts at "and"
    // whatever matchAny says.
    setMatchAny(current.conditions.size() > 1 && current.matchAny);

    const widgets::DialogButtons buttons = widgets::addOkCancelButtons(this);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons.row);
}

void GridFilterDialog::setMatchAny(bool any)
{
    m_join->button(any ? 1 : 0)->setChecked(true);
}

ColumnFilter GridFilterDialog::filter() const
{
    ColumnFilter f;
    f.field = m_field;
    f.matchAny = m_join->checkedId() == 1;
    for (int i = 0; i < 2; ++i) {
        const QVariant op = m_operator[i]->currentData();
        // A skipped pair leaves no gap: with the first operator blank and the second "is blank",
        // the result holds one condition, and a dialog opened on that result shows it in the first
        // pair.
        if (!op.isValid())
            continue;
        FilterCondition c;
        c.op = FilterOperator(op.toInt());
        // The two NULL tests take no operand, so text left in the value box is dropped and their
        // value stays invalid.
        if (c.op != FilterOperator::IsNull && c.op != FilterOperator::IsNotNull)
            c.value = m_value[i]->currentText();
        f.conditions.append(c);
    }
    return f;
}

} // namespace calvenor::sqledit
