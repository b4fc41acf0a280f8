#pragma once

#include "export/ExportWriter.h"

#include <QList>

namespace calvenor::exporter {

// The RTF writer object: the font and colour tables of a document and the codes that refer to
// them. Fonts and colours are entered on first use; the tables are written ahead of the body
// once the body is complete, so they hold every entry the body refers to.
class RtfDocument : public ExportWriter
{
public:
    using ExportWriter::ExportWriter;

    enum class ColorKind
    {
        Text = 0,
        Background = 1,
        Highlight = 2
    };

    // Enters a font by name (any case); returns its index.
    int addFont(const QString& name);
    // Enters a font even when its name is in the table already.
    void appendFont(const QString& name);
    // "\f<index>\fs<half-points>"; with `writeLine` it is also written as a line.
    QString fontCode(const ExportFont& font, bool writeLine = false);
    QString colorCode(ExportColor color, ColorKind kind);
    QString alignmentText(ColumnAlignment align) const override;

    void writePar() { writeLn(u"\\par"); }
    // "{\rtf1\ansi\deff0\deftab720" and the two tables, each a line.
    QByteArray documentHead() const;

private:
    struct FontItem
    {
        int index;
        QString name;
    };
    QList<FontItem> m_fonts;
    QList<ExportColor> m_colors;
};

} // namespace calvenor::exporter
