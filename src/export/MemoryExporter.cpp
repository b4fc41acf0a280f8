/*
 * Runs the writer into a memory buffer, keeps the bytes as the result and puts them on the
 * clipboard, read as UTF-8.
 */
#include "export/MemoryExporter.h"

#include "export/ExportTexts.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>

namespace calvenor::exporter {

void MemoryExporter::runExport()
{
    checkSource();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    runWithWriter(&buffer);
    // Kept before the abort check, so result() also shows what an aborted run had written.
    m_result = buffer.data();
    if (aborted())
        return; // the clipboard keeps what it had
    putOnClipboard(QString::fromUtf8(m_result));
}

void MemoryExporter::putOnClipboard(const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Error(exportText(ExportText::NoClipboard));
    QGuiApplication::clipboard()->setText(text);
}

} // namespace calvenor::exporter
