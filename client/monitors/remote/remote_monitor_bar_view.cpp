#include "client/monitors/remote/remote_monitor_bar_view.h"

#include "client/widgets/helpers/place_log.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

void Ui_RemoteMonitorBarView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("RemoteMonitorBarView"));
    }
    form->resize(500, 26);
    form->setWindowTitle(QStringLiteral("Form"));
    form->setAutoFillBackground(false);
    form->setStyleSheet(QStringLiteral(
        "#RemoteMonitorBarView {\n"
        "background-color: qlineargradient(spread:pad, x1:0.5, y1:0, x2:0.5, y2:1, stop:0 rgba(61, 61, 61, 255), "
        "stop:0.5 rgba(61, 61, 61, 255), stop:0.501 rgba(48, 48, 48, 255), stop:1 rgba(48, 48, 48, 255));\n"
        "border: 1px solid #202020;\n"
        "}\n"
        "#laMonitorName {\n"
        "color: #a3a09d;\n"
        "font-size: 12px;\n"
        "font-weight: bold;\n"
        "}"));
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(9, 0, 9, 0);

    laVideoWallIcon = new QLabel(form);
    laVideoWallIcon->setObjectName(QStringLiteral("laVideoWallIcon"));
    laVideoWallIcon->setFixedSize(25, 25);
    laVideoWallIcon->setStyleSheet(QStringLiteral("image: url(:/images/layout.png);"));
    horizontalLayout->addWidget(laVideoWallIcon);

    laMonitorName = new QLabel(form);
    laMonitorName->setObjectName(QStringLiteral("laMonitorName"));
    horizontalLayout->addWidget(laMonitorName);

    pbClose = new QPushButton(form);
    pbClose->setObjectName(QStringLiteral("pbClose"));
    pbClose->setFixedSize(16, 16);
    pbClose->setStyleSheet(QStringLiteral("border:none;\nbackground: transparent;"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/images/close.png"), QSize(), QIcon::Normal, QIcon::Off);
    pbClose->setIcon(icon);
    horizontalLayout->addWidget(pbClose);

    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_RemoteMonitorBarView::retranslateUi(QWidget*)
{
    laVideoWallIcon->setText(QString());
    laMonitorName->setText(QCoreApplication::translate("RemoteMonitorBarView", "Monitor 2 - Layout name"));
    pbClose->setText(QString());
}

RemoteMonitorBarView::RemoteMonitorBarView(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui_RemoteMonitorBarView>())
{
    ui_->setupUi(this);
    // The form's own style sheet paints the gradient only on a widget that draws styled backgrounds.
    setAttribute(Qt::WA_StyledBackground, true);
    logPlaceWhenPainted(this, "Remote monitor bar");
    logPlaceWhenPainted(ui_->pbClose, "Remote monitor bar close");
}

RemoteMonitorBarView::~RemoteMonitorBarView() = default;

void RemoteMonitorBarView::setTitle(const std::string& title)
{
    ui_->laMonitorName->setText(QString::fromStdString(title));
    vms_common::logger::Logger::instance().debugf("Remote monitor bar '%s'", title.c_str());
}

QString RemoteMonitorBarView::title() const
{
    return ui_->laMonitorName->text();
}

void RemoteMonitorBarView::on_pbClose_clicked()
{
    if (onClose) {
        onClose();
    }
}
