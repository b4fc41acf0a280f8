#pragma once

#include "export/writers/FontBytes.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace calvenor::exporter {

// A TrueType font file read far enough to place text with it: the glyph of a character (cmap
// formats 4 and 12), each glyph's advance, and what a PDF font descriptor tells of the font.
// The file is checked whole when it is loaded (every table inside the file, every glyph's
// outline inside glyf, every component of a composite glyph a glyph of the font, the character
// map's arrays inside their table), and every later read goes through a checked FontBytes: a
// damaged file is refused by load() and never crashes, overruns or hangs a reader.
class PdfTrueTypeFont
{
public:
    PdfTrueTypeFont() = default;
    // The checked views point into the font's own bytes.
    PdfTrueTypeFont(const PdfTrueTypeFont&) = delete;
    PdfTrueTypeFont& operator=(const PdfTrueTypeFont&) = delete;

    // DejaVu Sans from the system's fonts (Debian's fonts-dejavu-core), read once; nullptr when
    // it is not installed or cannot be read. Its box stands for a glyph no font has.
    static const PdfTrueTypeFont* dejaVuSans();

    // The first font in the system's order of sans-serif fonts (fontconfig, read once) that has
    // a glyph for c in TrueType outlines and passes load()'s checks; nullptr when none has.
    // Thread-safe; fonts stay loaded.
    static const PdfTrueTypeFont* withGlyph(char32_t c);

    // False when the file cannot be read, is no TrueType font with outlines or is damaged;
    // `index` picks a font of a collection (.ttc).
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
    void reset();
    void read(int index);
    void checkOutlines() const;
    FontBytes outline(int glyph) const;
    int lookUp(char32_t c) const;

    QByteArray m_data;
    FontBytes m_file;
    std::map<QByteArray, FontBytes> m_tables;         // by tag, each inside the file
    FontBytes m_head, m_hmtx, m_loca, m_glyf, m_cmap; // m_cmap: the Unicode subtable
    int m_cmapFormat = 0;
    int m_metrics = 0;
    int m_glyphs = 0;
    bool m_longOffsets = false;
    int m_unitsPerEm = 1000;
    int m_ascent = 0;
    int m_descent = 0;
    int m_box[4] = {0, 0, 0, 0};
};

} // namespace calvenor::exporter
