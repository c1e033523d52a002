#include "client/plugins/page/tfo_plugin_settings.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include "client/plugins/page/plugin_option_model.h"
#include "client/setup/delegates/device_combo_box_delegate.h"
#include "client/views/devices/sensit_bay_model.h"
#include "client/views/plugins/notification_model.h"
#include "client/widgets/controls/custom_label.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/log_entry.h"

#include "ui_plugin_settings_form.h"

namespace {

using OptionListModel = vms_common::data_dict::SingleColumnModel<reflect::PluginSettingOption>;

QString tpsText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A label that shows what a plug-in sent as it is, never as rich text.
QLabel* tpsPlainLabel(const std::string& text)
{
    auto* label = new QLabel(tpsText(text));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Checked only for the plug-in manager's exact true words ("yes" or "TRUE" are not among them).
bool tpsChecked(const std::string& value)
{
    return value == "true" || value == "1" || value == "-1" || value == "t" || value == "on";
}

void tpsCommonProperties(QWidget* field, const reflect::PluginSetting& setting)
{
    field->setObjectName(tpsText(setting.name));
    field->setProperty("id", setting.id_);
    field->setEnabled(setting.enable);
}

}  // namespace

TfoPluginSettings::TfoPluginSettings(kova::PluginApi& api, IPluginConfigCtrl& configCtrl)
    : QCustomWidget(nullptr), form_(new Ui_foPluginSettings), api_(api), configCtrl_(configCtrl),
      groupModel_("name", "name")
{
    askSave = [] {
        QCustomMessageBox box(QMessageBox::Warning, QString(),
                              QObject::tr("Settings have changed, save these settings?"),
                              QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
        return box.exec();
    };
    form_->setupUi(this);
    form_->lbGroupList->setModel(&groupModel_);
    connect(form_->lbGroupList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onGroupChanged(current); });
}

TfoPluginSettings::~TfoPluginSettings()
{
    alive_.reset();
    clear();
    listModels_.clear();
    form_->lbGroupList->setModel(nullptr);
    delete form_;
}

void TfoPluginSettings::setCurrentPlugin(InstalledPlugin* plugin)
{
    currentPlugin_ = plugin;
}

void TfoPluginSettings::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    devices_ = devices;
    for (auto& [key, table] : bayTables_) {
        table.delegate->setDeviceList(devices_);
        table.model->setDeviceList(devices_);
    }
}

void TfoPluginSettings::setSettings(const std::string& pluginName, const reflect::PluginSettings& settings)
{
    // The option tables point into the stored tree: they go before the tree is replaced.
    clearTree();
    listModels_.clear();
    pluginName_ = pluginName;
    settings_ = settings;
    if (!settings_.groups.empty()) {
        groupModel_.setItems(settings_.groups);
        for (reflect::PluginSettingsGroup& group : settings_.groups) {
            auto* container = new QWidget;
            container->setObjectName("settingContainer");
            container->setProperty("groupId", group.id);
            auto* layout = new QFormLayout(container);
            layout->setLabelAlignment(Qt::AlignRight);
            container->hide();
            form_->layout->addWidget(container);
            for (reflect::PluginSettingsSubgroup& subgroup : group.subgroups) {
                layout->addRow(tpsPlainLabel(subgroup.name));
                layout->addRow(new QWidget);
                addSettings(layout, group, subgroup);
                layout->addRow(new QWidget);
            }
        }
    }
    form_->lbGroupList->setCurrentIndex(groupModel_.index(0, 0));
    if (notificationLists_.empty()) {
        subscription_.reset();
    }
}

void TfoPluginSettings::onGroupChanged(const QModelIndex& current)
{
    const QVariant value = current.data(vms_common::data_dict::kSingleColumnRecordRole);
    const auto* group = static_cast<const reflect::PluginSettingsGroup*>(value.value<void*>());
    if (group == nullptr) {
        return;
    }
    for (int i = 0; i < form_->layout->count(); ++i) {
        QWidget* widget = form_->layout->itemAt(i)->widget();
        if (widget != nullptr) {
            widget->setVisible(widget->property("groupId").toInt() == group->id);
        }
    }
}

void TfoPluginSettings::clear()
{
    clearTree();
    subscription_.reset();
}

