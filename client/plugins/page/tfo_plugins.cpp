/*
 * Shows the installed plug-ins and opens the selected one's tabs. Showing the page subscribes to
 * connection changes and loads the list; selecting a row asks for the plug-in's record, whose
 * reply builds the tabs and then asks for the settings that fill the form. Each report of a
 * connection renews the notification subscription, which feeds the histories kept in the model's
 * records. Hiding the page undoes all of this. Replies arrive later on the UI thread, so they test
 * the alive_ token first, and a settings reply also tests generation_ because it holds a pointer
 * into the model. CtrlPlugins keeps the change flag that the page reads and clears.
 */
#include "client/plugins/page/tfo_plugins.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>

#include "client/widgets/base/widget_style.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/text/text_conversions.h"
#include "common/http/login/http_current_login.h"
#include "common/system/logger/log_entry.h"

#include "ui_plugins_page.h"

namespace {

// The record travels through the model's role as a void pointer and stays the model's property, so
// the result may be used only until the list is replaced or cleared. Null for an invalid index or
// a role without a pointer.
InstalledPlugin* tfpRecord(const QModelIndex& index)
{
    if (!index.isValid() || index.model() == nullptr) {
        return nullptr;
    }
    const QVariant value = index.data(InstalledPluginsModel::kPluginRole);
    if (!value.canConvert<void*>()) {
        return nullptr;
    }
    return static_cast<InstalledPlugin*>(value.value<void*>());
}

QString tfpManagerHost()
{
    return QString::fromStdString(CurrentLogin::instance().get().host);
}

// What a failed request's code means: 0 no answer at all, 200 an answer without the document asked for,
// any other the HTTP status the manager gave.
QString tfpReason(int code)
{
    if (code == 0) {
        return TfoPlugins::tr("no answer");
    }
    if (code == 200) {
        return TfoPlugins::tr("no readable answer");
    }
    return TfoPlugins::tr("HTTP status %1").arg(code);
}

}  // namespace

// The client is made first, because the settings form and the calendar both receive a reference to
// it. A factory that is missing or returns null leaves settings_ null, which is why later uses of
// it are guarded.
TfoPlugins::TfoPlugins(IPluginConfigCtrl& configCtrl, IPluginCalendarMacroCtrl& macroCtrl,
                       const SettingsFactory& settings, uint16_t port)
    : QCustomWidget(nullptr), configCtrl_(configCtrl), form_(new Ui_foPlugins),
      api_(std::make_unique<kova::PluginApi>(port))
{
    if (settings) {
        settings_ = settings(*api_, configCtrl_);
    }
    if (!settings_) {
        Warning entry(0);
        entry.cmd("TfoPlugins").message("the plug-in settings form is not available; the Settings tab stays empty");
    }
    calendar_ = std::make_unique<CtrlPluginCalendar>(*api_, configCtrl_, macroCtrl);
    askSave = [] {
        QCustomMessageBox box(QMessageBox::Warning, QString(),
                              QObject::tr("Settings have changed, save these settings?"),
                              QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
        return box.exec();
    };
    showRefusal = [](const QString& text) { QCustomMessageBox::warning(QString(), text); };

    form_->setupUi(this);
    form_->tabs->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("pluginsStatus"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->hide();
    form_->gridLayout->addWidget(status_, 1, 0);
    form_->installedPlugins->setModel(&model_);
    // Every dataChanged of the model counts as a switched check box and sends a request, so the
    // model must not emit it for changes that come from the manager.
    connect(
        &model_, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex&, const QVector<int>&) { onCheckBoxChanged(topLeft); });
    // The selection model exists only once setModel has run; setting another model later would
    // bring a new selection model without this connection.
    connect(
        form_->installedPlugins->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current, const QModelIndex& previous) { onCurrentRowChanged(current, previous); });
    form_->installedPlugins->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft);
    form_->installedPlugins->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

TfoPlugins::~TfoPlugins()
{
    // From here on the weak tokens held by the callbacks are expired, so nothing that still
    // arrives during the teardown touches the page.
    alive_.reset();
    // The pages of the tabs would take the calendar's view and the settings form with them.
    removeTabs();
    // The handles go before api_, so that releasing them still removes the subscribers and ends
    // the push channel in the regular way.
    notificationSubscription_.reset();
    connectionSubscription_.reset();
    // model_ is a member and is destroyed before the base class deletes the child widgets, so the
    // table has to let go of it here.
    form_->installedPlugins->setModel(nullptr);
    calendar_.reset();
    settings_.reset();
    api_.reset();
    delete form_;
}

void TfoPlugins::setPlugins(const InstalledPluginList& list)
{
    // Counted before the records are replaced: a settings reply still under way holds a pointer to
    // an old record and recognises by the number that it must not use it.
    ++generation_;
    model_.setPlugins(list);
}

