/*
 * Reads dBase and FoxPro tables one record at a time and turns the bytes of each field into text.
 * The constructor parses the header and field descriptors, works out where each field and its null
 * bit lie, picks the text decoder and opens the memo file. After that readRecord loads the next
 * record into one shared buffer, and value and isNull look into that buffer, so their answers hold
 * until the next read. A memo field stores just a block number, which value follows into the
 * second file. Cut records and memo blocks outside their file end in an ImportError.
 */
#include "import/readers/DbfFile.h"

#include "import/ImportTexts.h"
#include "platform/TextTable.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>

namespace calvenor::importer {

namespace {

QString dbfText(const char* id, const QStringList& args = {})
{
    static const TextTable& table = TextTable::forSubsystem(QStringLiteral("import"));
    const QString text = table.text(QString::fromLatin1(id));
    return args.isEmpty() ? text : formatText(text, args);
}

// The language driver bytes and the code pages they stand for.
struct LanguageDriver
{
    quint8 id;
    const char* codePage;
};
constexpr LanguageDriver languageDrivers[] = {
    {0x01, "IBM437"},
    {0x02, "IBM850"},
    {0x03, "windows-1252"},
    {0x04, "macintosh"},
    {0x08, "IBM865"},
    {0x09, "IBM437"},
    {0x0A, "IBM850"},
    {0x0B, "IBM437"},
    {0x0D, "IBM437"},
    {0x0E, "IBM850"},
    {0x0F, "IBM437"},
    {0x10, "IBM850"},
    {0x11, "IBM437"},
    {0x12, "IBM850"},
    {0x13, "Shift_JIS"},
    {0x14, "IBM850"},
    {0x15, "IBM437"},
    {0x16, "IBM850"},
    {0x17, "IBM865"},
    {0x18, "IBM437"},
    {0x19, "IBM437"},
    {0x1A, "IBM850"},
    {0x1B, "IBM437"},
    {0x1C, "IBM863"},
    {0x1D, "IBM850"},
    {0x1F, "IBM852"},
    {0x22, "IBM852"},
    {0x23, "IBM852"},
    {0x24, "IBM860"},
    {0x25, "IBM850"},
    {0x26, "IBM866"},
    {0x37, "IBM850"},
    {0x40, "IBM852"},
    {0x4D, "GBK"},
    {0x4E, "windows-949"},
    {0x4F, "Big5"},
    {0x50, "windows-874"},
    {0x57, "windows-1252"},
    {0x58, "windows-1252"},
    {0x59, "windows-1252"},
    {0x64, "IBM852"},
    {0x65, "IBM866"},
    {0x66, "IBM865"},
    {0x67, "IBM861"},
    {0x6A, "IBM737"},
    {0x6B, "IBM857"},
    {0x6C, "IBM863"},
    {0x78, "Big5"},
    {0x79, "windows-949"},
    {0x7A, "GBK"},
    {0x7B, "Shift_JIS"},
    {0x7C, "windows-874"},
    {0x7D, "windows-1255"},
    {0x7E, "windows-1256"},
    {0x86, "IBM737"},
    {0x87, "IBM852"},
    {0x88, "IBM857"},
    {0x96, "x-mac-cyrillic"},
    {0x97, "x-mac-centraleurroman"},
    {0x98, "x-mac-greek"},
    {0xC8, "windows-1250"},
    {0xC9, "windows-1251"},
    {0xCA, "windows-1254"},
    {0xCB, "windows-1253"},
    {0xCC, "windows-1257"},
};

// The sibling of `path` with extension `extension` (without dot), in any case; the name in
// lower case when none exists.
QString siblingWithExtension(const QString& path, const QString& extension)
{
    // The exact name is tried first; the directory is scanned after that because file systems may
    // tell case apart, so "orders.dbf" still finds "ORDERS.FPT". completeBaseName drops just the
    // last suffix: "a.b.dbf" looks for "a.b.fpt".
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QDir dir = info.dir();
    const QString wanted = base + QLatin1Char('.') + extension;
    if (QFileInfo::exists(dir.filePath(wanted)))
        return dir.filePath(wanted);
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return dir.filePath(base + QLatin1Char('.') + extension.toLower());
}

// Cuts the blanks and NUL characters that pad a character field to its fixed width. Leading blanks
// are data and stay.
QString trimRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && (text[n - 1] == QLatin1Char(' ') || text[n - 1].unicode() == 0))
        --n;
    return text.left(n);
}

