#include "export/writers/PdfTrueTypeFont.h"

#include <QFile>
#include <QMutex>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace calvenor::exporter {

const PdfTrueTypeFont* PdfTrueTypeFont::dejaVuSans()
{
    static const PdfTrueTypeFont* font = [] {
        static PdfTrueTypeFont f;
        for (const char* path :
             {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/TTF/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"})
            if (f.load(QString::fromLatin1(path)))
                return static_cast<const PdfTrueTypeFont*>(&f);
        return static_cast<const PdfTrueTypeFont*>(nullptr);
    }();
    return font;
}

const PdfTrueTypeFont* PdfTrueTypeFont::withGlyph(char32_t c)
{
    // Fonts stay loaded for the program's life, one per file and index, whichever run asks.
    static QMutex mutex;
    static std::map<std::pair<QByteArray, int>, std::unique_ptr<PdfTrueTypeFont>> loaded;
    const QMutexLocker lock(&mutex);
    if (!FcInit())
        return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, FcChar32(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    const PdfTrueTypeFont* found = nullptr;
    // The first font of the system's order that has the character and TrueType outlines
    // (the subsetter reads glyf tables; a CFF font is passed over).
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, FcChar32(c)) ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        const std::pair<QByteArray, int> key{QByteArray(reinterpret_cast<const char*>(file)),
                                             index & 0xffff};
        auto it = loaded.find(key);
        if (it == loaded.end()) {
            auto font = std::make_unique<PdfTrueTypeFont>();
            if (!font->load(QString::fromLocal8Bit(key.first), key.second))
                font.reset();
            it = loaded.emplace(key, std::move(font)).first;
        }
        if (it->second && it->second->glyph(c) != 0)
            found = it->second.get();
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return found;
}

QString PdfTrueTypeFont::postScriptName() const
{
    const qsizetype name = table("name");
    if (name < 0)
        return {};
    const int count = u16(name + 2);
    const qsizetype strings = name + u16(name + 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = name + 6 + 12 * qsizetype(i);
        const int platform = u16(record), id = u16(record + 6);
        const int length = u16(record + 8);
        const qsizetype at = strings + u16(record + 10);
        if (id != 6 || at + length > m_data.size())
            continue;
        QString text;
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < length; k += 2)
                text += QChar(u16(at + k));
        } else {
            text = QString::fromLatin1(m_data.constData() + at, length);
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
    return {};
}

quint16 PdfTrueTypeFont::u16(qsizetype at) const
{
    if (at < 0 || at + 2 > m_data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + at);
    return quint16(p[0] << 8 | p[1]);
}

quint32 PdfTrueTypeFont::u32(qsizetype at) const
{
    return quint32(u16(at)) << 16 | u16(at + 2);
}

qsizetype PdfTrueTypeFont::table(const char* tag) const
{
    const int count = u16(m_base + 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = m_base + 12 + 16 * qsizetype(i);
        if (entry + 16 <= m_data.size() && std::memcmp(m_data.constData() + entry, tag, 4) == 0)
            return qsizetype(u32(entry + 8));
    }
    return -1;
}

bool PdfTrueTypeFont::load(const QString& path, int index)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_data = file.readAll();
    m_base = 0;
    // A collection: the directory of its index-th font; table offsets count from the file's start.
    if (u32(0) == 0x74746366) { // "ttcf"
        if (index < 0 || quint32(index) >= u32(8))
            return false;
        m_base = qsizetype(u32(12 + 4 * qsizetype(index)));
    } else if (index != 0) {
        return false;
    }
    const quint32 version = u32(m_base);
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or "true"
        return false;
    const qsizetype head = table("head"), hhea = table("hhea"), maxp = table("maxp");
    m_hmtx = table("hmtx");
    const qsizetype cmap = table("cmap");
    // Outlines in glyf: what a PDF viewer draws from an embedded TrueType font.
    if (head < 0 || hhea < 0 || maxp < 0 || m_hmtx < 0 || cmap < 0 || table("glyf") < 0 ||
        table("loca") < 0)
        return false;
    m_unitsPerEm = u16(head + 18) ? u16(head + 18) : 1000;
    for (int i = 0; i < 4; ++i)
        m_box[i] = s16(head + 36 + 2 * i);
    m_ascent = s16(hhea + 4);
    m_descent = s16(hhea + 6);
    m_metrics = u16(hhea + 34);
    m_glyphs = u16(maxp + 4);
    // The Unicode subtable: full range (format 12) first, else the basic plane (format 4).
    const int subtables = u16(cmap + 2);
    for (const int wanted : {12, 4}) {
        for (int i = 0; i < subtables && m_cmap < 0; ++i) {
            const qsizetype record = cmap + 4 + 8 * qsizetype(i);
            const int platform = u16(record), encoding = u16(record + 2);
            const qsizetype at = cmap + qsizetype(u32(record + 4));
            const bool unicode =
                platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            if (unicode && u16(at) == wanted) {
                m_cmap = at;
                m_cmapFormat = wanted;
            }
        }
    }
    return m_cmap >= 0 && m_metrics > 0;
}

int PdfTrueTypeFont::glyph(char32_t c) const
{
    if (m_cmapFormat == 12) {
        const quint32 groups = u32(m_cmap + 12);
        quint32 low = 0, high = groups;
        while (low < high) {
            const quint32 mid = (low + high) / 2;
            const qsizetype g = m_cmap + 16 + 12 * qsizetype(mid);
            const quint32 start = u32(g), end = u32(g + 4);
            if (c < start)
                high = mid;
            else if (c > end)
                low = mid + 1;
            else
                return int(u32(g + 8) + (c - start));
        }
        return 0;
    }
    if (m_cmapFormat != 4 || c > 0xffff)
        return 0;
    const int segments = u16(m_cmap + 6) / 2;
    const qsizetype ends = m_cmap + 14, starts = ends + 2 * segments + 2,
                    deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    for (int i = 0; i < segments; ++i) {
        if (c > u16(ends + 2 * i))
            continue;
        const quint16 start = u16(starts + 2 * i);
        if (c < start)
            return 0;
        const quint16 delta = u16(deltas + 2 * i), range = u16(ranges + 2 * i);
        if (range == 0)
            return quint16(c + delta);
        const quint16 g = u16(ranges + 2 * i + range + 2 * qsizetype(c - start));
        return g ? quint16(g + delta) : 0;
    }
    return 0;
}

int PdfTrueTypeFont::advance(int glyph) const
{
    const int index = glyph < m_metrics ? glyph : m_metrics - 1;
    return u16(m_hmtx + 4 * qsizetype(index));
}

namespace {

void putU16(QByteArray& out, qsizetype at, quint16 v)
{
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
    const qsizetype head = table("head"), loca = table("loca"), glyf = table("glyf");
    if (head < 0 || loca < 0 || glyf < 0 || m_glyphs <= 0)
        return {};
    const bool longOffsets = s16(head + 50) == 1;
    auto glyphStart = [&](int g) -> qsizetype {
        return longOffsets ? qsizetype(u32(loca + 4 * qsizetype(g)))
                           : 2 * qsizetype(u16(loca + 2 * qsizetype(g)));
    };
    // The components of a composite glyph: where each one's glyph number stands.
    auto components = [&](int g) {
        std::vector<qsizetype> at;
        const qsizetype start = glyf + glyphStart(g), end = glyf + glyphStart(g + 1);
        if (end - start < 10 || s16(start) >= 0)
            return at;
        qsizetype pos = start + 10;
        for (;;) {
            const quint16 flags = u16(pos);
            at.push_back(pos + 2);
            pos += 4 + ((flags & 0x1) ? 4 : 2);
            if (flags & 0x8)
                pos += 2;
            else if (flags & 0x40)
                pos += 4;
            else if (flags & 0x80)
                pos += 8;
            if (!(flags & 0x20) || pos >= end)
                break;
        }
        return at;
    };

    // The glyphs kept: the missing glyph, those asked, and every component of a composite.
    std::set<int> keep{0};
    std::vector<int> todo(glyphs.begin(), glyphs.end());
    while (!todo.empty()) {
        const int g = todo.back();
        todo.pop_back();
        if (g < 0 || g >= m_glyphs || (!keep.insert(g).second && g != 0))
            continue;
        for (const qsizetype at : components(g))
            if (!keep.count(u16(at)))
                todo.push_back(u16(at));
    }
    // Numbered anew from 0 in the font's order: the file holds the kept glyphs alone.
    for (const int g : keep)
        numbers.emplace(g, int(numbers.size()));

    QByteArray newGlyf, newLoca, newHmtx;
    for (const int g : keep) {
        appendU32(newLoca, quint32(newGlyf.size()));
        const qsizetype start = glyphStart(g), end = glyphStart(g + 1);
        if (end > start && glyf + end <= m_data.size()) {
            QByteArray outline = m_data.mid(glyf + start, end - start);
            for (const qsizetype at : components(g))
                putU16(outline, at - glyf - start, quint16(numbers.at(u16(at))));
            newGlyf += outline;
        }
        while (newGlyf.size() % 4)
            newGlyf += '\0';
        const qsizetype lsb =
            g < m_metrics ? m_hmtx + 4 * qsizetype(g) + 2
                          : m_hmtx + 4 * qsizetype(m_metrics) + 2 * qsizetype(g - m_metrics);
        appendU16(newHmtx, quint32(advance(g)));
        appendU16(newHmtx, u16(lsb));
    }
    appendU32(newLoca, quint32(newGlyf.size()));

    // Tables in tag order, as the directory lists them.
    std::map<QByteArray, QByteArray> tables;
    for (const char* tag :
         {"OS/2", "cvt ", "fpgm", "head", "hhea", "hmtx", "maxp", "name", "prep"}) {
        const int count = u16(m_base + 4);
        for (int i = 0; i < count; ++i) {
            const qsizetype entry = m_base + 12 + 16 * qsizetype(i);
            if (std::memcmp(m_data.constData() + entry, tag, 4) == 0)
                tables[QByteArray(tag, 4)] =
                    m_data.mid(qsizetype(u32(entry + 8)), qsizetype(u32(entry + 12)));
        }
    }
    if (!tables.count("head") || !tables.count("hhea") || !tables.count("hmtx") ||
        !tables.count("maxp"))
        return {};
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
}

} // namespace calvenor::exporter
