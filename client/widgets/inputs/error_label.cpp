#include "client/widgets/inputs/error_label.h"

#include "client/widgets/base/widget_style.h"

#include <QFontMetrics>
#include <QTimer>
#include <QVariant>

ErrorLabel::ErrorLabel(QWidget* parent) : QLabel(parent), hideTimer_(new QTimer(this))
{
    setIndent(6);
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(kAutoHideMs);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void ErrorLabel::showError(const QString& text)
{
    setVisible(!text.isEmpty());
    setText(text);
    resize(QFontMetrics(font()).horizontalAdvance(text), height());
    setStyleProperty(this, "type", QStringLiteral("error"));
    // One timer, started again: a second error keeps its full time instead of going with the first one's.
    // Without auto-hide, an earlier error's pending time must not hide this one either.
    if (autoHideError_) {
        hideTimer_->start();
    } else {
        hideTimer_->stop();
    }
}

void ErrorLabel::showError(const std::string& text)
{
    showError(QString::fromStdString(text));
}

void ErrorLabel::hideError()
{
    hideTimer_->stop();
    clear();
    hide();
}
