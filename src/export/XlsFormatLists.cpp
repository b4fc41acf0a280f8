/*
 * Keeps the formats of three row lists plus one format held by pointer, and turns selections and
 * edits into changes of them. Data comes in through setColumns, setOptions and assignData and
 * leaves through applyTo. The selection state of each list yields its current row, and
 * currentFormat follows from that. An edit changes the current format first and then the other
 * selected ones. Row numbers index the lists directly, so code that refills or reorders a list has
 * to settle the current row anew.
 */
#include "export/XlsFormatLists.h"

namespace calvenor::exporter {

XlsBorder& xlsBorder(XlsFormat& format, XlsBorderSide side)
{
    switch (side) {
    case XlsBorderSide::Top:
        return format.borders.top;
    case XlsBorderSide::Bottom:
        return format.borders.bottom;
    case XlsBorderSide::Left:
        return format.borders.left;
    case XlsBorderSide::Right:
        break;
    }
    return format.borders.right;
}

const XlsBorder& xlsBorder(const XlsFormat& format, XlsBorderSide side)
{
    return xlsBorder(const_cast<XlsFormat&>(format), side);
}

void XlsFormatLists::setColumns(const QStringList& names, const QList<bool>& blobs,
                                const TxlsFieldFormats& given)
{
    m_fields.clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        FieldRow row;
        row.caption = names[i];
        // `blobs` may be shorter than `names`; a column without a flag counts as not BLOB.
        row.isBlob = i < blobs.size() && blobs[i];
        row.exported = !row.isBlob;
        // The first entry with the name wins, in any case. Without a match the row keeps a new
        // format.
        for (const XlsFieldFormat& f : given)
            if (f.fieldName.compare(names[i], Qt::CaseInsensitive) == 0) {
                row.format.assignField(f);
                break;
            }
        // assignField brought the given field name along, perhaps in another case; the column's
        // own spelling replaces it.
        row.format.fieldName = names[i];
        m_fields.append(row);
    }
    // The new rows are all unselected, so no index into the old ones may survive.
    m_fieldCurrent = -1;
}

void XlsFormatLists::setOptions(const XlsOptions& options)
{
    // The indices follow optionCaption, kCaptionRow and kHyperlinkRow, and applyTo reads them back
    // in the same order. dataFormat has no row here.
    m_options[0].assign(options.headerFormat);
    m_options[1].assign(options.captionsFormat);
    m_options[2].assign(options.aggregateFormat);
    m_options[3].assign(options.footerFormat);
    m_options[4].assign(options.hyperlinkFormat);
}

void XlsFormatLists::assignData(const XlsOptions& options, const TxlsFieldFormats& fieldFormats,
                                const TxlsFormats& stripStyles)
{
    setOptions(options);
    for (FieldRow& row : m_fields) {
        // Starting from a new format drops what the row held before, so a field missing in
        // `fieldFormats` falls back to the defaults.
        XlsFieldFormat f;
        for (const XlsFieldFormat& given : fieldFormats)
            if (given.fieldName.compare(row.caption, Qt::CaseInsensitive) == 0) {
                f.assignField(given);
                break;
            }
        f.fieldName = row.caption;
        row.format = f;
    }
    if (stripStyles.size() != m_styles.rows().size()) {
        m_styles.setRows(stripStyles);
        return;
    }
    // With an equal count the styles are matched by position and only the style of a row is
    // exchanged, so its selection stays.
    for (int i = 0; i < stripStyles.size(); ++i)
        m_styles.row(i).style = stripStyles[i];
}

QString XlsFormatLists::optionCaption(int row)
{
    static const char* const names[] = {"HEADER", "CAPTION", "AGGREGATE", "FOOTER", "HYPERLINK"};
    return row >= 0 && row < kOptionCount ? QLatin1String(names[row]) : QString();
}

int XlsFormatLists::rowCount(List list) const
{
    if (list == Cell)
        return m_cell ? 1 : 0;
    switch (list) {
    case Fields:
        return int(m_fields.size());
    case Options:
        return kOptionCount;
    case Styles:
    case Cell:
        break;
    }
    return int(m_styles.rows().size());
}

