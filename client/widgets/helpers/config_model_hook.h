// The models of a configuration type (1 layout, 2 panel, 3 device, 5 device group, 8 multi-layout, 10 map
// image, 11 map item, 12 event clip), for the widgets and views that follow configuration changes. The
// controllers that own the models sit above this library, so their registry installs the lookup once its
// controllers exist and clears it when they go:
//
//   setConfigModelLookup([&registry](int type) { ... return ConfigModels{records, statuses}; });
//   ...
//   setConfigModelLookup(nullptr);
//
// UI thread only.
#pragma once

#include <functional>

class QAbstractItemModel;

struct ConfigModels {
    QAbstractItemModel* records = nullptr;  // the controller's record model; not owned
    QAbstractItemModel* statuses = nullptr;  // its status model, for kinds with statuses; not owned
};

using ConfigModelLookup = std::function<ConfigModels(int configType)>;

void setConfigModelLookup(ConfigModelLookup lookup);

// The models of the type's controller; both null when no lookup is installed, the type has no controller or
// the lookup fails (logged).
ConfigModels configModels(int configType);
