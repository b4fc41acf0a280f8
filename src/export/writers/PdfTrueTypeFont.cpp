#include "export/writers/PdfTrueTypeFont.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

namespace calvenor::exporter {

namespace {

// Larger than any real font, collections of CJK fonts included: a file past it is not read.
constexpr qint64 MaxFontFileSize = 256 * 1024 * 1024;

QString& dejaVuFile()
{
    static QString file;
    return file;
}

// Where each component's glyph number stands in a composite glyph's outline; none for a simple
// glyph. A record that runs past the outline throws DamagedFont.
std::vector<qsizetype> componentNumbers(const FontBytes& outline)
{
    std::vector<qsizetype> at;
    if (outline.size() < 10 || outline.s16(0) >= 0)
        return at;
    qsizetype pos = 10;
    for (;;) {
        const quint16 flags = outline.u16(pos);
        at.push_back(pos + 2);
        pos += 4 + ((flags & 0x1) ? 4 : 2);
        if (flags & 0x8)
            pos += 2;
        else if (flags & 0x40)
            pos += 4;
        else if (flags & 0x80)
            pos += 8;
        if (!outline.contains(0, pos))
            throw DamagedFont();
        if (!(flags & 0x20))
            break;
    }
    return at;
}

// One font of the system's order: what fontconfig says it covers, and the font once read.
struct SystemFont
{
    QByteArray file;
    int index = 0;
    FcCharSet* chars = nullptr; // a reference of its own
    bool tried = false;
    const PdfTrueTypeFont* font = nullptr;
    std::unique_ptr<PdfTrueTypeFont> own; // the font when it is not DejaVu Sans's
};

struct SystemFonts
{
    std::vector<SystemFont> fonts;

