/*
 * Turns grid rows into clipboard data, as tab-separated text or in a binary form, and posts the
 * binary form as new rows of a query. The binary form holds a row count, the largest value size
 * and then, per row, named fields closed by a zero byte; numbers are little-endian. encodeRows()
 * and pasteRowsFrom() must agree on this layout step by step. pasteRowsFrom() stops at a failing
 * row and reports where to resume; pasteRows() loops over it and asks after each failure.
 */
#include "sqledit/GridRowClipboard.h"

#include "db/Query.h"
#include "platform/Error.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace calvenor::sqledit::gridrows {

namespace {

// Reads the binary form, checking every length against the data left.
class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_data(data) {}

    // The other read methods all go through this one. The pointer leads into the data itself,
    // without a copy. m_damaged lets pasteRowsFrom() tell broken data from a row the query
    // refused.
    const char* take(qsizetype n)
    {
        // Sizes are read as signed numbers, so four bytes of 0xff arrive as -1 and are refused
        // here.
        if (n < 0 || m_pos + n > m_data.size()) {
            m_damaged = true;
            throw Error(QStringLiteral("The rows on the clipboard are damaged"));
        }
        const char* at = m_data.constData() + m_pos;
        m_pos += n;
        return at;
    }
    quint8 byte() { return quint8(*take(1)); }
    // The bytes 34 12 give 0x1234. Joining single bytes makes the result independent of the
    // machine's byte order and alignment.
    quint16 word()
    {
        const auto* p = reinterpret_cast<const uchar*>(take(2));
        return quint16(p[0] | (p[1] << 8));
    }
    qint32 dword()
    {
        const auto* p = reinterpret_cast<const uchar*>(take(4));
        return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) |
                      (quint32(p[3]) << 24));
    }
    QByteArray bytes(qsizetype n) { return QByteArray(take(n), n); }
    bool damaged() const { return m_damaged; }

private:
    bool m_damaged = false;
    // A reference, so the byte array must outlive the reader.
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

