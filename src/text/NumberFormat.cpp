/*
 * Compiles a number pattern into sections of items once and then writes decimal numbers through
 * them, working on digit characters and not on floating point. The constructor splits the pattern,
 * and compile turns each part into a section. format picks the section by the sign of the value
 * and by whether it rounds to zero, then passes it to render, or to renderExponent, which scales
 * the digits and lets render write the mantissa. formatPlain is a shortcut from text to text for
 * simple patterns; when it returns false, the number has to go through format.
 */
#include "text/NumberFormat.h"

#include "text/DigitString.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

namespace calvenor::text {

// The locale gives its separators as strings. Only the first QChar is kept, and an empty string
// falls back to "." or ",".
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
    // Null outside quotes. Inside, it holds the character that opened them, so an apostrophe
    // within double quotes does not end the quoted text.
    QChar quote;
    // i goes one past the last character so that the final section is compiled too; "0;" therefore
    // gets an empty second section. Text after the third section is ignored.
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
        if (m_sections.size() == 3)
            break;
    }
    // formatPlain can write a minus sign, digits and separators only, so a second section, an
    // exponent or any literal text rules it out.
    m_plain = m_sections.size() == 1 && !m_sections[0].exponent;
    for (const Item& item : m_sections[0].items) {
        if (item.kind == Item::Literal)
            m_plain = false;
    }
}

bool NumberFormat::formatPlain(QStringView text, const NumberSymbols& sym, QString& out) const
{
    if (!m_plain)
        return false;
    const Section& s = m_sections[0];
    // Each buffer takes at most 40 digits from the text; a longer run is left to format. A carry
    // can add one more digit to ibuf.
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
    // Leading zeros were skipped without setting `any`, so "0" and "-00" are recognised by their
    // last character, while "", "-" and "." are refused.
    if (i != n || (!any && !(n > 0 && text[n - 1] == QLatin1Char('0'))))
        return false;
    // Round to the places of the format, halves away from zero.
    if (nf > s.fracPlaces) {
        const bool up = fbuf[s.fracPlaces] >= '5';
        nf = s.fracPlaces;
        if (up) {
            // Carry on the digit characters: 99.95 with one place turns the kept 9 and then both
            // integer nines into 0, and the memmove makes room for the 1 of 100.0.
            int k = nf - 1;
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
                    std::memmove(ibuf + 1, ibuf, size_t(ni));
                    ibuf[0] = '1';
                    ++ni;
                }
            }
        }
    }
    // Only places marked "#" lose their zeros: 2.50 with "0.0#" ends as 2.5.
    while (nf > s.fracMin && fbuf[nf - 1] == '0')
        --nf;
    bool zero = true;
    for (int k = 0; k < ni && zero; ++k)
        zero = ibuf[k] == '0';
    for (int k = 0; k < nf && zero; ++k)
        zero = fbuf[k] == '0';
    // The sign is dropped after rounding, so -0.004 with "0.00" is written "0.00".
    if (zero)
        negative = false;
    if (zero && ni > 0 && ibuf[0] == '0')
        ni = 0; // a carry never leaves zeros in front; this is "0" rounded
    while (nf < s.fracMin)
        fbuf[nf++] = '0';
    const int pad = s.intMin > ni ? s.intMin - ni : 0;
    const int len = ni + pad;
    const bool grouping = s.grouping && sym.allowGrouping;
    QChar obuf[160];
    int o = 0;
    if (negative)
        obuf[o++] = QLatin1Char('-');
    // p is the number of integer digits still to come, so 1234567 gets a separator after p = 6 and
    // after p = 3.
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
    // `out` is first touched here, which is why a false return leaves it unchanged.
    out.append(obuf, o);
    return true;
}

NumberFormat::Section NumberFormat::compile(QStringView text)
{
    Section s;
    bool afterPoint = false;
    int firstIntZero = -1;
    // Adjacent literal characters are joined into one item, whether they were quoted or not.
    auto literal = [&](QChar c) {
        if (!s.items.isEmpty() && s.items.last().kind == Item::Literal)
            s.items.last().text += c;
        else
            s.items.append(Item{Item::Literal, QString(c), 0});
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            // A quote that is never closed takes the rest of the section as text.
            while (j < text.size() && text[j] != c)
                ++j;
            for (qsizetype k = i + 1; k < j; ++k)
                literal(text[k]);
            i = j;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                s.items.append(Item{Item::FracDigit, {}, s.fracPlaces});
                ++s.fracPlaces;
                // A "0" makes the places before it compulsory as well: "0.#0" has a fracMin of 2.
                if (c == QLatin1Char('0'))
                    s.fracMin = s.fracPlaces;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0)
                    firstIntZero = s.intPlaces;
                s.items.append(Item{Item::IntDigit, {}, s.intPlaces});
                ++s.intPlaces;
            }
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint) {
                afterPoint = true;
                s.items.append(Item{Item::Point, {}, 0});
            }
        } else if (c == QLatin1Char(',')) {
            s.grouping = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size() &&
                   (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-'))) {
            // An E without a sign after it is ordinary text. Here the zeros after the sign set the
            // least number of exponent digits, two for "E+00".
            int digits = 0;
            qsizetype j = i + 2;
            while (j < text.size() && text[j] == QLatin1Char('0')) {
                ++digits;
                ++j;
            }
            s.items.append(Item{Item::Exponent, text.mid(i, 2).toString(), digits});
            s.exponent = true;
            i = j - 1;
        } else {
            literal(c);
        }
    }
    // All places from the first "0" on must be filled: "#,##0" has four places and a minimum of
    // one, while "0##" has a minimum of three.
    s.intMin = firstIntZero < 0 ? 0 : s.intPlaces - firstIntZero;
    return s;
}

