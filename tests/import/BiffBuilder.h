/*
 * Small helpers give little-endian numbers, record puts an id and a length before its data, and
 * buildWorkbook joins such records into one stream and enters each sheet's position. Callers pass
 * sheet records and extra globals as ready bytes; nothing here checks them.
 */
#pragma once

// Builds BIFF8 record streams by hand, for what other writers do not produce.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstring>

namespace calvenor::importer::test {

inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xFF);
    b[1] = char((v >> 8) & 0xFF);
    return b;
}

inline QByteArray le32(quint32 v)
{
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

inline QByteArray le64(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return le32(quint32(bits)) + le32(quint32(bits >> 32));
}

// The length field has 16 bits and data is never split, so it must stay below 65536 bytes.
inline QByteArray record(int id, const QByteArray& data)
{
    return le16(id) + le16(int(data.size())) + data;
}

// A unicode string: 8-bit unless `wide`; optional rich-text runs and a phonetic block.
inline QByteArray ustr(const QString& text, int lengthWidth, bool wide, int runs = 0,
                       int phonetic = 0)
{
    // The order is fixed: count, flags, run count, phonetic size, characters, runs, phonetic
    // bytes. Without wide only a character's low byte is written, so the text must fit Latin-1.
    QByteArray b = lengthWidth == 1 ? QByteArray(1, char(text.size())) : le16(int(text.size()));
    b += char((wide ? 1 : 0) | (phonetic ? 4 : 0) | (runs ? 8 : 0));
    if (runs)
        b += le16(runs);
    if (phonetic)
        b += le32(quint32(phonetic));
    for (QChar c : text)
        b += wide ? le16(c.unicode()) : QByteArray(1, char(c.unicode()));
    for (int i = 0; i < runs; ++i)
        b += le16(i) + le16(0);
    b += QByteArray(phonetic, '\x5A');
    return b;
}

inline QByteArray cellHead(int row, int col, int xf)
{
    return le16(row) + le16(col) + le16(xf);
}

inline QByteArray bof(int type, int version = 0x0600)
{
    return record(0x0809, le16(version) + le16(type) + le16(0) + le16(0) + le32(0) + le32(0));
}

inline QByteArray eof()
{
    return record(0x000A, {});
}

struct BuiltSheet
{
    QString name;
    QByteArray records; // between BOF and EOF
    int type = 0x10;    // 0x20: a chart substream
};

// A workbook stream: globals (BOF, DATEMODE, four XFs — General, built-in date 14, custom 164
// "[Red]0.00", custom 165 "dd/mm/yyyy hh:mm" —, the BOUNDSHEETs, `globals`, EOF) and the sheets.
inline QByteArray buildWorkbook(const QList<BuiltSheet>& sheets, const QByteArray& globals,
                                bool date1904 = false)
{
    auto xf = [](int format) {
        return record(0x00E0, le16(0) + le16(format) + QByteArray(16, '\0'));
    };
    QByteArray head = bof(0x0005);
    head += record(0x0022, le16(date1904 ? 1 : 0));
    head += record(0x041E, le16(164) + ustr(QStringLiteral("[Red]0.00"), 2, false));
    head += record(0x041E, le16(165) + ustr(QStringLiteral("dd/mm/yyyy hh:mm"), 2, false));
    head += xf(0) + xf(14) + xf(164) + xf(165);
    // The position field always takes four bytes, so with an empty list, where value(i) gives 0,
    // the result has the same size as with the real positions.
    auto boundSheets = [&](const QList<quint32>& positions) {
        QByteArray b;
        for (int i = 0; i < sheets.size(); ++i)
            b += record(0x0085, le32(positions.value(i)) + char(0) +
                                    char(sheets[i].type == 0x20 ? 2 : 0) +
                                    ustr(sheets[i].name, 1, false));
        return b;
    };
    // Positions count from the stream's start, so the size of the globals must be known before the
    // final BOUNDSHEETs are written; the sum has to match the parts joined at the end.
    const qsizetype globalsSize =
        head.size() + boundSheets({}).size() + globals.size() + eof().size();
    QList<quint32> positions;
    QByteArray body;
    for (const BuiltSheet& s : sheets) {
        // The first sheet starts at globalsSize, each later one after the bytes already in body.
        positions.append(quint32(globalsSize + body.size()));
        body += bof(s.type) + s.records + eof();
    }
    return head + boundSheets(positions) + globals + eof() + body;
}

} // namespace calvenor::importer::test
