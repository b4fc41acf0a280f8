#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QTabBar;
class QCheckBox;
class QLineEdit;

namespace calvenor::shell {

// "New": the template files of the templates folder, one tab per sub-folder (and "General" for
// the folder's own files), with the description a template's "Description: " line gives.
class NewFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NewFileDialog(QWidget* parent = nullptr);
    ~NewFileDialog() override;

    // The full path of the selected template; empty when none is selected.
    QString selectedTemplate() const;
    // The folder scanned: "TemplateDir" when it is an existing folder, else the data folder's
    // "templates".
    static QString templatesFolder();

    // Shows the dialog; the chosen template's path, or empty.
    static QString run(QWidget* parent);

    void done(int result) override;

private:
    void listFolder(int tab);
    void selectionChanged();
    void okClicked();

    QTabBar* m_tabTemplates;
    QListWidget* m_lvwTemplates;
    QLabel* m_description;
    QComboBox* m_lineBreak;
    QLineEdit* m_fileName;
    QCheckBox* m_addToProject;
};

} // namespace calvenor::shell
