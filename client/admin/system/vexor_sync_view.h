// The strip of the "Client Settings" page that pushes this client's settings to every other client of the
// installation: a title, the "Sync Vexor" button and a warning. The button asks "Are you sure you want to
// sync all Vexor Clients?" and, on Yes, calls onSync; what the synchronisation does is up to the owner.
//
//   VexorSyncView sync;
//   sync.onSync = [&] { admin.notifyUserServer(); };
//
// UI thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class VexorSyncView;
}

class VexorSyncView : public QWidget {
    Q_OBJECT

public:
    explicit VexorSyncView(QWidget* parent = nullptr);
    ~VexorSyncView() override;

    Ui::VexorSyncView& form() const { return *form_; }

    // Called after the operator answered Yes; may be empty.
    std::function<void()> onSync;
    // The question; true for Yes. By default a framed warning box with Yes and No, modal.
    std::function<bool(const QString& text)> confirm;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_btVexorSync_clicked();

private:
    std::unique_ptr<Ui::VexorSyncView> form_;
};
