/*
 * Chooses the code generator's program and puts together its arguments and input, but leaves
 * starting it to the caller.
 */
#include "session/CodeGenerator.h"

#include "session/OptionsStore.h"

#include <QCoreApplication>
#include <QDir>

namespace calvenor::session {

namespace {
const QString ProgramOption = QStringLiteral("Code Generator");
}

QString codeGeneratorCode()
{
    return QStringLiteral("CALVENOR3410V");
}

QString codeGeneratorProgram()
{
    // Trimming makes an option of blanks alone count as unset, so the default path below is used.
    const QString configured = readOptionString(ProgramOption, QString()).trimmed();
    if (!configured.isEmpty())
        return configured;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("tools/Vantrel/vantrel"));
}

CodeGeneratorCall codeGeneratorCall(const QString& program, const QString& user, int port,
                                    const QString& database, const QString& server,
                                    const QString& password)
{
    CodeGeneratorCall call;
    call.program = program;
    call.arguments = {codeGeneratorCode(), user, QString::number(port), database, server};
    // Only the password goes here, since process arguments can be visible to other users of the
    // machine.
    call.input = password.toUtf8() + '\n';
    return call;
}

} // namespace calvenor::session
