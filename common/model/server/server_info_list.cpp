#include "common/model/server/server_info_list.h"

namespace vms_common::kova_core {

TKovaServerInfoList::TKovaServerInfoList(int ownsItems)
    : items(std::make_unique<kova::TSharedSafeTypedList<KovaServerInfo*>>(ownsItems != 0))
{
}

TKovaServerInfoList::~TKovaServerInfoList() = default;

void TKovaServerInfoList::clear()
{
    current = nullptr;
    items->Clear();
}

KovaServerInfo* TKovaServerInfoList::findById(const std::string& id) const
{
    for (KovaServerInfo* info : *items) {
        if (info != nullptr && info->id == id) {
            return info;
        }
    }
    return nullptr;
}

void TKovaServerInfoList::selectIndex(int index)
{
    if (index < 0 || index >= items->Count()) {
        return;
    }
    const KovaServerInfo* info = (*items)[static_cast<size_t>(index)];
    current = info != nullptr ? findById(info->id) : nullptr;
    notifyViews(kSelectionChanged);
}

void TKovaServerInfoList::selectId(const std::string& id)
{
    current = findById(id);
    notifyViews(kSelectionChanged);
}

}  // namespace vms_common::kova_core
