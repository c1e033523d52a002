#include "client/views/config/layout_name_order.h"

#include "common/marshalling/data_dict/data_dict_resources.h"

#include <algorithm>

namespace {

unsigned char layoutOrderFold(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

bool layoutNameLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return layoutOrderFold(x) < layoutOrderFold(y); });
}

bool OnvifAudioDeviceMatch::operator()(const vms_common::data_dict::resources::Object& row) const
{
    const auto* device = dynamic_cast<const vms_common::data_dict::resources::OnvifAudioDevice*>(&row);
    if (!device || device->id != id_) {
        return false;
    }
    host_ = device->host;
    name_ = device->name;
    return true;
}
