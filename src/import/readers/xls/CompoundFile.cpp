#include "import/readers/xls/CompoundFile.h"

#include "import/readers/xls/XlsError.h"

#include <QFile>
#include <QtEndian>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace calvenor::importer::xls {

namespace {

constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 EndOfChain = 0xFFFFFFFEU;
constexpr quint32 LastRegularSector = 0xFFFFFFFAU;
constexpr quint32 NoEntry = 0xFFFFFFFFU;
constexpr int HeaderFatEntries = 109;
constexpr qsizetype EntrySize = 128;

// Reads the tables of a compound file (header, allocation tables, directory) from its bytes;
// every sector number and length is checked against the file before it is used.
class CompoundReader
{
public:
    CompoundReader(QByteArrayView file, const QString& fileName)
        : m_file(file), m_fileName(fileName)
    {
    }

    // The stream's bytes: the runs of consecutive sectors as views into the file, or one view of
    // `gathered` for a stream in the mini stream.
    std::vector<QByteArrayView> stream(const char16_t* name, QByteArray& gathered);

private:
    [[noreturn]] void fail() const { throw XlsFileError(excelText("notWorkbook", {m_fileName})); }
    quint32 u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_file.size())
            fail();
        return qFromLittleEndian<quint32>(m_file.data() + at);
    }
    quint16 u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > m_file.size())
            fail();
        return qFromLittleEndian<quint16>(m_file.data() + at);
    }
    qsizetype sectorOffset(quint32 sector) const
    {
        if (sector >= m_sectorCount)
            fail();
        return qsizetype(sector + 1) << m_shift;
    }
    // The sectors of a chain, as many as `count` or up to its end when count is negative.
    std::vector<quint32> chain(quint32 first, qsizetype count) const;
    void readFat();
    // The first `size` bytes of `sectors` as views into the file, one per run of sectors that
    // follow each other.
    std::vector<QByteArrayView> runs(const std::vector<quint32>& sectors, qsizetype size) const;
    QByteArray gather(const std::vector<quint32>& sectors, qsizetype size) const;

    QByteArrayView m_file;
    const QString& m_fileName;
    int m_shift = 9;
    qsizetype m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

std::vector<quint32> CompoundReader::chain(quint32 first, qsizetype count) const
{
    std::vector<quint32> sectors;
    quint32 s = first;
    while (count < 0 || qsizetype(sectors.size()) < count) {
        if (s == EndOfChain && count < 0)
            break;
        // A chain longer than the file has sectors loops.
        if (s > LastRegularSector || s >= m_fat.size() || s >= m_sectorCount ||
            sectors.size() >= m_sectorCount)
            fail();
        sectors.push_back(s);
        s = m_fat[s];
    }
    return sectors;
}

void CompoundReader::readFat()
{
    const quint32 fatSectors = u32(44);
    if (fatSectors == 0 || fatSectors > m_sectorCount)
        fail();
    std::vector<quint32> places;
    places.reserve(fatSectors);
    for (int i = 0; i < HeaderFatEntries && places.size() < fatSectors; ++i)
        places.push_back(u32(76 + 4 * i));
    const qsizetype perDifat = m_sectorSize / 4 - 1;
    quint32 difat = u32(68);
    quint32 visited = 0;
    while (places.size() < fatSectors) {
        if (++visited > m_sectorCount)
            fail();
        const qsizetype at = sectorOffset(difat);
        for (qsizetype i = 0; i < perDifat && places.size() < fatSectors; ++i)
            places.push_back(u32(at + 4 * i));
        difat = u32(at + 4 * perDifat);
    }
    const qsizetype perSector = m_sectorSize / 4;
    m_fat.resize(size_t(fatSectors) * size_t(perSector));
    for (size_t k = 0; k < places.size(); ++k) {
        const qsizetype at = sectorOffset(places[k]);
        if (at + m_sectorSize > m_file.size())
            fail();
        qFromLittleEndian<quint32>(m_file.data() + at, perSector, m_fat.data() + k * perSector);
    }
}

std::vector<QByteArrayView> CompoundReader::runs(const std::vector<quint32>& sectors,
                                                 qsizetype size) const
{
    std::vector<QByteArrayView> out;
    qsizetype runAt = 0;
    qsizetype runSize = 0;
    qsizetype done = 0;
    for (quint32 s : sectors) {
        const qsizetype at = sectorOffset(s);
        const qsizetype n = std::min(m_sectorSize, size - done);
        if (at + n > m_file.size())
            fail();
        if (runSize > 0 && at != runAt + runSize) {
            out.push_back(m_file.sliced(runAt, runSize));
            runSize = 0;
        }
        if (runSize == 0)
            runAt = at;
        runSize += n;
        done += n;
    }
    out.push_back(m_file.sliced(runAt, runSize));
    return out;
}

QByteArray CompoundReader::gather(const std::vector<quint32>& sectors, qsizetype size) const
{
    QByteArray out(size, Qt::Uninitialized);
    qsizetype done = 0;
    for (QByteArrayView run : runs(sectors, size)) {
        std::memcpy(out.data() + done, run.data(), size_t(run.size()));
        done += run.size();
    }
    return out;
}

