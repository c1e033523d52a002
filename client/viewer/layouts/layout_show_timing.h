// What showing a layout on a screen costs the UI thread: made when the layout is asked for, it logs at info
// level, when it goes, the layout's name, its panel count, the UI thread's CPU time and the wall time in
// between (building and showing the panels and asking for their streams; their pictures follow as frames
// arrive).
//
//   {
//       const LayoutShowTiming timing(layout);   // UI thread
//       ...                                       // the layout's panels built and shown
//   }                                             // "Layout shown: name=Demo 16 panels=16 uiThreadMs=... wallMs=..."
#pragma once

#include <chrono>
#include <string>

class TLayout;

class LayoutShowTiming {
public:
    // Null for a screen that is cleared: nothing is logged then.
    explicit LayoutShowTiming(const TLayout* layout);
    ~LayoutShowTiming();
    LayoutShowTiming(const LayoutShowTiming&) = delete;
    LayoutShowTiming& operator=(const LayoutShowTiming&) = delete;

    // The CPU time the calling thread has used so far, in milliseconds.
    static double threadCpuMs();

private:
    const TLayout* layout_;
    double cpuAtStart_ = 0;
    std::chrono::steady_clock::time_point wallAtStart_;
};
