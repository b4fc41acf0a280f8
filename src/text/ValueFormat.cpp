/*
 * Converts numbers, dates and times between text, values and patterns. Numbers are read into
 * decimal digit strings, and a number pattern is compiled into sections that later write those
 * digits. Date texts are tried in the server's fixed form first and then in the forms of a locale,
 * if one is given. Date patterns are compiled into tokens, which are written with the names,
 * separators and standard formats held in DateSymbols; those formats are translated from Qt's
 * notation first, so that the same compiler can read them. Both pattern classes compile in the
 * constructor, and formatting leaves the compiled form unchanged.
 */
#include "text/ValueFormat.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

namespace calvenor::text {

// --- numbers ------------------------------------------------------------------------------

namespace {

using Digits = std::string;

// "000" becomes an empty string, which is how DecimalNumber holds a zero integer part. The code
// that pads and aligns digits relies on this form.
void stripLeadingZeros(Digits& digits)
{
    size_t i = 0;
    while (i < digits.size() && digits[i] == '0')
        ++i;
    digits.erase(0, i);
}

// The first `keep` digits stay even when they are zeros, which lets render preserve the places a
// format always writes: "500" with keep 2 becomes "50".
void stripTrailingZeros(Digits& digits, qsizetype keep = 0)
{
    size_t n = digits.size();
    while (n > size_t(keep) && digits[n - 1] == '0')
        --n;
    digits.resize(n);
}

// Accepts ASCII digits only. QChar::isDigit also takes the digits of other scripts, which the
// casts to char and the subtraction of '0' in the parsers cannot handle.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Rounds to `places` fraction digits, halves away from zero.
void roundTo(Digits& intDigits, Digits& fracDigits, int places)
{
    // There is nothing to round, and the fraction is not padded to `places`; a caller that needs a
    // fixed width has to add the zeros.
    if (fracDigits.size() <= size_t(places)) {
        return;
    }
    // The first dropped digit alone decides: 0.449 to one place looks at the second 4 and gives
    // 0.4, without rounding in two steps.
    const bool up = fracDigits[places] >= '5';
    fracDigits.resize(places);
    if (!up)
        return;
    // Adds one to the last kept digit. A 9 turns into 0 and passes the carry to the left, and the
    // first other digit takes it and ends the work.
    qsizetype i = qsizetype(fracDigits.size()) - 1;
    for (; i >= 0; --i) {
        if (fracDigits[i] == '9') {
            fracDigits[i] = '0';
        } else {
            ++fracDigits[i];
            return;
        }
    }
    // The carry has left the fraction, as when 19.97 goes to one place: the 9 before the point
    // becomes 0 and the 1 becomes 2, giving 20.0.
    for (i = qsizetype(intDigits.size()) - 1; i >= 0; --i) {
        if (intDigits[i] == '9') {
            intDigits[i] = '0';
        } else {
            ++intDigits[i];
            return;
        }
    }
    // Reached when the integer digits were all nines or there were none: 99.9 to no places gives
    // 100, and 0.7 gives 1.
    intDigits.insert(intDigits.begin(), '1');
}

} // namespace

// Takes the shortest decimal text that reads back as the same double, so 0.1 gives the single
// fraction digit 1 and not the long binary expansion.
DecimalNumber DecimalNumber::fromDouble(double value)
{
    DecimalNumber d;
    // Infinities and NaN have no digits, so they come back as plain zero.
    if (!std::isfinite(value))
        return d;
    d.negative = value < 0;
    // The 'f' form has no exponent even for very large or small values, so splitting at the dot is
    // enough. The sign is kept apart in d.negative.
    const QByteArray text =
        QByteArray::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf('.');
    d.intDigits = (dot < 0 ? text : text.left(dot)).toStdString();
    if (dot >= 0)
        d.fracDigits = text.mid(dot + 1).toStdString();
    stripLeadingZeros(d.intDigits);
    stripTrailingZeros(d.fracDigits);
    if (d.isZero())
        d.negative = false;
    return d;
}

DecimalNumber DecimalNumber::fromInteger(qint64 value)
{
    DecimalNumber d;
    d.negative = value < 0;
    // The negation is done on the unsigned type because the smallest qint64 has no positive
    // counterpart there: -9223372036854775808 gives the digits 9223372036854775808.
    d.intDigits = std::to_string(value < 0 ? -(quint64(value)) : quint64(value));
    stripLeadingZeros(d.intDigits);
    return d;
}

// The digits are copied one by one and never turned into a machine integer, so the length has no
// limit from overflow. Blanks and separators are refused.
std::optional<DecimalNumber> parseInteger(QStringView text)
{
    DecimalNumber d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    // An empty text or a sign alone is not a number.
    if (i >= text.size())
        return std::nullopt;
    d.intDigits.reserve(text.size() - i);
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        d.intDigits.push_back(char(text[i].unicode()));
    }
    stripLeadingZeros(d.intDigits);
    // Zero never carries a sign, so "-0" and "0" give equal fields and format writes no minus.
    if (d.isZero())
        d.negative = false;
    return d;
}