QString XlsFormatLists::caption(List list, int row) const
{
    if (list == Cell)
        return QString();
    switch (list) {
    case Fields:
        return m_fields[row].caption;
    case Options:
        return optionCaption(row);
    case Styles:
    case Cell:
        break;
    }
    return m_styles.rows()[row].caption;
}

// There is no range check: `row` must lie below rowCount(list), and Cell needs a format set. The
// reference points into the list, so it ends when the list is refilled.
XlsFormat& XlsFormatLists::format(List list, int row)
{
    if (list == Cell)
        return *m_cell;
    switch (list) {
    case Fields:
        return m_fields[row].format;
    case Options:
        return m_options[size_t(row)];
    case Styles:
    case Cell:
        break;
    }
    return m_styles.row(row).style;
}

const XlsFormat& XlsFormatLists::format(List list, int row) const
{
    return const_cast<XlsFormatLists*>(this)->format(list, row);
}

bool XlsFormatLists::isSelected(List list, int row) const
{
    // Rows out of range, -1 included, give false. currentRow relies on this when m_fieldCurrent is
    // -1.
    if (row < 0 || row >= rowCount(list))
        return false;
    if (list == Cell)
        return true;
    switch (list) {
    case Fields:
        return m_fields[row].selected;
    case Options:
        return row == m_optionSelected;
    case Styles:
    case Cell:
        break;
    }
    return m_styles.rows()[row].selected;
}

QList<int> XlsFormatLists::selectedRows(List list) const
{
    QList<int> out;
    for (int r = 0; r < rowCount(list); ++r)
        if (isSelected(list, r))
            out << r;
    return out;
}

void XlsFormatLists::setSelected(List list, int row, bool selected)
{
    if (row < 0 || row >= rowCount(list) || list == Cell)
        return;
    // Options and Styles have one selected row at most, so selecting replaces the former row, and
    // deselecting a row that is not selected changes nothing.
    if (list != Fields) {
        if (selected) {
            selectOnly(list, row);
        } else if (isSelected(list, row)) {
            selectOnly(list, -1);
        }
        return;
    }
    m_fields[row].selected = selected;
    if (selected) {
        m_fieldCurrent = row;
    } else if (row == m_fieldCurrent || !isSelected(Fields, m_fieldCurrent)) {
        // With rows 1, 3 and 5 selected and 5 current, deselecting 3 leaves 5 current, while
        // deselecting 5 makes 1 current.
        const QList<int> rows = selectedRows(Fields);
        m_fieldCurrent = rows.isEmpty() ? -1 : rows.first();
    }
}

void XlsFormatLists::selectOnly(List list, int row)
{
    // A row past the end clears the selection just as -1 does, since no row number equals -1.
    if (row >= rowCount(list))
        row = -1;
    switch (list) {
    case Cell:
        break;
    case Fields:
        for (int r = 0; r < m_fields.size(); ++r)
            m_fields[r].selected = r == row;
        m_fieldCurrent = row;
        break;
    case Options:
        m_optionSelected = row;
        break;
    case Styles:
        m_styles.selectOnly(row);
        break;
    }
}

int XlsFormatLists::currentRow(List list) const
{
    if (list == Cell)
        return m_cell ? 0 : -1;
    switch (list) {
    case Fields:
        return isSelected(Fields, m_fieldCurrent) ? m_fieldCurrent : -1;
    case Options:
        return m_optionSelected;
    case Styles:
    case Cell:
        break;
    }
    const int f = m_styles.focused();
    // The focus of the strip list may rest on an unselected row, which does not count as current.
    return isSelected(Styles, f) ? f : -1;
}

int XlsFormatLists::currentRow() const
{
    return currentRow(m_list);
}

// The pointer leads into the current list; do not keep it across setColumns, assignData or
// updateFieldRows.
XlsFormat* XlsFormatLists::currentFormat()
{
    const int row = currentRow();
    return row >= 0 ? &format(m_list, row) : nullptr;
}

