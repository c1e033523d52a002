/*
 * Runs a QMessageBox as a plain child of a frameless QDialog, under a title label of its own. Both
 * constructors create the inner box and leave the rest to setUp, which captions the buttons,
 * stacks the two widgets and ties the inner box's end to the dialog's. A click on an inner button
 * therefore also ends the outer exec, with the same result. The static helpers build a parentless
 * box on the stack and return once it is answered.
 */
#include "client/widgets/dialogs/custom_message_box.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/place_log.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Has to equal the context in the translation files; where no translation is found, Qt returns the
// source text and the captions appear in English.
const char* const kMessageBoxContext = "QCustomMessageBox";

QString messageBoxTr(const char* text)
{
    return QCoreApplication::translate(kMessageBoxContext, text);
}

void showStaticBox(QMessageBox::Icon icon, const QString& title, const QString& text, Qt::TextInteractionFlags flags)
{
    QCustomMessageBox box(icon, title, text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    // Set before exec, which blocks until the box is answered. With the default empty flags the
    // text can be neither selected nor clicked.
    box.messageBox()->setTextInteractionFlags(flags);
    box.exec();
}

}  // namespace

QCustomMessageBox::QCustomMessageBox(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    messageBox_ = new QMessageBox(this);
    setUp(QString());
}

QCustomMessageBox::QCustomMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint)
{
    messageBox_ = new QMessageBox(icon, title, text, buttons, this, flags | Qt::FramelessWindowHint);
    // Warning with an empty title gives "Warning"; an empty title without an icon stays empty,
    // since defaultTitle has no name for it.
    setUp(title.isEmpty() ? defaultTitle(icon) : title);
}

QString QCustomMessageBox::defaultTitle(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return messageBoxTr("Information");
    case QMessageBox::Warning:
        return messageBoxTr("Warning");
    case QMessageBox::Critical:
        return messageBoxTr("Critical");
    case QMessageBox::Question:
        return messageBoxTr("Question");
    default:
        return QString();
    }
}

void QCustomMessageBox::setTitle(const QString& title)
{
    setWindowTitle(title);
    // The label is null until setUp has made it.
    if (titleBar_) {
        titleBar_->setText(title);
        titleBar_->setAccessibleName(title);
    }
}

void QCustomMessageBox::setUp(const QString& title)
{
    messageBox_->setObjectName(QStringLiteral("CustomMessageBox"));
    setObjectName(QStringLiteral("QCustomMessageBox"));

    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Yes, "Yes"}, {QMessageBox::No, "No"}, {QMessageBox::Ok, "Ok"}};
    // button() gives null for a button the box was not made with, so only those present are
    // renamed. This runs once, during construction: a button added later through messageBox()
    // keeps Qt's own caption.
    for (const auto& [standardButton, caption] : captions) {
        if (QAbstractButton* button = messageBox_->button(standardButton)) {
            button->setText(messageBoxTr(caption));
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar_ = new QLabel(this);
    titleBar_->setObjectName(QStringLiteral("laTitleBar"));
    titleBar_->setMinimumSize(400, 30);
    setTitle(title);

    // A plain child rather than a window of its own; the spacer keeps the message area 400 pixels wide.
    messageBox_->setWindowFlags(Qt::Widget);
    // The spacer goes into a new last row across all columns: with three rows, rowCount() is 3,
    // the index of the first free one. If the inner layout is not a grid, the box simply keeps its
    // own width.
    if (auto* grid = qobject_cast<QGridLayout*>(messageBox_->layout())) {
        grid->addItem(new QSpacerItem(400, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // Any of the inner box's buttons ends the dialog with the inner box's result.
    connect(messageBox_, &QDialog::finished, this, &QDialog::done);

    layout->addWidget(titleBar_);
    layout->addWidget(messageBox_);

    // A frameless window has no system title bar to move it by, so the label takes that part.
    new DragEventFilter(titleBar_, this);
}

int QCustomMessageBox::exec()
{
    // What the person was told, in one line, for whoever reads the log after them.
    const QString text = messageBox_->text().replace(QLatin1Char('\n'), QLatin1Char('|'));
    // "Failed\nRetry?" is logged as "Failed|Retry?". The replacement works on a copy, so the box
    // still shows its line breaks.
    vms_common::logger::Logger::instance().debugf("Message box '%s'", text.toUtf8().constData());
    // And when it is on the screen, where a driving tool can answer it, and when it is gone.
    logPlaceWhenPainted(this, "Message box");
    return QDialog::exec();
}

void QCustomMessageBox::information(const QString& title, const QString& text, Qt::TextInteractionFlags flags)
{
    showStaticBox(QMessageBox::Information, title, text, flags);
}

void QCustomMessageBox::warning(const QString& title, const QString& text, Qt::TextInteractionFlags flags)
{
    showStaticBox(QMessageBox::Warning, title, text, flags);
}

void QCustomMessageBox::critical(const QString& title, const QString& text, Qt::TextInteractionFlags flags)
{
    showStaticBox(QMessageBox::Critical, title, text, flags);
}

int QCustomMessageBox::question(const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QCustomMessageBox box(QMessageBox::Question, title, text, buttons, nullptr, Qt::FramelessWindowHint);
    // NoButton matches no button of the box, which leaves the choice of default to Qt.
    box.messageBox()->setDefaultButton(defaultButton);
    box.messageBox()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Compare the result with the button that means go on: a box closed otherwise can give 0,
    // which is neither Yes nor No.
    return box.exec();
}
