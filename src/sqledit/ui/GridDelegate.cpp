/*
 * Draws grid cells and edits them according to the database type of their column. kindOf reduces
 * that type to a kind, which decides the BLOB text in initStyleOption and the widget in
 * createEditor. Filling, saving and placing go by the widget's class instead, so a new sort of
 * editor needs its own branch in those methods as well. Saving compares the editor with the value
 * it started from, and a BLOB cell's button only emits blobViewRequested.
 */
#include "sqledit/ui/GridDelegate.h"

#include "db/Field.h"
#include "sqledit/QueryTableModel.h"
#include "sqledit/SqlEditStrings.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace calvenor::sqledit {

namespace {

// The date-time cell editor. A section filled up by its digits moves on to the next one by
// itself, so the separator typed after it ("2024-", "06-", "01 ", "10:") is the one the editor
// already passed over and must not move on once more.
class DateTimeCellEdit : public QDateTimeEdit
{
public:
    using QDateTimeEdit::QDateTimeEdit;

    // The value shown when the editor was filled: leaving it so changes nothing.
    QDateTime initialValue;

protected:
    // Typing "2024" moves from section 0 to section 1 and sets m_movedOn, so the "-" that follows
    // is swallowed here. The flag is then cleared, and a second "-" reaches the base class as
    // usual.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        // Shift is allowed because some keyboard layouts need it for ":", and the keypad flag
        // comes with its own "-" and "/". With Ctrl or Alt held the key is a shortcut and goes to
        // the base class.
        const bool separator = typed.size() == 1 && typed[0].isPrint() &&
                               !typed[0].isLetterOrNumber() &&
                               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        if (separator && m_movedOn) {
            m_movedOn = false;
            event->accept();
            return;
        }
        // Taken before the base class handles the key, since only a digit that changes the section
        // counts as moving on.
        const int section = currentSectionIndex();
        QDateTimeEdit::keyPressEvent(event);
        m_movedOn = typed.size() == 1 && typed[0].isDigit() && currentSectionIndex() != section;
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // A flag left from earlier typing would swallow the first separator typed after coming
        // back.
        m_movedOn = false;
        QDateTimeEdit::focusInEvent(event);
    }

private:
    bool m_movedOn = false;
};

} // namespace

GridDelegate::GridDelegate(FieldOf fieldOf, QObject* parent)
    : QStyledItemDelegate(parent), m_fieldOf(std::move(fieldOf))
{
}

