/*
 * Stateless helpers for the export code: names of enum values, the settings-file form of
 * characters, numbered file names, text widths and page measures. Lengths meet in dots, 72 to the
 * inch, and there are two ways to get there. inchesToDots() and mmToDots() go to the nearest dot
 * while unitsToDots() cuts, so 0.58 inch is 42 dots by the first and 41 by the last. Swapping one
 * for the other can shift a layout by a dot.
 */
#include "export/ExportUtil.h"

#include "platform/IniFile.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>

#include <cmath>

namespace calvenor::exporter {

QString sourceName(SourceKind kind)
{
    switch (kind) {
    case SourceKind::DataSet:
        return QStringLiteral("DataSet");
    case SourceKind::ListView:
        return QStringLiteral("ListView");
    case SourceKind::DBGrid:
        return QStringLiteral("DBGrid");
    case SourceKind::StringGrid:
        return QStringLiteral("StringGrid");
    case SourceKind::Custom:
        return QStringLiteral("CustomSource");
    }
    return {};
}

QString colTypeName(ColumnType type)
{
    // Indexed by the enum's value, so the order must follow ColumnType and a new type needs its
    // name at the same place. Both integer types share one name.
    static const char* const names[] = {"Integer", "Integer",  "Float",  "Currency", "Date",
                                        "Time",    "DateTime", "String", "Boolean",  "Unknown"};
    return QString::fromLatin1(names[int(type)]);
}

QString replaceAllText(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString out = text;
    return out.replace(find, replacement, Qt::CaseInsensitive);
}

QChar listSeparator(const QLocale& locale)
{
    return locale.decimalPoint() == QStringLiteral(",") ? QChar(';') : QChar(',');
}

QChar listSeparator()
{
    return listSeparator(QLocale());
}

QChar strToChar(const QString& text)
{
    if (text.isEmpty())
        return QChar(0);
    // Tested before the "#" form, so a lone "#" stands for itself; "#9" goes on to the code branch
    // and gives a tab.
    if (text.size() == 1)
        return text[0];
    if (text[0] == QLatin1Char('#')) {
        bool ok = false;
        const int code = text.mid(1).toInt(&ok);
        return ok && code >= 0 && code <= 0xffff ? QChar(code) : QChar(0);
    }
    return QChar(0);
}

QString charToStr(QChar c)
{
    // The blank, code 32, is included and becomes "#32", which strToChar() turns back into a
    // blank.
    if (c.unicode() < 33)
        return QStringLiteral("#%1").arg(c.unicode());
    return QString(c);
}

double strToFloatDefault(const QString& text, double defaultValue)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? v : defaultValue;
}

QString numberedFileName(const QString& fileName, int number, int digits)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot as well as a dot in the folder part: in "/a.b/list" the dot at 2
    // lies before the slash at 4, so the number goes to the end.
    if (dot <= slash)
        dot = fileName.size();
    return fileName.left(dot) + QStringLiteral("%1").arg(number, digits, 10, QLatin1Char('0')) +
           fileName.mid(dot);
}

void eraseAllSections(IniFile& ini)
{
    for (const QString& section : ini.sections())
        ini.eraseSection(section);
}

bool iniSectionExists(const IniFile& ini, const QString& section)
{
    return !ini.keys(section).isEmpty();
}

bool iniValueExists(const IniFile& ini, const QString& section, const QString& key)
{
    return ini.hasKey(section, key);
}

int textWidthOnScreen(const QString& text, const ExportFont& font)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont f(font.name);
        f.setPointSize(qMax(1, font.size));
        f.setBold(font.bold);
        f.setItalic(font.italic);
        return QFontMetrics(f).horizontalAdvance(text);
    }
    // The width of one character is rounded before it is multiplied: at 12 points 9.6 becomes 10,
    // so three characters take 30 pixels.
    return int(text.size()) * qMax(1, qRound(font.size * 0.8));
}

double pageWidthInches(PageFormat format)
{
    switch (format) {
    case PageFormat::Letter:
    case PageFormat::Legal:
    case PageFormat::Fanfold:
        return 8.5;
    case PageFormat::A3:
        return 11.69;
    case PageFormat::A4:
    // User has no size of its own here and gets that of A4, in width and height alike.
    case PageFormat::User:
        return 8.27;
    case PageFormat::A5:
        return 5.83;
    case PageFormat::B5Jis:
        return 7.17;
    case PageFormat::UsStdFanfold:
        return 14.88;
    }
    return 8.27;
}

double pageHeightInches(PageFormat format)
{
    switch (format) {
    case PageFormat::Letter:
    case PageFormat::UsStdFanfold:
        return 11;
    case PageFormat::Legal:
        return 14;
    case PageFormat::A3:
        return 16.54;
    case PageFormat::A4:
    case PageFormat::User:
        return 11.69;
    case PageFormat::A5:
        return 8.27;
    case PageFormat::B5Jis:
        return 10.12;
    case PageFormat::Fanfold:
        return 12;
    }
    return 11.69;
}

namespace {

// Nearest value, halves to even; a tiny tolerance keeps decimal halves such as 0.125 * 100
// (12.499999...) counted as halves.
double roundHalfEven(double v)
{
    // floor() keeps this right below zero too: -2.5 gives f = -3 and diff = 0.5, and as -3 is odd
    // the result is -2. 2.5 gives 2 and 3.5 gives 4.
    const double f = std::floor(v);
    const double diff = v - f;
    if (std::fabs(diff - 0.5) < 1e-9)
        return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
    return std::round(v);
}

} // namespace

int inchesToDots(double inches)
{
    return int(roundHalfEven(inches * 72.0));
}

int mmToDots(double millimetres)
{
    return int(roundHalfEven(millimetres / 25.4 * 72.0));
}

double dotsToInches(double dots)
{
    return dots / 72.0;
}

double dotsToMM(double dots)
{
    return dots / 72.0 * 25.4;
}

double roundToDigits(int digits, double value)
{
    const double scale = std::pow(10.0, digits);
    return roundHalfEven(value * scale) / scale;
}

int unitsToDots(PageUnits units, double value)
{
    // A tiny allowance keeps 8.5 * 72 = 611.9999... at 612.
    switch (units) {
    case PageUnits::Inch:
        // The allowance follows the sign because trunc() cuts toward zero from both sides: with a
        // plus throughout, -611.9999... would end at -611.
        return int(std::trunc(value * 72.0 + (value >= 0 ? 1e-9 : -1e-9)));
    case PageUnits::Millimeter:
        return int(std::trunc(value / 25.4 * 72.0 + (value >= 0 ? 1e-9 : -1e-9)));
    case PageUnits::Dot:
        break;
    }
    return int(std::trunc(value));
}

double dotsToUnits(PageUnits units, double dots)
{
    // The rounding makes this no exact inverse of unitsToDots(): 100 dots are 35.28 mm, come out
    // as 35, and go back as 99 dots.
    switch (units) {
    case PageUnits::Inch:
        return roundToDigits(2, dotsToInches(dots));
    case PageUnits::Millimeter:
        return roundHalfEven(dotsToMM(dots));
    case PageUnits::Dot:
        break;
    }
    return dots;
}

} // namespace calvenor::exporter
