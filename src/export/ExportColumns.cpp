/*
 * Works out the list of columns that an export run writes. build takes the requested fields, or
 * the source's own columns when none are requested, asks the source to describe each one, and lays
 * the per-column settings over that description. The steps depend on each other: the column type
 * is settled first, because the default format, alignment, SQL type and length all follow from it.
 * The remaining methods of the class work on the finished list.
 */
#include "export/ExportColumns.h"

#include "export/ColumnSettings.h"
#include "export/ExportFormats.h"
#include "export/ExportSource.h"
#include "export/NameValueList.h"

namespace calvenor::exporter {

namespace {

// Used where the source gives no SQL type of its own; text columns go through sqlTypeOfString with
// their width.
QString sqlTypeOfColType(ColumnType type, int width)
{
    switch (type) {
    case ColumnType::Float:
    case ColumnType::Currency:
        return QStringLiteral("DOUBLE PRECISION");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::Time:
        return QStringLiteral("TIME");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::String:
        return sqlTypeOfString(width);
    case ColumnType::Integer:
    case ColumnType::Boolean:
        return QStringLiteral("INTEGER");
    case ColumnType::Bigint:
        return QStringLiteral("BIGINT");
    case ColumnType::Unknown:
        // Leaves the switch, so an unknown type ends as LONGTEXT.
        break;
    }
    return QStringLiteral("LONGTEXT");
}

// Takes the whole trimmed text as one number: " 12 " gives 12, while "12px" or an empty text gives
// 0.
int leadingInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

void ExportColumns::build(const ColumnSettings& s, bool allowBlobs)
{
    m_items.clear();
    ExportSource* src = s.source;
    if (!src)
        return;
    const ExportFormats defaults;
    const ExportFormats& formats = s.formats ? *s.formats : defaults;
    const bool listed = !s.exportedFields.isEmpty();
    // Requested fields set both the choice and the order; otherwise the source's order holds.
    const int n = listed ? int(s.exportedFields.size()) : src->columnCount();
    for (int i = 0; i < n; ++i) {
        int index = -1;
        if (listed)
            index = src->findColumn(s.exportedFields[i], s.onlyVisibleFields);
        else if (src->acceptsColumn(i, allowBlobs, s.onlyVisibleFields))
            index = i;
        // Unknown names and refused columns are skipped, so a position in the list can differ from
        // columnIndex.
        if (index < 0)
            continue;
        const SourceColumn sc = src->describeColumn(index, s.captionRow);
        ExportColumn c;
        c.columnIndex = index;
        c.name = sc.name;
        c.colType = sc.colType;
        // The guessed type replaces the described one; without a sample text it is Integer.
        if (sc.guessType && s.autoCalcStrType) {
            c.colType = sc.sampleText ? colTypeOfText(*sc.sampleText, formats.booleanTrue(),
                                                      formats.booleanFalse(), s.locale)
                                      : ColumnType::Integer;
        }
        // A name present in the list wins even when its value is empty.
        c.caption = listHasName(s.captions, c.name) ? listValue(s.captions, c.name) : sc.caption;
        c.width = listHasName(s.columnsWidth, c.name)
                      ? leadingInt(listValue(s.columnsWidth, c.name))
                      : sc.width;
        c.format = formats.formatOf(c.colType);
        const QString userFormat = listValue(s.userFormats, c.name);
        if (!userFormat.isEmpty())
            c.format = userFormat;
        // Only the first letter counts: "center" gives Center, "r" gives Right, anything else
        // Left.
        if (listHasName(s.columnsAlign, c.name)) {
            const QString a = listValue(s.columnsAlign, c.name).trimmed().toUpper();
            c.align = a.startsWith(QLatin1Char('C'))   ? ColumnAlignment::Center
                      : a.startsWith(QLatin1Char('R')) ? ColumnAlignment::Right
                                                       : ColumnAlignment::Left;
        } else if (c.isNumeric()) {
            c.align = ColumnAlignment::Right;
        } else if (c.colType == ColumnType::Boolean) {
            c.align = ColumnAlignment::Center;
        }
        c.sqlType = sc.sqlType.isEmpty() ? sqlTypeOfColType(c.colType, c.width) : sc.sqlType;
        if (c.isString()) {
            if (sc.lengthFromSettings) {
                bool ok = false;
                const int len = listValue(s.columnsLength, c.name).trimmed().toInt(&ok);
                c.length = ok ? len : 255;
            } else {
                // Capped at 255: a size of 40 stays 40, 1000 becomes 255.
                c.length = qMin(255, sc.size);
            }
        }
        c.isBlob = sc.isBlob;
        c.isMemo = sc.isMemo;
        c.isBinary = sc.isBinary;
        c.isVisible = sc.isVisible;
        m_items.append(std::move(c));
    }
}

int ExportColumns::indexOf(const QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ExportColumns::hasBlob() const
{
    for (const ExportColumn& c : m_items) {
        if (c.isBlob)
            return true;
    }
    return false;
}

void ExportColumns::resetWriterSlots()
{
    for (ExportColumn& c : m_items)
        c.writerSlot = 0;
}

} // namespace calvenor::exporter
