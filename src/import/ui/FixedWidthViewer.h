#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QStringList>

namespace calvenor::importer {

// The preview of a fixed-width text file: its first lines in a fixed-pitch font between two
// rulers, with column breaks the user sets with the mouse. A double click adds a break or removes
// the one under the mouse, a drag moves one (dropping it onto another removes it), a click between
// two breaks selects that column and a second click on it clears the selection.
//
// Breaks stand at character positions counted from 0: a break at p lies at the left edge of
// character p, x = (p + 1) * character width + horizontal scroll offset (lines start one character
// width from the left).
class FixedWidthViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit FixedWidthViewer(QWidget* parent = nullptr);

    static constexpr int RulerHeight = 16;
    static constexpr int HitDistance = 3;

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int n) { m_maxLines = n; } // 0: every line
    int maxLength() const { return m_maxLength; }
    const QStringList& lines() const { return m_lines; }
    // Reads the file's text in `encoding` (a name such as "windows-1252"; UTF-8 when it is
    // empty or unknown, and after a UTF-8 byte-order mark). Throws ImportError for an empty
    // name or a missing file.
    void loadFromFile(const QString& fileName, const QString& encoding = {});
    void setLines(const QStringList& lines);

    // Adds a break unless one stands there.
    void addArrow(int position);
    void clearArrows();
    // Break positions in creation order.
    QList<int> arrows() const { return m_arrows; }
    // Selects the column between breaks at position and position + size, when both exist.
    void setSelection(int position, int size);
    // The selected column, or -1 and -1.
    void getSelection(int& position, int& size) const;

    int charWidth() const;
    int charHeight() const;
    // Pixel x of a break position, and the position of an x.
    int arrowX(int position) const;
    int positionAt(int x) const;
    // x rounded to the nearest multiple of the character width (half way rounds down; 0 for x <=
    // 0).
    int snap(int x) const;

signals:
    void selectionChanged();
    void arrowDeleted(int position);
    void arrowMoved(int oldPosition, int newPosition);
    void arrowMerged(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int arrowNear(int x, int ignore = -1) const; // index of the break within reach of x, or -1
    int arrowAt(int position, int ignore = -1) const;
    void select(int left, int right); // positions, -1 none
    void updateScrollBars();
    int hOffset() const;
    int vOffset() const;
    void drawRuler(QPainter& p, int top);

    QStringList m_lines;
    int m_maxLines = 20;
    int m_maxLength = 0;
    QList<int> m_arrows;
    int m_dragged = -1; // index of the break being dragged
    int m_selLeft = -1;
    int m_selRight = -1;
};

} // namespace calvenor::importer
