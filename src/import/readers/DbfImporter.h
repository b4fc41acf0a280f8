#pragma once

#include "import/Importer.h"

#include <QHash>

#include <memory>

namespace calvenor::importer {

class DbfFile;

// Imports a dBase or FoxPro table (see DbfFile). Map values are field names of the table,
// compared ignoring case; when several map lines name the same field, the first is fed. Records
// among the first skipFirstRows() of the file and, with skipDeleted() on, deleted records are
// skipped and count nowhere. A date field becomes the date text of the importer's short date
// format; a blank one is empty, one that is no date is an error of its record. A damaged record
// stops the run with the record and the field named; a damaged memo is an error of its record.
class DbfImporter : public Importer
{
    Q_OBJECT
public:
    explicit DbfImporter(QObject* parent = nullptr);
    ~DbfImporter() override;

    bool skipDeleted() const { return m_skipDeleted; }
    void setSkipDeleted(bool on) { m_skipDeleted = on; }

    void readTemplate(IniFile& ini) override;
    void writeTemplate(IniFile& ini) override;

protected:
    void prepareImport() override;
    void openSource() override;
    bool hasMoreRows() override;
    bool skipCurrentRow() override;
    void fillRow() override;
    void nextRow() override {}
    void closeSource() override;
    void finishImport() override;

private:
    std::unique_ptr<DbfFile> m_file;
    QHash<QString, int> m_index; // upper-case field name -> map line
    bool m_skipDeleted = true;
};

} // namespace calvenor::importer
