#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace calvenor::exporter {

// Ids of the family's texts (see src/resources/export/strings.txt).
enum ExportText : int
{
    SourceNotAssigned = 34014,
    SheetDefineError = 34015,
    SourceClosed = 34016,
    SourceEmpty = 34017,
    AllowedEmpty = 34018,
    AbortCaption = 34019,
    AbortQuestion = 34020,
    ResultFileNameMissing = 34023,
    DirectoryNotCreated = 34025,
    CannotCreateFile = 35001,
    CannotWriteFile = 35002,
    NotAFloat = 35003,
    NotADateTime = 35004,
    MemoNotStorable = 35005,
    NoClipboard = 35006,
    NotInCodePage = 35007,
    RunFailed = 35008,
    CellTextTooLong = 35009,
};

// The export texts by id. A hook may give other texts (translations); an empty answer of the
// hook falls back to the compiled-in table.
class ExportTexts
{
public:
    using Hook = std::function<QString(int id)>;
    static ExportTexts& instance();
    QString text(int id) const;
    void setHook(Hook hook) { m_hook = std::move(hook); }

private:
    ExportTexts();
    QHash<int, QString> m_texts;
    Hook m_hook;
};

QString loadExportString(int id);
// The text of `id` with its %s / %d placeholders filled in order.
QString exportText(int id, const QStringList& args = {});

} // namespace calvenor::exporter
