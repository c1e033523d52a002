#include "client/macros/editors/rows/macro_row_view.h"

#include "client/macros/models/macro_row_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

MacroRowView::MacroRowView(int macroType, const char* context, QWidget* parent)
    : QCustomListWidgetItem(parent), macroType(macroType), context_(context)
{
}

MacroRowView::~MacroRowView()
{
    // The items point at the refs: empty the list first.
    clearDeviceList();
}

void MacroRowView::setRowLists(const RowLists& lists)
{
    lists_ = lists;
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        connect(combo, &QComboBox::currentTextChanged, this, [this] { refreshAccessibleName(); });
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        connect(edit, &QLineEdit::textChanged, this, [this] { refreshAccessibleName(); });
    }
}

QString MacroRowView::visibleText() const
{
    // The form's widgets come in the order of its panes, which the row's layout shows left to right.
    QStringList texts;
    for (const QWidget* widget : findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(this)) {
            continue;
        }
        QString text;
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            text = combo->currentText();
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // An editable list's own line edit is the list's current text already.
            if (qobject_cast<const QComboBox*>(edit->parentWidget()) == nullptr) {
                text = edit->text();
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        }
        if (!text.isEmpty()) {
            texts.push_back(text);
        }
    }
    return texts.join(QStringLiteral(", "));
}

void MacroRowView::refreshAccessibleName()
{
    const QString name = visibleText();
    if (name != accessibleName()) {
        setAccessibleName(name);
    }
}

std::string MacroRowView::rowText(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString MacroRowView::rowQText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool MacroRowView::keyIn(const std::string& key, std::initializer_list<const char*> keys)
{
    return std::any_of(keys.begin(), keys.end(), [&](const char* each) { return key == each; });
}

void MacroRowView::call(const std::function<void()>& callback)
{
    if (const std::function<void()> copy = callback) {
        copy();
    }
}

void MacroRowView::partChanged(const char* part, const std::function<void()>& callback)
{
    const NameRefresh refresh(*this);
    changedPart = part;
    call(callback);
}

QString MacroRowView::translated(const char* context, const std::string& text) const
{
    return rowQText(translator.translate(context, text));
}

void MacroRowView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The form selects its placeholders again: nothing of that is the operator's choice.
        std::vector<std::unique_ptr<QSignalBlocker>> blockers;
        for (QComboBox* combo : findChildren<QComboBox*>()) {
            blockers.push_back(std::make_unique<QSignalBlocker>(combo));
        }
        retranslateForm();
        fillSourceTypes();
        refreshAccessibleName();
    }
    QCustomListWidgetItem::changeEvent(event);
}

void MacroRowView::hidePanes(QWidget* sourceTypePane, std::initializer_list<QWidget*> panes)
{
    parameterEditEnabled = false;
    extraParameterEditEnabled = false;
    sourceTypePane->show();
    for (QWidget* pane : panes) {
        pane->hide();
    }
    parameterEditEnabled = true;
    extraParameterEditEnabled = true;
}

void MacroRowView::reset()
{
    const NameRefresh refresh(*this);
    changedPart.clear();
    hideAll();
    buildSourceTypes();
    fillSourceTypes();
}

void MacroRowView::fillSourceTypes()
{
    QComboBox* combo = lists_.sourceType;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    for (const auto& entry : sourceTypes) {
        combo->addItem(translated("SourceType", entry.first), rowQText(entry.first));
    }
    combo->model()->sort(0);
    combo->insertItem(0, translated(context_, "Select source type"));
    combo->setCurrentIndex(0);
    comboPopupWidth(combo);
}

void MacroRowView::selectSourceType(int code)
{
    QComboBox* combo = lists_.sourceType;
    const QSignalBlocker blocker(combo);
    const auto entry =
        std::find_if(sourceTypes.begin(), sourceTypes.end(), [&](const auto& pair) { return pair.second == code; });
    combo->setCurrentIndex(entry == sourceTypes.end() ? 0 : combo->findData(rowQText(entry->first)));
}

