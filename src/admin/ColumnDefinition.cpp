/*
 * Turns the column lines of SHOW CREATE TABLE into ColumnDefinition values and such values back
 * into ALTER TABLE text. Reading goes from readColumnDefinitions through parseCreateTableColumns
 * to parseColumnLine, where a ColumnTextReader walks the clauses and parseColumnType takes the
 * type apart. Writing goes from addColumnStatement or changeColumnStatement through
 * columnDefinitionSql to columnTypeSql. Names, enum members and comments are held decoded and
 * quoted on writing, while defaults and expressions stay SQL text; columnForSession converts the
 * latter for a session that does not read back-slash escapes.
 */
#include "admin/ColumnDefinition.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/SqlText.h"

namespace calvenor::admin {

namespace {

// Indexes into the list of columnTypeNames, which columnTypeRules compares as ranges. A name
// inserted into or moved within that list shifts the positions after it, so these values and the
// bare 8 and 13 in the rules must move with it.
enum TypePosition
{
    TinyInt = 0,
    Bit = 1,
    Bool = 2,
    Numeric = 12,
    VarChar = 14,
    Year = 17,
    Timestamp = 18,
    DateTime = 19,
    TinyText = 24,
    LongText = 27,
    Enum = 28,
    Set = 29,
};

// The character a back-slash escape of the server's SQL text stands for.
QChar unescaped(QChar c)
{
    switch (c.unicode()) {
    case u'0':
        return QChar(u'\0');
    case u'n':
        return QChar(u'\n');
    case u'r':
        return QChar(u'\r');
    case u't':
        return QChar(u'\t');
    case u'b':
        return QChar(u'\b');
    case u'Z':
        return QChar(u'\x1a');
    default:
        return c;
    }
}

} // namespace

const QStringList& columnTypeNames()
{
    // The order carries meaning: numbers come first (0 to 12), then char and varchar, dates and
    // times, blobs, texts, enum and set, so that one comparison can cover a whole family.
    static const QStringList names = {
        QStringLiteral("tinyint"),   QStringLiteral("bit"),        QStringLiteral("bool"),
        QStringLiteral("smallint"),  QStringLiteral("mediumint"),  QStringLiteral("int"),
        QStringLiteral("integer"),   QStringLiteral("bigint"),     QStringLiteral("real"),
        QStringLiteral("double"),    QStringLiteral("float"),      QStringLiteral("decimal"),
        QStringLiteral("numeric"),   QStringLiteral("char"),       QStringLiteral("varchar"),
        QStringLiteral("date"),      QStringLiteral("time"),       QStringLiteral("year"),
        QStringLiteral("timestamp"), QStringLiteral("datetime"),   QStringLiteral("tinyblob"),
        QStringLiteral("blob"),      QStringLiteral("mediumblob"), QStringLiteral("longblob"),
        QStringLiteral("tinytext"),  QStringLiteral("text"),       QStringLiteral("mediumtext"),
        QStringLiteral("longtext"),  QStringLiteral("enum"),       QStringLiteral("set"),
    };
    return names;
}

ColumnTypeRules columnTypeRules(const QString& type, bool columnDialog)
{
    ColumnTypeRules rules;
    // With no type chosen yet, no entry is allowed.
    if (type.isEmpty())
        return rules;
    const int pos = columnTypeNames().indexOf(type.toLower());
    // A type outside the list keeps its collation too, but gets no scale, value list, number flags
    // or auto-increment.
    if (pos < 0) {
        rules.length = true;
        rules.defaultValue = true;
        rules.collation = true;
        return rules;
    }
    // bool takes no length: the server refuses bool(1).
    rules.length = pos <= VarChar && pos != Bool;
    // From real (8) to numeric (12), the types that can be written with two arguments, as in
    // decimal(10,2).
    rules.scale = pos >= 8 && pos <= Numeric;
    // Positions 0 to 17 and datetime (19) take a default; timestamp (18), the blobs and the texts
    // do not. Enum (28) and set (29) depend on the caller: with columnDialog false they get none.
    rules.defaultValue = pos <= Year || pos == DateTime || (columnDialog && pos >= Enum);
    rules.autoIncrement = pos <= Numeric;
    rules.values = pos == Enum || pos == Set;
    // bit and bool lie within the number range but have no unsigned or zerofill form, so they are
    // taken out again.
    rules.numberFlags = pos <= Numeric && pos != Bit && pos != Bool;
    // The character types: char (13), varchar (14) and the four text types (24 to 27). The blobs
    // at 20 to 23 hold bytes and stay out.
    rules.binary = pos == 13 || pos == VarChar || (pos >= TinyText && pos <= LongText);
    rules.collation = rules.binary || rules.values;
    return rules;
}

void parseColumnType(const QString& columnType, ColumnDefinition& column)
{
    // Clears just the fields that are filled here, so that parsing into a used column leaves
    // nothing of the old type. The other fields stay as they are; parseColumnLine relies on that,
    // having set the name before.
    column.type.clear();
    column.length.clear();
    column.scale.clear();
    column.values.clear();
    column.isUnsigned = false;
    column.zeroFill = false;
    const QString text = columnType.trimmed();
    qsizetype pos = 0;
    // The type name ends at a parenthesis or at a blank, so "double unsigned" gives "double" and
    // leaves the sign word for the end of the function.
    while (pos < text.size() && text[pos] != u'(' && text[pos] != u' ')
        ++pos;
    column.type = text.left(pos).toLower();
    if (pos < text.size() && text[pos] == u'(') {
        ++pos;
        if (column.type == QLatin1String("enum") || column.type == QLatin1String("set")) {
            // 'a','it''s'
            while (pos < text.size() && text[pos] != u')') {
                // The inner loop reads a member up to its closing quote, so a comma or parenthesis
                // within the quotes belongs to the value. What lies between members, such as the
                // commas, is skipped one character at a time.
                if (text[pos] == u'\'') {
                    QString value;
                    ++pos;
                    while (pos < text.size()) {
                        if (text[pos] == u'\'') {
                            // Two quotes in a row stand for one: 'it''s' gives it's. A single
                            // quote ends the member.
                            if (pos + 1 < text.size() && text[pos + 1] == u'\'') {
                                value += u'\'';
                                pos += 2;
                                continue;
                            }
                            ++pos;
                            break;
                        }
                        // The pair is consumed together, so an escaped quote does not end the
                        // member. A back-slash as the last character of the text has no partner
                        // and is kept as it is.
                        if (text[pos] == u'\\' && pos + 1 < text.size()) {
                            value += unescaped(text[pos + 1]);
                            pos += 2;
                            continue;
                        }
                        value += text[pos++];
                    }
                    column.values.append(value);
                } else {
                    ++pos;
                }
            }
        } else {
            // For "decimal(10,2)" the inside is "10,2", split at the comma into length 10 and
            // scale 2. When the closing parenthesis is absent, the rest of the text counts as the
            // inside and no flags are found after it.
            const qsizetype close = text.indexOf(u')', pos);
            const QString inside = text.mid(pos, close < 0 ? -1 : close - pos);
            const qsizetype comma = inside.indexOf(u',');
            column.length = (comma < 0 ? inside : inside.left(comma)).trimmed();
            if (comma >= 0)
                column.scale = inside.mid(comma + 1).trimmed();
            pos = close < 0 ? text.size() : close;
        }
        if (pos < text.size())
            ++pos; // ')'
    }
    // Whole words are compared, in whatever order they come; words other than these two are
    // ignored.
    const QStringList words = text.mid(pos).toLower().split(u' ', Qt::SkipEmptyParts);
    column.isUnsigned = words.contains(QLatin1String("unsigned"));
    column.zeroFill = words.contains(QLatin1String("zerofill"));
}

// Enum and set are written from their values and ignore the length. For other types the scale
// depends on the length: a scale without a length is not written.
QString columnTypeSql(const ColumnDefinition& column, const db::Connection& connection)
{
    QString sql = column.type;
    if (column.type == QLatin1String("enum") || column.type == QLatin1String("set")) {
        QStringList quoted;
        for (const QString& value : column.values)
            quoted.append(connection.quoteString(value));
        sql += u'(' + quoted.join(u',') + u')';
    } else if (!column.length.isEmpty()) {
        sql += u'(' + column.length;
        if (!column.scale.isEmpty())
            sql += u',' + column.scale;
        sql += u')';
    }
    if (column.isUnsigned)
        sql += QLatin1String(" unsigned");
    if (column.zeroFill)
        sql += QLatin1String(" zerofill");
    return sql;
}

// The default, ON UPDATE, generation, CHECK and other attributes go in verbatim, so they must
// already be SQL text in the form the session reads. The comment and the enum members are plain
// values and are quoted here.
QString columnDefinitionSql(const ColumnDefinition& column, const db::Connection& connection)
{
    QString sql = columnTypeSql(column, connection);
    if (column.compressed)
        sql += QLatin1String(" COMPRESSED");
    // A collation of another character set (chosen in the dialog) names its set itself.
    if (!column.characterSet.isEmpty() &&
        (column.collation.isEmpty() ||
         column.collation.startsWith(column.characterSet + u'_', Qt::CaseInsensitive)))
        sql += QLatin1String(" CHARACTER SET ") + db::quoteIdentifier(column.characterSet);
    // A collation already settles how the text compares, so BINARY is written only when there is
    // none.
    if (column.binary && column.collation.isEmpty())
        sql += QLatin1String(" BINARY");
    if (!column.collation.isEmpty())
        sql += QLatin1String(" COLLATE ") + db::quoteIdentifier(column.collation);
    // A generated column gets its value from the expression: NOT NULL, DEFAULT, ON UPDATE and
    // AUTO_INCREMENT are left out even when the fields are set.
    if (!column.generatedExpression.isEmpty()) {
        sql += QLatin1String(" GENERATED ALWAYS AS (") + column.generatedExpression + u')';
        if (!column.generatedKind.isEmpty())
            sql += u' ' + column.generatedKind;
        if (column.invisible)
            sql += QLatin1String(" INVISIBLE");
    } else {
        if (column.notNull)
            sql += QLatin1String(" NOT NULL");
        else if (column.type == QLatin1String("timestamp"))
            sql += QLatin1String(" NULL"); // else an old server makes it NOT NULL
        if (column.invisible)
            sql += QLatin1String(" INVISIBLE");
        if (!column.defaultValue.isEmpty())
            sql += QLatin1String(" DEFAULT ") + column.defaultValue;
        if (!column.onUpdate.isEmpty())
            sql += QLatin1String(" ON UPDATE ") + column.onUpdate;
        if (column.autoIncrement)
            sql += QLatin1String(" AUTO_INCREMENT");
    }
    if (!column.otherAttributes.isEmpty())
        sql += u' ' + column.otherAttributes;
    if (!column.comment.isEmpty())
        sql += QLatin1String(" COMMENT ") + connection.quoteString(column.comment);
    if (!column.check.isEmpty())
        sql += QLatin1String(" CHECK (") + column.check + u')';
    return sql;
}

namespace {

// Reads the column lines of SHOW CREATE TABLE clause by clause.
class ColumnTextReader
{
public:
    explicit ColumnTextReader(QString text) : m_text(std::move(text)) {}

