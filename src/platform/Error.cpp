/*
 * Keeps the UTF-8 copy that what() points into.
 */
#include "platform/Error.h"

namespace calvenor {

// m_message is declared first, so m_utf8 converts the filled member.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

} // namespace calvenor
