#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace calvenor::shell {

// The small dialog that names a code template: "&Shortcut Name:" (edShortcut) and
// "&Description:" (edDescription); "&OK" is enabled only while the name, trimmed, is one a
// template file can keep. GUI thread only.
class CodeTemplateDialog : public QDialog
{
    Q_OBJECT
public:
    CodeTemplateDialog(const QString& caption, const QString& name, const QString& description,
                       QWidget* parent);

    // The name trimmed, and the description.
    QString name() const;
    QString description() const;

private:
    QLineEdit* m_edShortcut;
    QLineEdit* m_edDescription;
    QPushButton* m_ok;
};

} // namespace calvenor::shell