// A Visual FoxPro currency value (an integer in ten-thousandths) as decimal text.
QString currencyText(qint64 v)
{
    const bool negative = v < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose positive value
    // does not fit a qint64.
    const quint64 a = negative ? quint64(0) - quint64(v) : quint64(v);
    QString s = QString::number(a / 10000);
    const quint64 frac = a % 10000;
    if (frac != 0) {
        // The fraction is padded to four digits before its trailing zeros go, or the leading ones
        // would be lost: 10500 gives 1 and 500, then "0500", "05" and finally "1.05". A whole
        // amount such as 50000 is written "5", without a point.
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace

QString DbfFile::tableFileName(const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    if (suffix.compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
        return name;
    // Another suffix is replaced, not extended: "orders.txt" becomes "orders.DBF". A file name
    // that starts with a dot keeps its whole name. If no file matches in any case, the lower-case
    // name is returned and opening it fails in the constructor.
    QString base = name;
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.')))
        base.chop(suffix.size() + 1);
    const QString candidate = base + QStringLiteral(".DBF");
    if (QFileInfo::exists(candidate))
        return candidate;
    return siblingWithExtension(candidate, QStringLiteral("DBF"));
}

QByteArray DbfFile::codePageOf(quint8 languageDriver)
{
    for (const LanguageDriver& d : languageDrivers) {
        if (d.id == languageDriver)
            return d.codePage;
    }
    // No driver (0) or one not known: Windows ANSI.
    return "windows-1252";
}

DbfFile::DbfFile(const QString& name)
{
    m_path = tableFileName(name);
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw ImportError(dbfText("dbf.error.open"));
    m_fileSize = m_file.size();
    if (m_fileSize == 0)
        throw ImportError(dbfText("dbf.error.empty"));
    const QByteArray head = m_file.read(32);
    if (head.size() < 32)
        throw ImportError(dbfText("dbf.error.invalid"));
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    m_version = h[0];
    m_recordCount = qFromLittleEndian<quint32>(h + 4);
    m_headerLength = qFromLittleEndian<quint16>(h + 8);
    m_recordLength = qFromLittleEndian<quint16>(h + 10);
    m_languageDriver = h[29];
    // 32 bytes of fixed header and at least one more for the terminator. The check also keeps the
    // descriptor length below positive.
    if (m_headerLength < 33 || m_headerLength > m_fileSize)
        damaged(dbfText("dbf.damaged.header",
                        {QString::number(m_headerLength), QString::number(m_fileSize)}));

    // Descriptors up to the terminator byte 0x0D (or the end of the header).
    const QByteArray descriptors = m_file.read(m_headerLength - 32);
    if (descriptors.size() != m_headerLength - 32)
        throw ImportError(dbfText("dbf.error.read"));
    // Byte 0 of a record is the deletion mark, so fields start at 1. Descriptors hold no usable
    // offset here; each field begins where the one before ends: lengths 10 and 8 give offsets 1
    // and 11, and a record of at least 19 bytes.
    int offset = 1;
    // Visual FoxPro numbers the bits of its null flags field in field order: one for each
    // Varchar or Varbinary field (whether its value is shorter than the field), then one for
    // each field that may hold NULL.
    int nextFlagBit = 0;
    for (qsizetype at = 0; at + 32 <= descriptors.size(); at += 32) {
        if (quint8(descriptors[at]) == 0x0D)
            break;
        const auto* d = reinterpret_cast<const uchar*>(descriptors.constData() + at);
        qsizetype nameLength = 0;
        // A name that fills all 11 bytes has no closing zero, hence the limit.
        while (nameLength < 11 && d[nameLength] != 0)
            ++nameLength;
        Field f;
        f.name =
            QString::fromLatin1(reinterpret_cast<const char*>(d), nameLength).trimmed().toUpper();
        f.type = char(QChar::toUpper(char32_t(d[11])));
        f.length = d[16];
        f.decimals = d[17];
        f.offset = offset;
        // Advanced before system fields are left out, since they take up room in the record and
        // the fields after them would otherwise shift.
        offset += f.length;
        // Visual FoxPro's null flags are a system field, not data.
        if (f.type == '0') {
            if (f.name == QLatin1String("_NULLFLAGS"))
                m_nullFlags = f;
            continue;
        }
        if (isVisualFoxPro()) {
            const quint8 flags = d[18];
            // The length bit comes before the null bit. A nullable Varchar as first field takes
            // bits 0 and 1, so its nullBit is 1, and the next nullable field gets bit 2.
            if (f.type == 'V' || f.type == 'Q')
                ++nextFlagBit;
            if (flags & 0x02)
                f.nullBit = nextFlagBit++;
        }
        m_fields.append(f);
    }
    // A bit the flags field does not hold marks nothing.
    for (Field& f : m_fields) {
        if (f.nullBit >= m_nullFlags.length * 8)
            f.nullBit = -1;
    }
    // Guarantees that each field lies inside a complete record, which value and isNull rely on
    // when they index the buffer without further checks. A longer record is accepted; its extra
    // bytes are ignored.
    if (offset > m_recordLength) {
        damaged(dbfText("dbf.damaged.recordLength",
                        {QString::number(m_recordLength), QString::number(offset)}));
    }
    m_codePage = codePageOf(m_languageDriver);
    // Stateless, so that a broken multi-byte character at the end of one value does not spill into
    // the next. A code page that Qt cannot decode falls back to Latin-1.
    m_decoder =
        std::make_unique<QStringDecoder>(m_codePage.constData(), QStringConverter::Flag::Stateless);
    if (!m_decoder->isValid())
        m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
    m_file.seek(m_headerLength);
    openMemo();
}

DbfFile::~DbfFile() = default;

bool DbfFile::isVisualFoxPro() const
{
    return m_version == 0x30 || m_version == 0x31 || m_version == 0x32;
}

void DbfFile::openMemo()
{
    bool hasMemoField = false;
    // Type B is a memo in dBase but an 8-byte double in Visual FoxPro, so there it does not call
    // for a memo file.
    for (const Field& f : m_fields)
        hasMemoField = hasMemoField || f.type == 'M' || f.type == 'G' ||
                       (f.type == 'B' && !isVisualFoxPro()) || f.type == 'P';
    if (!hasMemoField)
        return;
    const bool foxPro = isVisualFoxPro() || m_version == 0xF5 || m_version == 0xFB;
    m_memoPath =
        siblingWithExtension(m_path, foxPro ? QStringLiteral("fpt") : QStringLiteral("dbt"));
    m_memo.setFileName(m_memoPath);
    // A memo file that cannot be opened is no error: m_memoKind is not set, and readMemo answers
    // with empty text, so the other fields can still be imported.
    if (!m_memo.open(QIODevice::ReadOnly))
        return;
    m_memoSize = m_memo.size();
    const QByteArray head = m_memo.read(foxPro ? 8 : 24);
    if (foxPro) {
        if (head.size() < 8)
            damaged(dbfText("dbf.damaged.memoHeader", {m_memoPath}));
        // FoxPro memo files store their numbers big-endian, unlike the table itself and dBase memo
        // files.
        m_blockSize = qFromBigEndian<quint16>(head.constData() + 6);
        m_memoKind = MemoKind::FoxPro;
    } else {
        m_blockSize = 512;
        // dBase IV keeps its block size in the header; dBase III always uses 512.
        if (m_version == 0x8B && head.size() >= 22) {
            const quint16 size = qFromLittleEndian<quint16>(head.constData() + 20);
            if (size >= 32)
                m_blockSize = size;
        }
        m_memoKind = MemoKind::DBase;
    }
    // With a block size of zero, each block number would lead to the start of the file.
    if (m_blockSize == 0)
        damaged(dbfText("dbf.damaged.memoHeader", {m_memoPath}));
}

// Does not return. Callers depend on that and go on without a return of their own after their
// checks.
void DbfFile::damaged(const QString& what) const
{
    throw ImportError(dbfText("dbf.damaged", {m_path, what}));
}

QStringList DbfFile::fieldNames() const
{
    QStringList names;
    for (const Field& f : m_fields)
        names.append(f.name);
    return names;
}

// At the end the buffer and the deleted flag stay as they were, so callers ask atEnd first.
void DbfFile::readRecord()
{
    if (atEnd())
        return;
    ++m_recordNumber;
    m_record = m_file.read(m_recordLength);
    if (m_record.size() < m_recordLength) {
        QString field;
        // Names the first field the cut reaches. If 12 of 19 bytes arrived, a field at 1 of length
        // 10 is complete and the one at 11 of length 8 is reported. No name is found when the cut
        // falls behind the data fields.
        for (const Field& f : m_fields) {
            if (f.offset + f.length > m_record.size()) {
                field = f.name;
                break;
            }
        }
        if (field.isEmpty())
            damaged(dbfText("dbf.damaged.record", {QString::number(m_recordNumber)}));
        damaged(dbfText("dbf.damaged.recordField", {QString::number(m_recordNumber), field}));
    }
    m_deleted = m_record.at(0) == '*';
}

bool DbfFile::isNull(int i) const
{
    if (i < 0 || i >= m_fields.size() || m_fields[i].nullBit < 0 || m_record.isEmpty())
        return false;
    // Bit 10, for example, is bit 2 of the second flags byte, counted from the lowest.
    const int bit = m_fields[i].nullBit;
    // The record's length was checked against every field's end, the flags field included.
    const auto byte = quint8(m_record.at(m_nullFlags.offset + bit / 8));
    return (byte >> (bit % 8)) & 1;
}

QString DbfFile::decode(QByteArrayView bytes)
{
    return m_decoder->decode(bytes);
}

// Does not look at the null flags: a NULL field still yields whatever its bytes say, so callers
// ask isNull as well. An index out of range, or a call before the first record, gives a null
// string.
QString DbfFile::value(int i)
{
    if (i < 0 || i >= m_fields.size() || m_record.isEmpty())
        return QString();
    const Field& f = m_fields[i];
    const QByteArrayView raw(m_record.constData() + f.offset, f.length);
    const auto* b = reinterpret_cast<const uchar*>(raw.data());
    const bool vfp = isVisualFoxPro();
    switch (f.type) {
    case 'M':
    case 'G':
    case 'P':
    case 'B': {
        if (f.type == 'B' && vfp) {
            if (f.length != 8)
                return QString();
            // 17 significant digits are enough to read the same double back from the text.
            return QString::number(qFromLittleEndian<double>(b), 'g', 17);
        }
        quint32 block = 0;
        if (vfp && f.length == 4) {
            // Visual FoxPro keeps the block number as a binary integer.
            block = qFromLittleEndian<quint32>(b);
        } else {
            bool ok = false;
            // Other tables write the block number as digits. Blanks mean that the record has no
            // memo.
            const qlonglong n = raw.trimmed().toByteArray().toLongLong(&ok);
            if (!ok || n <= 0)
                return QString();
            // Limited rather than just cast: 4294967297 would wrap to block 1 and bring in another
            // record's memo.
            block = quint32(qMin<qlonglong>(n, 0xFFFFFFFF));
        }
        if (block == 0)
            return QString();
        return readMemo(block, f.name);
    }
    case 'I':
        if (f.length != 4)
            return QString();
        return QString::number(qFromLittleEndian<qint32>(b));
    case 'Y':
        if (f.length != 8)
            return QString();
        return currencyText(qFromLittleEndian<qint64>(b));
    case 'T': {
        if (f.length != 8)
            return QString();
        // Two little-endian integers, a Julian day and the milliseconds since midnight: 2451545
        // and 43200000 give "20000101 12:00:00". Day 0 is an empty value, and fractions of a
        // second are dropped.
        const qint32 day = qFromLittleEndian<qint32>(b);
        const qint32 ms = qFromLittleEndian<qint32>(b + 4);
        if (day == 0)
            return QString();
        const QDate date = QDate::fromJulianDay(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(qBound(0, ms, 86399999));
        return date.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ') +
               time.toString(QStringLiteral("HH:mm:ss"));
    }
    case 'L':
        // As written: "?" (not set) and a blank are characters like T and F.
        return raw.isEmpty() ? QString() : QString(QLatin1Char(raw.front()));
    case 'C':
        return trimRight(decode(raw));
    default:
        return QString::fromLatin1(raw.trimmed());
    }
}

QString DbfFile::readMemo(quint32 block, const QString& fieldName)
{
    if (m_memoKind == MemoKind::None)
        return QString();
    const QString record = QString::number(m_recordNumber);
    // Computed in 64 bits, as block 10000000 of 512 bytes already starts beyond 4 GB.
    const qint64 start = qint64(block) * m_blockSize;
    if (start >= m_memoSize) {
        damaged(
            dbfText("dbf.damaged.memo", {record, fieldName, QString::number(block), m_memoPath}));
    }
    m_memo.seek(start);
    if (m_memoKind == MemoKind::FoxPro) {
        const QByteArray head = m_memo.read(8);
        if (head.size() < 8)
            damaged(dbfText("dbf.damaged.memo",
                            {record, fieldName, QString::number(block), m_memoPath}));
        const quint32 type = qFromBigEndian<quint32>(head.constData());
        const quint32 length = qFromBigEndian<quint32>(head.constData() + 4);
        // Checked before reading, so a damaged length neither asks for a huge buffer nor passes
        // off a shortened memo as whole.
        if (qint64(length) > m_memoSize - start - 8)
            damaged(dbfText("dbf.damaged.memo",
                            {record, fieldName, QString::number(block), m_memoPath}));
        // Pictures are not read; a fixed text takes their place in the value.
        if (type == 0)
            return dbfText("dbf.picture");
        return decode(m_memo.read(length));
    }
    // dBase IV: a block that starts FF FF 08 00 carries its length (these 8 bytes included).
    QByteArray text;
    // Peeked, not read: without the mark these 8 bytes are already memo text, and the loop below
    // must start with them.
    const QByteArray lead = m_memo.peek(8);
    if (lead.size() == 8 && lead.startsWith(QByteArray("\xFF\xFF\x08\x00", 4))) {
        const quint32 length = qFromLittleEndian<quint32>(lead.constData() + 4);
        // A length below 8 would wrap around in the unsigned subtraction below.
        if (length < 8 || qint64(length) > m_memoSize - start)
            damaged(dbfText("dbf.damaged.memo",
                            {record, fieldName, QString::number(block), m_memoPath}));
        m_memo.read(8);
        text = m_memo.read(length - 8);
    } else {
        // dBase III: up to the end mark, the pair 0x1A 0x1A, block after block (the pair may
        // straddle two blocks), at most to the file's end.
        for (;;) {
            // Starts at the last byte of the text so far, to catch a pair split between chunks:
            // after 512 bytes the search begins at 511. Restarting at 0 would scan long memos
            // again for each chunk.
            const qsizetype from = qMax<qsizetype>(0, text.size() - 1);
            const QByteArray chunk = m_memo.read(512);
            text += chunk;
            const qsizetype mark = text.indexOf(QByteArrayView("\x1A\x1A", 2), from);
            if (mark >= 0) {
                text.truncate(mark);
                break;
            }
            // A short read means the end of the file; text without an end mark is kept up to
            // there.
            if (chunk.size() < 512)
                break;
        }
    }
    // A soft line break (0x8D) reads as a carriage return, except in a code page where that
    // byte is a letter (Cyrillic "Н" in IBM866): there only 0x8D before a line feed is one.
    const QString softBreak = decode(QByteArrayView("\x8D", 1));
    if (!softBreak.isEmpty() && softBreak.front().isLetter())
        text.replace(QByteArray("\x8D\x0A", 2), QByteArray("\x0D\x0A", 2));
    else
        text.replace('\x8D', '\x0D');
    return decode(text);
}

} // namespace calvenor::importer