void TfoPlugins::clearPlugins()
{
    ++generation_;
    model_.clear();
}

// Replaces the whole line. A failure also starts the failure list, so that a later addFailure puts
// its text below this one; an ordinary text such as the loading note is not kept and disappears
// with the first failure.
void TfoPlugins::showStatus(const QString& text, bool failure)
{
    failures_.clear();
    if (failure) {
        failures_.push_back(text);
    }
    status_->setText(text);
    setStyleProperty(status_, "level", failure ? QStringLiteral("error") : QStringLiteral("info"));
    status_->setVisible(!text.isEmpty());
}

// A text already shown moves to the end instead of appearing twice. With three shown, A, B, C
// followed by A again gives B, C, A; a further D drops the oldest and leaves C, A, D.
void TfoPlugins::addFailure(const QString& text)
{
    // One request's failure does not hide another's that came just before (a switch and the record after it).
    failures_.removeAll(text);
    failures_.push_back(text);
    while (failures_.size() > kFailuresShown) {
        failures_.pop_front();
    }
    status_->setText(failures_.join(QLatin1Char('\n')));
    setStyleProperty(status_, "level", QStringLiteral("error"));
    status_->show();
}

// The form is enabled only while the push channel is connected, and each connected report
// subscribes to the notifications anew. The list request runs independently of that, and its reply
// replaces the loading text: an empty list is an ordinary message, a failed request an error.
void TfoPlugins::showEvent(QShowEvent* event)
{
    QCustomWidget::showEvent(event);
    std::weak_ptr<bool> alive = alive_;
    connectionSubscription_ = api_->subscribeConnection([this, alive](bool connected) {
        if (alive.expired()) {
            return;
        }
        if (settings_) {
            settings_->widget()->setEnabled(connected);
        }
        if (connected) {
            subscribe();
        }
    });
    showStatus(tr("Loading…"), false);
    api_->getInstalledPlugins(
        [this, alive](const InstalledPluginList& list) {
            if (alive.expired()) {
                return;
            }
            setPlugins(list);
            showStatus(list.installedplugins.empty()
                           ? tr("No plug-in is installed on the plug-in manager of %1.").arg(tfpManagerHost())
                           : QString(),
                       false);
        },
        [this, alive](int code) {
            if (alive.expired()) {
                return;
            }
            // Code 0 means that nobody answered, so the text names the port and asks to check the
            // manager; with any other code the manager did answer and the reason is given instead.
            showStatus(code == 0 ? tr("The plug-in manager of %1 does not answer on port %2. Check that it runs, "
                                      "then open this page again.")
                                       .arg(tfpManagerHost())
                                       .arg(kova::CommandClient::kPort)
                                 : tr("The plug-in manager of %1 did not give the list of plug-ins (%2). Open this "
                                      "page again to retry.")
                                       .arg(tfpManagerHost(), tfpReason(code)),
                       true);
        });
}

void TfoPlugins::subscribe()
{
    std::weak_ptr<bool> alive = alive_;
    // The new subscription is made before the assignment releases the old handle. The client
    // therefore never sees its last notification subscriber leave, which would close the push
    // channel that has just connected.
    notificationSubscription_ = api_->subscribeNotifications([this, alive](const reflect::Notification& notification) {
        if (!alive.expired()) {
            fileNotification(notification);
        }
    });
}

// Adds the notification to each record whose name matches the sender; one from an unknown sender
// is dropped. The history runs from oldest to newest: with 20 kept, the 21st removes the first
// entry. requestPluginData hands it to the form.
void TfoPlugins::fileNotification(const reflect::Notification& notification)
{
    for (int row = 0; row < model_.rowCount(); ++row) {
        InstalledPlugin* plugin = tfpRecord(model_.index(row, 0));
        if (plugin == nullptr || !kova::sameText(plugin->name, notification.sender)) {
            continue;
        }
        auto& history = plugin->notifications;
        while (history.size() >= kNotificationsKept) {
            history.erase(history.begin());
        }
        history.push_back(notification);
    }
}

// The order matters: the form forgets its current plug-in before clearPlugins destroys the record
// it points to, and removeTabs takes the form and the calendar's view out of the pages before
// these are deleted.
void TfoPlugins::hideEvent(QHideEvent* event)
{
    notificationSubscription_.reset();
    connectionSubscription_.reset();
    if (settings_) {
        settings_->setCurrentPlugin(nullptr);
    }
    clearPlugins();
    showStatus(QString(), false);
    if (settings_) {
        settings_->clear();
    }
    calendar_->setActive(false);
    removeTabs();
    form_->tabs->hide();
    QCustomWidget::hideEvent(event);
}

void TfoPlugins::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
}

