// An export's bundle played as on another computer, in the caller's network namespace: a fresh X server, an
// empty HOME and nothing but the bundle's folder; its launcher is started there as a user double-clicks it.
// The player shows the export's camera on its layout, then, full screen by a double click, plays it at 1x
// with its Play button and steps it with "Step 1 frame forwards", and ends on SIGTERM while it plays.
//
//   const nlohmann::json played = roadPlayBundle("road7_export", bundle);
//   // "clock" the first picture's clock, "playRate" the pictures' clock against the wall clock while it
//   // played, "steps" the clocks of the steps, "sigtermSeconds" how long it took to end
//
// Screens: <build>/screenshots/app/<name>-player*.png.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>

namespace vexor::road {

// The player a bundle's launcher started: the process whose program is the bundle's player; 0 when none.
pid_t roadPlayerProcess(const std::string& player);
// The process still runs the bundle's player.
bool roadPlayerRunning(pid_t pid, const std::string& player);

// The road through the bundle's player. "stoppedAt" is empty when it reached its end, else the step with
// "why". Further: "launcherEnded", "playerStarted", "pictureSeconds", "picture" (its place on the first
// screen, kept as <name>-player.png) and "clock"; "played" the clock of each grab while it played with its
// wall-clock seconds since the click on Play (and whether it agrees with a neighbour's: a grab taken while the
// picture is drawn may misread), "playRate" the clock's seconds per wall-clock second over those that agree
// and "playedScreens" the first and the last of them (file, picture's place, clock); "steps" the clock
// before the steps and after each, "stepScreen" the last step's screen and "stepPicture" its place;
// "sigtermSeconds" from SIGTERM, sent while it played again, to its end, and "ended" whether it ended.
nlohmann::json roadPlayBundle(const std::string& name, const std::string& bundle);

}  // namespace vexor::road