// Collects the digits on both sides of the point as text. A number with an exponent takes another
// way, through a double.
std::optional<DecimalNumber> parseDecimal(QStringView text)
{
    DecimalNumber d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        d.negative = text[i++] == QLatin1Char('-');
    // Set by a digit on either side of the point, so "5." and ".5" are accepted while "." and "-"
    // are not.
    bool any = false;
    for (; i < n && isDigit(text[i]); ++i, any = true)
        d.intDigits.push_back(char(text[i].unicode()));
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(text[i]); ++i, any = true)
            d.fracDigits.push_back(char(text[i].unicode()));
    }
    if (!any)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return DecimalNumber::fromDouble(v);
    }
    // Anything left after the digits, a second point or a blank for example, refuses the whole
    // text.
    if (i != n)
        return std::nullopt;
    stripLeadingZeros(d.intDigits);
    stripTrailingZeros(d.fracDigits);
    if (d.isZero())
        d.negative = false;
    return d;
}

// NumberSymbols holds one QChar for each separator, so only the first one of the locale's string
// is used. Empty strings get the C forms.
NumberSymbols NumberSymbols::of(const QLocale& locale)
{
    NumberSymbols s;
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    s.decimalPoint = dp.isEmpty() ? QLatin1Char('.') : dp[0];
    s.groupSeparator = gs.isEmpty() ? QLatin1Char(',') : gs[0];
    return s;
}

NumberFormat::NumberFormat(const QString& pattern) : m_pattern(pattern)
{
    if (pattern.isEmpty())
        return;
    // Sections split at ";" outside quotes.
    qsizetype start = 0;
    // Holds the opening quote while inside quoted text, where a ";" does not separate sections.
    // Only the same character closes it.
    QChar quote;
    // The extra round at i == size closes the last section, so a non-empty pattern yields at least
    // one and m_sections[0] below exists.
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size()) {
            const QChar c = pattern[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                continue;
            }
            if (c != QLatin1Char(';'))
                continue;
        }
        m_sections.append(compile(QStringView(pattern).mid(start, i - start)));
        start = i + 1;
        // Positive, negative and zero are the only sections in use; whatever follows a third one
        // is ignored.
        if (m_sections.size() == 3)
            break;
    }
    // Decided once here so that formatPlain can turn down unsuitable patterns with a single test.
    m_plain = m_sections.size() == 1 && !m_sections[0].exponent;
    for (const Item& item : m_sections[0].items) {
        if (item.kind == Item::Literal)
            m_plain = false;
    }
}

// Gives the digits that format would choose for a simple pattern, but rounds them in local buffers
// and makes no DecimalNumber. It must keep the rounding and sign rules of render and format, or
// the result would depend on the way taken.
bool NumberFormat::formatPlain(QStringView text, const NumberSymbols& sym, QString& out) const
{
    if (!m_plain)
        return false;
    const Section& s = m_sections[0];
    char ibuf[48], fbuf[48];
    int ni = 0, nf = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    while (i < n && text[i] == QLatin1Char('0'))
        ++i;
    bool any = false;
    for (; i < n && isDigit(text[i]); ++i, any = true) {
        // The limit counts digits after the leading zeros were skipped, so "000123" uses three of
        // the 40.
        if (ni == 40)
            return false;
        ibuf[ni++] = char(text[i].unicode());
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; i < n && isDigit(text[i]); ++i, any = true) {
            if (nf == 40)
                return false;
            fbuf[nf++] = char(text[i].unicode());
        }
    }
    // The scan must have used up the text, so an exponent or a blank ends here with false. The
    // second half admits a text of zeros only, for which `any` was never set.
    if (i != n || (!any && !(n > 0 && text[n - 1] == QLatin1Char('0'))))
        return false;
    // Round to the places of the format, halves away from zero.
    if (nf > s.fracPlaces) {
        // The digit just after the last kept place decides: 1.25 with "0.0" sees the 5 and gives
        // 1.3.
        const bool up = fbuf[s.fracPlaces] >= '5';
        nf = s.fracPlaces;
        if (up) {
            int k = nf - 1;
            // Nines become zeros until a smaller digit takes the carry; k below zero means that it
            // has left the fraction and goes on in ibuf.
            for (; k >= 0 && fbuf[k] == '9'; --k)
                fbuf[k] = '0';
            if (k >= 0) {
                ++fbuf[k];
            } else {
                k = ni - 1;
                for (; k >= 0 && ibuf[k] == '9'; --k)
                    ibuf[k] = '0';
                if (k >= 0) {
                    ++ibuf[k];
                } else {
                    // All integer digits were nines or there were none, so the digits move one
                    // place right for a new leading 1. With ni at 0, as for 0.6 with "0", this
                    // makes "1".
                    std::memmove(ibuf + 1, ibuf, size_t(ni));
                    ibuf[0] = '1';
                    ++ni;
                }
            }
        }
    }
    // Drops zeros from the optional places only, so "0.0#" keeps one digit even for a whole
    // number.
    while (nf > s.fracMin && fbuf[nf - 1] == '0')
        --nf;
    bool zero = true;
    for (int k = 0; k < ni && zero; ++k)
        zero = ibuf[k] == '0';
    for (int k = 0; k < nf && zero; ++k)
        zero = fbuf[k] == '0';
    // Tested after rounding, so a small negative value that ends as zero has no minus.
    if (zero)
        negative = false;
    if (zero && ni > 0 && ibuf[0] == '0')
        ni = 0; // a carry never leaves zeros in front; this is "0" rounded
    while (nf < s.fracMin)
        fbuf[nf++] = '0';
    // Padding zeros count as digits for the grouping too: 7 with "0,000" has pad 3 and becomes
    // "0,007".
    const int pad = s.intMin > ni ? s.intMin - ni : 0;
    const int len = ni + pad;
    const bool grouping = s.grouping && sym.allowGrouping;
    QChar obuf[160];
    int o = 0;
    if (negative)
        obuf[o++] = QLatin1Char('-');
    for (int p = len - 1; p >= 0; --p) {
        const int idx = len - 1 - p;
        obuf[o++] = QLatin1Char(idx < pad ? '0' : ibuf[idx - pad]);
        if (grouping && p > 0 && p % 3 == 0)
            obuf[o++] = sym.groupSeparator;
    }
    if (nf > 0) {
        obuf[o++] = sym.decimalPoint;
        for (int k = 0; k < nf; ++k)
            obuf[o++] = QLatin1Char(fbuf[k]);
    }
    out.append(obuf, o);
    return true;
}

