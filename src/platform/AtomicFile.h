#pragma once

#include <QByteArray>
#include <QString>

namespace calvenor {

// Writes a whole file so that readers see either the old or the new contents, never a half
// written one: the bytes go to a temporary file in the same folder, which is then renamed over
// the target. OwnerOnly creates the file readable and writable by its owner alone (files that
// hold SQL history or other private text). Throws calvenor::Error on failure.
enum class FileAccess
{
    Default,
    OwnerOnly
};

void writeFileAtomically(const QString& path, const QByteArray& bytes,
                         FileAccess access = FileAccess::Default);

} // namespace calvenor
