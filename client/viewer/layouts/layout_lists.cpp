#include "client/viewer/layouts/layout_lists.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"

#include <QString>

#include <algorithm>
#include <limits>

LayoutList::LayoutList(bool ownsObjects) : kova::TypedList<TLayout*>(ownsObjects)
{
}

LayoutList::~LayoutList() = default;

TLayout* LayoutList::findByName(const std::string& name) const
{
    for (TLayout* layout : *this) {
        if (layout != nullptr && layout->sectionName == name) {
            return layout;
        }
    }
    return nullptr;
}

int LayoutList::indexOfName(const std::string& name) const
{
    for (int i = 0; i < Count(); ++i) {
        TLayout* layout = (*this)[static_cast<size_t>(i)];
        if (layout != nullptr && kova::sameText(layout->sectionName, name)) {
            return i;
        }
    }
    return -1;
}

TLayout* LayoutList::findByTag(const QString& tagText) const
{
    for (TLayout* layout : *this) {
        if (layout != nullptr && layout->getTagText() == tagText) {
            return layout;
        }
    }
    return nullptr;
}

TLayout* LayoutList::findById(const std::string& id) const
{
    for (TLayout* layout : *this) {
        if (layout != nullptr && layout->id == id) {
            return layout;
        }
    }
    return nullptr;
}

TLayout* LayoutList::at(int index) const
{
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return (*this)[static_cast<size_t>(index)];
}

void LayoutList::setEditMode(bool on)
{
    for (TLayout* layout : *this) {
        if (layout != nullptr) {
            layout->setEditMode(on);
        }
    }
}

void LayoutList::sortByName()
{
    // Null items (a list may hold them) sort last.
    std::sort(begin(), end(), [](const TLayout* a, const TLayout* b) {
        if (a == nullptr || b == nullptr) {
            return a != nullptr && b == nullptr;
        }
        // The order of the lower-cased names, without lowering a copy of both at every comparison.
        return kova::TIniFile::KeyLess()(a->sectionName, b->sectionName);
    });
}

void LayoutList::resetAll()
{
    for (TLayout* layout : *this) {
        if (layout != nullptr) {
            layout->release();
        }
    }
}

void LayoutList::saveAllToIni(const std::shared_ptr<kova::TIniFile>& ini)
{
    for (TLayout* layout : *this) {
        if (layout != nullptr) {
            layout->saveToIni(ini);
        }
    }
}

void LayoutList::loadMissingPanels()
{
    for (TLayout* layout : *this) {
        if (layout != nullptr && !layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
    }
}

void LayoutList::clearCaptionsOfServer(uint64_t serverId)
{
    for (TLayout* layout : *this) {
        if (layout != nullptr) {
            layout->panelOperations().clearServerCaptions(serverId);
        }
    }
}

TViewerPanelList::TViewerPanelList(bool ownsObjects) : kova::TypedList<TfoViewerPanel*>(ownsObjects)
{
}

TViewerPanelList::~TViewerPanelList() = default;

TfoViewerPanel* TViewerPanelList::findByType(int typeCode) const
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr && panel->getPanelType() == typeCode) {
            return panel;
        }
    }
    return nullptr;
}

TfoViewerPanel* TViewerPanelList::findSelected() const
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr && panel->selected) {
            return panel;
        }
    }
    return nullptr;
}

TfoViewerPanel* TViewerPanelList::findSelectedLivePanel() const
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr && panel->selected && panel->getPanelType() == vms_common::kova_core_types::Live) {
            return panel;
        }
    }
    return nullptr;
}

TfoViewerPanel* TViewerPanelList::findByNumber(int number) const
{
    const int index = indexOfNumber(number);
    return index < 0 ? nullptr : (*this)[static_cast<size_t>(index)];
}

int TViewerPanelList::indexOfNumber(int number) const
{
    for (int i = 0; i < Count(); ++i) {
        TfoViewerPanel* panel = (*this)[static_cast<size_t>(i)];
        if (panel != nullptr && panel->id == number) {
            return i;
        }
    }
    return -1;
}

TfoViewerPanel* TViewerPanelList::findByTag(const QString& tagText) const
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr && panel->getTagText() == tagText) {
            return panel;
        }
    }
    return nullptr;
}

int TViewerPanelList::nextPanelNumber() const
{
    int largest = 0;
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr && panel->id > largest) {
            largest = panel->id;
        }
    }
    if (largest < std::numeric_limits<int>::max()) {
        return largest + 1;
    }
    // A stored number took the top of the range (numbers come from layouts ini texts): the lowest free
    // number instead, so that the new one is still above 0 and unique. A list never holds that many panels.
    for (int number = 1;; ++number) {
        if (indexOfNumber(number) < 0) {
            return number;
        }
    }
}

void TViewerPanelList::setEditMode(bool on)
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr) {
            panel->setEditMode(on);
        }
    }
}

void TViewerPanelList::setVisible(bool visible)
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr) {
            panel->setVisible(visible);
        }
    }
}

void TViewerPanelList::clearCallbacks()
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr) {
            panel->clearCallbacks();
        }
    }
}

void TViewerPanelList::setSnapToGrid(bool on)
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr) {
            panel->positioning.setSnapToGrid(on);
        }
    }
}

void TViewerPanelList::setGridSize(int size)
{
    for (TfoViewerPanel* panel : *this) {
        if (panel != nullptr) {
            panel->positioning.gridSize = size;
        }
    }
}
