#include "client/widgets/buttons/multi_check_button.h"

#include "client/widgets/base/drag_exec.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>

namespace {

QString multiCheckStateSuffix(int state)
{
    switch (state) {
    case 1:
    case 3:
        return QStringLiteral("Checked");
    case 2:
        return QStringLiteral("MultiChecked");
    default:
        return QString();
    }
}

}  // namespace

QCustomMultiCheckButton::QCustomMultiCheckButton(QWidget* parent) : QPushButton(parent)
{
}

void QCustomMultiCheckButton::setState(int newState)
{
    state = newState;
    if (!iconFolder.isEmpty()) {
        QIcon stateIcon;
        stateIcon.addFile(iconFolder + iconName + multiCheckStateSuffix(newState) + iconExtension, QSize(30, 30),
                          QIcon::Normal, QIcon::Off);
        stateIcon.addFile(iconFolder + iconName + QStringLiteral("Disabled") + iconExtension, QSize(30, 30),
                          QIcon::Disabled, QIcon::Off);
        setIcon(stateIcon);
    }
    setChecked(newState != 0);
}

void QCustomMultiCheckButton::uncheck()
{
    setState(0);
}

void QCustomMultiCheckButton::enterEvent(QEvent*)
{
    if (state == 0 && hoverPreview) {
        setState(3);
    }
}

void QCustomMultiCheckButton::leaveEvent(QEvent*)
{
    if (state == 3 && hoverPreview) {
        setState(0);
    }
}

void QCustomMultiCheckButton::focusOutEvent(QFocusEvent* event)
{
    if (resetOnMouseFocusOut && event->reason() == Qt::MouseFocusReason) {
        setState(0);
    }
}

QCustomMultiCheckButtonGroup::QCustomMultiCheckButtonGroup(QWidget* parent) : QWidget(parent)
{
}

QCustomMultiCheckButtonGroup::~QCustomMultiCheckButtonGroup()
{
    clear();
}

void QCustomMultiCheckButtonGroup::addButton(QCustomMultiCheckButton* button, const QString& name, bool allowMultiCheck,
                                             bool uncheckOnPress, bool hoverPreview)
{
    if (!button) {
        return;
    }
    button->iconName = name;
    button->allowMultiCheck = allowMultiCheck;
    button->uncheckOnPress = uncheckOnPress;
    button->hoverPreview = hoverPreview;
    buttons_.append(button);
    connect(button, &QPushButton::pressed, this, &QCustomMultiCheckButtonGroup::buttonPressed);
    // The group does not own its buttons; one destroyed elsewhere leaves the group.
    connect(button, &QObject::destroyed, this, [this, button] { buttons_.removeAll(button); });
}

void QCustomMultiCheckButtonGroup::clear()
{
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        disconnect(button, nullptr, this, nullptr);
    }
    buttons_.clear();
}

void QCustomMultiCheckButtonGroup::setIconFolder(const QString& folder)
{
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        button->iconFolder = folder;
    }
}

void QCustomMultiCheckButtonGroup::setIconExtension(const QString& extension)
{
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        button->iconExtension = extension;
    }
}

void QCustomMultiCheckButtonGroup::uncheckAll()
{
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        button->setState(0);
    }
}

QCustomMultiCheckButton* QCustomMultiCheckButtonGroup::checkedButton() const
{
    for (QCustomMultiCheckButton* button : buttons_) {
        if (button->state != 0) {
            return button;
        }
    }
    return nullptr;
}

int QCustomMultiCheckButtonGroup::checkedState() const
{
    const QCustomMultiCheckButton* button = checkedButton();
    return button ? button->state : 0;
}

QString QCustomMultiCheckButtonGroup::checkedIconName() const
{
    const QCustomMultiCheckButton* button = checkedButton();
    return button ? button->iconName : QString();
}

QString QCustomMultiCheckButtonGroup::checkedObjectName() const
{
    const QCustomMultiCheckButton* button = checkedButton();
    return button ? button->objectName() : QString();
}

QCustomMultiCheckButton* QCustomMultiCheckButtonGroup::button(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

void QCustomMultiCheckButtonGroup::setButtonState(const QString& objectName, int state)
{
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        button->setState(0);
    }
    for (QCustomMultiCheckButton* button : qAsConst(buttons_)) {
        if (button->objectName() == objectName) {
            button->setState(state);
        }
    }
}

void QCustomMultiCheckButtonGroup::buttonPressed()
{
    auto* pressed = qobject_cast<QCustomMultiCheckButton*>(sender());
    if (!pressed) {
        return;
    }
    int next = 0;
    switch (pressed->state) {
    case 1:
        next = pressed->allowMultiCheck ? 2 : (pressed->uncheckOnPress ? 0 : 1);
        break;
    case 0:
    case 2:
    case 3:
        next = 1;
        break;
    default:
        next = 0;
        break;
    }
    setButtonState(pressed->objectName(), next);
}

DraggablePushButton::DraggablePushButton(QWidget* parent) : QCustomMultiCheckButton(parent)
{
}

void DraggablePushButton::mousePressEvent(QMouseEvent* event)
{
    pressPos = event->localPos().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void DraggablePushButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        return;
    }
    if ((event->localPos().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    setChecked(true);
    auto* mimeData = new QMimeData();
    mimeData->setText(dragType + QLatin1Char(';') + dragUid + QLatin1Char(';') + dragName + QLatin1Char(';') +
                      QString::number(dragCode));
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData);
    drag->setPixmap(icon().pixmap(iconSize(), QIcon::Normal, QIcon::On));
    drag->setHotSpot(QPoint(iconSize().width(), iconSize().height()));
    widgets::execDrag(drag, Qt::MoveAction);
    QAbstractButton::mouseMoveEvent(event);
}
