#pragma once

#include "export/Exporter.h"

namespace calvenor::exporter {

// Writers into a file: FileName, ShowFile, PrintFile.
class FileExporter : public Exporter
{
    Q_OBJECT
public:
    // How a file is opened or printed after the run; the desktop's handler and "lp" by default.
    using ShellLauncher = std::function<void(const QString& verb, const QString& path)>;

    using Exporter::Exporter;

    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& v) { m_fileName = v; }
    bool showFile() const { return m_showFile; }
    void setShowFile(bool v) { m_showFile = v; }
    bool printFile() const { return m_printFile; }
    void setPrintFile(bool v) { m_printFile = v; }

    void runExport() override;
    void saveSettings(IniFile& ini) const override;
    void loadSettings(const IniFile& ini) override;

    static void setShellLauncher(ShellLauncher launcher);

    // A run on a worker thread leaves opening and printing the file to its owner's thread:
    // with this set, runExport() does not do it, and the owner calls runShellActions() after
    // the run.
    void setDeferShellActions(bool v) { m_deferShellActions = v; }
    void runShellActions();

protected:
    // Opens or prints the file unless the run was aborted.
    virtual void afterExport();
    virtual QString showFileName() const { return m_fileName; }
    virtual QString printFileName() const { return m_fileName; }

private:
    QString m_fileName;
    bool m_showFile = false;
    bool m_printFile = false;
    bool m_deferShellActions = false;
};

} // namespace calvenor::exporter
