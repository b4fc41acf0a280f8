#include "admin/DumpOutput.h"

#include "admin/AdminTexts.h"
#include "platform/Error.h"

#include <QIODevice>

namespace calvenor::admin {

DumpOutput::DumpOutput(QStringList* list, QIODevice* device, const QByteArray& lineBreak)
    : m_list(list), m_device(device), m_lineBreak(lineBreak.toStdString())
{
    if (m_device)
        m_buffer.reserve(FlushSize + 64 * 1024);
}

void DumpOutput::flush()
{
    if (!m_device || m_lineStart == 0)
        return;
    const qint64 written = m_device->write(m_buffer.data(), qint64(m_lineStart));
    if (written != qint64(m_lineStart))
        throw Error(
            adminText("dump.cannotWrite").arg(m_device->objectName(), m_device->errorString()));
    m_buffer.erase(0, m_lineStart);
    m_lineStart = 0;
}

} // namespace calvenor::admin
