#pragma once

#include "export/ExportTypes.h"

#include <QChar>
#include <QString>

class QLocale;

namespace calvenor {
class IniFile;
}

namespace calvenor::exporter {

// Small routines shared by the exporter and its writers. None of them holds state.

// `text` with every occurrence of `find` (found ignoring case) replaced; an empty `find`
// changes nothing.
QString replaceAllText(const QString& text, const QString& find, const QString& replacement);
// The locale's list separator. Linux has no such setting: ";" where the decimal separator is
// ",", else ",".
QChar listSeparator(const QLocale& locale);
QChar listSeparator();
inline int minOf(int a, int b)
{
    return a < b ? a : b;
}
inline int maxOf(int a, int b)
{
    return a > b ? a : b;
}
// Settings-file form of a character: "" gives the zero character, one character itself,
// "#" and digits the character of that code (0 when the digits do not form a number).
QChar strToChar(const QString& text);
// "#" and the decimal code below 33, else the character itself.
QString charToStr(QChar c);
// The text read with "." as the decimal point, or `defaultValue`.
double strToFloatDefault(const QString& text, double defaultValue);
// "/x/export.html", 3, 2 -> "/x/export03.html". Only the name part's last "." starts the
// extension; the folder part is never cut.
QString numberedFileName(const QString& fileName, int number, int digits);

void eraseAllSections(IniFile& ini);
bool iniSectionExists(const IniFile& ini, const QString& section);
bool iniValueExists(const IniFile& ini, const QString& section, const QString& key);

// Width in pixels of `text` in `font` on the screen. Without a running GUI application there is
// no screen to ask: each character then counts 8 pixels at 10 points, in proportion to the size.
int textWidthOnScreen(const QString& text, const ExportFont& font);

double pageWidthInches(PageFormat format);
double pageHeightInches(PageFormat format);
// Rounding is to the nearest value, halves to even.
int inchesToDots(double inches);
int mmToDots(double millimetres);
double dotsToInches(double dots);
double dotsToMM(double dots);
double roundToDigits(int digits, double value);
// A length in `units` as whole dots, cut toward zero (0.58 inch is 41 dots), as the page
// sizes of the page-oriented writers count them.
int unitsToDots(PageUnits units, double value);
double dotsToUnits(PageUnits units, double dots);

// The names the export dialog knows these routines by.
inline QChar charFromText(const QString& text)
{
    return strToChar(text);
}
inline QString charToText(QChar c)
{
    return charToStr(c);
}
inline double textToFloatDef(const QString& text, double defaultValue)
{
    return strToFloatDefault(text, defaultValue);
}
inline void clearIniFile(IniFile& ini)
{
    eraseAllSections(ini);
}

} // namespace calvenor::exporter
