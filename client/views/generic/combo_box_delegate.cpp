/*
 * Edits a cell through a combo box of text and value pairs and paints the cell with its text left
 * and its icon right. For an edit the view calls createEditor, which fills the box through
 * populateEditor, then setEditorData to select the cell's entry, and setModelData to write the
 * chosen value back. For painting, paint hands two alignment constants to QItemDelegate, which
 * calls drawDisplay and drawDecoration; these recognise the constants and place text and icon
 * against the whole cell.
 */
#include "client/views/generic/combo_box_delegate.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

constexpr Qt::Alignment kComboTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kComboIconAlignment = Qt::AlignRight | Qt::AlignVCenter;
// The icon keeps this distance from the cell's right edge.
constexpr int kComboIconInset = 10;

}  // namespace

ComboBoxDelegate::ComboBoxDelegate(QObject* parent) : QItemDelegate(parent)
{
}

ComboBoxDelegate::~ComboBoxDelegate() = default;

void ComboBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem aligned(option);
    aligned.displayAlignment = kComboTextAlignment;
    aligned.decorationAlignment = kComboIconAlignment;
    QItemDelegate::paint(painter, aligned, index);
}

QWidget* ComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    auto* comboBox = new QComboBox(parent);
    comboBox->setMinimumWidth(option.rect.width());
    comboBox->setObjectName(QStringLiteral("ComboBoxDelegate"));
    // Qt declares the editor factory const; the editor member is the subclasses' handle on the new box.
    auto* self = const_cast<ComboBoxDelegate*>(this);
    // Set before populateEditor, whose overrides add their entries through this member. With
    // several editors open it points to the newest one, so the other methods work on the editor
    // passed to them.
    self->editor = comboBox;
    self->populateEditor(index);
    return comboBox;
}

void ComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* comboBox = qobject_cast<QComboBox*>(editor);
    if (comboBox == nullptr) {
        return;
    }
    const QVariant value = index.data(Qt::EditRole);
    // findData gives -1 when no entry matches, and setCurrentIndex(-1) leaves the box without a
    // current entry; a commit would then write an invalid value.
    comboBox->setCurrentIndex(comboBox->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // One edit trigger shows the list.
    comboBox->showPopup();
}

void ComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* comboBox = qobject_cast<QComboBox*>(editor);
    if (comboBox == nullptr || model == nullptr) {
        return;
    }
    model->setData(index, comboBox->currentData(Qt::UserRole), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& /*index*/) const
{
    // The box covers the whole cell, the icon's place included, but gets no narrower than the
    // minimum width set at creation.
    editor->setGeometry(option.rect);
}

void ComboBoxDelegate::drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                                   const QString& text) const
{
    if (text.isEmpty() || !rect.isValid()) {
        return;
    }
    // QItemDelegate replaces the alignment when the model supplies Qt::TextAlignmentRole; such a
    // cell is drawn by Qt's own code.
    if (option.displayAlignment != kComboTextAlignment) {
        QItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    // The base class has already taken the icon's space out of rect, so its width limits the text,
    // while the position comes from the full cell.
    const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width());
    const QSize size = option.fontMetrics.boundingRect(elided).size();
    const QRect aligned = QStyle::alignedRect(option.direction, kComboTextAlignment, size, option.rect);
    // The point is on the text's baseline.
    painter->drawText(QPoint(aligned.left(), aligned.bottom()), elided);
}

void ComboBoxDelegate::drawDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                                      const QPixmap& pixmap) const
{
    if (pixmap.isNull() || !rect.isValid()) {
        return;
    }
    if (option.decorationAlignment != kComboIconAlignment) {
        QItemDelegate::drawDecoration(painter, option, rect, pixmap);
        return;
    }
    // The icon's size on screen: a high-resolution pixmap covers fewer logical pixels than it has.
    const QSize size = (QSizeF(pixmap.size()) / pixmap.devicePixelRatio()).toSize();
    // In a left-to-right cell that starts at x 0 and is 100 wide, an icon 16 wide aligns at 84 and
    // is drawn at 74.
    const QRect aligned = QStyle::alignedRect(option.direction, kComboIconAlignment, size, option.rect);
    painter->drawPixmap(QPoint(aligned.left() - kComboIconInset, aligned.top()), pixmap);
}

void ComboBoxDelegate::populateEditor(const QModelIndex& /*index*/)
{
}
