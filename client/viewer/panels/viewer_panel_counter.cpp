#include "client/viewer/panels/viewer_panel_counter.h"

#include "ui_viewer_panel_counter.h"

#include "client/widgets/helpers/color_conversions.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_counter_records.h"
#include "common/marshalling/nvpacket_api/nvpacket_api_reflection.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger_exception.h"

#include <QHideEvent>
#include <QShowEvent>

#include <pugixml.hpp>

#include <utility>

namespace {

using vms_common::kova_core_client::ICounterStatus;
using vms_common::nvpacket_api::vexor::CounterConfig;
using vms_common::nvpacket_api::vexor::DatabaseCounterConfig;

constexpr int kIncrementCounter = 0;  // the type-1 counter
constexpr int kDecrementCounter = 1;  // the type-2 counter

// The database source of a "DataSourceConfig" text; null when the text is no whole XML document or holds
// no database source.
std::shared_ptr<DatabaseCounterConfig> readDatabaseSource(const std::string& text)
{
    if (text.empty()) {
        return nullptr;
    }
    // The reader takes what it can of a document cut short; a stored configuration must be whole.
    pugi::xml_document check;
    if (!check.load_string(text.c_str(), pugi::parse_default)) {
        return nullptr;
    }
    CounterConfig record;
    vms_common::nvpacket_api::reflection::FromXml in(text);
    if (!record.accept(in)) {
        return nullptr;
    }
    auto source = std::dynamic_pointer_cast<DatabaseCounterConfig>(record.source);
    if (!source || source->counters.size() != 2) {
        return nullptr;
    }
    return source;
}

}  // namespace

bool CounterConfigInfo::operator==(const CounterConfigInfo& other) const
{
    return kind == other.kind && incrementEventName == other.incrementEventName &&
           incrementEventValue == other.incrementEventValue && decrementEventName == other.decrementEventName &&
           decrementEventValue == other.decrementEventValue && refreshRate == other.refreshRate &&
           offset == other.offset && dynamicOffsetEnabled == other.dynamicOffsetEnabled &&
           continuous == other.continuous && dynamicOffset == other.dynamicOffset && startTime == other.startTime &&
           endTime == other.endTime;
}

TfoViewerPanelCounter::TfoViewerPanelCounter(QWidget* parent)
    : TfoViewerPanel(parent), configuration_(std::make_shared<DatabaseCounterConfig>())
{
    counterUi = new Ui_TfoViewerPanelCounter();
    counterUi->setupUi(this);
    counterUi->counter->setMaximumPixelSize(150);
    counterUi->counter->setPercentage(100);
    // The count is shown as the server sends it, never read as markup.
    counterUi->counter->setTextFormat(Qt::PlainText);
    counterUi->pbShowHide->hide();
    counterUi->frame->hide();
    enableOffsetControls(false);
    setIcon("counter.png");
}

TfoViewerPanelCounter::~TfoViewerPanelCounter()
{
    if (!editMode) {
        unsubscribe();
    }
    delete counterUi;
}

std::string TfoViewerPanelCounter::counterTagText() const
{
    return getTagText().toStdString();
}

void TfoViewerPanelCounter::setCounterValueText(const std::string& text)
{
    setCounterText(QString::fromStdString(text));
}

void TfoViewerPanelCounter::setCounterText(const QString& text)
{
    counterUi->counter->setText(text);
}

void TfoViewerPanelCounter::setTextColor(const std::string& hexText)
{
    counterUi->counter->setStyleSheet(QStringLiteral("color: %1").arg(colorFromHexString(hexText).name()));
}

void TfoViewerPanelCounter::setCounterStatus(const std::shared_ptr<ICounterStatus>& service)
{
    service_ = service;
    if (service) {
        service->addCounterPanel(this);
    }
}

CounterConfigInfo TfoViewerPanelCounter::getConfigInfo() const
{
    const DatabaseCounterConfig& config = *configuration_;
    CounterConfigInfo info;
    info.kind = 0;
    info.incrementEventName = config.counters[kIncrementCounter].eventName.value;
    info.incrementEventValue = config.counters[kIncrementCounter].eventValue.value;
    info.decrementEventName = config.counters[kDecrementCounter].eventName.value;
    info.decrementEventValue = config.counters[kDecrementCounter].eventValue.value;
    info.refreshRate = config.refreshRate.value;
    info.offset = config.offset.value;
    info.dynamicOffsetEnabled = config.dynamicOffsetEnabled.value;
    info.continuous = config.continuous.value;
    info.dynamicOffset = config.dynamicOffset.value;
    info.startTime = config.startTime.value;
    info.endTime = config.endTime.value;
    return info;
}

void TfoViewerPanelCounter::setConfigInfo(const CounterConfigInfo& info)
{
    if (info.kind != 0) {
        return;
    }
    applyConfigInfo(info);
}

void TfoViewerPanelCounter::applyConfigInfo(const CounterConfigInfo& info)
{
    DatabaseCounterConfig& config = *configuration_;
    config.counters[kIncrementCounter].eventName.value = info.incrementEventName;
    config.counters[kIncrementCounter].eventValue.value = info.incrementEventValue;
    config.counters[kDecrementCounter].eventName.value = info.decrementEventName;
    config.counters[kDecrementCounter].eventValue.value = info.decrementEventValue;
    config.refreshRate.value = info.refreshRate;
    config.offset.value = info.offset;
    config.dynamicOffsetEnabled.value = info.dynamicOffsetEnabled;
    config.continuous.value = info.continuous;
    config.dynamicOffset.value = info.dynamicOffset;
    config.startTime.value = info.startTime;
    config.endTime.value = info.endTime;
}

