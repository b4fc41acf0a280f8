/*
 * Drives an export run over the source that m_exportSource selects. exportLoop() checks the
 * source, lets startExport() build the columns, may pre-scan widths, writes captions, skips
 * records and then exports rows, either fetched into m_row or handed over directly by
 * readForward(). Once startExport() has succeeded, finishExport() follows on success, abort and
 * failure alike. m_recordCounter counts within one phase and is reset between them, while
 * m_aborted and m_progress carry the run's state across all of them. runWithWriter() wraps the
 * loop in the life of a writer and its last flush.
 */
#include "export/Exporter.h"

#include "export/CallbackSource.h"
#include "export/ColumnSettings.h"
#include "export/DataSetSource.h"
#include "export/ExportTexts.h"
#include "export/ExportWriter.h"
#include "export/ExporterSettings.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/TextTable.h"

#include <ctime>

namespace calvenor::exporter {

namespace {

// Milliseconds of a monotonic clock with a few milliseconds' resolution, cheap to read.
qint64 coarseMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// --- the exporter -------------------------------------------------------------------------

Exporter::Exporter(QObject* parent)
    : QObject(parent), m_dataSetSource(std::make_unique<DataSetSource>())
{
    setLocale(QLocale());
}

Exporter::~Exporter() = default;

db::Query* Exporter::dataSet() const
{
    return m_dataSetSource->query();
}

void Exporter::setDataSet(db::Query* query)
{
    m_dataSetSource->setQuery(query);
}

CallbackSource* Exporter::customSource() const
{
    return m_customSource;
}

void Exporter::setCustomSource(CallbackSource* source)
{
    m_customSource = source;
}

ExportSource* Exporter::source() const
{
    switch (m_exportSource) {
    case SourceKind::DataSet:
        // The source object exists even without a query, so it is reported as absent here;
        // checkSource() then says "not assigned" instead of asking an empty source.
        return m_dataSetSource->query() ? m_dataSetSource.get() : nullptr;
    case SourceKind::ListView:
        return m_listView;
    case SourceKind::DBGrid:
        return m_dbGrid;
    case SourceKind::StringGrid:
        return m_stringGrid;
    case SourceKind::Custom:
        return m_customSource;
    }
    return nullptr;
}

void Exporter::setLocale(const QLocale& locale)
{
    // The symbols and formats are derived from the locale and kept, so that formatting a cell does
    // not work them out again. All four have to change together, or numbers and dates would follow
    // different locales.
    m_locale = locale;
    m_numberSymbols = text::NumberSymbols::of(locale);
    m_dateSymbols = text::DateSymbols::of(locale);
    m_formats.setLocale(locale);
}

void Exporter::setProgressHandler(ProgressHandler handler, int intervalMs)
{
    m_progressHandler = std::move(handler);
    // An interval of 0, also the result of a negative one, holds no report back.
    m_progressInterval = qMax(0, intervalMs);
}

void Exporter::reportProgress(ExportProgress::State state, bool force)
{
    if (!m_progressHandler)
        return;
    // A coarse clock: it is read once a record, and the precise one costs more than the
    // record's cells on some machines (a virtual one reads its clock source each time).
    const qint64 now = m_clockStart >= 0 ? coarseMs() - m_clockStart : 0;
    // Only a forced report or a change of state gets through early. With an interval of 200 and
    // the last report at 1000, one at 1150 is held and one at 1200 passes. Nothing is lost by
    // holding one back, since the counters in m_progress run on and the next report carries the
    // totals.
    if (!force && state == m_progress.state && now - m_lastReport < m_progressInterval)
        return;
    m_progress.state = state;
    m_progress.elapsedMs = now;
    m_lastReport = now;
    m_progressHandler(m_progress);
}

void Exporter::checkSource() const
{
    const ExportSource* s = source();
    const QString name = sourceName(m_exportSource);
    // The order matters: the later questions need a source that exists, and the user gets the most
    // basic reason first.
    if (!s || !s->isAssigned())
        throw Error(exportText(ExportText::SourceNotAssigned, {name}));
    if (!s->isActive())
        throw Error(exportText(ExportText::SourceClosed, {name}));
    if (!m_exportEmpty && s->isEmpty())
        throw Error(exportText(ExportText::SourceEmpty, {name}));
}

void Exporter::buildColumns(ExportColumns& columns, bool allowBlobs) const
{
    ColumnSettings s;
    s.source = source();
    s.exportedFields = m_exportedFields;
    s.onlyVisibleFields = m_onlyVisibleFields;
    s.autoCalcStrType = m_autoCalcStrType;
    s.captionRow = m_captionRow;
    s.formats = &m_formats;
    s.locale = m_locale;
    s.userFormats = m_userFormats;
    s.columnsWidth = m_columnsWidth;
    s.captions = m_captions;
    s.columnsAlign = m_columnsAlign;
    s.columnsLength = m_columnsLength;
    columns.build(s, allowBlobs);
}

void Exporter::abortExport()
{
    m_aborted = true;
}

std::unique_ptr<ExportWriter> Exporter::createWriter(QIODevice* device)
{
    return std::make_unique<ExportWriter>(*this, device);
}

void Exporter::startExport()
{
    buildColumns(m_columns, false);
    m_row.clear();
    // Entry i of the row stands for column i. fetchRow() fills both by the same index, so the row
    // must be rebuilt whenever the columns are.
    for (int i = 0; i < m_columns.count(); ++i)
        m_row.add(m_columns[i].name, i);
    // Cleared before OnBeginExport fires, so that its handler can abort the run; an abort asked
    // for before this point has no effect.
    m_aborted = false;
    if (m_exportSource == SourceKind::ListView && source()) {
        const int n = source()->itemCount();
        // A negative count leaves both limits alone. With 10 items, a skip count of 20 becomes 10;
        // a record count of 0 means no limit and stays 0. The reduced values remain in the members
        // after the run.
        if (n >= 0) {
            m_skipRecCount = qMin(m_skipRecCount, n);
            if (m_exportRecCount > 0)
                m_exportRecCount = qMin(m_exportRecCount, n);
        }
    }
    if (m_onBeginExport)
        m_onBeginExport(*this);
    reportProgress(ExportProgress::State::Preparing, true);
}

void Exporter::finishExport()
{
    if (m_onEndExport)
        m_onEndExport(*this);
}

bool Exporter::sourceAtEnd()
{
    return source()->atEnd(m_skipRecCount, m_exportRecCount, m_recordCounter);
}

void Exporter::sourceNext()
{
    ++m_recordCounter;
    source()->next();
}

QString Exporter::captionText(int column) const
{
    return escapeText(m_columns[column].caption);
}

QString Exporter::escapeText(const QString& text) const
{
    return text;
}

QString Exporter::captionLine()
{
    QString line;
    for (int i = 0; i < m_columns.count(); ++i)
        line += captionText(i);
    return line;
}

QString Exporter::dataLine(bool formatted)
{
    QString line;
    for (int i = 0; i < m_row.count(); ++i)
        line += colValueText(i, formatted);
    return line;
}

void Exporter::fetchRow()
{
    ExportSource* src = source();
    // Works because m_recordCounter restarts at 0 after the skipped records: with 5 skipped, the
    // third row has counter 2 and record number 7, counted from 0.
    const int recNo = m_skipRecCount + m_recordCounter;
    const ExportColumns& columns = m_columns;
    const bool server = serverValues();
    for (int i = 0; i < columns.count(); ++i) {
        const ExportColumn& column = columns[i];
        QString text;
        // Values go on as they are, blanks and line breaks at either end included.
        const bool null = server ? src->readServerValue(column.columnIndex, recNo, text)
                                 : src->readValue(column.columnIndex, recNo, text);
        // The handler sees the source's text before any formatting and may replace it. The null
        // flag still comes from the source, so colValueText() writes the null string for a null
        // cell whatever the handler put in.
        if (m_onGetExportText)
            m_onGetExportText(*this, i, text);
        ExportCell& col = m_row[i];
        col.value = std::move(text);
        col.isNull = null;
    }
}

const QLocale* Exporter::sourceLocale() const
{
    const ExportSource* s = source();
    // A null result tells the callers that the source's text does not depend on a locale. Without
    // a source the exporter's own locale is given.
    return s && s->invariantText() ? nullptr : &m_locale;
}

QString Exporter::formatValue(const ExportColumn& column, const QString& raw, bool escape) const
{
    return formatValue(column, raw, escape, m_numberSymbols);
}

QString Exporter::formatValue(const ExportColumn& column, const QString& raw, bool escape,
                              const text::NumberSymbols& symbols) const
{
    QString text;
    switch (column.colType) {
    case ColumnType::Integer:
    case ColumnType::Bigint: {
        // Plain digits take the short way; text with a "." or text that formatPlain() declines is
        // parsed first. Text that is no integer is formatted as a default DecimalNumber, whereas
        // the floating types below throw.
        if (!raw.contains(QLatin1Char('.')) &&
            column.numberFormat().formatPlain(raw, symbols, text))
            break;
        const auto n = text::parseInteger(raw);
        text = column.numberFormat().format(n ? *n : text::DecimalNumber{}, symbols);
        break;
    }
    case ColumnType::Float:
    case ColumnType::Currency: {
        // The short way is closed to text in the user's locale, where the same characters can mean
        // another number: "1.234" is 1234 in German. Such text is read by the locale first, and by
        // parseDecimal() only if that fails.
        if (!sourceLocale() && column.numberFormat().formatPlain(raw, symbols, text))
            break;
        std::optional<text::DecimalNumber> n;
        if (const QLocale* loc = sourceLocale()) {
            bool ok = false;
            const double v = loc->toDouble(raw, &ok);
            if (ok)
                n = text::DecimalNumber::fromDouble(v);
        }
        if (!n)
            n = text::parseDecimal(raw);
        if (!n)
            throw Error(exportText(ExportText::NotAFloat, {raw}));
        text = column.numberFormat().format(*n, symbols);
        break;
    }
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime: {
        if (column.format.isEmpty()) {
            text = raw; // no format: the value as the source gives it
            break;
        }
        const auto v = text::parseDateTime(raw, sourceLocale());
        if (!v)
            throw Error(exportText(ExportText::NotADateTime, {raw}));
        text = column.dateTimeFormat().format(*v, m_dateSymbols);
        break;
    }
    case ColumnType::String:
        text = raw;
        break;
    case ColumnType::Boolean:
    case ColumnType::Unknown:
        return raw;
    }
    return escape ? escapeText(text) : text;
}

bool Exporter::appendFormatted(QString& out, const ExportColumn& column, const QString& raw,
                               const text::NumberSymbols& symbols) const
{
    // The quick counterpart of formatValue(): it appends to `out` without escaping. On false the
    // caller has to go through formatValue(), which handles strings, text in the user's locale and
    // the errors; a date that cannot be read returns false here and throws there.
    switch (column.colType) {
    case ColumnType::Integer:
    case ColumnType::Bigint:
        return !raw.contains(QLatin1Char('.')) &&
               column.numberFormat().formatPlain(raw, symbols, out);
    case ColumnType::Float:
    case ColumnType::Currency:
        return !sourceLocale() && column.numberFormat().formatPlain(raw, symbols, out);
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime: {
        if (column.format.isEmpty()) {
            if (sourceLocale())
                return false; // the user's text: only formatValue() escapes it
            out += raw;
            return true;
        }
        const auto v = text::parseDateTime(raw, sourceLocale());
        if (!v)
            return false;
        column.dateTimeFormat().formatInto(out, *v, m_dateSymbols);
        return true;
    }
    default:
        return false;
    }
}

QString Exporter::colValueText(int entry, bool formatted)
{
    const ExportCell& col = m_row[entry];
    QString text;
    // Null wins over `formatted`, so the null string appears in unformatted output too. The cell's
    // columnIndex is a place in m_columns, unlike the column's own columnIndex, which fetchRow()
    // passes to the source.
    if (col.isNull)
        text = escapeText(m_formats.nullString());
    else if (formatted)
        text = formatValue(m_columns[col.columnIndex], col.value, true);
    else
        text = col.value;
    valueText(col, text);
    return text;
}

void Exporter::fetchedRecord(int recNo)
{
    if (m_onFetchedRecord)
        m_onFetchedRecord(*this, recNo);
    ++m_progress.fetched;
    reportProgress(ExportProgress::State::Fetching, false);
}

void Exporter::widthPreScan()
{
    // Widths are counted in characters, not pixels, and only grow from what the column already
    // has: a caption "Amount" gives at least 6, and a value "12345.00" raises it to 8.
    for (int i = 0; i < m_columns.count(); ++i)
        m_columns[i].width = qMax(m_columns[i].width, int(m_columns[i].caption.size()));
    ExportSource* src = source();
    const int skip = m_skipRecCount;
    // The scan moves the source through its records, so it runs inside atSavedPosition() and the
    // export afterwards starts from where the source stood.
    atSavedPosition([&] {
        src->first();
        for (int i = 0; i < skip; ++i)
            src->next();
        int scanned = 0;
        // The scan covers no more records than the export will write, with 0 as no limit, and an
        // abort confirmed here ends it early. m_aborted then stays set, which keeps exportLoop()
        // from starting on the rows.
        while (!src->atEnd(skip, m_exportRecCount, scanned) &&
               !(m_exportRecCount != 0 && scanned >= m_exportRecCount) && !checkAbort()) {
            for (int i = 0; i < m_columns.count(); ++i) {
                ExportColumn& c = m_columns[i];
                const QString text =
                    src->isNull(c.columnIndex)
                        ? escapeText(m_formats.nullString())
                        : formatValue(c, src->valueText(c.columnIndex, skip + scanned), true);
                c.width = qMax(c.width, int(text.size()));
            }
            src->next();
            ++scanned;
            fetchedRecord(scanned);
        }
    });
}

void Exporter::atSavedPosition(const std::function<void()>& walk)
{
    ExportSource* src = source();
    src->savePosition();
    // Both ways out put the position back and then release it, so a value that cannot be formatted
    // does not leave the source in mid-scan.
    try {
        walk();
    } catch (...) {
        src->restorePosition();
        src->releasePosition();
        throw;
    }
    src->restorePosition();
    src->releasePosition();
}

bool Exporter::checkAbort()
{
    // True means the abort is final. Without an OnStopExport handler canContinue stays false and
    // the abort stands; a handler that sets it clears m_aborted and the run goes on. While
    // m_aborted stays set, another call would ask again, so exportLoop() tests the flag itself
    // between its phases.
    if (!m_aborted)
        return false;
    reportProgress(ExportProgress::State::Paused, true);
    bool canContinue = false;
    if (m_onStopExport)
        m_onStopExport(*this, canContinue);
    m_aborted = !canContinue;
    reportProgress(canContinue ? ExportProgress::State::Resumed : ExportProgress::State::Aborted,
                   true);
    return !canContinue;
}

void Exporter::skipRecords()
{
    // Neither the end of the source nor an abort is looked at here; an abort asked for by a
    // handler takes effect once the skipping is done. The handler gets 1 for the first skipped
    // record, because sourceNext() has already counted it.
    for (int i = 0; i < m_skipRecCount; ++i) {
        sourceNext();
        if (m_onSkippedRecord)
            m_onSkippedRecord(*this, m_recordCounter);
        ++m_progress.skipped;
        reportProgress(ExportProgress::State::Skipping, false);
    }
}

const ExportFont* Exporter::cellParams(int recNo, int colNo, const QString& value,
                                       ColumnAlignment& align, ExportFont& font,
                                       ExportColor& background)
{
    // Null tells the caller that nobody was asked. Otherwise the pointer is to the caller's own
    // `font`, so it is valid only as long as that object; alignment and background are changed in
    // place.
    if (!m_onGetCellParams)
        return nullptr;
    m_onGetCellParams(*this, recNo, colNo, value, align, font, background);
    return &font;
}

void Exporter::exportLoop()
{
    m_recordCounter = 0;
    // Stands before the try block and before the controls are disabled: a source that cannot be
    // exported throws without a Failed report and leaves nothing to undo.
    checkSource();
    ExportSource* src = source();
    m_progress = ExportProgress();
    m_clockStart = coarseMs();
    m_lastReport = 0;

    src->disableControls();
    // Enables the controls again on every way out, exceptions included. The QPointer turns null if
    // a handler deletes the source during the run, and the destructor then does nothing.
    struct EnableControls
    {
        QPointer<ExportSource> source;
        ~EnableControls()
        {
            if (source)
                source->enableControls();
        }
    } enableControls{src};

    try {
        // Outside the inner try: if this throws, Failed is reported but finishExport() is not
        // called, as there is no started output to complete.
        startExport();
        // From here on the output is completed whatever happens: an abort skips the records
        // still to come and the writer closes its file with the rows written so far; after a
        // failure finishExport() still lets it release what it opened.
        try {
            [&] {
                // Has to come before the captions, which may already need the final widths.
                // Captions are written even after an abort, so the output keeps its head.
                if (m_autoCalcColWidth && !m_aborted)
                    widthPreScan();
                if (m_allowCaptions)
                    exportCaptions();
                if (m_goToFirstRecord && !m_aborted) {
                    m_recordCounter = 0;
                    src->first();
                }
                beforeRows();
                if (!m_aborted)
                    skipRecords();
                // From here the counter is compared with m_exportRecCount, so skipped records must
                // not count: with 5 skipped and a limit of 3, the records numbered 5, 6 and 7 are
                // exported.
                m_recordCounter = 0;
                // An abort asked for before the rows needs no confirmation; during the rows
                // OnStopExport confirms it.
                bool rows = !m_aborted;
                // The direct way bypasses fetchRow() and m_row, so it is taken only when no
                // handler needs the values and the writer takes cells. If readForward() returns
                // true the rows are done and the loop below is not entered; false leaves them to
                // the loop.
                if (rows && !m_currentRecordOnly && !hasValueHandlers() && exportsCells()) {
                    // The same steps as below, on records the source hands over as they come.
                    rows = !src->readForward([this](const db::RowCells& cells) {
                        if (!wantsNextRecord())
                            return false;
                        exportCells(cells);
                        recordExported();
                        ++m_recordCounter;
                        return true;
                    });
                }
                while (rows) {
                    // The end is tested first, so nobody is asked to confirm an abort when no
                    // record is left.
                    if (sourceAtEnd() || !wantsNextRecord())
                        break;
                    bool accept = true;
                    fetchRow();
                    if (m_onBeforeExportRow)
                        m_onBeforeExportRow(*this, m_row, accept);
                    // A refused row is neither written nor reported, but sourceNext() still counts
                    // it toward the limit: with a limit of 10 and 3 refused rows, 7 are written.
                    if (accept) {
                        exportRow();
                        recordExported();
                    }
                    // Ends the run after one record, even if that record was refused.
                    if (m_currentRecordOnly)
                        break;
                    sourceNext();
                }
                afterRows();
            }();
        } catch (...) {
            try {
                // A second failure while closing is swallowed, so that the caller gets the first
                // one, which is the cause.
                finishExport();
            } catch (...) {
            }
            throw;
        }
        finishExport();
    } catch (...) {
        reportProgress(ExportProgress::State::Failed, true);
        throw;
    }
    reportProgress(m_aborted ? ExportProgress::State::Aborted : ExportProgress::State::Finished,
                   true);
}

void Exporter::runWithWriter(QIODevice* device)
{
    m_writer = createWriter(device);
    try {
        exportLoop();
        // The last buffer is written here, where a failure can still reach the caller as an
        // exception. After a failed run the writer is dropped without this flush.
        m_writer->flush();
    } catch (...) {
        m_writer.reset();
        throw;
    }
    m_writer.reset();
}

bool Exporter::wantsNextRecord()
{
    // 0 means no limit. The limit is tested before the abort, so a run that is complete anyway
    // asks no question.
    if (m_exportRecCount != 0 && m_recordCounter >= m_exportRecCount)
        return false;
    return !checkAbort();
}

void Exporter::recordExported()
{
    // The counter has not moved on yet, so the first exported record is reported as 0, in the
    // direct way as well as in the loop.
    if (m_onExportedRecord)
        m_onExportedRecord(*this, m_recordCounter);
    ++m_progress.exported;
    reportProgress(ExportProgress::State::Exporting, false);
}

void Exporter::startProgress()
{
    // The same start as in exportLoop(), for use with the fire methods below. It has to precede
    // the first report, as elapsed time is measured from m_clockStart.
    m_progress = ExportProgress();
    m_clockStart = coarseMs();
    m_lastReport = 0;
}

void Exporter::fireGetExportText(int colNo, QString& text)
{
    if (m_onGetExportText)
        m_onGetExportText(*this, colNo, text);
}

bool Exporter::fireBeforeExportRow(ExportRow& row)
{
    // Without a handler each row is accepted.
    bool accept = true;
    if (m_onBeforeExportRow)
        m_onBeforeExportRow(*this, row, accept);
    return accept;
}

void Exporter::fireExportedRecord(int recNo)
{
    if (m_onExportedRecord)
        m_onExportedRecord(*this, recNo);
    ++m_progress.exported;
    reportProgress(ExportProgress::State::Exporting, false);
}

void Exporter::fireSkippedRecord(int recNo)
{
    if (m_onSkippedRecord)
        m_onSkippedRecord(*this, recNo);
    ++m_progress.skipped;
    reportProgress(ExportProgress::State::Skipping, false);
}

void Exporter::finishProgress(bool failed)
{
    // A failure outranks an abort, so a run that was aborted and then failed ends as Failed. The
    // report is forced, so the interval cannot hold back the final state.
    reportProgress(failed      ? ExportProgress::State::Failed
                   : m_aborted ? ExportProgress::State::Aborted
                               : ExportProgress::State::Finished,
                   true);
}

void Exporter::runExport() {}
// --- settings -----------------------------------------------------------------------------

void Exporter::saveSettings(IniFile& ini) const
{
    // The key names must match those in loadSettings() letter for letter; a setting added here
    // needs its line there too.
    ini.writeBool(settings::General, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    ini.writeBool(settings::General, QStringLiteral("ExportEmpty"), m_exportEmpty);
    ini.writeBool(settings::General, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    ini.writeInteger(settings::General, QStringLiteral("ExportRecCount"), m_exportRecCount);
    ini.writeInteger(settings::General, QStringLiteral("SkipRecCount"), m_skipRecCount);
    ini.writeBool(settings::General, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    ini.writeBool(settings::General, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    ini.writeInteger(settings::General, QStringLiteral("CaptionRow"), m_captionRow);
    settings::writeLines(ini, QStringLiteral("FIELDS"), QStringLiteral("field"), m_exportedFields);
}

void Exporter::loadSettings(const IniFile& ini)
{
    // The current value serves as the default, so a key absent from the file leaves its setting
    // unchanged. The field list at the end has no such default and is replaced by whatever the
    // file gives.
    m_goToFirstRecord =
        ini.readBool(settings::General, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    m_exportEmpty = ini.readBool(settings::General, QStringLiteral("ExportEmpty"), m_exportEmpty);
    m_currentRecordOnly =
        ini.readBool(settings::General, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    m_exportRecCount =
        ini.readInteger(settings::General, QStringLiteral("ExportRecCount"), m_exportRecCount);
    m_skipRecCount =
        ini.readInteger(settings::General, QStringLiteral("SkipRecCount"), m_skipRecCount);
    m_onlyVisibleFields =
        ini.readBool(settings::General, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    m_autoCalcStrType =
        ini.readBool(settings::General, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    m_captionRow = ini.readInteger(settings::General, QStringLiteral("CaptionRow"), m_captionRow);
    m_exportedFields = ini.readList(QStringLiteral("FIELDS"), QStringLiteral("field"));
}

} // namespace calvenor::exporter
