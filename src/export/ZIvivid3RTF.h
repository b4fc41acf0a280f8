#pragma once

#include "export/ZIvivid3.h"

#include <vector>

class QTemporaryFile;

namespace calvenor::exporter {

class TQRTFWriter;

enum class TrtfTextAlignment { talLeft, talRight, talCenter, talFill };
enum class TrtfStripType { stNone, stCol, stRow };

// How a block of RTF text looks: font, background and highlight colours, alignment.
class TrtfStyle
{
public:
    TrtfStyle() { setDefault(); }

    ExportFont font;
    ExportColor backgroundColor = clWhite;
    ExportColor highlightColor = clWhite;
    bool allowHighlight = false;
    bool allowBackground = true;
    TrtfTextAlignment alignment = TrtfTextAlignment::talLeft;

    // Arial 10, no style, black; white colours; highlight off, background on; left.
    void setDefault();
    void saveToIni(IniFile& ini, const QString& section) const;
    // Resets first; each missing key keeps the reset value.
    void loadFromIni(const IniFile& ini, const QString& section);
    bool operator==(const TrtfStyle&) const = default;
};

// The caption style's default: the style defaults, bold and centred.
void ResetCaptionStyle(TrtfStyle& style);

struct TRTFOptions
{
    TRTFOptions() { ResetCaptionStyle(captionStyle); }

    QStringList captionAligns; // name=letter
    TrtfStyle captionStyle;
    TrtfStyle dataStyle;
    TZIvividPageOrientation pageOrientation = TZIvividPageOrientation::poPortrait;
    QList<TrtfStyle> stripStyles;
    TrtfStripType stripType = TrtfStripType::stNone;
    TrtfStyle headerStyle;
    TrtfStyle footerStyle;
};

// One RTF table with optional styled header and footer blocks. Braces, backslashes and
// characters outside ASCII in the data are escaped, line breaks become paragraph marks.
class TZIvivid3RTF : public TZIvivid3FormatText
{
    Q_OBJECT
public:
    using GetStyleEvent = std::function<void(TZIvivid3RTF& sender, TrtfStyle& style)>;
    using GetCaptionStyleEvent = std::function<void(TZIvivid3RTF& sender, int colNo, TrtfStyle& style)>;
    using GetDataStyleEvent =
        std::function<void(TZIvivid3RTF& sender, int row, int col, TrtfStyle& style)>;

    explicit TZIvivid3RTF(QObject* parent = nullptr);
    ~TZIvivid3RTF() override;

    TRTFOptions& options() { return m_options; }
    void setOptions(const TRTFOptions& options) { m_options = options; }
    void setOnGetHeaderStyle(GetStyleEvent h) { m_onGetHeaderStyle = std::move(h); }
    void setOnGetFooterStyle(GetStyleEvent h) { m_onGetFooterStyle = std::move(h); }
    void setOnGetCaptionStyle(GetCaptionStyleEvent h) { m_onGetCaptionStyle = std::move(h); }
    void setOnGetDataStyle(GetDataStyleEvent h) { m_onGetDataStyle = std::move(h); }

    QString escapeText(const QString& text) const override;

protected:
    std::unique_ptr<TZIvividWriter> createWriter(QIODevice* device) override;
    void startExport() override;
    void exportCaptions() override;
    void beforeRows() override;
    void exportRow() override;
    void finishExport() override;
    void valueText(const TZIvividCol& entry, QString& text) override;

private:
    TQRTFWriter& rtf() const;
    QString run(const TrtfStyle& style) const;
    QString alignmentCode(TrtfTextAlignment a) const;
    void block(const QStringList& lines, TrtfStyle style, const GetStyleEvent& handler);

    TRTFOptions m_options;
    GetStyleEvent m_onGetHeaderStyle, m_onGetFooterStyle;
    GetCaptionStyleEvent m_onGetCaptionStyle;
    GetDataStyleEvent m_onGetDataStyle;
    QIODevice* m_target = nullptr;
    std::unique_ptr<QTemporaryFile> m_body;
};

} // namespace calvenor::exporter
