/*
 * Checks the bytes that go in front of a Workbook stream to make it a compound file. Streams below
 * 4096 bytes go through a mini stream, longer ones through ordinary 512-byte sectors, and the two
 * layouts are tested separately. For long streams the expected sector counts are worked out again
 * here and the tables are then walked from the header as a reader would. A last round trip hands
 * finished files to an independent reader.
 */
#include "GridExportTestSupport.h"
#include "QtPrinters.h"

#include "sqledit/gridexport/GridCompoundFile.h"
#include "sqledit/gridexport/GridExportError.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace calvenor;
using namespace calvenor::sqledit;
using namespace calvenor::test;

namespace {

// Special table entries: Free marks an unused sector, End closes a chain, and Fat and Dif mark the
// sectors that hold the allocation tables themselves.
constexpr quint32 Free = 0xFFFFFFFF, End = 0xFFFFFFFE, Fat = 0xFFFFFFFD, Dif = 0xFFFFFFFC;

// Sector counts: s for the stream, f for the FAT, d for the DIFAT.
struct Sizes
{
    qint64 s, f, d;
};

// The FAT and DIFAT sector counts, found by trying counts from 1 up (the file format's rule:
// every sector of the file, the allocation sectors themselves included, has a FAT entry).
Sizes expectedSizes(qint64 length)
{
    // Rounds up to whole sectors, so 4096 bytes give 8 and 4097 give 9.
    const qint64 s = (length + 511) / 512;
    // The starting count already leaves room for s + 3 entries, two more than the loop's test
    // needs without a DIFAT. That is why 126 stream sectors give f = 2, although 127 * 1 >= 126 +
    // 0 + 1 holds.
    qint64 f = (s + 3 + 126) / 127;
    for (;; ++f) {
        // The header lists the first 109 FAT sectors. Each DIFAT sector lists 127 more and keeps
        // its last entry as the link to the next one, so f = 110 gives d = 1 and f = 237 gives d =
        // 2.
        const qint64 d = f <= 109 ? 0 : (f - 109 + 126) / 127;
        // A FAT sector has 128 entries and spends one on itself, which leaves 127 for the stream,
        // the DIFAT sectors and the one directory sector.
        if (127 * f >= s + d + 1)
            return {s, f, d};
    }
}

// Reads the file's chains from its own header the way a reader does and checks every entry.
void checkLargeLayout(const QByteArray& file, qint64 length)
{
    const Sizes z = expectedSizes(length);
    SCOPED_TRACE(QStringLiteral("S=%1 F=%2 D=%3").arg(z.s).arg(z.f).arg(z.d).toStdString());
    ASSERT_EQ(file.size(), 512 * (z.f + z.d + 2) + length); // no padding after the stream
    EXPECT_EQ(le32(file, 44), quint32(z.f));
    EXPECT_EQ(le32(file, 60), End);
    EXPECT_EQ(le32(file, 64), 0u);
    // FAT sectors occupy 0 and 2 to 110, with the directory at 1, so the first DIFAT sector is
    // number 111.
    EXPECT_EQ(le32(file, 68), z.d > 0 ? 111u : End);
    EXPECT_EQ(le32(file, 72), quint32(z.d));
    // The header fills the first 512 bytes of the file, so sector 0 starts at offset 512.
    auto sector = [](qint64 n) { return 512 * (n + 1); };
    // FAT sectors: the header's DIFAT, then the DIFAT sectors' chain.
    QList<qint64> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const quint32 v = le32(file, 76 + 4 * i);
        if (i < std::min<qint64>(z.f, 109))
            fatSectors.append(v);
        else
            EXPECT_EQ(v, Free) << "header DIFAT entry " << i;
    }
    QList<qint64> difatSectors;
    quint32 next = le32(file, 68);
    while (next != End && next != Free) {
        difatSectors.append(next);
        // Stops the walk when a broken link makes the chain too long or circular.
        ASSERT_LE(difatSectors.size(), z.d);
        for (int i = 0; i < 127; ++i) {
            const quint32 v = le32(file, sector(next) + 4 * i);
            if (fatSectors.size() < z.f)
                fatSectors.append(v);
            else
                EXPECT_EQ(v, Free);
        }
        // The last of the 128 entries is the link to the next DIFAT sector.
        next = le32(file, sector(next) + 4 * 127);
    }
    EXPECT_EQ(difatSectors.size(), z.d);
    // After each DIFAT sector come the 127 FAT sectors listed in the next one, hence the step of
    // 128: 111, then 239.
    for (qint64 j = 0; j < difatSectors.size(); ++j)
        EXPECT_EQ(difatSectors[j], 111 + 128 * j);
    ASSERT_EQ(fatSectors.size(), z.f);
    EXPECT_EQ(fatSectors.first(), 0);
    // All FAT sectors joined in order, so that fat[n] is the entry for sector n.
    QList<quint32> fat;
    for (qint64 s : fatSectors) {
        for (int i = 0; i < 128; ++i)
            fat.append(le32(file, sector(s) + 4 * i));
    }
    EXPECT_EQ(fat[1], End); // directory
    for (qint64 s : fatSectors)
        EXPECT_EQ(fat[s], Fat) << "sector " << s;
    for (qint64 s : difatSectors)
        EXPECT_EQ(fat[s], Dif) << "sector " << s;
    // Sectors 2 … F+D hold FAT and DIFAT sectors only, in ascending order.
    QList<qint64> allocation = fatSectors.mid(1) + difatSectors;
    std::sort(allocation.begin(), allocation.end());
    for (qint64 i = 0; i < allocation.size(); ++i)
        EXPECT_EQ(allocation[i], 2 + i);
    // The Workbook chain.
    const qint64 first = z.f + z.d + 1;
    // The directory is sector 1, at offset 1024, and the Workbook entry is its second entry of 128
    // bytes.
    EXPECT_EQ(le32(file, 1024 + 128 + 116), quint32(first));
    EXPECT_EQ(le32(file, 1024 + 128 + 120), quint32(length));
    qint64 at = first, count = 0;
    while (true) {
        ++count;
        const quint32 v = fat[at];
        if (v == End)
            break;
        // The stream lies in one piece, so each link must point to the very next sector.
        ASSERT_EQ(v, quint32(at + 1));
        at = v;
        ASSERT_LE(count, z.s);
    }
    EXPECT_EQ(count, z.s);
    for (qint64 i = first + z.s; i < fat.size(); ++i)
        ASSERT_EQ(fat[i], Free) << "entry " << i;
}

