// The tours of a dome camera: numbered sequences of presets, each visited at a speed and held for a dwell
// time, kept in the device's settings as one line: "1:3.10.5,4.20.8-2:" is tour 1 (preset 3 at speed 10
// for 5 s, then preset 4 at speed 20 for 8 s) followed by tour 2 without steps.
//
//   std::vector<DomeTour> tours;
//   domeToursFromText(tours, settingsText);
//   std::string text = domeToursToText(tours);
//
// Parsing never fails: missing or non-numeric numbers read as 0, a step of fewer than three numbers is
// skipped. The ranges (1 to 255) are the editor's business.
#pragma once

#include <string>
#include <vector>

struct DomeTourStep {
    int preset = 0;
    int speed = 0;
    int dwell = 0;  // seconds
};

struct DomeTour {
    int number = 0;
    bool changed = false;  // a step was edited in the editor
    std::vector<DomeTourStep> steps;
};

std::string domeToursToText(const std::vector<DomeTour>& tours);
// Replaces the list's content by the tours of the text.
void domeToursFromText(std::vector<DomeTour>& tours, const std::string& text);
