/*
 * Holds what the designer dialogs have in common: list helpers, two ways to send statements
 * through the session while a button is locked, an Enter key filter, an editor for value lists and
 * the entries of one column. ColumnEntries::create makes the widgets and has to run before the
 * other methods of that struct. From then on a change of type runs applyTypeRules, which empties
 * and disables what the type does not take; show puts a column into the entries and read takes it
 * out again.
 */
#include "admin/ui/DesignerUi.h"

#include "admin/AdminTexts.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Job.h"
#include "session/Session.h"
#include "session/SessionQueries.h"
#include "session/SessionQueue.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace calvenor::admin {

QString designerText(const char* id)
{
    return adminText(id);
}

void setComboItems(QComboBox* combo, const QStringList& items, const QString& select)
{
    // Filling the box would signal index changes for states in between. The final selection is not
    // signalled either, so a caller that depends on it must follow up itself.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    // Set explicitly because a filled box selects its first item by itself. With the items "id"
    // and "Name", selecting "name" gives 1; an empty `select` gives -1.
    int index = -1;
    for (int i = 0; i < items.size() && !select.isEmpty(); ++i)
        if (items[i].compare(select, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index);
}

QStringList checkedNames(const QTreeWidget* list, int nameColumn)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            names.append(list->topLevelItem(i)->text(nameColumn));
    return names;
}

void setAllChecked(QTreeWidget* list, bool checked)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void applyInSession(session::Session& session, QWidget* dialog, QAbstractButton* button,
                    const QString& sql, std::function<void(bool ran)> done)
{
    button->setEnabled(false);
    // The button may be destroyed before the answer comes; the guard is null then.
    QPointer<QAbstractButton> guard(button);
    session::executeInSession(session, dialog, sql, [guard, done = std::move(done)](bool ran) {
        // Enabled before done() runs, so that done() has the last word on the button's state.
        if (guard)
            guard->setEnabled(true);
        done(ran);
    });
}

Job* applyEachInSession(session::Session& session, QWidget* dialog, QAbstractButton* button,
                        const QStringList& statements, AfterRefusal afterRefusal,
                        std::function<void(int refused)> done)
{
    button->setEnabled(false);
    // Guards against a button destroyed while the statements run.
    QPointer<QAbstractButton> guard(button);
    // Written by the worker, read once it ended.
    auto refusals = std::make_shared<QStringList>();
    // Only the address is kept, so the session must outlive the job.
    session::Session* owner = &session;
    return session.queue().run(
        dialog,
        [statements, afterRefusal, refusals](db::Connection& main, Job& job) {
            for (const QString& sql : statements) {
                // Cancelling is noticed here between statements; those already executed are not
                // undone.
                if (job.isCancelled())
                    return;
                try {
                    main.execute(sql);
                } catch (const Error& e) {
                    // With three statements of which the second is refused, GoOn still sends the
                    // third and Stop does not; done() gets 1 either way.
                    refusals->append(e.message());
                    if (afterRefusal == AfterRefusal::Stop)
                        return;
                }
            }
        },
        [owner, guard, refusals, done = std::move(done)](const QString& error) {
            // An error that ended the job counts like a refusal, so done(0) means that neither a
            // statement nor the job reported one.
            if (!error.isEmpty())
                refusals->append(error);
            for (const QString& message : std::as_const(*refusals))
                owner->showError(message);
            if (guard)
                guard->setEnabled(true);
            done(int(refusals->size()));
        });
}

