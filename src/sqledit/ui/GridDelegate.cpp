#include "sqledit/ui/GridDelegate.h"

#include "db/Field.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QHelpEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace calvenor::sqledit {

GridDelegate::GridDelegate(FieldOf fieldOf, QObject* parent)
    : QStyledItemDelegate(parent), m_fieldOf(std::move(fieldOf))
{
}

GridDelegate::Kind GridDelegate::kindOf(int column) const
{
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
    if (kindOf(index.column()) == Kind::Blob && option->features & QStyleOptionViewItem::HasDisplay)
        option->text = QStringLiteral("(BLOB)"); // the bytes themselves go to the BLOB viewer
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    switch (kindOf(index.column())) {
    case Kind::Memo: {
        auto* edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);
        return edit;
    }
    case Kind::DateTime: {
        auto* edit = new QDateTimeEdit(parent);
        edit->setDisplayFormat(QLatin1String(DateTimeFormat));
        edit->setCalendarPopup(true);
        return edit;
    }
    case Kind::Blob: {
        auto* button = new QToolButton(parent);
        button->setText(QStringLiteral("..."));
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
    if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
        const QVariant v = index.data(Qt::EditRole);
        date->setDateTime(v.isValid() ? v.toDateTime() : QDateTime::currentDateTime());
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
    auto changedText = [&](const QString& text) {
        return old.isValid() ? text != old.toString() : !text.isEmpty();
    };
    if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        if (changedText(memo->toPlainText()))
            model->setData(index, memo->toPlainText());
        return;
    }
    if (auto* date = qobject_cast<QDateTimeEdit*>(editor)) {
        if (!old.isValid() || old.toDateTime() != date->dateTime())
            model->setData(index, date->dateTime());
        return;
    }
    if (qobject_cast<QToolButton*>(editor))
        return; // the BLOB viewer edits BLOB cells
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !changedText(line->text()))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !m_cellHints || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const int room = option.rect.width() - 6;
    if (!opt.text.isEmpty() && option.fontMetrics.horizontalAdvance(opt.text) > room) {
        QToolTip::showText(event->globalPos(), opt.text.toHtmlEscaped(), view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        QRect r = option.rect;
        r.setHeight(std::max(r.height(), 6 * option.fontMetrics.height()));
        editor->setGeometry(r);
        return;
    }
    if (qobject_cast<QToolButton*>(editor)) {
        const int side = option.rect.height();
        editor->setGeometry(option.rect.right() - side + 1, option.rect.top(), side, side);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

} // namespace calvenor::sqledit
