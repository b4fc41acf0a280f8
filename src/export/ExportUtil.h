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
QString ReplaceAllText(const QString& text, const QString& find, const QString& replacement);
// The locale's list separator. Linux has no such setting: ";" where the decimal separator is
// ",", else ",".
QChar ListSeparator(const QLocale& locale);
QChar ListSeparator();
inline int MinOf(int a, int b) { return a < b ? a : b; }
inline int MaxOf(int a, int b) { return a > b ? a : b; }
// Settings-file form of a character: "" gives the zero character, one character itself,
// "#" and digits the character of that code (0 when the digits do not form a number).
QChar StrToChar(const QString& text);
// "#" and the decimal code below 33, else the character itself.
QString CharToStr(QChar c);
// The text read with "." as the decimal point, or `defaultValue`.
double StrToFloatDefault(const QString& text, double defaultValue);
// "/x/export.html", 3, 2 -> "/x/export03.html". Only the name part's last "." starts the
// extension; the folder part is never cut.
QString NumberedFileName(const QString& fileName, int number, int digits);

void EraseAllSections(IniFile& ini);
bool IniSectionExists(const IniFile& ini, const QString& section);
bool IniValueExists(const IniFile& ini, const QString& section, const QString& key);

// Width in pixels of `text` in `font` on the screen. Without a running GUI application there is
// no screen to ask: each character then counts 8 pixels at 10 points, in proportion to the size.
int TextWidthOnScreen(const QString& text, const ExportFont& font);

double PageWidthInches(PageFormat format);
double PageHeightInches(PageFormat format);
// Rounding is to the nearest value, halves to even.
int InchesToDots(double inches);
int MMToDots(double millimetres);
double DotsToInches(double dots);
double DotsToMM(double dots);
double RoundToDigits(int digits, double value);
// A length in `units` as whole dots, cut toward zero (0.58 inch is 41 dots), as the page
// sizes of the page-oriented writers count them.
int UnitsToDots(PageUnits units, double value);
double DotsToUnits(PageUnits units, double dots);

// The names the export dialog knows these routines by.
inline QChar CharFromText(const QString& text) { return StrToChar(text); }
inline QString CharToText(QChar c) { return CharToStr(c); }
inline double TextToFloatDef(const QString& text, double defaultValue)
{
    return StrToFloatDefault(text, defaultValue);
}
inline void ClearIniFile(IniFile& ini) { EraseAllSections(ini); }

} // namespace calvenor::exporter
