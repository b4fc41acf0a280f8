/*
 * Looks a text up in a fixed table of words and gives back the truth value stored with the match.
 */
#include "text/TruthWords.h"

#include <QLatin1StringView>

namespace calvenor::text {

std::optional<bool> truthOfWord(QStringView text)
{
    struct Word
    {
        const char* text;
        bool truth;
    };
    static constexpr Word words[] = {{"true", true}, {"yes", true},    {"t", true},   {"y", true},
                                     {"1", true},    {"false", false}, {"no", false}, {"f", false},
                                     {"n", false},   {"0", false}};
    // The whole text must match: "Yes" is true, but " yes" with its blank and an empty text give
    // nullopt.
    for (const Word& w : words) {
        if (text.compare(QLatin1StringView(w.text), Qt::CaseInsensitive) == 0)
            return w.truth;
    }
    return std::nullopt;
}

} // namespace calvenor::text
