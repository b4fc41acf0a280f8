/*
 * Imports rows from a workbook that stays in memory for the whole run. Preparing loads the file
 * and turns the map lines into range maps, opening sets the last row, each row then takes one
 * value per mapped column, and finishing frees everything. The map names and the range maps are
 * filled in step, so one line number serves both. The lookup from columns to lines is built at the
 * first row and reused after that.
 */
#include "import/readers/xls/XlsImporter.h"

#include "import/ImportTexts.h"

#include "platform/IniFile.h"

namespace calvenor::importer {

namespace {
const QString options = QStringLiteral("XLS_OPTIONS");
}

XlsImporter::XlsImporter(QObject* parent) : Importer(parent) {}

XlsImporter::~XlsImporter() = default;

void XlsImporter::release()
{
    // The maps were built on the workbook, so they go before it.
    m_maps.reset();
    m_workbook.reset();
    m_mapNames.clear();
    m_columnLines.clear();
}

void XlsImporter::prepareImport()
{
    // The names are appended below, so those of an earlier run must go first or line numbers would
    // no longer match the new maps.
    release();
    try {
        m_workbook = std::make_unique<xls::Workbook>();
        m_workbook->open(fileName());
        m_maps = std::make_unique<xls::RangeMaps>(*m_workbook, qMax(0, skipFirstRows()),
                                                  qMax(0, m_skipFirstCols));
        for (const QString& line : map()) {
            m_mapNames.append(mapName(line).trimmed());
            m_maps->add(mapValue(line));
        }
    } catch (...) {
        release();
        throw;
    }
    setTotalRows(m_importRange == RangeRows::Longest ? m_maps->longest() : m_maps->shortest());
    Importer::prepareImport();
}

void XlsImporter::openSource()
{
    const int rows = m_importRange == RangeRows::Longest ? m_maps->longest() : m_maps->shortest();
    m_last = rows - 1;
    // A limit of 0 or less means no limit. With 100 rows and a limit of 10, m_last drops from 99
    // to 9; with no rows it is -1 and the run ends at once.
    if (importRecCount() > 0)
        m_last = qMin(m_last, importRecCount() - 1);
    m_current = 0;
    m_columnLines.clear();
}

namespace {

// Empties a value; a text no one else holds keeps its room for the next row's value.
void emptyKeepingRoom(QString& value)
{
    if (value.isEmpty())
        return;
    // Only a buffer of its own is worth keeping; a shared one is just let go.
    if (value.isDetached())
        value.resize(0);
    else
        value.clear();
}

// Takes blanks and control characters off both ends, in place.
void trimControlsInPlace(QString& value)
{
    if (value.isEmpty())
        return;
    const QStringView kept = trimmedControlsView(value);
    const qsizetype begin = kept.data() - value.constData();
    const qsizetype end = begin + kept.size();
    // The tail is cut first because both positions count from the old start: "  ab " gives 2 and
    // 4, is cut to "  ab", then loses its first 2 characters.
    if (end < value.size())
        value.truncate(end);
    if (begin > 0)
        value.remove(0, begin);
}

} // namespace

void XlsImporter::fillRow()
{
    ImportRow& row = importRow();
    const int count = row.count();
    if (count == 0)
        return;
    ImportColumn* columns = &row[0]; // the row's columns side by side, asked for once
    // Each value is written into the text the row already holds, without a text of its own.
    for (int i = 0; i < count; ++i) {
        // This needs a pass of its own: the loop further down may write into a column other than
        // the one it stands on, and clearing there could wipe a value already read.
        emptyKeepingRoom(columns[i].value);
        columns[i].isNull = false;
        columns[i].kind = ValueKind::Text;
    }
    // Which map line feeds each column, worked out once per run (the columns stay).
    if (m_columnLines.size() != size_t(count)) {
        // openSource empties m_columnLines, so the sizes differ at the first row of a run.
        m_lineTargets.clear();
        for (const QString& name : std::as_const(m_mapNames))
            m_lineTargets.push_back(row.mapIndexOf(name));
        m_columnLines.assign(size_t(count), -1);
        // The first line naming a column wins, ignoring case.
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < m_mapNames.size() && m_columnLines[size_t(i)] < 0; ++k)
                if (m_mapNames[k].compare(columns[i].name, Qt::CaseInsensitive) == 0)
                    m_columnLines[size_t(i)] = k;
    }
    const bool userDefined = importDestination() == DestinationKind::UserDefined;
    const int n = m_current + 1;
    for (int i = 0; i < count; ++i) {
        ImportColumn& column = columns[i];
        const int line = m_columnLines[size_t(i)];
        if (line >= 0 && (column.columnIndex >= 0 || userDefined)) {
            const int target = m_lineTargets[size_t(line)];
            if (target >= 0 && target < count) {
                ImportColumn& into = columns[target];
                // appendValue adds to the text, so a target already fed in this row is emptied
                // again and the later value replaces the earlier.
                emptyKeepingRoom(into.value);
                const std::optional<ValueKind> kind = m_maps->appendValue(line, n, into.value);
                into.isNull = !kind;
                into.kind = kind.value_or(ValueKind::Text);
                trimControlsInPlace(into.value);
            }
        }
        if (column.formatIndex >= 0)
            applyFieldFormat(column);
    }
}

void XlsImporter::finishImport()
{
    // The workbook is freed even when the base class throws.
    try {
        Importer::finishImport();
    } catch (...) {
        release();
        throw;
    }
    release();
}

void XlsImporter::writeTemplate(IniFile& ini)
{
    Importer::writeTemplate(ini);
    ini.writeInteger(options, QStringLiteral("SkipCols"), m_skipFirstCols);
    ini.writeInteger(options, QStringLiteral("SkipRows"), skipFirstRows());
}

void XlsImporter::readTemplate(IniFile& ini)
{
    Importer::readTemplate(ini);
    m_skipFirstCols = ini.readInteger(options, QStringLiteral("SkipCols"), m_skipFirstCols);
    setSkipFirstRows(ini.readInteger(options, QStringLiteral("SkipRows"), skipFirstRows()));
}

} // namespace calvenor::importer