void TfoViewerPanelCounter::subscribe()
{
    const std::shared_ptr<ICounterStatus> service = service_.lock();
    if (!service) {
        return;
    }
    CounterConfig record;
    record.uid.value = counterTagText();
    record.kind.value = configuration_->name;
    record.source = configuration_;
    service->addCounterPanel(this);
    service->configureCounter(record);
}

void TfoViewerPanelCounter::unsubscribe()
{
    CounterConfig record;
    record.uid.value = counterTagText();
    record.kind.value = configuration_->name;
    record.source = configuration_;
    const std::shared_ptr<ICounterStatus> service = service_.lock();
    if (!service) {
        return;
    }
    service->removeCounter(record);
    service->removeCounterPanel(this);
}

std::string TfoViewerPanelCounter::dataSourceConfigText() const
{
    CounterConfig record;
    record.uid.value = counterTagText();
    record.kind.value = configuration_->name;
    record.source = configuration_;
    vms_common::nvpacket_api::reflection::ToXml out;
    record.accept(out);
    // Stored layouts carry a declaration without an encoding attribute.
    for (pugi::xml_node node = out.document().first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_declaration) {
            node.remove_attribute("encoding");
        }
    }
    return out.document().toString(pugi::format_raw);
}

void TfoViewerPanelCounter::loadFromIni(kova::TIniFile& ini, const std::string& section, int index)
{
    TfoViewerPanel::loadFromIni(ini, section, index);
    vms_common::logger::guardedCall("TfoViewerPanelCounter::loadFromIni", [&] {
        const std::string source = ini.readString(section, panelKey(index, "DataSource"), std::string());
        const std::string text = ini.readString(section, panelKey(index, "DataSourceConfig"), std::string());
        counterUi->pbShowHide->setVisible(rights && rights->counterPanelControl);
        counterUi->frame->hide();
        if (source != configuration_->name) {
            return;
        }
        // A database source whose configuration text yields nothing keeps the present configuration, so the
        // panel stays usable.
        std::shared_ptr<DatabaseCounterConfig> read = readDatabaseSource(text);
        if (!read) {
            return;
        }
        configuration_ = std::move(read);
        counterUi->laDynamicOffsetValue->setText(QString::asprintf("%d", configuration_->dynamicOffset.value));
        counterUi->cxDynamicEnabled->setChecked(configuration_->dynamicOffsetEnabled.value);
        enableOffsetControls(configuration_->dynamicOffsetEnabled.value);
    });
}

void TfoViewerPanelCounter::saveToIni(kova::TIniFile& ini, const std::string& section, int index) const
{
    TfoViewerPanel::saveToIni(ini, section, index);
    vms_common::logger::guardedCall("TfoViewerPanelCounter::saveToIni", [&] {
        ini.writeString(section, panelKey(index, "DataSource"), configuration_->name);
        ini.writeString(section, panelKey(index, "DataSourceConfig"), dataSourceConfigText());
    });
}

void TfoViewerPanelCounter::setEditMode(bool on)
{
    TfoViewerPanel::setEditMode(on);
    counterUi->stackedWidget->setVisible(!on);
}

void TfoViewerPanelCounter::showEvent(QShowEvent* event)
{
    TfoViewerPanel::showEvent(event);
    if (!editMode) {
        subscribe();
    }
}

void TfoViewerPanelCounter::hideEvent(QHideEvent* event)
{
    TfoViewerPanel::hideEvent(event);
    unsubscribe();
}

void TfoViewerPanelCounter::enableOffsetControls(bool on)
{
    counterUi->sbDesiredValue->setEnabled(on);
    counterUi->pbClear->setEnabled(on);
    counterUi->pbApply->setEnabled(on);
}

void TfoViewerPanelCounter::setDynamicOffset(int32_t value)
{
    CounterConfigInfo info = getConfigInfo();
    info.dynamicOffset = value;
    info.dynamicOffsetEnabled = counterUi->cxDynamicEnabled->isChecked();
    applyConfigInfo(info);
    if (onDynamicOffsetChanged) {
        onDynamicOffsetChanged();
    }
    unsubscribe();
    subscribe();
}

void TfoViewerPanelCounter::on_pbShowHide_clicked(bool checked)
{
    counterUi->pbShowHide->setText(checked ? tr("Hide dynamic offset config") : tr("Show dynamic offset config"));
    counterUi->frame->setVisible(checked);
}

void TfoViewerPanelCounter::on_cxDynamicEnabled_clicked(bool checked)
{
    if (!checked) {
        on_pbClear_clicked();
        return;
    }
    enableOffsetControls(true);
}

void TfoViewerPanelCounter::on_pbApply_clicked()
{
    const int shown = kova::strToIntDef(counterUi->counter->text().toStdString(), 0);
    // In 64 bits, then wrapped like the 32-bit arithmetic the server uses for its offsets.
    const int64_t wide = static_cast<int64_t>(counterUi->sbDesiredValue->value()) +
                         configuration_->dynamicOffset.value - static_cast<int64_t>(shown);
    const auto offset = static_cast<int32_t>(static_cast<uint32_t>(wide));
    counterUi->laDynamicOffsetValue->setText(QString::asprintf("%d", offset));
    setDynamicOffset(offset);
}

void TfoViewerPanelCounter::on_pbClear_clicked()
{
    counterUi->laDynamicOffsetValue->setText(QStringLiteral("-"));
    counterUi->sbDesiredValue->clear();
    counterUi->cxDynamicEnabled->setChecked(false);
    enableOffsetControls(false);
    setDynamicOffset(0);
}
