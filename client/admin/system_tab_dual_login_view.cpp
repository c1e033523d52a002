#include "client/admin/system_tab_dual_login_view.h"

#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"

#include "ui_system_tab_dual_login_view.h"

#include <QEvent>

using vms_common::kova_core::OptionsInterface;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

namespace {

OptionsInterface& dualLoginOptions(OptionsInterface* options)
{
    return options != nullptr ? *options : ClientEnvironment::instance().options;
}

void saveDualLoginOptions(OptionsInterface& options)
{
    if (!options.save()) {
        vms_common::logger::Logger::instance().warningf("%s", "the client options could not be saved");
    }
}

}  // namespace

SystemTabDualLoginView::SystemTabDualLoginView(QWidget* parent, OptionsInterface* options)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabDualLoginView>()), options_(dualLoginOptions(options))
{
    form_->setupUi(this);
    autoLogout_ = options_.getBool(ClientOption::EnableAutoLogout);
    form_->cxDualLogin->setChecked(options_.getBool(ClientOption::EnableDualLogin));
    form_->cxAutoLogout->setChecked(autoLogout_);
    form_->sbLogoutInterval->setValue(options_.getInt(ClientOption::AutoLogoutInterval));
}

SystemTabDualLoginView::~SystemTabDualLoginView() = default;

void SystemTabDualLoginView::showEvent(QShowEvent* event)
{
    form_->cxDualLogin->setEnabled(!options_.getBool(ClientOption::EnableSSO));
    QWidget::showEvent(event);
}

void SystemTabDualLoginView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void SystemTabDualLoginView::on_cxDualLogin_clicked()
{
    const bool on = form_->cxDualLogin->isChecked();
    options_.setBool(ClientOption::EnableDualLogin, on);
    // An automatic administrator login would skip the second user.
    if (on) {
        options_.setBool(ClientOption::AutoAdminLogon, false);
    }
    saveDualLoginOptions(options_);
}

void SystemTabDualLoginView::on_cxAutoLogout_clicked()
{
    autoLogout_ = form_->cxAutoLogout->isChecked();
    options_.setBool(ClientOption::EnableAutoLogout, autoLogout_);
    saveDualLoginOptions(options_);
}

void SystemTabDualLoginView::on_sbLogoutInterval_editingFinished()
{
    options_.setInt(ClientOption::AutoLogoutInterval, form_->sbLogoutInterval->value());
    saveDualLoginOptions(options_);
    // The option keeps its own range: the box shows what was stored.
    form_->sbLogoutInterval->setValue(options_.getInt(ClientOption::AutoLogoutInterval));
}
