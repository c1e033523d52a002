/*
 * Keeps the multi-layouts in one vector, filled from ini sections and written back to them, with
 * an index for the selected one. Loading also builds a configuration record per multi-layout and
 * hands the batch to the controller of kind 8. Adding, removing, clearing and selecting end by
 * notifying the views, while loading and sorting leave that to the caller. Look-ups return
 * pointers into the vector, so a pointer must not be kept across a load, add, remove or sort.
 */
#include "client/viewer/layouts/multi_layout_model.h"

#include "client/config/config_members.h"
#include "client/viewer/layouts/details/named_records.h"
#include "client/views/generic/config_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>

namespace {

constexpr int kMultiLayoutKind = 8;
// The text comes from the user server: a bound on what one load takes.
constexpr size_t kMultiLayoutMaxRecords = 1024;
constexpr size_t kMultiLayoutMaxViews = 1024;

// The whole key is "view." digits ".LayoutName", case-sensitive. Matched by hand: a pattern engine that
// recurses per character could run out of stack on a long key.
bool isViewKey(const std::string& key)
{
    static const std::string prefix = "view.";
    static const std::string suffix = ".LayoutName";
    // The shortest match has 17 characters, as in "view.1.LayoutName". Testing the length first
    // ensures that at least one character lies between prefix and suffix; without it
    // "view..LayoutName" would pass, since all_of is true for an empty range.
    if (key.size() < prefix.size() + 1 + suffix.size() || key.compare(0, prefix.size(), prefix) != 0 ||
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const auto digits = key.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    const auto end = key.end() - static_cast<std::ptrdiff_t>(suffix.size());
    return std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; });
}

std::string multiLayoutNewId()
{
    // Stays empty if the guarded call sets nothing.
    std::string id;
    vms_common::logger::guardedCall("MultiLayoutModel::loadFromIni", [&] { id = kova::createUuid(); });
    return id;
}

}  // namespace

MultiLayoutModel::MultiLayoutModel() = default;

MultiLayoutModel::~MultiLayoutModel() = default;

void MultiLayoutModel::loadFromIni(kova::TIniFile& ini)
{
    auto& log = vms_common::logger::Logger::instance();
    multiLayouts.clear();
    IConfigCtrl* controller = configCtrlOfKind(kMultiLayoutKind);
    std::vector<IConfigCtrl::Record> records;

    kova::StringList sections;
    ini.readSections(sections);
    // Cut before the loop, so sections beyond the limit are neither read nor given an id.
    if (sections.lines.size() > kMultiLayoutMaxRecords) {
        log.warningf("%s: %zu multi-layouts, only the first %zu are read", "MultiLayoutModel::loadFromIni",
                     sections.lines.size(), kMultiLayoutMaxRecords);
        sections.lines.resize(kMultiLayoutMaxRecords);
    }
    for (const std::string& section : sections.lines) {
        MultiLayout multiLayout;
        multiLayout.name = section;
        multiLayout.id = ini.readString(section, "id", "");
        // An absent id and an empty one look the same here, and both are replaced.
        if (multiLayout.id.empty()) {
            multiLayout.id = multiLayoutNewId();
            ini.writeString(section, "id", multiLayout.id);
        }

        kova::StringList keys;
        ini.readSection(section, keys);
        // Sorting before the limit is applied means the views kept are the first in natural order,
        // not in file order.
        keys.naturalSort();
        for (const std::string& key : keys.lines) {
            if (!isViewKey(key)) {
                continue;
            }
            // Tested before adding, so exactly 1024 views pass without a warning and the next
            // matching key triggers it.
            if (multiLayout.views.size() == kMultiLayoutMaxViews) {
                log.warningf("%s: multi-layout %s has more than %zu views, the rest are left out",
                             "MultiLayoutModel::loadFromIni", section.c_str(), kMultiLayoutMaxViews);
                break;
            }
            LayoutInfo view;
            view.name = ini.readString(section, key, "");
            multiLayout.views.push_back(std::move(view));
        }

        // The record is optional: without a controller, or when it creates none, the multi-layout
        // is still loaded. The fields are copied here because multiLayout is moved from below.
        if (controller != nullptr) {
            if (IConfigCtrl::Record record = controller->createConfig()) {
                record->uid.value = multiLayout.id;
                record->name.value = multiLayout.name;
                records.push_back(std::move(record));
            }
        }
        multiLayouts.push_back(std::move(multiLayout));
        // Set inside the loop, so an ini without sections leaves the index as it was.
        selectedIndex = 0;
    }
    if (controller != nullptr) {
        // One call after the loop, made with an empty list too when no section was read.
        controller->setConfigs(records);
    }
}

