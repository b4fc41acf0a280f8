/*
 * Builds the bytes that come before the workbook stream in a compound file. layout() turns the
 * stream length into sector counts and positions, and prefix() fills a zeroed buffer of that size
 * through the little-endian put helpers. Streams below 4096 bytes go through a mini FAT; longer
 * ones get as many FAT and DIFAT sectors as their chain needs. The stream must follow the prefix
 * directly, since the chains already name its sectors.
 */
#include "sqledit/gridexport/GridCompoundFile.h"

#include "sqledit/gridexport/GridExportError.h"

#include <QList>

#include <cstring>

namespace calvenor::sqledit {

namespace {

constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr qint64 MiniCutoff = 4096;

void put16(QByteArray& b, qint64 at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Writes into bytes that must already exist, low byte first: FatSect becomes FD FF FF FF.
void put32(QByteArray& b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Rounds up for a non-negative a and a positive b: 513 bytes in 512-byte sectors give 1024 / 512 =
// 2.
qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}

void directoryEntry(QByteArray& b, qint64 at, const QString& name, quint8 type, quint8 colour,
                    quint32 child, quint32 start, quint32 size)
{
    const qint64 nameChars = name.size();
    for (qint64 i = 0; i < nameChars; ++i)
        put16(b, at + 2 * i, name.at(i).unicode());
    // The length is in bytes and counts the closing zero, which the zeroed buffer supplies:
    // "Workbook" gives 2 * (8 + 1) = 18.
    put16(b, at + 64, quint16(2 * (nameChars + 1)));
    b[at + 66] = char(type);
    b[at + 67] = char(colour);
    // Both sibling links carry the all-ones value, meaning no sibling; zero would point at the
    // root entry.
    put32(b, at + 68, FreeSect);
    put32(b, at + 72, FreeSect);
    put32(b, at + 76, child);
    put32(b, at + 116, start);
    put32(b, at + 120, size);
}

} // namespace

GridCompoundFile::Layout GridCompoundFile::layout(qint64 streamLength)
{
    Layout l;
    l.streamLength = streamLength;
    l.sectors = ceilDiv(streamLength, 512);
    l.small = streamLength < MiniCutoff;
    if (l.small) {
        l.fatSectors = 1;
        // Header, FAT, directory and mini FAT, 512 bytes each.
        l.prefixSize = 2048;
        l.firstStreamSector = 0; // mini sector
        return l;
    }
    // The FAT must also describe its own sectors, the DIFAT's and the directory: 128 f >= S + f +
    // d + 1, hence the 127. A 4096-byte stream has S = 8, so f = 1, d = 0, the stream starts in
    // sector 2 and the prefix takes 1536 bytes.
    qint64 f = ceilDiv(l.sectors + 3, 127);
    qint64 d = 0;
    for (;;) {
        // The header lists the first 109 FAT sectors; each DIFAT sector lists 127 more and keeps
        // its last slot for the link to the next one.
        d = f <= 109 ? 0 : ceilDiv(f - 109, 127);
        if (127 * f >= l.sectors + d + 1)
            break;
        ++f;
    }
    l.fatSectors = f;
    l.difatSectors = d;
    l.firstStreamSector = f + d + 1;
    l.prefixSize = 512 * (f + d + 2);
    return l;
}

QByteArray GridCompoundFile::prefix(qint64 streamLength)
{
    if (streamLength <= 0)
        throw GridExportDataError(QStringLiteral("Error write XLS file"));
    const Layout l = layout(streamLength);
    QByteArray out(l.prefixSize, '\0');
    // The header fills the first 512 bytes, so sector 0 starts at byte 512.
    auto sector = [](qint64 n) { return 512 * (n + 1); };

    // Header.
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), signature, 8);
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 40, 0);
    put32(out, 44, quint32(l.fatSectors));
    put32(out, 48, 1);
    put32(out, 52, 0);
    put32(out, 56, quint32(MiniCutoff));
    put32(out, 60, l.small ? 2 : EndOfChain);
    put32(out, 64, l.small ? 1 : 0);
    put32(out, 68, l.difatSectors > 0 ? 111 : EndOfChain);
    put32(out, 72, quint32(l.difatSectors));
    for (int i = 0; i < 109; ++i)
        put32(out, 76 + 4 * i, FreeSect);

    const qint64 dir = sector(1);
    if (l.small) {
        put32(out, 76, 0);
        const qint64 fat = sector(0);
        for (int i = 0; i < 128; ++i)
            put32(out, fat + 4 * i, FreeSect);
        put32(out, fat, FatSect);
        put32(out, fat + 4, EndOfChain);
        put32(out, fat + 8, EndOfChain);
        // The root entry owns these regular sectors as the mini stream. For 1000 bytes, S = 2:
        // entry 3 points to 4 and entry 4 ends the chain.
        for (qint64 i = 3; i < 3 + l.sectors; ++i)
            put32(out, fat + 4 * i, i == 3 + l.sectors - 1 ? EndOfChain : quint32(i + 1));
        directoryEntry(out, dir, QStringLiteral("Root Entry"), 5, 0, 1, 3,
                       quint32(512 * l.sectors));
        directoryEntry(out, dir + 128, QStringLiteral("Workbook"), 2, 1, FreeSect, 0,
                       quint32(streamLength));
        const qint64 miniFat = sector(2);
        const qint64 mini = ceilDiv(streamLength, 64);
        for (int i = 0; i < 128; ++i)
            put32(out, miniFat + 4 * i, FreeSect);
        // The same bytes are chained again in 64-byte mini sectors, from 0: 1000 bytes take 16,
        // and entry 15 ends the chain.
        for (qint64 i = 0; i < mini; ++i)
            put32(out, miniFat + 4 * i, i == mini - 1 ? EndOfChain : quint32(i + 1));
        return out;
    }

    // Where the FAT and DIFAT sectors lie: DIFAT sector j at 111 + 128 j, FAT sectors in the
    // other places from sector 2 on (FAT sector 0 is sector 0, the directory sector 1).
    const qint64 f = l.fatSectors;
    const qint64 d = l.difatSectors;
    QList<qint64> fatAt{0};
    QList<qint64> difatAt;
    for (qint64 j = 0; j < d; ++j)
        difatAt.append(111 + 128 * j);
    for (qint64 s = 2; fatAt.size() < f; ++s) {
        if (!difatAt.contains(s))
            fatAt.append(s);
    }
    for (qint64 i = 0; i < std::min<qint64>(f, 109); ++i)
        put32(out, 76 + 4 * i, quint32(fatAt[i]));

    directoryEntry(out, dir, QStringLiteral("Root Entry"), 5, 0, 1, EndOfChain, 0);
    directoryEntry(out, dir + 128, QStringLiteral("Workbook"), 2, 1, FreeSect,
                   quint32(l.firstStreamSector), quint32(streamLength));

    // The FAT entries of every sector, in sector order.
    auto fatEntry = [&](qint64 s) -> quint32 {
        if (s == 0)
            return FatSect;
        if (s == 1)
            return EndOfChain;
        // FAT and DIFAT sectors fill 2 to f + d without a gap. With f = 110 and d = 1, the one
        // DIFAT sector is 111, which is f + d.
        if (s <= f + d)
            return difatAt.contains(s) ? DifSect : FatSect;
        const qint64 last = l.firstStreamSector + l.sectors - 1;
        if (s < last)
            return quint32(s + 1);
        if (s == last)
            return EndOfChain;
        return FreeSect;
    };
    for (qint64 k = 0; k < f; ++k) {
        const qint64 at = sector(fatAt[k]);
        for (qint64 i = 0; i < 128; ++i)
            put32(out, at + 4 * i, fatEntry(128 * k + i));
    }
    for (qint64 j = 0; j < d; ++j) {
        const qint64 at = sector(difatAt[j]);
        for (qint64 i = 0; i < 127; ++i) {
            // The first 109 FAT sectors are in the header, so slot 0 of DIFAT sector 1 holds FAT
            // sector 109 + 127 = 236.
            const qint64 k = 109 + 127 * j + i;
            put32(out, at + 4 * i, k < f ? quint32(fatAt[k]) : FreeSect);
        }
        put32(out, at + 4 * 127, j < d - 1 ? quint32(difatAt[j + 1]) : FreeSect);
    }
    return out;
}

} // namespace calvenor::sqledit