// Reads the section from left to right and gives each digit place its index. The totals are known
// only at the end, so render works out from the index which digit belongs in a place.
NumberFormat::Section NumberFormat::compile(QStringView text)
{
    Section s;
    bool afterPoint = false;
    int firstIntZero = -1;
    auto literal = [&](QChar c) {
        if (!s.items.isEmpty() && s.items.last().kind == Item::Literal)
            s.items.last().text += c;
        else
            s.items.append(Item{Item::Literal, QString(c), 0});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted characters go in as text even when they are pattern signs, so "#" in quotes
            // is written as it stands.
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != c)
                ++j;
            for (qsizetype k = i + 1; k < j; ++k)
                literal(text[k]);
            i = j;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                s.items.append(Item{Item::FracDigit, {}, s.fracPlaces});
                ++s.fracPlaces;
                // fracMin reaches up to the last "0" after the point, so a "#" before that one is
                // always written too.
                if (c == QLatin1Char('0'))
                    s.fracMin = s.fracPlaces;
            } else {
                // Only the first "0" before the point matters, since every later place counts as
                // compulsory, whether "0" or "#".
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = s.intPlaces;
                s.items.append(Item{Item::IntDigit, {}, s.intPlaces});
                ++s.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            // Later points are dropped, and digit places after them still count as fraction
            // places.
            if (!afterPoint) {
                afterPoint = true;
                s.items.append(Item{Item::Point, {}, 0});
            }
        } else if (c == QLatin1Char(',')) {
            s.grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size()
                   && (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'))) {
            // Counts the zeros after "E+" or "E-"; they are the least number of digits the
            // exponent is written with, and a larger exponent takes more.
            int digits = 0;
            qsizetype j = i + 2;
            while (j < text.size() && text[j] == QLatin1Char('0')) {
                ++digits;
                ++j;
            }
            s.items.append(Item{Item::Exponent, text.mid(i, 2).toString(), digits});
            s.exponent = true;
            // Stops on the last character used, because the loop adds one itself.
            i = j - 1;
        } else {
            literal(c);
        }
    }
    // Counted from the first "0" to the last place: in "##00" it stands at index 2 of 4 places, so
    // intMin is 2.
    s.intMin = firstIntZero < 0 ? 0 : s.intPlaces - firstIntZero;
    return s;
}

