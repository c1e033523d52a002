// The setup mode's "Plugins" page: the plug-ins installed on the plug-in manager of the login host in a
// table with a check box that switches each on or off, and, for the selected plug-in, one tab per page it
// offers ("Settings": the settings form; "Calendar": the calendar plug-in's screen). While shown it keeps
// the latest 20 notifications of each plug-in for the settings form. A line under the table says "Loading…"
// until the list came, then what failed (the manager not answering, a list, record or settings refused, a
// switch refused) or that no plug-in is installed; it is empty while all went well. CtrlPlugins is its
// change flag and the settings bar's handle on it.
//
//   CtrlPlugins plugins(macroCtrl, settingsFormFactory);
//   plugins.setChangeCallback([&](bool changed) { bar.enableSave(changed); });
//   plugins.addTo(pageArea);
//   plugins.setVisible(true);                // lists the plug-ins
//   plugins.save();                          // settings and calendar; the flag clears once all is accepted
//
// The page owns the one plug-in manager client of the plug-in screens and destroys the settings form, the
// calendar controller and every subscription before it. UI thread only.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "client/plugins/calendar/ctrl_plugin_calendar.h"
#include "client/plugins/calendar/plugin_calendar_macro_ctrl.h"
#include "client/plugins/installed_plugins.h"
#include "client/plugins/page/plugin_settings_form.h"
#include "client/plugins/plugin_api.h"
#include "client/plugins/plugin_config_ctrl.h"
#include "client/widgets/base/custom_widget.h"

class QEvent;
class QHideEvent;
class QLabel;
class QShowEvent;
class Ui_foPlugins;

namespace reflect {
class Plugin;
}

class TfoPlugins : public QCustomWidget {
    Q_OBJECT

public:
    // Makes the settings form over the page's client; null until the form exists: the page then shows no
    // "Settings" tab content and logs that once.
    using SettingsFactory = std::function<std::unique_ptr<ITfoPluginSettings>(kova::PluginApi&, IPluginConfigCtrl&)>;
    static constexpr size_t kNotificationsKept = 20;
    static constexpr int kFailuresShown = 3;

    // Neither is owned; both outlive the page. port: the plug-in manager's HTTPS port.
    TfoPlugins(IPluginConfigCtrl& configCtrl, IPluginCalendarMacroCtrl& macroCtrl, const SettingsFactory& settings,
               uint16_t port = kova::CommandClient::kPort);
    ~TfoPlugins() override;

    // Loads the record and the settings of the plug-in of that table row.
    void requestPluginData(const QModelIndex& index);
    // Rebuilds the tabs for the plug-in's commands: "Settings" first when it has a "settings" command,
    // then "Calendar" for a "calendar" command.
    void createTabs(const reflect::Plugin& plugin);
    // Subscribes to the plug-in notifications (again: the previous subscription is released).
    void subscribe();
    // Saves the settings form and, when open, the calendar; the change flag clears once every post was
    // accepted, else a refusal is shown once and the flag stays set.
    void saveAll();
    // Drops the changes of the settings form and the calendar and clears the change flag.
    void revertAll();

    Ui_foPlugins* form() const { return form_; }
    // The line under the table; hidden while it has nothing to say.
    QLabel* status() const { return status_; }
    InstalledPluginsModel& model() { return model_; }
    CtrlPluginCalendar& calendar() { return *calendar_; }
    kova::PluginApi& api() { return *api_; }
    ITfoPluginSettings* settingsForm() const { return settings_.get(); }
    bool isSubscribedToNotifications() const { return notificationSubscription_ != nullptr; }
    bool isSubscribedToConnection() const { return connectionSubscription_ != nullptr; }

    // "Settings have changed, save these settings?" with Yes and No; the answer (QMessageBox::Yes ...).
    // Replaceable for tests.
    std::function<int()> askSave;
    // Shows that the plug-in manager refused changes. Replaceable for tests.
    std::function<void(const QString& text)> showRefusal;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onCheckBoxChanged(const QModelIndex& topLeft);
    void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void fileNotification(const reflect::Notification& notification);
    void removeTabs();
    void addTab(const std::string& type, QWidget* widget);
    void setPlugins(const InstalledPluginList& list);
    void clearPlugins();
    // The line's whole text; empty hides it.
    void showStatus(const QString& text, bool failure);
    // A failed request's text below the ones shown (the latest kFailuresShown).
    void addFailure(const QString& text);

    IPluginConfigCtrl& configCtrl_;
    Ui_foPlugins* form_;  // Owned; its widgets are the page's children.
    QLabel* status_ = nullptr;  // Owned by the page (child).
    QStringList failures_;
    // Destroyed last of the members, after everything that holds callbacks or subscriptions on it.
    std::unique_ptr<kova::PluginApi> api_;
    std::unique_ptr<ITfoPluginSettings> settings_;
    std::unique_ptr<CtrlPluginCalendar> calendar_;
    InstalledPluginsModel model_;
    // Counts the replacements of the model's records: a settings reply for a record of an older
    // generation finds its record gone.
    int generation_ = 0;
    kova::PluginApi::Subscription connectionSubscription_;
    kova::PluginApi::Subscription notificationSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The page's change flag and the settings bar's handle on the page.
class CtrlPlugins : public IPluginConfigCtrl {
public:
    CtrlPlugins(IPluginCalendarMacroCtrl& macroCtrl, const TfoPlugins::SettingsFactory& settings,
                uint16_t port = kova::CommandClient::kPort);
    ~CtrlPlugins() override;
    CtrlPlugins(const CtrlPlugins&) = delete;
    CtrlPlugins& operator=(const CtrlPlugins&) = delete;

    void setChanged(bool changed) override;
    bool isChanged() const override { return changed_; }
    // Called by setChanged with the new value.
    void setChangeCallback(std::function<void(bool)> callback) { changeCallback_ = std::move(callback); }

    // Adds the page to the container's layout. The controller still owns the page; a container destroyed
    // first takes the page with it, and the controller then deletes nothing.
    void addTo(QWidget* container);
    void setVisible(bool visible);
    void setEnabled(bool enabled);
    void hide();
    void save();
    void revert();

    TfoPlugins& page() { return *page_; }

private:
    bool changed_ = false;
    std::function<void(bool)> changeCallback_;
    std::unique_ptr<TfoPlugins> page_;
    QPointer<TfoPlugins> pageAlive_;
};
