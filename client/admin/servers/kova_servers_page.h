// The servers page of the setup mode: the server list on the left, and the tabs of the selected server
// ("General", "Advanced", "Client settings", "Installed Plavik Countries", "Server Status") on the right. The
// page holds no server state: the servers controller puts the list and the tab views into its frames and
// registers it as a view of its server info list, whose current server enables the tabs and sets the lock
// icon of "Client settings". UI thread only.
#pragma once

#include "client/widgets/base/custom_widget.h"
#include "client/widgets/base/held_view_updates.h"
#include "common/base/models/generic_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QFrame;

namespace Ui {
class foKovaServers;
}

class TfoKovaServers : public QCustomWidget, public GenericView {
    Q_OBJECT

public:
    explicit TfoKovaServers(QWidget* parent = nullptr);
    ~TfoKovaServers() override;
    TfoKovaServers(const TfoKovaServers&) = delete;
    TfoKovaServers& operator=(const TfoKovaServers&) = delete;

    void showFirstTab();
    QFrame* listFrame() const;
    QFrame* generalFrame() const;
    QFrame* advancedFrame() const;
    QFrame* clientSettingsFrame() const;
    QFrame* plavikFrame() const;
    QFrame* serverStatusFrame() const;
    // Over what the current server made of the tabs: what is held for the page is applied first.
    void setTabsEnabled(bool enabled);
    // Appends the country-pack tab when it is missing, or removes it.
    void showPlavikTab(bool show);

    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    Ui::foKovaServers* form() const { return form_.get(); }
    // On, the tabs follow the current server only while the page shows, and catch up when it shows.
    HeldViewUpdates& heldUpdates() { return held_; }
    // While true the page enables no tab.
    bool readOnly = false;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTabsEnabled(bool enabled);

    std::unique_ptr<Ui::foKovaServers> form_;
    // The tab the administrator had while the tabs are disabled (none while they are usable).
    QPointer<QWidget> keptTab_;
    HeldViewUpdates held_{*this, *this};
};
