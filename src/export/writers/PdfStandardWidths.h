#pragma once

#include "export/writers/PdfOptions.h"

namespace calvenor::exporter {

// The advance widths of the fourteen standard fonts, in thousandths of the size, as viewers
// draw them (a table made by scripts/pdf-standard-widths.py from Debian's AFM files).

// Width of a character in one of the twelve Latin fonts; -1 when the font has no glyph for it
// (and for Symbol and ZapfDingbats, which go by code).
int pdfStandardWidth(PdfBaseFont font, char32_t c);
// Width of a code of Symbol's or ZapfDingbats' own encoding (0 where it has no glyph); -1 for
// the Latin fonts.
int pdfBuiltInWidth(PdfBaseFont font, uchar code);

} // namespace calvenor::exporter