// Asks only when a valid row is left, so the first selection after loading raises no question. The
// client works through its requests in the order they were made, so what is saved or read again
// here goes out before the record of the new row is requested.
void TfoPlugins::onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (previous.isValid() && previous.row() >= 0 && previous.column() >= 0 && previous.model() != nullptr &&
        configCtrl_.isChanged()) {
        if (askSave() == QMessageBox::Yes) {
            if (settings_) {
                settings_->save(nullptr);
            }
            if (calendar_->isActive()) {
                calendar_->save();
            }
        } else {
            if (settings_) {
                settings_->revert();
            }
            if (calendar_->isActive()) {
                calendar_->revert();
            }
        }
        configCtrl_.setChanged(false);
    }
    requestPluginData(current);
}

// The model already holds the new state when this runs, so plugin->enabled is the state to ask
// for. Name and state are copied because the record may be gone by the time a refusal arrives.
void TfoPlugins::onCheckBoxChanged(const QModelIndex& topLeft)
{
    InstalledPlugin* plugin = tfpRecord(topLeft);
    if (plugin == nullptr) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const QString name = QString::fromStdString(plugin->name);
    const bool enable = plugin->enabled;
    // A refused switch reloads the list, so that the check box shows the manager's state again.
    api_->enablePlugin(plugin->enabled, plugin->id, [this, alive, name, enable](int code) {
        if (alive.expired()) {
            return;
        }
        addFailure((enable ? tr("The plug-in manager did not switch \"%1\" on (%2).")
                           : tr("The plug-in manager did not switch \"%1\" off (%2)."))
                       .arg(name, tfpReason(code)));
        api_->getInstalledPlugins([this, alive](const InstalledPluginList& list) {
            if (!alive.expired()) {
                setPlugins(list);
            }
        });
    });
    // Queued behind the switch, so the record is read only after the manager has answered that
    // request.
    requestPluginData(topLeft);
}

// Works in two steps: the record's reply builds the tabs and supplies the settings path, and the
// settings reply fills the form. The raw record pointer is carried through both and used only in
// the second, after the generation check.
void TfoPlugins::requestPluginData(const QModelIndex& index)
{
    InstalledPlugin* plugin = tfpRecord(index);
    if (plugin == nullptr) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const int generation = generation_;
    const QString shownName = QString::fromStdString(plugin->name);
    api_->getPlugin(
        plugin->id,
        [this, alive, plugin, generation](const reflect::PluginResult& result) {
            if (alive.expired()) {
                return;
            }
            createTabs(result.plugin);
            const std::string name = result.plugin.name;
            // The settings are asked for in any case; only a plug-in with a settings page misses them.
            const bool hasSettings =
                std::any_of(result.plugin.commandlist.begin(), result.plugin.commandlist.end(),
                            [](const reflect::Command& command) { return command.type == "settings"; });
            api_->getPluginSettings(
                result.plugin.settingspath,
                [this, alive, plugin, generation, name](const reflect::PluginSettings& settings) {
                    if (alive.expired() || generation != generation_) {
                        return;  // the record went with the list it belonged to
                    }
                    if (settings_) {
                        // The plug-in comes first, then its tree, then the history:
                        // setNotifications fills the notification lists that setSettings has just
                        // built.
                        settings_->setCurrentPlugin(plugin);
                        settings_->setSettings(name, settings);
                        settings_->setNotifications(plugin->notifications);
                    }
                },
                [this, alive, name, hasSettings](int code) {
                    if (!alive.expired() && hasSettings) {
                        addFailure(tr("The plug-in manager did not give the settings of \"%1\" (%2).")
                                       .arg(QString::fromStdString(name), tfpReason(code)));
                    }
                });
        },
        [this, alive, shownName](int code) {
            if (alive.expired()) {
                return;
            }
            // Without a record, the tabs of the plug-in selected before would otherwise stay on
            // screen beside the new selection.
            removeTabs();
            form_->tabs->hide();
            addFailure(
                tr("The plug-in manager did not give the record of \"%1\" (%2).").arg(shownName, tfpReason(code)));
        });
}

void TfoPlugins::removeTabs()
{
    QTabWidget* tabs = form_->tabs;
    // The settings form and the calendar's view belong to their owners, not to the tab pages.
    if (settings_ && settings_->widget()->parentWidget() != nullptr) {
        settings_->widget()->setParent(nullptr);
    }
    if (calendar_ && calendar_->view().parentWidget() != nullptr) {
        calendar_->view().setParent(nullptr);
    }
    // QTabWidget::removeTab only takes the page out, so each page is deleted here, together with
    // whatever is still inside it.
    while (tabs->count() > 0) {
        QWidget* page = tabs->widget(0);
        tabs->removeTab(0);
        delete page;
    }
}

