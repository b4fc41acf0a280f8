#pragma once

#include "sqledit/ui/SqlTextFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace calvenor::shell {

// The code-template file of the SQL editor, "Utils/sql.dci" in the program's data folder. The
// format is the one the SQL editor reads (parseCodeTemplates): comment lines before the first
// template, then per template a header line "[shortcut | description]" and its text, every line up
// to the next header. Files are written with LF line ends.

// The file of the SQL editor's templates.
QString sqlTemplateFilePath();

// The templates of the file at path; none when the file does not exist. Throws calvenor::Error
// when it exists but cannot be read.
QList<sqledit::CodeTemplate> readCodeTemplateFile(const QString& path);

// Whether a shortcut name can be kept in a header line: not empty once trimmed, and without
// "|", "[" or "]".
bool isStorableTemplateName(const QString& name);
// The file's bytes for these templates (UTF-8, LF line ends). Throws calvenor::Error when a
// template cannot be kept in the format: a name isStorableTemplateName refuses, or a text line
// that would read back as a header.
QByteArray codeTemplateFileText(const QList<sqledit::CodeTemplate>& templates);
// Writes the file whole or not at all (through a temporary file beside it). Throws
// calvenor::Error as codeTemplateFileText does, or when the file cannot be written.
void writeCodeTemplateFile(const QString& path, const QList<sqledit::CodeTemplate>& templates);

} // namespace calvenor::shell
