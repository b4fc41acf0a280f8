#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace calvenor::importer {

// The "Replacement" dialog: one text replacement of a destination column.
class ReplacementEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ReplacementEditor(QWidget* parent = nullptr);

    // Shows the editor on the three values; after OK writes them back and returns true, after
    // Cancel leaves them and returns false.
    static bool editReplacement(QString& textToFind, QString& replaceWith, bool& ignoreCase,
                                QWidget* parent = nullptr);

    void accept() override;

private:
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_ignoreCase;
};

} // namespace calvenor::importer
