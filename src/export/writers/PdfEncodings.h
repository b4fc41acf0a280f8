#pragma once

#include "export/writers/PdfOptions.h"

#include <QByteArray>

namespace calvenor::exporter {

// The character a code of a standard font's encoding shows; 0 when the code shows nothing.
char32_t pdfEncodingChar(PdfEncoding encoding, uchar code);
// The code that shows c in the encoding; -1 when the encoding has none.
int pdfEncodeChar(PdfEncoding encoding, char32_t c);
// The /Encoding entry of a standard font's dictionary, "/Encoding ..." with its line end; empty
// for the fonts' own encoding (StandardEncoding, which has no name of its own in a font).
// PDFDocEncoding is no font encoding: it is written as WinAnsiEncoding with the codes where it
// differs renamed.
QByteArray pdfEncodingEntry(PdfEncoding encoding);

} // namespace calvenor::exporter
