#include "client/setup/pos/kova_pos_page.h"

#include <QEvent>
#include <QFrame>
#include <QIntValidator>
#include <QLayout>
#include <QList>

#include "client/views/setup/setup_record_models.h"
#include "ui_kova_pos_page.h"

namespace {

void posPageCall(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

std::string posPageText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

TfoKovaPOS::TfoKovaPOS(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui_foKovaPOS>())
{
    form_->setupUi(this);
    // Each block's seven rows share the settings frame's fixed 250 pixels: its cells keep 2 pixels above and
    // below their input rather than the style's 9, so that a line edit of 25 pixels and a check box show whole.
    for (QFrame* block : {form_->frPOS, form_->frFTP}) {
        const QList<QFrame*> cells = block->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        for (QFrame* cell : cells) {
            if (QLayout* cellLayout = cell->layout()) {
                const QMargins margins = cellLayout->contentsMargins();
                cellLayout->setContentsMargins(margins.left(), 2, margins.right(), 2);
            }
        }
    }
}

TfoKovaPOS::~TfoKovaPOS() = default;

void TfoKovaPOS::update(const GenericModel* model)
{
    const auto* pos = dynamic_cast<const SetupPosModel*>(model);
    if (pos == nullptr) {
        return;
    }
    const SetupPosModel record(*pos);
    if (record.connected) {
        form_->laPOSConnected->setStyleSheet(QStringLiteral("QLabel { color: green }"));
        form_->laPOSConnected->setText(QCoreApplication::translate("TfoKovaPOS", "Connected"));
    } else {
        form_->laPOSConnected->setStyleSheet(QStringLiteral("QLabel { color: red }"));
        form_->laPOSConnected->setText(QCoreApplication::translate("TfoKovaPOS", "Disconnected"));
    }
    form_->cxPOSActive->setChecked(record.posActive);
    form_->cxFTPActive->setChecked(record.ftpActive);
    form_->edPOSHost->setText(QString::fromStdString(record.posHost));
    form_->edPOSPort->setText(QString::fromStdString(record.posPort));
    form_->edPOSUsername->setText(QString::fromStdString(record.posUsername));
    form_->edPOSPassword->setText(QString::fromStdString(record.posPassword));
    form_->edFTPHost->setText(QString::fromStdString(record.ftpHost));
    form_->edFTPPort->setText(QString::fromStdString(record.ftpPort));
    form_->edFTPUsername->setText(QString::fromStdString(record.ftpUsername));
    form_->edFTPPassword->setText(QString::fromStdString(record.ftpPassword));
    form_->edFTPPath->setText(QString::fromStdString(record.ftpPath));
}

void TfoKovaPOS::setPortValidators()
{
    form_->edPOSPort->setValidator(new QIntValidator(0, 65535, this));
    form_->edFTPPort->setValidator(new QIntValidator(0, 65535, this));
}

void TfoKovaPOS::setConnectionEnabled(bool enabled)
{
    if (readOnly && enabled) {
        setEnabled(true);
        form_->frPOS->setEnabled(false);
        form_->frFTP->setEnabled(false);
        return;
    }
    setEnabled(enabled);
    form_->frPOS->setEnabled(enabled);
    form_->frFTP->setEnabled(enabled);
}

bool TfoKovaPOS::isPosActive() const
{
    return form_->cxPOSActive->isChecked();
}

bool TfoKovaPOS::isFtpActive() const
{
    return form_->cxFTPActive->isChecked();
}

std::string TfoKovaPOS::getPosHost() const
{
    return posPageText(form_->edPOSHost);
}

std::string TfoKovaPOS::getPosPort() const
{
    return posPageText(form_->edPOSPort);
}

std::string TfoKovaPOS::getPosUsername() const
{
    return posPageText(form_->edPOSUsername);
}

std::string TfoKovaPOS::getPosPassword() const
{
    return posPageText(form_->edPOSPassword);
}

std::string TfoKovaPOS::getFtpHost() const
{
    return posPageText(form_->edFTPHost);
}

std::string TfoKovaPOS::getFtpPort() const
{
    return posPageText(form_->edFTPPort);
}

std::string TfoKovaPOS::getFtpUsername() const
{
    return posPageText(form_->edFTPUsername);
}

std::string TfoKovaPOS::getFtpPassword() const
{
    return posPageText(form_->edFTPPassword);
}

std::string TfoKovaPOS::getFtpPath() const
{
    return posPageText(form_->edFTPPath);
}

QLayout* TfoKovaPOS::pumpSettingsLayout() const
{
    return form_->gridLayout_3;
}

void TfoKovaPOS::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}

void TfoKovaPOS::on_cxPOSActive_clicked()
{
    posPageCall(onPosActiveClicked);
}

void TfoKovaPOS::on_edPOSHost_editingFinished()
{
    posPageCall(onPosHostChanged);
}

void TfoKovaPOS::on_edPOSPort_editingFinished()
{
    posPageCall(onPosPortChanged);
}

void TfoKovaPOS::on_edPOSUsername_editingFinished()
{
    posPageCall(onPosUsernameChanged);
}

void TfoKovaPOS::on_edPOSPassword_editingFinished()
{
    posPageCall(onPosPasswordChanged);
}

void TfoKovaPOS::on_cxFTPActive_clicked()
{
    posPageCall(onFtpActiveClicked);
}

void TfoKovaPOS::on_edFTPHost_editingFinished()
{
    posPageCall(onFtpHostChanged);
}

void TfoKovaPOS::on_edFTPPort_editingFinished()
{
    posPageCall(onFtpPortChanged);
}

void TfoKovaPOS::on_edFTPUsername_editingFinished()
{
    posPageCall(onFtpUsernameChanged);
}

void TfoKovaPOS::on_edFTPPassword_editingFinished()
{
    posPageCall(onFtpPasswordChanged);
}

void TfoKovaPOS::on_edFTPPath_editingFinished()
{
    posPageCall(onFtpPathChanged);
}