QByteArray pattern(qint64 length)
{
    QByteArray b(length, '\0');
    for (qint64 i = 0; i < length; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

} // namespace

TEST(GridCompoundFile, SmallFileLayoutByteForByte)
{
    for (qint64 length : {1LL, 1000LL, 4095LL}) {
        SCOPED_TRACE(length);
        const QByteArray prefix = GridCompoundFile::prefix(length);
        // Four sectors: header, FAT, directory and mini FAT. The stream comes right after them.
        ASSERT_EQ(prefix.size(), 2048);
        // The same bytes counted in sectors of 512 and in mini sectors of 64: a length of 1000
        // gives s = 2 and m = 16.
        const qint64 s = (length + 511) / 512, m = (length + 63) / 64;
        EXPECT_EQ(prefix.left(8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
        EXPECT_EQ(prefix.mid(24, 16), QByteArray::fromHex("3E000300FEFF0900060000000000"
                                                          "0000"));
        EXPECT_EQ(prefix.mid(40, 40),
                  QByteArray::fromHex("00000000010000000100000000000000001000000200000001000000"
                                      "feffffff0000000000000000"));
        for (int i = 1; i < 109; ++i)
            EXPECT_EQ(le32(prefix, 76 + 4 * i), Free);
        // FAT: itself, the directory, the mini FAT, then the mini stream's chain.
        EXPECT_EQ(le32(prefix, 512), Fat);
        EXPECT_EQ(le32(prefix, 516), End);
        EXPECT_EQ(le32(prefix, 520), End);
        for (qint64 i = 3; i < 128; ++i) {
            // With s = 2, entry 3 points to 4, entry 4 is End and the rest are Free.
            const quint32 want = i < 3 + s - 1 ? quint32(i + 1) : i == 3 + s - 1 ? End : Free;
            EXPECT_EQ(le32(prefix, 512 + 4 * i), want) << i;
        }
        // Directory: root with the mini stream at sector 3, Workbook at mini sector 0.
        EXPECT_EQ(prefix.mid(1024, 22),
                  QByteArray::fromHex("52006f006f007400200045006e007400720079000000"));
        // Length of the name in bytes with its closing null: Root Entry has 10 characters, so (10
        // + 1) * 2 = 22. For Workbook it is (8 + 1) * 2 = 18.
        EXPECT_EQ(le16(prefix, 1024 + 64), 22);
        EXPECT_EQ(uchar(prefix[1024 + 66]), 5);
        EXPECT_EQ(uchar(prefix[1024 + 67]), 0);
        EXPECT_EQ(le32(prefix, 1024 + 76), 1u);
        EXPECT_EQ(le32(prefix, 1024 + 116), 3u);
        // The root entry gives the mini stream in whole sectors, 1024 for a length of 1000, while
        // the Workbook entry keeps the exact length.
        EXPECT_EQ(le32(prefix, 1024 + 120), quint32(512 * s));
        EXPECT_EQ(le16(prefix, 1152 + 64), 18);
        EXPECT_EQ(uchar(prefix[1152 + 66]), 2);
        EXPECT_EQ(uchar(prefix[1152 + 67]), 1);
        EXPECT_EQ(le32(prefix, 1152 + 76), Free);
        EXPECT_EQ(le32(prefix, 1152 + 116), 0u);
        EXPECT_EQ(le32(prefix, 1152 + 120), quint32(length));
        // The two unused directory entries stay zero.
        EXPECT_EQ(prefix.mid(1280, 256), QByteArray(256, '\0'));
        for (qint64 i = 0; i < 128; ++i) {
            const quint32 want = i < m - 1 ? quint32(i + 1) : i == m - 1 ? End : Free;
            EXPECT_EQ(le32(prefix, 1536 + 4 * i), want) << i;
        }
    }
}

TEST(GridCompoundFile, LargeFileAt4096ByteForByte)
{
    const QByteArray prefix = GridCompoundFile::prefix(4096);
    // At 4096 bytes the mini FAT is gone, so the prefix is one sector shorter than for 4095.
    ASSERT_EQ(prefix.size(), 1536);
    EXPECT_EQ(prefix.mid(40, 40),
              QByteArray::fromHex("00000000010000000100000000000000001000"
                                  "00feffffff00000000feffffff0000000000000000"));
    EXPECT_EQ(le32(prefix, 76), 0u);
    // Eight stream sectors, 2 to 9, form the chain; entry 10 is the first unused one.
    const quint32 fat[] = {Fat, End, 3, 4, 5, 6, 7, 8, 9, End, Free};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(le32(prefix, 512 + 4 * i), fat[i]) << i;
    EXPECT_EQ(le32(prefix, 1024 + 116), End);
    EXPECT_EQ(le32(prefix, 1024 + 120), 0u);
    EXPECT_EQ(le32(prefix, 1152 + 116), 2u);
    checkLargeLayout(prefix + pattern(4096), 4096);
}

TEST(GridCompoundFile, AllocationTablesAcrossTheDifatBoundaries)
{
    // S = 13840 is the last with 109 FAT sectors (no DIFAT sector), 13841 the first with a
    // DIFAT sector; S = 29969 the last with one DIFAT sector, 29970 the first with two.
    const qint64 lengths[] = {4096,        5000,        126 * 512,         13840 * 512,
                              13841 * 512, 13894 * 512, 13841 * 512 - 511, 29969 * 512,
                              29970 * 512, 30000 * 512};
    for (qint64 length : lengths) {
        SCOPED_TRACE(length);
        const QByteArray prefix = GridCompoundFile::prefix(length);
        const GridCompoundFile::Layout layout = GridCompoundFile::layout(length);
        EXPECT_EQ(layout.prefixSize, prefix.size());
        checkLargeLayout(prefix + pattern(length), length);
    }
    EXPECT_EQ(GridCompoundFile::layout(13840 * 512).difatSectors, 0);
    EXPECT_EQ(GridCompoundFile::layout(13841 * 512).difatSectors, 1);
    EXPECT_EQ(GridCompoundFile::layout(13894 * 512).fatSectors, 110);
    EXPECT_EQ(GridCompoundFile::layout(13894 * 512).firstStreamSector, 112);
    EXPECT_EQ(GridCompoundFile::layout(29969 * 512).difatSectors, 1);
    EXPECT_EQ(GridCompoundFile::layout(29970 * 512).difatSectors, 2);
    EXPECT_EQ(GridCompoundFile::layout(30000 * 512).fatSectors, 237);
    // The format's rule followed as it stands: 126 sectors take a second FAT sector.
    EXPECT_EQ(GridCompoundFile::layout(126 * 512).fatSectors, 2);
}

TEST(GridCompoundFile, AnOutsideReaderReadsTheStreamBack)
{
    QTemporaryDir dir;
    // Covers the mini stream, the first length with ordinary sectors, and files with one and two
    // DIFAT sectors; the last one ends inside a sector.
    const qint64 lengths[] = {1000, 4095, 4096, 13841 * 512, 29970 * 512 - 3};
    for (qint64 length : lengths) {
        SCOPED_TRACE(length);
        const QByteArray stream = pattern(length);
        const QString path = dir.filePath(QStringLiteral("f%1.xls").arg(length));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GridCompoundFile::prefix(length));
        file.write(stream);
        // Closing writes out buffered bytes before the other process opens the file.
        file.close();
        QString error;
        const QByteArray read = oleStream(path, &error);
        EXPECT_EQ(read.size(), length) << error.toStdString();
        // A plain comparison keeps a failure from printing up to 15 MB of stream.
        EXPECT_TRUE(read == stream);
    }
}

TEST(GridCompoundFile, NoStreamIsAnError)
{
    // Zero and negative lengths must both throw instead of giving a prefix without a stream.
    for (qint64 length : {0LL, -5LL}) {
        try {
            GridCompoundFile::prefix(length);
            ADD_FAILURE() << "no error for " << length;
        } catch (const GridExportDataError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Error write XLS file"));
        }
    }
}
