#include "client/widgets/inputs/spin_box_range_notice.h"

#include "client/widgets/inputs/error_label.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

namespace {

// Marks a box that has its notice.
constexpr char kSpinBoxNoticeProperty[] = "vexorSpinBoxRangeNotice";

}  // namespace

SpinBoxRangeNotice::SpinBoxRangeNotice(QAbstractSpinBox* box) : QObject(box), box_(box)
{
    box->setProperty(kSpinBoxNoticeProperty, true);
    box->installEventFilter(this);
}

SpinBoxRangeNotice::~SpinBoxRangeNotice()
{
    delete label_.data();
}

void SpinBoxRangeNotice::watchAll(QWidget* root)
{
    if (root == nullptr) {
        return;
    }
    for (QAbstractSpinBox* box : root->findChildren<QAbstractSpinBox*>()) {
        const bool numeric = qobject_cast<QSpinBox*>(box) != nullptr || qobject_cast<QDoubleSpinBox*>(box) != nullptr;
        if (numeric && !box->property(kSpinBoxNoticeProperty).toBool()) {
            new SpinBoxRangeNotice(box);
        }
    }
}

QString SpinBoxRangeNotice::rangeText() const
{
    QString low;
    QString high;
    if (const auto* whole = qobject_cast<const QSpinBox*>(box_.data())) {
        low = QString::number(whole->minimum());
        high = QString::number(whole->maximum());
    } else if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(box_.data())) {
        low = decimal->locale().toString(decimal->minimum(), 'f', decimal->decimals());
        high = decimal->locale().toString(decimal->maximum(), 'f', decimal->decimals());
    }
    return QCoreApplication::translate("SpinBoxRangeNotice", "The value must be between %1 and %2").arg(low, high);
}

QString SpinBoxRangeNotice::shown() const
{
    return label_ && !label_->isHidden() ? label_->text() : QString();
}

QLabel* SpinBoxRangeNotice::label() const
{
    return label_.data();
}

bool SpinBoxRangeNotice::outOfRange(const QString& text) const
{
    QString clean = text;
    double low = 0;
    double high = 0;
    if (const auto* whole = qobject_cast<const QSpinBox*>(box_.data())) {
        clean.remove(whole->prefix()).remove(whole->suffix());
        low = whole->minimum();
        high = whole->maximum();
    } else if (const auto* decimal = qobject_cast<const QDoubleSpinBox*>(box_.data())) {
        clean.remove(decimal->prefix()).remove(decimal->suffix());
        low = decimal->minimum();
        high = decimal->maximum();
    } else {
        return false;
    }
    clean = clean.trimmed();
    bool number = false;
    const double value = box_->locale().toDouble(clean, &number);
    if (number) {
        return value < low || value > high;
    }
    // Digits with group separators the locale does not read where they stand.
    clean.remove(box_->locale().groupSeparator());
    const double plain = clean.toDouble(&number);
    return number && (plain < low || plain > high);
}

QString SpinBoxRangeNotice::textAfter(const QKeyEvent& key) const
{
    const auto* edit = box_->findChild<QLineEdit*>();
    if (edit == nullptr) {
        return QString();
    }
    QString text = edit->text();
    int at = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        at = edit->selectionStart();
        text.remove(at, edit->selectedText().size());
    }
    return text.insert(at, key.text());
}

bool SpinBoxRangeNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box_ || box_ == nullptr) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool leaves = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (leaves) {
            const auto* edit = box_->findChild<QLineEdit*>();
            if (edit != nullptr && outOfRange(edit->text())) {
                showNotice();
            }
            break;
        }
        if (key->text().isEmpty() || !key->text().at(0).isPrint()) {
            break;
        }
        QString after = textAfter(*key);
        int position = 0;
        // A key the box will drop because of its range is said; any other key taken clears the notice.
        if (box_->validate(after, position) == QValidator::Invalid && outOfRange(after)) {
            showNotice();
        } else {
            hideNotice();
        }
        break;
    }
    case QEvent::FocusOut: {
        // A value short of the range is put back when the field is left: said before it is.
        const auto* edit = box_->findChild<QLineEdit*>();
        if (edit != nullptr && outOfRange(edit->text())) {
            showNotice();
        }
        break;
    }
    case QEvent::Hide:
        hideNotice();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SpinBoxRangeNotice::showNotice()
{
    QWidget* parent = box_->parentWidget();
    if (parent == nullptr) {
        return;
    }
    if (!label_) {
        auto* label = new ErrorLabel(parent);
        label->setAutoHideError(false);
        label->setObjectName(QStringLiteral("spinBoxRangeNotice"));
        label_ = label;
    }
    static_cast<ErrorLabel*>(label_.data())->showError(rangeText());
    label_->adjustSize();
    label_->move(box_->x(), box_->y() + box_->height());
    label_->raise();
    label_->show();
}

void SpinBoxRangeNotice::hideNotice()
{
    if (label_) {
        static_cast<ErrorLabel*>(label_.data())->hideError();
    }
}
