// The client settings page for dual login and the automatic logout after inactivity. It edits the client
// options directly and saves the options file on every change; the login and the inactivity check read
// the options when they need them, so a change takes effect without a restart. UI thread only.
//
//   auto* page = new SystemTabDualLoginView(frameWidget);   // the environment's options
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class SystemTabDualLoginView;
}

namespace vms_common::kova_core {
class OptionsInterface;
}

class SystemTabDualLoginView : public QWidget {
    Q_OBJECT

public:
    // options: not owned, outlives the page; null takes the client environment's options.
    explicit SystemTabDualLoginView(QWidget* parent = nullptr,
                                    vms_common::kova_core::OptionsInterface* options = nullptr);
    ~SystemTabDualLoginView() override;

    Ui::SystemTabDualLoginView& form() const { return *form_; }

protected:
    // Dual login cannot be switched while single sign-on is on; re-checked at every show.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_cxDualLogin_clicked();
    void on_cxAutoLogout_clicked();
    void on_sbLogoutInterval_editingFinished();

private:
    std::unique_ptr<Ui::SystemTabDualLoginView> form_;
    vms_common::kova_core::OptionsInterface& options_;  // Not owned.
    bool autoLogout_ = false;
};
