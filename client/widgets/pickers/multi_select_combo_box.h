// The video-tag list's filter widgets.
//
// MultiSelectComboBox: a combo box whose drop-down has a check box per row; a click toggles the row and
// leaves the list open, so several rows can be chosen in a row. The box shows the checked rows' texts joined
// with ", " and announces the list's closing (popupClosed). CheckableProxyModel keeps the check marks by row
// number: they stay with the number when rows move in the source, and survive a change of source model.
//
// ButtonIconRight: a push button with a small clear icon at its right end; a press on the icon emits
// iconClicked and nothing else, any other press is an ordinary button press.
//
//   auto* devices = new MultiSelectComboBox(this);
//   devices->setSourceModel(deviceModel);
//   connect(devices, &MultiSelectComboBox::popupClosed, this, [=] { filter(proxy->checkedTexts(0)); });
//
// UI thread only.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QStringList>

class QAbstractItemModel;

class CheckableProxyModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit CheckableProxyModel(QObject* parent = nullptr);

    // The check-state role answers from checkStates (unchecked when none is stored).
    QVariant data(const QModelIndex& index, int role) const override;
    // The check-state role is stored for the index's row; other roles go to the source.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The display texts of the column's checked rows, in row order.
    QStringList checkedTexts(int column) const;

    QHash<int, int> checkStates;  // proxy row -> Qt::CheckState
};

class MultiSelectComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit MultiSelectComboBox(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    CheckableProxyModel* checkableModel() const { return proxy_; }
    // The label text: the checked rows joined with ", ".
    QString checkedText() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void hidePopup() override;

signals:
    void popupClosed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CheckableProxyModel* proxy_ = nullptr;  // Owned (Qt child).
};

class ButtonIconRight : public QPushButton {
    Q_OBJECT

public:
    explicit ButtonIconRight(QWidget* parent = nullptr);

    // Where a press emits iconClicked, in the button's coordinates.
    QRect iconPressRect() const;

signals:
    void iconClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