// Only a first letter from a to z is raised, whatever the locale: "settings" becomes "Settings". A
// null widget gives an empty page.
void TfoPlugins::addTab(const std::string& type, QWidget* widget)
{
    std::string title = type;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    }
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    if (widget != nullptr) {
        layout->addWidget(widget);
    }
    form_->tabs->addTab(page, QString::fromStdString(title));
}

void TfoPlugins::createTabs(const reflect::Plugin& plugin)
{
    // The calendar becomes active again only if the command list asks for it; saving and reverting
    // go by this state.
    calendar_->setActive(false);
    QTabWidget* tabs = form_->tabs;
    tabs->setUpdatesEnabled(false);
    removeTabs();
    tabs->hide();
    // Two passes fix the tab order whatever the order of the commands: "calendar" before
    // "settings" still gives Settings, then Calendar. The break in each pass allows one tab per
    // type even if a command is repeated.
    for (const reflect::Command& command : plugin.commandlist) {
        if (command.type == "settings") {
            addTab(command.type, settings_ ? settings_->widget() : nullptr);
            if (settings_) {
                // Taking a widget out of its parent hides it, so the form must be shown explicitly
                // after removeTabs has detached it.
                settings_->widget()->show();
            }
            break;
        }
    }
    for (const reflect::Command& command : plugin.commandlist) {
        if (command.type == "calendar") {
            addTab(command.type, &calendar_->view());
            calendar_->setActive(true);
            break;
        }
    }
    tabs->show();
    tabs->setCurrentIndex(0);
    tabs->setUpdatesEnabled(true);
}

void TfoPlugins::saveAll()
{
    // Two answers to wait for: the settings groups and the calendar posts.
    struct Outcome {
        int pending = 0;
        bool accepted = true;
    };
    auto outcome = std::make_shared<Outcome>();
    std::weak_ptr<bool> alive = alive_;
    auto finished = [this, alive, outcome](bool accepted) {
        outcome->accepted = outcome->accepted && accepted;
        if (--outcome->pending > 0 || alive.expired()) {
            return;
        }
        if (outcome->accepted) {
            configCtrl_.setChanged(false);
        } else {
            showRefusal(tr("The plug-in manager refused some of the changes; they are kept for the next save."));
        }
    };
    // The extra 1 stands for this function itself and is taken off by the last line. With neither
    // a form nor an active calendar the count is 1, and that last call alone finishes the save.
    // With both it starts at 3, so a part that answers at once cannot end the save early. One
    // refusal is enough for the message, which appears once.
    outcome->pending = (settings_ ? 1 : 0) + (calendar_->isActive() ? 1 : 0) + 1;
    if (settings_) {
        settings_->save(finished);
    }
    if (calendar_->isActive()) {
        calendar_->save(finished);
    }
    finished(true);
}

void TfoPlugins::revertAll()
{
    if (settings_) {
        settings_->revert();
    }
    if (calendar_->isActive()) {
        calendar_->revert();
    }
    configCtrl_.setChanged(false);
}

// The page receives this object while it is still being built. changed_ and changeCallback_ are
// declared before page_ and therefore ready if the page already uses the flag.
CtrlPlugins::CtrlPlugins(IPluginCalendarMacroCtrl& macroCtrl, const TfoPlugins::SettingsFactory& settings,
                         uint16_t port)
    : page_(std::make_unique<TfoPlugins>(*this, macroCtrl, settings, port)), pageAlive_(page_.get())
{
}

CtrlPlugins::~CtrlPlugins()
{
    if (pageAlive_.isNull()) {
        (void)page_.release();  // its container deleted it
        return;
    }
    page_.reset();
}

void CtrlPlugins::setChanged(bool changed)
{
    // Stored before the callback runs, so a callback that asks isChanged sees the new value. It is
    // called on every set, even when the value stays the same.
    changed_ = changed;
    if (changeCallback_) {
        changeCallback_(changed);
    }
}

void CtrlPlugins::addTo(QWidget* container)
{
    // Adding the page to a layout makes the container its Qt parent, which may then delete it;
    // pageAlive_ notices that. Without a layout nothing happens.
    if (container != nullptr && container->layout() != nullptr) {
        container->layout()->addWidget(page_.get());
    }
}

// The list is loaded by showEvent, which Qt sends only once the page really appears; inside a
// hidden container that is when the container is shown.
void CtrlPlugins::setVisible(bool visible)
{
    page_->setVisible(visible);
}

void CtrlPlugins::setEnabled(bool enabled)
{
    page_->setEnabled(enabled);
}

void CtrlPlugins::hide()
{
    page_->hide();
}

void CtrlPlugins::save()
{
    page_->saveAll();
}

void CtrlPlugins::revert()
{
    page_->revertAll();
}