    bool atEnd()
    {
        skipSpaces();
        return m_pos >= m_text.size();
    }

    // True (and consumed) when the next words are `words` (ignoring case).
    bool take(std::initializer_list<const char*> words)
    {
        // Kept from before the blanks are skipped: when a later word does not match, the words
        // already passed are given back too, and the next attempt starts from the same place.
        const qsizetype start = m_pos;
        for (const char* word : words) {
            skipSpaces();
            const QLatin1String w(word);
            const qsizetype end = m_pos + w.size();
            // The word must end where the match ends, so AS does not match the start of ASC.
            // Punctuation may follow directly, as the parenthesis in "AS (".
            if (end > m_text.size() ||
                QStringView(m_text).mid(m_pos, w.size()).compare(w, Qt::CaseInsensitive) != 0 ||
                (end < m_text.size() && isWordChar(m_text[end]))) {
                m_pos = start;
                return false;
            }
            m_pos = end;
        }
        return true;
    }

    // A quoted name, without its quotes: back-quoted, or in double quotes as the server writes
    // names while the session's sql_mode holds ANSI_QUOTES (its string literals are always in
    // single quotes, so a double quote in its text starts a name).
    QString name()
    {
        skipSpaces();
        QString out;
        if (m_pos >= m_text.size() || !isNameQuote(m_text[m_pos]))
            return word();
        const QChar quote = m_text[m_pos++];
        while (m_pos < m_text.size()) {
            if (m_text[m_pos] == quote) {
                // A doubled quote within the name stands for one quote character; a single one
                // ends the name.
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == quote) {
                    out += quote;
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            out += m_text[m_pos++];
        }
        return out;
    }

    // Gives an empty string and consumes nothing but blanks when the next character is no letter,
    // digit, underscore or dollar sign.
    QString word()
    {
        skipSpaces();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordChar(m_text[m_pos]))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A string literal's value (escapes resolved).
    QString stringValue()
    {
        // The next text must be a literal in single quotes. quoted() finds its end first, then the
        // loop decodes what lies between the outer quotes: 'it''s' has 7 characters, indexes 1 to
        // 5 are read, and the pair at 3 and 4 gives one quote.
        skipSpaces();
        const qsizetype start = m_pos;
        quoted();
        const QString raw = m_text.mid(start, m_pos - start);
        QString out;
        for (qsizetype i = 1; i + 1 < raw.size(); ++i) {
            if (raw[i] == u'\\' && i + 2 < raw.size())
                out += unescaped(raw[++i]);
            else if (raw[i] == u'\'' && raw[i + 1] == u'\'' && i + 2 < raw.size())
                out += raw[i++];
            else
                out += raw[i];
        }
        return out;
    }

    // The text inside a parenthesis group, as written.
    QString group()
    {
        // The next character must be the opening parenthesis. For "(a + (b))" balanced() moves 9
        // characters on and 7 are returned, "a + (b)", without the outer pair.
        skipSpaces();
        const qsizetype start = m_pos;
        balanced();
        return m_text.mid(start + 1, m_pos - start - 2);
    }

    // One term as written: a literal (with its introducer), a number, a word or a call, a
    // parenthesis group, a comment.
    QString term()
    {
        skipSpaces();
        const qsizetype start = m_pos;
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text[m_pos];
        if (c == u'\'') {
            quoted();
        } else if (c == u'(') {
            balanced();
        } else if (isNameQuote(c)) {
            name();
        } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'*') {
            const qsizetype close = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
            m_pos = close < 0 ? m_text.size() : close + 2;
        } else {
            // A plain run ends at a blank, quote, parenthesis or comma, so -1 and NULL come out
            // whole.
            while (m_pos < m_text.size() && !m_text[m_pos].isSpace() &&
                   !QStringView(u"('`\",").contains(m_text[m_pos]))
                ++m_pos;
            // The run is empty when the term starts with a comma. It is returned as a term of its
            // own; without this step the position would stand still and the loops that call term()
            // until atEnd() would not finish.
            if (m_pos == start)
                ++m_pos;
            else if (m_pos < m_text.size() && m_text[m_pos] == u'(')
                balanced(); // a call: current_timestamp(3)
            else if (m_pos < m_text.size() && m_text[m_pos] == u'\'')
                quoted(); // an introducer: b'101', _latin1'x'
        }
        return m_text.mid(start, m_pos - start);
    }

