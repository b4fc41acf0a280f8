/*
 * Builds a small window with a picture beside two labels and a close button below them. Both ways
 * out end in accept(): the button through its clicked signal, the picture through an event filter,
 * since a QLabel has no such signal.
 */
#include "shell/AboutDialog.h"

#include "session/ConnectTexts.h"
#include "session/ProjectStrings.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace calvenor::shell {

namespace {
// The largest side asked for; QIcon may return a smaller pixmap but does not enlarge one.
constexpr int PictureSize = 64;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_picture(new QLabel(this))
{
    setObjectName(QStringLiteral("forAboutBox"));
    setWindowTitle(session::connectText(session::ConnectText::AboutCaption));

    m_picture->setObjectName(QStringLiteral("imgPicture"));
    QIcon icon = QApplication::windowIcon();
    // A null icon gives an empty pixmap, which would leave no picture to see or click, so an icon
    // of the style takes its place.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_DriveNetIcon);
    m_picture->setPixmap(icon.pixmap(PictureSize, PictureSize));
    m_picture->setCursor(Qt::PointingHandCursor);
    m_picture->installEventFilter(this);

    auto* product = new QLabel(session::projectString(session::ProjectString::ProductTitle), this);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont font = product->font();
    font.setBold(true);
    // A font of 10 points becomes one of 15.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    product->setFont(font);
    auto* version = new QLabel(session::projectString(session::ProjectString::VersionLine), this);
    version->setObjectName(QStringLiteral("lblVersion"));

    auto* close = new QPushButton(session::connectText(session::ConnectText::Close), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_picture);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Acting on the release rather than the press lets the click finish before the dialog closes.
    // Returning true keeps the event from the label, and the mouse button used does not matter.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace calvenor::shell
