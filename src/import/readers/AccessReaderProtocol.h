#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QStringList>

// What the Access reader's helper process (calvenor-access-reader) writes on its standard
// output: frames of one QDataStream QByteArray each, whose first byte says what follows.
namespace calvenor::importer::accessreader {

constexpr char Object = 'O';  // quint8 kind (0 table, 1 query), QString name
constexpr char Columns = 'C'; // quint32 n, then n times: QString name, qint32 type, quint8 kind
constexpr char Row = 'R';     // per column: quint8 Null / Text (QString) / Date (double serial)
constexpr char End = 'D';     // the listing or the rows are complete
constexpr char Failure = 'E'; // QString string-table id, QStringList arguments

constexpr quint8 Null = 0;
constexpr quint8 Text = 1;
constexpr quint8 Date = 2;

// Column kinds as AccessDatabase::ColumnKind numbers them.
constexpr quint8 PlainKind = 0;
constexpr quint8 DateTimeKind = 1;
constexpr quint8 MemoKind = 2;
constexpr quint8 BooleanKind = 3; // texts "1" and "0"
constexpr quint8 NumberKind = 4;  // texts with "." as the point

constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

// The address space the helper runs in (set by the program that starts it, and by the helper
// itself): a damaged file on which the library allocates without end fails at this size.
constexpr unsigned long AddressSpaceLimit = 1UL << 30;

} // namespace calvenor::importer::accessreader
