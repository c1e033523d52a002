// The monitors of this computer's screens: made from Qt's screens (each matched with the monitor the local
// monitors file stored for it), found by name and stepped through in model order. They live in the monitors
// model beside the user's monitors; this part looks only at those of kind kLocalScreen.
//
//   LocalMonitors locals(model, path, [&] { return new TKovaMonitor(media, thumbnails); });
//   locals.file().loadFromIni();
//   locals.loadFromScreen([&](TKovaMonitor* monitor) { connect(monitor); });
//
// UI thread only.
#pragma once

#include "client/monitors/local_monitors_file.h"
#include "common/base/strings/string_list.h"

#include <functional>
#include <string>

class MonitorsModel;
class TKovaMonitor;

class LocalMonitors {
public:
    // The model is not owned and outlives this; newMonitor makes the monitors of screens nothing stored.
    LocalMonitors(MonitorsModel& model, const std::string& localMonitorsPath,
                  std::function<TKovaMonitor*()> newMonitor);

    // The player shows only the first screen.
    void setPlayerMode(bool player) { playerMode_ = player; }
    // Appends a monitor for every screen (in player mode the first only), hands each to connect, and
    // chooses the primary one. Raises nothing: the owner tells its listeners once the list is sorted.
    void loadFromScreen(const std::function<void(TKovaMonitor*)>& connect);

    // The first local monitor whose name equals the name regardless of case; null when none.
    TKovaMonitor* findByName(const std::string& name);
    // Among the local monitors in model order: the one after (the first after the last) or before (the last
    // before the first) the given one; the given one itself with fewer than two local monitors or when it is
    // not local.
    TKovaMonitor* next(TKovaMonitor* monitor);
    TKovaMonitor* previous(TKovaMonitor* monitor);
    int count();
    // The names of the local monitors (only those in use when asked), in model order.
    kova::StringList names(bool activeOnly);

    // ---- The local monitors file ("localmonitors.ini", whole-file encrypted with the local key set)
    LocalMonitorsFile& file() { return file_; }

private:
    MonitorsModel& model_;  // Not owned.
    LocalMonitorsFile file_;
    std::function<TKovaMonitor*()> newMonitor_;
    bool playerMode_ = false;
    kova::StringList names_;
};