    // The type with its arguments and sign words: "decimal(10,2) unsigned zerofill".
    QString type()
    {
        skipSpaces();
        const qsizetype start = m_pos;
        word();
        if (m_pos < m_text.size() && m_text[m_pos] == u'(')
            balanced();
        // Takes the sign words in any order. A failed take gives back the blanks it skipped, so
        // the text returned ends with the last word that belongs to the type.
        for (;;) {
            const qsizetype before = m_pos;
            if (!take({"unsigned"}) && !take({"signed"}) && !take({"zerofill"})) {
                m_pos = before;
                break;
            }
        }
        return m_text.mid(start, m_pos - start);
    }

    static bool isNameQuote(QChar c) { return c == u'`' || c == u'"'; }

private:
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Moves past a literal without decoding it; the position must be on its opening quote. Escaped
    // and doubled quotes are stepped over in pairs, so they do not end it.
    void quoted()
    {
        const QChar quote = m_text[m_pos++];
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == u'\\') {
                ++m_pos;
            } else if (c == quote) {
                if (m_pos < m_text.size() && m_text[m_pos] == quote)
                    ++m_pos;
                else
                    return;
            }
        }
    }

    // Moves past a parenthesis group, nested ones included. Literals and quoted names are passed
    // over whole, so a parenthesis inside them does not change the depth: enum('a)','b') ends at
    // its last character.
    void balanced()
    {
        int depth = 0;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'\'') {
                quoted();
                continue;
            }
            if (isNameQuote(c)) {
                name();
                continue;
            }
            ++m_pos;
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                return;
        }
    }

    const QString m_text;
    // Index of the next character not yet consumed.
    qsizetype m_pos = 0;
};

