/*
 * Prepares the formatter's settings file on disk and converts line ends in one pass over the text.
 */
#include "formatter/EditorFormatting.h"

#include "platform/AppPaths.h"

#include <QFile>

static void initFormatterResources()
{
    // The macro declares an extern function, so it has to expand outside any namespace; hence this
    // global helper.
    Q_INIT_RESOURCE(formatter);
}

namespace calvenor::formatter {

QString settingsFilePath()
{
    const QString path = appDataPath(QStringLiteral("formatter/conf-formatter.xml"));
    if (QFile::exists(path))
        return path;
    initFormatterResources();
    if (!QFile::copy(QStringLiteral(":/formatter/conf-formatter.xml"), path))
        return {};
    // A copy of a resource is read-only; the options dialog rewrites this file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

std::string withLineEnds(std::string_view text, std::string_view eol)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Takes the LF of a CR LF pair along with its CR, so "a\r\nb" gets one eol, not two.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.append(eol);
        } else if (c == '\n') {
            out.append(eol);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace calvenor::formatter
