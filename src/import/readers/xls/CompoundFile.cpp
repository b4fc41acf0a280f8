/*
 * Finds where a workbook's bytes lie in a file and hands them out front to back. locate() looks at
 * the first eight bytes: without the signature the whole file is the stream, otherwise a
 * short-lived CompoundReader follows the allocation tables and the directory to a list of runs, or
 * to a gathered copy for a small stream. The reader calls back into readAt() of the object under
 * construction, so the file or bytes and m_fileSize must be set before locate(). Afterwards read()
 * walks the runs or the copy with one shared place.
 */
#include "import/readers/xls/CompoundFile.h"

#include "import/readers/xls/XlsError.h"

#include <QFile>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace calvenor::importer::xls {

namespace {

constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr quint32 EndOfChain = 0xFFFFFFFEU;
// Higher numbers are markers, not places in the file.
constexpr quint32 LastRegularSector = 0xFFFFFFFAU;
constexpr quint32 NoEntry = 0xFFFFFFFFU;
// The list begins at byte 76 and ends with the 512-byte header: 76 + 4 * 109 = 512.
constexpr int HeaderFatEntries = 109;
constexpr qsizetype EntrySize = 128;

// Reads the tables of a compound file (header, allocation tables, directory) from the file;
// every sector number and length is checked against the file before it is used.
class CompoundReader
{
public:
    // Keeps references to the file and its name, so the reader must not outlive them. A file under
    // 512 bytes fills just part of m_header, and m_headerSize keeps the field reads within that
    // part.
    CompoundReader(const WorkbookStream& file, const QString& fileName)
        : m_file(file), m_fileName(fileName), m_size(file.fileSize())
    {
        m_headerSize = std::min<qsizetype>(qsizetype(sizeof m_header), m_size);
        m_file.readAt(0, m_header, m_headerSize);
    }

    // The stream's bytes: the runs of consecutive sectors in the file, or `gathered` for a stream
    // in the mini stream (no runs then).
    std::vector<WorkbookStream::Run> stream(const char16_t* name, QByteArray& gathered);

private:
    [[noreturn]] void fail() const { throw XlsFileError(excelText("notWorkbook", {m_fileName})); }
    // Fields of the header.
    quint32 u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_headerSize)
            fail();
        return qFromLittleEndian<quint32>(m_header + at);
    }
    quint16 u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > m_headerSize)
            fail();
        return qFromLittleEndian<quint16>(m_header + at);
    }
    QByteArray bytes(qsizetype at, qsizetype count) const
    {
        if (at < 0 || count < 0 || at + count > m_size)
            fail();
        QByteArray out(count, Qt::Uninitialized);
        m_file.readAt(at, out.data(), count);
        return out;
    }
    qsizetype sectorOffset(quint32 sector) const
    {
        if (sector >= m_sectorCount)
            fail();
        // The header takes the place of one sector, so sector 0 starts at 512 and sector 2 at 3 <<
        // 9 = 1536. The check above also keeps sector + 1 from wrapping.
        return qsizetype(sector + 1) << m_shift;
    }
    // The sectors of a chain, as many as `count` or up to its end when count is negative.
    std::vector<quint32> chain(quint32 first, qsizetype count) const;
    void readFat();
    // The first `size` bytes of `sectors` as places in the file, one per run of sectors that
    // follow each other.
    std::vector<WorkbookStream::Run> runs(const std::vector<quint32>& sectors,
                                          qsizetype size) const;
    QByteArray gather(const std::vector<quint32>& sectors, qsizetype size) const;

    const WorkbookStream& m_file;
    const QString& m_fileName;
    qsizetype m_size = 0;
    char m_header[512] = {};
    qsizetype m_headerSize = 0;
    int m_shift = 9;
    qsizetype m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
};

// Needs m_fat and m_sectorCount. With m_fat[5] = 6 and m_fat[6] = EndOfChain, chain(5, -1) gives
// {5, 6}, while chain(5, 3) fails because the chain ends too soon. With a count, the link after
// the last sector is not looked at.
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

// Loads the whole allocation table into m_fat, where entry `s` is the sector that follows `s`. It
// cannot use chain(), which depends on that table, so it takes the table's own sectors from the
// list in the header and the linked list sectors after it.
void CompoundReader::readFat()
{
    const quint32 fatSectors = u32(44);
    if (fatSectors == 0 || fatSectors > m_sectorCount)
        fail();
    std::vector<quint32> places;
    places.reserve(fatSectors);
    for (int i = 0; i < HeaderFatEntries && places.size() < fatSectors; ++i)
        places.push_back(u32(76 + 4 * i));
    // The last number of a list sector links to the next one, which leaves 127 places in 512
    // bytes. A table of 300 sectors takes 109 places from the header, 127 from the first list
    // sector and 64 from the second.
    const qsizetype perDifat = m_sectorSize / 4 - 1;
    quint32 difat = u32(68);
    quint32 visited = 0;
    while (places.size() < fatSectors) {
        if (++visited > m_sectorCount)
            fail();
        const qsizetype at = sectorOffset(difat);
        // The file's last sector may be cut short, so `entry` checks against the bytes really
        // read.
        const QByteArray sector = bytes(at, std::min(m_sectorSize, m_size - at));
        const auto entry = [&](qsizetype i) {
            if (4 * i + 4 > sector.size())
                fail();
            return qFromLittleEndian<quint32>(sector.constData() + 4 * i);
        };
        for (qsizetype i = 0; i < perDifat && places.size() < fatSectors; ++i)
            places.push_back(entry(i));
        difat = entry(perDifat);
    }
    const qsizetype perSector = m_sectorSize / 4;
    // Table sectors must be whole, which is checked before gather() sets aside memory for them.
    for (quint32 place : places)
        if (sectorOffset(place) + m_sectorSize > m_size)
            fail();
    const QByteArray fat = gather(places, qsizetype(places.size()) * m_sectorSize);
    m_fat.resize(size_t(fatSectors) * size_t(perSector));
    qFromLittleEndian<quint32>(fat.constData(), qsizetype(m_fat.size()), m_fat.data());
}