// Reads name and type, which have fixed places, then tries the known clauses at each position
// until the line ends. What no branch knows is kept as a term in otherAttributes. Since take()
// matches the beginning of a clause, a longer form must be tried before a shorter one that it
// starts with.
ColumnDefinition parseColumnLine(const QString& line)
{
    ColumnDefinition column;
    ColumnTextReader reader(line);
    column.name = reader.name();
    parseColumnType(reader.type(), column);
    QStringList other;
    while (!reader.atEnd()) {
        // Tried before the fallback, where term() would keep the whole versioned comment as an
        // unknown clause.
        if (reader.take({"/*M!100301", "COMPRESSED*/"}) || reader.take({"COMPRESSED"})) {
            column.compressed = true;
        } else if (reader.take({"CHARACTER", "SET"}) || reader.take({"CHARSET"})) {
            column.characterSet = reader.word();
        } else if (reader.take({"COLLATE"})) {
            // Read as a bare word, without quotes; columnDefinitionSql quotes it when writing.
            column.collation = reader.word();
        } else if (reader.take({"GENERATED", "ALWAYS", "AS", "ROW"})) {
            // Must come before the next branch: GENERATED ALWAYS AS would match here as well, and
            // group() would then meet ROW instead of a parenthesis.
            other.append(QLatin1String("GENERATED ALWAYS AS ROW ") + reader.word());
        } else if (reader.take({"GENERATED", "ALWAYS", "AS"}) || reader.take({"AS"})) {
            column.generatedExpression = reader.group();
            if (reader.take({"VIRTUAL"}))
                column.generatedKind = QStringLiteral("VIRTUAL");
            else if (reader.take({"STORED"}))
                column.generatedKind = QStringLiteral("STORED");
            else if (reader.take({"PERSISTENT"}))
                column.generatedKind = QStringLiteral("PERSISTENT");
        } else if (reader.take({"NOT", "NULL"})) {
            column.notNull = true;
        } else if (reader.take({"NULL"})) {
            column.notNull = false;
        } else if (reader.take({"INVISIBLE"})) {
            column.invisible = true;
        } else if (reader.take({"DEFAULT"})) {
            // The whole term is taken at once, so the NULL of DEFAULT NULL is not read as a NULL
            // clause in the next round.
            column.defaultValue = reader.term();
        } else if (reader.take({"ON", "UPDATE"})) {
            column.onUpdate = reader.term();
        } else if (reader.take({"AUTO_INCREMENT"})) {
            column.autoIncrement = true;
        } else if (reader.take({"COMMENT"})) {
            column.comment = reader.stringValue();
        } else if (reader.take({"CHECK"})) {
            column.check = reader.group();
        } else {
            // Each term consumes at least one character, which lets the loop end on unknown text.
            // Clauses of several words arrive word by word and are joined again with single
            // blanks.
            other.append(reader.term());
        }
    }
    column.otherAttributes = other.join(u' ');
    return column;
}

} // namespace

