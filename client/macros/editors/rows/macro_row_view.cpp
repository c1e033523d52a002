#include "client/macros/editors/rows/macro_row_view.h"

#include "client/macros/models/macro_row_models.h"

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
        retranslate();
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

void MacroRowView::fillSourceTypeList(const std::vector<std::string>& names)
{
    QComboBox* combo = lists_.sourceType;
    const QSignalBlocker blocker(combo);
    fillCounts_.count(combo);
    combo->clear();
    for (const std::string& name : names) {
        combo->addItem(translated("SourceType", name), rowQText(name));
    }
    combo->model()->sort(0);
    combo->insertItem(0, translated(context_, "Select source type"));
    combo->setCurrentIndex(0);
    comboPopupWidth(combo);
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
