#include "export/writers/DbfExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportTexts.h"
#include "export/ExportWriter.h"
#include "export/NameValueList.h"
#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QDate>
#include <QFileInfo>
#include <QIODevice>

namespace calvenor::exporter {

namespace {

void putLe16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// The language driver byte of the header for Windows ANSI (code page 1252).
constexpr char kLanguageDriver1252 = 0x03;

// The Windows-1252 byte of `c`, or -1 where the code page lacks it.
int cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    static const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == c && c != 0)
            return 0x80 + i;
    return -1;
}

// `text` in Windows-1252, cut to at most `limit` characters (-1: all); nullopt when it holds a
// character the code page lacks.
std::optional<QByteArray> toCp1252(QStringView text, qsizetype limit = -1)
{
    QByteArray out;
    const qsizetype n = limit < 0 ? text.size() : qMin(limit, text.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int b = cp1252Byte(text[i].unicode());
        if (b < 0)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

QByteArray rightAligned(const QByteArray& value, int width)
{
    if (value.size() > width)
        return QByteArray(width, '*'); // no room: dBASE's overflow mark
    return QByteArray(width - value.size(), ' ') + value;
}

} // namespace

QString ShortFieldNameGenerator::shortName(const QString& name)
{
    if (name.size() <= 10)
        return name;
    const QString cut = name.left(10);
    const QString key = cut.toLower();
    auto it = m_repeats.find(key);
    if (it == m_repeats.end()) {
        m_repeats.insert(key, 0);
        return cut;
    }
    const QString suffix = QStringLiteral("~%1").arg(++it.value());
    return cut.left(10 - suffix.size()) + suffix;
}

DbfExporter::DbfExporter(QObject* parent) : FileExporter(parent)
{
    setNullValue(QStringLiteral("null"));
}

DbfExporter::~DbfExporter() = default;

QString DbfExporter::memoFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString dir =
        info.path() == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
            ? QString()
            : info.path() + QLatin1Char('/');
    return dir + info.completeBaseName() + QStringLiteral(".dbt");
}

DbfExporter::FieldDef DbfExporter::fieldOf(const ExportColumn& c) const
{
    if (c.isBlob)
        return {'M', 10, 0};
    switch (c.colType) {
    case ColumnType::Integer:
        return {'N', 11, 0};
    case ColumnType::Bigint:
        return {'N', 20, 0};
    case ColumnType::Float:
    case ColumnType::Currency: {
        int w = m_defaultFloatSize, d = m_defaultFloatDecimal;
        const QString p = listValue(m_columnsPrecision, c.name);
        const qsizetype comma = p.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            const int pw = p.left(comma).trimmed().toInt();
            const int pd = p.mid(comma + 1).trimmed().toInt();
            if (pw > 0 || pd > 0) {
                w = pw;
                d = pd;
            }
        }
        return {'N', qBound(1, w, 255), qBound(0, d, 255)};
    }
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::DateTime:
        return {'D', 8, 0};
    case ColumnType::String:
        return {'C', qBound(0, c.length, 255), 0};
    case ColumnType::Boolean:
        return {'L', 1, 0};
    case ColumnType::Unknown:
        break;
    }
    return {'C', 10, 0};
}

void DbfExporter::startExport()
{
    FileExporter::startExport();
    m_fields.clear();
    m_records = 0;
    m_nextBlock = 1;
    const int n = m_columns.count();
    QByteArray head(32, '\0');
    const QDate today = QDate::currentDate();
    const bool memo = m_columns.hasBlob();
    head[0] = char(memo ? 0x83 : 0x03);
    head[1] = char(today.year() - 1900);
    head[2] = char(today.month());
    head[3] = char(today.day());
    putLe16(head, 8, quint16(32 * n + 33));
    head[29] = kLanguageDriver1252;
    ShortFieldNameGenerator names;
    int offset = 0;
    QByteArray descriptors;
    for (const ExportColumn& c : m_columns) {
        const FieldDef def = fieldOf(c);
        m_fields.append(def);
        QByteArray d(32, '\0');
        QByteArray name;
        for (QChar ch : names.shortName(c.name).toUpper())
            name.append(ch.unicode() < 128 ? char(ch.unicode()) : '_');
        d.replace(0, qMin<qsizetype>(name.size(), 10), name.left(10));
        d[11] = def.type;
        d.replace(12, 4, le32(quint32(offset)));
        d[16] = char(def.width);
        d[17] = char(def.decimals);
        descriptors += d;
        offset += def.width;
    }
    putLe16(head, 10, quint16(1 + offset));
    ExportWriter& w = *writer();
    w.writeBytes(head);
    w.writeBytes(descriptors);
    w.writeBytes(QByteArray(1, '\x0d'));
    if (memo) {
        m_memoPath = prepareTargetPath(memoFileName(fileName()));
        m_memo = std::make_unique<ExportFile>(m_memoPath);
        const QByteArray block0(512, '\0');
        if (m_memo->device()->write(block0) != block0.size())
            throw Error(exportText(ExportText::CannotWriteFile,
                                   {m_memoPath, m_memo->device()->errorString()}));
    }
}

