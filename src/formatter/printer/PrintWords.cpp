// Kinds that print fixed keywords only.

#include "formatter/printer/FixedWords.h"
#include "formatter/printer/PrintSupport.h"

#include <array>

namespace calvenor::formatter {

namespace {

constexpr std::array<const FixedWords*, static_cast<std::size_t>(Kind::Count)> indexByKind()
{
    std::array<const FixedWords*, static_cast<std::size_t>(Kind::Count)> index{};
    // Kinds without an entry keep the null pointer from the initialization, which printFixedWords
    // tests for. If a kind were listed twice, the later entry would win.
    for (const FixedWords& entry : fixedWordKinds)
        index[static_cast<std::size_t>(entry.kind)] = &entry;
    return index;
}

constexpr auto fixedWordsByKind = indexByKind();

} // namespace

void TreePrinter::printFixedWords(const ParseNode& n)
{
    const FixedWords* entry = fixedWordsByKind[static_cast<std::size_t>(n.kind)];
    if (!entry)
        return;
    for (const FixedWord& w : entry->words) {
        // An empty word ends the entry, so words placed after a gap would not be printed.
        if (w.word.empty())
            break;
        printKeyword(w.word, w.blankBefore, w.blankAfter);
    }
}

} // namespace calvenor::formatter
