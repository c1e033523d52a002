/*
 * Builds the widget tree in setupUi and fills its visible texts in retranslateUi, which a language
 * change runs again. The constructor calls setupUi once on the window itself; the widgets become
 * the window's children, so Qt deletes them with it and the Ui object only points at them. The
 * button reaches its slot through its object name, not through a written connect.
 */
#include "client/mainwindow/about/information_center.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_ufoInformationCenter::setupUi(QWidget* form)
{
    // A name given beforehand is kept; only an unnamed form gets the default.
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("ufoInformationCenter"));
    }
    form->resize(400, 300);
    form->setWindowTitle(QStringLiteral("Form"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    laTitleBar = new QLabel(form);
    laTitleBar->setObjectName(QStringLiteral("laTitleBar"));
    laTitleBar->setMinimumSize(0, 25);
    laTitleBar->setMaximumSize(16777215, 25);
    laTitleBar->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(laTitleBar);
    frameBorder = new QFrame(form);
    frameBorder->setObjectName(QStringLiteral("frameBorder"));
    frameBorder->setFrameShape(QFrame::StyledPanel);
    frameBorder->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(frameBorder);
    verticalLayout_2 = new QVBoxLayout(frameBorder);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    frContent = new QFrame(frameBorder);
    frContent->setObjectName(QStringLiteral("frContent"));
    frContent->setFrameShape(QFrame::StyledPanel);
    frContent->setFrameShadow(QFrame::Raised);
    verticalLayout_2->addWidget(frContent);
    frCloseButton = new QFrame(frameBorder);
    frCloseButton->setObjectName(QStringLiteral("frCloseButton"));
    frCloseButton->setMaximumHeight(43);
    frCloseButton->setFrameShape(QFrame::StyledPanel);
    frCloseButton->setFrameShadow(QFrame::Raised);
    verticalLayout_2->addWidget(frCloseButton);
    horizontalLayout = new QHBoxLayout(frCloseButton);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    // Only the right margin comes from the style; left, top and bottom are fixed at 9. It has to
    // be read before the next line replaces all four.
    const QMargins style = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(9, 9, style.right(), 9);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pbClose = new QPushButton(frCloseButton);
    pbClose->setObjectName(QStringLiteral("pbClose"));
    pbClose->setMinimumSize(0, 25);
    pbClose->setMaximumSize(16777215, 25);
    horizontalLayout->addWidget(pbClose);
    horizontalLayout->addItem(new QSpacerItem(145, 17, QSizePolicy::Expanding, QSizePolicy::Minimum));
    retranslateUi(form);
    // Matches children to slots named on_<object name>_<signal>, so it runs after the button has
    // its name. Renaming "pbClose" without renaming on_pbClose_clicked would leave the button dead
    // with nothing failing at compile time.
    QMetaObject::connectSlotsByName(form);
}

void Ui_ufoInformationCenter::retranslateUi(QWidget* /*form*/)
{
    laTitleBar->setText(QCoreApplication::translate("ufoInformationCenter", "Information Center"));
    pbClose->setText(QCoreApplication::translate("ufoInformationCenter", "Close"));
}

TfoInformationCenter::TfoInformationCenter(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_ufoInformationCenter>())
{
    ui->setupUi(this);
}

TfoInformationCenter::~TfoInformationCenter() = default;

void TfoInformationCenter::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void TfoInformationCenter::on_pbClose_clicked()
{
    // Hiding keeps the window and the content placed in its frame, so showing it again brings back
    // the same widgets.
    hide();
}