    SystemFonts() = default;
    SystemFonts(const SystemFonts&) = delete;
    SystemFonts& operator=(const SystemFonts&) = delete;
    ~SystemFonts()
    {
        for (const SystemFont& f : fonts)
            FcCharSetDestroy(f.chars);
    }
};

// The system's sans-serif fonts in its order of preference (the user's own fonts and settings
// included), read once.
void readSystemFonts(std::vector<SystemFont>& out)
{
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* chars = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        out.push_back(SystemFont{QByteArray(reinterpret_cast<const char*>(file)), index & 0xffff,
                                 FcCharSetCopy(chars), false, nullptr, nullptr});
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
}

} // namespace

const PdfTrueTypeFont* PdfTrueTypeFont::dejaVuSans()
{
    static const PdfTrueTypeFont* font = [] {
        static PdfTrueTypeFont f;
        for (const char* path :
             {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
            if (f.load(QString::fromLatin1(path))) {
                dejaVuFile() = QFileInfo(QString::fromLatin1(path)).canonicalFilePath();
                return static_cast<const PdfTrueTypeFont*>(&f);
            }
        return static_cast<const PdfTrueTypeFont*>(nullptr);
    }();
    return font;
}

const PdfTrueTypeFont* PdfTrueTypeFont::withGlyph(char32_t c)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static SystemFonts system;
    static const bool read = (readSystemFonts(system.fonts), true);
    Q_UNUSED(read)
    for (SystemFont& f : system.fonts) {
        if (!FcCharSetHasChar(f.chars, FcChar32(c)))
            continue;
        if (!f.tried) {
            // Fonts stay loaded for the program's life, whichever run asks; one that fails a
            // check is passed over for good.
            f.tried = true;
            const QString path = QString::fromLocal8Bit(f.file);
            const PdfTrueTypeFont* dejaVu = dejaVuSans();
            if (dejaVu && f.index == 0 && QFileInfo(path).canonicalFilePath() == dejaVuFile()) {
                f.font = dejaVu;
            } else {
                auto font = std::make_unique<PdfTrueTypeFont>();
                if (font->load(path, f.index)) {
                    f.own = std::move(font);
                    f.font = f.own.get();
                }
            }
        }
        if (f.font && f.font->glyph(c) != 0)
            return f.font;
    }
    return nullptr;
}

bool PdfTrueTypeFont::load(const QString& path, int index)
{
    reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFontFileSize)
        return false;
    m_data = file.readAll();
    m_file = FontBytes(m_data);
    try {
        read(index);
        checkOutlines();
        return true;
    } catch (const DamagedFont&) {
        reset();
        return false;
    }
}

void PdfTrueTypeFont::reset()
{
    m_data.clear();
    m_tables.clear();
    m_file = m_head = m_hmtx = m_loca = m_glyf = m_cmap = FontBytes();
    m_cmapFormat = m_metrics = m_glyphs = 0;
    m_longOffsets = false;
    m_unitsPerEm = 1000;
    m_ascent = m_descent = 0;
    std::fill(std::begin(m_box), std::end(m_box), 0);
}

void PdfTrueTypeFont::read(int index)
{
    qsizetype base = 0;
    // A collection: the directory of its index-th font; table offsets count from the file's start.
    if (m_file.u32(0) == 0x74746366) { // "ttcf"
        if (index < 0 || quint32(index) >= m_file.u32(8))
            throw DamagedFont();
        base = qsizetype(m_file.u32(12 + 4 * qsizetype(index)));
    } else if (index != 0) {
        throw DamagedFont();
    }
    const quint32 version = m_file.u32(base);
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or "true"
        throw DamagedFont();
    // Every table the directory lists lies inside the file.
    const int count = m_file.u16(base + 4);
    const FontBytes directory = m_file.part(base + 12, 16 * qsizetype(count));
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 16 * qsizetype(i);
        const QByteArray tag = directory.part(entry, 4).copy();
        m_tables[tag] = m_file.part(directory.u32(entry + 8), directory.u32(entry + 12));
    }
    // Outlines in glyf: what a PDF viewer draws from an embedded TrueType font.
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cmap", "glyf", "loca"})
        if (!m_tables.count(tag))
            throw DamagedFont();
    m_head = m_tables["head"].part(0, 54);
    const FontBytes hhea = m_tables["hhea"].part(0, 36);
    m_glyphs = m_tables["maxp"].part(0, 6).u16(4);
    m_metrics = hhea.u16(34);
    m_unitsPerEm = m_head.u16(18);
    if (m_glyphs == 0 || m_metrics == 0 || m_metrics > m_glyphs || m_unitsPerEm < 16 ||
        m_unitsPerEm > 16384)
        throw DamagedFont();
    for (int i = 0; i < 4; ++i)
        m_box[i] = m_head.s16(36 + 2 * i);
    m_ascent = hhea.s16(4);
    m_descent = hhea.s16(6);
    // A full record per glyph with metrics of its own, a left side bearing for each other.
    m_hmtx = m_tables["hmtx"].part(0, 4 * qsizetype(m_metrics) + 2 * (m_glyphs - m_metrics));
    const int locaFormat = m_head.s16(50);
    if (locaFormat != 0 && locaFormat != 1)
        throw DamagedFont();
    m_longOffsets = locaFormat == 1;
    m_loca = m_tables["loca"].part(0, (m_longOffsets ? 4 : 2) * (qsizetype(m_glyphs) + 1));
    m_glyf = m_tables["glyf"];

    // The Unicode subtable: full range (format 12) first, else the basic plane (format 4).
    const FontBytes& cmap = m_tables["cmap"];
    const int subtables = cmap.u16(2);
    for (const int wanted : {12, 4}) {
        for (int i = 0; i < subtables && m_cmapFormat == 0; ++i) {
            const FontBytes record = cmap.part(4 + 8 * qsizetype(i), 8);
            const int platform = record.u16(0), encoding = record.u16(2);
            const qsizetype at = record.u32(4);
            const bool unicode =
                platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            if (!unicode || cmap.u16(at) != wanted)
                continue;
            if (wanted == 12) {
                // Groups of 12 bytes after a 16-byte header, all inside the subtable's length.
                const FontBytes sub = cmap.part(at, cmap.u32(at + 4));
                sub.part(16, 12 * qsizetype(sub.u32(12)));
                m_cmap = sub;
            } else {
                // Four arrays of segCountX2 bytes (one pad word after the first) after a
                // 14-byte header; glyph ids follow, each read checked as it is taken.
                const FontBytes sub = cmap.part(at, cmap.u16(at + 2));
                sub.part(14, 4 * qsizetype(sub.u16(6)) + 2);
                m_cmap = sub;
            }
            m_cmapFormat = wanted;
        }
    }
    if (m_cmapFormat == 0)
        throw DamagedFont();
}