void putWord(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// Lowest byte first: 258 is written as 02 01 00 00.
void putDword(QByteArray& out, qint32 value)
{
    const auto v = quint32(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((v >> shift) & 0xff));
}

bool isIgnored(const QStringList& ignored, const QString& name)
{
    return std::any_of(ignored.begin(), ignored.end(),
                       [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

QStringList ignoredFields(db::Query& query, const QString& ignoredList, bool ignorePrimaryKey)
{
    QStringList names;
    if (ignorePrimaryKey) {
        for (int i = 0; i < query.fieldCount(); ++i) {
            if (query.field(i).primaryKey)
                names.append(query.field(i).name);
        }
    }
    for (const QString& piece : ignoredList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        if (name.isEmpty())
            continue;
        // A mistyped name ends the call with an error rather than being skipped, since its field
        // would otherwise be copied unnoticed.
        if (query.fieldIndex(name) < 0)
            throw Error(QStringLiteral("Field '%1' not found").arg(name));
        names.append(query.field(query.fieldIndex(name)).name);
    }
    // std::unique() removes equal neighbours only, hence the sort. The limit below counts what is
    // left, so a primary key that is also listed counts once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() > MaxIgnored)
        throw Error(QStringLiteral("Too many fields ignored"));
    return names;
}

QString rowsAsText(const db::Query& query, const QList<int>& rows, const QList<int>& columns)
{
    QStringList lines;
    QStringList cells;
    for (int c : columns)
        cells.append(query.field(c).name);
    lines.append(cells.join(QLatin1Char('\t')));
    for (int r : rows) {
        cells.clear();
        for (int c : columns) {
            QString text;
            try {
                // NULL and empty text both give an empty cell here; the binary form keeps them
                // apart.
                if (!query.isNull(r, c))
                    text = query.text(r, c);
            } catch (const Error&) {
                text.clear(); // keeps its column
            }
            // A tab or line break inside a value would split it into other cells or rows.
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells.append(text);
        }
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray encodeRows(const db::Query& query, const QList<int>& rows, const QStringList& ignored)
{
    QByteArray out;
    putDword(out, qint32(rows.size()));
    // No rows give just the four count bytes; the reader returns on a zero count before it looks
    // for the size word.
    if (rows.isEmpty())
        return out;
    QList<int> fields;
    for (int f = 0; f < query.fieldCount(); ++f) {
        if (!isIgnored(ignored, query.field(f).name))
            fields.append(f);
    }
    qsizetype largest = 0;
    QByteArray body;
    for (int r : rows) {
        for (int f : fields) {
            // Cut to 255 bytes because the length is stored in one byte. A field "id" with the
            // value "42" becomes 02 69 64, 00 for not NULL, 02 00 00 00, 34 32; with NULL it is 02
            // 69 64 01 and nothing more.
            QByteArray name = query.field(f).name.toUtf8().left(255);
            body.append(char(name.size()));
            body.append(name);
            if (query.isNull(r, f)) {
                body.append(char(1));
                continue;
            }
            body.append(char(0));
            const QByteArrayView value = query.cell(r, f);
            largest = std::max(largest, value.size());
            putDword(body, qint32(value.size()));
            body.append(value.data(), value.size());
        }
        // Stands where the next name length would be; zero tells the reader that the row is over.
        body.append(char(0));
    }
    // Known only after all rows are written, yet placed before them, which is why the rows go to a
    // separate buffer. Larger sizes are capped at 65535.
    putWord(out, quint16(std::min<qsizetype>(largest, 0xffff)));
    out.append(body);
    return out;
}

// Data too short for a count gives 0 instead of an error, and so does a negative count. The rows
// themselves are not checked.
int encodedRowCount(const QByteArray& data)
{
    if (data.size() < 4)
        return 0;
    Reader reader(data);
    return std::max(0, int(reader.dword()));
}

// Rows before first are decoded but not pasted: a row does not store its total length, so the next
// one is found only by reading through it.
PasteStop pasteRowsFrom(const QByteArray& data, db::Query& query, const QStringList& ignored,
                        int first, const std::function<bool(int done)>& keepGoing)
{
    PasteStop stop;
    Reader reader(data);
    const qint32 count = reader.dword();
    if (count < 1)
        return stop;
    reader.word(); // the largest value size: a reading hint only
    for (qint32 n = 0; n < count; ++n) {
        const bool paste = n >= first;
        // Asked before the row is appended, so a stop leaves no row half done. With first 3, the
        // call ahead of row 5 passes 2.
        if (paste && keepGoing && !keepGoing(n - first)) {
            stop.next = n;
            return stop;
        }
        try {
            if (paste)
                query.append();
            for (;;) {
                const quint8 length = reader.byte();
                if (length == 0)
                    break;
                const QString name = QString::fromUtf8(reader.take(length), length);
                const bool isNull = reader.byte() != 0;
                QByteArray value;
                if (!isNull) {
                    const qint32 size = reader.dword();
                    value = reader.bytes(size);
                }
                // Must come after the value was read, or the reader would stand in the middle of a
                // field.
                if (!paste)
                    continue;
                const int f = query.fieldIndex(name);
                // Such fields are left unset in the new row, so the rows can go into a query with
                // other columns.
                if (f < 0 || query.field(f).originalName.isEmpty() || isIgnored(ignored, name))
                    continue;
                // An invalid QVariant stands for NULL; an empty byte array stays an empty value.
                query.setValue(f, isNull ? QVariant() : QVariant(value));
            }
            if (paste) {
                query.post();
                ++stop.posted;
            }
        } catch (const Error& e) {
            // Drops the half-filled row before the error goes on.
            if (paste)
                query.cancel();
            // Damaged data hides where the next row starts, and after the last row there is
            // nothing to resume, so these errors go to the caller.
            if (reader.damaged() || n == count - 1 || !paste)
                throw;
            // If row 2 of 5 fails, next is 3; the following call reads from the start again,
            // passes over rows 0 to 2 and pastes 3 and 4.
            stop.next = n + 1;
            stop.error = e.message();
            return stop;
        }
    }
    return stop;
}

int pasteRows(const QByteArray& data, db::Query& query, const QStringList& ignored,
              const std::function<bool(const QString& message)>& continueAfter)
{
    int posted = 0;
    for (int first = 0;;) {
        // No keepGoing is given, so a stop with a next row comes from a failed row here.
        const PasteStop stop = pasteRowsFrom(data, query, ignored, first);
        posted += stop.posted;
        if (stop.next < 0)
            return posted;
        // Without a callback the first failure ends the paste. Rows posted before it are not taken
        // back here.
        if (!continueAfter || !continueAfter(stop.error))
            throw Error(stop.error);
        first = stop.next;
    }
}

} // namespace calvenor::sqledit::gridrows
