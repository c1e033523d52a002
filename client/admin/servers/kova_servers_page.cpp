#include "client/admin/servers/kova_servers_page.h"

#include "common/model/server/server_info_list.h"
#include "ui_kova_servers_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QSizePolicy>
#include <QTabWidget>

TfoKovaServers::TfoKovaServers(QWidget* parent) : QCustomWidget(parent), form_(std::make_unique<Ui::foKovaServers>())
{
    form_->setupUi(this);
    // Hidden without a selected server, the tabs keep their place: the list stays where it was.
    QSizePolicy policy = form_->tabWidget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    form_->tabWidget->setSizePolicy(policy);
}

TfoKovaServers::~TfoKovaServers() = default;

void TfoKovaServers::showFirstTab()
{
    form_->tabWidget->setCurrentIndex(0);
    keptTab_ = form_->tabWidget->currentWidget();
}

QFrame* TfoKovaServers::listFrame() const
{
    return form_->listWidgetBorder;
}

QFrame* TfoKovaServers::generalFrame() const
{
    return form_->frGeneral;
}

QFrame* TfoKovaServers::advancedFrame() const
{
    return form_->frAdvanced;
}

QFrame* TfoKovaServers::clientSettingsFrame() const
{
    return form_->frClientSettings;
}

QFrame* TfoKovaServers::plavikFrame() const
{
    return form_->frPlavikCountries;
}

QFrame* TfoKovaServers::serverStatusFrame() const
{
    return form_->frServerStatus;
}

void TfoKovaServers::setTabsEnabled(bool enabled)
{
    held_.release();
    applyTabsEnabled(enabled);
}

void TfoKovaServers::applyTabsEnabled(bool enabled)
{
    // A disabled current tab makes the tab bar move on to the next enabled one (the country tab, added
    // enabled while the server still connects): the administrator's tab is kept and shown again.
    QTabWidget* tabs = form_->tabWidget;
    if (keptTab_.isNull() || tabs->indexOf(keptTab_) < 0) {
        keptTab_ = tabs->currentWidget();
    }
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setTabEnabled(index, enabled);
    }
    if (!keptTab_.isNull() && tabs->indexOf(keptTab_) >= 0) {
        tabs->setCurrentWidget(keptTab_);
    }
    if (enabled) {
        keptTab_.clear();
    }
}

void TfoKovaServers::showPlavikTab(bool show)
{
    const int index = form_->tabWidget->indexOf(form_->tabInstalledPlavik);
    if (show && index < 0) {
        form_->tabWidget->addTab(form_->tabInstalledPlavik,
                                 QCoreApplication::translate("TfoKovaServers", "Installed Plavik Countries"));
    } else if (!show && index >= 0) {
        form_->tabWidget->removeTab(index);
    }
}

void TfoKovaServers::update(const GenericModel* /*model*/)
{
    // Only the current server matters to the page, and the info list reports it per item.
}

void TfoKovaServers::update(const GenericModel* model, int code)
{
    if (held_.hold(model, code)) {
        return;
    }
    const auto* infos = dynamic_cast<const vms_common::kova_core::TKovaServerInfoList*>(model);
    if (infos == nullptr) {
        return;
    }
    const vms_common::kova_core::KovaServerInfo* current = infos->current;
    showPlavikTab(current != nullptr);
    const bool usable = current != nullptr && current->connected && !current->restarting && current->authenticated;
    applyTabsEnabled(usable && !readOnly);
    // Without a selected server there are no details to show: the tabs would keep the last server's.
    form_->tabWidget->setVisible(current != nullptr);
    if (current == nullptr) {
        return;
    }
    const int clientSettings = form_->tabWidget->indexOf(form_->tabClientSettings);
    if (current->connected && !current->authenticated) {
        // The operator logs in to the server on this tab.
        form_->tabWidget->setTabEnabled(clientSettings, !readOnly);
        form_->tabWidget->setTabIcon(clientSettings, QIcon(":/images/LockedRed.png"));
    } else {
        form_->tabWidget->setTabIcon(clientSettings, QIcon());
    }
}

void TfoKovaServers::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QCustomWidget::changeEvent(event);
}