FontBytes PdfTrueTypeFont::outline(int g) const
{
    const qsizetype start = m_longOffsets ? qsizetype(m_loca.u32(4 * qsizetype(g)))
                                          : 2 * qsizetype(m_loca.u16(2 * qsizetype(g)));
    const qsizetype end = m_longOffsets ? qsizetype(m_loca.u32(4 * qsizetype(g) + 4))
                                        : 2 * qsizetype(m_loca.u16(2 * qsizetype(g) + 2));
    if (end < start)
        throw DamagedFont();
    return m_glyf.part(start, end - start);
}

void PdfTrueTypeFont::checkOutlines() const
{
    // Every outline inside glyf, every component a glyph of the font: what subset() relies on.
    for (int g = 0; g < m_glyphs; ++g)
        for (const qsizetype at : componentNumbers(outline(g)))
            if (outline(g).u16(at) >= m_glyphs)
                throw DamagedFont();
}

QString PdfTrueTypeFont::postScriptName() const
{
    const auto name = m_tables.find("name");
    if (name == m_tables.end())
        return {};
    try {
        const FontBytes& table = name->second;
        const int count = table.u16(2);
        const qsizetype strings = table.u16(4);
        for (int i = 0; i < count; ++i) {
            const FontBytes record = table.part(6 + 12 * qsizetype(i), 12);
            const int platform = record.u16(0), id = record.u16(6);
            if (id != 6 || !table.contains(strings + record.u16(10), record.u16(8)))
                continue;
            const FontBytes bytes = table.part(strings + record.u16(10), record.u16(8));
            QString text;
            if (platform == 3 || platform == 0) {
                for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                    text += QChar(bytes.u16(k));
            } else {
                text = QString::fromLatin1(bytes.copy());
            }
            // Only what a PDF name holds without escapes.
            QString clean;
            for (const QChar ch : std::as_const(text))
                if (ch.unicode() > 0x20 && ch.unicode() < 0x7f &&
                    !QStringLiteral("()<>[]{}/%#").contains(ch))
                    clean += ch;
            if (!clean.isEmpty())
                return clean;
        }
    } catch (const DamagedFont&) {
    }
    return {};
}

int PdfTrueTypeFont::glyph(char32_t c) const
{
    try {
        const int g = lookUp(c);
        // A number past the font's glyphs names no outline.
        return g > 0 && g < m_glyphs ? g : 0;
    } catch (const DamagedFont&) {
        return 0;
    }
}

int PdfTrueTypeFont::lookUp(char32_t c) const
{
    if (m_cmapFormat == 12) {
        quint32 low = 0, high = m_cmap.u32(12);
        while (low < high) {
            const quint32 mid = low + (high - low) / 2;
            const qsizetype g = 16 + 12 * qsizetype(mid);
            const quint32 start = m_cmap.u32(g), end = m_cmap.u32(g + 4);
            if (c < start)
                high = mid;
            else if (c > end)
                low = mid + 1;
            else
                return int(std::min<quint32>(m_cmap.u32(g + 8) + (c - start), 0xffff));
        }
        return 0;
    }
    if (m_cmapFormat != 4 || c > 0xffff)
        return 0;
    const int segments = m_cmap.u16(6) / 2;
    const qsizetype ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                    ranges = deltas + 2 * segments;
    for (int i = 0; i < segments; ++i) {
        if (c > m_cmap.u16(ends + 2 * i))
            continue;
        const quint16 start = m_cmap.u16(starts + 2 * i);
        if (c < start)
            return 0;
        const quint16 delta = m_cmap.u16(deltas + 2 * i), range = m_cmap.u16(ranges + 2 * i);
        if (range == 0)
            return quint16(c + delta);
        const quint16 g = m_cmap.u16(ranges + 2 * i + range + 2 * qsizetype(c - start));
        return g ? quint16(g + delta) : 0;
    }
    return 0;
}

int PdfTrueTypeFont::advance(int glyph) const
{
    if (m_metrics <= 0)
        return 0;
    const int index = glyph >= 0 && glyph < m_metrics ? glyph : m_metrics - 1;
    try {
        return m_hmtx.u16(4 * qsizetype(index)); // inside: load() checked hmtx's size
    } catch (const DamagedFont&) {
        return 0;
    }
}

