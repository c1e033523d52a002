#include "client/maps/blink/blink_item_execute_ctrl.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"

#include <QByteArray>

namespace {

constexpr const char* kBlinkTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";
constexpr double kBlinkSecondsPerDay = 86400.0;

}  // namespace

BlinkItemExecuteCtrl::BlinkItemExecuteCtrl(UtcClock utcClock) : utcClock_(std::move(utcClock))
{
    if (!utcClock_) {
        utcClock_ = [] { return kova::TDateTime::nowUtc(); };
    }
}

BlinkItemExecuteCtrl::~BlinkItemExecuteCtrl() = default;

void BlinkItemExecuteCtrl::onSettingChanged(const QModelIndex& index, const QString&)
{
    if (!isColumn(index, QStringLiteral("BlinkDuration"))) {
        return;
    }
    const QString uid = columnData(index, std::string("Uid")).toString();
    BlinkItem* record = nullptr;
    for (const std::unique_ptr<BlinkItem>& item : items_) {
        if (item->uid == uid) {
            record = item.get();
            break;
        }
    }
    if (record == nullptr) {
        items_.push_back(std::make_unique<BlinkItem>());
        record = items_.back().get();
    }
    record->startTime = QString::fromStdString(utcClock_().format(kBlinkTimeFormat));
    record->uid = uid;
    record->duration = columnData(index, std::string("BlinkDuration")).toInt();
    record->idleColor = columnData(index, std::string("IdleColor")).toString();
    record->blinkColor = columnData(index, std::string("CurrentColor")).toString();
}

void BlinkItemExecuteCtrl::tick(const kova::TDateTime& now)
{
    if (vms_common::kova_core_client::ClientEnvironment::instance().setupMode) {
        return;
    }
    const kova::TDateTime nowUtc = now.localToUtc();
    // Last to first, by position: a write may reach code that records another blink meanwhile.
    for (size_t at = items_.size(); at-- > 0;) {
        if (at >= items_.size()) {
            continue;
        }
        BlinkItem& item = *items_[at];
        if (item.duration == -1) {
            toggle(item);
            continue;
        }
        const kova::TDateTime start(item.startTime.toStdString());
        if (start.isOlderThan(nowUtc, item.duration / kBlinkSecondsPerDay)) {
            const std::unique_ptr<BlinkItem> finished = std::move(items_[at]);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
            finish(*finished);
        } else {
            toggle(item);
        }
    }
}

void BlinkItemExecuteCtrl::toggle(BlinkItem& item)
{
    const QString colour = item.phase ? item.blinkColor : item.idleColor;
    item.phase = !item.phase;
    // Copied first: the write reaches code that may change the records.
    const QString uid = item.uid;
    write(uid, "CurrentColor", colour);
}

void BlinkItemExecuteCtrl::finish(const BlinkItem& item)
{
    write(item.uid, "IdleColor", item.idleColor);
}

void BlinkItemExecuteCtrl::write(const QString& uid, const char* member, const QString& value)
{
    if (QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kMapItemConfigType)) {
        items->setData(uid, member, value, false, false);
    }
}
