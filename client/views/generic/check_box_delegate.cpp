/*
 * Draws a boolean cell as a check box and turns clicks into model writes. The value changes by two
 * routes: editorEvent flips it directly when the left button is released inside the box area,
 * while an opened editor sends its state through commitData and setModelData. Painting, hit
 * testing and the editor's first placement share boxRect, so the drawn box and the area that
 * reacts stay together.
 */
#include "client/views/generic/check_box_delegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The role under which the REST table models note the columns that hold check boxes.
constexpr int kCheckBoxColumnRole = Qt::UserRole + 14;

}  // namespace

CheckBoxDelegate::CheckBoxDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

// For a cell starting at x = 100 the area covers x = 109 to 123. It has the cell's full height, so
// a click above or below the drawn indicator counts too.
QRect CheckBoxDelegate::boxRect(const QRect& cell)
{
    return QRect(cell.left() + kBoxInset, cell.top(), kBoxWidth, cell.height());
}

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The index gives out a const model, hence the cast. As this write happens at each paint, the
    // model must take the role without emitting dataChanged, or one paint would request the next.
    if (auto* model = const_cast<QAbstractItemModel*>(index.model())) {
        model->setData(index, index.column(), kCheckBoxColumnRole);
    }
    // The row's background and selection, without the value's text.
    QStyleOptionViewItem item(option);
    // This call fills in the text and the check indicator from the model, so both are removed
    // after it, not before.
    initStyleOption(&item, index);
    item.text.clear();
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

    QStyleOptionButton box;
    const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
    const QRect area = boxRect(option.rect);
    // Centres the square indicator vertically: with a cell 34 pixels high and an indicator of 13,
    // it starts (34 - 13) / 2 = 10 pixels below the top.
    box.rect = QRect(area.left(), area.top() + (area.height() - size) / 2, size, size);
    box.state = QStyle::State_Enabled | (index.data(Qt::DisplayRole).toBool() ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

QWidget* CheckBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    auto* editor = new QCheckBox(parent);
    editor->setObjectName(QStringLiteral("CheckBoxDelegate"));
    editor->setGeometry(boxRect(option.rect));
    // commitData makes the view call setModelData, so each toggle reaches the model while the
    // editor is still open. The signal is not const but this method is, hence the cast.
    connect(editor, &QCheckBox::stateChanged, this,
            [this, editor] { emit const_cast<CheckBoxDelegate*>(this)->commitData(editor); });
    return editor;
}

void CheckBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        // Without the blocker, setChecked would emit stateChanged and commit the value just read
        // from the model straight back to it.
        const QSignalBlocker blocker(box);
        box->setChecked(index.model() != nullptr && index.data(Qt::EditRole).toBool());
    }
}

void CheckBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QCheckBox*>(editor); box != nullptr && model != nullptr) {
        model->setData(index, box->isChecked(), Qt::EditRole);
    }
}

void CheckBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    editor->setGeometry(option.rect.translated(kBoxInset, 0));
}

bool CheckBoxDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (model == nullptr || (!press && event->type() != QEvent::MouseButtonRelease)) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !boxRect(option.rect).contains(mouse->pos())) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    // The press (and a double click's second press) is taken so that no editor opens; the release toggles.
    if (event->type() == QEvent::MouseButtonRelease) {
        // The new value is the opposite of what the model holds now, so the delegate keeps no
        // state between events.
        model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::EditRole);
    }
    return true;
}
