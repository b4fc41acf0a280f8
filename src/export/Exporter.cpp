#include "export/Exporter.h"

#include "export/DataSetSource.h"
#include "export/ExportFiles.h"
#include "export/ExportSource.h"
#include "export/CallbackSource.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/TextTable.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace calvenor::exporter {

// --- texts --------------------------------------------------------------------------------

ExportTexts::ExportTexts()
{
    // The string table ":/export/strings.json": ids 34000-34509 are the family's own, 35000 and
    // on texts of this port; placeholders %s and %d are filled in order.
    const TextTable& table = TextTable::forSubsystem(QStringLiteral("export"));
    for (const QString& id : table.ids()) {
        bool ok = false;
        const int number = id.toInt(&ok);
        if (ok)
            m_texts.insert(number, table.text(id));
    }
}

ExportTexts& ExportTexts::instance()
{
    static ExportTexts locale;
    return locale;
}

QString ExportTexts::text(int id) const
{
    if (m_hook) {
        const QString t = m_hook(id);
        if (!t.isEmpty())
            return t;
    }
    return m_texts.value(id);
}

QString LoadExportString(int id)
{
    return ExportTexts::instance().text(id);
}

QString exportText(int id, const QStringList& args)
{
    const QString pattern = LoadExportString(id);
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()
            && (pattern[i + 1] == QLatin1Char('s') || pattern[i + 1] == QLatin1Char('d'))) {
            if (next < args.size())
                out += args[next];
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// --- formats ------------------------------------------------------------------------------

namespace {

const QString kIntegerFormat = QStringLiteral("#,###,##0");
const QString kFloatFormat = QStringLiteral("#,###,##0.00");

QString currencyDefault(const QLocale& locale)
{
    const QString symbol = locale.currencySymbol();
    const QString sample = locale.toCurrencyString(1.0);
    if (symbol.isEmpty())
        return kFloatFormat;
    if (sample.startsWith(symbol)) {
        const bool blank = sample.size() > symbol.size() && sample[symbol.size()].isSpace();
        return symbol + (blank ? QStringLiteral(" ") : QString()) + kFloatFormat;
    }
    const bool blank = sample.size() > symbol.size()
        && sample[sample.size() - symbol.size() - 1].isSpace();
    return kFloatFormat + (blank ? QStringLiteral(" ") : QString()) + symbol;
}

} // namespace

ExportFormats::ExportFormats(const QLocale& locale)
    : m_integerFormat(kIntegerFormat),
      m_floatFormat(kFloatFormat),
      m_booleanTrue(QStringLiteral("true")),
      m_booleanFalse(QStringLiteral("false"))
{
    setLocale(locale);
}

void ExportFormats::setLocale(const QLocale& locale)
{
    const QString date = text::toExporterDateFormat(locale.dateFormat(QLocale::ShortFormat));
    const QString time = text::toExporterDateFormat(locale.timeFormat(QLocale::ShortFormat));
    const QString dateTime = date + QLatin1Char(' ') + time;
    const QString currency = currencyDefault(locale);
    auto follow = [](QString& value, const QString& oldDefault, const QString& newDefault) {
        if (value.isEmpty() || value == oldDefault)
            value = newDefault;
    };
    follow(m_dateFormat, m_defDate, date);
    follow(m_timeFormat, m_defTime, time);
    follow(m_dateTimeFormat, m_defDateTime, dateTime);
    follow(m_currencyFormat, m_defCurrency, currency);
    m_defDate = date;
    m_defTime = time;
    m_defDateTime = dateTime;
    m_defCurrency = currency;
}

void ExportFormats::setIntegerFormat(const QString& v)
{
    m_integerFormat = v.isEmpty() ? kIntegerFormat : v;
}
void ExportFormats::setFloatFormat(const QString& v)
{
    m_floatFormat = v.isEmpty() ? kFloatFormat : v;
}
void ExportFormats::setDateFormat(const QString& v)
{
    m_dateFormat = v.isEmpty() ? m_defDate : v;
}
void ExportFormats::setTimeFormat(const QString& v)
{
    m_timeFormat = v.isEmpty() ? m_defTime : v;
}
void ExportFormats::setDateTimeFormat(const QString& v)
{
    m_dateTimeFormat = v.isEmpty() ? m_defDateTime : v;
}
void ExportFormats::setCurrencyFormat(const QString& v)
{
    m_currencyFormat = v.isEmpty() ? m_defCurrency : v;
}
void ExportFormats::setBooleanTrue(const QString& v)
{
    m_booleanTrue = v.isEmpty() ? QStringLiteral("true") : v;
}
void ExportFormats::setBooleanFalse(const QString& v)
{
    m_booleanFalse = v.isEmpty() ? QStringLiteral("false") : v;
}
void ExportFormats::setNullString(const QString& v)
{
    m_nullString = v.trimmed();
}

void ExportFormats::assign(const ExportFormats& other)
{
    setIntegerFormat(other.m_integerFormat);
    setFloatFormat(other.m_floatFormat);
    setDateFormat(other.m_dateFormat);
    setTimeFormat(other.m_timeFormat);
    setDateTimeFormat(other.m_dateTimeFormat);
    setCurrencyFormat(other.m_currencyFormat);
    setBooleanTrue(other.m_booleanTrue);
    setBooleanFalse(other.m_booleanFalse);
    setNullString(other.m_nullString);
}

bool ExportFormats::operator==(const ExportFormats& o) const
{
    return m_integerFormat == o.m_integerFormat && m_floatFormat == o.m_floatFormat
        && m_dateFormat == o.m_dateFormat && m_timeFormat == o.m_timeFormat
        && m_dateTimeFormat == o.m_dateTimeFormat && m_currencyFormat == o.m_currencyFormat
        && m_booleanTrue == o.m_booleanTrue && m_booleanFalse == o.m_booleanFalse
        && m_nullString == o.m_nullString;
}

// --- name=value lists ---------------------------------------------------------------------

namespace {

qsizetype indexOfName(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (eq >= 0 && key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString listValue(const QStringList& lines, const QString& name)
{
    const qsizetype i = indexOfName(lines, name);
    if (i < 0)
        return {};
    return lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1);
}

bool listHasName(const QStringList& lines, const QString& name)
{
    return indexOfName(lines, name) >= 0;
}

void setListValue(QStringList& lines, const QString& name, const QString& value)
{
    const qsizetype i = indexOfName(lines, name);
    if (value.isEmpty()) {
        if (i >= 0)
            lines.removeAt(i);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (i >= 0)
        lines[i] = line;
    else
        lines.append(line);
}

// --- columns ------------------------------------------------------------------------------

const text::NumberFormat& ExportColumn::numberFormat() const
{
    if (!m_number || m_number->pattern() != format)
        m_number = std::make_shared<text::NumberFormat>(format);
    return *m_number;
}

const text::DateTimeFormat& ExportColumn::dateTimeFormat() const
{
    if (!m_dateTime || m_dateTime->pattern() != format)
        m_dateTime = std::make_shared<text::DateTimeFormat>(format);
    return *m_dateTime;
}

namespace {

QString formatOfType(ColumnType type, const ExportFormats& f)
{
    switch (type) {
    case ColumnType::ectInteger:
    case ColumnType::ectBigint:
        return f.integerFormat();
    case ColumnType::ectFloat:
        return f.floatFormat();
    case ColumnType::ectCurrency:
        return f.currencyFormat();
    case ColumnType::ectDate:
        return f.dateFormat();
    case ColumnType::ectTime:
        return f.timeFormat();
    case ColumnType::ectDateTime:
        return f.dateTimeFormat();
    default:
        return {};
    }
}

QString sqlTypeOfColType(ColumnType type, int width)
{
    switch (type) {
    case ColumnType::ectFloat:
    case ColumnType::ectCurrency:
        return QStringLiteral("DOUBLE PRECISION");
    case ColumnType::ectDate:
        return QStringLiteral("DATE");
    case ColumnType::ectTime:
        return QStringLiteral("TIME");
    case ColumnType::ectDateTime:
        return QStringLiteral("DATETIME");
    case ColumnType::ectString:
        return sqlTypeOfString(width);
    case ColumnType::ectInteger:
    case ColumnType::ectBoolean:
        return QStringLiteral("INTEGER");
    case ColumnType::ectBigint:
        return QStringLiteral("BIGINT");
    case ColumnType::ectUnknown:
        break;
    }
    return QStringLiteral("LONGTEXT");
}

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
    const int n = listed ? int(s.exportedFields.size()) : src->columnCount();
    for (int i = 0; i < n; ++i) {
        int index = -1;
        if (listed)
            index = src->findColumn(s.exportedFields[i], s.onlyVisibleFields);
        else if (src->acceptsColumn(i, allowBlobs, s.onlyVisibleFields))
            index = i;
        if (index < 0)
            continue;
        const SourceColumn sc = src->describeColumn(index, s.captionRow);
        ExportColumn c;
        c.columnIndex = index;
        c.name = sc.name;
        c.colType = sc.colType;
        if (sc.guessType && s.autoCalcStrType) {
            c.colType = sc.sampleText ? colTypeOfText(*sc.sampleText, formats.booleanTrue(),
                                                      formats.booleanFalse(), s.locale)
                                      : ColumnType::ectInteger;
        }
        c.caption = listHasName(s.captions, c.name) ? listValue(s.captions, c.name) : sc.caption;
        c.width = listHasName(s.columnsWidth, c.name) ? leadingInt(listValue(s.columnsWidth, c.name))
                                                      : sc.width;
        c.format = formatOfType(c.colType, formats);
        const QString userFormat = listValue(s.userFormats, c.name);
        if (!userFormat.isEmpty())
            c.format = userFormat;
        if (listHasName(s.columnsAlign, c.name)) {
            const QString a = listValue(s.columnsAlign, c.name).trimmed().toUpper();
            c.align = a.startsWith(QLatin1Char('C'))   ? ColumnAlignment::ecaCenter
                      : a.startsWith(QLatin1Char('R')) ? ColumnAlignment::ecaRight
                                                       : ColumnAlignment::ecaLeft;
        } else if (c.isNumeric()) {
            c.align = ColumnAlignment::ecaRight;
        } else if (c.colType == ColumnType::ectBoolean) {
            c.align = ColumnAlignment::ecaCenter;
        }
        c.sqlType = sc.sqlType.isEmpty() ? sqlTypeOfColType(c.colType, c.width) : sc.sqlType;
        if (c.isString()) {
            if (sc.lengthFromSettings) {
                bool ok = false;
                const int len = listValue(s.columnsLength, c.name).trimmed().toInt(&ok);
                c.length = ok ? len : 255;
            } else {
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

// --- row ----------------------------------------------------------------------------------

int ExportRow::indexOf(const QString& name) const
{
    return m_index.value(name.trimmed().toLower(), -1);
}

QString ExportRow::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : m_cols[i].value;
}

void ExportRow::setValue(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_cols[i].value = value.trimmed();
}

void ExportRow::add(const QString& name, int columnIndex)
{
    ExportCell col;
    col.name = name.trimmed();
    col.columnIndex = columnIndex;
    const QString key = col.name.toLower();
    if (!m_index.contains(key))
        m_index.insert(key, int(m_cols.size()));
    m_cols.append(std::move(col));
}

void ExportRow::remove(int i)
{
    m_cols.removeAt(i);
    m_index.clear();
    for (int k = 0; k < m_cols.size(); ++k) {
        const QString key = m_cols[k].name.toLower();
        if (!m_index.contains(key))
            m_index.insert(key, k);
    }
}

void ExportRow::clear()
{
    m_cols.clear();
    m_index.clear();
}

// --- writer -------------------------------------------------------------------------------

namespace {
constexpr qsizetype kFlushAt = 256 * 1024;
}

ExportWriter::ExportWriter(Exporter& exporter, QIODevice* device)
    : m_exporter(exporter), m_device(device)
{
    m_buffer.reserve(kFlushAt + 4096);
    m_flushed = device ? device->pos() : 0;
}

ExportWriter::~ExportWriter() = default;

void ExportWriter::setDevice(QIODevice* device)
{
    flush();
    m_device = device;
    m_flushed = device ? device->pos() : 0;
}

void ExportWriter::write(QStringView text)
{
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + m_encoder.requiredSpace(text.size()));
    char* end = m_encoder.appendToBuffer(m_buffer.data() + old, text);
    m_buffer.resize(end - m_buffer.constData());
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void ExportWriter::writeLn(QStringView text)
{
    write(text);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void ExportWriter::emptyLine()
{
    m_buffer.append("\r\n", 2);
}

void ExportWriter::charLine(QChar c, int count)
{
    if (count > 0)
        write(QString(count, c));
    emptyLine();
}

void ExportWriter::writeBytes(QByteArrayView bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void ExportWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    if (m_device) {
        if (m_device->write(m_buffer) != m_buffer.size()) {
            const QFile* file = qobject_cast<const QFile*>(m_device);
            throw Error(exportText(ExportText::CannotWriteFile,
                                   {file ? file->fileName() : QString(), m_device->errorString()}));
        }
        m_flushed += m_buffer.size();
    }
    m_buffer.resize(0);
}

qint64 ExportWriter::position() const
{
    return m_flushed + m_buffer.size();
}

QString ExportWriter::padLeft(const QString& text, QChar c, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), c) + text;
}

QString ExportWriter::padRight(const QString& text, QChar c, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), c);
}

QString ExportWriter::padCenter(const QString& text, QChar c, int width)
{
    if (text.size() >= width)
        return text;
    const qsizetype left = (width - text.size()) / 2;
    return QString(left, c) + text + QString(width - text.size() - left, c);
}

QString ExportWriter::alignmentText(ColumnAlignment align) const
{
    switch (align) {
    case ColumnAlignment::ecaLeft:
        return QStringLiteral("Left alignment");
    case ColumnAlignment::ecaCenter:
        return QStringLiteral("Center alignment");
    case ColumnAlignment::ecaRight:
        return QStringLiteral("Right alignment");
    }
    return QStringLiteral("Unknown alignment");
}

int ExportProgress::rowsPerSecond() const
{
    const qint64 seconds = elapsedMs / 1000;
    if (seconds <= 0)
        return 0;
    return int(qRound64(double(fetched + skipped + exported) / double(seconds)));
}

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
    case SourceKind::esDataSet:
        return m_dataSetSource->query() ? m_dataSetSource.get() : nullptr;
    case SourceKind::esListView:
        return m_listView;
    case SourceKind::esDBGrid:
        return m_dbGrid;
    case SourceKind::esStringGrid:
        return m_stringGrid;
    case SourceKind::esCustom:
        return m_customSource;
    }
    return nullptr;
}

void Exporter::setLocale(const QLocale& locale)
{
    m_locale = locale;
    m_numberSymbols = text::NumberSymbols::of(locale);
    m_dateSymbols = text::DateSymbols::of(locale);
    m_formats.setLocale(locale);
}

void Exporter::setProgressHandler(ProgressHandler handler, int intervalMs)
{
    m_progressHandler = std::move(handler);
    m_progressInterval = qMax(0, intervalMs);
}

void Exporter::reportProgress(ExportProgress::State state, bool force)
{
    if (!m_progressHandler)
        return;
    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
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
    for (int i = 0; i < m_columns.count(); ++i)
        m_row.add(m_columns[i].name, i);
    m_aborted = false;
    if (m_exportSource == SourceKind::esListView && source()) {
        const int n = source()->itemCount();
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
    const int recNo = m_skipRecCount + m_recordCounter;
    const ExportColumns& columns = m_columns;
    for (int i = 0; i < columns.count(); ++i) {
        const ExportColumn& column = columns[i];
        QString text;
        const bool null = src->readValue(column.columnIndex, recNo, text);
        if (m_onGetExportText)
            m_onGetExportText(*this, i, text);
        ExportCell& col = m_row[i];
        // Bytes keep their blanks: trimming would change the data.
        if (!column.isBinary && !text.isEmpty()
            && (text.front().isSpace() || text.back().isSpace()))
            text = std::move(text).trimmed();
        col.value = std::move(text);
        col.isNull = null;
    }
}

const QLocale* Exporter::sourceLocale() const
{
    const ExportSource* s = source();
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
    case ColumnType::ectInteger:
    case ColumnType::ectBigint: {
        if (!raw.contains(QLatin1Char('.')) && column.numberFormat().formatPlain(raw, symbols, text))
            break;
        const auto n = text::parseInteger(raw);
        text = column.numberFormat().format(n ? *n : text::DecimalNumber{}, symbols);
        break;
    }
    case ColumnType::ectFloat:
    case ColumnType::ectCurrency: {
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
    case ColumnType::ectDate:
    case ColumnType::ectTime:
    case ColumnType::ectDateTime: {
        const auto v = text::parseDateTime(raw, sourceLocale());
        if (!v)
            throw Error(exportText(ExportText::NotADateTime, {raw}));
        text = column.dateTimeFormat().format(*v, m_dateSymbols);
        break;
    }
    case ColumnType::ectString:
        text = raw;
        break;
    case ColumnType::ectBoolean:
    case ColumnType::ectUnknown:
        return raw;
    }
    return escape ? escapeText(text) : text;
}

bool Exporter::appendFormatted(QString& out, const ExportColumn& column, const QString& raw,
                                const text::NumberSymbols& symbols) const
{
    switch (column.colType) {
    case ColumnType::ectInteger:
    case ColumnType::ectBigint:
        return !raw.contains(QLatin1Char('.')) && column.numberFormat().formatPlain(raw, symbols, out);
    case ColumnType::ectFloat:
    case ColumnType::ectCurrency:
        return !sourceLocale() && column.numberFormat().formatPlain(raw, symbols, out);
    case ColumnType::ectDate:
    case ColumnType::ectTime:
    case ColumnType::ectDateTime: {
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
    for (int i = 0; i < m_columns.count(); ++i)
        m_columns[i].width = qMax(m_columns[i].width, int(m_columns[i].caption.size()));
    ExportSource* src = source();
    const int skip = m_skipRecCount;
    atSavedPosition([&] {
        src->first();
        for (int i = 0; i < skip; ++i)
            src->next();
        int scanned = 0;
        while (!src->atEnd(skip, m_exportRecCount, scanned)
               && !(m_exportRecCount != 0 && scanned >= m_exportRecCount) && !m_aborted) {
            for (int i = 0; i < m_columns.count(); ++i) {
                ExportColumn& c = m_columns[i];
                const QString text = src->isNull(c.columnIndex)
                    ? escapeText(m_formats.nullString())
                    : formatValue(c, src->valueText(c.columnIndex, skip + scanned).trimmed(), true);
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
    if (!m_onGetCellParams)
        return nullptr;
    m_onGetCellParams(*this, recNo, colNo, value, align, font, background);
    return &font;
}

void Exporter::exportLoop()
{
    m_recordCounter = 0;
    checkSource();
    ExportSource* src = source();
    m_progress = ExportProgress();
    m_clock.start();
    m_lastReport = 0;

    src->disableControls();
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
        startExport();
        if (m_aborted)
            return;
        if (m_autoCalcColWidth) {
            widthPreScan();
            if (m_aborted)
                return;
        }
        // From here on finishExport() runs whatever happens.
        try {
            [&] {
                if (m_allowCaptions) {
                    exportCaptions();
                    if (m_aborted)
                        return;
                }
                if (m_goToFirstRecord) {
                    m_recordCounter = 0;
                    src->first();
                }
                beforeRows();
                if (m_aborted)
                    return;
                skipRecords();
                if (m_aborted)
                    return;
                m_recordCounter = 0;
                for (;;) {
                    if (sourceAtEnd())
                        break;
                    if (m_exportRecCount != 0 && m_recordCounter >= m_exportRecCount)
                        break;
                    if (checkAbort())
                        break;
                    bool accept = true;
                    fetchRow();
                    if (m_onBeforeExportRow)
                        m_onBeforeExportRow(*this, m_row, accept);
                    if (accept) {
                        exportRow();
                        if (m_onExportedRecord)
                            m_onExportedRecord(*this, m_recordCounter);
                        ++m_progress.exported;
                        reportProgress(ExportProgress::State::Exporting, false);
                    }
                    if (m_currentRecordOnly)
                        break;
                    sourceNext();
                }
                afterRows();
            }();
        } catch (...) {
            try {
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
        m_writer->flush();
    } catch (...) {
        m_writer.reset();
        throw;
    }
    m_writer.reset();
}

void Exporter::startProgress()
{
    m_progress = ExportProgress();
    m_clock.start();
    m_lastReport = 0;
}

void Exporter::fireGetExportText(int colNo, QString& text)
{
    if (m_onGetExportText)
        m_onGetExportText(*this, colNo, text);
}

bool Exporter::fireBeforeExportRow(ExportRow& row)
{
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
    reportProgress(failed      ? ExportProgress::State::Failed
                   : m_aborted ? ExportProgress::State::Aborted
                               : ExportProgress::State::Finished,
                   true);
}

void Exporter::runExport() {}

// --- settings -----------------------------------------------------------------------------

namespace {

const QString kGeneral = QStringLiteral("GENERAL");

void writeLines(IniFile& ini, const QString& section, const QString& prefix, const QStringList& lines)
{
    ini.eraseSection(section);
    ini.writeList(section, prefix, lines);
}

void saveFormats(IniFile& ini, const ExportFormats& f)
{
    const QString s = QStringLiteral("FORMATS");
    ini.writeString(s, QStringLiteral("Integer"), f.integerFormat());
    ini.writeString(s, QStringLiteral("Float"), f.floatFormat());
    ini.writeString(s, QStringLiteral("Date"), f.dateFormat());
    ini.writeString(s, QStringLiteral("Time"), f.timeFormat());
    ini.writeString(s, QStringLiteral("DateTime"), f.dateTimeFormat());
    ini.writeString(s, QStringLiteral("Currency"), f.currencyFormat());
    ini.writeString(s, QStringLiteral("BooleanTrue"), f.booleanTrue());
    ini.writeString(s, QStringLiteral("BooleanFalse"), f.booleanFalse());
    ini.writeString(s, QStringLiteral("NullString"), f.nullString());
}

void loadFormats(const IniFile& ini, ExportFormats& f)
{
    const QString s = QStringLiteral("FORMATS");
    f.setIntegerFormat(ini.readString(s, QStringLiteral("Integer"), f.integerFormat()));
    f.setFloatFormat(ini.readString(s, QStringLiteral("Float"), f.floatFormat()));
    f.setDateFormat(ini.readString(s, QStringLiteral("Date"), f.dateFormat()));
    f.setTimeFormat(ini.readString(s, QStringLiteral("Time"), f.timeFormat()));
    f.setDateTimeFormat(ini.readString(s, QStringLiteral("DateTime"), f.dateTimeFormat()));
    f.setCurrencyFormat(ini.readString(s, QStringLiteral("Currency"), f.currencyFormat()));
    f.setBooleanTrue(ini.readString(s, QStringLiteral("BooleanTrue"), f.booleanTrue()));
    f.setBooleanFalse(ini.readString(s, QStringLiteral("BooleanFalse"), f.booleanFalse()));
    f.setNullString(ini.readString(s, QStringLiteral("NullString"), f.nullString()));
}

} // namespace

void Exporter::saveSettings(IniFile& ini) const
{
    ini.writeBool(kGeneral, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    ini.writeBool(kGeneral, QStringLiteral("ExportEmpty"), m_exportEmpty);
    ini.writeBool(kGeneral, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    ini.writeInteger(kGeneral, QStringLiteral("ExportRecCount"), m_exportRecCount);
    ini.writeInteger(kGeneral, QStringLiteral("SkipRecCount"), m_skipRecCount);
    ini.writeBool(kGeneral, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    ini.writeBool(kGeneral, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    ini.writeInteger(kGeneral, QStringLiteral("CaptionRow"), m_captionRow);
    writeLines(ini, QStringLiteral("FIELDS"), QStringLiteral("field"), m_exportedFields);
}

void Exporter::loadSettings(const IniFile& ini)
{
    m_goToFirstRecord = ini.readBool(kGeneral, QStringLiteral("GoToFirstRecord"), m_goToFirstRecord);
    m_exportEmpty = ini.readBool(kGeneral, QStringLiteral("ExportEmpty"), m_exportEmpty);
    m_currentRecordOnly =
        ini.readBool(kGeneral, QStringLiteral("CurrentRecordOnly"), m_currentRecordOnly);
    m_exportRecCount = ini.readInteger(kGeneral, QStringLiteral("ExportRecCount"), m_exportRecCount);
    m_skipRecCount = ini.readInteger(kGeneral, QStringLiteral("SkipRecCount"), m_skipRecCount);
    m_onlyVisibleFields =
        ini.readBool(kGeneral, QStringLiteral("OnlyVisibleFields"), m_onlyVisibleFields);
    m_autoCalcStrType = ini.readBool(kGeneral, QStringLiteral("AutocalcStrType"), m_autoCalcStrType);
    m_captionRow = ini.readInteger(kGeneral, QStringLiteral("CaptionRow"), m_captionRow);
    m_exportedFields = ini.readList(QStringLiteral("FIELDS"), QStringLiteral("field"));
}

void FileExporter::saveSettings(IniFile& ini) const
{
    Exporter::saveSettings(ini);
    ini.writeString(kGeneral, QStringLiteral("FileName"), m_fileName);
    ini.writeBool(kGeneral, QStringLiteral("ShowFile"), m_showFile);
    ini.writeBool(kGeneral, QStringLiteral("PrintFile"), m_printFile);
}

void FileExporter::loadSettings(const IniFile& ini)
{
    Exporter::loadSettings(ini);
    m_fileName = ini.readString(kGeneral, QStringLiteral("FileName"), m_fileName);
    m_showFile = ini.readBool(kGeneral, QStringLiteral("ShowFile"), m_showFile);
    m_printFile = ini.readBool(kGeneral, QStringLiteral("PrintFile"), m_printFile);
}

void HeaderFooterExporter::saveSettings(IniFile& ini) const
{
    FileExporter::saveSettings(ini);
    writeLines(ini, QStringLiteral("HEADER"), QStringLiteral("line"), header());
    writeLines(ini, QStringLiteral("FOOTER"), QStringLiteral("line"), footer());
}

void HeaderFooterExporter::loadSettings(const IniFile& ini)
{
    FileExporter::loadSettings(ini);
    setHeader(ini.readList(QStringLiteral("HEADER"), QStringLiteral("line")));
    setFooter(ini.readList(QStringLiteral("FOOTER"), QStringLiteral("line")));
}

void FormattedExporter::saveSettings(IniFile& ini) const
{
    HeaderFooterExporter::saveSettings(ini);
    ini.writeBool(kGeneral, QStringLiteral("AllowCaptions"), allowCaptions());
    writeLines(ini, QStringLiteral("CAPTIONS"), QStringLiteral("line"), captions());
    saveFormats(ini, formats());
    writeLines(ini, QStringLiteral("USER_FORMATS"), QStringLiteral("line"), userFormats());
}

void FormattedExporter::loadSettings(const IniFile& ini)
{
    HeaderFooterExporter::loadSettings(ini);
    setAllowCaptions(ini.readBool(kGeneral, QStringLiteral("AllowCaptions"), allowCaptions()));
    setCaptions(ini.readList(QStringLiteral("CAPTIONS"), QStringLiteral("line")));
    loadFormats(ini, formats());
    setUserFormats(ini.readList(QStringLiteral("USER_FORMATS"), QStringLiteral("line")));
}

void SqlScriptExporterBase::saveSettings(IniFile& ini) const
{
    HeaderFooterExporter::saveSettings(ini);
    saveFormats(ini, formats());
    writeLines(ini, QStringLiteral("USER_FORMATS"), QStringLiteral("line"), userFormats());
}

void SqlScriptExporterBase::loadSettings(const IniFile& ini)
{
    HeaderFooterExporter::loadSettings(ini);
    loadFormats(ini, formats());
    setUserFormats(ini.readList(QStringLiteral("USER_FORMATS"), QStringLiteral("line")));
}

// --- file and memory writers --------------------------------------------------------------

namespace {

FileExporter::ShellLauncher& shellLauncher()
{
    static FileExporter::ShellLauncher launcher = [](const QString& verb, const QString& path) {
        if (verb == QLatin1String("print"))
            QProcess::startDetached(QStringLiteral("lp"), {path});
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return launcher;
}

} // namespace

void FileExporter::setShellLauncher(ShellLauncher launcher)
{
    shellLauncher() = std::move(launcher);
}

void FileExporter::runExport()
{
    checkSource();
    ExportFile file(prepareTargetPath(m_fileName));
    runWithWriter(file.device());
    if (aborted())
        return; // the target stays as it was
    file.commit();
    afterExport();
}

void FileExporter::afterExport()
{
    if (aborted())
        return;
    if (m_showFile)
        shellLauncher()(QStringLiteral("open"), prepareTargetPath(showFileName()));
    if (m_printFile)
        shellLauncher()(QStringLiteral("print"), prepareTargetPath(printFileName()));
}

void MemoryExporter::runExport()
{
    checkSource();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    runWithWriter(&buffer);
    m_result = buffer.data();
    if (aborted())
        return; // the clipboard keeps what it had
    putOnClipboard(QString::fromUtf8(m_result));
}

void MemoryExporter::putOnClipboard(const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(exportText(ExportText::NoClipboard));
    QGuiApplication::clipboard()->setText(text);
}

} // namespace calvenor::exporter
