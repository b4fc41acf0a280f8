#pragma once

#include <QChar>
#include <QString>

namespace calvenor::importer::xls {

// Appends a number in general format: up to 15 significant digits, halves rounded away from
// zero, in plain form from 1e-4 to below 1e15 and in exponent form outside, exactly as
// QString::number(value, 'g', 15) writes it, with `decimal` for the decimal point.
void appendGeneralNumber(QString& out, double value, QChar decimal);

} // namespace calvenor::importer::xls
