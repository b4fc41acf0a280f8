/*
 * Keeps the rows of two style lists, one for Excel and one for RTF, and exchanges them with style
 * files. Callers fill a list with setRows or load, edit it with the add, remove and move calls,
 * then read it back with styles or write it with save. The Excel list marks the selection in its
 * rows and keeps a separate focused index for the moves, while the RTF list has one index for
 * both. Captions name positions, so a move exchanges styles and leaves captions in place.
 */
#include "export/StripStyleList.h"

#include "platform/IniFile.h"

namespace calvenor::exporter {

namespace {

QString itemCaption(qsizetype n)
{
    return QStringLiteral("ITEM_%1").arg(n);
}

// Empties the file object before a save, since load takes in each section with the right prefix:
// three styles saved over a file of five would otherwise come back with two old ones.
void eraseAll(IniFile& ini)
{
    for (const QString& s : ini.sections())
        ini.eraseSection(s);
}

} // namespace

void XlsStripStyleList::setRows(const QList<XlsFormat>& styles)
{
    m_rows.clear();
    for (const XlsFormat& f : styles)
        m_rows.append({itemCaption(m_rows.size() + 1), f, false, false});
    selectOnly(m_rows.isEmpty() ? -1 : 0);
}

QList<XlsFormat> XlsStripStyleList::styles() const
{
    QList<XlsFormat> out;
    for (const Row& r : m_rows)
        out.append(r.style);
    return out;
}

void XlsStripStyleList::selectOnly(int index)
{
    // An index of -1, or one past the end, matches no row, so the loop also clears the old
    // selection.
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].selected = i == index;
    m_focused = index >= 0 && index < m_rows.size() ? index : -1;
}

void XlsStripStyleList::setSelected(int index, bool selected)
{
    if (index >= 0 && index < m_rows.size())
        m_rows[index].selected = selected;
}

void XlsStripStyleList::add()
{
    // The row keeps a plain XlsFormat, so the field format's own members are not stored; the added
    // flag is what later makes save write an aggregate.
    XlsFieldFormat fresh;
    m_rows.append({itemCaption(m_rows.size() + 1), fresh, false, true});
    selectOnly(int(m_rows.size() - 1));
}

void XlsStripStyleList::removeSelected()
{
    if (!canDelete())
        return;
    // Taken before the removal because indexes shift. With five rows, rows 1 and 3 selected and
    // the focus on 3, three rows remain and qMin(3, 2) selects the last one. Without a focus the
    // new last row is selected.
    const int remembered = m_focused >= 0 ? m_focused : int(m_rows.size() - 1);
    // Runs from the end so that a removal does not shift the rows still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i)
        if (m_rows[i].selected)
            m_rows.removeAt(i);
    selectOnly(m_rows.isEmpty() ? -1 : qMin(remembered, int(m_rows.size() - 1)));
    renumber();
}

// Both indexes must be in range, which the canMove checks see to. The focus follows the moved
// style to b.
void XlsStripStyleList::exchange(int a, int b)
{
    std::swap(m_rows[a].style, m_rows[b].style);
    std::swap(m_rows[a].selected, m_rows[b].selected);
    std::swap(m_rows[a].added, m_rows[b].added);
    m_focused = b;
}

void XlsStripStyleList::moveUp()
{
    if (canMoveUp())
        exchange(m_focused, m_focused - 1);
}

void XlsStripStyleList::moveDown()
{
    if (canMoveDown())
        exchange(m_focused, m_focused + 1);
}

void XlsStripStyleList::renumber()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].caption = itemCaption(i + 1);
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].selected) {
            m_focused = int(i);
            break;
        }
}

bool XlsStripStyleList::canDelete() const
{
    for (const Row& r : m_rows)
        if (r.selected)
            return true;
    return false;
}

bool XlsStripStyleList::canMoveUp() const
{
    // setFocused stores its index unchecked, so the range is tested here.
    return m_focused > 0 && m_focused < m_rows.size() && m_rows.size() > 1;
}

bool XlsStripStyleList::canMoveDown() const
{
    return m_focused >= 0 && m_focused < m_rows.size() - 1;
}

void XlsStripStyleList::save(const QString& path) const
{
    IniFile ini(path);
    eraseAll(ini);
    for (qsizetype n = 0; n < m_rows.size(); ++n) {
        const QString section = QStringLiteral("XLS_STYLE_%1").arg(n);
        m_rows[n].style.saveToIni(ini, section);
        if (m_rows[n].added)
            ini.writeInteger(section, QStringLiteral("Aggregate"), 0);
    }
    ini.save();
}

void XlsStripStyleList::load(const QString& path)
{
    const IniFile ini(path);
    m_rows.clear();
    m_focused = -1;
    const QString prefix = QStringLiteral("XLS_STYLE_");
    for (const QString& s : ini.sections()) {
        // The caption takes the section's own suffix, so "XLS_STYLE_0" shows as "ITEM_0" until
        // renumber is called.
        if (s.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        Row row{QStringLiteral("ITEM_") + s.mid(prefix.size()), XlsFormat(), false, false};
        row.style.loadFromIni(ini, s);
        m_rows.append(row);
    }
    if (!m_rows.isEmpty())
        selectOnly(0);
}

void RtfStripStyleList::setRows(const QList<RtfStyle>& styles)
{
    m_rows.clear();
    for (const RtfStyle& s : styles)
        m_rows.append({itemCaption(m_rows.size() + 1), s, false, false});
    m_selected = m_rows.isEmpty() ? -1 : 0;
}

QList<RtfStyle> RtfStripStyleList::styles() const
{
    QList<RtfStyle> out;
    for (const Row& r : m_rows)
        out.append(r.style);
    return out;
}

void RtfStripStyleList::add()
{
    m_rows.append({itemCaption(m_rows.size() + 1), RtfStyle(), false, true});
    m_selected = int(m_rows.size() - 1);
}

void RtfStripStyleList::remove()
{
    if (m_selected < 0)
        return;
    m_rows.removeAt(m_selected);
    // m_selected still holds the removed position, where the following row now stands; qMin steps
    // back when the last row was removed.
    m_selected = m_rows.isEmpty() ? -1 : qMin(m_selected, int(m_rows.size() - 1));
    renumber();
}

void RtfStripStyleList::moveUp()
{
    if (!canMoveUp())
        return;
    std::swap(m_rows[m_selected].style, m_rows[m_selected - 1].style);
    --m_selected;
}

void RtfStripStyleList::moveDown()
{
    if (!canMoveDown())
        return;
    std::swap(m_rows[m_selected].style, m_rows[m_selected + 1].style);
    ++m_selected;
}

void RtfStripStyleList::renumber()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i].caption = itemCaption(i + 1);
}

void RtfStripStyleList::save(const QString& path) const
{
    IniFile ini(path);
    eraseAll(ini);
    for (qsizetype n = 0; n < m_rows.size(); ++n)
        m_rows[n].style.saveToIni(ini, QStringLiteral("RTF_STRIP_STYLE_%1").arg(n));
    ini.save();
}

void RtfStripStyleList::load(const QString& path)
{
    const IniFile ini(path);
    m_rows.clear();
    const QString prefix = QStringLiteral("RTF_STRIP_STYLE_");
    for (const QString& s : ini.sections()) {
        if (s.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        Row row{QStringLiteral("ITEM_") + s.mid(prefix.size()), RtfStyle(), false, false};
        row.style.loadFromIni(ini, s);
        m_rows.append(row);
    }
    m_selected = m_rows.isEmpty() ? -1 : 0;
}

} // namespace calvenor::exporter