void MultiLayoutModel::saveToIni(kova::TIniFile& ini) const
{
    for (const MultiLayout& multiLayout : multiLayouts) {
        ini.writeString(multiLayout.name, "id", multiLayout.id);
        // Numbers come from the position in the list, not from the keys once read: views loaded
        // from view.2 and view.10 are written as view.1 and view.2.
        for (size_t i = 0; i < multiLayout.views.size(); ++i) {
            ini.writeString(multiLayout.name, "view." + std::to_string(i + 1) + ".LayoutName",
                            multiLayout.views[i].name);
        }
    }
}

void MultiLayoutModel::addMultiLayout(const std::string& name, const std::string& id)
{
    MultiLayout multiLayout;
    multiLayout.name = name;
    multiLayout.id = id;
    multiLayouts.push_back(std::move(multiLayout));
    sortByName();
    // Looked up after the sort, which may have moved the new record.
    selectedIndex = indexOfName(name);
    notifyViews();
}

void MultiLayoutModel::removeMultiLayout(const MultiLayout& record)
{
    // The record may be one of ours, which the erase below moves.
    const std::string name = record.name;
    const auto found = std::find_if(multiLayouts.begin(), multiLayouts.end(),
                                    [&name](const MultiLayout& candidate) { return candidate.name == name; });
    if (found == multiLayouts.end()) {
        return;
    }
    // Worked out before the erase, which invalidates the iterator.
    const int index = static_cast<int>(found - multiLayouts.begin());
    multiLayouts.erase(found);
    // Of three records, removing the one at index 2 selects index 1, while removing index 0 keeps
    // 0. Removing the only record gives -1.
    if (index >= static_cast<int>(multiLayouts.size())) {
        selectedIndex = static_cast<int>(multiLayouts.size()) - 1;
    } else {
        selectedIndex = index;
    }
    notifyViews();
}

void MultiLayoutModel::clear()
{
    multiLayouts.clear();
    notifyViews();
}

void MultiLayoutModel::sortByName()
{
    viewer_layouts::details::sortByLowerCasedName(multiLayouts);
}

void MultiLayoutModel::selectByName(const std::string& name)
{
    selectedIndex = indexOfName(name);
    notifyViews();
}

void MultiLayoutModel::refresh()
{
    notifyViews();
}

int MultiLayoutModel::indexOfName(const std::string& name) const
{
    // Ignores case, unlike findByName, so a name may have an index here and yet not be found
    // there.
    for (size_t i = 0; i < multiLayouts.size(); ++i) {
        if (kova::sameText(multiLayouts[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

MultiLayout* MultiLayoutModel::findByName(const std::string& name)
{
    for (MultiLayout& multiLayout : multiLayouts) {
        if (multiLayout.name == name) {
            return &multiLayout;
        }
    }
    return nullptr;
}

MultiLayout* MultiLayoutModel::findById(const QString& id)
{
    const std::string wanted = id.toStdString();
    for (MultiLayout& multiLayout : multiLayouts) {
        if (multiLayout.id == wanted) {
            return &multiLayout;
        }
    }
    return nullptr;
}

MultiLayout* MultiLayoutModel::findActive()
{
    // Searched anew on each call, so a reload or sort cannot leave a stale pointer behind
    // activeName.
    return findByName(activeName);
}

MultiLayout* MultiLayoutModel::getMultiLayout(int index)
{
    return viewer_layouts::details::recordAt(multiLayouts, index);
}

MultiLayout* MultiLayoutModel::getSelectedMultiLayout()
{
    // The index may be -1, when nothing is selected; it is passed on unchecked for recordAt to
    // deal with.
    return getMultiLayout(selectedIndex);
}

const kova::StringList& MultiLayoutModel::names()
{
    return viewer_layouts::details::namesOf(multiLayouts, names_);
}
