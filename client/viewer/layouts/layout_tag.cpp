#include "client/viewer/layouts/layout_tag.h"

#include "client/config/config_members.h"

std::string layoutNameTag(const std::string& name)
{
    // One derivation for tags and record uids, so that a layout and its record always agree.
    return vms_common::config::nameUid(name);
}
