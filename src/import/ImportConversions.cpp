/*
 * Turns imported text into column values, and typed values back into text. The converters that can
 * refuse a text return an empty optional or an invalid QDateTime; the boolean ones fall back to
 * false instead. Dates go through textToDateTime, which tries the ISO form, the run's separators
 * and order, the positions in its mask and last a day serial, and takes the first that fits. The
 * scanners share a cursor, pos, which may have moved even when they fail, so a caller that tries
 * another reading must reset it. Missing years come from the current date.
 */
#include "import/ImportConversions.h"

#include "import/ImportTexts.h"
#include "import/ImportFormats.h"
#include "text/DecimalNumber.h"
#include "text/DateTimeFormat.h"
#include "text/TruthWords.h"

#include <charconv>
#include <cmath>

namespace calvenor::importer {

namespace {

// Accepts ASCII digits only. QChar::isDigit also takes the digits of other scripts, for which
// subtracting '0' would give a wrong value.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Compares the whole text without trimming, so " yes" does not match "yes".
bool inList(QStringView text, const QStringList& list)
{
    for (const QString& s : list) {
        if (text.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// UTC has no daylight-saving gaps either, so a time such as 02:30 stays as read on every date.
QDateTime makeDateTime(QDate date, QTime time)
{
    // Qt::UTC needs no time zone object (made anew for each value otherwise).
    return QDateTime(date, time, Qt::UTC);
}

// Reads an unsigned decimal number at pos; returns its digit count (0: none).
int scanNumber(QStringView s, qsizetype& pos, int& value)
{
    qsizetype start = pos;
    qint64 v = 0;
    // Nine digits at most, so the value always fits an int. Further digits stay unread at pos,
    // where the caller's next check meets them.
    while (pos < s.size() && isDigit(s[pos]) && pos - start < 9) {
        v = v * 10 + (s[pos].unicode() - '0');
        ++pos;
    }
    value = int(v);
    return int(pos - start);
}

void skipBlanks(QStringView s, qsizetype& pos)
{
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
}

// Blanks before c stay skipped even when c is not there. A blank as c can never match, because it
// is skipped first.
bool scanChar(QStringView s, qsizetype& pos, QChar c)
{
    skipBlanks(s, pos);
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

int expandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    // Two-digit years lie within 50 years of the current one.
    const int pivot = QDate::currentDate().year() - 50;
    // Gives the year from pivot to pivot + 99 that ends in these two digits. With 2025 as the
    // current year the pivot is 1975: 80 becomes 1980, while 74 gives 1974, lies below the pivot
    // and becomes 2074.
    int full = (pivot / 100) * 100 + year;
    if (full < pivot)
        full += 100;
    return full;
}

enum class DateOrder
{
    DMY,
    MDY,
    YMD
};

// The first D, M or Y in the format decides alone, so "yyyy-dd-mm" also counts as YMD. A format
// without these letters counts as MDY.
DateOrder dateOrder(const QString& shortDateFormat)
{
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return DateOrder::DMY;
        case 'M':
            return DateOrder::MDY;
        case 'Y':
            return DateOrder::YMD;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// Reads two or three numbers split by the date separator. Without a third number the current year
// is used, and the first two are day and month for DMY, month and day for both other orders. The
// result is false for a date that does not exist, such as 31 February.
bool scanDate(QStringView s, qsizetype& pos, const ImportFormats& f, QDate& date)
{
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    skipBlanks(s, pos);
    if (!(len[0] = scanNumber(s, pos, n[0])) || !scanChar(s, pos, f.dateSeparator))
        return false;
    skipBlanks(s, pos);
    if (!(len[1] = scanNumber(s, pos, n[1])))
        return false;
    int count = 2;
    const qsizetype before = pos;
    if (scanChar(s, pos, f.dateSeparator)) {
        skipBlanks(s, pos);
        if (!(len[2] = scanNumber(s, pos, n[2])))
            return false;
        count = 3;
    } else {
        // Gives back the blanks that scanChar skipped while looking for a second separator.
        pos = before;
    }
    int y = 0, m = 0, d = 0, ylen = 4;
    const DateOrder order = dateOrder(f.shortDateFormat);
    if (count == 2) {
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY) {
            d = n[0];
            m = n[1];
        } else {
            m = n[0];
            d = n[1];
        }
    } else {
        switch (order) {
        case DateOrder::DMY:
            d = n[0], m = n[1], y = n[2], ylen = len[2];
            break;
        case DateOrder::MDY:
            m = n[0], d = n[1], y = n[2], ylen = len[2];
            break;
        case DateOrder::YMD:
            y = n[0], m = n[1], d = n[2], ylen = len[0];
            break;
        }
        // The digit count matters, not the value: "24" is moved into the window around today,
        // while "0024" stays the year 24.
        y = expandYear(y, ylen);
    }
    date = QDate(y, m, d);
    return date.isValid();
}

// "AM"/"PM" (or "A"/"P") at pos, ignoring case: 0 none, 1 am, 2 pm.
int scanAmPm(QStringView s, qsizetype& pos)
{
    skipBlanks(s, pos);
    if (pos >= s.size())
        return 0;
    const char16_t c = s[pos].toUpper().unicode();
    if (c != 'A' && c != 'P')
        return 0;
    ++pos;
    if (pos < s.size() && s[pos].toUpper() == QLatin1Char('M'))
        ++pos;
    return c == 'A' ? 1 : 2;
}

// Minutes, seconds and fraction are optional, so "14" alone is 14:00. A separator must be followed
// directly by a number, and a fraction is read only after seconds.
bool scanTime(QStringView s, qsizetype& pos, const ImportFormats& f, QTime& time)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    skipBlanks(s, pos);
    if (!scanNumber(s, pos, h))
        return false;
    if (scanChar(s, pos, f.timeSeparator)) {
        if (!scanNumber(s, pos, m))
            return false;
        if (scanChar(s, pos, f.timeSeparator)) {
            if (!scanNumber(s, pos, sec))
                return false;
            if (pos < s.size() && (s[pos] == f.decimalSeparator || s[pos] == QLatin1Char('.'))) {
                ++pos;
                int frac = 0;
                const int digits = scanNumber(s, pos, frac);
                if (!digits)
                    return false;
                // Scales the fraction to milliseconds by its digit count: "5" becomes 500, and
                // "123456" is cut to 123 without rounding.
                ms = frac;
                for (int k = digits; k < 3; ++k)
                    ms *= 10;
                for (int k = digits; k > 3; --k)
                    ms /= 10;
            }
        }
    }
    const int ampm = scanAmPm(s, pos);
    if (ampm) {
        // With an AM or PM mark the hour must be 1 to 12. 12 am becomes 0, 12 pm stays 12 and 3 pm
        // becomes 15.
        if (h == 0 || h > 12)
            return false;
        if (ampm == 1 && h == 12)
            h = 0;
        else if (ampm == 2 && h < 12)
            h += 12;
    }
    time = QTime(h, m, sec, ms);
    return time.isValid();
}

// Exactly `count` digits at `from`.
bool fixedDigits(QStringView text, qsizetype from, qsizetype count, int& value)
{
    if (from + count > text.size())
        return false;
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text[i]))
            return false;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return true;
}

// Reads n characters at the 1-based position p, or fewer where the value ends. Unreadable text
// gives 0, which makes a month or day fail later but passes as an hour, minute or second.
int twoOrFour(QStringView v, qsizetype p, int n)
{
    bool ok = false;
    const int value = v.mid(p - 1, n).toInt(&ok);
    return ok ? value : 0;
}

// 1-based position of pattern in mask when it counts as found for a value of length len.
qsizetype foundAt(const QString& mask, const char* pattern, qsizetype len, qsizetype shift = 0)
{
    const qsizetype p = mask.indexOf(QLatin1String(pattern)) + 1;
    if (p <= 0)
        return 0;
    // The shift turns a position in a cut-off mask into one in the whole value. A pattern that
    // would start at the value's last character or after it counts as absent, so a mask with a
    // time part also fits a value that has only the date.
    const qsizetype pos = p + shift;
    return pos > 0 && pos < len ? pos : 0;
}

} // namespace

std::optional<QString> integerFieldText(QStringView text, const ImportFormats& f)
{
    // Numbers are tried before the boolean words, so a listed word that is itself a number keeps
    // its numeric value. The words are compared with the original text, not with the one stripped
    // of separators.
    const QString plain = removeThousandSeparators(text.toString(), f.thousandSeparator);
    if (const auto n = text::parseNumber(plain, f.decimalSeparator))
        return n->integerPartText();
    if (inList(text, f.booleanTrue))
        return QStringLiteral("1");
    if (inList(text, f.booleanFalse))
        return QStringLiteral("0");
    return std::nullopt;
}

std::optional<QString> floatFieldText(QStringView text, const ImportFormats& f)
{
    QString t = text.toString();
    // The first dot is taken as the decimal mark whatever the formats say. This has to come before
    // the thousand separators are removed: with ',' as decimal and '.' as thousand separator,
    // "1.5" becomes "1,5" here, but would otherwise lose its dot and read as 15.
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t[dot] = f.decimalSeparator;
    // If both separators are the same character, removing it would also remove the decimal mark.
    if (f.thousandSeparator != f.decimalSeparator)
        t = removeThousandSeparators(t, f.thousandSeparator);
    if (const auto n = text::parseNumber(t, f.decimalSeparator))
        return n->plainText();
    return std::nullopt;
}

// A text outside the true list is false, including an empty or unknown one; the caller gets no
// sign that it was not recognised.
bool booleanFieldValue(QStringView text, const ImportFormats& f)
{
    return inList(text, f.booleanTrue);
}

std::optional<QDateTime> dateTimeFromSerial(const text::DecimalNumber& serial)
{
    // Bounds the day count before it is converted; the year check below then narrows the result to
    // 1 to 9999.
    if (serial.intDigits.size() > 7)
        return std::nullopt;
    text::DecimalNumber magnitude = serial;
    magnitude.negative = false;
    const double value = magnitude.plainText().toDouble();
    const double days = value < 0 ? std::ceil(value) : std::floor(value);
    const double fraction = std::abs(value - days);
    const QDate date = text::dayZero().addDays(qint64(days));
    // The fraction of a day becomes milliseconds, rounded to the nearest: 2.5 is day 2 at 43200000
    // ms, which is 12:00. Rounding can reach 86400000, which QTime would wrap to 00:00 of the same
    // day, hence the cap one millisecond below it.
    const qint64 ms = qint64(fraction * 86400000.0 + 0.5);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return makeDateTime(date, QTime(0, 0).addMSecs(int(qMin<qint64>(ms, 86399999))));
}

std::optional<QDateTime> strToDateTime(QStringView text, const ImportFormats& f)
{
    qsizetype pos = 0;
    QDate date;
    QTime time(0, 0);
    // Once a date has been read, the rest must be a time or blank, or the whole text is refused.
    // Only a text without a readable date is tried again from the start as a bare time, which then
    // falls on dayZero.
    if (scanDate(text, pos, f, date)) {
        skipBlanks(text, pos);
        if (pos < text.size() && !scanTime(text, pos, f, time))
            return std::nullopt;
    } else {
        pos = 0;
        if (!scanTime(text, pos, f, time))
            return std::nullopt;
        date = text::dayZero();
    }
    // The text must be used up. With day-first order, "10/20/2024" fails as a date, and its "10"
    // then passes as an hour; the leftover "/20/2024" is what refuses it here.
    skipBlanks(text, pos);
    if (pos != text.size())
        return std::nullopt;
    return makeDateTime(date, time);
}

// Reads each part at the place where its letters stand in the mask, without checking the
// separators. Month and day are required, and an invalid QDateTime means failure.
QDateTime parseDateByMask(QStringView text, const QString& maskText)
{
    if (text.isEmpty())
        return {};
    QString v = text.toString();
    // Makes up for a missing leading zero: "1/02/2024" under "dd/mm/yyyy" becomes "01/02/2024", so
    // the positions line up again.
    if (maskText.size() == v.size() + 1)
        v.prepend(QLatin1Char('0'));
    const QString mask = maskText.toUpper();
    const qsizetype len = v.size();

    const QDate today = QDate::currentDate();
    int year = today.year();
    // Longer patterns are tested first, here and for the month, because "YY" is also found inside
    // "YYYY". A two-digit year is always put in the 2000s, unlike in expandYear, and a mask
    // without a year keeps the current one.
    if (const qsizetype p = foundAt(mask, "YYYY", len))
        year = twoOrFour(v, p, 4);
    else if (const qsizetype p = foundAt(mask, "YY", len))
        year = twoOrFour(v, p, 2) + 2000;

    int month = 0;
    auto monthByName = [&](const QStringList& names) {
        for (int m = 0; m < 12; ++m) {
            if (v.contains(names[m], Qt::CaseInsensitive))
                return m + 1;
        }
        return 0;
    };
    if (foundAt(mask, "MMMM", len))
        month = monthByName(englishMonthNames().longNames);
    else if (foundAt(mask, "MMM", len))
        month = monthByName(englishMonthNames().shortNames);
    else if (const qsizetype p = foundAt(mask, "MM", len))
        month = twoOrFour(v, p, 2);
    else
        return {};
    if (month == 0)
        return {};

    const qsizetype dayPos = foundAt(mask, "DD", len);
    if (!dayPos)
        return {};
    const int day = twoOrFour(v, dayPos, 2);

    int hour = 0, minute = 0, second = 0;
    if (const qsizetype h = foundAt(mask, "HH", len)) {
        hour = twoOrFour(v, h, 2);
        // In the upper-cased mask, months and minutes are both "MM", so minutes are searched only
        // from the hour on. For "dd/mm/yyyy hh:mm" the hour is at 12, the cut is "HH:MM" with "MM"
        // at 4, and the shift of 11 gives 15 in the value.
        const QString cut = mask.mid(h - 1);
        if (const qsizetype mi = foundAt(cut, "MM", len, h - 1)) {
            minute = twoOrFour(v, mi, 2);
            if (const qsizetype se = foundAt(cut, "SS", len, h - 1))
                second = twoOrFour(v, se, 2);
        }
        const qsizetype q = cut.indexOf(QLatin1String("AP")) + 1;
        if (q > 0 && q < len) {
            const qsizetype at = h - 1 + q; // 1-based position in v
            const QChar c = at >= 1 && at <= len ? v[at - 1] : QChar();
            // Anything but P at this place counts as morning, so hour 12 becomes 0.
            if (c == QLatin1Char('P') || c == QLatin1Char('p')) {
                if (hour < 12)
                    hour += 12;
            } else if (hour == 12) {
                hour = 0;
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return makeDateTime(date, time);
}

bool readPlainYearFirstDate(QStringView text, const ImportFormats& f, int& year, int& month,
                            int& day)
{
    // The separator must end a number and must not be skipped as a blank for strToDateTime to
    // read the text the same way.
    const QChar separator = f.dateSeparator;
    if (text.size() != 10 || text[4] != separator || text[7] != separator || isDigit(separator) ||
        separator == QLatin1Char(' ')) {
        return false;
    }
    // The parts are stored as they are read, so the outputs may have changed even when the result
    // is false.
    return fixedDigits(text, 0, 4, year) && fixedDigits(text, 5, 2, month) &&
           fixedDigits(text, 8, 2, day) && dateOrder(f.shortDateFormat) == DateOrder::YMD &&
           QDate::isValid(year, month, day);
}

namespace {

// hh:mm:ss[.f{1,6}] from `from` to the end of the text.
bool readIsoTime(QStringView text, qsizetype from, QTime& time)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    // The order of the checks matters: the length is tested before the characters at fixed places
    // are read.
    if (!fixedDigits(text, from, 2, h) || text.size() < from + 8 ||
        text[from + 2] != QLatin1Char(':') || !fixedDigits(text, from + 3, 2, m) ||
        text[from + 5] != QLatin1Char(':') || !fixedDigits(text, from + 6, 2, sec))
        return false;
    qsizetype pos = from + 8;
    if (pos < text.size()) {
        const qsizetype digits = text.size() - pos - 1;
        if (text[pos] != QLatin1Char('.') || digits < 1 || digits > 6)
            return false;
        int frac = 0;
        if (!fixedDigits(text, pos + 1, digits, frac))
            return false;
        for (qsizetype k = digits; k < 3; ++k)
            frac *= 10;
        for (qsizetype k = digits; k > 3; --k)
            frac /= 10;
        ms = frac;
    }
    time = QTime(h, m, sec, ms);
    return time.isValid();
}

} // namespace

std::optional<QDateTime> readIsoDateTime(QStringView text)
{
    QTime time(0, 0);
    // A colon in third place can only be a time, since a date has a year digit there. Such a time
    // falls on dayZero.
    if (text.size() >= 3 && text[2] == QLatin1Char(':')) {
        if (!readIsoTime(text, 0, time))
            return std::nullopt;
        return makeDateTime(text::dayZero(), time);
    }
    int year = 0, month = 0, day = 0;
    if (text.size() < 10 || !fixedDigits(text, 0, 4, year) || text[4] != QLatin1Char('-') ||
        !fixedDigits(text, 5, 2, month) || text[7] != QLatin1Char('-') ||
        !fixedDigits(text, 8, 2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T')) ||
            !readIsoTime(text, 11, time))
            return std::nullopt;
    }
    return makeDateTime(date, time);
}

// Writes no terminator and returns the end of the digits. The value must not be negative, and the
// target needs room for more than width characters if the number is longer: 7 with width 3 gives
// "007", 1234 with width 3 gives "1234".
char* writePaddedDigits(char* to, int value, int width)
{
    char reversed[12];
    int n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0)
        *to++ = reversed[--n];
    return to;
}

// Writes the form that readIsoDateTime reads back for years 1 to 9999. Milliseconds appear only
// when they are not zero, and with three digits: 40 ms is ".040", as ".40" would mean 400.
void appendIsoDateTime(QString& out, const QDate& date, const QTime& time, ValueKind kind)
{
    auto digits = [&out](int value, int width) {
        char buf[12];
        out += QLatin1StringView(buf, writePaddedDigits(buf, value, width) - buf);
    };
    if (kind != ValueKind::Time) {
        digits(date.year(), 4);
        out += QLatin1Char('-');
        digits(date.month(), 2);
        out += QLatin1Char('-');
        digits(date.day(), 2);
        if (kind == ValueKind::Date)
            return;
        out += QLatin1Char(' ');
    }
    digits(time.hour(), 2);
    out += QLatin1Char(':');
    digits(time.minute(), 2);
    out += QLatin1Char(':');
    digits(time.second(), 2);
    if (time.msec()) {
        out += QLatin1Char('.');
        digits(time.msec(), 3);
    }
}

bool typedBooleanValue(QStringView text)
{
    if (const auto truth = text::truthOfWord(text))
        return *truth;
    // The decimal mark is a dot here whatever the run's formats are. A number is true unless it is
    // zero; a text that is neither a known word nor a number is false.
    const auto n = text::parseNumber(text, QLatin1Char('.'));
    return n && !n->isZero();
}

void appendTypedNumber(QString& out, double value)
{
    char buf[40];
    std::to_chars_result end;
    // Whole numbers below 2^53 go through qint64, because to_chars picks the shortest form for a
    // double and would write 1000000 as "1e+06". Negative zero stays a double, since the integer
    // would lose its sign.
    if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value) &&
        !(value == 0 && std::signbit(value)))
        end = std::to_chars(buf, buf + sizeof buf, qint64(value));
    else
        end = std::to_chars(buf, buf + sizeof buf, value);
    out += QLatin1StringView(buf, end.ptr - buf);
}

std::optional<QDateTime> textToDateTime(QStringView text, const ImportFormats& f)
{
    // The ISO form does not depend on the run's formats, so it comes first and they cannot read it
    // differently.
    if (auto dt = readIsoDateTime(text))
        return dt;
    if (auto dt = strToDateTime(text, f))
        return dt;
    const QDateTime masked = parseDateByMask(text, f.shortDateFormat);
    if (masked.isValid())
        return masked;
    // A serial comes last because digits alone may also fit the mask: under "yymmdd", "240305" is
    // 5 March 2024 and not day 240305. A number such as "45000" gets here under "dd/mm/yyyy", as
    // it is no valid hour and has no month at the mask's place.
    if (const auto serial = text::parseNumber(text, f.decimalSeparator))
        return dateTimeFromSerial(*serial);
    return std::nullopt;
}

} // namespace calvenor::importer