// Joins neighbouring sectors so that they can be read at once; the callers pass just as many
// sectors as `size` needs. With 512-byte sectors, {3, 4, 7} and 1300 bytes give the runs 2048 +
// 1024 and 4096 + 276.
std::vector<WorkbookStream::Run> CompoundReader::runs(const std::vector<quint32>& sectors,
                                                      qsizetype size) const
{
    std::vector<WorkbookStream::Run> out;
    WorkbookStream::Run run;
    qsizetype done = 0;
    for (quint32 s : sectors) {
        const qsizetype at = sectorOffset(s);
        const qsizetype n = std::min(m_sectorSize, size - done);
        if (at + n > m_size)
            fail();
        if (run.size > 0 && at != run.at + run.size) {
            out.push_back(run);
            run.size = 0;
        }
        if (run.size == 0)
            run.at = at;
        run.size += n;
        done += n;
    }
    // The last run is still open after the loop. An empty sector list gives one run of length 0,
    // for which gather() reads nothing.
    out.push_back(run);
    return out;
}

QByteArray CompoundReader::gather(const std::vector<quint32>& sectors, qsizetype size) const
{
    QByteArray out(size, Qt::Uninitialized);
    qsizetype done = 0;
    for (const WorkbookStream::Run& run : runs(sectors, size)) {
        m_file.readAt(run.at, out.data() + done, run.size);
        done += run.size;
    }
    return out;
}

// The order matters: the sector size and count come first, since sectorOffset() depends on them,
// then the allocation table, which chain() needs for the directory and the data.
std::vector<WorkbookStream::Run> CompoundReader::stream(const char16_t* name, QByteArray& gathered)
{
    const quint16 shift = u16(30);
    if (u16(28) != 0xFFFE || (shift != 9 && shift != 12))
        fail();
    m_shift = shift;
    m_sectorSize = qsizetype(1) << shift;
    // Sectors are counted without the header: at 512 bytes each, a file of 1537 bytes has 1536 /
    // 512 = 3, the last one holding a single byte.
    if (m_size < m_sectorSize)
        fail();
    // A last sector cut short still counts; reading past the file's end fails.
    m_sectorCount = quint32(std::min<qsizetype>((m_size - 1) / m_sectorSize, LastRegularSector));
    // Decides whether a directory entry's length is read as eight bytes or as its low four alone.
    const bool wideSizes = u16(26) >= 4;
    readFat();

    // The directory: the root's children form a tree through their left and right links.
    const std::vector<quint32> dirSectors = chain(u32(48), -1);
    const QByteArray directory = gather(dirSectors, qsizetype(dirSectors.size()) * m_sectorSize);
    const qsizetype entries = directory.size() / EntrySize;
    // Checks nothing: `k` must be below `entries`.
    auto entryAt = [&](quint32 k) { return directory.constData() + qsizetype(k) * EntrySize; };
    if (entries == 0 || quint8(entryAt(0)[66]) != 5)
        fail();
    const QStringView wanted(name);
    const char* found = nullptr;
    std::vector<bool> seen(size_t(entries), false);
    // Starts at the root's child and follows both sibling links, so the result does not depend on
    // how the tree is sorted. Children of other entries are not entered, so a stream of the same
    // name inside a nested storage is not found.
    std::vector<quint32> pending{qFromLittleEndian<quint32>(entryAt(0) + 76)};
    while (!pending.empty() && !found) {
        const quint32 k = pending.back();
        pending.pop_back();
        if (k == NoEntry)
            continue;
        // An entry reached twice means the links form a loop or meet, which counts as a damaged
        // file.
        if (k >= quint32(entries) || seen[k])
            fail();
        seen[k] = true;
        const char* e = entryAt(k);
        const quint16 nameBytes = qFromLittleEndian<quint16>(e + 64);
        // The length is in bytes and includes the closing null: "Workbook" has 18, and 18 / 2 - 1
        // = 8 characters. An entry with another kind of length cannot match, but its links are
        // still followed.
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
    // Done on the unsigned value, before it becomes a signed length or the size of a buffer.
    if (size > quint64(m_size))
        fail();
    const qsizetype length = qsizetype(size);
    // No runs and an empty `gathered` make an empty stream. Past this point a gathered stream has
    // at least one byte, which is how locate() and read() tell it from runs.
    if (length == 0)
        return {};

    if (size < u32(56)) {
        // A small stream lives in the mini stream, the root's own stream, in mini sectors.
        const quint16 miniShift = u16(32);
        // A mini sector must be smaller than a regular one; a shift of 6 makes it 64 bytes.
        if (miniShift < 2 || miniShift >= shift)
            fail();
        const char* root = entryAt(0);
        const quint64 miniSize = qFromLittleEndian<quint32>(root + 120);
        // Rounds up to whole sectors: 1000 bytes at shift 9 need 1511 >> 9 = 2. The chain fails if
        // the file has too few sectors, before the buffer for the mini stream is made.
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
        // Follows the mini table, which links mini sectors as m_fat links regular ones. A stream
        // of 150 bytes in 64-byte mini sectors is copied as 64, 64 and 22; the link read after the
        // last piece is not used.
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
        return {};
    }

    // Rounds up as well: 5000 bytes in 512-byte sectors take 10. Just the places are worked out
    // here; the data is read later.
    return runs(chain(start, (length + m_sectorSize - 1) / m_sectorSize), length);
}

} // namespace

