#include "client/mainwindow/bar/player_bar_view.h"

#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>

void Ui_PlayerBarView::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("PlayerBarView"));
    }
    form->resize(935, 43);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    laPlaybackLocation = new QLabel(form);
    laPlaybackLocation->setObjectName(QStringLiteral("laPlaybackLocation"));
    horizontalLayout->addWidget(laPlaybackLocation);
    lePlaybackLocation = new QLineEdit(form);
    lePlaybackLocation->setObjectName(QStringLiteral("lePlaybackLocation"));
    lePlaybackLocation->setMaximumHeight(25);
    lePlaybackLocation->setAcceptDrops(false);
    horizontalLayout->addWidget(lePlaybackLocation);
    pbPlaybackLocation = new QPushButton(form);
    pbPlaybackLocation->setObjectName(QStringLiteral("pbPlaybackLocation"));
    pbPlaybackLocation->setFixedSize(25, 25);
    horizontalLayout->addWidget(pbPlaybackLocation);
    laExportStatus = new QLabel(form);
    laExportStatus->setObjectName(QStringLiteral("laExportStatus"));
    laExportStatus->setStyleSheet(QStringLiteral("color: #ff0000"));
    laExportStatus->setVisible(false);
    horizontalLayout->addWidget(laExportStatus);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    horizontalLayout->setStretch(1, 2);
    horizontalLayout->setStretch(4, 1);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_PlayerBarView::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QStringLiteral("Form"));
    laPlaybackLocation->setText(QCoreApplication::translate("PlayerBarView", "Playback folder: "));
    pbPlaybackLocation->setText(QStringLiteral("..."));
    pbPlaybackLocation->setToolTip(QCoreApplication::translate("PlayerBarView", "Select playback location"));
}

PlayerBarView::PlayerBarView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui_PlayerBarView>())
{
    chooseFolder = [](QWidget* dialogParent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(dialogParent, title, start, QFileDialog::ShowDirsOnly);
    };
    ui->setupUi(this);
}

PlayerBarView::~PlayerBarView() = default;

void PlayerBarView::setPlaybackLocation(const QString& location)
{
    ui->lePlaybackLocation->setText(location);
}

QString PlayerBarView::playbackLocation() const
{
    return ui->lePlaybackLocation->text();
}

void PlayerBarView::setStatusText(const QString& text)
{
    ui->laExportStatus->setText(text);
    ui->laExportStatus->setVisible(!text.isEmpty());
}

QString PlayerBarView::statusText() const
{
    return ui->laExportStatus->text();
}

void PlayerBarView::on_pbPlaybackLocation_clicked()
{
    const QString current = ui->lePlaybackLocation->text();
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QStringLiteral("/home/");
    QString chosen;
    if (chooseFolder) {
        chosen = chooseFolder(this, QCoreApplication::translate("PlayerBarView", "Select playback location"), start);
    }
    if (chosen.isEmpty()) {
        return;
    }
    ui->lePlaybackLocation->setText(chosen);
    // The folder's own name, also when the dialog's answer ends in a separator.
    const QString name = QFileInfo(QDir::cleanPath(chosen)).fileName();
    ui->lePlaybackLocation->setStyleSheet(
        name.contains(QStringLiteral("Export_"), Qt::CaseSensitive) ? QString() : QStringLiteral("color: #ff0000"));
    notifyOwner();
}

void PlayerBarView::on_lePlaybackLocation_textEdited(const QString& /*text*/)
{
    notifyOwner();
}

void PlayerBarView::notifyOwner()
{
    if (onPlaybackLocationChanged) {
        vms_common::logger::guardedCall("PlayerBarView::onPlaybackLocationChanged", onPlaybackLocationChanged);
    }
}
