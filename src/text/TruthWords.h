#pragma once

#include <QStringView>

#include <optional>

namespace calvenor::text {

// The words a truth value is written with, in any letter case: true, yes, t, y and 1 for true;
// false, no, f, n and 0 for false. The truth `text` stands for; nullopt for any other text.
std::optional<bool> truthOfWord(QStringView text);

} // namespace calvenor::text
