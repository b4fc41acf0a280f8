#pragma once

#include <QColor>
#include <QWidget>

namespace calvenor::importer {

// A hint box: a rounded rectangle in the tooltip colour with an information icon at its left and
// a text beside it, optionally with a drop shadow and sizing itself to its text.
class InfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit InfoPanel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& text);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    QColor bkColor() const { return m_bkColor; }
    void setBkColor(const QColor& c);
    int gapBitmap() const { return m_gapBitmap; }
    void setGapBitmap(int gap); // negative values are ignored (so are the others')
    int gapText() const { return m_gapText; }
    void setGapText(int gap);
    int gapVertical() const { return m_gapVertical; }
    void setGapVertical(int gap);
    int radius() const { return m_radius; }
    void setRadius(int r);
    bool shadow() const { return m_shadow; }
    void setShadow(bool on);
    int shadowDepth() const { return m_shadowDepth; }
    void setShadowDepth(int depth);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);

    static constexpr int IconSize = 16;
    // The rectangle the text needs within the panel's width.
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void adjustSize();

    QString m_caption;
    bool m_autoSize = true;
    QColor m_bkColor;
    int m_gapBitmap = 5;
    int m_gapText = 2;
    int m_gapVertical = 6;
    int m_radius = 10;
    bool m_shadow = false;
    int m_shadowDepth = 3;
    bool m_transparent = false;
    bool m_wordWrap = false;
};

} // namespace calvenor::importer
