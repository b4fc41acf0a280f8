#pragma once

#include <QDialog>

class QLabel;

namespace calvenor::shell {

// "About": a picture, the version line and the product label; a click on the picture or the
// close button closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_picture;
};

} // namespace calvenor::shell
