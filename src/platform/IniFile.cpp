/*
 * Holds a settings file in memory as a preamble and a list of sections, each a list of entries in
 * file order. parse() builds these lists, the read and write functions work on them, and toBytes()
 * turns them back into text for save(). Lookups go through findSection(), while writes go through
 * sectionFor(), which adds a section that is missing. Values are stored as they stand after the
 * "=" and are trimmed and unquoted only when read, so untouched values are written back unchanged.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace calvenor {

namespace {

// Blanks inside the quotes survive: " x " in quotes keeps both. A lone quote or a pair that does
// not match is left in the value, and only the outermost pair goes.
QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A line break would end the entry's line early and turn the rest into entries of their own.
void checkOneLine(const QString& section, const QString& key, const QString& value)
{
    if (hasLineBreak(section) || hasLineBreak(key)) {
        throw Error(
            QStringLiteral("A section or key name of a settings file cannot hold a line break"));
    }
    if (hasLineBreak(value)) {
        throw Error(QStringLiteral("The value of %1 in section [%2] of a settings file cannot hold "
                                   "a line break")
                        .arg(key, section));
    }
}

} // namespace

IniFile::IniFile(const QString& path)
{
    load(path);
}

bool IniFile::load(const QString& path)
{
    // Kept even when the file turns out to be missing, so that a later save() knows where to
    // create it.
    m_path = path;
    m_preamble.clear();
    m_sections.clear();
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    parse(file.readAll());
    return true;
}

void IniFile::parse(const QByteArray& bytes)
{
    m_preamble.clear();
    m_sections.clear();
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    Section* current = nullptr;
    // Text ending in a line feed yields one empty last piece, which is dropped below like other
    // blank lines.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            m_sections.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
            // Points into m_sections, whose next append may move the elements; it is set anew
            // after each append and so never dangles.
            current = &m_sections.back();
            continue;
        }
        QList<Entry>& entries = current ? current->entries : m_preamble;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Comments are recognised before the "=" counts, so "; a=b" stays a raw line. Blank lines
        // are not stored and are therefore gone after the next save.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || eq < 0) {
            if (!trimmed.isEmpty())
                entries.append(Entry{QString(), line, true});
            continue;
        }
        // Splits at the first "=" only: "a = b=c" gives the key "a" and the value " b=c", its
        // leading blank kept.
        entries.append(Entry{line.left(eq).trimmed(), line.mid(eq + 1), false});
    }
}

QByteArray IniFile::toBytes() const
{
    QString out;
    auto writeEntries = [&](const QList<Entry>& entries) {
        for (const Entry& e : entries) {
            out += e.raw ? e.value : e.key + QLatin1Char('=') + e.value;
            out += QLatin1String("\r\n");
        }
    };
    // Must come before any section header, or the next load would put these lines into a section.
    writeEntries(m_preamble);
    for (const Section& s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        writeEntries(s.entries);
    }
    return out.toUtf8();
}

void IniFile::save() const
{
    if (m_path.isEmpty())
        throw Error(QStringLiteral("The settings file has no name"));
    writeFileAtomically(m_path, toBytes());
}

void IniFile::saveAs(const QString& path)
{
    // The new path stays in force for later save() calls, even when this one throws.
    m_path = path;
    save();
}

// When a file repeats a section name, the first one answers; the later ones are kept and written
// back, but lookups by name do not reach their keys.
const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : m_sections) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

// The reference holds only until m_sections next changes.
IniFile::Section& IniFile::sectionFor(const QString& name)
{
    if (Section* s = findSection(name))
        return *s;
    m_sections.append(Section{name, {}});
    return m_sections.back();
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : m_sections)
        out.append(s.name);
    return out;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (!e.raw)
                out.append(e.key);
        }
    }
    return out;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return keys(section).contains(key, Qt::CaseInsensitive);
}

// The first matching key wins. A key that is present but empty gives an empty string, not the
// default.
QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            if (!e.raw && e.key.compare(key, Qt::CaseInsensitive) == 0)
                return unquote(e.value);
        }
    }
    return defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString v = readString(section, key);
    // "12px" reads as 12, "abc" gives the default, and so does "99999999999", which matches but
    // does not fit an int.
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const auto m = leading.match(v);
    if (!m.hasMatch())
        return defaultValue;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    return ok ? n : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // A missing and an empty value both arrive here as an empty string. Text without a leading
    // number, such as "yes", also ends in the default, through readInteger().
    if (readString(section, key).isEmpty())
        return defaultValue;
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Checked before sectionFor(), so a refused value does not leave a new empty section behind.
    checkOneLine(section, key, value);
    Section& s = sectionFor(section);
    for (Entry& e : s.entries) {
        if (!e.raw && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            // Replaced in place, which keeps the entry's position and the key's spelling from the
            // file.
            e.value = value;
            return;
        }
    }
    s.entries.append(Entry{key, value, false});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = findSection(section)) {
        // Removes every duplicate of the key, though only in the first section of that name.
        s->entries.removeIf(
            [&](const Entry& e) { return !e.raw && e.key.compare(key, Qt::CaseInsensitive) == 0; });
    }
}

void IniFile::eraseSection(const QString& section)
{
    // Unlike the lookups, this drops all sections that share the name.
    m_sections.removeIf(
        [&](const Section& s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
}

QStringList IniFile::readList(const QString& section, const QString& prefix) const
{
    QList<std::pair<qint64, QString>> numbered;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries) {
            // The key must be longer than the prefix and the rest must be a number: with "field",
            // "field10" counts as 10, while "field" and "fieldCount" are passed over.
            if (e.raw || e.key.size() <= prefix.size() ||
                !e.key.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            bool ok = false;
            const qint64 n = e.key.mid(prefix.size()).toLongLong(&ok);
            if (ok)
                numbered.append({n, unquote(e.value)});
        }
    }
    // Sorting by number puts "field2" before "field10"; being stable, it leaves "field1" and
    // "field01" in file order.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& [n, v] : numbered)
        out.append(v);
    return out;
}

void IniFile::writeList(const QString& section, const QString& prefix, const QStringList& values)
{
    // All values are checked first, so a bad one at the end cannot leave the list half replaced.
    for (int i = 0; i < values.size(); ++i)
        checkOneLine(section, prefix + QString::number(i), values[i]);
    Section& s = sectionFor(section);
    // Uses the same test as readList(), so exactly the entries it would return go, and a neighbour
    // such as "fieldCount" stays.
    s.entries.removeIf([&](const Entry& e) {
        if (e.raw || e.key.size() <= prefix.size() ||
            !e.key.startsWith(prefix, Qt::CaseInsensitive))
            return false;
        bool ok = false;
        e.key.mid(prefix.size()).toLongLong(&ok);
        return ok;
    });
    // The new entries go to the section's end, numbered from 0; an empty list just leaves no
    // numbered keys.
    for (int i = 0; i < values.size(); ++i)
        s.entries.append(Entry{prefix + QString::number(i), values[i], false});
}

} // namespace calvenor
