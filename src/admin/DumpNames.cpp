/*
 * Parses qualified names and lists of them, and writes such lists back quoted. parseNameList cuts
 * the text at commas and semicolons outside quotes, leaving the quotes in place, and hands each
 * trimmed piece to splitQualifiedName, which removes them and breaks at the dots. quoteNameList
 * goes the other way, from parts to one comma-separated text.
 */
#include "admin/DumpNames.h"

#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('`') || c == QLatin1Char('"') || c == QLatin1Char('\'');
}

} // namespace

QStringList splitQualifiedName(const QString& name)
{
    QStringList parts;
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n) {
        if (isQuote(name[i])) {
            const QChar quote = name[i];
            QString part;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (name[j] == quote) {
                    // A doubled quote stands for one character of the name: "a""b".c gives the
                    // parts a"b and c.
                    if (j + 1 < n && name[j + 1] == quote) {
                        part += quote;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                part += name[j++];
            }
            // An unclosed quote, or anything but a dot after the closing one, makes the whole
            // input a single part with its quotes kept.
            if (!closed || (j < n && name[j] != QLatin1Char('.')))
                return {name};
            parts.append(part);
            i = j;
        } else {
            qsizetype dot = name.indexOf(QLatin1Char('.'), i);
            if (dot < 0)
                dot = n;
            parts.append(name.mid(i, dot - i));
            i = dot;
        }
        if (i >= n)
            break;
        ++i; // the dot
        // A trailing dot adds an empty last part, so "db." gives two parts.
        if (i == n)
            parts.append(QString());
    }
    return parts;
}

QList<QStringList> parseNameList(const QString& text)
{
    QList<QStringList> out;
    auto add = [&](QStringView piece) {
        const QString trimmed = piece.trimmed().toString();
        // Blank pieces, as from doubled or trailing separators, are dropped.
        if (!trimmed.isEmpty())
            out.append(splitQualifiedName(trimmed));
    };
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes separators are plain text, so an unclosed quote keeps the rest of the
        // input in one piece.
        if (!quote.isNull()) {
            if (c == quote) {
                if (i + 1 < text.size() && text[i + 1] == quote)
                    ++i;
                else
                    quote = QChar();
            }
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            add(QStringView(text).mid(start, i - start));
            start = i + 1;
        }
    }
    add(QStringView(text).mid(start));
    return out;
}

QString quoteNameList(const QList<QStringList>& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QStringList& parts : names)
        quoted.append(db::quoteQualified(parts));
    return quoted.join(QLatin1String(", "));
}

} // namespace calvenor::admin
