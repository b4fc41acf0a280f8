#pragma once

#include <QMap>
#include <QString>

namespace calvenor::formatter {

// The values of the formatter settings file by element path below "formatter"
// ("general/tabs", "operators/comma-list/style"); the attribute of "tabs" is
// "general/tabs/@space"; an empty element that is present ("general/indenting/then") has an
// empty value. Reads and writes the file's one-line form.
class FormatterSettingsFile
{
public:
    // False when the file is missing or has no "formatter" document element.
    bool read(const QString& path);
    // The whole document in the order of its elements. Values are escaped for XML.
    QByteArray toXml() const;
    // Writes toXml() through a temporary file beside the target. Throws calvenor::Error.
    void write(const QString& path) const;

    bool has(const QString& path) const { return m_values.contains(path); }
    QString value(const QString& path) const { return m_values.value(path); }
    void setValue(const QString& path, const QString& value) { m_values.insert(path, value); }
    void setPresent(const QString& path, bool present);
    void clear() { m_values.clear(); }

private:
    QMap<QString, QString> m_values;
};

} // namespace calvenor::formatter
