#include "client/viewer/layouts/layout_show_timing.h"

#include "client/viewer/layouts/layout.h"
#include "common/system/logger/logger.h"

#include <ctime>

LayoutShowTiming::LayoutShowTiming(const TLayout* layout) : layout_(layout)
{
    if (layout_ != nullptr) {
        cpuAtStart_ = threadCpuMs();
        wallAtStart_ = std::chrono::steady_clock::now();
    }
}

LayoutShowTiming::~LayoutShowTiming()
{
    if (layout_ == nullptr) {
        return;
    }
    const double cpu = threadCpuMs() - cpuAtStart_;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallAtStart_).count();
    vms_common::logger::Logger::instance().infof("Layout shown: name=%s panels=%d uiThreadMs=%.1f wallMs=%.1f",
                                                 layout_->sectionName.c_str(), layout_->panels.Count(), cpu, wall);
}

double LayoutShowTiming::threadCpuMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) {
        return 0;
    }
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}