int DbfExporter::writeMemo(const QByteArray& data, int entry)
{
    // A reader ends the memo at the first pair of end marks; data that holds one, or ends with
    // one mark, would come back cut short.
    if (data.contains("\x1a\x1a") || data.endsWith('\x1a')) {
        throw Error(exportText(ExportText::MemoNotStorable,
                               {m_columns[m_row[entry].columnIndex].name,
                                QString::number(skipRecCount() + m_recordCounter + 1)}));
    }
    QByteArray block = data + "\x1a\x1a";
    const qsizetype padded = (block.size() + 511) / 512 * 512;
    block.append(QByteArray(padded - block.size(), '\0'));
    QIODevice* out = m_memo->device();
    if (out->write(block) != block.size())
        throw Error(exportText(ExportText::CannotWriteFile, {m_memoPath, out->errorString()}));
    const quint32 first = m_nextBlock;
    m_nextBlock += quint32(padded / 512);
    return int(first);
}

Error DbfExporter::notInCodePage(int entry) const
{
    return Error(exportText(ExportText::NotInCodePage,
                            {m_columns[m_row[entry].columnIndex].name,
                             QString::number(skipRecCount() + m_recordCounter + 1)}));
}

QByteArray DbfExporter::fieldBytes(int entry, const FieldDef& def)
{
    const ExportCell& col = m_row[entry];
    const ExportColumn& column = m_columns[col.columnIndex];
    QString value = col.isNull ? QString() : col.value;
    if (value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        value.clear();
    const QByteArray blanks(def.width, ' ');
    if (def.type == 'M') {
        if (column.isMemo && !column.isBinary) {
            // Memo text in the file's code page, like the character fields.
            if (col.isNull || col.value.isEmpty() || !m_memo)
                return blanks;
            const std::optional<QByteArray> text = toCp1252(col.value);
            if (!text)
                throw notInCodePage(entry);
            return rightAligned(QByteArray::number(writeMemo(*text, entry)), 10);
        }
        const std::optional<QByteArray> bytes =
            col.isNull ? std::nullopt : source()->blobBytes(column.columnIndex);
        if (!bytes || bytes->isEmpty() || !m_memo)
            return blanks;
        return rightAligned(QByteArray::number(writeMemo(*bytes, entry)), 10);
    }
    if (value.isEmpty())
        return blanks;
    switch (def.type) {
    case 'N':
        if (column.colType == ColumnType::Float || column.colType == ColumnType::Currency) {
            bool ok = false;
            double v = 0;
            if (const QLocale* loc = sourceLocale())
                v = loc->toDouble(value, &ok);
            if (!ok)
                v = QLocale::c().toDouble(value, &ok);
            if (!ok)
                throw Error(exportText(ExportText::NotAFloat, {value}));
            return rightAligned(QString::asprintf("%.*f", def.decimals, v).toLatin1(), def.width);
        }
        return rightAligned(value.toUtf8(), def.width);
    case 'D': {
        const auto dt = text::parseDateTime(value, sourceLocale());
        if (!dt)
            throw Error(exportText(ExportText::NotADateTime, {value}));
        const QByteArray d = dt->date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        return d.size() == 8 ? d : blanks;
    }
    case 'L': {
        const QString up = value.toUpper();
        if (up.contains(QLatin1String("TRUE")))
            return QByteArray("T");
        if (up.contains(QLatin1String("FALSE")))
            return QByteArray("F");
        return blanks;
    }
    default: {
        // Cut by characters, one byte each in the file's code page.
        const std::optional<QByteArray> bytes = toCp1252(value, def.width);
        if (!bytes)
            throw notInCodePage(entry);
        return *bytes + QByteArray(def.width - bytes->size(), ' ');
    }
    }
}

void DbfExporter::exportRow()
{
    QByteArray record(1, ' ');
    for (int i = 0; i < m_row.count(); ++i)
        record += fieldBytes(i, m_fields[m_row[i].columnIndex]);
    writer()->writeBytes(record);
    ++m_records;
}

void DbfExporter::finishExport()
{
    ExportWriter& w = *writer();
    w.writeBytes(QByteArray(1, '\x1a'));
    w.flush();
    // The record count goes into the header once, at the end.
    QIODevice* out = w.device();
    const qint64 end = out->pos();
    if (!out->seek(4) || out->write(le32(m_records)) != 4 || !out->seek(end))
        throw Error(exportText(ExportText::CannotWriteFile, {fileName(), out->errorString()}));
    if (m_memo) {
        QIODevice* memo = m_memo->device();
        const qint64 memoEnd = memo->pos();
        if (!memo->seek(0) || memo->write(le32(m_nextBlock)) != 4 || !memo->seek(memoEnd))
            throw Error(exportText(ExportText::CannotWriteFile, {m_memoPath, memo->errorString()}));
    }
    FileExporter::finishExport();
}

void DbfExporter::runExport()
{
    checkSource();
    ExportFile file(prepareTargetPath(fileName()));
    struct DropMemo
    {
        std::unique_ptr<ExportFile>& memo;
        ~DropMemo() { memo.reset(); }
    } dropMemo{m_memo};
    runWithWriter(file.device());
    if (m_memo)
        m_memo->commit();
    file.commit();
    m_memo.reset();
    afterExport();
}

void DbfExporter::saveSettings(IniFile& ini) const
{
    FileExporter::saveSettings(ini);
    ini.eraseSection(QStringLiteral("LENGTH"));
    ini.writeList(QStringLiteral("LENGTH"), QStringLiteral("line"), columnsLength());
}

void DbfExporter::loadSettings(const IniFile& ini)
{
    FileExporter::loadSettings(ini);
    setColumnsLength(ini.readList(QStringLiteral("LENGTH"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