std::vector<ColumnDefinition> parseCreateTableColumns(const QString& createTable)
{
    std::vector<ColumnDefinition> columns;
    QStringList keyColumns;
    const QStringList lines = createTable.split(u'\n');
    // After the CREATE TABLE line, one line per column or key up to the closing parenthesis.
    // Names are quoted as the session's sql_mode says, or bare where the session turned
    // sql_quote_show_create off (a name that needs quotes still has them).
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        // The table's closing parenthesis; the options after it are not read.
        if (line.startsWith(u')'))
            break;
        // The comma separates this line from the next. Left in place it would end up as a term in
        // the column's otherAttributes.
        if (line.endsWith(u','))
            line.chop(1);
        ColumnTextReader head(line);
        if (head.take({"PRIMARY", "KEY"})) {
            // Read anew from the parenthesis, so that group() returns the key list and anything
            // after it is ignored.
            ColumnTextReader reader(line.mid(line.indexOf(u'(')));
            ColumnTextReader list(reader.group());
            while (!list.atEnd()) {
                // Names, commas and prefix lengths "(10)".
                const QString term = list.term();
                // A quoted name and its prefix length are two terms, and the second is skipped for
                // its parenthesis. A bare name(10) is one term, from which name() reads just the
                // word. Quoted names keep their quotes in the term, so a name made of a comma is
                // not dropped.
                if (!term.isEmpty() && term != QLatin1String(",") && !term.startsWith(u'('))
                    keyColumns.append(ColumnTextReader(term).name());
            }
        } else if (!line.isEmpty() && !head.take({"UNIQUE", "KEY"}) && !head.take({"KEY"}) &&
                   !head.take({"FULLTEXT", "KEY"}) && !head.take({"SPATIAL", "KEY"}) &&
                   !head.take({"VECTOR", "KEY"}) && !head.take({"CONSTRAINT"}) &&
                   !head.take({"FOREIGN", "KEY"}) && !head.take({"CHECK"}) &&
                   !head.take({"PERIOD", "FOR"})) {
            columns.push_back(parseColumnLine(line));
        }
    }
    // Done after the loop because the key line follows the column lines.
    for (ColumnDefinition& column : columns)
        column.primaryKey = keyColumns.contains(column.name);
    return columns;
}

