/*
 * Writes and reads back what exporters' settings files have in common: numbered line lists and the
 * FORMATS section. The save and load functions mirror each other key by key, so a key renamed in
 * one must be renamed in the other. Nothing is kept here between calls; values pass straight
 * between the IniFile and the ExportFormats.
 */
#include "export/ExporterSettings.h"

#include "export/ExportFormats.h"
#include "platform/IniFile.h"

namespace calvenor::exporter::settings {

const QString General = QStringLiteral("GENERAL");

void writeLines(IniFile& ini, const QString& section, const QString& prefix,
                const QStringList& lines)
{
    // Erased first so that a list cut from five lines to three leaves no old prefix3 and prefix4
    // behind. Other keys in the section go too, so it must hold this list alone.
    ini.eraseSection(section);
    ini.writeList(section, prefix, lines);
}

void saveFormats(IniFile& ini, const ExportFormats& f)
{
    const QString s = QStringLiteral("FORMATS");
    ini.writeString(s, QStringLiteral("Integer"), f.integerFormat());
    ini.writeString(s, QStringLiteral("Float"), f.floatFormat());
    ini.writeString(s, QStringLiteral("Date"), f.dateFormat());
    ini.writeString(s, QStringLiteral("Time"), f.timeFormat());
    ini.writeString(s, QStringLiteral("DateTime"), f.dateTimeFormat());
    ini.writeString(s, QStringLiteral("Currency"), f.currencyFormat());
    ini.writeString(s, QStringLiteral("BooleanTrue"), f.booleanTrue());
    ini.writeString(s, QStringLiteral("BooleanFalse"), f.booleanFalse());
    ini.writeString(s, QStringLiteral("NullString"), f.nullString());
}

// The current value serves as each key's default, so a missing key leaves that format unchanged.
void loadFormats(const IniFile& ini, ExportFormats& f)
{
    const QString s = QStringLiteral("FORMATS");
    f.setIntegerFormat(ini.readString(s, QStringLiteral("Integer"), f.integerFormat()));
    f.setFloatFormat(ini.readString(s, QStringLiteral("Float"), f.floatFormat()));
    f.setDateFormat(ini.readString(s, QStringLiteral("Date"), f.dateFormat()));
    f.setTimeFormat(ini.readString(s, QStringLiteral("Time"), f.timeFormat()));
    f.setDateTimeFormat(ini.readString(s, QStringLiteral("DateTime"), f.dateTimeFormat()));
    f.setCurrencyFormat(ini.readString(s, QStringLiteral("Currency"), f.currencyFormat()));
    f.setBooleanTrue(ini.readString(s, QStringLiteral("BooleanTrue"), f.booleanTrue()));
    f.setBooleanFalse(ini.readString(s, QStringLiteral("BooleanFalse"), f.booleanFalse()));
    f.setNullString(ini.readString(s, QStringLiteral("NullString"), f.nullString()));
}

} // namespace calvenor::exporter::settings
