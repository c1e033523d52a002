// A table-cell delegate that edits a cell with a combo box whose entries carry their values as
// Qt::UserRole data, and paints the cell's text at the left and its decoration icon at the right (moved
// 10 pixels in from the edge). Subclasses fill the editor for a cell in populateEditor:
//
//   class DeviceComboBoxDelegate : public ComboBoxDelegate {
//       void populateEditor(const QModelIndex& index) override {
//           editor->addItem(name, QVariant(deviceId));   // the text shown, the value written
//       }
//   };
//
// Starting an edit opens the list at once with the entry of the cell's value current. UI thread only.
#pragma once

#include <QComboBox>
#include <QItemDelegate>
#include <QPointer>

class ComboBoxDelegate : public QItemDelegate {
    Q_OBJECT

public:
    explicit ComboBoxDelegate(QObject* parent = nullptr);
    ~ComboBoxDelegate() override;

    // Text left (Qt::AlignLeft | Qt::AlignVCenter), icon right (Qt::AlignRight | Qt::AlignVCenter).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A plain combo box named "ComboBoxDelegate", at least as wide as the cell, filled by populateEditor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Makes current the first entry whose Qt::UserRole data equals the cell's edit value exactly (none
    // when no entry holds it) and opens the list.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Writes the current entry's Qt::UserRole data (invalid without a current entry) with Qt::EditRole.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    void drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QString& text) const override;
    void drawDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                        const QPixmap& pixmap) const override;
    // Fills `editor` with the entries for the cell (text plus value as Qt::UserRole data); empty here.
    virtual void populateEditor(const QModelIndex& index);

    // The editor createEditor made last. Not owned: the view deletes its editors, which clears this.
    QPointer<QComboBox> editor;
};
