#pragma once

#include "export/FormattedExporter.h"

#include <vector>

class QTemporaryFile;

namespace calvenor::exporter {

class RtfDocument;

enum class RtfTextAlignment
{
    Left,
    Right,
    Center,
    Fill
};
enum class RtfStripType
{
    None,
    Column,
    Row
};

// How a block of RTF text looks: font, background and highlight colours, alignment.
class RtfStyle
{
public:
    RtfStyle() { setDefault(); }

    ExportFont font;
    ExportColor backgroundColor = clWhite;
    ExportColor highlightColor = clWhite;
    bool allowHighlight = false;
    bool allowBackground = true;
    RtfTextAlignment alignment = RtfTextAlignment::Left;

    // Arial 10, no style, black; white colours; highlight off, background on; left.
    void setDefault();
    void saveToIni(IniFile& ini, const QString& section) const;
    // Resets first; each missing key keeps the reset value.
    void loadFromIni(const IniFile& ini, const QString& section);
    bool operator==(const RtfStyle&) const = default;
};

// The caption style's default: the style defaults, bold and centred.
void resetCaptionStyle(RtfStyle& style);

struct RtfOptions
{
    RtfOptions() { resetCaptionStyle(captionStyle); }

    QStringList captionAligns; // name=letter
    RtfStyle captionStyle;
    RtfStyle dataStyle;
    PageOrientation pageOrientation = PageOrientation::Portrait;
    QList<RtfStyle> stripStyles;
    RtfStripType stripType = RtfStripType::None;
    RtfStyle headerStyle;
    RtfStyle footerStyle;
};

// One RTF table with optional styled header and footer blocks. Braces, backslashes and
// characters outside ASCII in the data are escaped, line breaks become paragraph marks.
class RtfExporter : public FormattedExporter
{
    Q_OBJECT
public:
    using GetStyleEvent = std::function<void(RtfExporter& sender, RtfStyle& style)>;
    using GetCaptionStyleEvent =
        std::function<void(RtfExporter& sender, int colNo, RtfStyle& style)>;
    using GetDataStyleEvent =
        std::function<void(RtfExporter& sender, int row, int col, RtfStyle& style)>;

    explicit RtfExporter(QObject* parent = nullptr);
    ~RtfExporter() override;

    RtfOptions& options() { return m_options; }
    void setOptions(const RtfOptions& options) { m_options = options; }
    void setOnGetHeaderStyle(GetStyleEvent h) { m_onGetHeaderStyle = std::move(h); }
    void setOnGetFooterStyle(GetStyleEvent h) { m_onGetFooterStyle = std::move(h); }
    void setOnGetCaptionStyle(GetCaptionStyleEvent h) { m_onGetCaptionStyle = std::move(h); }
    void setOnGetDataStyle(GetDataStyleEvent h) { m_onGetDataStyle = std::move(h); }

    QString escapeText(const QString& text) const override;

protected:
    std::unique_ptr<ExportWriter> createWriter(QIODevice* device) override;
    void startExport() override;
    void exportCaptions() override;
    void beforeRows() override;
    void exportRow() override;
    void finishExport() override;
    void valueText(const ExportCell& entry, QString& text) override;

private:
    RtfDocument& rtf() const;
    QString run(const RtfStyle& style) const;
    QString alignmentCode(RtfTextAlignment a) const;
    void block(const QStringList& lines, RtfStyle style, const GetStyleEvent& handler);

    RtfOptions m_options;
    GetStyleEvent m_onGetHeaderStyle, m_onGetFooterStyle;
    GetCaptionStyleEvent m_onGetCaptionStyle;
    GetDataStyleEvent m_onGetDataStyle;
    QIODevice* m_target = nullptr;
    std::unique_ptr<QTemporaryFile> m_body;
};

} // namespace calvenor::exporter
