/*
 * Reads and writes the templates as one text file. Reading leaves the parsing to
 * sqledit::parseCodeTemplates; writing builds the whole text in memory, refuses what would not
 * read back as the same templates, and then replaces the file in one step.
 */
#include "shell/CodeTemplateFile.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "shell/OptionsTexts.h"

#include <QFile>
#include <QFileInfo>

namespace calvenor::shell {

namespace {

// A line the reader takes for the start of a template.
bool readsAsHeader(const QString& line)
{
    // Trimmed first, so an indented "  [a | b] " counts as a header too.
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// These lines stand before the first template. The second one holds brackets but begins with ";",
// so it does not read as a header.
const char* const FileHead = "; Code templates. Each template starts with a line\n"
                             "; \"[shortcut | description]\"; its text is every line up to the "
                             "next such line.\n"
                             "; Lines before the first template are comments.\n";

} // namespace

QString sqlTemplateFilePath()
{
    return appDataPath(QStringLiteral("Utils/sql.dci"));
}

QList<sqledit::CodeTemplate> readCodeTemplateFile(const QString& path)
{
    // A missing file means no templates yet and is not an error.
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    // The isFile() test refuses a folder of that name as well.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw Error(optionsText("InvalidAutocompleteFile").arg(path));
    return sqledit::parseCodeTemplates(QString::fromUtf8(file.readAll()));
}

bool isStorableTemplateName(const QString& name)
{
    // The brackets bound the header line and "|" parts the name from the description, so a name
    // holding one of them would be cut differently on reading.
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('|')) &&
           !trimmed.contains(QLatin1Char('[')) && !trimmed.contains(QLatin1Char(']'));
}

QByteArray codeTemplateFileText(const QList<sqledit::CodeTemplate>& templates)
{
    QString text = QString::fromLatin1(FileHead);
    for (const sqledit::CodeTemplate& item : templates) {
        if (!isStorableTemplateName(item.shortcut))
            throw Error(optionsText("TemplateNameNotStorable").arg(item.shortcut));
        QString body = item.body;
        // CR LF goes first; replacing lone CRs before it would turn each CR LF into two line ends.
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = body.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            // Such a line would split the template in two when read back.
            if (readsAsHeader(line))
                throw Error(optionsText("TemplateLineNotStorable")
                                .arg(item.shortcut.trimmed(), line.trimmed()));
        }
        // The description ends at the line's "]"; one holding a line break keeps its first line.
        const QString description = item.description.section(QLatin1Char('\n'), 0, 0).trimmed();
        // The name "sel" with the description "Select" gives "[sel | Select]".
        text += QLatin1Char('[') + item.shortcut.trimmed() + QLatin1String(" | ") + description +
                QLatin1String("]\n");
        if (!body.isEmpty())
            text += body + QLatin1Char('\n');
    }
    return text.toUtf8();
}

void writeCodeTemplateFile(const QString& path, const QList<sqledit::CodeTemplate>& templates)
{
    // The text is complete before the writing begins, so a template that is refused leaves the
    // existing file untouched.
    writeFileAtomically(path, codeTemplateFileText(templates));
}

} // namespace calvenor::shell
