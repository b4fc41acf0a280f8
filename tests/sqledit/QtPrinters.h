/*
 * Prints Qt strings and string lists as quoted text in GoogleTest failure messages, so that
 * differences in line breaks or tabs become visible.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest output for Qt strings (control characters escaped).
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"';
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Other control characters print as hex, 0x1b as \x1b; std::dec then resets the stream for
        // later numbers.
        if (u == '\n')
            *os << "\\n";
        else if (u == '\r')
            *os << "\\r";
        else if (u == '\t')
            *os << "\\t";
        else if (u < 0x20 || u == 0x7f)
            *os << "\\x" << std::hex << int(u) << std::dec;
        else
            *os << QString(c).toStdString();
    }
    *os << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        *os << (i ? ", " : "");
        PrintTo(list[i], os);
    }
    *os << '}';
}
