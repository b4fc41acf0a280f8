/*
 * Builds a small frameless window with a caption, a busy bar and the name of the file being
 * opened. The window has a fixed size and its children are placed by hand in pixels. The path is
 * shortened when it is painted, through elidePath, so it follows the label's current font and
 * width.
 */
#include "import/ui/LoadingWindow.h"

#include "import/ImportWizardModel.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace calvenor::importer {

namespace {

// Paints the file name centred, shortened like a path.
class PathLabel : public QWidget
{
public:
    PathLabel(const QString& path, QWidget* parent) : QWidget(parent), m_path(path) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Leaves 4 pixels free on either side: the 272 pixel label gives the text 264.
        p.drawText(rect(), Qt::AlignCenter,
                   LoadingWindow::elidePath(m_path, fontMetrics(), width() - 8));
    }

private:
    QString m_path;
};

} // namespace

LoadingWindow::LoadingWindow(QWidget* owner, const QString& fileName)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_fileName(fileName)
{
    setObjectName(QStringLiteral("fmZErevaz2Loading"));
    setFixedSize(288, 103);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setGeometry(0, 0, 288, 103);
    auto* label = new QLabel(wizardText("wizard.loading"), frame);
    label->setObjectName(QStringLiteral("laLoading_01"));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(8, 4, 272, 16);
    auto* busy = new QProgressBar(frame);
    busy->setObjectName(QStringLiteral("Animate1"));
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setGeometry(8, 22 + 22, 272, 16);
    auto* info = new PathLabel(fileName, frame);
    info->setObjectName(QStringLiteral("pbLoadingInfo"));
    info->setGeometry(8, 84, 272, 15);
}

LoadingWindow* LoadingWindow::showLoadingWindow(QWidget* owner, const QString& fileName)
{
    auto* w = new LoadingWindow(owner, fileName);
    w->show();
    return w;
}

// Tries ever shorter forms and returns the first that fits: "C:/one/two/three/a.csv" becomes
// "C:/.../two/three/a.csv", then "C:/.../three/a.csv", then "C:/.../a.csv".
QString LoadingWindow::elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    // Only forward slashes separate folders; a path written with backslashes counts as one part.
    QStringList parts = path.split(QLatin1Char('/'));
    // With fewer than three parts there is no inner folder to drop, so characters are cut from the
    // middle instead.
    if (parts.size() < 3)
        return metrics.elidedText(path, Qt::ElideMiddle, width);
    // Keep the first part and the file name; drop inner folders from the left.
    const QString head = parts.first();
    const QString file = parts.last();
    QStringList inner = parts.mid(1, parts.size() - 2);
    while (!inner.isEmpty()) {
        inner.removeFirst();
        QStringList pieces{head, QStringLiteral("...")};
        pieces += inner;
        pieces.append(file);
        const QString candidate = pieces.join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // Reached when even the shortest form is too wide; the result may then exceed the width, but
    // the file name stays whole.
    return head + QStringLiteral("/.../") + file;
}

} // namespace calvenor::importer
