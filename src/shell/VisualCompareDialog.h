#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace calvenor::shell {

// "Visual Compare": two SQL files and "&Compare", which starts the outside diff tool on them
// and leaves the dialog open. "&Compare" is enabled while both files exist (checked whenever an
// edit changes). The dialog keeps its placement between runs.
class VisualCompareDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VisualCompareDialog(QWidget* parent = nullptr);
    ~VisualCompareDialog() override;

private:
    QWidget* fileEdit(QLineEdit* edit);
    void updateCompareButton();
    void btnCompareClick();

    QLineEdit* m_edFile1;
    QLineEdit* m_edFile2;
    QPushButton* m_btnCompare;
};

// The diff tool: "Tools/Diff/FVCSDiff.exe" below the program's folder.
QString diffToolPath();
// Its arguments for two files: "/s:" + file 1, "/t:" + file 2, "/autostart".
QStringList diffToolArguments(const QString& file1, const QString& file2);

} // namespace calvenor::shell
