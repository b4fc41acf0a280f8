#pragma once

#include "export/FormattedExporter.h"

namespace calvenor::exporter {

enum class LatexVersion
{
    LaTeX209,
    LaTeX2e
};
enum class LatexDocumentStyle
{
    Article,
    Book
};

struct LatexOptions
{
    LatexVersion laTeXVersion = LatexVersion::LaTeX2e;
    LatexDocumentStyle documentStyle = LatexDocumentStyle::Article;
    QString documentParams = QStringLiteral("a4paper");
    // The text is UTF-8 (code page 65001), written as inputenc's "utf8"; another code page is
    // named as "cp" and its number.
    int codePage = 65001;
    QString languages = QStringLiteral("english");
};

// A LaTeX document with one ruled tabular. Every LaTeX special character in the data is
// escaped so that the document compiles.
class LatexExporter : public FormattedExporter
{
    Q_OBJECT
public:
    using FormattedExporter::FormattedExporter;

    const LatexOptions& options() const { return m_options; }
    void setOptions(const LatexOptions& options);
    const QStringList& preambula() const { return m_preambula; }
    void setPreambula(const QStringList& lines) { m_preambula = lines; }

    QString escapeText(const QString& text) const override;

protected:
    void startExport() override;
    void exportCaptions() override;
    void exportRow() override;
    void finishExport() override;
    void valueText(const ExportCell& entry, QString& text) override;

private:
    LatexOptions m_options;
    QStringList m_preambula;
};

} // namespace calvenor::exporter