// Chooses the section and the sign; render and renderExponent write the digits. A section without
// items counts as absent, so "0;;" uses the first section for negative values and for zero.
QString NumberFormat::format(const DecimalNumber& value, const NumberSymbols& symbols) const
{
    if (m_sections.isEmpty()) {
        QString out;
        if (value.negative)
            out += QLatin1Char('-');
        out += value.intDigits.empty() ? QStringLiteral("0")
                                       : QString::fromLatin1(value.intDigits.data(),
                                                             qsizetype(value.intDigits.size()));
        if (!value.fracDigits.empty())
            out += symbols.decimalPoint
                + QString::fromLatin1(value.fracDigits.data(), qsizetype(value.fracDigits.size()));
        return out;
    }
    const Section* section = &m_sections[0];
    bool sign = value.negative;
    // The negative section replaces the minus sign, so its own text has to show that the value is
    // negative.
    if (value.negative && m_sections.size() >= 2 && !m_sections[1].items.isEmpty()) {
        section = &m_sections[1];
        sign = false;
    }
    if (!section->exponent) {
        // A value that rounds to zero takes the zero format when there is one.
        bool zero = true;
        if (value.fracDigits.size() <= size_t(section->fracPlaces)) {
            zero = value.isZero();
        } else {
            // Works on copies because `value` is rounded again in render. The places of the chosen
            // section count, so 0.04 is zero for "0.0" but not for "0.00".
            Digits i = value.intDigits, f = value.fracDigits;
            roundTo(i, f, section->fracPlaces);
            stripLeadingZeros(i);
            stripTrailingZeros(f);
            zero = i.empty() && f.empty();
        }
        if (zero) {
            if (m_sections.size() >= 3 && !m_sections[2].items.isEmpty())
                return render(m_sections[2], DecimalNumber{}, symbols);
            // A fresh DecimalNumber drops the sign and the small digits, so a negative value that
            // rounds to zero looks like any other zero.
            return render(m_sections[0], DecimalNumber{}, symbols);
        }
        const QString body = render(*section, value, symbols);
        return sign ? QLatin1Char('-') + body : body;
    }
    // Only an exact zero counts in exponent form: the mantissa starts at the first nonzero digit,
    // so a tiny value is still shown with its exponent.
    if (value.isZero() && m_sections.size() >= 3 && !m_sections[2].items.isEmpty())
        return render(m_sections[2], DecimalNumber{}, symbols);
    const QString body = renderExponent(*section, value, symbols);
    return sign ? QLatin1Char('-') + body : body;
}

// Brings the digits to their final length before walking the items, so that each item has only to
// look up its own position. The sign is left to the caller.
QString NumberFormat::render(const Section& s, const DecimalNumber& value, const NumberSymbols& sym)
{
    Digits intDigits = value.intDigits;
    Digits frac = value.fracDigits;
    roundTo(intDigits, frac, s.fracPlaces);
    stripLeadingZeros(intDigits);
    // First strips down to fracMin and then pads up to it, so afterwards frac holds at least the
    // compulsory digits and beyond them no trailing zeros.
    stripTrailingZeros(frac, s.fracMin);
    if (frac.size() < size_t(s.fracMin))
        frac.append(size_t(s.fracMin) - frac.size(), '0');
    if (intDigits.size() < size_t(s.intMin))
        intDigits.insert(0, size_t(s.intMin) - intDigits.size(), '0');
    const bool grouping = s.grouping && sym.allowGrouping;
    const qsizetype len = qsizetype(intDigits.size());
    QVarLengthArray<QChar, 64> out;
    // Positions count from the right because grouping does: in 1234 the 1 stands at position 3 and
    // is followed by the separator.
    auto emitDigit = [&](qsizetype posFromRight) {
        out.append(QLatin1Char(intDigits[len - 1 - posFromRight]));
        if (grouping && posFromRight > 0 && posFromRight % 3 == 0)
            out.append(sym.groupSeparator);
    };
    bool intWritten = false;
    auto emitAllInt = [&]() {
        for (qsizetype p = len - 1; p >= 0; --p)
            emitDigit(p);
        intWritten = true;
    };
    for (const Item& item : s.items) {
        switch (item.kind) {
        case Item::IntDigit: {
            // Places are matched to digits from the right. With three places and the value 45, the
            // first place looks for position 2, finds no digit and writes nothing.
            const qsizetype p = s.intPlaces - 1 - item.index;
            // Digits beyond the places of the pattern must not be lost, so the first place writes
            // them all: 12345 with "#,##0" has one extra digit and gives "12,345".
            if (item.index == 0) {
                for (qsizetype q = len - 1; q >= s.intPlaces; --q)
                    emitDigit(q);
            }
            if (p < len)
                emitDigit(p);
            intWritten = true;
            break;
        }
        case Item::Point:
            // Without an integer place before the point the integer digits would be missing, so
            // they are written here. For 0.5 there are none, and ".00" gives ".50".
            if (!intWritten)
                emitAllInt();
            // With no fraction digits left the point goes as well: 3 with "0.##" gives "3".
            if (!frac.empty())
                out.append(sym.decimalPoint);
            break;
        case Item::FracDigit:
            if (size_t(item.index) < frac.size())
                out.append(QLatin1Char(frac[item.index]));
            break;
        case Item::Literal:
            out.append(item.text.constData(), item.text.size());
            break;
        case Item::Exponent:
            break;
        }
    }
    // A format without digit places writes only its text.
    return QString(out.constData(), out.size());
}

