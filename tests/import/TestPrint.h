#pragma once

#include <QString>

#include <ostream>

// Test failures show Qt strings as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
