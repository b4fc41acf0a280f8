#pragma once

#include <QString>
#include <QStringList>

namespace calvenor::exporter {

// name=value helpers for the settings lists (names compared ignoring case).
QString listValue(const QStringList& lines, const QString& name);
bool listHasName(const QStringList& lines, const QString& name);
// Sets name=value; an empty value removes the name.
void setListValue(QStringList& lines, const QString& name, const QString& value);

} // namespace calvenor::exporter
