#include "client/widgets/pickers/multi_select_combo_box.h"

#include <QListView>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

constexpr int kIconSize = 16;

}  // namespace

CheckableProxyModel::CheckableProxyModel(QObject* parent) : QIdentityProxyModel(parent)
{
}

QVariant CheckableProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::CheckStateRole) {
        return checkStates.value(index.row(), Qt::Unchecked);
    }
    return QIdentityProxyModel::data(index, role);
}

bool CheckableProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::CheckStateRole) {
        checkStates[index.row()] = value.toInt();
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    return QIdentityProxyModel::setData(index, value, role);
}

Qt::ItemFlags CheckableProxyModel::flags(const QModelIndex& index) const
{
    return QIdentityProxyModel::flags(index) | Qt::ItemIsUserCheckable;
}

QStringList CheckableProxyModel::checkedTexts(int column) const
{
    QStringList texts;
    for (int row = 0; row < rowCount(); ++row) {
        if (checkStates.value(row, Qt::Unchecked) == Qt::Checked) {
            texts << QIdentityProxyModel::data(index(row, column), Qt::DisplayRole).toString();
        }
    }
    return texts;
}

MultiSelectComboBox::MultiSelectComboBox(QWidget* parent) : QComboBox(parent)
{
    proxy_ = new CheckableProxyModel(this);
    setModel(proxy_);
    auto* list = new QListView(this);
    setView(list);
    list->setObjectName(QStringLiteral("lwMultiSelectComboBox"));
    list->viewport()->installEventFilter(this);
    connect(proxy_, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::repaint));
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, qOverload<>(&QWidget::repaint));
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, qOverload<>(&QWidget::repaint));
}

void MultiSelectComboBox::setSourceModel(QAbstractItemModel* model)
{
    proxy_->setSourceModel(model);
    repaint();
}

QString MultiSelectComboBox::checkedText() const
{
    return proxy_->checkedTexts(modelColumn()).join(QStringLiteral(", "));
}

bool MultiSelectComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->pos());
        if (index.isValid()) {
            const int state = index.data(Qt::CheckStateRole).toInt();
            proxy_->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // Swallowed either way: the list stays open for the next row.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void MultiSelectComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit popupClosed();
}

void MultiSelectComboBox::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = checkedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ButtonIconRight::ButtonIconRight(QWidget* parent) : QPushButton(parent)
{
    QIcon icon;
    const QPixmap picture = QPixmap(QStringLiteral(":/images/clear_search.png"))
                                .scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        icon.addPixmap(picture, mode);
    }
    setIcon(icon);
    setIconSize(QSize(kIconSize, kIconSize));
}

QRect ButtonIconRight::iconPressRect() const
{
    const int w = iconSize().width();
    const int h = iconSize().height();
    const int left = (width() - 1) - w - 10;
    const int top = (height() - 1) / 2 - h / 2;
    return QRect(QPoint(left, top), QPoint(width() - 12, top + h - 1));
}

void ButtonIconRight::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect r = option.rect;
    const int w = iconSize().width();
    QStyleOptionButton bevel = option;
    bevel.text.clear();
    bevel.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, bevel);
    const QRect iconRect(QPoint(r.right() - w - 10, r.top()), QPoint(r.right() - 11, r.bottom()));
    const QRect textRect(QPoint(r.left(), r.top()), QPoint(r.right() - w - 20, r.bottom()));
    if (!text().isEmpty()) {
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    }
    style()->drawItemText(&painter, textRect, Qt::AlignCenter, palette(), isEnabled(), text(), QPalette::ButtonText);
}

void ButtonIconRight::mousePressEvent(QMouseEvent* event)
{
    if (iconPressRect().contains(event->pos())) {
        emit iconClicked();
        return;
    }
    QPushButton::mousePressEvent(event);
}
