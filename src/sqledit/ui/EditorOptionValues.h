#pragma once

#include "session/OptionsStore.h"
#include "platform/Error.h"

#include <QLatin1String>
#include <QString>

namespace calvenor::sqledit {

// Width of the editors' symbol margin (the gutter) in pixels.
inline constexpr int SymbolMarginWidth = 16;

// A stored number, or the default when the stored text is not a number.
inline int optionNumber(QLatin1String name, int defaultValue)
{
    bool ok = false;
    const int value =
        session::readOptionString(name, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// A stored flag, or the default when the stored text is not one.
inline bool optionFlag(QLatin1String name, bool defaultValue)
{
    try {
        return session::readOptionBool(name, defaultValue);
    } catch (const Error&) {
        return defaultValue;
    }
}

} // namespace calvenor::sqledit
