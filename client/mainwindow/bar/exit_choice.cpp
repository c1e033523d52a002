#include "client/mainwindow/bar/exit_choice.h"

#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_foExitChoice::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("foExitChoice"));
    }
    form->resize(125, 80);
    form->setStyleSheet(QString());
    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    frBorder = new QFrame(form);
    frBorder->setObjectName(QStringLiteral("frBorder"));
    frBorder->setStyleSheet(QStringLiteral("#frBorder{\nborder:1px solid #808080;\nborder-top:none;\n}"));
    frBorder->setFrameShape(QFrame::StyledPanel);
    frBorder->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frBorder);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    btLogout = new QPushButton(frBorder);
    btLogout->setObjectName(QStringLiteral("btLogout"));
    btLogout->setSizePolicy(policy);
    btLogout->setCursor(Qt::PointingHandCursor);
    btLogout->setIconSize(QSize(16, 16));
    btLogout->setFlat(false);
    verticalLayout->addWidget(btLogout);
    btCloseClient = new QPushButton(frBorder);
    btCloseClient->setObjectName(QStringLiteral("btCloseClient"));
    btCloseClient->setSizePolicy(policy);
    btCloseClient->setCursor(Qt::PointingHandCursor);
    verticalLayout->addWidget(btCloseClient);
    verticalLayout_2->addWidget(frBorder);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_foExitChoice::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("foExitChoice", "Exit"));
    form->setToolTip(QString());
    btLogout->setText(QCoreApplication::translate("foExitChoice", "Logout"));
    btCloseClient->setText(QCoreApplication::translate("foExitChoice", "Close"));
}

TfoExitChoice::TfoExitChoice(QWidget* parent) : QCustomWidget(parent), ui(std::make_unique<Ui_foExitChoice>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("MainExitMenu"));
}

TfoExitChoice::~TfoExitChoice() = default;

void TfoExitChoice::setCloseVisible(bool visible)
{
    ui->btCloseClient->setVisible(visible);
}

void TfoExitChoice::on_btLogout_clicked()
{
    if (onLogout) {
        vms_common::logger::guardedCall("TfoExitChoice::on_btLogout_clicked", onLogout);
    }
}

void TfoExitChoice::on_btCloseClient_clicked()
{
    if (onClose) {
        vms_common::logger::guardedCall("TfoExitChoice::on_btCloseClient_clicked", onClose);
    }
}

void TfoExitChoice::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}
