/*
 * Maps registry-style keys and value names to groups and entries of an INI file. Each read or
 * write opens its own QSettings, enters the group that groupOf derives from the key, and lets the
 * object go at the end of the call. Writes and deletions finish in finishWrite, which flushes them
 * and reports the outcome. The option functions are thin forms of the reg functions, with the key
 * as last argument.
 */
#include "session/OptionsStore.h"

#include "session/MacroTemplate.h"
#include "platform/Error.h"
#include "session/AppTexts.h"

#include <QFile>
#include <QSettings>

namespace calvenor::session {

namespace {

QSettings openSettings()
{
    // QSettings cannot be copied; returning it works because the object is built directly in the
    // caller's variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Drovane"),
                     QStringLiteral("MySQL Calvenor"));
}

// "\Options" -> "Options"; "\SOFTWARE\Drovane\MySQL Calvenor\Accounts\x" -> "Accounts/x".
QString groupOf(const QString& key)
{
    QString path = key;
    const QString product = opt::ProductKey;
    // The product key counts only when it ends there or a backslash follows, so a longer product
    // name that merely starts the same is not cut. The product key itself gives an empty group,
    // the top of the file.
    if (path.startsWith(product, Qt::CaseInsensitive) &&
        (path.size() == product.size() || path[product.size()] == QLatin1Char('\\')))
        path = path.mid(product.size());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString joined(const QString& key, const QString& subKey)
{
    return subKey.isEmpty() ? key : key + QLatin1Char('\\') + subKey;
}

bool finishWrite(QSettings& settings)
{
    // The flush comes first: the file must exist before its permissions can be set, and a write
    // error shows in status() only after it.
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    return settings.status() == QSettings::NoError;
}

bool writeValue(const QString& key, const QString& name, const QVariant& value)
{
    QSettings settings = openSettings();
    settings.beginGroup(groupOf(key));
    settings.setValue(name, value);
    settings.endGroup();
    return finishWrite(settings);
}

QVariant readValue(const QString& key, const QString& name)
{
    QSettings settings = openSettings();
    settings.beginGroup(groupOf(key));
    // A missing value comes back as an invalid QVariant, which lets callers tell it from a stored
    // empty text.
    return settings.value(name);
}

} // namespace

bool regWriteString(const QString& Key, const QString& Name, const QString& Value)
{
    return writeValue(Key, Name, Value);
}

QString regReadString(const QString& Key, const QString& Name, const QString& Default)
{
    const QVariant v = readValue(Key, Name);
    if (!v.isValid())
        return Default;
    // The INI reader splits a,b into a list, and toString() on a list of several items gives an
    // empty text; joining restores a,b.
    if (v.typeId() == QMetaType::QStringList) // an unquoted list written by hand
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool regWriteBool(const QString& Key, const QString& Name, bool Value)
{
    return writeValue(Key, Name, Value ? 1 : 0);
}

bool regReadBool(const QString& Key, const QString& Name, bool Default)
{
    const QVariant v = readValue(Key, Name);
    if (!v.isValid())
        return Default;
    // Numbers are tried before words: 2 is true and 0 is false. An empty stored text is neither
    // and throws, since Default stands in only for a missing value.
    const QString text = v.toString().trimmed();
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    throw Error(appText(AppText::InvalidDataType).arg(Name));
}

QStringList getRegKeyNames(const QString& Key, const QString& SubKey)
{
    QSettings settings = openSettings();
    settings.beginGroup(groupOf(joined(Key, SubKey)));
    return settings.childGroups();
}

QStringList getRegValueNames(const QString& Key, const QString& SubKey)
{
    QSettings settings = openSettings();
    settings.beginGroup(groupOf(joined(Key, SubKey)));
    return settings.childKeys();
}

bool deleteRegKey(const QString& Key)
{
    const QString group = groupOf(Key);
    QSettings settings = openSettings();
    // The key is split into parent and last part, as existence is checked among the parent's
    // children: Accounts/a/b gives the group Accounts/a and the leaf b.
    const qsizetype slash = group.lastIndexOf(QLatin1Char('/'));
    settings.beginGroup(slash < 0 ? QString() : group.left(slash));
    const QString leaf = slash < 0 ? group : group.mid(slash + 1);
    // For the product key itself the leaf is empty and matches no child, so the call ends here. It
    // must not reach remove(), where an empty name would clear the whole current group.
    if (!settings.childGroups().contains(leaf) && !settings.childKeys().contains(leaf))
        return false;
    settings.remove(leaf);
    settings.endGroup();
    return finishWrite(settings);
}

QString readOptionString(const QString& Name, const QString& Default, const QString& Key)
{
    return regReadString(Key, Name, Default);
}

void writeOptionString(const QString& Name, const QString& Value, const QString& Key)
{
    regWriteString(Key, Name, Value);
}

bool readOptionBool(const QString& Name, bool Default, const QString& Key)
{
    return regReadBool(Key, Name, Default);
}

void writeOptionBool(const QString& Name, bool Value, const QString& Key)
{
    regWriteBool(Key, Name, Value);
}

int readOptionInteger(const QString& Name, const QString& Default, const QString& Key)
{
    // Default passes through the same conversion as a stored text, so it must be a valid integer
    // too.
    return strToInt(readOptionString(Name, Default, Key));
}

QString settingsFileName()
{
    return openSettings().fileName();
}

} // namespace calvenor::session
