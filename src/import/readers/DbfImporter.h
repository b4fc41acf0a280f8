#pragma once

#include "import/Importer.h"

#include <QHash>

#include <memory>

namespace calvenor::importer {

class DbfFile;

// Imports a dBase or FoxPro table (see DbfFile). Map values are field names of the table,
// compared ignoring case; when several map lines name the same field, the first is fed. Records
// among the first skipFirstRows() of the file and, with skipDeleted() on, deleted records are
// skipped and count nowhere. Date, date-time, number and logical fields are typed values (see
// ValueKind), never read through the import's text formats. A blank date or date-time (zeros
// too) is NULL, as is a field the null flags of Visual FoxPro mark; a date field that holds no
// date refuses its record, naming the field and the column. A damaged record stops the run with
// the record and the field named; a damaged memo is an error of its record.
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
    // Gives the value of a field of this type its kind (and typed text).
    void typeValue(char type, ImportColumn& column) const;

    std::unique_ptr<DbfFile> m_file;
    QHash<QString, int> m_index; // upper-case field name -> map line
    bool m_skipDeleted = true;
};

} // namespace calvenor::importer