// Moves the point so that the mantissa fills the integer places of the pattern, writes it with
// render and appends the exponent.
QString NumberFormat::renderExponent(const Section& s, const DecimalNumber& value,
                                     const NumberSymbols& sym)
{
    Digits digits = value.intDigits + value.fracDigits;
    // Counted from the integer digits: 123 starts at 2, and 0.05 starts at -1 and loses one more
    // for its leading zero, which gives -2.
    qsizetype exp10 = qsizetype(value.intDigits.size()) - 1; // exponent of the first digit
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.erase(0, lead);
    exp10 -= qsizetype(lead);
    const int intPlaces = qMax(1, s.intPlaces);
    int exponent = 0;
    DecimalNumber mantissa;
    // A zero has no digits left, so the mantissa stays zero and the exponent 0.
    if (!digits.empty()) {
        exponent = int(exp10) - (intPlaces - 1);
        mantissa.intDigits = digits.substr(0, size_t(intPlaces));
        // Too few digits are filled up with zeros: 7 with "000E+0" becomes 700 with the exponent 0
        // - 2 = -2, written "700E-2".
        if (mantissa.intDigits.size() < size_t(intPlaces))
            mantissa.intDigits.append(size_t(intPlaces) - mantissa.intDigits.size(), '0');
        mantissa.fracDigits = digits.size() > size_t(intPlaces) ? digits.substr(size_t(intPlaces)) : Digits();
        stripLeadingZeros(mantissa.intDigits);
        stripTrailingZeros(mantissa.fracDigits);
    }
    // A copy of the section with the mantissa's items only, so render applies the places of the
    // pattern as usual. A "," does not group the digits of a mantissa.
    Section plain = s;
    plain.grouping = false;
    QList<Item> mantissaItems;
    QString tail;
    for (const Item& item : s.items) {
        if (item.kind == Item::Exponent) {
            const bool plus = item.text.size() > 1 && item.text[1] == QLatin1Char('+');
            tail += item.text[0];
            if (exponent < 0)
                tail += QLatin1Char('-');
            else if (plus)
                tail += QLatin1Char('+');
            // item.index is the least width: exponent 4 with "E+00" gives "04". The sign is
            // already written, hence qAbs.
            tail += QStringLiteral("%1").arg(qAbs(exponent), item.index, 10, QLatin1Char('0'));
            break;
        }
        mantissaItems.append(item);
    }
    plain.items = mantissaItems;
    return render(plain, mantissa, sym) + tail;
}

// --- date and time ------------------------------------------------------------------------

QDate dayZero()
{
    // The date given to a value that has only a time. Times of a day or more, and negative ones,
    // count days from here.
    return QDate(1899, 12, 30);
}

namespace {

// Reads exactly n digits and returns -1 when the text is too short or holds anything else. Callers
// must check for a negative result before using it.
int digitsAt(QStringView t, qsizetype pos, qsizetype n)
{
    if (pos + n > t.size())
        return -1;
    int v = 0;
    for (qsizetype i = pos; i < pos + n; ++i) {
        if (!isDigit(t[i]))
            return -1;
        v = v * 10 + (t[i].unicode() - '0');
    }
    return v;
}

// "hh:mm:ss[.ffffff]" at `pos`, any number of hour digits; total milliseconds or -1.
qint64 timeAt(QStringView t, qsizetype pos, qsizetype* end = nullptr)
{
    qsizetype i = pos;
    qint64 hours = 0;
    qsizetype hourDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        hours = hours * 10 + (t[i].unicode() - '0');
        ++i;
        // At most four hour digits are taken, which also keeps the total far below the limit of
        // qint64.
        if (++hourDigits > 4)
            return -1;
    }
    if (hourDigits == 0 || i >= t.size() || t[i] != QLatin1Char(':'))
        return -1;
    const int m = digitsAt(t, i + 1, 2);
    // Minutes and seconds need two digits each, and the seconds cannot be left out: "12:30" gives
    // -1.
    if (m < 0 || m > 59 || i + 3 >= t.size() || t[i + 3] != QLatin1Char(':'))
        return -1;
    const int s = digitsAt(t, i + 4, 2);
    if (s < 0 || s > 59)
        return -1;
    i += 6;
    int ms = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        qsizetype j = i + 1;
        // The scale goes 100, 10, 1 and then 0, so digits past the milliseconds are read but cut
        // off: ".123456" adds 123 and ".5" adds 500.
        int scale = 100;
        while (j < t.size() && isDigit(t[j])) {
            ms += (t[j].unicode() - '0') * scale;
            scale /= 10;
            ++j;
        }
        if (j == i + 1)
            return -1;
        i = j;
    }
    // Text after the time is not an error here; the caller compares `end` with the length of the
    // text.
    if (end)
        *end = i;
    return ((hours * 60 + m) * 60 + s) * 1000 + ms;
}

