/*
 * Sorts and filters source rows by lists of columns, where the base class knows a single sort
 * column and a single filter. The setters store their list and then make the base class run again;
 * it calls back into lessThan() for pairs of rows and filterAcceptsRow() for single ones. Both
 * read the source model's EditRole, so typed values count and not the displayed text. Sorting and
 * filtering compare differently: compareValues() orders by QVariant, while matches() has to weigh
 * a cell against typed text.
 */
#include "sqledit/ui/GridProxyModel.h"

#include "sqledit/QueryTableModel.h"

#include <QRegularExpression>

namespace calvenor::sqledit {

namespace {

bool isNullCell(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// -1, 0, 1: NULL before any value; numbers by value; everything else as text ignoring case.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool na = isNullCell(a), nb = isNullCell(b);
    // Two NULLs tie, which lets the next sort column decide.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

int compareForFilter(const QVariant& value, const QVariant& wanted)
{
    // A condition typed as text against a number column: compare as numbers when both are.
    bool okA = false, okB = false;
    const double a = value.toString().toDouble(&okA);
    const double b = wanted.toString().toDouble(&okB);
    // Value 10 against the typed "9" gives 1 here, while as text "10" would come before "9". If
    // either side is not a number, as with "9a", both are compared as text.
    if (okA && okB)
        return a < b ? -1 : (a > b ? 1 : 0);
    return QString::compare(value.toString(), wanted.toString(), Qt::CaseInsensitive);
}

// Translates the pattern to a regular expression one character at a time. A backslash makes the
// next character literal, and one at the very end stands for itself. The pattern 50\%_ therefore
// matches "50%x" but not "50xx".
bool likeMatches(const QString& text, const QString& pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2);
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\') && i + 1 < pattern.size())
            rx += QRegularExpression::escape(QString(pattern[++i]));
        else if (c == QLatin1Char('%'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // LIKE has to cover the whole text, hence the anchoring, and % must also run across line
    // breaks, which a plain dot would not match.
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

} // namespace

GridProxyModel::GridProxyModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::EditRole);
    setFilterRole(Qt::EditRole);
    // Rows that are added or changed in the source later are sorted and filtered on arrival, with
    // no new call of the setters.
    setDynamicSortFilter(true);
}

void GridProxyModel::setSortColumns(const QList<std::pair<int, Qt::SortOrder>>& columns)
{
    m_sort = columns;
    // Column -1 puts the base class back to source order. Otherwise the order passed is ascending
    // even for a descending column: a descending sort would swap the arguments of lessThan() and
    // so reverse its tie-break too.
    if (m_sort.isEmpty())
        sort(-1);
    else
        sort(m_sort.first().first, Qt::AscendingOrder); // lessThan applies every column's order
    // sort() returns early when its column and order are unchanged, so a change in a later column
    // or in a direction alone takes effect only through this.
    invalidate();
}

void GridProxyModel::setColumnFilters(const QList<std::pair<int, ColumnFilter>>& filters)
{
    m_filters = filters;
    invalidateFilter();
}

bool GridProxyModel::matches(const QVariant& value, const FilterCondition& c)
{
    const bool valueNull = isNullCell(value);
    const bool wantedNull = isNullCell(c.value);
    // The first switch settles the operators that can accept a NULL. Comparing with a NULL operand
    // turns Equal into "is null" and NotEqual into "is not null", but a NULL cell is not unequal
    // to 5: that gives false.
    switch (c.op) {
    case FilterOperator::IsNull:
        return valueNull;
    case FilterOperator::IsNotNull:
        return !valueNull;
    case FilterOperator::Equal:
        if (wantedNull)
            return valueNull;
        return !valueNull && compareForFilter(value, c.value) == 0;
    case FilterOperator::NotEqual:
        if (wantedNull)
            return !valueNull;
        return !valueNull && compareForFilter(value, c.value) != 0;
    default:
        break;
    }
    if (valueNull || wantedNull)
        return false; // comparisons with NULL are never true on the server either
    switch (c.op) {
    case FilterOperator::Less:
        return compareForFilter(value, c.value) < 0;
    case FilterOperator::LessOrEqual:
        return compareForFilter(value, c.value) <= 0;
    case FilterOperator::Greater:
        return compareForFilter(value, c.value) > 0;
    case FilterOperator::GreaterOrEqual:
        return compareForFilter(value, c.value) >= 0;
    case FilterOperator::Like:
        return likeMatches(value.toString(), c.value.toString());
    case FilterOperator::NotLike:
        return !likeMatches(value.toString(), c.value.toString());
    default:
        return false;
    }
}

bool GridProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QAbstractItemModel* source = sourceModel();
    // The first column that differs decides. With A ascending and B descending, the rows (1, 2)
    // and (1, 5) tie on A; on B the result is -1, which descending turns into false, so (1, 5)
    // comes first.
    for (const auto& [column, order] : m_sort) {
        const int c = compareValues(source->index(left.row(), column).data(Qt::EditRole),
                                    source->index(right.row(), column).data(Qt::EditRole));
        if (c != 0)
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return left.row() < right.row(); // equal rows keep the server's order
}

bool GridProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* source = sourceModel();
    for (const auto& [column, filter] : m_filters) {
        // Without this skip, an empty list with matchAny set would reject every row, because any
        // starts as false.
        if (filter.conditions.isEmpty())
            continue;
        const QVariant value = source->index(sourceRow, column, sourceParent).data(Qt::EditRole);
        bool any = false, all = true;
        for (const FilterCondition& c : filter.conditions) {
            const bool m = matches(value, c);
            any = any || m;
            all = all && m;
        }
        if (!(filter.matchAny ? any : all))
            return false;
    }
    return true;
}

} // namespace calvenor::sqledit