QString NumberFormat::format(const DecimalNumber& value, const NumberSymbols& symbols) const
{
    // Without a pattern the stored digits are written unrounded and ungrouped, with "0" for an
    // empty integer part.
    if (m_sections.isEmpty()) {
        QString out;
        if (value.negative)
            out += QLatin1Char('-');
        out += value.intDigits.empty()
                   ? QStringLiteral("0")
                   : QString::fromLatin1(value.intDigits.data(), qsizetype(value.intDigits.size()));
        if (!value.fracDigits.empty())
            out += symbols.decimalPoint +
                   QString::fromLatin1(value.fracDigits.data(), qsizetype(value.fracDigits.size()));
        return out;
    }
    const Section* section = &m_sections[0];
    bool sign = value.negative;
    // A negative section brings its own marks, so no minus is added: -5 with "0;(0)" gives "(5)".
    // An empty one is passed over and the first section is used with a minus.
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
            // Rounding is tried on copies with the places of the chosen section. With
            // "0.00;(0.00)" the value -0.004 is thus written "0.00" and not "(0.00)".
            Digits i = value.intDigits, f = value.fracDigits;
            roundTo(i, f, section->fracPlaces);
            stripLeadingZeros(i);
            stripTrailingZeros(f);
            zero = i.empty() && f.empty();
        }
        if (zero) {
            if (m_sections.size() >= 3 && !m_sections[2].items.isEmpty())
                return render(m_sections[2], DecimalNumber{}, symbols);
            return render(m_sections[0], DecimalNumber{}, symbols);
        }
        const QString body = render(*section, value, symbols);
        return sign ? QLatin1Char('-') + body : body;
    }
    if (value.isZero() && m_sections.size() >= 3 && !m_sections[2].items.isEmpty())
        return render(m_sections[2], DecimalNumber{}, symbols);
    const QString body = renderExponent(*section, value, symbols);
    return sign ? QLatin1Char('-') + body : body;
}

// Rounds and pads copies of the digits first, then walks the items and places the digits. The sign
// of the value is ignored here; format adds it.
QString NumberFormat::render(const Section& s, const DecimalNumber& value, const NumberSymbols& sym)
{
    Digits intDigits = value.intDigits;
    Digits frac = value.fracDigits;
    roundTo(intDigits, frac, s.fracPlaces);
    stripLeadingZeros(intDigits);
    stripTrailingZeros(frac, s.fracMin);
    if (frac.size() < size_t(s.fracMin))
        frac.append(size_t(s.fracMin) - frac.size(), '0');
    if (intDigits.size() < size_t(s.intMin))
        intDigits.insert(0, size_t(s.intMin) - intDigits.size(), '0');
    const bool grouping = s.grouping && sym.allowGrouping;
    const qsizetype len = qsizetype(intDigits.size());
    QVarLengthArray<QChar, 64> out;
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
            const qsizetype p = s.intPlaces - 1 - item.index;
            if (item.index == 0) {
                // The first integer place also writes the digits for which the pattern has no
                // place: 12345 with "00-00" gives "123-45".
                for (qsizetype q = len - 1; q >= s.intPlaces; --q)
                    emitDigit(q);
            }
            if (p < len)
                emitDigit(p);
            intWritten = true;
            break;
        }
        case Item::Point:
            // A pattern such as ".00" has no integer place, so the whole integer part is written
            // before the point: 12.5 gives "12.50".
            if (!intWritten)
                emitAllInt();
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

QString NumberFormat::renderExponent(const Section& s, const DecimalNumber& value,
                                     const NumberSymbols& sym)
{
    Digits digits = value.intDigits + value.fracDigits;
    // For 0.00123 the digits are "00123" and exp10 starts at -1; dropping two zeros leaves "123"
    // and -3.
    qsizetype exp10 = qsizetype(value.intDigits.size()) - 1; // exponent of the first digit
    size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.erase(0, lead);
    exp10 -= qsizetype(lead);
    const int intPlaces = qMax(1, s.intPlaces);
    int exponent = 0;
    DecimalNumber mantissa;
    if (!digits.empty()) {
        // The mantissa takes as many integer digits as the pattern has places: 12345 with
        // "##0.0E+0" has exponent 4 - 2 = 2 and gives "123.5E+2".
        exponent = int(exp10) - (intPlaces - 1);
        mantissa.intDigits = digits.substr(0, size_t(intPlaces));
        if (mantissa.intDigits.size() < size_t(intPlaces))
            mantissa.intDigits.append(size_t(intPlaces) - mantissa.intDigits.size(), '0');
        mantissa.fracDigits =
            digits.size() > size_t(intPlaces) ? digits.substr(size_t(intPlaces)) : Digits();
        stripLeadingZeros(mantissa.intDigits);
        stripTrailingZeros(mantissa.fracDigits);
    }
    Section plain = s;
    plain.grouping = false;
    QList<Item> mantissaItems;
    QString tail;
    for (const Item& item : s.items) {
        if (item.kind == Item::Exponent) {
            // "E+" writes a sign on every exponent, "E-" only on a negative one.
            const bool plus = item.text.size() > 1 && item.text[1] == QLatin1Char('+');
            tail += item.text[0];
            if (exponent < 0)
                tail += QLatin1Char('-');
            else if (plus)
                tail += QLatin1Char('+');
            tail += QStringLiteral("%1").arg(qAbs(exponent), item.index, 10, QLatin1Char('0'));
            break;
        }
        mantissaItems.append(item);
    }
    plain.items = mantissaItems;
    return render(plain, mantissa, sym) + tail;
}

} // namespace calvenor::text
