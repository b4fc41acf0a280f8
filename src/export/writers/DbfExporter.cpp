/*
 * Writes the exported rows as a dBASE table, with a .dbt memo file beside it when a field needs
 * one. The table's head states the field types, widths and record count, which are known only
 * after the last row, so the work takes two passes. startExport guesses a field per column, and
 * exportRow spools each row's texts to a temporary file while recording in m_needs what the values
 * demand. finishExport then has writeTable settle the fields, write the head and turn the spooled
 * texts into fixed-width records. Memo blocks go out in either pass and are numbered by
 * m_nextBlock. runExport surrounds this and commits the files at the end.
 */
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
#include <QTemporaryFile>
#include <QTime>

#include <exception>

namespace calvenor::exporter {

namespace {

// Stores `v` low byte first: 129 becomes 0x81, 0x00. Both bytes must already exist in `b`, since
// nothing here makes it longer.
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
    // Below 0x80 and from 0xA0 to 0xFF the code page and Unicode have the same numbers, so the
    // unit is its own byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // Entry i is the character of byte 0x80 + i, so the euro sign at entry 0 becomes 0x80. A zero
    // marks a byte without a character.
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
    // Goes by UTF-16 units. A character outside the basic plane is a surrogate pair, whose halves
    // are not in the table, so it gives nullopt.
    for (qsizetype i = 0; i < n; ++i) {
        const int b = cp1252Byte(text[i].unicode());
        if (b < 0)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

// Pads on the left with spaces. A longer value is returned whole, not cut, so the caller must have
// made the field wide enough or the record's later fields would shift.
QByteArray rightAligned(const QByteArray& value, int width)
{
    return QByteArray(qMax(0, width - int(value.size())), ' ') + value;
}

// The limits of the fields a dBASE reader takes.
constexpr int kMaxCharWidth = 255;
// Counts the sign and the point too: "-1234.50" takes 8 of the 20.
constexpr int kMaxNumericWidth = 20;
constexpr int kMaxNumericDecimals = 15;

// A number in C form ("-1.5e300", "0.10", "+7") written out without exponent ("-0.25",
// "1234.50"), every digit kept; nullopt for anything else, or for a number whose plain form
// would be longer than any field. `intChars` counts the characters before the point with the
// sign, `decimals` the digits after it.
std::optional<QByteArray> plainNumber(QStringView text, int& intChars, int& decimals)
{
    // The digits are collected without their point, whose place is kept as an index. The exponent
    // then merely moves that index: "-2.5e-1" gives digits "25" with the point at 1, moved to 0,
    // so the result is "-0.25" with intChars 2 and decimals 2.
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    QByteArray digits;
    qsizetype point = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(char(c.unicode()));
        else if (c == QLatin1Char('.') && point < 0)
            point = digits.size();
        else
            break;
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Without a point the number is whole, so its point stands after the last digit.
    if (point < 0)
        point = digits.size();
    qint64 exponent = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        exponent = text.sliced(i + 1).toLongLong(&ok);
        // toLongLong skips leading white space, so "1e 5" has to be refused separately.
        if (!ok || text.sliced(i + 1).startsWith(QLatin1Char(' ')))
            return std::nullopt;
        i = text.size();
    }
    // Text left after the number makes it no number. The bound on the exponent also limits how
    // many zeros the steps below can add.
    if (i != text.size() || exponent > 1000 || exponent < -1000)
        return std::nullopt;
    qint64 at = point + exponent; // the point's place among the digits
    // The point lies left of all digits: "5e-3" has it at -2, two zeros are put in front, and
    // "005" becomes the fraction of "0.005".
    if (at < 0) {
        digits.prepend(QByteArray(-at, '0'));
        at = 0;
    } else if (at > digits.size()) {
        // The point lies right of all digits: "15e2" has it at 4, so two zeros are added to give
        // "1500".
        digits.append(QByteArray(at - digits.size(), '0'));
    }
    QByteArray whole = digits.left(at);
    const QByteArray fraction = digits.mid(at);
    // Leading zeros would count in intChars and widen the field for nothing. One digit stays, so
    // "000" becomes "0".
    while (whole.size() > 1 && whole[0] == '0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    QByteArray out = negative ? "-" + whole : whole;
    intChars = int(out.size());
    decimals = int(fraction.size());
    if (!fraction.isEmpty())
        out += '.' + fraction;
    return out;
}

} // namespace

// Cuts a name to the 10 characters a field name may have. The first long name with a given start
// keeps the plain cut and later ones get a counter: "CustomerAddress" gives "CustomerAd", then
// "CustomerAdmin" gives "Customer~1". The result depends on the order of calls, so one generator
// must serve all columns of a table.
QString ShortFieldNameGenerator::shortName(const QString& name)
{
    if (name.size() <= 10)
        return name;
    const QString cut = name.left(10);
    // The key ignores case because writeTable puts the names in upper case, where cuts differing
    // only in case would be equal.
    const QString key = cut.toLower();
    auto it = m_repeats.find(key);
    if (it == m_repeats.end()) {
        m_repeats.insert(key, 0);
        return cut;
    }
    // The suffix takes its room from the cut, so the name stays at 10 characters when the counter
    // gets a second digit.
    const QString suffix = QStringLiteral("~%1").arg(++it.value());
    return cut.left(10 - suffix.size()) + suffix;
}

DbfExporter::DbfExporter(QObject* parent) : FileExporter(parent)
{
    // spooledText takes the text "null", in any letter case, as a blank field. Another null text
    // set here would have to be matched there.
    setNullValue(QStringLiteral("null"));
}

DbfExporter::~DbfExporter() = default;

// Swaps the last suffix only: "out/a.b.dbf" gives "out/a.b.dbt". QFileInfo reports "." as the path
// of a bare name, so that case is told apart to keep "orders.dbt" free of a "./" the caller did
// not write.
QString DbfExporter::memoFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString dir =
        info.path() == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
            ? QString()
            : info.path() + QLatin1Char('/');
    return dir + info.completeBaseName() + QStringLiteral(".dbt");
}

// The first guess at a column's field, from its type and the settings alone. finalField may widen
// it or change its type once the values are known.
DbfExporter::FieldDef DbfExporter::fieldOf(const ExportColumn& c) const
{
    // Tested before the type, since a blob column goes to the memo file whatever its type. The 10
    // characters hold the number of the memo's first block.
    if (c.isBlob)
        return {'M', 10, 0};
    switch (c.colType) {
    case ColumnType::Integer:
        // Room for the longest 32-bit value, "-2147483648", with its sign. The 20 for Bigint
        // likewise fits "-9223372036854775808".
        return {'N', 11, 0};
    case ColumnType::Bigint:
        return {'N', 20, 0};
    case ColumnType::Float:
    case ColumnType::Currency: {
        // A column's own entry such as "12,2" replaces both defaults together. An entry without a
        // comma, or with neither number above zero, leaves them as they are.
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
    // m_fields and m_needs run parallel to m_columns and are indexed by column, not by the
    // position in the row. All state is reset here so that an exporter can run again.
    m_fields.clear();
    m_needs.clear();
    m_records = 0;
    m_nextBlock = 1;
    m_memo.reset();
    for (const ExportColumn& c : m_columns) {
        m_fields.append(fieldOf(c));
        m_needs.append(FieldNeeds());
    }
    // The spool lies beside the table, on the disk that will hold it.
    m_spool = std::make_unique<QTemporaryFile>(
        QFileInfo(prepareTargetPath(fileName())).absolutePath() + QStringLiteral("/.dbf-XXXXXX"));
    if (!m_spool->open())
        throw Error(exportText(ExportText::CannotCreateFile,
                               {m_spool->fileTemplate(), m_spool->errorString()}));
    m_spoolBuffer.clear();
    // Blob columns write their memos while the rows arrive. Without any, the memo file is opened
    // only if writeTable turns a long text column into a memo field.
    if (m_columns.hasBlob())
        openMemo();
}

// Can be called repeatedly: an open memo file is left alone, so its blocks and m_nextBlock
// survive.
void DbfExporter::openMemo()
{
    if (m_memo)
        return;
    m_memoPath = prepareTargetPath(memoFileName(fileName()));
    m_memo = std::make_unique<ExportFile>(m_memoPath);
    m_nextBlock = 1;
    // Block 0 is the memo file's head, written as zeros for now. finishExport puts the next free
    // block number into it, and the memos start at block 1.
    const QByteArray block0(512, '\0');
    if (!writeAll(*m_memo->device(), block0))
        throw Error(
            exportText(ExportText::CannotWriteFile, {m_memoPath, m_memo->device()->errorString()}));
}

// Appends one memo and returns the number of its first block, which the table field stores.
// `record` counts from zero and serves only the error text.
int DbfExporter::writeMemo(const QByteArray& data, int column, quint32 record)
{
    // A reader ends the memo at the first pair of end marks; data that holds one, or ends with
    // one mark, would come back cut short.
    if (data.contains("\x1a\x1a") || data.endsWith('\x1a')) {
        throw Error(
            exportText(ExportText::MemoNotStorable,
                       {m_columns[column].name, QString::number(skipRecCount() + record + 1)}));
    }
    openMemo();
    QByteArray block = data + "\x1a\x1a";
    // Rounds up to whole blocks of 512 with the end marks included: 510 bytes of data fill one
    // block, 511 need two.
    const qsizetype padded = (block.size() + 511) / 512 * 512;
    block.append(QByteArray(padded - block.size(), '\0'));
    QIODevice* out = m_memo->device();
    if (!writeAll(*out, block))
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

// Turns one cell into the text kept in the spool and widens `needs` to fit it. An empty result
// means a blank field. For a memo field the data is written to the memo file at once and the text
// is its block number; the other types keep a text that still suits whichever field finalField
// picks.
QByteArray DbfExporter::spooledText(int entry, const FieldDef& def, FieldNeeds& needs)
{
    const ExportCell& col = m_row[entry];
    const ExportColumn& column = m_columns[col.columnIndex];
    QString value = col.isNull ? QString() : col.value;
    if (value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        value.clear();
    QByteArray text;
    if (def.type == 'M') {
        if (column.isMemo && !column.isBinary) {
            // Memo text in the file's code page, like the character fields.
            if (col.isNull || col.value.isEmpty())
                return {};
            const std::optional<QByteArray> bytes = toCp1252(col.value);
            if (!bytes)
                throw notInCodePage(entry);
            text = QByteArray::number(writeMemo(*bytes, col.columnIndex, m_records));
        } else {
            // Binary data is taken from the source as raw bytes and stored without conversion. The
            // cell's own text is not used.
            const std::optional<QByteArray> bytes =
                col.isNull ? std::nullopt : source()->blobBytes(column.columnIndex);
            if (!bytes || bytes->isEmpty())
                return {};
            text = QByteArray::number(writeMemo(*bytes, col.columnIndex, m_records));
        }
    } else if (value.isEmpty()) {
        return {};
    } else if (def.type == 'N') {
        int intChars = 0;
        int decimals = 0;
        std::optional<QByteArray> plain;
        const QLocale* loc = sourceLocale();
        // The value is first read by the source's locale, then, if that fails or there is no
        // locale, as a number in C form. The shortest form that reads back as the same double
        // keeps 0.1 at one decimal instead of a long tail of digits.
        if (column.colType == ColumnType::Float || column.colType == ColumnType::Currency) {
            bool ok = false;
            const double v = loc ? loc->toDouble(value, &ok) : 0.0;
            plain = ok ? plainNumber(QString::number(v, 'g', QLocale::FloatingPointShortest),
                                     intChars, decimals)
                       : plainNumber(value, intChars, decimals);
            if (!plain)
                throw Error(exportText(ExportText::NotAFloat, {value}));
        } else {
            plain = plainNumber(value, intChars, decimals);
        }
        // With 18 characters before the point and 1 decimal the width is 18 + 1 + 1 = 20, which
        // still fits; a second decimal would not.
        if (plain && intChars + (decimals > 0 ? 1 : 0) + decimals <= kMaxNumericWidth &&
            decimals <= kMaxNumericDecimals) {
            needs.intChars = qMax(needs.intChars, intChars);
            needs.decimals = qMax(needs.decimals, decimals);
            text = *plain;
        } else {
            // No numeric field holds it: the column becomes a character field of the texts.
            needs.numeric = false;
            // 1e100 is kept as its 101 characters written out. Longer numbers, and text in an
            // integer column that is no number, are kept as the source gave them.
            if (plain && plain->size() <= kMaxCharWidth) {
                text = *plain;
            } else {
                const std::optional<QByteArray> bytes = toCp1252(value);
                if (!bytes)
                    throw notInCodePage(entry);
                text = *bytes;
            }
        }
    } else if (def.type == 'D') {
        // The value is parsed here to refuse bad dates and to see a time of day, but the source
        // text is spooled. A date field would lose the time, and whether the column stays one is
        // known only after the last row.
        const auto dt = text::parseDateTime(value, sourceLocale());
        if (!dt)
            throw Error(exportText(ExportText::NotADateTime, {value}));
        if (column.colType == ColumnType::Time || (dt->time.isValid() && dt->time != QTime(0, 0)))
            needs.timeOfDay = true;
        const std::optional<QByteArray> bytes = toCp1252(value);
        if (!bytes)
            throw notInCodePage(entry);
        text = *bytes;
    } else if (def.type == 'L') {
        // Text with neither word leaves `text` empty, so the field is blank rather than false.
        const QString up = value.toUpper();
        if (up.contains(QLatin1String("TRUE")))
            text = "T";
        else if (up.contains(QLatin1String("FALSE")))
            text = "F";
    } else {
        const std::optional<QByteArray> bytes = toCp1252(value);
        if (!bytes)
            throw notInCodePage(entry);
        text = *bytes;
    }
    // One byte is one character in this code page, so the byte count is also the field width
    // needed.
    needs.longest = qMax(needs.longest, int(text.size()));
    return text;
}

void DbfExporter::exportRow()
{
    // Per field: the length of its text (0xFFFFFFFF for a blank field), then the text.
    for (int i = 0; i < m_row.count(); ++i) {
        // A row entry may stand for any column, so fields and needs are looked up by its column
        // index. writeTable reads the spool back in this same order of entries.
        const int c = m_row[i].columnIndex;
        const QByteArray text = spooledText(i, m_fields[c], m_needs[c]);
        quint32 n = text.isEmpty() ? 0xFFFFFFFFu : quint32(text.size());
        // The length is in the machine's own byte order, which is enough because the same run
        // reads it back.
        m_spoolBuffer.append(reinterpret_cast<const char*>(&n), sizeof n);
        m_spoolBuffer.append(text);
    }
    // Rows gather in memory and go to the disk about a megabyte at a time. writeTable writes what
    // is left.
    if (m_spoolBuffer.size() >= (1 << 20)) {
        if (!writeAll(*m_spool, m_spoolBuffer))
            throw Error(
                exportText(ExportText::CannotWriteFile, {fileName(), m_spool->errorString()}));
        m_spoolBuffer.clear();
    }
    // Raised after the fields, so that during the row it is the zero-based record number passed to
    // writeMemo.
    ++m_records;
}

// Chooses the field that holds every value seen, trying the guessed type first, then a character
// field, then a memo.
DbfExporter::FieldDef DbfExporter::finalField(const FieldDef& def, const FieldNeeds& needs)
{
    FieldDef f = def;
    switch (def.type) {
    case 'N':
        if (needs.numeric) {
            // Takes the larger decimals of setting and values. A guess of width 10 with 4 decimals
            // and values needing 18 characters before the point and 1 after would need 18 + 5 =
            // 23, over the limit; the values' own decimals give 18 + 2 = 20 and fit.
            f.decimals = qMax(def.decimals, needs.decimals);
            f.width = qMax(def.width, needs.intChars + (f.decimals > 0 ? 1 + f.decimals : 0));
            if (f.width <= kMaxNumericWidth && f.decimals <= kMaxNumericDecimals)
                return f;
            // The setting's decimals do not fit beside the values: the values' own do.
            f.decimals = needs.decimals;
            f.width = qMax(needs.intChars + (f.decimals > 0 ? 1 + f.decimals : 0), 1);
            if (f.width <= kMaxNumericWidth)
                return f;
        }
        // Also reached when no single value is too long: 18 characters before the point in one row
        // and 15 decimals in another cannot share a numeric field.
        f = {'C', qMax(1, needs.longest), 0};
        break;
    case 'D':
        if (!needs.timeOfDay)
            return f;
        f = {'C', qMax(1, needs.longest), 0};
        break;
    case 'C':
        f.width = qMax(def.width, needs.longest);
        break;
    default:
        return f;
    }
    // A character field's width has one byte in the descriptor, so longer texts move to the memo
    // file, where fieldBytes writes them.
    if (f.width > kMaxCharWidth)
        f = {'M', 10, 0};
    return f;
}

// Gives the spooled text the exact width of its final field; every record must have the same
// length. `spooled` is the first guess and `def` the final field, and the two differ where
// finalField changed the type.
QByteArray DbfExporter::fieldBytes(const QByteArray& text, const FieldDef& spooled,
                                   const FieldDef& def, int column, quint32 record)
{
    if (text.isEmpty())
        return QByteArray(def.width, ' ');
    switch (def.type) {
    case 'M':
        // A field that was a memo from the start has its block number in the spool. Otherwise the
        // text itself is there and becomes a memo now.
        if (spooled.type == 'M')
            return rightAligned(text, 10);
        return rightAligned(QByteArray::number(writeMemo(text, column, record)), 10);
    case 'N': {
        // The plain number with the field's decimals.
        const qsizetype point = text.indexOf('.');
        // With 4 decimals, "1.5" has one and gets three zeros, "1.5000". "12" first gets its
        // point, then four zeros.
        const int have = point < 0 ? 0 : int(text.size() - point - 1);
        QByteArray n = text;
        if (def.decimals > 0 && point < 0)
            n += '.';
        n += QByteArray(qMax(0, def.decimals - have), '0');
        return rightAligned(n, def.width);
    }
    case 'D': {
        const auto dt = text::parseDateTime(QString::fromLatin1(text), sourceLocale());
        const QByteArray d =
            dt ? dt->date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
        // A date that does not come out as exactly eight digits would break the record length, so
        // the field is left blank.
        return d.size() == 8 ? d : QByteArray(def.width, ' ');
    }
    case 'L':
        return text.left(1);
    default:
        // Never a negative count: finalField made the width at least the longest text of the
        // column.
        return text + QByteArray(def.width - text.size(), ' ');
    }
}

void DbfExporter::writeTable()
{
    const int n = m_columns.count();
    QList<FieldDef> defs;
    for (int i = 0; i < n; ++i)
        defs.append(finalField(m_fields[i], m_needs[i]));
    // Must come before the head, whose first byte tells whether there is a memo file.
    for (const FieldDef& d : defs) {
        if (d.type == 'M')
            openMemo();
    }
    QByteArray head(32, '\0');
    const QDate today = QDate::currentDate();
    head[0] = char(m_memo ? 0x83 : 0x03);
    head[1] = char(today.year() - 1900);
    head[2] = char(today.month());
    head[3] = char(today.day());
    head.replace(4, 4, le32(m_records));
    // Length of the head: 32 bytes, 32 for each field and one for the end mark, so 129 for three
    // fields.
    putLe16(head, 8, quint16(32 * n + 33));
    head[29] = kLanguageDriver1252;
    ShortFieldNameGenerator names;
    int offset = 0;
    QByteArray descriptors;
    for (int i = 0; i < n; ++i) {
        const FieldDef& def = defs[i];
        QByteArray d(32, '\0');
        QByteArray name;
        for (QChar ch : names.shortName(m_columns[i].name).toUpper())
            name.append(ch.unicode() < 128 ? char(ch.unicode()) : '_');
        // Names take 10 of the slot's 11 bytes, leaving a zero after them. The cut is repeated
        // because upper case can make a name longer.
        d.replace(0, qMin<qsizetype>(name.size(), 10), name.left(10));
        d[11] = def.type;
        d.replace(12, 4, le32(quint32(offset)));
        d[16] = char(def.width);
        d[17] = char(def.decimals);
        descriptors += d;
        offset += def.width;
    }
    // The extra byte is the deletion mark that starts each record, a space for a live one.
    putLe16(head, 10, quint16(1 + offset));
    ExportWriter& w = *writer();
    w.writeBytes(head);
    w.writeBytes(descriptors);
    w.writeBytes(QByteArray(1, '\x0d'));

    // The spooled records in their final fields.
    if (!writeAll(*m_spool, m_spoolBuffer) || !m_spool->flush() || !m_spool->seek(0))
        throw Error(exportText(ExportText::CannotWriteFile, {fileName(), m_spool->errorString()}));
    m_spoolBuffer.clear();
    const auto readFailed = [this] {
        return Error(exportText(ExportText::CannotWriteFile, {fileName(), m_spool->errorString()}));
    };
    QByteArray record;
    for (quint32 r = 0; r < m_records; ++r) {
        record.resize(0);
        record.append(' ');
        for (int i = 0; i < m_row.count(); ++i) {
            const int c = m_row[i].columnIndex;
            quint32 size = 0;
            if (m_spool->read(reinterpret_cast<char*>(&size), sizeof size) != sizeof size)
                throw readFailed();
            QByteArray text;
            if (size != 0xFFFFFFFFu) {
                // A short read would shift every field after it, so it ends the export.
                text = m_spool->read(size);
                if (text.size() != qsizetype(size))
                    throw readFailed();
            }
            record += fieldBytes(text, m_fields[c], defs[c], c, r);
        }
        w.writeBytes(record);
    }
    w.writeBytes(QByteArray(1, '\x1a'));
}

void DbfExporter::finishExport()
{
    // Removes the spool however this method is left, by an exception as well.
    struct DropSpool
    {
        std::unique_ptr<QTemporaryFile>& spool;
        ~DropSpool() { spool.reset(); }
    } dropSpool{m_spool};
    // After a failure the file is given up: the spooled records are not written out.
    if (std::current_exception()) {
        FileExporter::finishExport();
        return;
    }
    if (m_spool)
        writeTable();
    writer()->flush();
    if (m_memo) {
        QIODevice* memo = m_memo->device();
        const qint64 memoEnd = memo->pos();
        // Fills in the first four bytes of block 0, the number of the next free block, now that
        // all memos are written, and returns to the end of the file.
        if (!memo->seek(0) || !writeAll(*memo, le32(m_nextBlock)) || !memo->seek(memoEnd))
            throw Error(exportText(ExportText::CannotWriteFile, {m_memoPath, memo->errorString()}));
    }
    FileExporter::finishExport();
}

void DbfExporter::runExport()
{
    checkSource();
    ExportFile file(prepareTargetPath(fileName()));
    // Drops the memo file when an exception leaves the method; after success it is already
    // released.
    struct DropMemo
    {
        std::unique_ptr<ExportFile>& memo;
        ~DropMemo() { memo.reset(); }
    } dropMemo{m_memo};
    runWithWriter(file.device());
    // The memo file goes first: if its commit throws, the table that refers to it is not
    // committed.
    if (m_memo)
        m_memo->commit();
    file.commit();
    m_memo.reset();
    afterExport();
}

void DbfExporter::saveSettings(IniFile& ini) const
{
    FileExporter::saveSettings(ini);
    // Erased first, so no entry of a longer list saved earlier remains.
    ini.eraseSection(QStringLiteral("LENGTH"));
    ini.writeList(QStringLiteral("LENGTH"), QStringLiteral("line"), columnsLength());
}

void DbfExporter::loadSettings(const IniFile& ini)
{
    FileExporter::loadSettings(ini);
    setColumnsLength(ini.readList(QStringLiteral("LENGTH"), QStringLiteral("line")));
}

} // namespace calvenor::exporter