// Lays out the entry line with its two buttons above the list. The list's edit triggers work only
// on items flagged editable, which is why setValues and addEntered set that flag on each item they
// make.
ValueListEditor::ValueListEditor(QWidget* parent) : QWidget(parent)
{
    m_entry = new QLineEdit(this);
    m_entry->setObjectName(QStringLiteral("edMember"));
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("btnAddMember"));
    add->setText(QStringLiteral("+"));
    auto* remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("btnDeleteMember"));
    remove->setText(QStringLiteral("-"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstMembers"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_list->setMaximumHeight(m_list->fontMetrics().height() * 5);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entry, 0, 0);
    layout->addWidget(add, 0, 1);
    layout->addWidget(remove, 0, 2);
    layout->addWidget(m_list, 1, 0, 1, 3);
    connect(add, &QToolButton::clicked, this, &ValueListEditor::addEntered);
    runOnEnter(m_entry, [this] { addEntered(); });
    // Deleting an item takes it out of its list. selectedItems() returns a separate list of
    // pointers, so the loop is not disturbed as items vanish.
    connect(remove, &QToolButton::clicked, this, [this] { qDeleteAll(m_list->selectedItems()); });
}

QStringList ValueListEditor::values() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

void ValueListEditor::setValues(const QStringList& values)
{
    m_list->clear();
    for (const QString& value : values) {
        // Passing m_list to the constructor appends the item and gives it to the list.
        auto* item = new QListWidgetItem(value, m_list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void ValueListEditor::clear()
{
    m_entry->clear();
    m_list->clear();
}

void ValueListEditor::addEntered()
{
    // The text is neither trimmed nor compared: an empty line adds an empty member, and a repeated
    // text adds a second one.
    auto* item = new QListWidgetItem(m_entry->text(), m_list);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_list->scrollToItem(item);
    m_entry->clear();
}

namespace {

// Runs an action for Enter in a line instead of letting the dialog press its default button.
class EnterFilter : public QObject
{
public:
    EnterFilter(QObject* parent, std::function<void()> action)
        : QObject(parent), m_action(std::move(action))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the main key and Enter the one on the keypad. Returning true stops the
            // event, so it reaches neither the line nor the dialog.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void runOnEnter(QWidget* line, std::function<void()> action)
{
    // The line owns the filter, so both go together. Qt asks the filter installed last first, so
    // after a second call for the same line only the newer action runs.
    line->installEventFilter(new EnterFilter(line, std::move(action)));
}

namespace {

template <typename T> T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& text)
{
    auto* box = named<QCheckBox>(parent, name);
    box->setText(text);
    return box;
}

// Emptied as well as disabled, because read() takes the text of disabled entries too and would
// pick up a value the type does not allow.
void allow(QLineEdit* edit, bool on)
{
    if (!on)
        edit->clear();
    edit->setEnabled(on);
}

void allow(QCheckBox* box, bool on)
{
    if (!on)
        box->setChecked(false);
    box->setEnabled(on);
}

} // namespace

void ColumnEntries::create(QWidget* parent, const QString& valuesName)
{
    name = named<QLineEdit>(parent, "edName");
    name->setMaxLength(64);
    type = named<QComboBox>(parent, "coboDataType");
    type->addItems(columnTypeNames());
    // addItems selected the first type; the form is to start without one.
    type->setCurrentIndex(-1);
    length = named<QLineEdit>(parent, "edLenght");
    scale = named<QLineEdit>(parent, "edScale");
    defaultValue = named<QLineEdit>(parent, "edDefault");
    values = new ValueListEditor(parent);
    values->setObjectName(valuesName);
    notNull = check(parent, "chkMandatory",
                    columnDialog ? QStringLiteral("Not Null") : QStringLiteral("Mandatory"));
    autoIncrement = check(parent, "chkAutoInc", QStringLiteral("Auto Increment"));
    isUnsigned = check(parent, "chkUnsigned", QStringLiteral("Unsigned"));
    zeroFill = check(parent, "chkZerofill", QStringLiteral("Zero Fill"));
    binary = check(parent, "chkBinary", QStringLiteral("Binary"));
    collation = named<QComboBox>(parent, "coboCollation");
    collation->setEditable(true);
    comment = named<QLineEdit>(parent, "edComment");
    // Connected only after all entries exist, since filling the type list earlier would have run
    // the rules on null pointers. The lambda keeps the address of this struct, which therefore
    // must not move or go away while `type` can still signal.
    QObject::connect(type, &QComboBox::currentIndexChanged, parent, [this] { applyTypeRules(); });
    applyTypeRules();
}

// Entries the new type still allows keep what was entered. Name, comment and Not Null depend on no
// rule and are left alone.
void ColumnEntries::applyTypeRules()
{
    const ColumnTypeRules rules = columnTypeRules(type->currentText(), columnDialog);
    allow(length, rules.length);
    allow(scale, rules.scale);
    allow(defaultValue, rules.defaultValue);
    allow(autoIncrement, rules.autoIncrement);
    if (!rules.values)
        values->clear();
    values->setEnabled(rules.values);
    allow(isUnsigned, rules.numberFlags);
    allow(zeroFill, rules.numberFlags);
    allow(binary, rules.binary);
    // The box is editable, so this empties its text even when no empty item is in the list.
    if (!rules.collation)
        collation->setCurrentText(QString());
    collation->setEnabled(rules.collation);
}

// Works on its own copy, so the caller's column stays as it was. Length, decimals and collation
// are trimmed; name, default value and comment are taken as typed.
ColumnDefinition ColumnEntries::read(ColumnDefinition column) const
{
    column.name = name->text();
    column.type = type->currentText().toLower();
    column.length = length->text().trimmed();
    column.scale = scale->text().trimmed();
    column.values = values->values();
    column.defaultValue = defaultValue->text();
    column.notNull = notNull->isChecked();
    column.autoIncrement = autoIncrement->isChecked();
    column.isUnsigned = isUnsigned->isChecked();
    column.zeroFill = zeroFill->isChecked();
    column.binary = binary->isChecked();
    column.collation = collation->currentText().trimmed();
    column.comment = comment->text();
    return column;
}

void ColumnEntries::show(const ColumnDefinition& column)
{
    name->setText(column.name);
    int index = type->findText(column.type, Qt::MatchFixedString);
    // The match ignores case. A type the list lacks is appended instead of being lost, as read()
    // would otherwise return an empty or different type; with 3 items in the list it gets index 3.
    if (index < 0 && !column.type.isEmpty()) {
        type->addItem(column.type);
        index = type->count() - 1;
    }
    type->setCurrentIndex(index);
    // Called directly because an unchanged index sends no signal. It has to come before the values
    // are filled in, since the rules empty entries.
    applyTypeRules();
    // What the column has is shown even where the rules of its type would not offer it.
    length->setText(column.length);
    scale->setText(column.scale);
    values->setValues(column.values);
    values->setEnabled(values->isEnabled() || !column.values.isEmpty());
    defaultValue->setText(column.defaultValue);
    // An entry stays enabled if the rules allow it or the column has a value for it, so the value
    // can still be edited or removed.
    length->setEnabled(length->isEnabled() || !column.length.isEmpty());
    scale->setEnabled(scale->isEnabled() || !column.scale.isEmpty());
    defaultValue->setEnabled(defaultValue->isEnabled() || !column.defaultValue.isEmpty());
    notNull->setChecked(column.notNull);
    autoIncrement->setChecked(column.autoIncrement);
    autoIncrement->setEnabled(autoIncrement->isEnabled() || column.autoIncrement);
    isUnsigned->setChecked(column.isUnsigned);
    zeroFill->setChecked(column.zeroFill);
    binary->setChecked(column.binary);
    collation->setCurrentText(column.collation);
    collation->setEnabled(collation->isEnabled() || !column.collation.isEmpty());
    comment->setText(column.comment);
}

void ColumnEntries::clear()
{
    name->clear();
    type->setCurrentIndex(-1);
    comment->clear();
    collation->setCurrentText(QString());
    // Enabled without regard to type first; applyTypeRules then switches off the flags that are
    // not allowed without a type. Not Null has no rule and stays enabled.
    for (QCheckBox* box : {notNull, autoIncrement, isUnsigned, zeroFill, binary}) {
        box->setChecked(false);
        box->setEnabled(true);
    }
    applyTypeRules();
}

} // namespace calvenor::admin
