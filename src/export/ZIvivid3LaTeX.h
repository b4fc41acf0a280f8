#pragma once

#include "export/ZIvivid3.h"

namespace calvenor::exporter {

enum class TLaTeXVersion { LaTeX209, LaTeX2e };
enum class TLaTeXDocStyle { dsArticle, dsBook };

struct TLaTeXOptions
{
    TLaTeXVersion laTeXVersion = TLaTeXVersion::LaTeX2e;
    TLaTeXDocStyle documentStyle = TLaTeXDocStyle::dsArticle;
    QString documentParams = QStringLiteral("a4paper");
    // The text is UTF-8 (code page 65001), written as inputenc's "utf8"; another code page is
    // named as "cp" and its number.
    int codePage = 65001;
    QString languages = QStringLiteral("english");
};

// A LaTeX document with one ruled tabular. Every LaTeX special character in the data is
// escaped so that the document compiles.
class TZIvivid3LaTeX : public TZIvivid3FormatText
{
    Q_OBJECT
public:
    using TZIvivid3FormatText::TZIvivid3FormatText;

    const TLaTeXOptions& options() const { return m_options; }
    void setOptions(const TLaTeXOptions& options);
    const QStringList& preambula() const { return m_preambula; }
    void setPreambula(const QStringList& lines) { m_preambula = lines; }

    QString escapeText(const QString& text) const override;

protected:
    void startExport() override;
    void exportCaptions() override;
    void exportRow() override;
    void finishExport() override;
    void valueText(const TZIvividCol& entry, QString& text) override;

private:
    TLaTeXOptions m_options;
    QStringList m_preambula;
};

} // namespace calvenor::exporter