std::vector<QByteArrayView> CompoundReader::stream(const char16_t* name, QByteArray& gathered)
{
    const quint16 shift = u16(30);
    if (u16(28) != 0xFFFE || (shift != 9 && shift != 12))
        fail();
    m_shift = shift;
    m_sectorSize = qsizetype(1) << shift;
    if (m_file.size() < m_sectorSize)
        fail();
    // A last sector cut short still counts; reading past the file's end fails.
    m_sectorCount =
        quint32(std::min<qsizetype>((m_file.size() - 1) / m_sectorSize, LastRegularSector));
    const bool wideSizes = u16(26) >= 4;
    readFat();

    // The directory: the root's children form a tree through their left and right links.
    const std::vector<quint32> dirSectors = chain(u32(48), -1);
    const QByteArray directory = gather(dirSectors, qsizetype(dirSectors.size()) * m_sectorSize);
    const qsizetype entries = directory.size() / EntrySize;
    auto entryAt = [&](quint32 k) { return directory.constData() + qsizetype(k) * EntrySize; };
    if (entries == 0 || quint8(entryAt(0)[66]) != 5)
        fail();
    const QStringView wanted(name);
    const char* found = nullptr;
    std::vector<bool> seen(size_t(entries), false);
    std::vector<quint32> pending{qFromLittleEndian<quint32>(entryAt(0) + 76)};
    while (!pending.empty() && !found) {
        const quint32 k = pending.back();
        pending.pop_back();
        if (k == NoEntry)
            continue;
        if (k >= quint32(entries) || seen[k])
            fail();
        seen[k] = true;
        const char* e = entryAt(k);
        const quint16 nameBytes = qFromLittleEndian<quint16>(e + 64);
        if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
            QString entryName(nameBytes / 2 - 1, Qt::Uninitialized);
            qFromLittleEndian<quint16>(e, entryName.size(), entryName.data());
            if (entryName.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        pending.push_back(qFromLittleEndian<quint32>(e + 68));
        pending.push_back(qFromLittleEndian<quint32>(e + 72));
    }
    if (!found || quint8(found[66]) != 2)
        fail();
    const quint32 start = qFromLittleEndian<quint32>(found + 116);
    const quint64 size = wideSizes ? qFromLittleEndian<quint64>(found + 120)
                                   : qFromLittleEndian<quint32>(found + 120);
    if (size > quint64(m_file.size()))
        fail();
    const qsizetype length = qsizetype(size);
    if (length == 0)
        return {};

    if (size < u32(56)) {
        // A small stream lives in the mini stream, the root's own stream, in mini sectors.
        const quint16 miniShift = u16(32);
        if (miniShift < 2 || miniShift >= shift)
            fail();
        const char* root = entryAt(0);
        const quint64 miniSize = qFromLittleEndian<quint32>(root + 120);
        const std::vector<quint32> miniSectors =
            chain(qFromLittleEndian<quint32>(root + 116),
                  qsizetype((miniSize + quint64(m_sectorSize) - 1) >> shift));
        const QByteArray mini = gather(miniSectors, qsizetype(miniSize));
        const std::vector<quint32> miniFatSectors = chain(u32(60), qsizetype(u32(64)));
        const QByteArray miniFatBytes =
            gather(miniFatSectors, qsizetype(miniFatSectors.size()) * m_sectorSize);
        const qsizetype miniFatSize = miniFatBytes.size() / 4;
        const qsizetype miniSectorSize = qsizetype(1) << miniShift;
        gathered = QByteArray(length, Qt::Uninitialized);
        quint32 s = start;
        for (qsizetype done = 0, steps = 0; done < length; ++steps) {
            if (s >= quint32(miniFatSize) || steps > miniFatSize)
                fail();
            const qsizetype at = qsizetype(s) << miniShift;
            const qsizetype n = std::min(miniSectorSize, length - done);
            if (at + n > mini.size())
                fail();
            std::memcpy(gathered.data() + done, mini.constData() + at, size_t(n));
            done += n;
            s = qFromLittleEndian<quint32>(miniFatBytes.constData() + 4 * qsizetype(s));
        }
        return {QByteArrayView(gathered)};
    }

    return runs(chain(start, (length + m_sectorSize - 1) / m_sectorSize), length);
}

} // namespace

WorkbookStream::WorkbookStream(const QString& fileName)
{
    // Read, not mapped: a mapping of a file that another program cuts short meanwhile would
    // end the process. A large file goes into memory asked for in 2 MiB pages, so its read
    // takes a handful of page faults instead of one per 4 KiB.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsFileError(excelText("noFile", {fileName}));
    constexpr qint64 hugePage = 2 << 20;
    const qint64 size = file.size();
    const size_t roomSize = size_t((size + hugePage - 1) / hugePage * hugePage);
    void* room = nullptr;
    if (size >= hugePage && posix_memalign(&room, size_t(hugePage), roomSize) == 0) {
        m_room = room;
        madvise(room, roomSize, MADV_HUGEPAGE);
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(static_cast<char*>(room) + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
        m_fileView = QByteArrayView(static_cast<const char*>(room), got);
    } else {
        m_file = file.readAll();
        m_fileView = m_file;
    }
    try {
        locate(fileName);
    } catch (...) {
        std::free(m_room);
        throw;
    }
}

WorkbookStream::WorkbookStream(QByteArray fileBytes, const QString& fileName)
    : m_file(std::move(fileBytes)), m_fileView(m_file)
{
    locate(fileName);
}

WorkbookStream::~WorkbookStream()
{
    std::free(m_room);
}

void WorkbookStream::locate(const QString& fileName)
{
    if (!m_fileView.startsWith(QByteArrayView(Signature, 8))) {
        m_pieces = {m_fileView};
        return;
    }
    CompoundReader reader(m_fileView, fileName);
    m_pieces = reader.stream(u"Workbook", m_gathered);
}

} // namespace calvenor::importer::xls
