// A table-cell delegate for boolean cells: it paints the cell's value as a check box 9 pixels in from the
// cell's left edge and toggles the value with one left click on the box (x1 + 9 to x1 + 23 of the cell);
// an edit started otherwise (a key, a double click beside the box) gets a real check box that commits at
// each change.
//
//   table->setItemDelegateForColumn(columnIndex(model, "enabled"), new CheckBoxDelegate(table));
//
// Painting marks the column as a check box column on the model (role Qt::UserRole + 14), which the REST
// table models record silently. UI thread only.
#pragma once

#include <QStyledItemDelegate>

class CheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The box's distance from the cell's left edge, and its width.
    static constexpr int kBoxInset = 9;
    static constexpr int kBoxWidth = 15;

    explicit CheckBoxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A QCheckBox named "CheckBoxDelegate" over the box area.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The cell moved 9 pixels to the right.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // A left click on the box toggles the value (edit role) and opens no editor.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    static QRect boxRect(const QRect& cell);
};