const XlsFormat* XlsFormatLists::currentFormat() const
{
    return const_cast<XlsFormatLists*>(this)->currentFormat();
}

std::optional<XlsAggregate> XlsFormatLists::currentAggregate() const
{
    const int row = currentRow();
    if (m_list != Fields || row < 0)
        return std::nullopt;
    return m_fields[row].format.aggregate;
}

std::optional<QString> XlsFormatLists::sharedFontName() const
{
    const XlsFormat* cur = currentFormat();
    if (!cur)
        return std::nullopt;
    // Names that differ only in case count as one font, which `shared` with its == would not
    // accept. The current row's spelling is returned.
    for (int r : selectedRows(m_list))
        if (format(m_list, r).font.name.compare(cur->font.name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
    return cur->font.name;
}

std::optional<XlsAggregate> XlsFormatLists::sharedAggregate() const
{
    const std::optional<XlsAggregate> cur = currentAggregate();
    if (!cur)
        return std::nullopt;
    for (int r : selectedRows(Fields))
        if (m_fields[r].format.aggregate != *cur)
            return std::nullopt;
    return cur;
}

void XlsFormatLists::hyperlinkChanged()
{
    if (m_list == Options && m_optionSelected == kHyperlinkRow && onHyperlinkFormat)
        onHyperlinkFormat(m_options[kHyperlinkRow]);
}

void XlsFormatLists::edit(const std::function<void(XlsFormat&)>& change)
{
    XlsFormat* cur = currentFormat();
    if (!cur)
        return;
    change(*cur);
    const int current = currentRow();
    // The current row already has the change; skipping it makes `change` run once per format.
    for (int r : selectedRows(m_list))
        if (r != current)
            change(format(m_list, r));
    hyperlinkChanged();
}

void XlsFormatLists::setFontSizeText(const QString& text)
{
    // " 12 " gives 12, while an empty text or "12.5" is no integer and gives 10.
    bool ok = false;
    int size = text.trimmed().toInt(&ok);
    if (!ok)
        size = 10;
    edit([size](XlsFormat& f) { f.font.size = size; });
}

void XlsFormatLists::toggleBorder(XlsBorderSide side, bool down)
{
    const XlsFormat* cur = currentFormat();
    if (!cur)
        return;
    // The style is settled once from the current row and then written everywhere, so differing
    // rows end alike: with None on the current row and Thick on another, pressing down gives Thin
    // on both. Pressing down on a current border that has a style gives None.
    const XlsBorderStyle style = down && xlsBorder(*cur, side).style == XlsBorderStyle::None
                                     ? XlsBorderStyle::Thin
                                     : XlsBorderStyle::None;
    edit([side, style](XlsFormat& f) { xlsBorder(f, side).style = style; });
}

void XlsFormatLists::setFillBackground(XlsColor color)
{
    XlsFormat* cur = currentFormat();
    if (!cur)
        return;
    edit([color](XlsFormat& f) { f.fill.background = color; });
    // The first edit left the pattern alone, so `cur` still shows the former one. The current row
    // alone decides, and Solid then goes into each selected row.
    if (color != clrWhite && cur->fill.pattern == XlsPattern::None)
        edit([](XlsFormat& f) { f.fill.pattern = XlsPattern::Solid; });
}

void XlsFormatLists::setPattern(XlsPattern pattern)
{
    XlsFormat* cur = currentFormat();
    if (!cur)
        return;
    edit([pattern](XlsFormat& f) { f.fill.pattern = pattern; });
    // The counterpart of setFillBackground. Both write through edit instead of calling each other,
    // so neither sets off the other.
    if (pattern == XlsPattern::None && cur->fill.background != clrWhite)
        edit([](XlsFormat& f) { f.fill.background = clrWhite; });
}

void XlsFormatLists::setAggregate(XlsAggregate aggregate)
{
    if (m_list != Fields || currentRow() < 0)
        return;
    // The aggregate belongs to the field format and not to the XlsFormat that edit hands out, so
    // the rows are written directly.
    for (int r : selectedRows(Fields))
        m_fields[r].format.aggregate = aggregate;
}

void XlsFormatLists::resetRow(List list, int row)
{
    XlsFormat& f = format(list, row);
    f.reset();
    // Aggregate and width exist only in field rows, outside the common format that `f` refers to.
    if (list == Fields) {
        m_fields[row].format.aggregate = XlsAggregate::None;
        m_fields[row].format.width = 0;
    }
    // Bold belongs to the defaults of the caption row, so it has to follow the reset.
    if (list == Options && row == kCaptionRow)
        f.font.bold = true;
}

void XlsFormatLists::resetItem()
{
    if (currentRow() < 0)
        return;
    for (int r : selectedRows(m_list))
        resetRow(m_list, r);
    hyperlinkChanged();
}

void XlsFormatLists::resetAll()
{
    if (rowCount(m_list) == 0)
        return;
    const int former = currentRow();
    for (int r = 0; r < rowCount(m_list); ++r)
        resetRow(m_list, r);
    // This leaves one row selected even after a multiple selection: the former current row, or the
    // first when there was none.
    selectOnly(m_list, former >= 0 ? former : 0);
    // The hyperlink row was reset whichever row is selected; hyperlinkChanged depends on the
    // selection and could miss it.
    if (m_list == Options && onHyperlinkFormat)
        onHyperlinkFormat(m_options[kHyperlinkRow]);
}

void XlsFormatLists::resetAllLists()
{
    // Cell is left out, so the format set by setCellFormat keeps its look.
    for (List list : {Fields, Options, Styles})
        for (int r = 0; r < rowCount(list); ++r)
            resetRow(list, r);
    if (onHyperlinkFormat)
        onHyperlinkFormat(m_options[kHyperlinkRow]);
}

void XlsFormatLists::updateFieldRows(const QStringList& exported)
{
    const int current = currentRow(Fields);
    const QString currentCaption = current >= 0 ? m_fields[current].caption : QString();
    if (exported.isEmpty()) {
        for (FieldRow& row : m_fields)
            row.exported = !row.isBlob;
        return;
    }
    for (FieldRow& row : m_fields)
        row.exported = false;
    // k counts the rows already placed, and the search starts there, so a placed row is not taken
    // twice and the rest keep their order. With rows A, B, C, D and C, A exported, C moves from 2
    // to 0, giving C, A, B, D; then A is found at 1 and stays, and k becomes 2. A name without a
    // row moves nothing.
    int k = 0;
    for (const QString& name : exported) {
        for (int r = k; r < m_fields.size(); ++r) {
            if (m_fields[r].caption.compare(name, Qt::CaseInsensitive) == 0) {
                m_fields[r].exported = true;
                m_fields.move(r, k++);
                break;
            }
        }
    }
    // The selected flags moved with their rows. The first selected row is taken to begin with and
    // gives way to the row with the former current caption when that comes later.
    m_fieldCurrent = -1;
    for (int r = 0; r < m_fields.size(); ++r)
        if (m_fields[r].selected && (m_fieldCurrent < 0 || m_fields[r].caption == currentCaption))
            m_fieldCurrent = r;
}

void XlsFormatLists::applyTo(XlsOptions& options, TxlsFieldFormats& fieldFormats,
                             TxlsFormats& stripStyles) const
{
    options.headerFormat.assign(m_options[0]);
    options.captionsFormat.assign(m_options[1]);
    options.aggregateFormat.assign(m_options[2]);
    options.footerFormat.assign(m_options[3]);
    options.hyperlinkFormat.assign(m_options[4]);
    fieldFormats.clear();
    for (const FieldRow& row : m_fields) {
        const XlsFieldFormat& f = row.format;
        // A row left out here gets a new format again in setColumns and assignData, so skipping it
        // loses nothing.
        if (!f.isDefaultFormat() || f.aggregate != XlsAggregate::None || f.width > 0)
            fieldFormats.append(f);
    }
    stripStyles = m_styles.styles();
}

} // namespace calvenor::exporter