namespace {

void putU16(QByteArray& out, qsizetype at, quint16 v)
{
    if (at < 0 || at + 2 > out.size())
        throw DamagedFont();
    out[at] = char(v >> 8);
    out[at + 1] = char(v & 0xff);
}

void appendU16(QByteArray& out, quint32 v)
{
    out += char((v >> 8) & 0xff);
    out += char(v & 0xff);
}

void appendU32(QByteArray& out, quint32 v)
{
    appendU16(out, v >> 16);
    appendU16(out, v & 0xffff);
}

quint32 checksum(const QByteArray& table)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = word << 8 | (i + k < table.size() ? uchar(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

} // namespace

QByteArray PdfTrueTypeFont::subset(const std::vector<int>& glyphs,
                                   std::map<int, int>& numbers) const
{
    numbers.clear();
    if (m_glyphs <= 0)
        return {};
    try {
        // The glyphs kept: the missing glyph, those asked, and every component of a composite.
        std::set<int> keep{0};
        std::vector<int> todo(glyphs.begin(), glyphs.end());
        todo.push_back(0);
        while (!todo.empty()) {
            const int g = todo.back();
            todo.pop_back();
            if (g < 0 || g >= m_glyphs || (!keep.insert(g).second && g != 0))
                continue;
            const FontBytes o = outline(g);
            for (const qsizetype at : componentNumbers(o))
                if (!keep.count(o.u16(at)))
                    todo.push_back(o.u16(at));
        }
        // Numbered anew from 0 in the font's order: the file holds the kept glyphs alone.
        for (const int g : keep)
            numbers.emplace(g, int(numbers.size()));

        QByteArray newGlyf, newLoca, newHmtx;
        for (const int g : keep) {
            appendU32(newLoca, quint32(newGlyf.size()));
            const FontBytes o = outline(g);
            QByteArray copy = o.copy();
            for (const qsizetype at : componentNumbers(o)) {
                const auto it = numbers.find(o.u16(at));
                if (it == numbers.end())
                    throw DamagedFont();
                putU16(copy, at, quint16(it->second));
            }
            newGlyf += copy;
            while (newGlyf.size() % 4)
                newGlyf += '\0';
            const qsizetype lsb = g < m_metrics
                                      ? 4 * qsizetype(g) + 2
                                      : 4 * qsizetype(m_metrics) + 2 * qsizetype(g - m_metrics);
            appendU16(newHmtx, quint32(advance(g)));
            appendU16(newHmtx, m_hmtx.u16(lsb));
        }
        appendU32(newLoca, quint32(newGlyf.size()));

        // Tables in tag order, as the directory lists them.
        std::map<QByteArray, QByteArray> tables;
        for (const char* tag :
             {"OS/2", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "name", "prep"})
            if (const auto it = m_tables.find(tag); it != m_tables.end())
                tables[QByteArray(tag, 4)] = it->second.copy();
        // load() checked that these are there and long enough for what is patched below.
        QByteArray& newHead = tables["head"];
        putU16(newHead, 8, 0); // checkSumAdjustment, no longer true for the cut file
        putU16(newHead, 10, 0);
        putU16(newHead, 50, 1); // long offsets in loca
        tables["glyf"] = newGlyf;
        tables["loca"] = newLoca;
        tables["hmtx"] = newHmtx;
        putU16(tables["hhea"], 34, quint16(numbers.size())); // every glyph has its own metrics
        putU16(tables["maxp"], 4, quint16(numbers.size()));

        const quint16 count = quint16(tables.size());
        quint16 power = 1, log2 = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log2;
        }
        QByteArray out;
        appendU32(out, 0x00010000);
        appendU16(out, count);
        appendU16(out, power * 16);
        appendU16(out, log2);
        appendU16(out, count * 16 - power * 16);
        quint32 offset = 12 + 16 * quint32(count);
        for (const auto& [tag, data] : tables) {
            out += tag;
            appendU32(out, checksum(data));
            appendU32(out, offset);
            appendU32(out, quint32(data.size()));
            offset += (quint32(data.size()) + 3) & ~3u;
        }
        for (const auto& [tag, data] : tables) {
            out += data;
            while (out.size() % 4)
                out += '\0';
        }
        return out;
    } catch (const DamagedFont&) {
        numbers.clear();
        return {};
    }
}

} // namespace calvenor::exporter
