#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace calvenor::exporter {

// A TrueType font file read far enough to place text with it: the glyph of a character (cmap
// formats 4 and 12), each glyph's advance, and what a PDF font descriptor tells of the font.
class PdfTrueTypeFont
{
public:
    // DejaVu Sans from the system's fonts (Debian's fonts-dejavu-core), read once; nullptr when
    // it is not installed.
    static const PdfTrueTypeFont* dejaVuSans();

    // The first font in the system's order of sans-serif fonts (fontconfig) that has a glyph
    // for c in TrueType outlines; nullptr when none has. Thread-safe; fonts stay loaded.
    static const PdfTrueTypeFont* withGlyph(char32_t c);

    // False when the file cannot be read or is no TrueType font; `index` picks a font of a
    // collection (.ttc).
    bool load(const QString& path, int index = 0);
    // The font's PostScript name as a PDF name may hold it; empty when it has none.
    QString postScriptName() const;

    // The glyph of a character; 0 (the missing glyph) when the font has none.
    int glyph(char32_t c) const;
    // A glyph's advance in font units.
    int advance(int glyph) const;
    int unitsPerEm() const { return m_unitsPerEm; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    // xMin, yMin, xMax, yMax in font units.
    const int* boundingBox() const { return m_box; }
    const QByteArray& data() const { return m_data; }
    // A font file with only these glyphs (and the glyphs they are made of, and the missing
    // glyph), numbered anew in the font's order: `numbers` maps each old number to its new one.
    // The tables a PDF viewer needs are kept, the character map is left out. Empty when the
    // font cannot be cut.
    QByteArray subset(const std::vector<int>& glyphs, std::map<int, int>& numbers) const;

private:
    quint16 u16(qsizetype at) const;
    quint32 u32(qsizetype at) const;
    qint16 s16(qsizetype at) const { return qint16(u16(at)); }
    // Offset of a table, or -1.
    qsizetype table(const char* tag) const;

    QByteArray m_data;
    qsizetype m_base = 0; // the font's table directory
    qsizetype m_cmap = -1;
    int m_cmapFormat = 0;
    qsizetype m_hmtx = -1;
    int m_metrics = 0;
    int m_glyphs = 0;
    int m_unitsPerEm = 1000;
    int m_ascent = 0;
    int m_descent = 0;
    int m_box[4] = {0, 0, 0, 0};
};

} // namespace calvenor::exporter