std::optional<DateTimeValue> parseServerForm(QStringView t)
{
    // Dashes at positions 4 and 7 mark a date. From here on the text is a date or nothing, and is
    // not tried as a bare time.
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const int y = digitsAt(t, 0, 4), mo = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
        const QDate date(y, mo, d);
        // QDate refuses days that do not exist, so "2023-02-30" and an all-zero date give nullopt.
        if (y < 0 || mo < 0 || d < 0 || !date.isValid())
            return std::nullopt;
        if (t.size() == 10)
            return DateTimeValue{date, QTime(0, 0)};
        if (t[10] != QLatin1Char(' ') && t[10] != QLatin1Char('T'))
            return std::nullopt;
        qsizetype end = 0;
        const qint64 ms = timeAt(t, 11, &end);
        // Beside a date the time must lie within one day, so "24:00:00" is refused, and so is
        // anything after the time, such as a zone.
        if (ms < 0 || ms >= 86400000 || end != t.size())
            return std::nullopt;
        return DateTimeValue{date, QTime::fromMSecsSinceStartOfDay(int(ms))};
    }
    // A TIME value: [-]h+:mm:ss[.f], possibly more than a day.
    qsizetype pos = 0;
    const bool negative = !t.isEmpty() && t[0] == QLatin1Char('-');
    if (negative)
        pos = 1;
    qsizetype end = 0;
    const qint64 ms = timeAt(t, pos, &end);
    if (ms < 0 || end != t.size())
        return std::nullopt;
    const qint64 day = 86400000;
    qint64 days = ms / day;
    qint64 rest = ms % day;
    // The time of day runs forward, so a negative time goes back one more day and takes the
    // remainder from there: -06:00:00 becomes 18:00 on the day before dayZero, while -48:00:00 is
    // two whole days back at midnight.
    if (negative) {
        days = -days;
        if (rest) {
            --days;
            rest = day - rest;
        }
    }
    // 25:00:00 gives one day and a rest of one hour, so 01:00 on the day after dayZero.
    return DateTimeValue{dayZero().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest))};
}

} // namespace

// The server's form is tried first, so its texts mean the same in every locale. Without a locale
// it is the only form accepted.
std::optional<DateTimeValue> parseDateTime(QStringView text, const QLocale* locale)
{
    const QStringView t = text.trimmed();
    if (auto v = parseServerForm(t))
        return v;
    if (!locale)
        return std::nullopt;
    const QString s = t.toString();
    // For each format the order is date with time, date alone, time alone, and the first valid
    // reading wins. The short formats come before the long ones.
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        // Two-digit years fall within 50 years around today, not into the 1900s.
        const bool shortYear = !locale->dateFormat(type).contains(QLatin1String("yyyy"));
        // With 2025 as the current year the limit is 2075: a year read as 1930 becomes 2030, while
        // 1980 would become 2080 and stays. Formats with four-digit years are left alone, so a
        // typed 1930 is kept.
        auto window = [&](QDate d) {
            if (shortYear && d.year() >= 1900 && d.year() < 2000
                && d.year() + 100 <= QDate::currentDate().year() + 50)
                return d.addYears(100);
            return d;
        };
        const QDateTime dt = locale->toDateTime(s, type);
        if (dt.isValid())
            return DateTimeValue{window(dt.date()), dt.time()};
        const QDate d = locale->toDate(s, type);
        if (d.isValid())
            return DateTimeValue{window(d), QTime(0, 0)};
        const QTime tm = locale->toTime(s, type);
        if (tm.isValid())
            return DateTimeValue{dayZero(), tm};
    }
    return std::nullopt;
}

// Translates Qt's letters run by run. Qt writes months as M and minutes as m, while DateTimeFormat
// ignores case and has n for minutes: "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:nn".
QString toExporterDateFormat(const QString& qtFormat)
{
    QString out;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat[i];
        qsizetype n = 1;
        while (i + n < qtFormat.size() && qtFormat[i + n] == c)
            ++n;
        switch (c.unicode()) {
        case '\'': {
            qsizetype j = i + 1;
            while (j < qtFormat.size() && qtFormat[j] != QLatin1Char('\''))
                ++j;
            // Two quotes in a row stand for an apostrophe in Qt's notation. It is put in double
            // quotes, since DateTimeFormat would take a bare one as the start of quoted text.
            if (j == i + 1) {
                out += QStringLiteral("\"'\"");
            } else {
                out += QLatin1Char('"') + qtFormat.mid(i + 1, j - i - 1) + QLatin1Char('"');
            }
            // Sets i past the closing quote itself; the run length n does not apply to quoted
            // text.
            i = j + 1;
            continue;
        }
        case 'd':
        case 'y':
        case 's':
        case 'z':
            out += QString(n, c);
            break;
        case 'M':
            out += QString(n, QLatin1Char('m'));
            break;
        case 'h':
        case 'H':
            // Qt's H always means 24 hours, and both letters become h. DateTimeFormat decides
            // between 12 and 24 hours by the presence of an am/pm marker.
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('h'));
            break;
        case 'm':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('n'));
            break;
        case 'A':
        case 'a':
            out += c == QLatin1Char('A') ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
            // Qt's marker may be "AP" or a single "A"; a P that follows belongs to it and must not
            // be copied as text.
            if (i + n < qtFormat.size()
                && (qtFormat[i + n] == QLatin1Char('P') || qtFormat[i + n] == QLatin1Char('p')))
                ++n;
            break;
        case 't':
            // Time zone: the exporter's values have none; drop it with a blank before it.
            if (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        default:
            out += QString(n, c);
            break;
        }
        i += n;
    }
    return out;
}