WorkbookStream::WorkbookStream(const QString& fileName) : m_fileName(fileName)
{
    // Read, not mapped: a mapping of a file that another program cuts short meanwhile would
    // end the process. Only the tables are read here; the stream itself is read a part at a
    // time as its records are taken.
    m_file = std::make_unique<QFile>(fileName);
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw XlsFileError(excelText("noFile", {fileName}));
    // Taken once: later bounds checks use this length even if the file changes.
    m_fileSize = m_file->size();
    locate();
}

// m_bytes is declared before m_fileSize, so it already holds the moved bytes when its size is
// taken. m_file stays null, which sends readAt() to the memory copy.
WorkbookStream::WorkbookStream(QByteArray fileBytes, const QString& fileName)
    : m_fileName(fileName), m_bytes(std::move(fileBytes)), m_fileSize(m_bytes.size())
{
    locate();
}

// Defined here because destroying the unique_ptr needs the full QFile type, which the header just
// declares.
WorkbookStream::~WorkbookStream() = default;

void WorkbookStream::readAt(qsizetype at, char* out, qsizetype count) const
{
    if (at < 0 || count < 0 || at + count > m_fileSize)
        throw XlsFileError(excelText("notWorkbook", {m_fileName}));
    if (!m_file) {
        std::memcpy(out, m_bytes.constData() + at, size_t(count));
        return;
    }
    // Every read from the file seeks first, so table reads and stream reads need not keep track of
    // the file's position.
    if (!m_file->seek(at))
        throw XlsFileError(excelText("notWorkbook", {m_fileName}));
    // One read may return fewer bytes than asked for, so it goes on until all are there.
    while (count > 0) {
        const qint64 n = m_file->read(out, count);
        // A file cut short by another program since it was opened.
        if (n <= 0)
            throw XlsFileError(excelText("notWorkbook", {m_fileName}));
        out += n;
        count -= n;
    }
}

qsizetype WorkbookStream::read(char* out, qsizetype max)
{
    // The gathered copy acts as a single run; once it is used up, n is 0, which marks the end.
    if (!m_gathered.isEmpty()) {
        const qsizetype n = std::min(max, m_gathered.size() - m_runAt);
        std::memcpy(out, m_gathered.constData() + m_runAt, size_t(n));
        m_runAt += n;
        return n;
    }
    if (m_run >= m_runs.size())
        return 0;
    const Run& run = m_runs[m_run];
    // Stays within one run, so the caller asks again for the rest; the runs made by locate() are
    // not empty, so 0 comes back just at the end.
    const qsizetype n = std::min(max, run.size - m_runAt);
    readAt(run.at + m_runAt, out, n);
    m_runAt += n;
    if (m_runAt == run.size) {
        ++m_run;
        m_runAt = 0;
    }
    return n;
}

void WorkbookStream::locate()
{
    m_runs.clear();
    m_gathered.clear();
    m_size = 0;
    char signature[8] = {};
    // A shorter file leaves the zeros in place and is taken as a plain stream, not as an error.
    if (m_fileSize >= 8)
        readAt(0, signature, 8);
    if (std::memcmp(signature, Signature, 8) != 0 || m_fileSize < 8) {
        // An empty file gets no run, so the first read() returns 0.
        if (m_fileSize > 0)
            m_runs.push_back({0, m_fileSize});
        m_size = m_fileSize;
        return;
    }
    CompoundReader reader(*this, m_fileName);
    m_runs = reader.stream(u"Workbook", m_gathered);
    if (!m_gathered.isEmpty())
        m_runs.clear();
    // The runs add up to the length in the directory entry, as 1024 + 276 = 1300, not to whole
    // sectors.
    for (const Run& run : m_runs)
        m_size += run.size;
    if (!m_gathered.isEmpty())
        m_size = m_gathered.size();
}

} // namespace calvenor::importer::xls
