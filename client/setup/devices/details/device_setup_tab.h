// What the intercom tab and the I/O module tab of the devices page share. Each tab keeps a working copy
// List (IntercomSettingsList, AdamIOSettingsList: items, current, sortColumn, sortBy*, assign, clear) that
// its list and detail views observe; the records have `hidden`. Templates, because the two lists share a
// shape but no base beyond GenericModel.
//
// UI thread only.
#pragma once

#include "client/setup/devices/details/device_setup_commands.h"
#include "client/setup/devices/devices_setup_views.h"
#include "common/base/text/text_conversions.h"

#include <algorithm>
#include <array>
#include <string>

namespace details {

template <class List>
void attachDeviceSetupViews(List& copy, IDeviceSetupListView& list, IDeviceSetupDetailView& detail)
{
    copy.addView(&list);
    copy.addView(&detail);
}

template <class List>
void detachDeviceSetupViews(List& copy, IDeviceSetupListView& list, IDeviceSetupDetailView& detail)
{
    copy.removeView(&list);
    copy.removeView(&detail);
}

// Binds the views' callbacks, lets fillTypes fill the type choice and hides both views.
template <class OnSelection, class OnEdit, class FillTypes>
void initDeviceSetupViews(IDeviceSetupListView& list, IDeviceSetupDetailView& detail, OnSelection onSelection,
                          OnEdit onEdit, FillTypes fillTypes)
{
    list.setSelectionCallback(onSelection);
    detail.setEditCallback(onEdit);
    fillTypes();
    list.setShown(false);
    detail.setShown(false);
}

// A hidden tab blocks the copy's notifications and leaves the views unregistered.
template <class List>
void showDeviceSetupTab(List& copy, IDeviceSetupListView& list, IDeviceSetupDetailView& detail, bool visible)
{
    copy.notificationsBlocked = !visible;
    list.setShown(visible);
    detail.setShown(visible);
    if (visible) {
        attachDeviceSetupViews(copy, list, detail);
        copy.notifyViews(kDeviceViewsListChanged);
    } else {
        detachDeviceSetupViews(copy, list, detail);
    }
}

// Registers the views, then replaces the copy by the source's records (null empties it).
template <class List>
void assignDeviceSetupList(List& copy, const List* source, IDeviceSetupListView& list, IDeviceSetupDetailView& detail)
{
    attachDeviceSetupViews(copy, list, detail);
    if (source != nullptr) {
        copy.assign(*source);
    } else {
        copy.clear();
    }
    copy.notifyViews(kDeviceViewsListChanged);
}

// Hides the records none of whose fields (name, address, type; lower-cased) contain the text, which the
// caller lower-cased; the first record left shown becomes current.
template <class List, class Fields>
void filterDeviceSetupList(List& copy, const std::string& text, Fields fields)
{
    decltype(copy.current) first = nullptr;
    for (auto* record : *copy.items) {
        const std::array<std::string, 3> shown = fields(*record);
        record->hidden = !text.empty() && std::none_of(shown.begin(), shown.end(), [&](const std::string& field) {
            return kova::lowerCase(field).find(text) != std::string::npos;
        });
        if (first == nullptr && !record->hidden) {
            first = record;
        }
    }
    copy.current = first;
    copy.notifyViews(kDeviceViewsListChanged);
}

// 0 name, 1 address (numeric), 2 type, ascending; any other key only refreshes the views.
template <class List>
void sortDeviceSetupList(List& copy, int key)
{
    switch (key) {
    case 0:
        copy.sortByName(true);
        break;
    case 1:
        copy.sortByIpAddress(true);
        break;
    case 2:
        copy.sortByType(true);
        break;
    default:
        break;
    }
    copy.notifyViews(kDeviceViewsListChanged);
}

// Takes the new record (owned by the copy from now on) into the order last chosen and makes it current.
template <class List, class Record>
void addDeviceSetupRecord(List& copy, Record* record)
{
    copy.items->Add(record);
    switch (copy.sortColumn) {
    case 1:
        copy.sortByIpAddress(List::sortAscending);
        break;
    case 2:
        copy.sortByType(List::sortAscending);
        break;
    default:
        copy.sortByName(List::sortAscending);
        break;
    }
    copy.current = record;
    copy.notifyViews(kDeviceViewsListChanged);
}

// The record at the list view's row, counting shown records only; null past the end.
template <class List>
auto shownDeviceSetupRecord(const List& copy, int row) -> decltype(copy.current)
{
    int shown = 0;
    for (auto* record : *copy.items) {
        if (record->hidden) {
            continue;
        }
        if (shown == row) {
            return record;
        }
        ++shown;
    }
    return nullptr;
}

// -1 without changes; otherwise the answer to the question: save on Yes, else the edits are dropped.
template <class Save, class Drop>
int askDeviceSetupSave(bool modified, const char* question, Save save, Drop drop)
{
    if (!modified) {
        return -1;
    }
    const int answer = askDeviceSetupQuestion(question);
    if (answer == kDeviceSetupYes) {
        save();
    } else {
        drop();
    }
    return answer;
}

}  // namespace details
