#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace calvenor::session {

// How the outside code generator is started: its program, the arguments (the code the tool
// expects first, user, port, database, server) and what it reads on standard input (the
// password and a line end). The password never goes on the command line.
struct CodeGeneratorCall
{
    QString program;
    QStringList arguments;
    QByteArray input;
};

// The code the tool expects as its first argument.
QString codeGeneratorCode();
// The program: the option "Code Generator", else "tools/Vantrel/vantrel" below the program's
// folder.
QString codeGeneratorProgram();
CodeGeneratorCall codeGeneratorCall(const QString& program, const QString& user, int port,
                                    const QString& database, const QString& server,
                                    const QString& password);

} // namespace calvenor::session