int MacroRowView::sourceType() const
{
    const QVariant data = lists_.sourceType->currentData();
    if (!data.isValid()) {
        return 0;
    }
    const auto entry = sourceTypes.find(rowText(data.toString()));
    return entry == sourceTypes.end() ? 0 : entry->second;
}

int MacroRowView::showSourceType(int recordCode, QWidget* nextPane)
{
    hideAll();
    selectSourceType(recordCode);
    const int code = sourceType();
    if (code != 0) {
        nextPane->show();
    }
    return code;
}

void MacroRowView::fillLocationList(MacroDeviceModel& devices, const std::string& location, bool requireDevices)
{
    QComboBox* combo = lists_.locations;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    const kova::StringList& locations = devices.collectLocations();
    combo->clear();
    if (requireDevices ? devices.items.empty() : locations.lines.empty()) {
        return;
    }
    for (const std::string& each : locations.lines) {
        if (!each.empty()) {
            combo->addItem(rowQText(each));
        }
    }
    combo->model()->sort(0);
    const QString all = translated("General", "All locations");
    combo->insertItem(0, all);
    if (location.empty() || rowQText(location) == all) {
        combo->setCurrentIndex(0);
    } else {
        // Absent: the location added first stays current.
        combo->setCurrentText(rowQText(location));
    }
    comboPopupWidth(combo);
}

QVariant MacroRowView::deviceEntry(int deviceId, const std::string& serverId)
{
    deviceRefs_.push_back(std::make_unique<DeviceRef>(DeviceRef{deviceId, serverId}));
    return QVariant::fromValue(static_cast<void*>(deviceRefs_.back().get()));
}

void MacroRowView::clearDeviceList()
{
    if (lists_.devices != nullptr) {
        const QSignalBlocker blocker(lists_.devices);
        lists_.devices->clear();
    }
    deviceRefs_.clear();
}

int MacroRowView::fillDeviceEntries(const MacroDeviceModel& devices, int deviceId, const std::string& serverId,
                                    const std::function<bool(const MacroDevice&)>& offered)
{
    QComboBox* combo = lists_.devices;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    clearDeviceList();
    int remembered = 0;
    for (const MacroDevice& device : devices.items) {
        if (!devices.locationFilter.empty() && device.location != devices.locationFilter) {
            continue;
        }
        if (offered && !offered(device)) {
            continue;
        }
        combo->addItem(rowQText(device.name), deviceEntry(device.deviceId, device.serverId));
        if (device.deviceId == deviceId && device.serverId == serverId) {
            remembered = combo->count() - 1;
        }
    }
    return remembered;
}

void MacroRowView::fillPluginList(const PluginInfoList& plugins, const std::string& name)
{
    QComboBox* combo = lists_.plugins;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", "No plug-ins available"));
        combo->setCurrentIndex(0);
        return;
    }
    for (const PluginInfo& info : plugins.items) {
        combo->addItem(rowQText(info.name));
    }
    combo->model()->sort(0);
    if (!name.empty()) {
        combo->setCurrentText(rowQText(name));
    } else if (plugins.current >= 0 && static_cast<size_t>(plugins.current) < plugins.items.size()) {
        // The name names no listed plug-in: the row's own choice (the first one after a change of source
        // type), or none, never another plug-in that merely comes first.
        combo->setCurrentText(rowQText(plugins.items[size_t(plugins.current)].name));
    } else {
        combo->setCurrentIndex(-1);
    }
    comboPopupWidth(combo);
}

