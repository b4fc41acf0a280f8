#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace calvenor::test {

// The private OpenSSH server of scripts/test-sshd.sh on 127.0.0.1 (started on first use when the
// test setup has not started it) and its test user, who logs in with a password.
struct SshServer
{
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
    QString hostKey; // "ssh-ed25519 AAAA...": the server's public host key
    QString log;     // the server's log

    bool valid() const { return port != 0; }

    // From CALVENOR_SSH_HOST/PORT/USER/PASSWORD/HOST_KEY, or from the env file the script
    // writes into `dir` (started there when missing).
    static SshServer get(const QString& script, const QString& dir)
    {
        SshServer s;
        if (!qEnvironmentVariableIsEmpty("CALVENOR_SSH_PORT")) {
            s.host = qEnvironmentVariable("CALVENOR_SSH_HOST");
            s.port = qEnvironmentVariable("CALVENOR_SSH_PORT").toUInt();
            s.user = qEnvironmentVariable("CALVENOR_SSH_USER");
            s.password = qEnvironmentVariable("CALVENOR_SSH_PASSWORD");
            s.hostKey = qEnvironmentVariable("CALVENOR_SSH_HOST_KEY");
            s.log = qEnvironmentVariable("CALVENOR_SSH_LOG");
            return s;
        }
        return start(script, dir);
    }

    // Starts a server of its own in `dir`, its configuration extended by `extraConfig` (lines of
    // sshd_config); stop it with stop().
    static SshServer start(const QString& script, const QString& dir,
                           const QString& extraConfig = {})
    {
        SshServer s;
        QProcess start;
        if (!extraConfig.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("CALVENOR_SSHD_EXTRA"), extraConfig);
            start.setProcessEnvironment(environment);
        }
        start.start(QStringLiteral("bash"), {script, QStringLiteral("start"), dir});
        start.waitForFinished(60000);
        QFile env(dir + QStringLiteral("/env"));
        if (start.exitCode() != 0 || !env.open(QIODevice::ReadOnly))
            return s;
        for (const QByteArray& raw : env.readAll().split('\n')) {
            QByteArray line = raw.trimmed();
            if (!line.startsWith("export "))
                continue;
            line = line.mid(7);
            const int eq = line.indexOf('=');
            const QByteArray name = line.left(eq);
            QByteArray value = line.mid(eq + 1);
            if (value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            const QString v = QString::fromUtf8(value);
            if (name == "CALVENOR_SSH_HOST")
                s.host = v;
            else if (name == "CALVENOR_SSH_PORT")
                s.port = v.toUInt();
            else if (name == "CALVENOR_SSH_USER")
                s.user = v;
            else if (name == "CALVENOR_SSH_PASSWORD")
                s.password = v;
            else if (name == "CALVENOR_SSH_HOST_KEY")
                s.hostKey = v;
            else if (name == "CALVENOR_SSH_LOG")
                s.log = v;
        }
        return s;
    }

    static void stop(const QString& script, const QString& dir)
    {
        QProcess stop;
        stop.start(QStringLiteral("bash"), {script, QStringLiteral("stop"), dir});
        stop.waitForFinished(60000);
    }

    // How often the server's log names a password attempt for that user name so far (any
    // name: one the server does not know is logged as well).
    int passwordAttempts(const QString& userName) const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = file.readAll();
        const QByteArray name = userName.toUtf8() + " from ";
        return int(text.count("password for " + name) +
                   text.count("password for invalid user " + name));
    }

    // The known_hosts line of this server.
    QByteArray knownHostsLine() const
    {
        return QStringLiteral("[%1]:%2 %3\n").arg(host).arg(port).arg(hostKey).toUtf8();
    }
};

} // namespace calvenor::test
