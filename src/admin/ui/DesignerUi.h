#pragma once

#include "admin/ColumnDefinition.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class QTreeWidget;

namespace calvenor {
class Job;
}
namespace calvenor::session {
class Session;
}

namespace calvenor::admin {

// Pieces the designer dialogs share.

// A text of the string table (id starting with "designer.").
QString designerText(const char* id);
// Replaces the items and selects the one equal to `select` ignoring case (none when absent).
void setComboItems(QComboBox* combo, const QStringList& items, const QString& select = {});
// The texts of the first text column (1) of the checked rows (check in column 0), in order.
QStringList checkedNames(const QTreeWidget* list, int nameColumn = 1);
void setAllChecked(QTreeWidget* list, bool checked);
// Sends a statement the user asked for in the user's session, through the session's queue (after
// a run that holds the session); `button` is disabled until the server answered. A failure is
// shown through the session's error display; then `done(ran)` on the GUI thread, unless `dialog`
// went first.
void applyInSession(session::Session& session, QWidget* dialog, QAbstractButton* button,
                    const QString& sql, std::function<void(bool ran)> done);
// What a dialog does with the statements after a refusal.
enum class AfterRefusal
{
    Stop,
    GoOn
};
// Sends `statements` in the user's session through the session's queue, one after the other in
// one job, so nothing else of the session runs between them. Each refusal is shown through the
// session's error display; `afterRefusal` tells whether the rest is still sent. `button` is
// disabled until the server answered; then `done(refused)` (how many were refused) on the GUI
// thread, unless `dialog` went first (closing it stops the statement on its way). Returns the
// job, a child of `dialog`: the dialog tells by it whether its change is on its way.
Job* applyEachInSession(session::Session& session, QWidget* dialog, QAbstractButton* button,
                        const QStringList& statements, AfterRefusal afterRefusal,
                        std::function<void(int refused)> done);

// Enter in `line` runs `action` and goes no further (the dialog's default button stays unpressed).
void runOnEnter(QWidget* line, std::function<void()> action);

// The members of an enum or set, edited member by member: a member may hold a comma, a quote or
// nothing. The entry line "edMember" takes a new member ("+" or Enter appends it); a member of
// the list is changed in place (double click) and "-" removes the selected ones.
class ValueListEditor : public QWidget
{
public:
    explicit ValueListEditor(QWidget* parent = nullptr);

    QStringList values() const;
    void setValues(const QStringList& values);
    void clear();
    // Appends the text of the entry line as a member and empties the line.
    void addEntered();

private:
    QLineEdit* m_entry;
    QListWidget* m_list;
};

// The entries that describe one column, shared by the table designer and the column dialog.
struct ColumnEntries
{
    QLineEdit* name = nullptr;
    QComboBox* type = nullptr;
    QLineEdit* length = nullptr;
    QLineEdit* scale = nullptr;
    QLineEdit* defaultValue = nullptr;
    ValueListEditor* values = nullptr;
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