void MacroRowView::showPluginChoice(
    const PluginInfoList* plugins, const std::string& recordName, const char* entriesPart,
    std::initializer_list<QWidget*> panes,
    const std::function<void(const PluginInfoList&, const std::string&, const std::string&)>& fillEntries)
{
    for (QWidget* pane : panes) {
        pane->show();
    }
    static const PluginInfoList noPlugins;
    const PluginInfoList& listed = plugins != nullptr ? *plugins : noPlugins;
    auto [plugin, entry] = pluginParts(recordName, listed);
    if (keyIn(changedPart, {"", "plugins"})) {
        fillPluginList(listed, plugin);
    }
    if (plugin.empty()) {
        plugin = pluginName();
    }
    if (keyIn(changedPart, {"", entriesPart, "plugins"})) {
        fillEntries(listed, plugin, entry);
    }
}

bool MacroRowView::startPluginEntries(QComboBox* combo, const PluginInfoList& plugins, const char* noneText)
{
    fillCounts_.count(combo);
    combo->clear();
    if (plugins.items.empty()) {
        combo->addItem(QCoreApplication::translate("MacroSettings", noneText));
        combo->setCurrentIndex(0);
        return false;
    }
    return true;
}

QString MacroRowView::addServerEntries(QComboBox* combo, std::optional<uint64_t> wanted, bool withData)
{
    QString remembered;
    if (serverList == nullptr) {
        return remembered;
    }
    kova::TReadLocker reader(*serverList->lock);
    for (vms_common::kova_core_client::TKovaServer* server : *serverList) {
        if (server == nullptr) {
            continue;
        }
        const QString description = rowQText(server->GetDescription());
        if (withData) {
            combo->addItem(description, QVariant::fromValue(static_cast<void*>(server)));
        } else {
            combo->addItem(description);
        }
        if (wanted && server->ServerId() == *wanted) {
            remembered = description;
        }
    }
    return remembered;
}

void MacroRowView::selectRemembered(QComboBox* combo, const QString& top, const QString& remembered)
{
    combo->model()->sort(0);
    if (!top.isEmpty()) {
        combo->insertItem(0, top);
    }
    if (remembered.isEmpty()) {
        combo->setCurrentIndex(0);
    } else {
        combo->setCurrentText(remembered);
    }
}

int MacroRowView::fillChoices(QComboBox* list, const MacroParameterModel& model, const char* context,
                              const std::function<bool(const std::string&)>& isCurrent, int none)
{
    fillCounts_.count(list);
    list->clear();
    int current = none;
    for (const ParameterData& choice : model.items) {
        const QString text = choice.translatable ? translated(context, choice.text) : rowQText(choice.text);
        const std::string data = choice.value.empty() ? choice.text : choice.value;
        list->addItem(text, rowQText(data));
        if (isCurrent(data)) {
            current = list->count() - 1;
        }
    }
    return current;
}

std::string MacroRowView::shownValue(const QWidget* shownList, const QComboBox* list, const QLineEdit* field) const
{
    if (shownList->isVisibleTo(this)) {
        return rowText(list->currentData().toString());
    }
    if (field->isVisibleTo(this)) {
        return rowText(field->text());
    }
    return std::string();
}

std::pair<std::string, std::string> MacroRowView::pluginParts(const std::string& name, const PluginInfoList& plugins)
{
    std::string plugin;
    std::string entry;
    size_t start = 0;
    while (!name.empty()) {
        const size_t dot = name.find('.', start);
        const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part != "plugin") {
            const bool isPlugin = std::any_of(plugins.items.begin(), plugins.items.end(),
                                              [&](const PluginInfo& info) { return info.name == part; });
            (isPlugin ? plugin : entry) = part;
        }
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return {plugin, entry};
}

const DeviceRef* MacroRowView::selectedDevice() const
{
    return static_cast<const DeviceRef*>(lists_.devices->currentData().value<void*>());
}

std::string MacroRowView::locationText() const
{
    return lists_.locations->currentIndex() <= 0 ? std::string() : rowText(lists_.locations->currentText());
}

std::string MacroRowView::pluginName() const
{
    return rowText(lists_.plugins->currentText());
}

int MacroRowView::pluginIndex() const
{
    return lists_.plugins->currentIndex();
}
