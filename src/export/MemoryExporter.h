#pragma once

#include "export/Exporter.h"

#include <QByteArray>

namespace calvenor::exporter {

// Writers into memory whose result goes onto the clipboard as text.
class MemoryExporter : public Exporter
{
    Q_OBJECT
public:
    using Exporter::Exporter;
    void runExport() override;
    // The text of the last run.
    const QByteArray& result() const { return m_result; }

protected:
    // Puts the text on the clipboard; throws when there is no GUI application.
    virtual void putOnClipboard(const QString& text);

private:
    QByteArray m_result;
};

} // namespace calvenor::exporter
