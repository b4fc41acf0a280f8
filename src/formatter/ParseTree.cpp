#include "formatter/ParseTree.h"

#include <algorithm>
#include <cstring>

namespace calvenor::formatter {

const char *ParseArena::keepText(std::string_view text)
{
    if (text.empty())
        return "";
    if (m_blocks.empty() || m_blockUsed + text.size() > m_blockSize) {
        m_blockSize = std::max<std::size_t>(64 * 1024, text.size());
        m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
        m_blockUsed = 0;
    }
    char *at = m_blocks.back().get() + m_blockUsed;
    std::memcpy(at, text.data(), text.size());
    m_blockUsed += text.size();
    return at;
}

} // namespace calvenor::formatter