GridDelegate::Kind GridDelegate::kindOf(int column) const
{
    // Without a lookup function, or for a column it knows no field for, the cell is treated as
    // plain.
    const db::Field* f = m_fieldOf ? m_fieldOf(column) : nullptr;
    if (!f)
        return Kind::Plain;
    switch (f->type) {
    case db::FieldType::Memo:
        return Kind::Memo;
    case db::FieldType::Blob:
        return Kind::Blob;
    case db::FieldType::DateTime:
    case db::FieldType::TimeStamp:
        return Kind::DateTime;
    default:
        return Kind::Plain;
    }
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(QueryTableModel::CellStateRole).toInt() ==
        int(QueryTableModel::CellState::Null)) {
        // NULL is drawn unlike any text, the empty text and the text "NULL" included.
        option->features |= QStyleOptionViewItem::HasDisplay;
        option->text = text(TextId::NullCell);
        option->font.setItalic(true);
        // The metrics are a separate member of the option and do not follow a change of its font.
        option->fontMetrics = QFontMetrics(option->font);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            option->palette.setColor(group, QPalette::Text,
                                     option->palette.color(QPalette::Disabled, QPalette::Text));
        }
        // Leaving here keeps a NULL BLOB from being shown as "(BLOB)".
        return;
    }
    if (kindOf(index.column()) == Kind::Blob && option->features & QStyleOptionViewItem::HasDisplay)
        option->text = QStringLiteral("(BLOB)"); // the bytes themselves go to the BLOB viewer
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    switch (kindOf(index.column())) {
    case Kind::Memo: {
        auto* edit = new QPlainTextEdit(parent);
        // Tab leaves the cell as in the other editors instead of inserting a tab character.
        edit->setTabChangesFocus(true);
        return edit;
    }
    case Kind::DateTime: {
        auto* edit = new DateTimeCellEdit(parent);
        edit->setMinimumDate(QDate(1000, 1, 1)); // the server's earliest date
        edit->setDisplayFormat(QLatin1String(DateTimeFormat));
        edit->setCalendarPopup(true);
        return edit;
    }
    case Kind::Blob: {
        auto* button = new QToolButton(parent);
        button->setText(QStringLiteral("..."));
        // The click comes later, when rows may have moved. A persistent index follows its cell and
        // turns invalid if the row is removed.
        const QPersistentModelIndex at(index);
        connect(button, &QToolButton::clicked, this, [this, at] {
            if (at.isValid())
                emit blobViewRequested(at);
        });
        return button;
    }
    case Kind::Plain:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(index.data(Qt::EditRole).toString());
        return;
    }
    // DateTimeCellEdit has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain
    // QDateTimeEdit.
    if (auto* date = dynamic_cast<DateTimeCellEdit*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        if (v.isValid()) {
            date->setDateTime(v.toDateTime());
        } else {
            // A NULL cell starts at the current time to the second, for the user to change.
            const QDateTime now = QDateTime::currentDateTime();
            const QTime t = now.time();
            date->setDateTime(QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second())));
        }
        // Read back from the widget, not from the cell, so a value the widget adjusted, such as
        // one before its minimum date, does not count as an edit.
        date->initialValue = date->dateTime();
        // Typing starts over the first section, the year.
        date->setCurrentSectionIndex(0);
        date->setSelectedSection(date->sectionAt(0));
        return;
    }
    if (qobject_cast<QToolButton*>(editor))
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    // An editor left as it was opened leaves the record unchanged (a NULL stays NULL).
    const QVariant old = index.data(Qt::EditRole);
    // An invalid old value stands for NULL, and empty text leaves it so. Clearing "abc" is a
    // change, while "" over "" is not.
    auto changedText = [&](const QString& text) {
        return old.isValid() ? text != old.toString() : !text.isEmpty();
    };
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        if (changedText(memo->toPlainText()))
            model->setData(index, memo->toPlainText());
        return;
    }
    if (auto* date = dynamic_cast<DateTimeCellEdit*>(editor)) {
        if (date->dateTime() != date->initialValue)
            model->setData(index, date->dateTime());
        return;
    }
    if (qobject_cast<QToolButton*>(editor))
        return; // the BLOB viewer edits BLOB cells
    // Only line edits are compared; any other default editor is handed straight to the base class.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !changedText(line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !m_cellHints || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // Filling a copy yields the text as it is painted, including the NULL and "(BLOB)" texts.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // In a cell 100 pixels wide the room is 94: text 94 wide gets no hint, text 95 wide does.
    const int room = option.rect.width() - 6;
    if (!opt.text.isEmpty() && option.fontMetrics.horizontalAdvance(opt.text) > room) {
        // Escaping makes a cell holding "<b>" show those characters instead of being read as rich
        // text.
        QToolTip::showText(event->globalPos(), opt.text.toHtmlEscaped(), view);
        return true;
    }
    // Removes a hint still showing from another cell when this one's text fits.
    QToolTip::hideText();
    return true;
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        QRect r = option.rect;
        // At least six text lines high: a font height of 15 gives 90 pixels in a 20-pixel row,
        // overlapping the rows below.
        r.setHeight(std::max(r.height(), 6 * option.fontMetrics.height()));
        editor->setGeometry(r);
        return;
    }
    if (qobject_cast<QToolButton*>(editor)) {
        const int side = option.rect.height();
        // QRect::right() is the last pixel inside, hence the + 1. A cell from 100 to 149 with
        // height 20 puts the button at 130 to 149.
        editor->setGeometry(option.rect.right() - side + 1, option.rect.top(), side, side);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

} // namespace calvenor::sqledit
