#include "client/viewer/layouts/resolution_store.h"

#include "common/base/ini/ini_file.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <array>

namespace {

const char* const kResolutionSection = "Resolutions";
// A count read from a file that may come from anywhere stops here.
constexpr int kResolutionMaxEntries = 1024;

constexpr std::array<Resolution, 34> kBuiltInResolutions = {{
    {728, 576},   {800, 600},   {960, 600},   {1024, 768},  {1088, 612},  {1152, 864},  {1280, 720},
    {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050},
    {1440, 900},  {1600, 900},  {1600, 1024}, {1600, 1050}, {1600, 1200}, {1680, 1050}, {1920, 1080},
    {1920, 1200}, {2048, 1152}, {2048, 1280}, {2048, 1536}, {2048, 1440}, {2560, 1440}, {2560, 1600},
    {3840, 2160}, {3996, 2160}, {4096, 1716}, {4096, 2160}, {5120, 2160}, {5120, 3200},
}};

std::string resolutionKey(size_t index, const char* name)
{
    return std::to_string(index) + '.' + name;
}

}  // namespace

void ResolutionStore::init(const std::string& folder, ryx::mvc::Model<Resolution>* model)
{
    model_ = model;
    path_ = folder + "resolutions.ini";
}

void ResolutionStore::load()
{
    if (model_ == nullptr) {
        return;
    }
    const kova::TIniFile ini(path_, nullptr, false);
    const int count = std::min(ini.readInteger(kResolutionSection, "count", 0), kResolutionMaxEntries);
    for (int i = 0; i < count; ++i) {
        const std::string widthKey = resolutionKey(static_cast<size_t>(i), "width");
        const std::string heightKey = resolutionKey(static_cast<size_t>(i), "height");
        if (!ini.valueExists(kResolutionSection, widthKey) || !ini.valueExists(kResolutionSection, heightKey)) {
            break;
        }
        const Resolution entry{ini.readInteger(kResolutionSection, widthKey, 0),
                               ini.readInteger(kResolutionSection, heightKey, 0)};
        if (model_->indexOf(entry) < 0) {
            model_->items.push_back(entry);
        }
    }
}

void ResolutionStore::addDefaults()
{
    if (model_ == nullptr) {
        return;
    }
    model_->items.insert(model_->items.end(), kBuiltInResolutions.begin(), kBuiltInResolutions.end());
}

bool ResolutionStore::save()
{
    if (path_.empty() || model_ == nullptr) {
        return false;
    }
    kova::TIniFile ini(path_, nullptr, false);
    bool written = ini.writeInteger(kResolutionSection, "count", static_cast<int>(model_->items.size()));
    for (size_t i = 0; i < model_->items.size(); ++i) {
        written = ini.writeInteger(kResolutionSection, resolutionKey(i, "width"), model_->items[i].width) && written;
        written = ini.writeInteger(kResolutionSection, resolutionKey(i, "height"), model_->items[i].height) && written;
    }
    if (!written || !ini.writeFile()) {
        vms_common::logger::Logger::instance().errorf("%s: could not write %s", "ResolutionStore::save", path_.c_str());
        return false;
    }
    return true;
}

ResolutionListModel::ResolutionListModel(const std::string& folder)
{
    store_.init(folder, this);
    store_.load();
    if (items.empty()) {
        store_.addDefaults();
        store_.save();
    }
    if (items.empty()) {
        return;
    }
    sort();
}

ResolutionListModel::~ResolutionListModel() = default;
