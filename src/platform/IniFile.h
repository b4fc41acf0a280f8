#pragma once

#include <QString>
#include <QStringList>

namespace calvenor {

// An INI file that behaves like the Windows profile functions the settings files were written
// with: sections and keys keep their file order, section and key names match ignoring case,
// values are trimmed and lose one pair of enclosing quotes, a line starting with ";" is a
// comment but a value of ";" stays a value, and a numbered list ("field0", "field1", ...,
// "field10") reads in numeric order. A key may be empty ("=x"). Changes stay in memory until
// save(). Files are read as UTF-8 (a BOM is skipped) with LF or CR LF line ends and written
// with CR LF; as every entry is one line, the write functions refuse a value, key or section
// name that holds a line break.
class IniFile
{
public:
    IniFile() = default;
    // Loads `path` when it exists; a missing file gives an empty one that save() creates.
    explicit IniFile(const QString& path);

    // Returns false when the file does not exist; throws calvenor::Error when it cannot be read.
    bool load(const QString& path);
    // Writes the whole file atomically; throws calvenor::Error on failure.
    void save() const;
    void saveAs(const QString& path);
    const QString& path() const { return m_path; }

    QStringList sections() const;
    bool hasSection(const QString& section) const;
    QStringList keys(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    // The leading integer of the value (as GetPrivateProfileInt); the default when none.
    int readInteger(const QString& section, const QString& key, int defaultValue = 0) const;
    // True for any non-zero integer, false for 0; the default when the key is missing or empty.
    bool readBool(const QString& section, const QString& key, bool defaultValue = false) const;

    // Throws calvenor::Error, changing nothing, when a text holds a line break (CR or LF).
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" / "0"

    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // Values of the keys prefix + number, in numeric order of the numbers.
    QStringList readList(const QString& section, const QString& prefix) const;
    // Replaces the keys prefix + number with prefix0 .. prefixN-1; a value holding a line break
    // is refused as by writeString, before anything changes.
    void writeList(const QString& section, const QString& prefix, const QStringList& values);

    // The file's text as save() writes it.
    QByteArray toBytes() const;
    void parse(const QByteArray& bytes);

private:
    struct Entry
    {
        QString key;
        QString value;    // or the raw line
        bool raw = false; // a line kept as it is (comment, text without "=")
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& sectionFor(const QString& name);

    QString m_path;
    QList<Entry> m_preamble; // lines before the first section
    QList<Section> m_sections;
};

} // namespace calvenor
