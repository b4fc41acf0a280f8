#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace calvenor::admin {

// A name as a caller writes it ("t", "db.t", "`db`.`t`", "'my table'") cut into its parts at
// the dots that stand outside quotes; quoted parts come back unquoted (doubled quotes made
// single). A name whose quotes do not pair up is one part, taken as written.
QStringList splitQualifiedName(const QString& name);

// A list of names separated by "," or ";" outside quotes; pieces are trimmed, empty ones
// dropped, and each is cut into its parts.
QList<QStringList> parseNameList(const QString& text);

// Each name's parts quoted by db::quoteQualified, the names joined with ", ".
QString quoteNameList(const QList<QStringList>& names);

} // namespace calvenor::admin
