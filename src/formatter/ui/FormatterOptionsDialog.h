#pragma once

#include <QDialog>

#include <vector>

class QButtonGroup;
class QStackedWidget;
class QTreeWidget;
class QWidget;

namespace calvenor::formatter {

class FormatterSettingsFile;

// "Formatter Options": the formatter settings file's values on three pages (General, Operators,
// Statements) picked in the tree `tvOptions`. Reads the file when created; "&Ok" writes the whole
// file anew and the next Format code uses it; "&Cancel" writes nothing.
class FormatterOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // path: the settings file to edit.
    explicit FormatterOptionsDialog(const QString& path, QWidget* parent = nullptr);
    ~FormatterOptionsDialog() override;

    // Shows the dialog on the user's settings file, modal.
    static void run(QWidget* parent);

    // The file the controls stand for now.
    FormatterSettingsFile settings() const;

private:
    struct Binding;
    void build();
    void load(const FormatterSettingsFile& file, bool fromFile);
    void save();

    QString m_path;
    QTreeWidget* m_tvOptions;
    QStackedWidget* m_pages;
    std::vector<Binding> m_bindings;
};

} // namespace calvenor::formatter
