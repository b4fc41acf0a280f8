#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace test {

// CTest runs many test processes at once; with one settings file between them, a test that
// writes an option (or resets it in its teardown) changes it under another. Each process gets
// configuration and data folders of its own, inside the run's sandbox when there is one so the
// next run clears what a crashed process left.
class OwnUserFolders
{
public:
    OwnUserFolders() : m_root(sandbox() + QStringLiteral("/process-XXXXXX"))
    {
        if (!m_root.isValid())
            return;
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("config"));
        root.mkpath(QStringLiteral("data"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    }

private:
    static QString sandbox()
    {
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        if (config.isEmpty())
            return QDir::tempPath();
        QDir parent(QFile::decodeName(config));
        parent.cdUp();
        return parent.path();
    }

    QTemporaryDir m_root;
};

} // namespace test