void TfoPluginSettings::clearTree()
{
    statusLabel_ = nullptr;
    pending_.groups.clear();
    optionModels_.clear();
    for (NotificationList& list : notificationLists_) {
        if (list.view) {
            list.view->setModel(nullptr);
        }
    }
    notificationLists_.clear();
    for (auto& [key, table] : bayTables_) {
        table.model->clear();
    }
    // The views go with their containers below; they must not outlive their models' detachment.
    while (QLayoutItem* item = form_->layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        }
        delete item;
    }
    bayTables_.clear();
    buttons_.clear();
    groupModel_.clear();
    form_->lbGroupList->clearSpans();
}

void TfoPluginSettings::record(int groupId, const std::string& name, const std::string& value)
{
    pending_.set(groupId, name, value);
    configCtrl_.setChanged(true);
}

void TfoPluginSettings::save(SaveDone done)
{
    const std::string path = kova::pluginPath(pluginName_, "updatesettings");
    Info(0).cmd(path).message("saving settings");
    if (pending_.groups.empty()) {
        if (done) {
            done(true);
        }
        return;
    }
    struct Outcome {
        size_t unanswered = 0;
        bool accepted = true;
        SaveDone done;
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->unanswered = pending_.groups.size();
    outcome->done = std::move(done);
    // What was sent per group: an answer removes a group's changes only when no edit came after the send.
    auto sent = std::make_shared<std::map<int, std::map<std::string, std::string>>>(pending_.groups);
    std::weak_ptr<bool> alive = alive_;
    auto answered = [outcome](bool accepted) {
        outcome->accepted = outcome->accepted && accepted;
        if (--outcome->unanswered == 0 && outcome->done) {
            outcome->done(outcome->accepted);
        }
    };
    api_.postPluginSettingsUpdate(
        path, pending_,
        [this, alive, sent, answered](int groupId) {
            if (alive.expired()) {
                return;
            }
            const auto it = pending_.groups.find(groupId);
            if (it != pending_.groups.end() && it->second == (*sent)[groupId]) {
                pending_.groups.erase(it);
                if (pending_.groups.empty()) {
                    configCtrl_.setChanged(false);
                }
            }
            answered(true);
        },
        [alive, path, answered](int groupId) {
            if (alive.expired()) {
                return;
            }
            Error(0).cmd(path).add("groupId", groupId).message("the plug-in manager refused the group's settings");
            answered(false);
        });
}

void TfoPluginSettings::revert()
{
    reloadSettings(true);
}

void TfoPluginSettings::reloadSettings(bool clearFlag)
{
    std::weak_ptr<bool> alive = alive_;
    const std::string name = pluginName_;
    api_.getPluginSettings(kova::pluginPath(name, "getsettings"),
                           [this, alive, name, clearFlag](const reflect::PluginSettings& settings) {
                               if (alive.expired() || name != pluginName_) {
                                   return;  // another plug-in was shown meanwhile
                               }
                               setSettings(name, settings);
                               refillFromCurrentPlugin();
                               if (clearFlag) {
                                   configCtrl_.setChanged(false);
                               }
                           });
}

void TfoPluginSettings::refillFromCurrentPlugin()
{
    if (currentPlugin_ != nullptr) {
        setNotifications(currentPlugin_->notifications);
    }
}

void TfoPluginSettings::setNotifications(const std::vector<reflect::Notification>& notifications)
{
    for (NotificationList& list : notificationLists_) {
        list.model->clear();
        if (!list.view) {
            continue;
        }
        for (const reflect::Notification& notification : notifications) {
            list.model->addNotification(notification);
        }
    }
}

void TfoPluginSettings::setNotificationMsg(const reflect::Notification& notification)
{
    if (notificationLists_.empty() || !kova::sameText(notification.sender, pluginName_)) {
        return;  // no notification setting, or another plug-in's notification
    }
    if (notification.type == "status") {
        setStatus(notification);
    } else if (notification.type == "enable") {
        enableButton(notification);
    } else {
        if (notification.type == "Reload") {
            std::weak_ptr<bool> alive = alive_;
            const bool ask = !pending_.groups.empty();
            const bool saveFirst = ask && askSave() == QMessageBox::Yes;
            if (alive.expired()) {
                return;  // the form went during the prompt
            }
            if (saveFirst) {
                // The changes go out before the tree is read again; the reload then shows their result.
                save([this, alive](bool) {
                    if (!alive.expired()) {
                        reloadSettings(false);
                    }
                });
            } else {
                // Pending changes the operator chose to drop go with the reload: the flag goes with them.
                reloadSettings(ask);
            }
        }
        for (NotificationList& list : notificationLists_) {
            if (list.view) {
                list.model->addNotification(notification);
            }
        }
    }
}

void TfoPluginSettings::setStatus(const reflect::Notification& notification)
{
    if (statusLabel_ == nullptr) {
        return;
    }
    statusLabel_->setText(tpsText(notification.message));
    const QString color = tpsText(notification.color);
    // Only a colour the style sheet can hold: anything else would be pasted into it.
    statusLabel_->setColor(!color.isEmpty() && QColor::isValidColor(color) ? QColor(color).name()
                                                                           : QString(kDefaultStatusColor));
}

void TfoPluginSettings::enableButton(const reflect::Notification& notification)
{
    const QString name = tpsText(notification.message);
    for (const QPointer<QPushButton>& button : buttons_) {
        if (button && button->objectName() == name) {
            button->setEnabled(notification.value == 1);
            return;
        }
    }
}

void TfoPluginSettings::addSettings(QFormLayout* layout, const reflect::PluginSettingsGroup& group,
                                    reflect::PluginSettingsSubgroup& subgroup)
{
    for (reflect::PluginSetting& setting : subgroup.settings) {
        if (!setting.show) {
            continue;
        }
        QLabel* label = tpsPlainLabel(translator_.translate("plugin", setting.name));
        const std::string& type = setting.type;
        if (!setting.optionlist.empty() && type != "list") {
            addComboBox(layout, label, group, setting);
        } else if (type == "string" || type == "integer" || type == "password") {
            addLineEdit(layout, label, group, setting);
        } else if (type == "boolean") {
            addCheckBox(layout, label, group, setting);
        } else if (type == "info") {
            QLabel* field = tpsPlainLabel(setting.value);
            tpsCommonProperties(field, setting);
            layout->addRow(label, field);
        } else if (type == "status") {
            auto* field = new QCustomLabel;
            field->setTextFormat(Qt::PlainText);
            field->setText(tpsText(setting.value));
            tpsCommonProperties(field, setting);
            statusLabel_ = field;
            layout->addRow(label, field);
        } else if (type == "notification") {
            addNotificationList(layout, label, setting);
        } else if (type == "list") {
            addOptionTable(layout, label, group, setting);
        } else if (type == "button") {
            delete label;
            addButton(layout, setting);
        } else if (type == "sensitbay") {
            delete label;
            addBay(layout, group, subgroup, setting);
        } else {
            delete label;  // a kind this form does not know: no row, never sent
        }
    }
    // Tables show all their rows: as high as their rows plus the scroll bar.
    for (int row = 0; row < layout->rowCount(); ++row) {
        for (const QFormLayout::ItemRole role : {QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
            QLayoutItem* item = layout->itemAt(row, role);
            auto* table = item != nullptr ? qobject_cast<QTableView*>(item->widget()) : nullptr;
            if (table == nullptr) {
                continue;
            }
            int height = table->verticalScrollBar()->height();
            for (int section = 0; section < table->verticalHeader()->count(); ++section) {
                height += table->verticalHeader()->sectionSize(section);
            }
            table->setMinimumHeight(height);
        }
    }
}

void TfoPluginSettings::addComboBox(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                                    const reflect::PluginSetting& setting)
{
    auto* box = new QComboBox;
    tpsCommonProperties(box, setting);
    box->setModelColumn(0);
    auto model = std::make_shared<OptionListModel>("value", "description");
    optionModels_.push_back(model);
    model->setItems(setting.optionlist);
    box->setModel(model.get());
    box->setCurrentIndex(
        box->findData(tpsText(setting.value), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    const int groupId = group.id;
    const std::string name = setting.name;
    connect(box, &QComboBox::currentTextChanged, this, [this, box, groupId, name, model](const QString&) {
        record(groupId, name, box->currentData(Qt::UserRole).toString().toStdString());
    });
    layout->addRow(label, box);
}

void TfoPluginSettings::addLineEdit(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                                    const reflect::PluginSetting& setting)
{
    auto* edit = new QLineEdit;
    tpsCommonProperties(edit, setting);
    edit->setText(tpsText(setting.value));
    if (setting.type == "password") {
        edit->setEchoMode(QLineEdit::Password);
    } else if (setting.type == "integer") {
        edit->setValidator(new QIntValidator(setting.min, setting.max, edit));
    }
    const int groupId = group.id;
    const std::string name = setting.name;
    connect(edit, &QLineEdit::textChanged, this,
            [this, groupId, name](const QString& text) { record(groupId, name, text.toStdString()); });
    layout->addRow(label, edit);
}

void TfoPluginSettings::addCheckBox(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                                    const reflect::PluginSetting& setting)
{
    auto* box = new QCheckBox;
    tpsCommonProperties(box, setting);
    box->setChecked(tpsChecked(setting.value));
    const int groupId = group.id;
    const std::string name = setting.name;
    connect(box, &QCheckBox::clicked, this,
            [this, groupId, name](bool checked) { record(groupId, name, checked ? "on" : "off"); });
    layout->addRow(label, box);
}

void TfoPluginSettings::addNotificationList(QFormLayout* layout, QWidget* label, const reflect::PluginSetting& setting)
{
    auto* view = new QListView;
    tpsCommonProperties(view, setting);
    view->setIconSize(QSize(12, 12));
    view->setStyleSheet("border: 1px solid #202020;");
    static_cast<QLabel*>(label)->clear();
    QStyle* s = style();
    std::map<std::string, QIcon> icons{{"error", s->standardIcon(QStyle::SP_MessageBoxCritical)},
                                       {"warning", s->standardIcon(QStyle::SP_MessageBoxWarning)},
                                       {"info", s->standardIcon(QStyle::SP_MessageBoxInformation)},
                                       {"apply", s->standardIcon(QStyle::SP_DialogApplyButton)}};
    NotificationList list{view, std::make_unique<NotificationModel>(std::move(icons))};
    view->setModel(list.model.get());
    notificationLists_.push_back(std::move(list));
    if (!subscription_) {
        std::weak_ptr<bool> alive = alive_;
        subscription_ = api_.subscribeNotifications([this, alive](const reflect::Notification& notification) {
            if (!alive.expired()) {
                setNotificationMsg(notification);
            }
        });
    }
    layout->addRow(label, view);
}

void TfoPluginSettings::addOptionTable(QFormLayout* layout, QWidget* label, const reflect::PluginSettingsGroup& group,
                                       reflect::PluginSetting& setting)
{
    auto* table = new QTableView;
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    listModels_.push_back(std::make_unique<OptionModel>(&setting));
    OptionModel* model = listModels_.back().get();
    table->setModel(model);
    const int groupId = group.id;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, groupId, model] { record(groupId, model->setting().name, model->setting().value); });
    layout->addRow(label, table);
}

void TfoPluginSettings::addButton(QFormLayout* layout, const reflect::PluginSetting& setting)
{
    auto* button = new QPushButton(tpsText(setting.name));
    tpsCommonProperties(button, setting);
    buttons_.emplace_back(button);
    const std::string command = setting.value;
    connect(button, &QPushButton::clicked, this, [this, command] {
        // The prompt runs its own event loop, in which the form may go.
        std::weak_ptr<bool> alive = alive_;
        if (configCtrl_.isChanged()) {
            const int answer = askSave();
            if (alive.expired()) {
                return;
            }
            if (answer == QMessageBox::Yes) {
                save(nullptr);
            } else {
                revert();
            }
        }
        api_.executeRpc(command);
    });
    layout->addRow(button);
}

void TfoPluginSettings::addBay(QFormLayout* layout, const reflect::PluginSettingsGroup& group,
                               const reflect::PluginSettingsSubgroup& subgroup, const reflect::PluginSetting& setting)
{
    const std::pair<int, int> key{group.id, subgroup.id};
    auto it = bayTables_.find(key);
    if (it == bayTables_.end()) {
        BayTable entry{std::make_unique<DeviceComboBoxDelegate>(), std::make_unique<SensitBayModel>()};
        entry.delegate->setDeviceList(devices_);
        entry.model->setDeviceList(devices_);
        auto* table = new QTableView;
        table->setModel(entry.model.get());
        table->setItemDelegateForColumn(entry.model->deviceColumn(), entry.delegate.get());
        table->setColumnWidth(entry.model->deviceColumn(), 300);
        table->setEditTriggers(QAbstractItemView::AllEditTriggers);
        SensitBayModel* model = entry.model.get();
        const int groupId = group.id;
        connect(model, &QAbstractItemModel::dataChanged, this, [this, model, groupId](const QModelIndex& topLeft) {
            if (topLeft.row() < 0 || topLeft.row() >= model->rowCount()) {
                return;
            }
            const SensitBayRow& row = model->bays()[static_cast<size_t>(topLeft.row())];
            record(groupId, row.name, row.deviceKey);
        });
        layout->addRow(table);
        it = bayTables_.emplace(key, std::move(entry)).first;
    }
    it->second.model->addBay({setting.id_, setting.name, setting.value, std::string()});
}
