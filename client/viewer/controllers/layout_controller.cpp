#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"

#include <exception>
#include <utility>

TCtrlLayout::TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks)
    : layoutsIni(std::make_shared<kova::TIniFile>(nullptr, false)), playbacks_(playbacks)
{
}

TCtrlLayout::~TCtrlLayout()
{
    sequences.clear(true);
}

TCtrlPlayback* TCtrlLayout::getPlayback(int index)
{
    if (index < 0 || index > 1) {
        return nullptr;
    }
    return &playbacks_[static_cast<size_t>(index)];
}

TCtrlPlayback& TCtrlLayout::playbackForLayout(const std::string& layoutName)
{
    return playbacks_[static_cast<size_t>(TCtrlPlayback::indexForLayout(layoutName))];
}

void TCtrlLayout::addExternalLayout(TLayout* layout)
{
    if (layout != nullptr) {
        externalLayouts.Add(layout);
    }
}

TLayout* TCtrlLayout::createLayout(const std::string& name)
{
    auto layout = std::make_unique<TLayout>();
    layout->sectionName = name;
    layout->loadFromIni(layoutsIni);
    return layout.release();
}

TCtrlLayout::KeptSection TCtrlLayout::keepSection(const std::string& name) const
{
    KeptSection section{name, {}};
    for (const std::string& key : layoutsIni->getKeys(name)) {
        std::string value;
        layoutsIni->getValue(name, key, value);
        section.second.emplace_back(key, value);
    }
    return section;
}

void TCtrlLayout::clearLayouts()
{
    sequences.clear(true);
    layouts.Clear();
    receivedLayouts.Clear();
}

void TCtrlLayout::loadLayouts()
{
    clearLayouts();
    kept_.clear();
    for (const std::string& name : layoutsIni->getSections()) {
        try {
            layouts.Add(createLayout(name));
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "loadLayouts",
                                                             error.what());
            kept_.push_back(keepSection(name));
        } catch (...) {
            vms_common::logger::Logger::instance().criticalf("%s failed with unknown exception", "loadLayouts");
            kept_.push_back(keepSection(name));
        }
    }
    layouts.sortByName();
    layoutsLoaded = true;
}

void TCtrlLayout::ensureLayoutsLoaded()
{
    if (!layoutsLoaded) {
        loadLayouts();
    }
}

void TCtrlLayout::setLayoutsText(const std::string& text)
{
    layoutsLoaded = false;
    layoutsIni->setText(text);
    loadLayouts();
}

void TCtrlLayout::layoutsText(std::string& out)
{
    ensureLayoutsLoaded();
    for (TLayout* layout : layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
    }
    layoutsIni->clear();
    for (TLayout* layout : layouts) {
        layout->saveToIni(layoutsIni);
    }
    for (const KeptSection& section : kept_) {
        // A name that a layout took since is that layout's now.
        if (layouts.findByName(section.first) != nullptr) {
            continue;
        }
        for (const auto& [key, value] : section.second) {
            layoutsIni->writeString(section.first, key, value);
        }
    }
    layoutsChanged = false;
    out = layoutsIni->getText();
}

std::vector<std::string> TCtrlLayout::keptSectionNames() const
{
    std::vector<std::string> names;
    for (const KeptSection& section : kept_) {
        names.push_back(section.first);
    }
    return names;
}
