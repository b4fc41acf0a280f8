#pragma once

#include <QLatin1StringView>
#include <QString>

namespace calvenor::importer::xls {

// Appends 8-bit text to a text that has room for it, widened in place: cheaper than
// QString::append for the short values of a cell, which are made one after another into the
// same text.
inline void appendLatin1(QString& out, QLatin1StringView text)
{
    const qsizetype at = out.size();
    const qsizetype n = text.size();
    out.resize(at + n);
    char16_t* to = reinterpret_cast<char16_t*>(out.data()) + at;
    const unsigned char* from = reinterpret_cast<const unsigned char*>(text.data());
    for (qsizetype i = 0; i < n; ++i)
        to[i] = from[i];
}

} // namespace calvenor::importer::xls
