/*
 * Turns delimited text into posted rows of a data set. The entry points differ in the cutter they
 * hand to importLines, a function that takes one field off the front of a line and returns it.
 * Header and data lines go through the same cutter, so their positions agree: the header becomes a
 * map from column position to field index, and each later line is cut along that map. A value is
 * normalised and checked against its field's type before it is stored, and a rejected one is noted
 * in the result instead of ending the import.
 */
#include "sqledit/GridRowImport.h"

#include "db/Query.h"
#include "platform/Error.h"
#include "text/TruthWords.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <functional>

namespace calvenor::sqledit {

namespace {

constexpr int MaxColumns = 255;

using Cutter = std::function<QString(QString&)>;

// Whether `text` can be stored in a field of this type: numbers must be numbers, dates dates.
bool assignable(const db::Field& field, const QString& text)
{
    bool ok = true;
    switch (field.type) {
    case db::FieldType::Boolean:
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
    case db::FieldType::Bit:
        // BIT is read as unsigned whatever the field's flag says. Just the 64-bit range is tested,
        // not the field's own width: 99999 passes here even for a SmallInt.
        if (field.isUnsigned || field.type == db::FieldType::Bit)
            text.toULongLong(&ok);
        else
            text.toLongLong(&ok);
        return ok;
    case db::FieldType::Float:
    case db::FieldType::Decimal:
        text.toDouble(&ok);
        return ok;
    case db::FieldType::Date:
        return QDate::fromString(text, Qt::ISODate).isValid();
    case db::FieldType::Time: {
        // Tests the shape, not the range of the digits: a sign, one to three hour digits and
        // optional seconds, so -838:59:59 and 12:30 match while 5:3 does not.
        static const QRegularExpression time(
            QStringLiteral(R"(^-?\d{1,3}:\d{2}(:\d{2}(\.\d+)?)?$)"));
        return time.match(text).hasMatch();
    }
    case db::FieldType::DateTime:
    case db::FieldType::TimeStamp: {
        // The time part is optional. Month and day are not range-checked, so 0000-00-00 passes
        // here although the Date case above refuses it.
        static const QRegularExpression stamp(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?$)"));
        return stamp.match(text).hasMatch();
    }
    default:
        return true;
    }
}

// Fields that hold a truth value: Boolean ones, TINYINT(1) (BOOLEAN) and BIT(1).
bool holdsTruth(const db::Field& field)
{
    return field.type == db::FieldType::Boolean ||
           (field.length == 1 &&
            (field.serverType == db::ServerType::Tiny || field.serverType == db::ServerType::Bit));
}

// The text a truth field stores: a truth word (text::truthOfWord) as 1 or 0, anything else as it
// is.
QString booleanText(const QString& text)
{
    if (const auto truth = text::truthOfWord(text))
        return *truth ? QStringLiteral("1") : QStringLiteral("0");
    return text;
}

bool isTextField(const db::Field& field)
{
    return field.type == db::FieldType::String || field.type == db::FieldType::Memo ||
           field.type == db::FieldType::Bytes || field.type == db::FieldType::Blob;
}

RowImportResult importLines(const QStringList& lines, const Cutter& cut, db::Query& query,
                            const RowImportStep& keepGoing)
{
    RowImportResult result;
    if (lines.size() < 2 || !query.isActive())
        return result;
    // The column map: header position -> field, or -1.
    QList<int> map;
    QString header = lines.first();
    bool any = false;
    // Each cut shortens the header until it is empty, so a delimiter at its very end adds no
    // column.
    while (!header.isEmpty() && map.size() < MaxColumns) {
        const int field = query.fieldIndex(cut(header));
        // An unknown name keeps its position as -1. With fields name (0) and amount (1), the
        // header "name,foo,amount" maps to 0, -1, 1.
        map.append(field);
        any = any || field >= 0;
    }
    // With no known column, each line would post a row holding nothing but defaults.
    if (!any)
        return result;
    for (int n = 1; n < lines.size(); ++n) {
        // Blank lines count as well: a header with three lines after it asks with (0, 3), (1, 3)
        // and (2, 3).
        if (keepGoing && !keepGoing(n - 1, int(lines.size()) - 1))
            break;
        QString line = lines.at(n);
        if (line.trimmed().isEmpty())
            continue;
        query.append();
        try {
            for (int column = 0; !line.isEmpty() && column < map.size(); ++column) {
                // Cut before the map is looked at, so a skipped column still uses up its token.
                QString token = cut(line);
                const int f = map.at(column);
                if (f < 0)
                    continue;
                const db::Field& field = query.field(f);
                if (holdsTruth(field))
                    token = booleanText(token);
                // An empty token for a text field goes on and is stored as an empty string. This
                // needs something after it on the line: "x,,1" sets the second column, while
                // "x,1," ends the loop before the third, which stays untouched.
                if (token.isEmpty() && !isTextField(field))
                    continue; // nothing to store: the column keeps its default
                if (!assignable(field, token)) {
                    result.problems.append(QStringLiteral("line %1, field %2: '%3'")
                                               .arg(n + 1)
                                               .arg(field.name, token));
                    continue;
                }
                query.setValue(f, token);
            }
            query.post();
        } catch (...) {
            query.cancel();
            throw;
        }
        ++result.rows;
    }
    return result;
}

} // namespace

QString nextDelimitedToken(QString& line, QChar delimiter)
{
    const qsizetype at = line.indexOf(delimiter);
    QString token;
    if (at < 0) {
        token = line.trimmed();
        line.clear();
    } else {
        // Only the token is trimmed, not the rest of the line: with tabs as delimiter that would
        // eat the empty cells that follow and shift the later columns.
        token = line.left(at).trimmed();
        line.remove(0, at + 1);
    }
    return token;
}

QString nextCsvField(QString& line)
{
    // Without this a blank before the opening quote, as in a, "b", would hide the quote.
    line = line.trimmed();
    if (line.isEmpty())
        return {};
    if (!line.startsWith(QLatin1Char('"')))
        return nextDelimitedToken(line, QLatin1Char(','));
    QString field;
    // Reads from behind the opening quote and stops on the closing one: "a ""b"", c",d gives a
    // "b", c and leaves d. With no closing quote, i ends at the line's size, no comma is found and
    // the line is emptied.
    qsizetype i = 1;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
                continue;
            }
            break;
        }
        field += c;
    }
    // Past the closing quote: drop up to and including the next comma.
    const qsizetype comma = line.indexOf(QLatin1Char(','), i);
    if (comma < 0)
        line.clear();
    else
        line.remove(0, comma + 1);
    return field;
}

QStringList splitTextLines(const QString& text)
{
    QString body = text;
    // Left in place, a zero character after the last line feed would form a line that does not
    // count as blank and so would post a row.
    if (body.endsWith(QChar(0)))
        body.chop(1);
    QStringList lines = body.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

RowImportResult importDelimitedLines(const QStringList& lines, QChar delimiter, db::Query& query,
                                     const RowImportStep& keepGoing)
{
    return importLines(
        lines, [delimiter](QString& line) { return nextDelimitedToken(line, delimiter); }, query,
        keepGoing);
}

RowImportResult importCsvLines(const QStringList& lines, db::Query& query,
                               const RowImportStep& keepGoing)
{
    return importLines(
        lines, [](QString& line) { return nextCsvField(line); }, query, keepGoing);
}

RowImportResult importCsvFile(const QString& fileName, db::Query& query,
                              const RowImportStep& keepGoing)
{
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    QTextStream in(&file);
    QStringList lines;
    // The file is read whole before the import starts, which gives keepGoing its total.
    while (!in.atEnd())
        lines.append(in.readLine());
    return importCsvLines(lines, query, keepGoing);
}

} // namespace calvenor::sqledit