// Collects all that DateTimeFormat takes from a locale, with the formats already in the exporter's
// notation.
DateSymbols DateSymbols::of(const QLocale& locale)
{
    DateSymbols s;
    s.locale = locale;
    // Takes the first character that is no letter, quote or blank: "dd.MM.yyyy" gives "." and
    // "h:mm" gives ":". The fallback serves formats without one.
    auto separator = [](const QString& f, QChar fallback) {
        for (QChar c : f) {
            if (!c.isLetter() && c != QLatin1Char('\'') && !c.isSpace())
                return c;
        }
        return fallback;
    };
    const QString sd = locale.dateFormat(QLocale::ShortFormat);
    const QString st = locale.timeFormat(QLocale::ShortFormat);
    s.dateSeparator = separator(sd, QLatin1Char('/'));
    s.timeSeparator = separator(st, QLatin1Char(':'));
    s.shortDateFormat = toExporterDateFormat(sd);
    s.longDateFormat = toExporterDateFormat(locale.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = toExporterDateFormat(st);
    s.longTimeFormat = toExporterDateFormat(locale.timeFormat(QLocale::LongFormat));
    return s;
}

DateTimeFormat::DateTimeFormat(const QString& pattern) : m_pattern(pattern)
{
    compile();
}

// Turns m_pattern into m_tokens and sets m_twelveHour. Tokens are appended without clearing the
// list, so a second call on the same object would double them.
void DateTimeFormat::compile()
{
    const QString& p = m_pattern;
    // Decides what "m" means: after an hour it is minutes, otherwise the month. Separators and
    // text leave it set, so "hh:mm" has minutes, while the "mm" of "yyyy-mm-dd" is the month.
    bool lastWasHour = false;
    auto literal = [&](const QString& text) {
        if (!m_tokens.isEmpty() && m_tokens.last().kind == Kind::Literal)
            m_tokens.last().text += text;
        else
            m_tokens.append(Token{Kind::Literal, 1, text});
    };
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar lc = c.toLower();
        // The length of the run, without regard to case, selects the form: "D" and "d" are the
        // same letter here.
        qsizetype n = 1;
        while (i + n < p.size() && p[i + n].toLower() == lc)
            ++n;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < p.size() && p[j] != c)
                ++j;
            literal(p.mid(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (lc == QLatin1Char('a')) {
            // The marker is kept as it was typed, because formatInto copies the letters of "AM/PM"
            // or "a/p" from it, case included.
            for (const char* marker : {"am/pm", "a/p", "ampm"}) {
                const QString m = QString::fromLatin1(marker);
                if (p.mid(i, m.size()).compare(m, Qt::CaseInsensitive) == 0) {
                    m_tokens.append(Token{Kind::AmPm, 1, p.mid(i, m.size())});
                    // Holds for the whole pattern. In "hh:nn am/pm" the hour comes before the
                    // marker, so the flag is read only when a value is formatted.
                    m_twelveHour = true;
                    i += m.size();
                    // A continue would act on the inner loop only. The jump also passes over the
                    // step by n, as i already stands behind the marker.
                    goto next;
                }
            }
            // An "a" that starts no marker is plain text and is taken one character at a time, so
            // a marker may still begin at the next one.
            literal(QString(c));
            ++i;
            continue;
        }
        switch (lc.unicode()) {
        // One or two letters give the day number, three the short name, four the long name, five
        // the short date and more the long date. For names the count is stored as 1 or 2.
        case 'd':
            if (n <= 2)
                m_tokens.append(Token{Kind::Day, int(n), {}});
            else if (n <= 4)
                m_tokens.append(Token{Kind::DayName, int(n) - 2, {}});
            else if (n == 5)
                m_tokens.append(Token{Kind::ShortDate, 1, {}});
            else
                m_tokens.append(Token{Kind::LongDate, 1, {}});
            lastWasHour = false;
            break;
        case 'm':
            // Only "m" and "mm" can be minutes; three or more letters are a month name even after
            // an hour.
            if (lastWasHour && n <= 2)
                m_tokens.append(Token{Kind::Minute, int(n), {}});
            else if (n <= 2)
                m_tokens.append(Token{Kind::Month, int(n), {}});
            else
                m_tokens.append(Token{Kind::MonthName, n == 3 ? 1 : 2, {}});
            lastWasHour = false;
            break;
        case 'y':
            // One or two letters give a two-digit year, three or more a four-digit one.
            m_tokens.append(Token{Kind::Year, n <= 2 ? 2 : 4, {}});
            lastWasHour = false;
            break;
        case 'h':
            m_tokens.append(Token{Kind::Hour, n >= 2 ? 2 : 1, {}});
            lastWasHour = true;
            break;
        case 'n':
            m_tokens.append(Token{Kind::Minute, n >= 2 ? 2 : 1, {}});
            lastWasHour = false;
            break;
        case 's':
            m_tokens.append(Token{Kind::Second, n >= 2 ? 2 : 1, {}});
            lastWasHour = false;
            break;
        case 'z':
            m_tokens.append(Token{Kind::MilliSecond, n >= 3 ? 3 : 1, {}});
            lastWasHour = false;
            break;
        case 't':
            m_tokens.append(Token{n >= 2 ? Kind::LongTime : Kind::ShortTime, 1, {}});
            lastWasHour = false;
            break;
        case 'c':
            m_tokens.append(Token{Kind::DateTimeBoth, 1, {}});
            lastWasHour = false;
            break;
        case '/':
            // One token for each character, so a doubled separator in the pattern is written
            // twice.
            for (qsizetype k = 0; k < n; ++k)
                m_tokens.append(Token{Kind::DateSep, 1, {}});
            break;
        case ':':
            for (qsizetype k = 0; k < n; ++k)
                m_tokens.append(Token{Kind::TimeSep, 1, {}});
            break;
        default:
            literal(QString(n, c));
            break;
        }
        i += n;
    next:;
    }
}

QString DateTimeFormat::format(const DateTimeValue& value, const DateSymbols& symbols) const
{
    QString out;
    out.reserve(m_pattern.size() + 8);
    formatInto(out, value, symbols);
    return out;
}

// Appends to `out` and keeps what is in it, which lets the standard formats below be written into
// the same string.
void DateTimeFormat::formatInto(QString& out, const DateTimeValue& v,
                                const DateSymbols& sym) const
{
    // Collects the digits from the right, pads them with zeros up to `count` and writes them in
    // reverse: 7 with count 2 gives "07". A longer number is never cut.
    auto number = [&](int value, int count) {
        char buf[12];
        int n = 0;
        unsigned u = unsigned(value < 0 ? -value : value);
        do {
            buf[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        while (n < count)
            buf[n++] = '0';
        if (value < 0)
            out += QLatin1Char('-');
        while (n > 0)
            out += QLatin1Char(buf[--n]);
    };
    const QDate& d = v.date;
    const QTime& t = v.time;
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    for (const Token& tok : m_tokens) {
        switch (tok.kind) {
        case Kind::Literal:
            out += tok.text;
            break;
        case Kind::Day:
            number(day, tok.count);
            break;
        case Kind::DayName:
            out += sym.locale.dayName(d.dayOfWeek(),
                                      tok.count == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case Kind::ShortDate:
            // The nested format is compiled anew and has its own twelve-hour flag, so an am/pm
            // marker in the outer pattern does not change it. A standard format in `sym` must not
            // refer to itself, as a short date holding "ddddd" would, or the calls would never
            // end.
            DateTimeFormat(sym.shortDateFormat).formatInto(out, v, sym);
            break;
        case Kind::LongDate:
            DateTimeFormat(sym.longDateFormat).formatInto(out, v, sym);
            break;
        case Kind::Month:
            number(month, tok.count);
            break;
        case Kind::MonthName:
            out += sym.locale.monthName(month,
                                        tok.count == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case Kind::Minute:
            number(t.minute(), tok.count);
            break;
        case Kind::Year:
            if (tok.count == 2)
                number(year % 100, 2);
            else
                number(year, 4);
            break;
        case Kind::Hour: {
            int h = t.hour();
            // Hour 0 becomes 12, 12 stays and 13 becomes 1.
            if (m_twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            number(h, tok.count);
            break;
        }
        case Kind::Second:
            number(t.second(), tok.count);
            break;
        case Kind::MilliSecond:
            number(t.msec(), tok.count == 3 ? 3 : 1);
            break;
        case Kind::AmPm: {
            const bool pm = t.hour() >= 12;
            // The length tells the markers apart: "a/p" has three characters, "am/pm" five and
            // "ampm" four.
            const QString& m = tok.text;
            if (m.size() == 3) { // a/p
                out += pm ? m[2] : m[0];
            } else if (m.size() == 5) { // am/pm
                out += pm ? m.mid(3, 2) : m.left(2);
            } else { // ampm: the locale's texts
                out += pm ? sym.locale.pmText() : sym.locale.amText();
            }
            break;
        }
        case Kind::ShortTime:
            DateTimeFormat(sym.shortTimeFormat).formatInto(out, v, sym);
            break;
        case Kind::LongTime:
            DateTimeFormat(sym.longTimeFormat).formatInto(out, v, sym);
            break;
        case Kind::DateTimeBoth:
            DateTimeFormat(sym.shortDateFormat).formatInto(out, v, sym);
            // At midnight exactly only the date is written, so a value without a time of day shows
            // no zeros.
            if (t.msecsSinceStartOfDay() != 0) {
                out += QLatin1Char(' ');
                DateTimeFormat(sym.longTimeFormat).formatInto(out, v, sym);
            }
            break;
        case Kind::DateSep:
            out += sym.dateSeparator;
            break;
        case Kind::TimeSep:
            out += sym.timeSeparator;
            break;
        }
    }
}

} // namespace calvenor::text