// Expects text as the server wrote it. Text that was already converted would have its back-slashes
// decoded a second time, which changes the value.
QString literalsForSession(const QString& serverText, const db::Connection& connection)
{
    if (!connection.noBackslashEscapes())
        return serverText;
    QString out;
    out.reserve(serverText.size());
    qsizetype pos = 0;
    while (pos < serverText.size()) {
        const QChar c = serverText[pos];
        // The literal is decoded to its value and then quoted by the connection. An introducer
        // before it, such as the b of b'101', has already been copied as an ordinary character.
        if (c == u'\'') {
            QString value;
            ++pos;
            while (pos < serverText.size()) {
                const QChar d = serverText[pos++];
                if (d == u'\\' && pos < serverText.size()) {
                    value += unescaped(serverText[pos++]);
                } else if (d == u'\'') {
                    if (pos < serverText.size() && serverText[pos] == u'\'') {
                        value += d;
                        ++pos;
                    } else {
                        break;
                    }
                } else {
                    value += d;
                }
            }
            out += connection.quoteString(value);
        } else if (ColumnTextReader::isNameQuote(c)) {
            // A name goes over as written, its doubled quotes included.
            const qsizetype start = pos++;
            while (pos < serverText.size()) {
                // Goes on to the closing quote, taking a doubled quote as part of the name. An
                // apostrophe in a name is thereby not mistaken for the start of a literal.
                if (serverText[pos++] != c)
                    continue;
                if (pos < serverText.size() && serverText[pos] == c)
                    ++pos;
                else
                    break;
            }
            out += QStringView(serverText).mid(start, pos - start);
        } else if (c == u'/' && pos + 1 < serverText.size() && serverText[pos + 1] == u'*') {
            // A comment is copied whole, so quotes inside it start no literal. One without an end
            // runs to the end of the text.
            const qsizetype close = serverText.indexOf(QLatin1String("*/"), pos + 2);
            const qsizetype end = close < 0 ? serverText.size() : close + 2;
            out += QStringView(serverText).mid(pos, end - pos);
            pos = end;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

ColumnDefinition columnForSession(ColumnDefinition column, const db::Connection& connection)
{
    // The fields that hold SQL text. The comment and the enum values are left out because they are
    // already decoded, and columnDefinitionSql has the connection quote them.
    for (QString* text : {&column.defaultValue, &column.onUpdate, &column.generatedExpression,
                          &column.check, &column.otherAttributes})
        *text = literalsForSession(*text, connection);
    return column;
}

QString defaultValueSql(const QString& cell, bool isNull, const QString& extra, bool sqlForm,
                        const db::Connection& connection)
{
    // An empty result makes columnDefinitionSql leave DEFAULT out. This differs from a cell
    // holding the text NULL in SQL form, which is returned and gives DEFAULT NULL.
    if (isNull)
        return {};
    if (sqlForm)
        return cell;
    if (extra.contains(QLatin1String("DEFAULT_GENERATED"), Qt::CaseInsensitive))
        return cell;
    // A bare value becomes a literal: abc gives 'abc', and a default that is an empty string still
    // gets its quotes, so it is not taken for no default.
    return connection.quoteString(cell);
}

std::vector<ColumnDefinition> readColumnDefinitions(db::Connection& connection,
                                                    const QString& database, const QString& table)
{
    db::Query query(&connection);
    query.setMacroCheck(false);
    query.setFetchAll(true);
    query.setReadOnly(true);
    query.setSql(QLatin1String("SHOW CREATE TABLE ") + db::quoteQualified(database, table));
    query.open();
    query.first();
    // No row gives an empty list, not an error.
    if (query.eof())
        return {};
    // The result row holds the table's name first and the CREATE TABLE text second, at index 1.
    return parseCreateTableColumns(query.text(1));
}

QString addColumnStatement(const QString& database, const QString& table,
                           const ColumnDefinition& column, const QString& after,
                           const db::Connection& connection)
{
    QString sql = QLatin1String("ALTER TABLE ") + db::quoteQualified(database, table) +
                  QLatin1String(" ADD ") + db::quoteIdentifier(column.name) + u' ' +
                  columnDefinitionSql(column, connection);
    // Without AFTER the server puts the new column last.
    if (!after.isEmpty())
        sql += QLatin1String(" AFTER ") + db::quoteIdentifier(after);
    return sql;
}

QString changeColumnStatement(const QString& database, const QString& table, const QString& oldName,
                              const ColumnDefinition& column, const db::Connection& connection)
{
    // CHANGE replaces the whole definition, so an attribute missing from the column is lost on the
    // server; start from the column as read and alter what is needed. Both names are written even
    // when they are the same.
    return QLatin1String("ALTER TABLE ") + db::quoteQualified(database, table) +
           QLatin1String(" CHANGE ") + db::quoteIdentifier(oldName) + u' ' +
           db::quoteIdentifier(column.name) + u' ' + columnDefinitionSql(column, connection);
}

} // namespace calvenor::admin
