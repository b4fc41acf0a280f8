#pragma once

#include "admin/ColumnDefinition.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// Pieces the designer dialogs share.

// A text of the string table (id starting with "designer.").
QString designerText(const char* id);
// Rows of column `column` of a statement's result; a failure has been shown and gives none.
QStringList readColumn(session::Session& session, const QString& sql, int column = 0);
QStringList readDatabases(session::Session& session);
// Replaces the items and selects the one equal to `select` ignoring case (none when absent).
void setComboItems(QComboBox* combo, const QStringList& items, const QString& select = {});
// The texts of the first text column (1) of the checked rows (check in column 0), in order.
QStringList checkedNames(const QTreeWidget* list, int nameColumn = 1);
void setAllChecked(QTreeWidget* list, bool checked);
// Runs a statement on the session; a refusal is shown and gives false.
bool runStatement(session::Session& session, const QString& sql);

// The entries that describe one column, shared by the table designer and the column dialog.
struct ColumnEntries
{
    QLineEdit* name = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* length = nullptr;
    QLineEdit* scale = nullptr;
    QLineEdit* defaultValue = nullptr;
    QLineEdit* values = nullptr;
    QCheckBox* notNull = nullptr;
    QCheckBox* autoIncrement = nullptr;
    QCheckBox* isUnsigned = nullptr;
    QCheckBox* zeroFill = nullptr;
    QCheckBox* binary = nullptr;
    QComboBox* collation = nullptr;
    QLineEdit* comment = nullptr;
    bool columnDialog = false;

    // Creates the entries as children of `parent` with their object names.
    void create(QWidget* parent, const QString& valuesName);
    // Enables the entries the chosen type allows; the others are emptied and disabled.
    void applyTypeRules();
    // The column as entered, on top of `base` (properties the entries do not show stay).
    ColumnDefinition read(ColumnDefinition base = {}) const;
    void show(const ColumnDefinition& column);
    void clear();
};

} // namespace calvenor::admin
